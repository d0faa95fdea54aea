// Saves through a temporary beside the target: the temporaries a killed save leaves are taken away by the
// next save, but nothing else beside the file and never the temporary of a save still running.

#include "platform/core/ReplacingFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace vl::test {
namespace {

namespace fs = std::filesystem;

TEST(ReplacingFile, TheNextSaveRemovesOnlyTheTemporariesOfKilledSaves)
{
    TempDir dir;
    const std::string target = dir.file("score.zar");
    writeFile(target, "old");
    struct Case
    {
        const char* name;
        bool removed;
    };
    const Case cases[] = {
        {"score.zar.tmp-Ab3xYz", true},   // a killed save's temporary
        {"score.zar.tmp-000000", true},
        {"score.zar.tmp-Ab3xY", false},   // five random characters
        {"score.zar.tmp-Ab3xYzz", false}, // seven
        {"score.zar.tmp-Ab3x.z", false},  // not mkstemp's alphabet
        {"score.zar.tmp-Ab3x-z", false},
        {"score.zar.tmpAb3xYzz", false},
        {"other.zar.tmp-Ab3xYz", false},  // another file's
        {"core.zar.tmp-Ab3xYz", false},
        {"xscore.zar.tmp-Ab3xYz", false},
        {"score.zar", false},
    };
    for (const Case& c : cases)
        if (c.name != std::string("score.zar"))
            writeFile(dir.file(c.name), "stale");
    // A folder and a link under a temporary's name are not files this program left.
    fs::create_directory(dir.file("score.zar.tmp-Folder"));
    writeFile(dir.file("kept"), "kept");
    fs::create_symlink(dir.file("kept"), dir.file("score.zar.tmp-Linked"));

    ASSERT_TRUE(ReplacingFile::write(target, "new", 3));
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(dir.file(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(dir.file("score.zar.tmp-Folder")));
    EXPECT_TRUE(fs::is_symlink(dir.file("score.zar.tmp-Linked")));
    EXPECT_EQ(readFile(dir.file("kept")), "kept");
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 12);

    // Called on its own (as opening a file does), and on a name without a folder.
    writeFile(dir.file("score.zar.tmp-Q1w2e3"), "stale");
    ReplacingFile::removeStale(target);
    EXPECT_FALSE(fs::exists(dir.file("score.zar.tmp-Q1w2e3")));
    ReplacingFile::removeStale("");
    ReplacingFile::removeStale("/");
}

TEST(ReplacingFile, ASaveStillRunningKeepsItsTemporary)
{
    TempDir dir;
    const std::string target = dir.file("page.tif");
    ReplacingFile first(target);
    ASSERT_GE(first.fd(), 0);
    ASSERT_TRUE(first.writeAll("first", 5));
    // A writer that takes the descriptor and closes it leaves the lock held.
    ::close(first.fd());
    first.releaseFd();
    {
        ReplacingFile second(target);
        EXPECT_TRUE(fs::exists(first.temporaryPath()));
        ASSERT_TRUE(second.writeAll("second", 6));
        ASSERT_TRUE(second.commit());
    }
    ReplacingFile::removeStale(target);
    EXPECT_TRUE(fs::exists(first.temporaryPath()));
    EXPECT_EQ(readFile(target), "second");
    ASSERT_TRUE(first.commit());
    EXPECT_EQ(readFile(target), "first");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

} // namespace
} // namespace vl::test
