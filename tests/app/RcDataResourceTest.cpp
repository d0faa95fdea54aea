/*
 * Loads numbered resources from a temporary folder of text files and checks the size, the held
 * data and the caller's buffer for large, small and missing cases.
 */
#include "app/RcDataResource.h"

#include "platform/dl/Module.h"
#include "tests/support/TempDir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(CRcDataResource, FillsBuffersAndReportsTheResourceSize)
{
    vl::test::TempDir dir;
    vl::test::writeFile(dir.file("7001.txt"), "Scores (*.zar)|*.zar||");
    // 7001 is a prefix of this name, so a lookup must match the whole id.
    vl::test::writeFile(dir.file("70010.txt"), "another id");
    vl::setRcDataFolder(dir.path());

    CRcDataResource res(7001, nullptr, 0);
    EXPECT_EQ(res.GetSize(), 22u);
    ASSERT_NE(res.GetData(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(res.GetData()), res.GetSize()),
              "Scores (*.zar)|*.zar||");

    // A larger buffer is zero-filled beyond the resource; a smaller one takes only its size.
    char large[32];
    std::memset(large, 'x', sizeof large);
    EXPECT_EQ(res.Load(7001, large, sizeof large), 22u);
    EXPECT_STREQ(large, "Scores (*.zar)|*.zar||");
    EXPECT_EQ(large[31], '\0');
    char small[6] = {};
    // The result stays 22 though only 6 bytes fit, leaving no terminator, hence the explicit
    // length below.
    EXPECT_EQ(res.Load(7001, small, sizeof small), 22u);
    EXPECT_EQ(std::string(small, 6), "Scores");

    // A missing resource: nothing held, the buffer still zeroed.
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(res.Load(7002, small, sizeof small), 0u);
    EXPECT_EQ(res.GetData(), nullptr);
    EXPECT_EQ(std::string(small, 6), std::string(6, '\0'));

    // The failed load left nothing held; loading again gives Release something to drop.
    res.Load(7001);
    res.Release();
    EXPECT_EQ(res.GetSize(), 0u);
    EXPECT_EQ(res.GetData(), nullptr);
    // Later lookups must not depend on dir, which ends with this test.
    vl::setRcDataFolder(vl::programFolder() + "/resources/rcdata");
}

} // namespace
