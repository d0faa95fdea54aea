// The scan dialog and its workflow: the advice, the selection bands, the bars, the batch with its
// next-page prompt, the scanner failures that keep the pages, Esc on a slow device, and the settings.

#include "images/ui/ScanDlg.h"
#include "app/CheckedMessageBox.h"
#include "images/ScanRequests.h"
#include "platform/scan/ScanSource.h"
#include "tests/images/StaffPages.h"
#include "tests/images/ui/ImageUiFixture.h"
#include "tests/support/SaneTestDevices.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <deque>

namespace {

using vl::test::greyStaffScan;
using vl::test::StaffLayout;

// Drives the scan dialogs from inside their own modal loops and checks the advice and bar
// arithmetic directly. A dialog test stores settings, queues the staff spacings to be served,
// registers callbacks and then blocks in DoModal, so everything that presses a button or reads a
// live control must be registered beforehand. The fixture's acquirer records each request and
// answers from the queue; the two tests that need libsane's test devices put the real acquirer
// back. Pages still held by a dialog at the end are freed by the test.
TEST(ScanAdvice, ResolutionsFollowTheStaffSpacing)
{
    struct
    {
        // The expected values fit 100 * 23 / spacing, kept within 150 to 600: spacing 10 gives
        // 230, spacing 3 gives 766 and is held at 600, spacing 20 gives 115 and is raised to 150.
        // A spacing of 0 gives -1, no advice.
        int spacing, advice;
    } prescan[] = {{10, 230}, {3, 600}, {20, 150}, {23, 150}, {5, 460}, {0, -1}};
    for (const auto& c : prescan)
        EXPECT_EQ(CScanDlg::PrescanAdvice(c.spacing), c.advice) << c.spacing;
    struct
    {
        // Here the scan's own resolution takes the place of 100 and the result is cut down to
        // tens: 300 * 23 / 29 = 237 becomes 230, and 300 * 23 / 18 = 383 becomes 380. Spacings
        // from 19 to 27 are close enough to 23 for no advice.
        int resolution, spacing, advice;
    } final[] = {{300, 30, 230}, {300, 29, 230}, {300, 27, -1},  {300, 23, -1}, {300, 19, -1},
                 {300, 18, 380}, {600, 10, 600}, {150, 40, 150}, {300, 0, -1}};
    for (const auto& c : final)
        EXPECT_EQ(CScanDlg::FinalScanAdvice(c.resolution, c.spacing), c.advice)
            << c.resolution << " " << c.spacing;
}

TEST(ScanAdvice, BandsAndBarSteps)
{
    // The band is a quarter of the shorter side in whole pixels, at most 8: 20 / 4 = 5, while 100
    // / 4 = 25 is held at 8.
    EXPECT_EQ(CScanDlg::HitBandWidth(CRect(10, 10, 50, 30)), 5); // 40 x 20
    EXPECT_EQ(CScanDlg::HitBandWidth(CRect(0, 0, 200, 100)), 8);
    EXPECT_EQ(CScanDlg::HitBandWidth(CRect(0, 0, 200, 35)), 8); // 32 and more
    EXPECT_EQ(CScanDlg::HitBandWidth(CRect(0, 0, 200, 31)), 7); // 28 / 4
    struct
    {
        int position;
        UINT code;
        // Page steps go to the next multiple of 25 in their direction, so 330 goes to 350 or 325,
        // while 325 moves a full step. Line steps move by one. Every result, a dragged thumb
        // included, is kept within 150 to 600.
        int thumb, result;
    } steps[] = {{325, SB_PAGERIGHT, 0, 350},    {330, SB_PAGERIGHT, 0, 350},
                 {325, SB_PAGELEFT, 0, 300},     {330, SB_PAGELEFT, 0, 325},
                 {300, SB_LINELEFT, 0, 299},     {300, SB_LINERIGHT, 0, 301},
                 {150, SB_LINELEFT, 0, 150},     {590, SB_PAGERIGHT, 0, 600},
                 {300, SB_THUMBTRACK, 999, 600}, {300, SB_THUMBPOSITION, 200, 200}};
    for (const auto& s : steps)
        EXPECT_EQ(CScanDlg::ScrollResolution(s.position, s.code, s.thumb), s.result)
            << s.position << " " << s.code;
    // Brightness pages by 10 without snapping to multiples, so -25 goes to -35, and 95 + 10 stops
    // at 100.
    EXPECT_EQ(CScanDlg::ScrollBrightness(95, SB_PAGERIGHT, 0), 100);
    EXPECT_EQ(CScanDlg::ScrollBrightness(-25, SB_PAGELEFT, 0), -35);
}

// What the dialog asked for in one scan, copied because the global request list is cleared before
// the scan returns.
struct ServedScan
{
    std::vector<CGearScanCap> requests;
    double frame[4];
};

class ScanDialog : public vl::test::ImageUiFixture
{
protected:
    void SetUp() override
    {
        ImageUiFixture::SetUp();
        // Stands in for the scanner. The copy of requests and frame must come before the clearing,
        // which mirrors the real acquirer's habit of leaving the list empty. An exhausted queue
        // counts as a failure, so a scan too many shows up as an error and not as an extra page.
        CScanDlg::SetAcquirer([this](CWnd*, ImageHandle* out, bool) {
            ServedScan s;
            s.requests = GetScanRequests();
            std::copy(GetScanFrame(), GetScanFrame() + 4, s.frame);
            served.push_back(s);
            ClearScanRequests();
            if (pages.empty())
                return -1;
            // The served page is built from the queued spacing whatever resolution was requested,
            // so a test can hold the spacing fixed while the dialog changes its resolution.
            const int spacing = pages.front();
            pages.pop_front();
            if (spacing < 0)
                return -1; // a device failure
            *out = greyStaffScan(spacing, 300, degrees);
            return 0;
        });
    }
    void TearDown() override
    {
        // The acquirer is static and captures this fixture, so it must be taken out before the
        // fixture is destroyed.
        CScanDlg::SetAcquirer({});
        ImageUiFixture::TearDown();
    }
    void setOptions(DWORD options, int resolution = 300)
    {
        // The dialog takes its starting values from these settings, so they have to be stored
        // before it runs. The brightness of -30 is the same for every test and reaches the scanner
        // ten times as large, as -300.
        app->SetSettingDword(CScanDlg::SETTING_SCAN_OPTIONS, options);
        app->SetSettingInt(CScanDlg::SETTING_SCAN_RESOLUTION, resolution);
        app->SetSettingInt(CScanDlg::SETTING_SCAN_BRIGHTNESS, -30);
    }
    static DWORD requested(const ServedScan& s, WORD id)
    {
        for (const CGearScanCap& c : s.requests)
            if (c.id == id)
                return c.value;
        // Marks an id that was not requested. It differs from the values compared here, even the
        // negative brightness: DWORD(-300) is 0xFFFFFED4.
        return 0xFFFFFFFF;
    }

    std::deque<int> pages; // staff spacing of each scan served; -1 fails
    double degrees = 0;    // how far every served page is turned
    std::vector<ServedScan> served;
};

// Answers the prompts over the scan dialog while it lives: each next-page prompt with Next Page (and
// Final Scan again) until `pages` prompts, then Finish; each resolution advice with "Reset".
class PromptAnswers
{
public:
    // The timer keeps firing inside nested modal loops, which is how the prompts get answered
    // while DoModal blocks. The dialog is held by reference, so declare this object after it; it
    // is then destroyed first and no tick can reach a dead dialog.
    PromptAnswers(CScanDlg& dlg, int pages) : m_dlg(dlg), m_pages(pages)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start(10);
    }
    int prompts = 0;
    int advice = 0;

private:
    void answer()
    {
        CDialog* shown = vl::test::shownModalDialog();
        // A dialog already answered may stay on the screen for a few ticks until its loop ends.
        if (!shown || (m_answered && shown->widget() == m_answered.data()))
            return;
        // Only the two answered kinds are remembered. The scan dialog itself can also be the one
        // shown, and it must stay unmarked and untouched. The mark is set before the answer is
        // given, so a tick during the closing does not count the same prompt twice.
        if (dynamic_cast<CScanNextPage*>(shown) || dynamic_cast<CCheckedMessageBox*>(shown))
            m_answered = shown->widget();
        if (auto* prompt = dynamic_cast<CScanNextPage*>(shown)) {
            // With a limit of 3, prompts 1 and 2 ask for another page and prompt 3 finishes. The
            // next scan is posted, not sent, so it does not run inside this timer call.
            if (++prompts < m_pages) {
                prompt->EndDialog(IDOK);
                m_dlg.PostMessage(WM_COMMAND, CScanDlg::IDC_FINAL_SCAN, 0);
            } else {
                prompt->EndDialog(CScanNextPage::IDC_FINISH);
            }
        } else if (auto* box = dynamic_cast<CCheckedMessageBox*>(shown)) {
            ++advice;
            box->SendMessage(WM_COMMAND, IDOK, 0); // "Reset"
        }
    }
    CScanDlg& m_dlg;
    int m_pages;
    // Becomes null when the widget is destroyed, so a later dialog that happens to get the same
    // address is not taken for the answered one.
    QPointer<QWidget> m_answered;
    QTimer m_timer;
};

TEST_F(ScanDialog, PrescanAdvisesAndSelectsTheMusic)
{
    setOptions(CScanDlg::kOptPreview | CScanDlg::kOptCropping | CScanDlg::kOptAutoResolution |
               CScanDlg::kOptDeskew);
    pages = {10};
    CScanDlg dlg(frame());
    int recommended = 0, resolution = 0;
    bool preview = false, autoResolution = false;
    CRect selection;
    double frameInches[4] = {};
    // The values are copied out while the dialog lives, because its controls can no longer be
    // asked once DoModal has returned. Cancel is posted last, after the reading is done.
    vl::test::whenReady([&] { return !served.empty() && dlg.HasPreview(); },
                        [&] {
                            recommended = dlg.m_recommended;
                            resolution = dlg.m_resolution;
                            preview = dlg.HasPreview();
                            autoResolution = dlg.IsDlgButtonChecked(CScanDlg::IDC_AUTO_RESOLUTION);
                            selection = dlg.m_selection;
                            dlg.GetScanFrameInches(frameInches);
                            dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
                        });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(served.size(), 1u); // the automatic prescan
    // The prescan asks for 100 dpi and 8 bits, not for the stored 300 dpi.
    EXPECT_EQ(requested(served[0], 4376), 100u);
    EXPECT_EQ(requested(served[0], 4395), 8u);
    EXPECT_EQ(requested(served[0], 4353), DWORD(-300));
    EXPECT_EQ(served[0].frame[2], 32767);
    EXPECT_TRUE(preview);
    EXPECT_EQ(recommended, 230);
    EXPECT_TRUE(autoResolution);
    // The stored resolution was 300; with the automatic choice on, the advice of 100 * 23 / 10 =
    // 230 replaces it.
    EXPECT_EQ(resolution, 230);
    EXPECT_FALSE(selection.IsRectEmpty());
    EXPECT_GT(frameInches[2], frameInches[0]);
    EXPECT_LE(frameInches[2], 10.0 + 1e-9); // within the 1000-pixel prescan at 100 dpi
    EXPECT_EQ(dlg.m_pageCount, 0);
}

TEST_F(ScanDialog, ABatchOfThreePagesEndsWithThem)
{
    // 0x4000 is a bit outside the dialog's own options. It is set here so that the check after the
    // batch can show that saving leaves such bits alone.
    setOptions(CScanDlg::kOptAskForMore | CScanDlg::kOptInvert | 0x4000, 300);
    // A spacing of 23 at 300 dpi calls for no advice, so only next-page prompts appear and each
    // queued page is used once.
    pages = {23, 23, 23};
    CScanDlg dlg(frame());
    PromptAnswers answersOf(dlg, 3);
    vl::test::whenDialogShown([&](CDialog&) { dlg.PostMessage(WM_COMMAND, CScanDlg::IDC_FINAL_SCAN, 0); });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(answersOf.prompts, 3); // after every page, the first too
    ASSERT_EQ(dlg.m_pageCount, 3);
    ASSERT_EQ(served.size(), 3u);
    EXPECT_EQ(requested(served[0], 4376), 300u);
    EXPECT_EQ(served[0].frame[0], 0); // no preview: the whole area
    EXPECT_EQ(served[0].frame[3], 32767);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(HasHandleImage(dlg.m_pages[i]));
        EXPECT_EQ(GetPixelType(*dlg.m_pages[i]), kPixelBilevel);
        // The DIB header counts pixels per metre: 300 / 0.0254 = 11811.
        EXPECT_EQ(GetHandleDib(dlg.m_pages[i])->biXPelsPerMeter, 11811); // 300 dpi
    }
    // Settings: the dialog's bits replaced, others kept, the resolution as it was.
    EXPECT_EQ(app->GetSettingDword(CScanDlg::SETTING_SCAN_OPTIONS),
              DWORD(CScanDlg::kOptAskForMore | CScanDlg::kOptInvert | 0x4000));
    EXPECT_EQ(app->GetSettingInt(CScanDlg::SETTING_SCAN_RESOLUTION), 300);
    EXPECT_EQ(app->GetSettingInt(CScanDlg::SETTING_SCAN_BRIGHTNESS), -30);

    // The pages go into an image document as the scanning road hands them on.
    auto* doc = dynamic_cast<CImageDoc*>(imageTemplate()->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    for (int i = 0; i < 3; ++i) {
        // The document takes over the image, so the pointer inside the handle is cleared before
        // the handle is deleted. Without that, the delete would free a page the document still
        // uses.
        ASSERT_TRUE(doc->AddPage(*dlg.m_pages[i]));
        *dlg.m_pages[i] = nullptr;
        DeleteHandleImage(&dlg.m_pages[i]);
    }
    doc->SetModifiedFlag(TRUE);
    EXPECT_EQ(doc->GetPageCount(), 3);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetTool(), CImageDoc::kSelect);
    doc->SetModifiedFlag(FALSE);
}

TEST_F(ScanDialog, DeskewLevelsThePageByThePrescansAngle)
{
    setOptions(CScanDlg::kOptPreview | CScanDlg::kOptDeskew, 300);
    // One page serves the prescan and one the final scan, both turned by the same angle. Without
    // the ask-for-more option the dialog closes by itself after the final page.
    pages = {23, 23};
    degrees = 1.5;
    CScanDlg dlg(frame());
    double skew = 0;
    vl::test::whenReady([&] { return dlg.HasPreview(); },
                        [&] {
                            skew = dlg.m_skew;
                            dlg.PostMessage(WM_COMMAND, CScanDlg::IDC_FINAL_SCAN, 0);
                        });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_NEAR(skew, 1.5, 0.3);
    ASSERT_EQ(dlg.m_pageCount, 1);

    // The same page without the turn back, for comparison.
    ImageHandle tilted = greyStaffScan(23, 300, 1.5);
    // The dialog's page is bilevel, so the comparison page gets the same kind of threshold before
    // the two are measured.
    ASSERT_EQ(ThresholdPageImage(tilted, ComputeAutoThreshold(*tilted)), 0);
    StaffLayout layout;
    layout.width = 1000;
    layout.height = 1300;
    layout.spacing = 23;
    layout.firstStaff = 120;
    // Both pages are measured against one layout, so the required factor of two comes from the
    // turn back and not from differing line positions.
    EXPECT_GT(vl::test::lineSharpness(*dlg.m_pages[0], layout), 2 * vl::test::lineSharpness(*tilted, layout));
    DeleteHandleImage(&tilted);
    dlg.FreePages();
}

TEST_F(ScanDialog, ResolutionAdviceIsOfferedAtMostTwice)
{
    setOptions(0, 300);
    // Every page keeps a spacing of 30, so the advice never settles: 300 * 23 / 30 = 230, then 230
    // * 23 / 30 = 176, cut to 170. The third page would still be too coarse in spacing, but it is
    // accepted because two offers have been made.
    pages = {30, 30, 30};
    CScanDlg dlg(frame());
    PromptAnswers answersOf(dlg, 1);
    vl::test::whenDialogShown([&](CDialog&) { dlg.PostMessage(WM_COMMAND, CScanDlg::IDC_FINAL_SCAN, 0); });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(answersOf.advice, 2);
    ASSERT_EQ(served.size(), 3u);
    EXPECT_EQ(requested(served[0], 4376), 300u);
    EXPECT_EQ(requested(served[1], 4376), 230u);
    EXPECT_EQ(requested(served[2], 4376), 170u);
    EXPECT_EQ(dlg.m_pageCount, 1); // each page scanned again into the same slot
    // The advised resolutions hold for this run only; the stored setting stays at the user's 300.
    EXPECT_EQ(app->GetSettingInt(CScanDlg::SETTING_SCAN_RESOLUTION), 300);
    dlg.FreePages();
}

TEST_F(ScanDialog, AScannerFailureKeepsThePagesScanned)
{
    setOptions(CScanDlg::kOptAskForMore, 300);
    // The first page succeeds, the next scan fails and is retried, and the retry fails too. Cancel
    // on the second box then ends the dialog with IDOK, because one page is already held.
    pages = {23, -1, -1};
    answers = {IDRETRY, IDCANCEL};
    CScanDlg dlg(frame());
    // The limit of 5 is never reached, so Finish is not pressed and the failure alone ends the
    // batch.
    PromptAnswers answersOf(dlg, 5);
    vl::test::whenDialogShown([&](CDialog&) { dlg.PostMessage(WM_COMMAND, CScanDlg::IDC_FINAL_SCAN, 0); });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(served.size(), 3u); // the page, the failure, the retry
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Scanner not ready.");
    EXPECT_EQ(boxes[1], "Scanner not ready.");
    EXPECT_EQ(dlg.m_pageCount, 1);
    EXPECT_TRUE(HasHandleImage(dlg.m_pages[0]));
    dlg.FreePages();

    // A failing prescan leaves the dialog usable; Cancel then closes it without pages.
    pages = {-1};
    // The records of the first dialog must go, or the wait for a message box below would be
    // satisfied before the second prescan has failed.
    served.clear();
    boxes.clear();
    setOptions(CScanDlg::kOptPreview, 300);
    CScanDlg second(frame());
    bool usable = false;
    vl::test::whenReady([&] { return !boxes.empty(); },
                        [&] {
                            usable = second.GetDlgItem(CScanDlg::IDC_FINAL_SCAN)->IsWindowEnabled();
                            second.PostMessage(WM_COMMAND, IDCANCEL, 0);
                        });
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    EXPECT_TRUE(usable);
    EXPECT_EQ(boxes[0], "Scanner not ready.");
}

TEST_F(ScanDialog, EscapeStopsASlowScannerAndTheDialogStaysUsable)
{
    CScanDlg::SetAcquirer({}); // the real scanner
    vl::test::SaneTestDevices devices("read-delay true\nread-delay-duration 200000\nread-limit true\n"
                                      "read-limit-size 64\n");
    // The layer settings are shared state returned by reference, so they are put back to their
    // defaults before the real scanner is used.
    GetScanLayerSettings() = ScanLayerSettings();
    setOptions(0, 300);
    CScanDlg dlg(frame());
    bool usable = false;
    int stateAfter = -1;
    vl::test::whenDialogShown([&](CDialog&) {
        dlg.PostMessage(WM_COMMAND, CScanDlg::IDC_PREVIEW_SCAN, 0);
        // Esc is pressed only once the session reports 7, so it meets a scan in progress and not
        // one still being set up. The inner wait then holds until the failure box has been
        // recorded before it looks at the button and the session. The captured locals stay valid
        // because all of this runs within DoModal below.
        vl::test::whenReady([] { return GetScanSessionState() == 7; },
                            [&] {
                                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                                QApplication::sendEvent(dlg.widget(), &press);
                                vl::test::whenReady(
                                    [&] { return !boxes.empty(); },
                                    [&] {
                                        usable =
                                            dlg.GetDlgItem(CScanDlg::IDC_PREVIEW_SCAN)->IsWindowEnabled();
                                        stateAfter = GetScanSessionState();
                                        dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
                                    });
                            });
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Scanner not ready.");
    EXPECT_TRUE(usable);
    EXPECT_EQ(stateAfter, 1); // the device closed and libsane left
    EXPECT_FALSE(dlg.HasPreview());
}

TEST_F(ScanDialog, TheAfterScanChoicesEndWithTheirCodes)
{
    // Each row presses one button and names the DoModal result. Opening the pages gives 1024 from
    // both dialogs, so a caller can treat them alike; 1025 comes only from the one with a
    // next-page button.
    struct
    {
        UINT button;
        bool second;
        INT_PTR result;
    } cases[] = {{IDOK, false, IDOK},
                 {CPostScanDlg::IDC_OPEN_PAGES, false, 1024},
                 {IDCANCEL, false, IDCANCEL},
                 {CPostScanUIDlg::IDC_NEXT_PAGE, true, 1025},
                 {CPostScanUIDlg::IDC_OPEN_PAGES, true, 1024}};
    for (const auto& c : cases) {
        // Sent from within the modal loop, so it has to be registered before DoModal blocks.
        vl::test::whenDialogShown([&](CDialog& d) { d.SendMessage(WM_COMMAND, c.button, 0); });
        if (c.second) {
            CPostScanUIDlg dlg(frame());
            EXPECT_EQ(dlg.DoModal(), c.result);
        } else {
            CPostScanDlg dlg(frame());
            EXPECT_EQ(dlg.DoModal(), c.result);
        }
    }
}

} // namespace

namespace {

// Pictures of the dialogs for a person to look at: written only when VELMORA_PICTURE_DIR names a folder.
void savePicture(CWnd& wnd, const char* name)
{
    // An empty value writes nothing. The test below skips only when the variable is not set at
    // all, so with an empty one the dialogs still run and are checked.
    const char* dir = std::getenv("VELMORA_PICTURE_DIR");
    if (dir && *dir && wnd.widget())
        wnd.widget()->grab().save(QString::fromUtf8(dir) + "/" + name);
}

TEST_F(ScanDialog, PicturesOfTheDialogs)
{
    if (!std::getenv("VELMORA_PICTURE_DIR"))
        GTEST_SKIP() << "VELMORA_PICTURE_DIR not set";
    CScanDlg::SetAcquirer({});
    vl::test::SaneTestDevices devices;
    GetScanLayerSettings() = ScanLayerSettings();
    setOptions(CScanDlg::kOptPreview | CScanDlg::kOptDeskew, 300);
    CScanDlg dlg(frame());
    CRect selection;
    vl::test::whenReady([&] { return dlg.HasPreview(); },
                        [&] {
                            // A selection dragged with the mouse over the preview.
                            CRect r;
                            dlg.GetPreview().GetWindowRect(&r);
                            // The mouse messages go to the dialog and not to the preview control,
                            // so the preview's screen rectangle is turned into dialog coordinates
                            // first.
                            dlg.ScreenToClient(&r);
                            const CPoint from(r.left + r.Width() / 4, r.top + r.Height() / 5);
                            const CPoint to(r.left + r.Width() * 3 / 4, r.top + r.Height() / 2);
                            dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
                            dlg.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
                            dlg.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
                            selection = dlg.m_selection;
                            QCoreApplication::processEvents();
                            savePicture(dlg, "scan-dialog.png");
                            dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
                        });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(selection.IsRectEmpty());

    // Closes the source list from inside its loop; the cancelled choice makes the call below
    // return false.
    vl::test::whenDialogShown([](CDialog& d) {
        savePicture(d, "scan-sources.png");
        d.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(TWAIN_SelectImageSource(frame()));
    const struct
    {
        const char* name;
        int which;
    } shots[] = {{"scan-next-page.png", 0}, {"scan-after.png", 1}, {"scan-after-source.png", 2}};
    for (const auto& shot : shots) {
        vl::test::whenDialogShown([&](CDialog& d) {
            savePicture(d, shot.name);
            d.SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        if (shot.which == 0) {
            CScanNextPage next(frame());
            // The count is set before DoModal, so the picture shows the prompt as it looks during
            // a batch.
            next.m_count = 2;
            next.DoModal();
        } else if (shot.which == 1) {
            CPostScanDlg after(frame());
            after.DoModal();
        } else {
            CPostScanUIDlg after(frame());
            after.DoModal();
        }
    }
}

} // namespace
