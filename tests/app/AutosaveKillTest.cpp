// A program killed at any moment leaves its score file, its recovery copy and its image files either as
// they were or complete: a child process (this test program again) saves a large score over one file and
// writes its recovery copy, or saves a large picture as TIFF and as bitmap, two versions in turn, until
// the parent kills it. A fresh start then offers the recovery copy.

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
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vl::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTargetVariable = "VELMORA_KILL_TARGET";
constexpr const char* kConfigVariable = "VELMORA_KILL_CONFIG";
constexpr const char* kVersions[] = {"Version A", "Version B"};

// The same score in every process: ids come from the document's counter in one order.
void fillScore(CVelmora4Doc& doc)
{
    // Id 0 names no object.
    std::uint32_t& id = *doc.GetIdCounter();
    ++id;
    vl::bench::addNotedPart(*doc.GetScore(), id, 12, 60);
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

} // namespace
} // namespace vl::test
