/*
 * Checks the splitting of paths into folder and file name, and the lookup of the program, home and
 * user data folders. The folder lookups depend on HOME and XDG_DATA_HOME, which belong to the
 * whole process, so those tests save the variables, change them and set them again at the end.
 */
#include "host/Paths.h"

#include "platform/dl/Module.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(PathHelpers, SplitFoldersAndFileNames)
{
    struct Case
    {
        const char* path;
        const char* folder;
        const char* folderWithSeparator;
        const char* fileName;
    };
    // The last separator of either kind splits the path, even when both kinds are mixed. For
    // "/song.zar" the folder is empty without its separator and "/" with it, while a bare file
    // name gives an empty folder both ways.
    const Case cases[] = {
        {"D:\\a\\b.txt", "D:\\a", "D:\\a\\", "b.txt"},
        {"/home/u/scores/song.zar", "/home/u/scores", "/home/u/scores/", "song.zar"},
        {"D:\\a/b\\c.zar", "D:\\a/b", "D:\\a/b\\", "c.zar"},
        {"song.zar", "", "", "song.zar"},
        {"/song.zar", "", "/", "song.zar"},
        {"folder/", "folder", "folder/", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFolder(c.path, FALSE), c.folder);
        EXPECT_EQ(ExtractFolder(c.path, TRUE), c.folderWithSeparator);
        EXPECT_EQ(ExtractFileName(c.path), c.fileName);
    }
}

TEST(PathHelpers, ProgramAndUserDataFolders)
{
    EXPECT_EQ(GetProgramFolderPath("SysTempl.dat"), CString(vl::programFolder() + "/SysTempl.dat"));

    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // The text is copied because a later setenv may invalidate the pointer from getenv. Afterwards
    // oldXdg serves only to tell whether the variable was set.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";

    setenv("XDG_DATA_HOME", "/data/u", 1);
    EXPECT_EQ(GetUserDataPath("Pages/"), "/data/u/Velmora/Pages/");
    // A relative data home is not valid and falls back to the home folder.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", "/home/x", 1);
    EXPECT_EQ(GetUserDataPath("instemp.def"), "/home/x/.local/share/Velmora/instemp.def");
    // An unset data home takes the same way to the home folder as a relative one.
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(GetUserDataPath(""), "/home/x/.local/share/Velmora/");

    setenv("HOME", savedHome.c_str(), 1);
    if (oldXdg)
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

TEST(PathHelpers, HomeAndProgramFolders)
{
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    struct Case
    {
        const char* home; // null: not set
        const char* folder;
    };
    // HOME is returned as it stands, with a trailing slash kept, and an unset variable gives the
    // same empty result as an empty one.
    const Case cases[] = {{"/home/u", "/home/u"}, {"/home/a b/", "/home/a b/"}, {"", ""}, {nullptr, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home ? c.home : "(not set)");
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(GetHomeFolder(), c.folder);
    }
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(GetProgramFolder(), CString(vl::programFolder() + "/"));
}

} // namespace
