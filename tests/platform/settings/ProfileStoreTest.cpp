/*
 * Checks the settings store against real files in a fresh temporary folder. Values are typically
 * written through one store object and read through another opened on the same path, so the
 * results show what reached the disk and not what one object remembers. The damage test starts
 * from hand-written text instead, and follows the file from the first read through the first write
 * to a reread. The last test uses a path where nothing can be created and checks the values held
 * in memory.
 */
#include "platform/settings/ProfileStore.h"

#include "platform/core/Log.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(ProfileStore, RoundTripsEveryTypeThroughTheFile)
{
    vl::test::TempDir dir;
    const std::string path = dir.file("Velmora.conf");
    // The zero byte and the line feed (0x0a) would cut or split an entry if the bytes went raw
    // into a line-based text file.
    const BYTE blob[] = {0x00, 0x0a, 0xff, 0x7f};
    {
        vl::ProfileStore store(path);
        // The key looks like a hexadecimal number but must stay plain text. The value is negative,
        // and GetProfileInt returns an unsigned UINT, so the check below casts the result back to
        // int to see -17.
        EXPECT_TRUE(store.WriteProfileInt("Settings", "1a2f", -17));
        EXPECT_TRUE(store.WriteProfileInt("Settings", "0x00ff", 0x7fffffff));
        EXPECT_TRUE(store.WriteProfileString("Settings", "AutoSaveFile", "%sAutoSave.ZAR"));
        // The key holds the separator itself, and the value holds a line break, a backslash and a
        // tab, so both need escaping to survive in a file of key=value lines.
        EXPECT_TRUE(store.WriteProfileString("Settings", "Odd = name", "two\nlines \\ and\ttab"));
        EXPECT_TRUE(store.WriteProfileBinary("Midi Devs", "Layout", blob, sizeof blob));
        EXPECT_TRUE(store.WriteProfileBinary("Midi Devs", "Empty", nullptr, 0));
    }
    // The first store is gone by now, so everything read here comes from the file.
    vl::ProfileStore store(path);
    EXPECT_EQ(static_cast<int>(store.GetProfileInt("Settings", "1a2f", 0)), -17);
    EXPECT_EQ(store.GetProfileInt("Settings", "0x00ff", 0), 0x7fffffffu);
    EXPECT_EQ(store.GetProfileInt("Settings", "missing", 12), 12u);
    EXPECT_EQ(store.GetProfileInt("Other", "1a2f", 3), 3u);
    EXPECT_EQ(store.GetProfileString("Settings", "AutoSaveFile"), "%sAutoSave.ZAR");
    EXPECT_EQ(store.GetProfileString("Settings", "Odd = name"), "two\nlines \\ and\ttab");
    EXPECT_EQ(store.GetProfileString("Settings", "nothing", "dflt"), "dflt");
    EXPECT_EQ(store.GetProfileString("Settings", "1a2f"), "-17");

    BYTE* data = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(store.GetProfileBinary("Midi Devs", "Layout", &data, &bytes));
    // The caller owns the returned array and frees it with delete[]. Taking ownership at once also
    // frees it when the next assertion leaves the test early.
    std::unique_ptr<BYTE[]> owned(data);
    ASSERT_EQ(bytes, sizeof blob);
    EXPECT_EQ(std::memcmp(data, blob, bytes), 0);
    ASSERT_TRUE(store.GetProfileBinary("Midi Devs", "Empty", &data, &bytes));
    delete[] data;
    EXPECT_EQ(bytes, 0u);
    // A string entry is not returned as binary data. The failed call must also set the pointer to
    // null, because until then it still holds the address just deleted.
    EXPECT_FALSE(store.GetProfileBinary("Settings", "AutoSaveFile", &data, &bytes));
    EXPECT_EQ(data, nullptr);
}

TEST(ProfileStore, DeletesEntriesAndSections)
{
    vl::test::TempDir dir;
    vl::ProfileStore store(dir.file("s.conf"));
    store.WriteProfileInt("A", "x", 1);
    store.WriteProfileInt("A", "y", 2);
    store.WriteProfileInt("B", "z", 3);
    EXPECT_TRUE(store.WriteProfileString("A", "x", nullptr));
    // A null value deletes one entry, while a null key deletes the whole section.
    EXPECT_TRUE(store.WriteProfileString("B", nullptr, nullptr));
    // The first store is still open here, so each change must be in the file by the time its call
    // returns.
    vl::ProfileStore reread(dir.file("s.conf"));
    EXPECT_EQ(reread.GetProfileInt("A", "x", -1), static_cast<UINT>(-1));
    EXPECT_EQ(reread.GetProfileInt("A", "y", -1), 2u);
    EXPECT_EQ(reread.GetProfileInt("B", "z", -1), static_cast<UINT>(-1));
}

TEST(ProfileStore, DamagedFileGivesDefaultsOneWarningAndStaysUntilAWrite)
{
    vl::test::TempDir dir;
    const std::string path = dir.file("Velmora.conf");
    std::string damaged = "[Settings]\nkeep=int:5\nbroken line\nbad=int:12x\n[Oth";
    // The explicit length of 10 keeps the leading zero byte. Without it the string would end there
    // and no garbage would be added.
    damaged += std::string("\0\xff garbage", 10);
    vl::test::writeFile(path, damaged);
    std::vector<std::string> warnings;
    vl::setLogSink([&](vl::LogLevel level, const std::string& text) {
        if (level == vl::LogLevel::Warning)
            warnings.push_back(text);
    });
    {
        vl::ProfileStore store(path);
        EXPECT_EQ(store.GetProfileInt("Settings", "keep", 1), 1u) << "a file with binary garbage is not trusted";
        EXPECT_EQ(store.GetProfileInt("Settings", "bad", 1), 1u);
        EXPECT_TRUE(store.wasDamaged());
        EXPECT_EQ(vl::test::readFile(path), damaged) << "reading never rewrites";
        // The first write replaces the damaged file, and its old bytes must then be found
        // unchanged beside it under the ".damaged" name.
        EXPECT_TRUE(store.WriteProfileInt("Settings", "new", 9));
    }
    // The sink refers to the local vector, so it is removed before the test ends. The later
    // stores' warnings are not counted either.
    vl::setLogSink({});
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(vl::test::readFile(path + ".damaged"), damaged);
    vl::ProfileStore reread(path);
    EXPECT_FALSE(reread.wasDamaged());
    EXPECT_EQ(reread.GetProfileInt("Settings", "new", 0), 9u);

    // A text file with a few bad lines keeps its readable values.
    vl::test::writeFile(path, "[Settings]\nkeep=int:5\nbroken line\nbad=int:12x\n");
    vl::ProfileStore partly(path);
    EXPECT_EQ(partly.GetProfileInt("Settings", "keep", 1), 5u);
    EXPECT_EQ(partly.GetProfileInt("Settings", "bad", 1), 1u);
    EXPECT_TRUE(partly.wasDamaged());
}

TEST(ProfileStore, WritesLeaveNoTemporaryFilesAndHonourTheConfigFolder)
{
    vl::test::TempDir dir;
    // The folder "sub" does not exist yet, so the write has to create it.
    vl::ProfileStore store(dir.file("sub/Velmora.conf"));
    EXPECT_TRUE(store.WriteProfileString("Settings", "k", "v"));
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.file("sub")))
        ++files;
    EXPECT_EQ(files, 1);

    const std::string saved = std::getenv("VELMORA_CONFIG_DIR") ? std::getenv("VELMORA_CONFIG_DIR") : "";
    setenv("VELMORA_CONFIG_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(vl::ProfileStore::defaultPath("Corvane", "Velmora"), dir.file("Velmora.conf"));
    setenv("VELMORA_CONFIG_DIR", saved.c_str(), 1);
}

TEST(ProfileStore, UnwritableFolderFailsWithoutCrashing)
{
    // Linux lets nobody create folders under /proc, not even root, so the write is sure to fail.
    vl::ProfileStore store("/proc/velmora-no-such-place/Velmora.conf");
    EXPECT_FALSE(store.WriteProfileInt("Settings", "x", 1));
    EXPECT_EQ(store.GetProfileInt("Settings", "x", 4), 1u) << "the value stays in memory for this run";
}

} // namespace
