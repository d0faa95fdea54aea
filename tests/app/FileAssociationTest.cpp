/*
 * Checks that registering a file type writes a MIME description and a desktop entry to the user's
 * data folder, and only when the settings ask for it. The fixture points XDG_DATA_HOME at a
 * temporary folder before each test, so the files land there and can be read and counted. A test
 * turns the profile entry on, calls RegisterFileAssociation with the id of a document string, and
 * looks at what was written.
 */
#include "app/FileAssociation.h"

#include "app/ProfileEntries.h"
#include "platform/dl/Module.h"
#include "tests/host/settings/SettingsStoreFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class FileAssociation : public vl::test::SettingsStoreFixture
{
protected:
    void SetUp() override
    {
        SettingsStoreFixture::SetUp();
        if (const char* old = std::getenv("XDG_DATA_HOME"))
            m_oldDataHome = old;
        setenv("XDG_DATA_HOME", m_data.path().c_str(), 1);
        // The string table is shared by the whole process, so the strings are loaded only once.
        // The sixth field is the file type id: 61910 has enffile, 61911 leaves it out, and 61912
        // holds a path that climbs out of its folder.
        if (!vl::StringTable::instance().find(61910))
            vl::StringTable::instance().loadText(
                "61910\t\\nZAR\\nZAR\\nZAR Files (*.zar)\\n.zar\\nenffile\\nEnhanced Notation Format\n"
                "61911\t\\nZAR\\nZAR\\nZAR Files (*.zar)\\n.zar\\n\\nNo type id\n"
                "61912\t\\nX\\nX\\nX\\n.x\\n../../escape\\nBad\n",
                "test", nullptr);
    }
    void TearDown() override
    {
        // A variable that was set but empty is treated like one that was never set, and is
        // removed.
        if (m_oldDataHome.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", m_oldDataHome.c_str(), 1);
        SettingsStoreFixture::TearDown();
    }
    std::string desktopFile() const { return m_data.file("applications/velmora-enffile.desktop"); }
    std::string mimeFile() const { return m_data.file("mime/packages/velmora-enffile.xml"); }
    size_t fileCount() const
    {
        size_t n = 0;
        // Folders are not counted, only regular files.
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_data.path()))
            n += e.is_regular_file() ? 1 : 0;
        return n;
    }

    vl::test::TempDir m_data;
    std::string m_oldDataHome;
};

TEST_F(FileAssociation, IsWrittenOnlyWhenTheSettingsAskForIt)
{
    EXPECT_FALSE(RegisterFileAssociation(61910));
    EXPECT_EQ(fileCount(), 0u);

    ASSERT_TRUE(WriteProfileIntEntry(IDS_PROFILE_FILE_ASSOCIATION, 1));
    ASSERT_TRUE(RegisterFileAssociation(61910));
    const std::string mime = vl::test::readFile(mimeFile());
    EXPECT_NE(mime.find("<mime-type type=\"application/x-enffile\">"), std::string::npos) << mime;
    EXPECT_NE(mime.find("<comment>Enhanced Notation Format</comment>"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.zar\"/>"), std::string::npos);

    char program[4096];
    GetModuleFileName(nullptr, program, sizeof program);
    const std::string desktop = vl::test::readFile(desktopFile());
    // The line breaks at both ends make this match the whole line, with the running program's path
    // in quotes.
    EXPECT_NE(desktop.find("\nExec=\"" + std::string(program) + "\" %f\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nMimeType=application/x-enffile;\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nType=Application\n"), std::string::npos);

    // Registering again writes the same texts.
    const auto stamp = std::filesystem::last_write_time(desktopFile());
    ASSERT_TRUE(RegisterFileAssociation(61910));
    EXPECT_EQ(vl::test::readFile(mimeFile()), mime);
    EXPECT_EQ(vl::test::readFile(desktopFile()), desktop);
    // The equal time shows that the unchanged desktop file was left alone, not written again with
    // the same text.
    EXPECT_EQ(std::filesystem::last_write_time(desktopFile()), stamp);
}

TEST_F(FileAssociation, NeedsAUsableFileTypeId)
{
    ASSERT_TRUE(WriteProfileIntEntry(IDS_PROFILE_FILE_ASSOCIATION, 1));
    // The setting is on, so each refusal comes from the id: no type id, an unusable one, and a
    // string not loaded here.
    EXPECT_FALSE(RegisterFileAssociation(61911));
    EXPECT_FALSE(RegisterFileAssociation(61912));
    EXPECT_FALSE(RegisterFileAssociation(61999));
    EXPECT_EQ(fileCount(), 0u);
}

} // namespace
