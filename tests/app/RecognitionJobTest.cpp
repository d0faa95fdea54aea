// Recognition of a new document: the page dialog, the run under the progress dialog, the named and laid
// out document, and the System Report at the score's first showing.
#include "app/MultithreadProgressDlg.h"
#include "app/toolbars/Palette.h"
#include "dialogs/layout/UnifyScoreDlg.h"
#include "dialogs/recognition/RecognitionDlg.h"
#include "dialogs/recognition/SummaryAfterRecogDlg.h"
#include "elements/UndoList.h"
#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "midi/Midi.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/gdi/WindowDC.h"
#include "recognition/run/RecogList.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/PartImageList.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/app/AppFixture.h"
#include "tests/app/ModalTestSupport.h"
#include "tests/app/RecognitionDialogs.h"
#include "tests/elements/TestMark.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

using vl::test::AppFixture;

// A blank page of the given size and resolution, written as a one-bit TIFF.
std::string blankPage(const std::string& folder, const char* name, int width, int height, int dpi)
{
    vl::test::ImagePtr image = vl::test::blankBilevel(height, width);
    RasterImage* raw = image.get();
    SetHandleResolution(&raw, std::uint32_t(dpi), 1, std::uint32_t(dpi), 1, kUnitPerInch);
    const std::string path = folder + "/" + name;
    RasterImage* pages[] = {image.get()};
    EXPECT_EQ(SaveImagesAsFile(path.c_str(), pages, 1, kFormatTiffNone), 0);
    return path;
}

std::vector<std::string> corpusPages(std::size_t count)
{
    std::vector<std::string> pages;
    const std::string root = vl::test::omrDir();
    if (root.empty())
        return pages;
    for (const char* name : {"dev-l1-001/page-1.tif", "dev-l2-001/page-1.tif"})
        if (std::filesystem::exists(root + "/" + name) && pages.size() < count)
            pages.push_back(root + "/" + name);
    return pages;
}

// Notes every modal dialog of these kinds that reaches the screen, while it lives.
class DialogWatch
{
public:
    DialogWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            CDialog* dialog = vl::test::shownModalDialog();
            if (dynamic_cast<CMultithreadProgressDlg*>(dialog))
                progressShown = true;
            if (dynamic_cast<CSummaryAfterRecogDlg*>(dialog))
                summaryShown = true;
            if (dynamic_cast<CUnifyScoreDlg*>(dialog)) {
                unifyShown = true;
                unifyAfterSummary = summaryShown;
            }
        });
        m_timer.start(5);
    }
    bool progressShown = false;
    bool summaryShown = false;
    bool unifyShown = false, unifyAfterSummary = false;

private:
    QTimer m_timer;
};

using vl::test::answer;
using vl::test::answerRecognitionDialog;

constexpr DWORD kClearedOnCancel = 0x1 | 0x2 | 0x10 | 0x20 | 0x2000 | 0x8000;

class RecognitionJob : public AppFixture
{
protected:
    CVelmora4Doc* recognize(const std::string& firstPage)
    {
        app->m_recognitionSourcePath = firstPage.c_str();
        app->SetActionFlag(ACTION_RECOGNIZE);
        return dynamic_cast<CVelmora4Doc*>(scoreTemplate()->OpenDocumentFile(nullptr));
    }
    int documentCount() const
    {
        int count = 0;
        for (POSITION pos = scoreTemplate()->GetFirstDocPosition(); pos; scoreTemplate()->GetNextDoc(pos))
            ++count;
        return count;
    }
};

TEST_F(RecognitionJob, CancelInThePageDialogMakesNoDocument)
{
    ASSERT_TRUE(start());
    DialogWatch watch;
    app->SetActionFlag(kClearedOnCancel | ACTION_SKIP_IMAGE_CHECK);
    answerRecognitionDialog({}, false);
    app->SetActionFlag(ACTION_RECOGNIZE);
    EXPECT_EQ(scoreTemplate()->OpenDocumentFile(nullptr), nullptr);
    EXPECT_EQ(documentCount(), 0);
    EXPECT_FALSE(watch.progressShown);
    EXPECT_EQ(app->GetActionFlags() & kClearedOnCancel, 0u);
    EXPECT_NE(app->GetActionFlags() & ACTION_SKIP_IMAGE_CHECK, 0u);
}

// The second of three pages is blank: its failure is answered with OK and the run goes on.
TEST_F(RecognitionJob, ThreePagesWithABlankOneMakeANamedDocumentOfTwo)
{
    const std::vector<std::string> files = corpusPages(2);
    if (files.size() < 2)
        GTEST_SKIP() << "no corpus";
    ASSERT_TRUE(start());
    const std::string blank = blankPage(dir.path(), "blank.tif", 2550, 3300, 300);
    const int counted = app->GetSettingInt(SETTING_RECOGNITION_COUNT);
    app->SetPrefBool(CVelmora4Doc::kPrefShowSummary, true);
    CPalette::Instance().SetFlags(0xC00000, 0xC00000);
    DialogWatch watch;

    answerRecognitionDialog({blank, files[1]});
    // The System Report at the first showing: ticked, and left with button 1.
    CString report;
    answer<CSummaryAfterRecogDlg>([&report](CSummaryAfterRecogDlg& dialog) {
        dialog.GetDlgItemText(CSummaryAfterRecogDlg::IDC_REPORT, report);
        dialog.CheckDlgButton(CSummaryAfterRecogDlg::IDC_DO_NOT_SHOW, BST_CHECKED);
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    CVelmora4Doc* doc = recognize(files[0]);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(watch.progressShown);
    EXPECT_TRUE(watch.summaryShown);
    EXPECT_FALSE(watch.unifyShown) << "signatures are unified only when the preference asks";
    ASSERT_EQ(boxes.size(), 1u);
    // The failure says which page, why, and what to do about it.
    EXPECT_EQ(boxes[0], "Recognition failed for page blank.tif, p. 1\n\nNo staves were found on the page.\n"
                        "Open the page in the image editor, straighten it with Deskew (or scan it again "
                        "straight), save it and recognize it again.");

    ASSERT_EQ(doc->GetScore()->GetPartCount(), 1);
    const CPartImageList& images = doc->GetScore()->GetPart(0)->GetImages();
    ASSERT_EQ(images.GetCount(), 2);
    EXPECT_EQ(images.GetAt(0)->fileName.str(), files[0]);
    EXPECT_EQ(images.GetAt(1)->fileName.str(), files[1]);
    EXPECT_TRUE(doc->IsScoreAttached());
    EXPECT_TRUE(doc->IsMidiAttached());
    EXPECT_EQ(doc->GetMidi()->GetScore(), doc->GetScore());
    EXPECT_TRUE(doc->IsMadeByRecognition());
    EXPECT_EQ(doc->GetTitle(), CString("page-1.zar"));
    EXPECT_TRUE(doc->GetPathName().IsEmpty());
    if (app->m_pRecentFileList) {
        for (int i = 0; i < app->m_pRecentFileList->GetSize(); ++i)
            EXPECT_EQ((*app->m_pRecentFileList)[i].Find("page-1.zar"), -1);
    }
    EXPECT_EQ(app->GetSettingInt(SETTING_RECOGNITION_COUNT), counted + 1);
    EXPECT_EQ(CPalette::Instance().GetMode() & 0xC00000u, 0u);
    EXPECT_EQ(doc->GetRecognitionSummary()[1], 2);
    EXPECT_GT(doc->GetRecognitionSummary()[0], 0);

    // The report was shown once; the ticked box turned it off.
    EXPECT_EQ(report.Find("Number of Systems Found = "), 0) << report.str();
    EXPECT_NE(report.Find("system(s) found on 2 pages"), -1) << report.str();
    EXPECT_FALSE(app->GetPrefBool(CVelmora4Doc::kPrefShowSummary));
    app->SetPrefBool(CVelmora4Doc::kPrefShowSummary, true);
    watch.summaryShown = false;
    POSITION pos = doc->GetFirstViewPosition();
    doc->ShowRecognitionSummary(doc->GetNextView(pos));
    EXPECT_FALSE(watch.summaryShown);

    // The first Save proposes the name in the first page's folder.
    QString folder, name;
    vl::setCommonDialogHook([&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        folder = files.directory().absolutePath();
        name = files.selectedFiles().value(0);
        return false;
    });
    EXPECT_FALSE(doc->DoSave(nullptr));
    vl::setCommonDialogHook({});
    EXPECT_EQ(std::filesystem::path(folder.toStdString()), std::filesystem::path(files[0]).parent_path());
    EXPECT_TRUE(name.endsWith("page-1.zar")) << name.toStdString();
}

// With the preference on, Unify Signatures follows the System Report, once per recognition, in one step.
TEST_F(RecognitionJob, SignaturesAreUnifiedAfterTheReportWhenThePreferenceAsks)
{
    const std::vector<std::string> files = corpusPages(1);
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    constexpr UINT kLaunchUnify = 530;
    ASSERT_TRUE(start());
    app->SetPrefBool(CVelmora4Doc::kPrefShowSummary, true);
    app->SetPrefBool(kLaunchUnify, true);
    DialogWatch watch;
    answerRecognitionDialog({});
    answer<CSummaryAfterRecogDlg>(
        [](CSummaryAfterRecogDlg& dialog) { dialog.SendMessage(WM_COMMAND, IDOK, 0); });
    bool launchOffered = false;
    answer<CUnifyScoreDlg>([&launchOffered](CUnifyScoreDlg& dialog) {
        launchOffered = dialog.m_doNotLaunch == FALSE;
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    CVelmora4Doc* doc = recognize(files[0]);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(watch.summaryShown);
    EXPECT_TRUE(watch.unifyShown);
    EXPECT_TRUE(watch.unifyAfterSummary) << "the report comes first";
    EXPECT_TRUE(launchOffered) << "the dialog shows the preference";
    EXPECT_TRUE(app->GetPrefBool(kLaunchUnify));
    EXPECT_FALSE(doc->IsBusy());
    EXPECT_EQ(doc->GetUndoList().GetStepNames(CUndoList::kUndoCommand),
              (std::vector<CString>{CString("Reriv Ezizu")}));

    // The next showing of the same recognition unifies nothing again.
    watch.unifyShown = false;
    POSITION pos = doc->GetFirstViewPosition();
    doc->ShowRecognitionSummary(doc->GetNextView(pos));
    EXPECT_FALSE(watch.unifyShown);
    EXPECT_EQ(doc->GetUndoList().GetStepNames(CUndoList::kUndoCommand).size(), 1u);
}

TEST_F(RecognitionJob, OnlyPageSkippedForRescanPostsAcquire)
{
    ASSERT_TRUE(start());
    app->SetActionFlag(ACTION_TWAIN_PRESENT); // Acquire needs a scanner library
    // 1200 pixels at 150 dpi: 8 inches, too narrow to rescale.
    const std::string page = blankPage(dir.path(), "low.tif", 1200, 1650, 150);
    answerRecognitionDialog({});
    vl::test::DialogAnswer rescan("Rescan");
    EXPECT_EQ(recognize(page), nullptr);
    EXPECT_TRUE(rescan.clicked());
    EXPECT_EQ(documentCount(), 0);
    EXPECT_TRUE(vl::test::spinUntil([this] { return app->log.find("acquire") != std::string::npos; }));
}

// A list without a page: no progress dialog and no division by its zero pages.
class GroupOnlyDoc : public CVelmora4Doc
{
public:
    CRecogList* BuildPageList() override
    {
        auto* list = new CRecogList;
        list->AddItem(std::make_unique<CRecogItem>("A", 0, std::make_unique<CRecogList>()));
        list->AddItem(std::make_unique<CRecogItem>("B", 0, std::make_unique<CRecogList>()));
        return list;
    }
};

TEST_F(RecognitionJob, GroupEntriesAloneEndLikeAFailedRun)
{
    ASSERT_TRUE(start());
    DialogWatch watch;
    GroupOnlyDoc doc;
    EXPECT_FALSE(doc.RunRecognition());
    EXPECT_EQ(doc.GetPageList(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(watch.progressShown);
    EXPECT_EQ(app->log.find("acquire"), std::string::npos);
}

// A document without a view still takes its recognized score; a job without a name takes the first
// page's.
class ListDoc : public CVelmora4Doc
{
public:
    std::vector<std::string> pages;
    int textMeasures = 0;
    void MeasureScoreTexts() override
    {
        ++textMeasures;
        CVelmora4Doc::MeasureScoreTexts();
    }
    CRecogList* BuildPageList() override
    {
        auto* list = new CRecogList;
        list->AddItem(std::make_unique<CRecogItem>("", 0, std::make_unique<CRecogList>()));
        for (const std::string& page : pages)
            list->AddItem(std::make_unique<CRecogItem>(page.c_str(), 1));
        list->MeasurePages();
        return list;
    }
};

TEST_F(RecognitionJob, WithoutAViewOrAJobName)
{
    const std::vector<std::string> files = corpusPages(1);
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    ASSERT_TRUE(start());
    ListDoc doc;
    doc.pages = files;
    ASSERT_TRUE(doc.RunRecognition());
    EXPECT_EQ(doc.textMeasures, 1);
    EXPECT_TRUE(doc.IsScoreAttached());
    ASSERT_EQ(doc.GetScore()->GetPartCount(), 1);
    EXPECT_EQ(doc.GetScore()->GetPart(0)->GetImages().GetCount(), 1);
    EXPECT_GT(doc.GetScore()->GetPageCount(), 0);
    EXPECT_EQ(doc.GetTitle(), CString("page-1.zar"));
    EXPECT_TRUE(doc.GetPathName().IsEmpty());
    EXPECT_EQ(doc.GetRecognitionSummary()[1], 1);
}

// A mark that notes how its texts were measured.
class TextProbe : public vl::test::CTestMark
{
public:
    TextProbe() : CTestMark(0x7FFFFF00, 0) {}
    void MeasureTexts(CScoreDrawContext& context) override
    {
        ++measured;
        onDevice = context.GetDrawDC() != nullptr;
        onWindow = dynamic_cast<CClientDC*>(context.GetDrawDC()) != nullptr;
    }
    int measured = 0;
    bool onDevice = false;
    bool onWindow = false;
};

TextProbe* probeFirstMeasure(CScore& score)
{
    auto* probe = new TextProbe;
    score.GetPart(0)->GetSystemManager().GetSystem(0)->GetMeasureAt(0)->InsertChunk(probe);
    return probe;
}

// Texts are measured on the score view's window; a document without a view measures them on a device
// compatible with the screen.
TEST_F(RecognitionJob, TextsAreMeasuredOnTheViewOrOnTheScreen)
{
    const std::vector<std::string> files = corpusPages(1);
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    ASSERT_TRUE(start());
    ListDoc alone;
    alone.pages = files;
    ASSERT_TRUE(alone.RunRecognition());
    TextProbe* probe = probeFirstMeasure(*alone.GetScore());
    alone.MeasureScoreTexts();
    EXPECT_EQ(probe->measured, 1);
    EXPECT_TRUE(probe->onDevice);
    EXPECT_FALSE(probe->onWindow);

    vl::test::DialogAnswer ok("OK");
    auto* shown = dynamic_cast<CVelmora4Doc*>(scoreTemplate()->OpenDocumentFile(nullptr));
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->GetScore(), nullptr);
    probe = probeFirstMeasure(*shown->GetScore());
    shown->MeasureScoreTexts();
    EXPECT_EQ(probe->measured, 1);
    EXPECT_TRUE(probe->onWindow);
}

// A picture of the screen where there is one (under an X server), else of the window alone.
bool takePicture(const std::string& name, CWnd* window)
{
    QImage picture;
    if (QGuiApplication::platformName() == "xcb" && QGuiApplication::primaryScreen())
        picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    else if (window && window->widget())
        picture = window->widget()->window()->grab().toImage();
    return !picture.isNull() && picture.save(QString::fromStdString(vl::test::picturePath(name)));
}

// Pictures of a real run of two corpus pages: the page dialog, the progress dialog while it runs, the
// System Report over the new score, then the score window.
TEST_F(RecognitionJob, PicturesOfATwoPageRun)
{
    const std::vector<std::string> files = corpusPages(2);
    if (files.size() < 2)
        GTEST_SKIP() << "no corpus";
    ASSERT_TRUE(start());
    if (CWnd* main = AfxGetMainWnd())
        main->ShowWindow(SW_SHOW);
    app->SetPrefBool(CVelmora4Doc::kPrefShowSummary, true);
    std::vector<std::string> taken;
    vl::test::whenReady(
        [] { return dynamic_cast<CRecognitionDlg*>(vl::test::shownModalDialog()) != nullptr; },
        [&taken, &files] {
            auto* dialog = dynamic_cast<CRecognitionDlg*>(vl::test::shownModalDialog());
            dialog->AddImageFile(files[1].c_str());
            QCoreApplication::processEvents();
            if (takePicture("recognition-run-1-pages.png", dialog))
                taken.push_back("pages");
            // The progress dialog as soon as it shows: both pages run at once, so its bars may only move
            // when the run is about to close it.
            vl::test::whenReady(
                [] {
                    return dynamic_cast<CMultithreadProgressDlg*>(vl::test::shownModalDialog()) != nullptr;
                },
                [&taken] {
                    // The picture paints the dialog itself: letting events run first could close it.
                    if (takePicture("recognition-run-2-progress.png", vl::test::shownModalDialog()))
                        taken.push_back("progress");
                });
            dialog->SendMessage(WM_COMMAND, IDOK, 0);
        });
    vl::test::whenReady([] { return dynamic_cast<CSummaryAfterRecogDlg*>(vl::test::shownModalDialog()); },
                        [&taken] {
                            CDialog* dialog = vl::test::shownModalDialog();
                            QCoreApplication::processEvents();
                            if (takePicture("recognition-run-3-report.png", dialog))
                                taken.push_back("report");
                            dialog->SendMessage(WM_COMMAND, IDOK, 0);
                        });
    CVelmora4Doc* doc = recognize(files[0]);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetScore()->GetPart(0)->GetImages().GetCount(), 2);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    if (takePicture("recognition-run-4-score.png", AfxGetMainWnd()))
        taken.push_back("score");
    EXPECT_EQ(taken, (std::vector<std::string>{"pages", "progress", "report", "score"}));
}

// A new score that no recognition made shows no System Report, whatever the preference.
TEST_F(RecognitionJob, OtherNewScoresShowNoReport)
{
    ASSERT_TRUE(start());
    app->SetPrefBool(CVelmora4Doc::kPrefShowSummary, true);
    DialogWatch watch;
    vl::test::DialogAnswer ok("OK");
    auto* doc = dynamic_cast<CVelmora4Doc*>(scoreTemplate()->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(watch.summaryShown);
    EXPECT_FALSE(doc->TakeSummaryToShow());
}

} // namespace
