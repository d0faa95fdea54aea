/*
 * Compares the bytes a test produced with a file under tests/data, or writes that file and returns
 * without comparing when the update variable begins with 1.
 */
#include "tests/support/Golden.h"

#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vl::test {

void expectGoldenBytes(const std::string& bytes, const std::string& name)
{
    const std::string path = sourceDir() + "/tests/data/" + name;
    if (const char* update = std::getenv("VELMORA_UPDATE_GOLDEN"); update && *update == '1') {
        writeFile(path, bytes);
        return;
    }
    const std::string stored = readFile(path);
    ASSERT_FALSE(stored.empty()) << "no stored bytes at " << path;
    // The four-iterator form stops at the end of the shorter range: 10 bytes against a stored 12
    // that start alike report offset 10.
    const auto mismatch = std::mismatch(bytes.begin(), bytes.end(), stored.begin(), stored.end());
    EXPECT_TRUE(mismatch.first == bytes.end() && mismatch.second == stored.end())
        << name << " differs from its stored bytes at offset " << (mismatch.first - bytes.begin())
        << " (written " << bytes.size() << " bytes, stored " << stored.size() << ")";
}

} // namespace vl::test
