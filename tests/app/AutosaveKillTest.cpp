// A program killed at any moment leaves its score file, its recovery copy and its image files either as
// they were or complete: a child process (this test program again) saves a large score over one file and
// writes its recovery copy, or saves a large picture as TIFF and as bitmap, two versions in turn, until
// the parent kills it. A fresh start then offers the recovery copy. Besides those random moments, a
// traced child is killed before each of its save's file calls in turn.

#include "app/AppIds.h"
#include "app/Autosaver.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "bench/BenchGrid.h"
#include "images/ImageFiles.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/DocTemplate.h"
#include "platform/msg/MessageQueue.h"
#include "platform/wnd/Wnd.h"
#include "score/Score.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vl::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTargetVariable = "VELMORA_KILL_TARGET";
constexpr const char* kConfigVariable = "VELMORA_KILL_CONFIG";
constexpr const char* kSaveVariable = "VELMORA_KILL_SAVE";
constexpr const char* kVersions[] = {"Version A", "Version B"};

// The same score in every process: ids come from the document's counter in one order.
void fillScore(CVelmora4Doc& doc, int staves = 12, int systems = 60)
{
    // Id 0 names no object.
    std::uint32_t& id = *doc.GetIdCounter();
    ++id;
    vl::bench::addNotedPart(*doc.GetScore(), id, staves, systems);
}

std::vector<std::string> copiesIn(const std::string& folder)
{
    std::vector<std::string> copies;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 15 && name.rfind("recover", 0) == 0 && name.substr(11) == ".zar")
            copies.push_back(entry.path().string());
    }
    return copies;
}

constexpr const char* kGenerated = "score generated";

QProcess* startChild(const std::string& filter, const QProcessEnvironment& environment,
                     QProcess::ProcessChannelMode mode)
{
    auto* child = new QProcess;
    child->setProcessEnvironment(environment);
    child->setProcessChannelMode(mode);
    child->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", QString::fromStdString("--gtest_filter=" + filter)});
    return child;
}

TEST(AutosaveKill, DISABLED_ChildSavesTwoVersionsInTurnUntilKilled)
{
    const char* target = std::getenv(kTargetVariable);
    ASSERT_NE(target, nullptr);
    CVelmora4Doc doc;
    fillScore(doc);
    // From here on the parent's kill lands among the writes.
    std::printf("%s\n", kGenerated);
    std::fflush(stdout);
    for (unsigned round = 0;; ++round) {
        doc.GetScore()->SetTitle(kVersions[round % 2]);
        CString message;
        ASSERT_TRUE(doc.WriteScoreFile(target, message)) << message.str();
        ASSERT_TRUE(doc.GetAutosaver().WriteCopy());
    }
}

// The two pictures the image saves write in turn: a grey page as LZW TIFF and another as bitmap, large
// enough that a kill lands inside a save.
ImagePtr pictureVersion(int v)
{
    return greyFrom(1600, 1200, [v](int x, int y) { return v == 0 ? (x ^ y) & 0xFF : (x * 7 + y) & 0xFF; });
}
constexpr DWORD kPictureFormats[] = {kFormatTiffLzw, kFormatBmp};

TEST(AutosaveKill, DISABLED_ChildSavesTwoPicturesInTurnUntilKilled)
{
    const char* target = std::getenv(kTargetVariable);
    ASSERT_NE(target, nullptr);
    const ImagePtr pictures[] = {pictureVersion(0), pictureVersion(1)};
    std::printf("%s\n", kGenerated);
    std::fflush(stdout);
    for (unsigned round = 0;; ++round)
        ASSERT_EQ(SaveImage(target, pictures[round % 2].get(), kPictureFormats[round % 2]), 0);
}

// Kills the child started with the filter at random moments after it says it is ready, the given number
// of times, and asks after each kill whether the files are whole. before runs ahead of the kill.
template <class Check, class Before>
void killRepeatedly(const char* filter, const QProcessEnvironment& environment, int rounds, int latest,
                    Check check, Before before)
{
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> moment(0, latest);
    for (int round = 0; round < rounds; ++round) {
        std::unique_ptr<QProcess> child(startChild(filter, environment, QProcess::ForwardedErrorChannel));
        ASSERT_TRUE(child->waitForStarted(10000));
        QByteArray said;
        while (!said.contains(kGenerated) && child->waitForReadyRead(120000))
            said += child->readAllStandardOutput();
        ASSERT_TRUE(said.contains(kGenerated)) << "round " << round;
        before(round);
        const int wait = moment(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        // A pid of 0 would signal this whole process group, the test runner with it.
        const auto pid = static_cast<pid_t>(child->processId());
        ASSERT_GT(pid, 0) << "the child ended by itself in round " << round;
        ::kill(pid, SIGKILL);
        ASSERT_TRUE(child->waitForFinished(10000));
        SCOPED_TRACE("round " + std::to_string(round) + " after " + std::to_string(wait) + " ms");
        check(round);
    }
}

TEST(AutosaveKill, DISABLED_ChildStartsAndReopensTheCopy)
{
    const char* out = std::getenv(kTargetVariable);
    const char* config = std::getenv(kConfigVariable);
    ASSERT_NE(out, nullptr);
    ASSERT_NE(config, nullptr);
    setenv("VELMORA_CONFIG_DIR", config, 1);
    const std::vector<std::string> copies = copiesIn(vl::autosaveFolder().str());
    ASSERT_EQ(copies.size(), 1u);
    const std::string copied = readFile(copies[0]);
    int asked = 0;
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& r) {
        ++asked;
        EXPECT_NE(r.text.str().find("ended abnormally"), std::string::npos) << r.text.str();
        return IDYES;
    });
    {
        CVelmora4App app;
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(asked, 1);
        CDocTemplate* scores = app.GetTemplateByMask(TEMPLATE_SCORE);
        POSITION pos = scores->GetFirstDocPosition();
        auto* doc = pos ? dynamic_cast<CVelmora4Doc*>(scores->GetNextDoc(pos)) : nullptr;
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(doc->IsRetrieved());
        EXPECT_TRUE(doc->IsModified());
        CString message;
        ASSERT_TRUE(doc->WriteScoreFile(out, message)) << message.str();
        app.CloseAllDocuments(TRUE);
        if (app.m_pMainWnd && app.m_pMainWnd->m_hWnd)
            app.m_pMainWnd->DestroyWindow();
        app.ExitInstance();
    }
    vl::setMessageBoxHook({});
    EXPECT_EQ(readFile(out), copied);
}

TEST(AutosaveKill, FilesAreWholeAfterEveryKillAndAFreshStartOffersTheCopy)
{
    TempDir dir;
    const std::string tmp = dir.file("tmp");
    const std::string config = dir.file("config");
    fs::create_directories(tmp);
    fs::create_directories(config);
    fs::permissions(tmp, fs::perms::owner_all);
    const std::string target = dir.file("score.zar");

    // The two versions' bytes, written here the same way.
    std::string versions[2];
    {
        CVelmora4Doc doc;
        fillScore(doc);
        for (int v = 0; v < 2; ++v) {
            doc.GetScore()->SetTitle(kVersions[v]);
            CString message;
            const std::string path = dir.file("version" + std::to_string(v) + ".zar");
            ASSERT_TRUE(doc.WriteScoreFile(path.c_str(), message));
            versions[v] = readFile(path);
        }
    }
    const auto whole = [&](const std::string& path) {
        std::error_code error;
        if (!fs::exists(path, error))
            return true;
        const std::string bytes = readFile(path);
        return bytes == versions[0] || bytes == versions[1];
    };

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", QString::fromStdString(tmp));
    environment.insert(kTargetVariable, QString::fromStdString(target));
    environment.insert(kConfigVariable, QString::fromStdString(config));
    environment.insert("VELMORA_LOG", "error");
    const std::string autosave = tmp + "/velmora-" + std::to_string(::getuid()) + "/Autosave";

    constexpr int kRounds = 16;
    killRepeatedly(
        "AutosaveKill.DISABLED_ChildSaves*Versions*", environment, kRounds, 400,
        [&](int round) {
            EXPECT_TRUE(whole(target));
            const std::vector<std::string> copies = copiesIn(autosave);
            for (const std::string& copy : copies)
                EXPECT_TRUE(whole(copy)) << copy;
            // Only the last round's copy is left for the start.
            if (round < kRounds - 1)
                for (const std::string& copy : copies)
                    fs::remove(copy);
        },
        [&](int round) {
            // The last round first lets a copy be written, so that the start has one to offer.
            if (round == kRounds - 1)
                for (int tries = 0; tries < 2400 && copiesIn(autosave).empty(); ++tries)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
        });
    ASSERT_EQ(copiesIn(autosave).size(), 1u);

    const std::string reopened = dir.file("reopened.zar");
    environment.insert(kTargetVariable, QString::fromStdString(reopened));
    std::unique_ptr<QProcess> start(
        startChild("AutosaveKill.DISABLED_ChildStarts*", environment, QProcess::ForwardedChannels));
    ASSERT_TRUE(start->waitForFinished(120000));
    EXPECT_EQ(start->exitCode(), 0);
    EXPECT_TRUE(readFile(reopened) == versions[0] || readFile(reopened) == versions[1]);
}

TEST(AutosaveKill, PictureFilesAreWholeAfterEveryKill)
{
    TempDir dir;
    const std::string target = dir.file("page.img");
    const ImagePtr pictures[] = {pictureVersion(0), pictureVersion(1)};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kTargetVariable, QString::fromStdString(target));
    environment.insert("VELMORA_LOG", "error");
    int seen[2] = {0, 0};
    killRepeatedly(
        "AutosaveKill.DISABLED_ChildSavesTwoPictures*", environment, 16, 300,
        [&](int) {
            std::error_code error;
            if (!fs::exists(target, error))
                return;
            SetPtr back(LoadImageFileAsIs(target.c_str(), nullptr));
            ASSERT_TRUE(back) << "a broken picture file";
            ASSERT_EQ(back->count, 1);
            const RasterImage* page = GetSetPage(back.get(), 0);
            const bool first = samePixels(page, pictures[0].get());
            EXPECT_TRUE(first || samePixels(page, pictures[1].get()));
            ++seen[first ? 0 : 1];
        },
        [](int) {});
    EXPECT_GT(seen[0] + seen[1], 0);
}

// The saves a traced child makes, each of a small second version over a first.
struct TracedSave
{
    const char* name;
    DWORD format; // of a picture; 0 for a score
};
constexpr TracedSave kTracedSaves[] = {{"score", 0}, {"tiff", kFormatTiffLzw}, {"bitmap", kFormatBmp}};

ImagePtr smallPicture(int v)
{
    return greyFrom(300, 200, [v](int x, int y) { return v == 0 ? (x ^ y) & 0xFF : (x * 7 + y) & 0xFF; });
}

bool saveVersion(const TracedSave& save, const std::string& path, int v)
{
    if (save.format)
        return SaveImage(path.c_str(), smallPicture(v).get(), save.format) == 0;
    CVelmora4Doc doc;
    fillScore(doc, 2, 3);
    doc.GetScore()->SetTitle(kVersions[v]);
    CString message;
    return doc.WriteScoreFile(path.c_str(), message);
}

// Asks to be traced, stops until the parent is ready, makes the second version's save and ends at once
// (the leak check at a normal exit would need to trace this process itself).
TEST(AutosaveKill, DISABLED_ChildSavesOnceWhileTraced)
{
    const char* target = std::getenv(kTargetVariable);
    const char* kind = std::getenv(kSaveVariable);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(kind, nullptr);
    const TracedSave& save = kTracedSaves[std::atoi(kind)];
    CVelmora4Doc doc;
    fillScore(doc, 2, 3);
    doc.GetScore()->SetTitle(kVersions[1]);
    const ImagePtr picture = smallPicture(1);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        _exit(3);
    raise(SIGSTOP);
    CString message;
    const bool saved = save.format ? SaveImage(target, picture.get(), save.format) == 0
                                   : doc.WriteScoreFile(target, message);
    _exit(saved ? 0 : 4);
}

// The calls by which a save changes files, and which of their arguments names the file or folder: a
// descriptor (Fd), a folder descriptor and a path (AtPath), or a path (Path).
enum class Names { None, Fd, AtPath, Path };

Names namesOf(unsigned long long call)
{
    switch (call) {
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_ftruncate:
    case SYS_fchmod:
    case SYS_fsync:
    case SYS_fdatasync:
    case SYS_flock:
    case SYS_close: return Names::Fd;
    case SYS_openat:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_unlinkat: return Names::AtPath;
#ifdef SYS_open
    case SYS_open:
    case SYS_rename:
    case SYS_unlink: return Names::Path;
#endif
    default: return Names::None;
    }
}

std::string linkOf(pid_t pid, unsigned long long fd)
{
    char buffer[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

std::string pathIn(pid_t pid, unsigned long long address)
{
    char buffer[4096] = {};
    const std::string memory = "/proc/" + std::to_string(pid) + "/mem";
    const int fd = ::open(memory.c_str(), O_RDONLY);
    if (fd < 0)
        return {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, off_t(address));
    ::close(fd);
    return n > 0 ? std::string(buffer) : std::string();
}

// Whether the stopped child's call changes a file in the folder: the save's own file calls, the moments
// a kill can land before.
bool changesFileIn(pid_t pid, const __ptrace_syscall_info& info, const std::string& folder)
{
    const auto inFolder = [&folder](const std::string& path) { return path.rfind(folder + "/", 0) == 0; };
    const auto& a = info.entry.args;
    switch (namesOf(info.entry.nr)) {
    case Names::Fd: return inFolder(linkOf(pid, a[0]));
    case Names::Path: return inFolder(pathIn(pid, a[0]));
    case Names::AtPath: {
        const std::string path = pathIn(pid, a[1]);
        if (!path.empty() && path[0] == '/')
            return inFolder(path);
        return std::int32_t(a[0]) != AT_FDCWD && inFolder(linkOf(pid, a[0]) + "/");
    }
    default: return false;
    }
}

enum class Traced { Killed, Finished, Failed };

// Starts the traced child and lets it run until it is about to make its file call number `at` (from 0),
// where it is killed; Finished when it saved and ended first.
Traced runTracedSave(int kind, const std::string& target, int at)
{
    const std::string folder = fs::canonical(fs::path(target).parent_path()).string();
    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    std::vector<std::string> arguments = {program, "--gtest_also_run_disabled_tests",
                                          "--gtest_filter=AutosaveKill.DISABLED_ChildSavesOnceWhileTraced"};
    std::vector<std::string> variables = {std::string(kTargetVariable) + "=" + target,
                                          std::string(kSaveVariable) + "=" + std::to_string(kind),
                                          "VELMORA_LOG=error"};
    for (char** v = environ; *v; ++v)
        variables.emplace_back(*v);
    std::vector<char*> argv, envp;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    for (std::string& v : variables)
        envp.push_back(v.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        return Traced::Failed;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
        ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return Traced::Failed;
    }
    int calls = 0;
    int signal = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0 || waitpid(pid, &status, 0) != pid)
            return Traced::Failed;
        if (WIFEXITED(status))
            return WEXITSTATUS(status) == 0 ? Traced::Finished : Traced::Failed;
        if (WIFSIGNALED(status))
            return Traced::Failed;
        signal = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0)
            return Traced::Failed;
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY || !changesFileIn(pid, info, folder))
            continue;
        if (calls++ == at) {
            ::kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return Traced::Killed;
        }
    }
}

// Which version the file holds: 0 or 1, or -1 for neither (a broken file). A score is compared byte for
// byte; a picture by its pixels, as a TIFF file carries the time it was written.
int versionIn(const TracedSave& save, const std::string& path, const std::string (&versions)[2])
{
    if (!save.format) {
        const std::string bytes = readFile(path);
        return bytes == versions[0] ? 0 : bytes == versions[1] ? 1 : -1;
    }
    SetPtr back(LoadImageFileAsIs(path.c_str(), nullptr));
    if (!back || back->count != 1)
        return -1;
    for (int v = 0; v < 2; ++v)
        if (samePixels(GetSetPage(back.get(), 0), smallPicture(v).get()))
            return v;
    return -1;
}

// The file is left as it was or as the new version, whichever file call the kill came before; the
// temporaries killed saves leave go with the next save.
TEST(AutosaveKill, ASaveKilledBeforeAnyOfItsFileCallsLeavesTheOldOrTheNewFile)
{
    for (int kind = 0; kind < int(std::size(kTracedSaves)); ++kind) {
        const TracedSave& save = kTracedSaves[kind];
        SCOPED_TRACE(save.name);
        TempDir dir;
        const std::string target = dir.file("target");
        std::string versions[2];
        for (int v = 0; v < 2; ++v) {
            const std::string path = dir.file("version" + std::to_string(v));
            ASSERT_TRUE(saveVersion(save, path, v));
            versions[v] = readFile(path);
            fs::remove(path);
        }
        const auto leftBeside = [&] {
            return int(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator())) - 1;
        };
        int kills[2] = {0, 0};
        int leftTemporaries = 0;
        for (int at = 0;; ++at) {
            ASSERT_LT(at, 400) << "the save makes too many file calls";
            SCOPED_TRACE("killed before file call " + std::to_string(at));
            writeFile(target, versions[0]);
            const Traced traced = runTracedSave(kind, target, at);
            if (traced == Traced::Failed && at == 0)
                GTEST_SKIP() << "this system does not let a test trace its child";
            ASSERT_NE(traced, Traced::Failed);
            const int version = versionIn(save, target, versions);
            ASSERT_NE(version, -1) << "a broken file";
            if (traced == Traced::Finished) {
                EXPECT_EQ(version, 1);
                EXPECT_EQ(leftBeside(), 0) << "a temporary is left beside the saved file";
                break;
            }
            ++kills[version];
            leftTemporaries = std::max(leftTemporaries, leftBeside());
        }
        // The kills landed both before and after the file was replaced, and some left a temporary that
        // the next save took away.
        EXPECT_GT(kills[0], 0);
        EXPECT_GT(kills[1], 0);
        EXPECT_EQ(leftTemporaries, 1);
        RecordProperty(std::string(save.name) + "_kill_points", kills[0] + kills[1]);
    }
}

} // namespace
} // namespace vl::test
