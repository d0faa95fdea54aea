// The road a musician walks through the program's windows: a scanned page opened in the image editor and
// recognized into a score that matches the page; a score printed to PDF, played through the built-in
// synthesizer into a sound file with the cursor following, saved, opened again, exported as MusicXML and
// read back. Each step leaves a picture of the main window in the build folder (road-N-*.png). The steps
// are tests of their own; the recognized score is kept for the test that scores its notes, which
// recognizes the page itself when it runs alone. The scan is the top of a corpus page, its first systems
// with their truth, so that a recognition stays a test's share of time under the sanitizers.
#include "app/toolbars/VLMiniConsole.h"
#include "app/toolbars/VLToolBoxCtrl.h"
#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/ui/ImageDoc.h"
#include "images/ui/ImageView.h"
#include "midi/Midi.h"
#include "platform/midi/Synthesizer.h"
#include "platform/print/Printers.h"
#include "playback/TimerLibrary.h"
#include "tests/app/AppFixture.h"
#include "tests/app/RecognitionDialogs.h"
#include "tests/app/WindowPicture.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/interchange/musicxml/MusicXmlExportSupport.h"
#include "tests/playback/AudioFileSupport.h"
#include "tests/support/TempDir.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace vl::test;

namespace {

constexpr const char* kCase = "dev-l1-001";
// The systems of the page the scan keeps.
constexpr int kRoadSystems = 3;

class MainRoad : public AppFixture
{
protected:
    static void SetUpTestSuite() { s_kept = std::make_unique<TempDir>(); }
    static void TearDownTestSuite()
    {
        s_kept.reset();
        s_recognized.clear();
    }

    void SetUp() override
    {
        AppFixture::SetUp();
        const std::string root = omrDir();
        if (root.empty() || !std::filesystem::exists(root + "/" + kCase + "/page-1.tif"))
            GTEST_SKIP() << "no corpus";
        m_case = root + "/" + kCase;
    }

    void picture(const char* step) { lookAt(*frame(), programDir() + "/road-" + step + ".png"); }

    // The recognized note F1 of a MusicXML file against a page truth (the whole page's by default), by the
    // corpus's scorer.
    double notesF1(const std::string& musicXml, std::string truth = {})
    {
        if (truth.empty())
            truth = m_case + "/page-1.json";
        const ProcessResult scored =
            runProcess("/usr/bin/python3",
                       {QString::fromStdString(omrDir() + "/tools/score"), QString::fromStdString(truth),
                        QString::fromStdString(musicXml), "--json"},
                       60000);
        EXPECT_TRUE(scored.finished) << scored.output << scored.errors;
        return QJsonDocument::fromJson(QByteArray::fromStdString(scored.output))
            .object()["note"]
            .toObject()["f1"]
            .toDouble();
    }

    static CVelmora4View* scoreView(CVelmora4Doc* doc)
    {
        POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr;
        while (pos)
            if (auto* view = dynamic_cast<CVelmora4View*>(doc->GetNextView(pos));
                view && !view->IsImagePane())
                return view;
        return nullptr;
    }

    // The program started in a main window of a size to look at.
    bool startSized()
    {
        if (!start())
            return false;
        frame()->widget()->resize(1200, 860);
        return true;
    }

    // The page's top down to halfway between its last kept system and the next one, written as a scan, and
    // the truth of the systems kept (the shared truth file for the run's tests). False when the page
    // cannot be read or cut.
    bool cutScan(const std::string& scan)
    {
        QFile file(QString::fromStdString(m_case + "/page-1.json"));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QJsonObject truth = QJsonDocument::fromJson(file.readAll()).object();
        QJsonArray systems = truth["systems"].toArray();
        if (systems.size() <= kRoadSystems)
            return false;
        const auto lineY = [&](int system, bool last) {
            const QJsonArray staves = systems[system].toObject()["staves"].toArray();
            const QJsonArray lines = (last ? staves.last() : staves.first()).toObject()["lines_y"].toArray();
            return (last ? lines.last() : lines.first()).toDouble();
        };
        const int cut = static_cast<int>((lineY(kRoadSystems - 1, true) + lineY(kRoadSystems, false)) / 2);
        while (systems.size() > kRoadSystems)
            systems.removeLast();
        truth["systems"] = systems;
        writeFile(s_kept->file("truth.json"), QJsonDocument(truth).toJson().toStdString());

        DWORD format = 0;
        ImagePtr page(LoadImageFilePageAsIs((m_case + "/page-1.tif").c_str(), 1, &format));
        int width = 0, height = 0;
        if (page)
            GetImageSize(page.get(), &width, &height);
        if (cut >= height)
            return false;
        ImagePtr top(CropImage(page.get(), 0, 0, width, cut));
        return top && SaveImage(scan.c_str(), top.get(), kFormatTiffGroup4) == kRasterOk;
    }

    // The user's scan, in a folder of theirs, opened in the image editor and recognized as the image
    // view's command does (the page dialog starts with the scan); the score it made, exported, is kept for
    // this run's other tests. The score document, or null.
    CVelmora4Doc* recognizeScan()
    {
        // The report and the signature pass after a recognition are dialogs of their own, not this road's.
        app->SetPrefBool(CVelmora4Doc::kPrefShowSummary, false);
        app->SetPrefBool(530, false);
        const std::string scan = dir.file("scan.tif");
        EXPECT_TRUE(cutScan(scan));
        auto* image = dynamic_cast<CImageDoc*>(app->OpenDocumentFile(scan.c_str()));
        EXPECT_NE(image, nullptr);
        if (!image)
            return nullptr;
        EXPECT_EQ(image->GetPageCount(), 1);
        picture("1-scan");

        answerRecognitionDialog({});
        app->m_recognitionSourcePath = scan.c_str();
        app->CVelmora4App::OnRecognize();
        app->m_recognitionSourcePath.Empty();
        CVelmora4Doc* doc = nullptr;
        for (POSITION pos = scoreTemplate()->GetFirstDocPosition(); pos;)
            doc = dynamic_cast<CVelmora4Doc*>(scoreTemplate()->GetNextDoc(pos));
        if (!doc || !doc->GetScore())
            return nullptr;
        const std::string kept = s_kept->file("recognized.musicxml");
        if (doc->ExportMusicXml(kept.c_str()))
            s_recognized = kept;
        return doc;
    }

    // The page's score, opened from its MusicXML file, and its score view.
    CVelmora4View* openPageScore()
    {
        const std::string source = dir.file("page.musicxml");
        std::filesystem::copy_file(m_case + "/score.musicxml", source);
        return scoreView(dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(source.c_str())));
    }

    std::string m_case;
    static inline std::unique_ptr<TempDir> s_kept;
    static inline std::string s_recognized;
};

} // namespace

// The scan opens in the image editor and Recognize makes a score of it, shown in a score window and
// waiting to be saved.
TEST_F(MainRoad, AScanIsRecognizedIntoAScore)
{
    ASSERT_TRUE(startSized());
    CVelmora4Doc* doc = recognizeScan();
    ASSERT_NE(doc, nullptr) << "the recognition made no score";
    ASSERT_NE(scoreView(doc), nullptr);
    EXPECT_TRUE(doc->IsModified()) << "a recognized score exists nowhere else yet";
    EXPECT_FALSE(s_recognized.empty()) << "the recognized score did not export";
    picture("2-recognized");
}

// The recognized score's notes, exported, are the page's (as the recognition floors keep them).
TEST_F(MainRoad, TheRecognizedNotesAreThePagesNotes)
{
    if (s_recognized.empty()) {
        ASSERT_TRUE(startSized());
        ASSERT_NE(recognizeScan(), nullptr) << "the recognition made no score";
        ASSERT_FALSE(s_recognized.empty());
    }
    EXPECT_GE(notesF1(s_recognized, s_kept->file("truth.json")), 1.0);
}

// Printed on the built-in PDF printer, the page's score is one page that holds its title as text, in
// embedded fonts.
TEST_F(MainRoad, AScorePrintsToPdfWithItsTextAndMusicInEmbeddedFonts)
{
    ASSERT_TRUE(startSized());
    CVelmora4View* view = openPageScore();
    ASSERT_NE(view, nullptr);
    const std::string pdf = dir.file("road.pdf");
    ASSERT_TRUE(view->PrintPages(vl::kPdfPrinterName, pdf.c_str()));
    const ProcessResult info = runProcess("pdfinfo", {QString::fromStdString(pdf)}, 30000);
    if (!info.finished || info.exitCode != 0)
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    EXPECT_NE(info.output.find("Pages:           1"), std::string::npos) << info.output;
    const ProcessResult text = runProcess("pdftotext", {QString::fromStdString(pdf), "-"}, 30000);
    EXPECT_FALSE(QString::fromStdString(text.output).trimmed().isEmpty()) << "the PDF holds no text";
    const ProcessResult fonts = runProcess("pdffonts", {QString::fromStdString(pdf)}, 30000);
    EXPECT_NE(fonts.output.find("Emmentaler"), std::string::npos) << fonts.output;
}

// Played through the built-in synthesizer, three times as fast from the mini console's tempo slider, the
// score is heard; the cursor marks the bar being played and moves on with it; the mark goes when playback
// stops.
TEST_F(MainRoad, AScorePlaysWithTheCursorFollowing)
{
    if (vl::Synthesizer::soundFontPath().empty())
        GTEST_SKIP() << "no General MIDI sound font installed";
    const std::string wav = dir.file("road.wav");
    setenv("VELMORA_AUDIO_FILE", wav.c_str(), 1);
    ASSERT_TRUE(startSized());
    CVelmora4View* view = openPageScore();
    ASSERT_NE(view, nullptr);
    CVelmora4Doc* doc = view->GetDocument();
    CTimerLibrary::StopEcho();
    doc->OnCmdMsg(CVelmora4Doc::kCommandPlayPause, CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(doc->GetMidi()->IsPlaying());
    if (CVLTempoToolBoxSlider* tempo = frame()->GetMiniConsole().GetSlider())
        tempo->SetPos(tempo->GetRangeMax());
    CScoreCursor* cursor = view->GetCursor();
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(spinUntil([&] { return cursor->GetFollowedSystemIndex() >= 1; }, 8000))
        << "the cursor did not follow the music";
    picture("3-playing");
    doc->OnCmdMsg(CVelmora4Doc::kCommandStop, CN_COMMAND, nullptr, nullptr);
    EXPECT_FALSE(doc->GetMidi()->IsPlaying());
    EXPECT_EQ(cursor->GetFollowedSystemIndex(), -1) << "the mark goes when playback stops";
    // Finishing the library closes the synthesizer, which completes the file.
    CTimerLibrary::Unload();
    unsetenv("VELMORA_AUDIO_FILE");
    EXPECT_GT(loudest(wav), 0.02) << "the score was heard";
}

// Saved as a score file, the page's score is the newest recent file and opens again; exported as MusicXML
// and read back, its notes are still the page's.
TEST_F(MainRoad, AScoreSavedReopensAndExportsThePagesNotes)
{
    ASSERT_TRUE(startSized());
    CVelmora4View* view = openPageScore();
    ASSERT_NE(view, nullptr);
    CVelmora4Doc* doc = view->GetDocument();
    const std::string zar = dir.file("road.zar");
    ASSERT_TRUE(doc->DoSave(zar.c_str()));
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(app->m_pRecentFileList);
    EXPECT_EQ((*app->m_pRecentFileList)[0], CString(zar));
    doc->OnCloseDocument();
    auto* reopened = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(zar.c_str()));
    ASSERT_NE(reopened, nullptr);
    picture("4-reopened");
    const std::string exported = dir.file("exported.musicxml");
    ASSERT_TRUE(reopened->ExportMusicXml(exported.c_str()));
    auto* imported = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(exported.c_str()));
    ASSERT_NE(imported, nullptr);
    const std::string again = dir.file("imported.musicxml");
    ASSERT_TRUE(imported->ExportMusicXml(again.c_str()));
    EXPECT_GE(notesF1(again), 1.0);
}
