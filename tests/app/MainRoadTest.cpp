// The road a musician walks through the program's windows: a scanned page opened in the image editor and
// recognized into a score that matches the page; a score printed to PDF, played through the built-in
// synthesizer into a sound file with the cursor following, saved, opened again, exported as MusicXML and
// read back. Each step leaves a picture of the main window in the build folder (road-N-*.png).
#include "app/toolbars/VLMiniConsole.h"
#include "app/toolbars/VLToolBoxCtrl.h"
#include "images/ui/ImageDoc.h"
#include "images/ui/ImageView.h"
#include "midi/Midi.h"
#include "platform/midi/Synthesizer.h"
#include "platform/print/Printers.h"
#include "playback/TimerLibrary.h"
#include "tests/app/AppFixture.h"
#include "tests/app/AudioFileSupport.h"
#include "tests/app/RecognitionDialogs.h"
#include "tests/app/WindowPicture.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/interchange/musicxml/MusicXmlExportSupport.h"
#include "tests/support/TempDir.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace vl::test;

namespace {

constexpr const char* kCase = "dev-l1-001";

class MainRoad : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        const std::string root = omrDir();
        if (root.empty() || !std::filesystem::exists(root + "/" + kCase + "/page-1.tif"))
            GTEST_SKIP() << "no corpus";
        m_case = root + "/" + kCase;
        // The scan is the user's own file, in a folder of theirs.
        m_scan = dir.file("scan.tif");
        std::filesystem::copy_file(m_case + "/page-1.tif", m_scan);
    }

    void picture(const char* step) { lookAt(*frame(), programDir() + "/road-" + step + ".png"); }

    // The recognized note F1 of a MusicXML file against the page's truth, by the corpus's scorer.
    double notesF1(const std::string& musicXml)
    {
        const ProcessResult scored = runProcess("/usr/bin/python3",
                                                {QString::fromStdString(omrDir() + "/tools/score"),
                                                 QString::fromStdString(m_case + "/page-1.json"),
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

    // The document's score exported again, against the page's truth.
    double notesF1(CVelmora4Doc& doc, const char* name)
    {
        const std::string file = dir.file(name);
        EXPECT_TRUE(doc.ExportMusicXml(file.c_str()));
        return notesF1(file);
    }

    std::string m_case, m_scan;
};

} // namespace

// The scan opens in the image editor and Recognize makes a score of it whose notes are the page's.
TEST_F(MainRoad, AScanIsRecognizedIntoTheNotesOfItsPage)
{
    ASSERT_TRUE(start());
    frame()->widget()->resize(1200, 860);
    // The report and the signature pass after a recognition are dialogs of their own, not this road's.
    app->SetPrefBool(CVelmora4Doc::kPrefShowSummary, false);
    app->SetPrefBool(530, false);

    auto* image = dynamic_cast<CImageDoc*>(app->OpenDocumentFile(m_scan.c_str()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPageCount(), 1);
    picture("1-scan");

    // Recognize, as the image view's command does: the page dialog starts with the scan.
    answerRecognitionDialog({});
    app->m_recognitionSourcePath = m_scan.c_str();
    app->CVelmora4App::OnRecognize();
    app->m_recognitionSourcePath.Empty();
    CVelmora4Doc* doc = nullptr;
    for (POSITION pos = scoreTemplate()->GetFirstDocPosition(); pos;)
        doc = dynamic_cast<CVelmora4Doc*>(scoreTemplate()->GetNextDoc(pos));
    ASSERT_NE(doc, nullptr) << "the recognition made no score";
    ASSERT_NE(doc->GetScore(), nullptr);
    ASSERT_NE(scoreView(doc), nullptr);
    EXPECT_TRUE(doc->IsModified()) << "a recognized score exists nowhere else yet";
    picture("2-recognized");
    // Its notes, exported, are the page's (as the recognition floors keep them).
    EXPECT_GE(notesF1(*doc, "recognized.musicxml"), 1.0);
}

// The page's score, opened from its MusicXML file, prints to PDF, plays through the built-in synthesizer
// with the cursor following, is saved as a score file and opens again, and exports MusicXML that reads
// back with the same notes.
TEST_F(MainRoad, AScorePrintsPlaysSavesReopensAndExports)
{
    const bool hearing = !vl::Synthesizer::soundFontPath().empty();
    const std::string wav = dir.file("road.wav");
    setenv("VELMORA_AUDIO_FILE", wav.c_str(), 1);
    ASSERT_TRUE(start());
    frame()->widget()->resize(1200, 860);
    const std::string source = dir.file("page.musicxml");
    std::filesystem::copy_file(m_case + "/score.musicxml", source);
    auto* doc = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(source.c_str()));
    ASSERT_NE(doc, nullptr);
    CVelmora4View* view = scoreView(doc);
    ASSERT_NE(view, nullptr);

    // Printed on the built-in PDF printer: one page that holds its title as text, in embedded fonts.
    const std::string pdf = dir.file("road.pdf");
    ASSERT_TRUE(view->PrintPages(vl::kPdfPrinterName, pdf.c_str()));
    const ProcessResult info = runProcess("pdfinfo", {QString::fromStdString(pdf)}, 30000);
    if (info.finished && info.exitCode == 0) {
        EXPECT_NE(info.output.find("Pages:           1"), std::string::npos) << info.output;
        const ProcessResult text = runProcess("pdftotext", {QString::fromStdString(pdf), "-"}, 30000);
        EXPECT_FALSE(QString::fromStdString(text.output).trimmed().isEmpty()) << "the PDF holds no text";
        const ProcessResult fonts = runProcess("pdffonts", {QString::fromStdString(pdf)}, 30000);
        EXPECT_NE(fonts.output.find("Emmentaler"), std::string::npos) << fonts.output;
    }

    // Played through the built-in synthesizer, three times as fast from the mini console's tempo slider:
    // the cursor marks the bar being played and moves on with it; the mark goes when playback stops.
    if (hearing) {
        CTimerLibrary::StopEcho();
        doc->OnCmdMsg(CVelmora4Doc::kCommandPlayPause, CN_COMMAND, nullptr, nullptr);
        ASSERT_TRUE(doc->GetMidi()->IsPlaying());
        if (CVLTempoToolBoxSlider* tempo = frame()->GetMiniConsole().GetSlider())
            tempo->SetPos(tempo->GetRangeMax());
        CScoreCursor* cursor = view->GetCursor();
        ASSERT_NE(cursor, nullptr);
        EXPECT_TRUE(spinUntil([&] { return cursor->GetFollowedSystemIndex() >= 2; }, 8000))
            << "the cursor did not follow the music";
        picture("3-playing");
        doc->OnCmdMsg(CVelmora4Doc::kCommandStop, CN_COMMAND, nullptr, nullptr);
        EXPECT_FALSE(doc->GetMidi()->IsPlaying());
        EXPECT_EQ(cursor->GetFollowedSystemIndex(), -1) << "the mark goes when playback stops";
    }

    // Saved as a score file, it is the newest recent file and opens again with the page's notes.
    const std::string zar = dir.file("road.zar");
    ASSERT_TRUE(doc->DoSave(zar.c_str()));
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(app->m_pRecentFileList);
    EXPECT_EQ((*app->m_pRecentFileList)[0], CString(zar));
    doc->OnCloseDocument();
    auto* reopened = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(zar.c_str()));
    ASSERT_NE(reopened, nullptr);
    picture("4-reopened");
    // Exported as MusicXML and read back, the notes are still the page's.
    const std::string exported = dir.file("exported.musicxml");
    ASSERT_TRUE(reopened->ExportMusicXml(exported.c_str()));
    auto* imported = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(exported.c_str()));
    ASSERT_NE(imported, nullptr);
    EXPECT_GE(notesF1(*imported, "imported.musicxml"), 1.0);

    if (hearing) {
        // Finishing the library closes the synthesizer, which completes the file.
        CTimerLibrary::Unload();
        EXPECT_GT(loudest(wav), 0.02) << "the score was heard";
    }
    unsetenv("VELMORA_AUDIO_FILE");
}
