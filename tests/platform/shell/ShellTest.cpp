/*
 * Checks the shell functions against the real file system and real processes. The folder tests
 * point environment variables at temporary folders, ask for the paths, and then inspect what was
 * created with stat or lstat. The launch test runs a small script and learns from the file it
 * leaves behind which argument and working folder it was given.
 */
#include "platform/shell/Shell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

TEST(Shell, TemporaryAndDataFoldersArePrivateAndExist)
{
    char path[MAX_PATH];
    // The returned length leaves out the terminating zero, so path[n - 1] is the last character.
    const DWORD n = GetTempPath(MAX_PATH, path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(path[n - 1], '/');
    struct stat st
    {
    };
    ASSERT_EQ(::stat(path, &st), 0);
    // The mask 077 picks the permission bits of the group and of others, and none may be set.
    EXPECT_EQ(st.st_mode & 077, 0u);
    char tiny[2];
    // A buffer that is too small gets the needed size back, which counts the terminating zero and
    // is therefore one more than n.
    EXPECT_EQ(GetTempPath(sizeof tiny, tiny), n + 1);

    vl::test::TempDir data;
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    EXPECT_EQ(vl::userDataFolder(), CString(data.path() + "/Velmora"));
    EXPECT_EQ(::stat((data.path() + "/Velmora").c_str(), &st), 0);
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_APPDATA, TRUE));
    EXPECT_EQ(std::string(path), data.path());
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x7777, FALSE));
    unsetenv("XDG_DATA_HOME");
}

// A link planted at the temporary folder's name is never followed: the files go to a fresh private folder,
// the same one each time, and the link's target stays as it was.
TEST(Shell, TheTemporaryFolderRefusesAPlantedLink)
{
    vl::test::TempDir base;
    const std::string target = base.file("target");
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    // Unlike the mode given to mkdir, chmod is not reduced by the umask, so the target has exactly
    // 0755 for the comparison at the end.
    ASSERT_EQ(::chmod(target.c_str(), 0755), 0);
    const std::string name = base.path() + "/velmora-" + std::to_string(::getuid());
    ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0);
    const char* old = std::getenv("TMPDIR");
    // The value is copied because the pointer from getenv may not survive the setenv that follows.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", base.path().c_str(), 1);
    const std::string folder = vl::tempFolder().str();
    const std::string again = vl::tempFolder().str();
    if (saved.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", saved.c_str(), 1);

    EXPECT_NE(folder, name + "/");
    EXPECT_EQ(folder.rfind(base.path(), 0), 0u) << folder;
    EXPECT_EQ(again, folder);
    struct stat st
    {
    };
    // lstat does not follow links, so a link returned as the folder would fail the directory
    // check.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << "the link's target keeps its permissions";
}

TEST(Shell, ShellExecuteStartsProgramsAndReportsMissingFiles)
{
    vl::test::TempDir dir;
    const std::string script = dir.path() + "/RegisterDlls.sh";
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" > marker\n";
    ::chmod(script.c_str(), 0700);
    // ShellExecute reports success with a value above 32, and lower values are error codes.
    EXPECT_GT(reinterpret_cast<std::uintptr_t>(
                  ShellExecute(nullptr, "open", script.c_str(), "/rs", dir.path().c_str(), 1)),
              32u);
    QElapsedTimer clock;
    clock.start();
    const QString marker = QString::fromStdString(dir.path() + "/marker");
    // The script runs on its own after the call returns, so the test polls for up to five seconds.
    // The marker has a relative name, so finding it in this folder also proves the working folder
    // was applied.
    while (!QFile::exists(marker) && clock.elapsed() < 5000)
        QThread::msleep(10);
    QFile f(marker);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().trimmed(), QByteArray("/rs"));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(
                  ShellExecute(nullptr, "open", "missing.exe", nullptr, dir.path().c_str(), 1)),
              static_cast<std::uintptr_t>(SE_ERR_FNF));
    EXPECT_EQ(
        reinterpret_cast<std::uintptr_t>(ShellExecute(nullptr, "print", script.c_str(), nullptr, nullptr, 1)),
        static_cast<std::uintptr_t>(SE_ERR_NOASSOC));
}

} // namespace
