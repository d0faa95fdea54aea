#include "platform/shell/Shell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

TEST(Shell, TemporaryAndDataFoldersArePrivateAndExist)
{
    char path[MAX_PATH];
    const DWORD n = GetTempPath(MAX_PATH, path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(path[n - 1], '/');
    struct stat st
    {
    };
    ASSERT_EQ(::stat(path, &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    char tiny[2];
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

TEST(Shell, ShellExecuteStartsProgramsAndReportsMissingFiles)
{
    vl::test::TempDir dir;
    const std::string script = dir.path() + "/RegisterDlls.sh";
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" > marker\n";
    ::chmod(script.c_str(), 0700);
    EXPECT_GT(reinterpret_cast<std::uintptr_t>(
                  ShellExecute(nullptr, "open", script.c_str(), "/rs", dir.path().c_str(), 1)),
              32u);
    QElapsedTimer clock;
    clock.start();
    const QString marker = QString::fromStdString(dir.path() + "/marker");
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
