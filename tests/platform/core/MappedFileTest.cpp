// A file taken whole into memory by mapping it: a regular file of at least one byte and at most the
// reader's limit is mapped with its bytes as written; anything else maps nothing, and the reader falls
// back on reading it.

#include "platform/core/MappedFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

namespace vl::test {
namespace {

TEST(MappedFile, MapsARegularFileWithinTheLimitOnly)
{
    TempDir dir;
    const std::string bytes = std::string("ZAR \x02\x46", 6) + std::string(70000, '\0') + "end";
    writeFile(dir.file("score.zar"), bytes);
    writeFile(dir.file("empty.zar"), "");
    struct Case
    {
        std::string path;
        std::size_t mostBytes;
        bool mapped;
    };
    const Case cases[] = {
        {dir.file("score.zar"), bytes.size(), true},
        {dir.file("score.zar"), bytes.size() - 1, false}, // beyond the limit
        {dir.file("empty.zar"), bytes.size(), false},
        {dir.file("missing.zar"), bytes.size(), false},
        {dir.path(), bytes.size(), false}, // a folder
    };
    for (const Case& c : cases) {
        const MappedFile file(c.path, c.mostBytes);
        if (c.mapped) {
            ASSERT_NE(file.data(), nullptr) << c.path;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), bytes);
        } else {
            EXPECT_EQ(file.data(), nullptr) << c.path << " within " << c.mostBytes;
            EXPECT_EQ(file.size(), 0u);
        }
    }
}

// The mapping goes with the object that holds it, and stays readable after the file is replaced.
TEST(MappedFile, MovesWithItsHolderAndOutlivesAReplacedFile)
{
    TempDir dir;
    writeFile(dir.file("score.zar"), "first");
    MappedFile taken(dir.file("score.zar"), 100);
    writeFile(dir.file("other.zar"), "second");
    MappedFile held(dir.file("other.zar"), 100);
    held = std::move(taken);
    EXPECT_EQ(taken.data(), nullptr);
    writeFile(dir.file("replacement"), "third");
    std::rename(dir.file("replacement").c_str(), dir.file("score.zar").c_str());
    ASSERT_NE(held.data(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(held.data()), held.size()), "first");
    const MappedFile moved(std::move(held));
    EXPECT_EQ(held.data(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(moved.data()), moved.size()), "first");
}

} // namespace
} // namespace vl::test
