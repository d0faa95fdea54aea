// Acquire and the scanned pages: pages at the scanner's own settings from libsane's test device (four
// pages into one TIFF file and its recognition), the resolution advice, the after-scan choices, the
// 32-page limit, a failing page, the file the pages are saved in (names, replacing, a failed write),
// the image document they open in, and the program's scan dialog road.

#include "app/CheckedMessageBox.h"
#include "app/ScanCommands.h"
#include "dialogs/recognition/RecognitionDlg.h"
#include "images/ScanRequests.h"
#include "images/ui/ScanDlg.h"
#include "platform/docview/RecentFileList.h"
#include "platform/scan/ScanSource.h"
#include "platform/scan/ScanSourceDlg.h"
#include "tests/images/StaffPages.h"
#include "tests/images/ui/ImageUiFixture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SaneTestDevices.h"

#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>

using namespace vl::test;

namespace {

// Answers each modal dialog that reaches the screen once, with `answer`, while it lives.
class ModalAnswers
{
public:
    explicit ModalAnswers(std::function<void(CDialog&)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            CDialog* shown = shownModalDialog();
            // A dialog answered may stay on the screen for a few ticks until its loop ends, and a dialog
            // comes back on top when the one it opened closes: each is answered once.
            if (!shown)
                return;
            for (const QPointer<QWidget>& answered : m_answered)
                if (answered && answered.data() == shown->widget())
                    return;
            m_answered.emplace_back(shown->widget());
            m_answer(*shown);
        });
        m_timer.start(10);
    }

private:
    std::function<void(CDialog&)> m_answer;
    std::vector<QPointer<QWidget>> m_answered;
    QTimer m_timer;
};

CString itemText(CDialog& dialog, UINT id)
{
    CString text;
    dialog.GetDlgItemText(static_cast<int>(id), text);
    return text;
}

std::string tiffinfo(const std::string& path)
{
    std::string out;
    if (FILE* pipe = popen(("tiffinfo '" + path + "' 2>&1").c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class ScanCommands : public ImageUiFixture
{
protected:
    void SetUp() override
    {
        ImageUiFixture::SetUp();
        GetScanLayerSettings() = ScanLayerSettings();
    }
    void TearDown() override
    {
        CScanCommands::SetPageSource({});
        CScanDlg::SetAcquirer({});
        cancelPendingSteps();
        ImageUiFixture::TearDown();
    }
    // Pages at the scanner's own settings come from `served`: a staff spacing each (-1 fails); 1000 x 1300
    // pixels unless told.
    void servePages(int width = 1000, int height = 1300)
    {
        app->SetSettingDword(CScanDlg::SETTING_SCAN_OPTIONS, CScanDlg::kOptSourceInterface);
        CScanCommands::SetPageSource([this, width, height](CWnd*, ImageHandle* slot) {
            ++served;
            const int spacing = pages.empty() ? 23 : pages.front();
            if (!pages.empty())
                pages.pop_front();
            if (spacing < 0)
                return -1;
            *slot = greyStaffScan(spacing, 300, 0, width, height);
            return 0;
        });
    }
    // Scanned pages as the scanning roads hold them: black and white, paper as set bits.
    void makePages(ImageHandle* held, int count)
    {
        for (int i = 0; i < count; ++i) {
            held[i] = greyStaffScan(23, 300);
            ASSERT_EQ(ThresholdPageImage(held[i], ComputeAutoThreshold(*held[i])), 0);
        }
    }
    // The one image document open: the scanned pages, new and modified, shown from the first page with
    // the selection tool in the image layout. Its modified flag is cleared for the fixture's close.
    void expectScannedDocument(int pageCount)
    {
        const auto docs = imageDocs();
        ASSERT_EQ(docs.size(), 1u);
        EXPECT_EQ(docs[0]->GetPageCount(), pageCount);
        EXPECT_TRUE(docs[0]->AreAllPagesBilevel());
        EXPECT_TRUE(docs[0]->GetPathName().IsEmpty());
        EXPECT_TRUE(docs[0]->IsModified());
        EXPECT_EQ(docs[0]->GetTool(), CImageDoc::kSelect);
        EXPECT_EQ(docs[0]->GetCurrentPage(), 0);
        EXPECT_EQ(frame()->GetViewKind(), CMainFrame::kImage);
        docs[0]->SetModifiedFlag(FALSE);
    }
    // New pages saved through the file dialog (answered with `path`, Group 4).
    bool saveNewPages(int pageCount, const std::string& path)
    {
        std::vector<ImageHandle> held(static_cast<std::size_t>(pageCount));
        makePages(held.data(), pageCount);
        answerSaveDialogs({{2, path}});
        return CScanCommands(*app).SaveScannedPages(held.data(), pageCount, false) && pageCount == 0;
    }
    std::vector<CImageDoc*> imageDocs() const
    {
        std::vector<CImageDoc*> docs;
        for (POSITION pos = imageTemplate()->GetFirstDocPosition(); pos;)
            docs.push_back(dynamic_cast<CImageDoc*>(imageTemplate()->GetNextDoc(pos)));
        return docs;
    }
    // A folder of its own for saved files (the test folder holds the program's temporary files too).
    std::string outFolder() const
    {
        const std::string out = dir.file("out");
        std::filesystem::create_directory(out);
        return out;
    }
    static std::vector<std::string> filesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::deque<int> pages;
    int served = 0;
};

TEST(ScanAdvice, AtTheScannersSettingsTheAdviceFollowsTheStaffSpacing)
{
    struct
    {
        int resolution, spacing, advice;
    } cases[] = {{300, 15, 460}, {300, 20, -1}, {300, 6, 600}, {300, 18, 383}, {300, 28, 246},
                 {300, 27, -1},  {300, 0, -1},  {100, 30, 150}, {600, 19, -1}, {0, 15, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CScanCommands::ResolutionAdvice(c.resolution, c.spacing), c.advice)
            << c.resolution << " " << c.spacing;
}

TEST_F(ScanCommands, AcquireAndSelectScannerNeedAScannerLibrary)
{
    for (UINT id : {ID_APP_ACQUIRE, ID_APP_SELECT_SCANNER}) {
        app->ClearActionFlag(ACTION_TWAIN_PRESENT);
        EXPECT_FALSE(commandEnabled(app.get(), id)) << id;
        app->SetActionFlag(ACTION_TWAIN_PRESENT);
        EXPECT_TRUE(commandEnabled(app.get(), id)) << id;
    }
}

TEST_F(ScanCommands, SelectScannerListsTheDevices)
{
    SaneTestDevices devices;
    bool listed = false;
    ModalAnswers answers([&](CDialog& d) {
        listed = dynamic_cast<CScanSourceDlg*>(&d) != nullptr;
        d.EndDialog(IDCANCEL);
    });
    app->SetActionFlag(ACTION_TWAIN_PRESENT);
    app->OnCmdMsg(ID_APP_SELECT_SCANNER, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(listed);
}

TEST_F(ScanCommands, FourPagesAtTheScannersSettingsBecomeOneTiffFileAndItsRecognition)
{
    SaneTestDevices devices;
    app->SetSettingDword(CScanDlg::SETTING_SCAN_OPTIONS, CScanDlg::kOptSourceInterface);
    const std::string path = dir.file("four.tif");
    answerSaveDialogs({{2, path}});
    int choices = 0, recognitionEntries = -1;
    bool scanDialogShown = false;
    ModalAnswers answers([&](CDialog& d) {
        if (dynamic_cast<CCheckedMessageBox*>(&d)) {
            d.SendMessage(WM_COMMAND, IDCANCEL, 0); // "Ignore" whatever the grid measures
        } else if (dynamic_cast<CPostScanUIDlg*>(&d)) {
            d.SendMessage(WM_COMMAND, ++choices <= 3 ? CPostScanUIDlg::IDC_NEXT_PAGE : IDOK, 0);
        } else if (auto* recognition = dynamic_cast<CRecognitionDlg*>(&d)) {
            recognitionEntries = recognition->GetEntryCount();
            d.SendMessage(WM_COMMAND, IDCANCEL, 0);
        } else {
            scanDialogShown = dynamic_cast<CScanDlg*>(&d) != nullptr;
            d.EndDialog(IDCANCEL);
        }
    });
    CScanCommands(*app).OnAcquire();
    EXPECT_FALSE(scanDialogShown);
    EXPECT_EQ(choices, 4);
    EXPECT_EQ(shownRows, std::vector<int>{2}); // CCITT Group 4 offered first
    EXPECT_EQ(filePages(path), 4);
    const std::string info = tiffinfo(path);
    EXPECT_EQ(occurrences(info, "TIFF Directory"), 4) << info;
    EXPECT_EQ(occurrences(info, "CCITT Group 4"), 4) << info;
    // The recognition started on the file, and the file is the newest recent one.
    EXPECT_EQ(recognitionEntries, 4);
    EXPECT_EQ(app->m_recognitionSourcePath, CString(path));
    ASSERT_NE(app->m_pRecentFileList, nullptr);
    EXPECT_EQ((*app->m_pRecentFileList)[0], CString(path));
    EXPECT_EQ(app->GetSettingString(SETTING_IMAGE_FOLDER), CString(dir.path()));
    EXPECT_EQ(GetScanSessionState(), 1);
}

TEST_F(ScanCommands, ThePageIsAdvisedItsResolutionByItsStaffSpacing)
{
    servePages();
    struct
    {
        int spacing;
        const char* advice; // null: no advice
    } cases[] = {{15, "460"}, {20, nullptr}, {6, "600"}};
    for (const auto& c : cases) {
        pages = {c.spacing};
        std::vector<std::string> messages, captions;
        ModalAnswers answers([&](CDialog& d) {
            if (dynamic_cast<CCheckedMessageBox*>(&d)) {
                messages.push_back(itemText(d, CCheckedMessageBox::IDC_MESSAGE).str());
                CString caption;
                d.GetWindowText(caption);
                captions.push_back(caption.str());
                d.SendMessage(WM_COMMAND, IDCANCEL, 0); // "Ignore"
            } else {
                d.SendMessage(WM_COMMAND, IDCANCEL, 0); // the pages are dropped
            }
        });
        CScanCommands(*app).OnAcquire();
        if (!c.advice) {
            EXPECT_TRUE(messages.empty()) << c.spacing;
            continue;
        }
        ASSERT_EQ(messages.size(), 1u) << c.spacing;
        EXPECT_EQ(messages[0], std::string("This music should be scanned at ") + c.advice +
                                   " dpi.\nPush RESET to return to your scanner's control window to update "
                                   "resolution (dpi).\nPush IGNORE to continue and keep current resolution.");
        EXPECT_EQ(captions[0], "Improper Resolution");
    }
    EXPECT_TRUE(imageDocs().empty());
}

TEST_F(ScanCommands, ResetScansThePageAgainAndTheNextChoiceOpensThePages)
{
    servePages();
    pages = {15, 23, 23};
    int advice = 0, choices = 0;
    ModalAnswers answers([&](CDialog& d) {
        if (dynamic_cast<CCheckedMessageBox*>(&d)) {
            ++advice;
            d.SendMessage(WM_COMMAND, IDOK, 0); // "Reset"
        } else if (dynamic_cast<CPostScanUIDlg*>(&d)) {
            d.SendMessage(WM_COMMAND, ++choices == 1 ? CPostScanUIDlg::IDC_NEXT_PAGE : CPostScanUIDlg::IDC_OPEN_PAGES,
                          0);
        }
    });
    CScanCommands(*app).OnAcquire();
    EXPECT_EQ(advice, 1);
    EXPECT_EQ(served, 3);
    EXPECT_EQ(choices, 2);
    ASSERT_EQ(imageDocs().size(), 1u);
    EXPECT_EQ(GetImageDib(imageDocs()[0]->GetPage(1))->biXPelsPerMeter, 11811); // still 300 dpi
    expectScannedDocument(2);
}

TEST_F(ScanCommands, AFailedPageKeepsThePagesScannedBeforeIt)
{
    servePages();
    pages = {23, 23, -1};
    int choices = 0;
    ModalAnswers answers([&](CDialog& d) {
        if (dynamic_cast<CPostScanUIDlg*>(&d))
            d.SendMessage(WM_COMMAND, ++choices <= 2 ? CPostScanUIDlg::IDC_NEXT_PAGE : CPostScanUIDlg::IDC_OPEN_PAGES,
                          0);
    });
    CScanCommands(*app).OnAcquire();
    EXPECT_EQ(served, 3);
    EXPECT_EQ(choices, 3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The page was not scanned.");
    expectScannedDocument(2);

    // A first page that fails ends the command with nothing held.
    pages = {-1};
    boxes.clear();
    choices = 0;
    CScanCommands(*app).OnAcquire();
    EXPECT_EQ(choices, 0);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ScanCommands, ADeviceFailureIsToldInTheDevicesWords)
{
    SaneTestDevices devices("read-status-code \"SANE_STATUS_JAMMED\"\n");
    app->SetSettingDword(CScanDlg::SETTING_SCAN_OPTIONS, CScanDlg::kOptSourceInterface);
    int choices = 0;
    ModalAnswers answers([&](CDialog& d) {
        ++choices;
        d.EndDialog(IDCANCEL);
    });
    CScanCommands(*app).AcquireWithScannerInterface();
    EXPECT_EQ(choices, 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "The page could not be scanned: " + GetScanStatusText().str() + ".");
    EXPECT_EQ(GetScanSessionState(), 1);
}

TEST_F(ScanCommands, WithThirtyTwoPagesHeldNoFurtherPageIsOffered)
{
    // Pages of one staff: the count is what matters, and the document normalizes every page it opens.
    servePages(400, 300);
    int choices = 0;
    bool offeredAtTheLast = true;
    ModalAnswers answers([&](CDialog& d) {
        if (!dynamic_cast<CPostScanUIDlg*>(&d))
            return;
        if (++choices < CScanCommands::kMaxPages) {
            d.SendMessage(WM_COMMAND, CPostScanUIDlg::IDC_NEXT_PAGE, 0);
            return;
        }
        offeredAtTheLast = d.GetDlgItem(CPostScanUIDlg::IDC_NEXT_PAGE)->IsWindowEnabled();
        d.SendMessage(WM_COMMAND, CPostScanUIDlg::IDC_NEXT_PAGE, 0); // refused
        d.SendMessage(WM_COMMAND, CPostScanUIDlg::IDC_OPEN_PAGES, 0);
    });
    CScanCommands(*app).OnAcquire();
    EXPECT_EQ(choices, 32);
    EXPECT_EQ(served, 32);
    EXPECT_FALSE(offeredAtTheLast);
    expectScannedDocument(32);
}

TEST_F(ScanCommands, ScannedPagesAreSavedUnderTheNameChosen)
{
    const std::string out = outFolder();
    std::filesystem::create_directory(out + "/scans.2026");
    struct
    {
        const char* chosen;
        int row;
        const char* written;
        DWORD format;
    } cases[] = {
        {"scans.2026/monday", 2, "scans.2026/monday.tif", kFormatTiffGroup4}, // a dotted folder stays whole
        {"kept.tiff", 1, "kept.tiff", kFormatTiffNone},
        {"Upper.TIF", 2, "Upper.TIF", kFormatTiffGroup4},
        {"picture.png", 2, "picture.tif", kFormatTiffGroup4},
    };
    for (const auto& c : cases) {
        ImageHandle held[2] = {};
        makePages(held, 2);
        int count = 2;
        answerSaveDialogs({{c.row, out + "/" + c.chosen}});
        EXPECT_TRUE(CScanCommands(*app).SaveScannedPages(held, count, false)) << c.chosen;
        EXPECT_EQ(count, 0);
        EXPECT_EQ(held[0], nullptr);
        EXPECT_EQ(held[1], nullptr);
        const std::string written = out + "/" + c.written;
        EXPECT_EQ(filePages(written), 2) << c.chosen;
        EXPECT_EQ(app->m_recognitionSourcePath, CString(written));
        EXPECT_EQ(app->GetSettingString(SETTING_IMAGE_FOLDER),
                  CString(std::filesystem::path(written).parent_path().string()));
        // The file holds the music as ink on paper.
        DWORD format = 0;
        RasterImageSet* set = LoadImageFile(written.c_str(), false, &format);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(format, c.format) << c.chosen;
        EXPECT_LT(BlackFraction(GetSetPage(set, 0)), 0.2);
        DeleteImageSet(set);
    }
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"Upper.TIF", "kept.tiff", "picture.tif", "scans.2026"}));
    EXPECT_EQ(filesIn(out + "/scans.2026"), std::vector<std::string>{"monday.tif"});
}

TEST_F(ScanCommands, SavingOverAFileReplacesItAndAFailureKeepsItAndThePages)
{
    const std::string out = outFolder();
    const std::string path = out + "/old.tif";
    ASSERT_TRUE(saveNewPages(3, path));
    ASSERT_EQ(filePages(path), 3);
    // Replaced, not appended to.
    ASSERT_TRUE(saveNewPages(1, path));
    EXPECT_EQ(filePages(path), 1);
    const std::string before = readFile(path);

    // A file that cannot be written: the old one stays as it was, the pages stay with the caller.
    ImageHandle held[1] = {};
    makePages(held, 1);
    int count = 1;
    answerSaveDialogs({{2, path}});
    {
        FileSizeLimit full(100);
        ASSERT_TRUE(full.active());
        EXPECT_FALSE(CScanCommands(*app).SaveScannedPages(held, count, false));
    }
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(filesIn(out), std::vector<std::string>{"old.tif"});
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(HasHandleImage(held[0]));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().rfind("The scanned pages could not be saved as\n" + path, 0), 0u);

    // A name that became another file's is replaced only when the user says so.
    answerSaveDialogs({{2, out + "/old.png"}});
    answers = {IDNO};
    EXPECT_FALSE(CScanCommands(*app).SaveScannedPages(held, count, false));
    EXPECT_EQ(boxes.back(), path + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(count, 1);

    // Cancel in the file dialog keeps the pages too; then they are dropped.
    answerSaveDialogs({{2, ""}});
    EXPECT_FALSE(CScanCommands(*app).SaveScannedPages(held, count, false));
    EXPECT_EQ(count, 1);
    CScanCommands::DiscardScannedPages(held, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(held[0], nullptr);
}

TEST_F(ScanCommands, ACancelledSaveOffersTheChoiceAgain)
{
    servePages();
    answerSaveDialogs({{2, ""}, {2, dir.file("second.tif")}});
    int choices = 0;
    ModalAnswers answers([&](CDialog& d) {
        if (dynamic_cast<CPostScanUIDlg*>(&d))
            {
            ++choices;
            d.SendMessage(WM_COMMAND, IDOK, 0);
        }
        else
            d.EndDialog(IDCANCEL); // the recognition's page dialog
    });
    CScanCommands(*app).OnAcquire();
    EXPECT_EQ(choices, 2);
    EXPECT_EQ(filePages(dir.file("second.tif")), 1);
}

TEST_F(ScanCommands, TheScanDialogsPagesOpenInTheImageEditor)
{
    app->SetSettingDword(CScanDlg::SETTING_SCAN_OPTIONS, CScanDlg::kOptAskForMore);
    app->SetSettingInt(CScanDlg::SETTING_SCAN_RESOLUTION, 300);
    int servedByDialog = 0;
    CScanDlg::SetAcquirer([&](CWnd*, ImageHandle* out, bool) {
        ClearScanRequests();
        ++servedByDialog;
        *out = greyStaffScan(23, 300);
        return 0;
    });
    int prompts = 0, choices = 0;
    CScanDlg* scan = nullptr;
    auto answers = std::make_unique<ModalAnswers>([&](CDialog& d) {
        if (dynamic_cast<CScanDlg*>(&d)) {
            scan = static_cast<CScanDlg*>(&d);
            scan->PostMessage(WM_COMMAND, CScanDlg::IDC_FINAL_SCAN, 0);
        } else if (auto* next = dynamic_cast<CScanNextPage*>(&d)) {
            if (++prompts < 3) {
                next->EndDialog(IDOK);
                scan->PostMessage(WM_COMMAND, CScanDlg::IDC_FINAL_SCAN, 0);
            } else {
                next->EndDialog(CScanNextPage::IDC_FINISH);
            }
        } else if (dynamic_cast<CPostScanDlg*>(&d)) {
            ++choices;
            d.SendMessage(WM_COMMAND, CPostScanDlg::IDC_OPEN_PAGES, 0);
        }
    });
    CScanCommands(*app).OnAcquire();
    answers.reset();
    EXPECT_EQ(servedByDialog, 3);
    EXPECT_EQ(choices, 1);
    expectScannedDocument(3);

    // A scan dialog closed without pages forgets the last scanned file.
    app->m_recognitionSourcePath = "earlier.tif";
    ModalAnswers cancel([](CDialog& d) { d.EndDialog(IDCANCEL); });
    CScanCommands(*app).OnAcquire();
    EXPECT_TRUE(app->m_recognitionSourcePath.IsEmpty());
}

} // namespace

namespace {

// Pictures for a person to look at: written only when VELMORA_PICTURE_DIR names a folder.
TEST_F(ScanCommands, PicturesOfTheAdviceAndTheLastChoice)
{
    const char* folder = std::getenv("VELMORA_PICTURE_DIR");
    if (!folder || !*folder)
        GTEST_SKIP() << "VELMORA_PICTURE_DIR not set";
    servePages();
    pages = {15};
    int shot = 0;
    ModalAnswers answers([&](CDialog& d) {
        // The advice, the choice after the page, the choice with no room for more pages.
        const char* const names[] = {"scan-advice.png", "scan-choice.png", "scan-choice-full.png"};
        const char* name = names[std::min(shot, 2)];
        QCoreApplication::processEvents();
        d.widget()->grab().save(QString::fromUtf8(folder) + "/" + name);
        ++shot;
        d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    CScanCommands(*app).OnAcquire();
    CPostScanUIDlg full(frame());
    full.m_canScanMore = false;
    full.DoModal();
    EXPECT_EQ(shot, 3);
}

} // namespace
