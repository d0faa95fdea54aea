// The Scan View window: its owner list, zoom entries and placement; the held page; and, with real score
// views in a score window's splitter, commands 285-288 taking the split's place and giving it back, the
// close box, the long view, following the mouse over the score and painting the page around it.

#include "app/ProfileEntries.h"
#include "app/WindowPlacement.h"
#include "dialogs/EMFSplitter.h"
#include "images/ImageFiles.h"
#include "images/RasterImage.h"
#include "platform/msg/CmdUI.h"
#include "platform/settings/ProfileStore.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/PartImageList.h"
#include "score/Score.h"
#include "tests/host/settings/SettingsStoreFixture.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/render/EngravedScore.h"
#include "tests/support/TempDir.h"
#include "tests/view/ScannedScoreFixtures.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"
#include "view/Velmora4ViewCommands.h"
#include "view/ZoomWnd.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

using vl::test::EngravedScore;
using vl::test::SplitScoreFrame;
using vl::test::writeScannedPage;

namespace {

struct RecordingCmdUI : CCmdUI
{
    int enabled = -1;
    int check = -1;
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    void SetCheck(int on) override { check = on; }
    void SetRadio(BOOL on) override { check = on ? 1 : 0; }
};

// A small window that can own the Scan View.
struct OwnerWindow
{
    OwnerWindow() { wnd.CreateEx(0, nullptr, "owner", 0, CRect(0, 0, 20, 20), nullptr, 0); }
    CWnd wnd;
};

// A score window (a splitter holding the score view) over a score of one part whose measures of system 0
// were found on page 0 of the part's scanned page.
class ScanView : public vl::test::SettingsStoreFixture
{
protected:
    void SetUp() override
    {
        SettingsStoreFixture::SetUp();
        writeScannedPage(dir.file("scan.tif"));
        vl::test::fillPages(score);
        CRecogRect rect;
        rect.m_page = 0;
        rect.m_left = 150;
        rect.m_top = 150;
        rect.m_right = 450;
        rect.m_bottom = 300;
        score.measure(0, 0)->SetRecogRect(rect);
        score.document.m_bAutoDelete = FALSE;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CVelmora4View);
        context.m_pCurrentDoc = &score.document;
        frame = new SplitScoreFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Score", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 500), nullptr,
                                  nullptr, 0, &context));
        frame->ShowWindow(SW_SHOW);
        frame->widget()->resize(700, 500);
        QCoreApplication::processEvents();
        scoreView = pane(0);
        ASSERT_NE(scoreView, nullptr);
        scoreView->OnInitialUpdate();
        settle();
        zoom().ShowWindow(SW_HIDE);
        zoom().SetFlags(0x10101);
        zoom().LoadPageImage(nullptr, 0);
    }
    void TearDown() override
    {
        zoom().ShowWindow(SW_HIDE);
        if (frame)
            frame->DestroyWindow();
        QCoreApplication::processEvents();
        SettingsStoreFixture::TearDown();
    }
    static CZoomWnd& zoom() { return CZoomWnd::Instance(); }
    CEMFSplitter& split() { return frame->split; }
    CVelmora4View* pane(int position)
    {
        const bool columns = split().GetOrientation() == CEMFSplitter::kVertical;
        return dynamic_cast<CVelmora4View*>(columns ? split().GetPane(0, position)
                                                    : split().GetPane(position, 0));
    }
    // The score pane of the window (the image pane, when there is one, is on top).
    CVelmora4View* scorePane() { return split().BothShown() ? pane(1) : pane(0); }
    void settle()
    {
        QCoreApplication::processEvents();
        split().RecalcLayout();
        QCoreApplication::processEvents();
    }
    void splitNow()
    {
        CRect client;
        split().GetClientRect(&client);
        split().Split(client.Height() / 2);
        settle();
        ASSERT_TRUE(split().BothShown());
    }
    void command(CVelmora4View* view, UINT id)
    {
        view->SendMessage(WM_COMMAND, id, 0);
        settle();
    }
    RecordingCmdUI state(CVelmora4View* view, UINT id)
    {
        RecordingCmdUI ui;
        ui.m_nID = id;
        view->OnUpdateScanViewCommand(&ui);
        return ui;
    }
    void giveImages() { ASSERT_TRUE(score.part->GetImages().SetImage(0, dir.file("scan.tif").c_str(), 0)); }

    vl::test::ProgramSettings program;
    vl::test::TempDir dir;
    EngravedScore score{1, 4};
    SplitScoreFrame* frame = nullptr;
    CVelmora4View* scoreView = nullptr;
};

} // namespace

TEST(ScanViewWindow, TheOwnerListKeepsTheMostRecentFirst)
{
    CZoomWnd zoom;
    std::vector<std::unique_ptr<OwnerWindow>> owners;
    for (int i = 0; i < 9; ++i)
        owners.push_back(std::make_unique<OwnerWindow>());
    auto slot = [&](int i) { return zoom.GetOwnerSlot(i); };
    auto handle = [&](int i) { return owners[i]->wnd.GetSafeHwnd(); };
    EXPECT_EQ(zoom.AttachOwner(&owners[0]->wnd), 1);
    EXPECT_EQ(zoom.AttachOwner(&owners[0]->wnd), 1) << "already at the head";
    for (int i = 1; i < 9; ++i)
        zoom.AttachOwner(&owners[i]->wnd);
    // Eight slots: the first attached fell out.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(slot(i), handle(8 - i)) << i;
    EXPECT_EQ(zoom.GetFirstLiveOwner(), &owners[8]->wnd);

    // An unknown window changes nothing.
    std::vector<HWND> before;
    for (int i = 0; i < 8; ++i)
        before.push_back(slot(i));
    EXPECT_EQ(zoom.DetachOwner(&owners[0]->wnd), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(slot(i), before[i]);
    // Detaching closes the gap and empties the last slot.
    EXPECT_EQ(zoom.DetachOwner(&owners[5]->wnd), 7);
    EXPECT_EQ(slot(3), handle(4));
    EXPECT_EQ(slot(6), handle(1));
    EXPECT_EQ(slot(7), nullptr);
    // Bringing one to the front exchanges it with the head.
    zoom.BringOwnerToFront(&owners[2]->wnd);
    EXPECT_EQ(slot(0), handle(2));
    EXPECT_EQ(slot(5), handle(8));
    // A dead window ends the live count; the first live owner is found past a dead head.
    owners[7]->wnd.DestroyWindow();
    EXPECT_EQ(zoom.AttachOwner(nullptr), 1);
    owners[2]->wnd.DestroyWindow();
    EXPECT_EQ(zoom.AttachOwner(nullptr), 0);
    EXPECT_EQ(zoom.GetFirstLiveOwner(), &owners[6]->wnd);
}

TEST(ScanViewWindow, AWindowAttachedAgainIsListedOnce)
{
    CZoomWnd zoom;
    std::vector<std::unique_ptr<OwnerWindow>> owners;
    for (int i = 0; i < 8; ++i)
        owners.push_back(std::make_unique<OwnerWindow>());
    auto handle = [&](int i) { return owners[i]->wnd.GetSafeHwnd(); };
    auto listed = [&] {
        std::vector<HWND> held;
        for (int i = 0; i < CZoomWnd::kOwnerSlots; ++i)
            held.push_back(zoom.GetOwnerSlot(i));
        return held;
    };
    for (int i = 0; i < 3; ++i)
        zoom.AttachOwner(&owners[i]->wnd);
    // From the third place to the head; the others move down one, nothing is added.
    EXPECT_EQ(zoom.AttachOwner(&owners[0]->wnd), 3);
    EXPECT_EQ(listed(), (std::vector<HWND>{handle(0), handle(2), handle(1), nullptr, nullptr, nullptr,
                                           nullptr, nullptr}));
    // Detached, it is gone from the list.
    EXPECT_EQ(zoom.DetachOwner(&owners[0]->wnd), 2);
    const std::vector<HWND> after = listed();
    EXPECT_EQ(std::count(after.begin(), after.end(), handle(0)), 0);

    // A full list: the last one attached again keeps every window listed.
    for (int i = 0; i < 8; ++i)
        zoom.AttachOwner(&owners[i]->wnd);
    EXPECT_EQ(zoom.AttachOwner(&owners[0]->wnd), 8);
    EXPECT_EQ(listed(), (std::vector<HWND>{handle(0), handle(7), handle(6), handle(5), handle(4), handle(3),
                                           handle(2), handle(1)}));
}

TEST(ScanViewWindow, ZoomEntriesCommandsAndFlags)
{
    CZoomWnd zoom;
    EXPECT_EQ(zoom.GetFlags(), 0x10102u);
    EXPECT_EQ(zoom.GetZoomPercent(), 50);
    struct Case
    {
        UINT command;
        int index;
        std::uint32_t flags;
        int percent;
    };
    const Case cases[] = {{287, 2, 0x10104, 25}, {285, 0, 0x10101, 100}, {286, 1, 0x10102, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(CZoomWnd::ZoomIndexOfCommand(c.command), c.index);
        EXPECT_EQ(zoom.SetZoomIndex(c.index), c.index);
        EXPECT_EQ(zoom.GetFlags(), c.flags);
        EXPECT_EQ(zoom.GetZoomPercent(), c.percent);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(zoom.IsZoomChosen(i) != 0, i == c.index) << i;
    }
    for (UINT other : {0u, 284u, 288u, 0x300u})
        EXPECT_EQ(CZoomWnd::ZoomIndexOfCommand(other), -1) << other;
    // Outside the table nothing changes; the separator's entry has no bits.
    for (int index : {-1, 4, 100}) {
        EXPECT_EQ(zoom.SetZoomIndex(index), -1);
        EXPECT_EQ(zoom.IsZoomChosen(index), 0u);
    }
    EXPECT_EQ(zoom.SetZoomIndex(3), 3);
    EXPECT_EQ(zoom.GetFlags(), 0x10102u);
    EXPECT_EQ(zoom.IsZoomChosen(3), 0u);
    // Any other low byte counts as 100%.
    zoom.SetFlags(0x10103);
    EXPECT_EQ(zoom.GetZoomPercent(), 100);
    // A stored flag skips the next refresh once (a hidden window refreshes nothing anyway).
    zoom.SetFlags(0x18104);
    EXPECT_FALSE(zoom.Refresh(nullptr, 0, true));
    EXPECT_EQ(zoom.GetFlags(), 0x10104u);
    EXPECT_FALSE(zoom.Refresh(nullptr, 0, true));
}

TEST(ScanViewWindow, AStoredRectangleIsHeldInsideTheWorkArea)
{
    const CRect work(0, 20, 800, 600);
    struct Case
    {
        CRect rect;
        CRect expected;
    };
    const Case cases[] = {
        {{100, 100, 356, 356}, {100, 100, 356, 356}},
        {{700, 500, 956, 756}, {544, 344, 800, 600}},
        {{-50, 0, 206, 256}, {0, 20, 256, 276}},
        // Larger than the area: right and bottom are moved in first, then left and top win.
        {{-10, -10, 1000, 700}, {0, 20, 1010, 730}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CZoomWnd::KeepInWorkArea(c.rect, work), c.expected);
}

class ScanViewPlacement : public vl::test::SettingsStoreFixture
{
};

TEST_F(ScanViewPlacement, CreationUsesTheStoredRectangleAndDestructionStoresIt)
{
    CRect work;
    GetWorkArea(work);
    ASSERT_GT(work.Width(), 300);
    const CRect byDefault(work.right - 256, work.top + 140, work.right, work.top + 396);
    struct Case
    {
        bool store;
        CRect stored;
        CRect expected;
    };
    // The first runs on a fresh store: nothing stored.
    const Case cases[] = {
        {false, {}, byDefault},
        {true,
         {work.left + 10, work.top + 30, work.left + 210, work.top + 130},
         {work.left + 10, work.top + 30, work.left + 210, work.top + 130}},
        // Partly beyond the right and bottom edges: moved in.
        {true,
         {work.right - 50, work.bottom - 40, work.right + 150, work.bottom + 60},
         {work.right - 200, work.bottom - 100, work.right, work.bottom}},
        // Empty or inverted: no placement.
        {true, {40, 40, 40, 200}, byDefault},
        {true, {300, 300, 100, 100}, byDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.left << "," << c.stored.top << "," << c.stored.right
                                        << "," << c.stored.bottom);
        store().WriteProfileInt("Settings", "ZoomWndFlags", 0x10101);
        if (c.store) {
            ASSERT_TRUE(WriteProfileRectEntry(CZoomWnd::kProfileRect, c.stored));
        }
        CZoomWnd zoom;
        ASSERT_TRUE(zoom.Create());
        EXPECT_TRUE(zoom.Create()) << "once";
        EXPECT_FALSE(zoom.IsVisible());
        EXPECT_EQ(zoom.GetFlags(), 0x10101u);
        CString caption;
        zoom.GetWindowText(caption);
        EXPECT_EQ(caption, "Scan View window");
        CRect rect;
        zoom.GetWindowRect(&rect);
        EXPECT_EQ(rect, c.expected);
        zoom.SetZoomIndex(2);
        zoom.DestroyWindow();
        CRect kept;
        ASSERT_TRUE(GetProfileRectEntry(CZoomWnd::kProfileRect, kept));
        EXPECT_EQ(kept, c.expected);
        EXPECT_EQ(GetProfileIntEntry(CZoomWnd::kProfileFlags), 0x10104);
    }
}

TEST_F(ScanViewPlacement, TheWindowShowsTheScanViewIcon)
{
    const QImage picture(QString::fromStdString(vl::test::programDir() + "/resources/icons/131.png"));
    ASSERT_FALSE(picture.isNull());
    CZoomWnd zoom;
    ASSERT_TRUE(zoom.Create());
    ASSERT_NE(zoom.widget(), nullptr);
    EXPECT_TRUE(zoom.widget()->testAttribute(Qt::WA_SetWindowIcon));
    EXPECT_EQ(
        zoom.widget()->windowIcon().pixmap(picture.size()).toImage().convertToFormat(QImage::Format_ARGB32),
        picture.convertToFormat(QImage::Format_ARGB32));
}

TEST(ScanViewWindow, TheHeldPageLoadsOnceAndAMissingFileLeavesItEmpty)
{
    vl::test::TempDir dir;
    writeScannedPage(dir.file("scan.tif"));
    // A folder name long enough to take the path past 260 characters.
    const std::string deep = dir.file(std::string(120, 'd') + "/" + std::string(120, 'e'));
    std::filesystem::create_directories(deep);
    const std::string longName = deep + "/page.tif";
    ASSERT_GT(longName.size(), 260u);
    std::filesystem::copy_file(dir.file("scan.tif"), longName);

    CZoomWnd zoom;
    EXPECT_EQ(zoom.GetPageHolder(), nullptr);
    EXPECT_TRUE(zoom.LoadPageImage(dir.file("scan.tif").c_str(), 1));
    ASSERT_NE(zoom.GetPageHolder(), nullptr);
    int width = 0, height = 0;
    zoom.GetPageHolder()->GetImageInfo(&width, &height, nullptr);
    EXPECT_EQ(width, 900);
    EXPECT_EQ(height, 1200);
    EXPECT_FALSE(zoom.LoadPageImage(dir.file("scan.tif").c_str(), 1)) << "held already";
    // The name is compared without regard to case.
    CString upper = dir.file("scan.tif").c_str();
    upper = upper.Left(upper.GetLength() - 8) + "SCAN.TIF";
    EXPECT_FALSE(zoom.LoadPageImage(upper, 1));
    EXPECT_NE(zoom.GetPageHolder(), nullptr);

    struct Case
    {
        std::string file;
        int page;
        bool loads;
    };
    const Case cases[] = {
        {dir.file("missing.tif"), 1, false},
        {dir.file("scan.tif"), 2, false},
        {longName, 1, true},
        {dir.file("scan.tif"), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.page));
        EXPECT_EQ(zoom.LoadPageImage(c.file.c_str(), c.page), c.loads);
        EXPECT_EQ(zoom.GetPageHolder() != nullptr, c.loads);
        EXPECT_EQ(zoom.GetImageFile(), CString(c.file.c_str())) << "the whole name";
        EXPECT_EQ(zoom.GetImagePage(), c.page);
    }
    EXPECT_FALSE(zoom.LoadPageImage(nullptr, 0));
    EXPECT_EQ(zoom.GetPageHolder(), nullptr);
    EXPECT_TRUE(zoom.GetImageFile().IsEmpty());
}

TEST_F(ScanView, ZoomCommandsShowTheWindowInTheSplitsPlaceAndShowHidesItAndSplitsAgain)
{
    splitNow();
    CVelmora4View* view = scorePane();
    CVelmora4View* image = pane(0);
    ASSERT_TRUE(image->IsImagePane());
    EXPECT_EQ(state(view, 288).check, 0);
    EXPECT_EQ(state(view, 288).enabled, 1);

    // "Zoom 50%" while hidden: the window shows and the split goes.
    command(view, 286);
    EXPECT_TRUE(zoom().IsVisible());
    EXPECT_FALSE(split().BothShown());
    EXPECT_EQ(zoom().GetZoomPercent(), 50);
    EXPECT_EQ(state(view, 288).check, 1);
    EXPECT_EQ(state(view, 286).check, 1);
    EXPECT_EQ(state(view, 285).check, 0);
    // While visible only the zoom changes.
    command(view, 287);
    EXPECT_TRUE(zoom().IsVisible());
    EXPECT_EQ(zoom().GetZoomPercent(), 25);
    EXPECT_EQ(state(view, 287).check, 1);
    EXPECT_EQ(state(view, 286).check, 0);
    // The window's own menu entries (system-command ids) choose the same zooms.
    zoom().SendMessage(WM_SYSCOMMAND, 0x300, 0);
    EXPECT_EQ(zoom().GetZoomPercent(), 100);
    EXPECT_EQ(state(view, 285).check, 1);

    // Show again, in a one-pane window: hidden, and the window splits again at half the view's height.
    CRect client;
    view->GetClientRect(&client);
    command(view, 288);
    EXPECT_FALSE(zoom().IsVisible());
    ASSERT_TRUE(split().BothShown());
    int first = 0, minimum = 0;
    split().GetRowInfo(0, first, minimum);
    EXPECT_NEAR(first, client.Height() / 2, 2);

    // Show with two panes, issued in the image pane: its companion carries it out.
    command(pane(0), 288);
    EXPECT_TRUE(zoom().IsVisible());
    EXPECT_FALSE(split().BothShown());

    // The close box asks the first owner, which hides the window and splits.
    zoom().SendMessage(WM_CLOSE);
    settle();
    settle();
    EXPECT_FALSE(zoom().IsVisible());
    EXPECT_TRUE(split().BothShown());
}

TEST_F(ScanView, TheContextMenuOffersTheThreeZoomsWithTheChosenOneChecked)
{
    command(scoreView, 288);
    ASSERT_TRUE(zoom().IsVisible());
    struct Case
    {
        int choose; // the menu row picked
        UINT command;
        int percent;
    };
    // From 100% (the fixture's flags) to 25%, then 50% and back to 100%.
    const Case cases[] = {{2, 287, 25}, {1, 286, 50}, {0, 285, 100}};
    int before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        QStringList texts;
        std::vector<bool> checked;
        QImage picture;
        QTimer::singleShot(50, [&] {
            auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(shown, nullptr);
            for (QAction* a : shown->actions()) {
                texts << a->text();
                checked.push_back(a->isChecked());
            }
            if (c.choose < shown->actions().size())
                shown->setActiveAction(shown->actions()[c.choose]);
            picture = shown->grab().toImage();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(shown, &enter);
        });
        CRect rect;
        zoom().GetWindowRect(&rect);
        zoom().SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(zoom().GetSafeHwnd()),
                           MAKELPARAM(rect.left + 20, rect.top + 20));
        settle();
        // The window manager's separator has nothing to close here.
        EXPECT_EQ(texts, (QStringList{"Zoom &Normal", "Zoom &50%", "Zoom &25%"}));
        ASSERT_EQ(checked.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(checked[i], i == before) << i;
        EXPECT_EQ(zoom().GetZoomPercent(), c.percent);
        EXPECT_EQ(state(scoreView, c.command).check, 1);
        EXPECT_TRUE(zoom().IsVisible());
        if (const char* out = std::getenv("VELMORA_TEST_PICTURES"); out && !picture.isNull())
            picture.save(QString("%1/scan-view-menu-%2.png").arg(out).arg(c.percent));
        before = c.choose;
    }
}

TEST_F(ScanView, TheLongViewShowsTheScanViewAndTheNextPageViewHidesIt)
{
    splitNow();
    CVelmora4View* view = scorePane();
    command(view, 902);
    EXPECT_TRUE(zoom().IsVisible());
    EXPECT_FALSE(split().BothShown());
    EXPECT_TRUE(scorePane()->IsScanViewAutoShown());
    // Facing: hidden again and split.
    command(scorePane(), 903);
    settle();
    EXPECT_FALSE(zoom().IsVisible());
    EXPECT_TRUE(split().BothShown());
    EXPECT_FALSE(scorePane()->IsScanViewAutoShown());
    // Shown by the user, the Scan View stays through a page view change.
    command(scorePane(), 288);
    ASSERT_TRUE(zoom().IsVisible());
    command(scorePane(), 904);
    EXPECT_TRUE(zoom().IsVisible());
}

TEST_F(ScanView, FollowingTheMousePaintsTheScannedPageAroundIt)
{
    giveImages();
    zoom().SetFlags(0x10101);
    command(scoreView, 288);
    ASSERT_TRUE(zoom().IsVisible());
    zoom().MoveWindow(CRect(0, 0, 400, 300));
    settle();
    // The middle of measure 1 of the first system, on the staff's middle line.
    CScoreCursor* cursor = scoreView->GetCursor();
    ASSERT_NE(cursor, nullptr);
    CLineStaff* row = nullptr;
    for (int p = 0; p < score.document.GetScore()->GetPageCount() && !row; ++p)
        if (const CLayoutPage* page = score.document.GetScore()->GetPage(p); page && page->GetLineCount() > 0)
            row = page->GetLine(0)->GetRow(0);
    ASSERT_NE(row, nullptr);
    const CPoint at = vl::test::windowPointAt(scoreView, row, score.measure(0, 0), 16384, 4);
    scoreView->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    settle();
    EXPECT_EQ(scoreView->GetHoverImageKey(), 0);
    ASSERT_NE(zoom().GetPageHolder(), nullptr);
    EXPECT_EQ(zoom().GetImageFile(), CString(dir.file("scan.tif").c_str()));
    EXPECT_EQ(zoom().GetImagePage(), 1);
    // Mid-measure, mid-staff: the middle of the measure's rectangle on the page.
    EXPECT_NEAR(zoom().GetPoint().x, 300, 20);
    EXPECT_NEAR(zoom().GetPoint().y, 225, 20);
    EXPECT_EQ(scoreView->SendMessage(CZoomWnd::kEraseQuery, 1, 0), 1);
    EXPECT_EQ(scoreView->SendMessage(CZoomWnd::kEraseQuery, 0, 0), 0);

    const auto isPaper = [](QRgb c) { return qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 192; };
    zoom().Invalidate(TRUE);
    zoom().UpdateWindow();
    const QImage shown = zoom().backingImage()->copy();
    if (const char* out = std::getenv("VELMORA_TEST_PICTURES")) {
        shown.save(QString("%1/scan-view-100.png").arg(out));
        // The score window with the Scan View beside it, as the screen shows them.
        const QImage window = frame->widget()->grab().toImage();
        QImage both(window.width() + shown.width() + 8, std::max(window.height(), shown.height()),
                    QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawImage(0, 0, window);
        painter.drawImage(window.width() + 8, 0, shown);
        painter.end();
        both.save(QString("%1/score-window-with-scan-view.png").arg(out));
    }
    ASSERT_GT(shown.width(), 300);
    ASSERT_GT(shown.height(), 200);
    // The block of ink in the middle (300 x 150 pixels at 100%), light yellow paper round it.
    const QPoint middle(shown.width() / 2, shown.height() / 2);
    EXPECT_LT(qGray(shown.pixel(middle)), 40);
    EXPECT_LT(qGray(shown.pixel(middle + QPoint(140, 70))), 40);
    EXPECT_TRUE(isPaper(shown.pixel(middle + QPoint(160, 0))));
    EXPECT_TRUE(isPaper(shown.pixel(middle + QPoint(0, 85))));
    EXPECT_TRUE(isPaper(shown.pixel(5, 5)));

    // At 25% the whole page fits: the centre would lie left of and above the page's corner.
    command(scoreView, 287);
    const QImage quarter = zoom().backingImage()->copy();
    if (const char* out = std::getenv("VELMORA_TEST_PICTURES"))
        quarter.save(QString("%1/scan-view-25.png").arg(out));
    EXPECT_LT(qGray(quarter.pixel(75, 56)), 40);
    EXPECT_TRUE(isPaper(quarter.pixel(10, 10)));
    EXPECT_TRUE(isPaper(quarter.pixel(200, 250)));
    // The page (300 rows at 25%) is taller than the window: paper down to the window's last row.
    ASSERT_LT(quarter.height(), 300);
    for (int y = quarter.height() - 8; y < quarter.height(); ++y)
        EXPECT_TRUE(isPaper(quarter.pixel(100, y))) << y;
    // Beyond the page's right edge: the window's grey, not what 100% left there.
    EXPECT_EQ(quarter.pixel(300, 100) & 0xffffff, 0x808080u);
    command(scoreView, 285);

    // While the view drags (has the capture), it paints nothing.
    scoreView->SetCapture();
    EXPECT_EQ(scoreView->SendMessage(CZoomWnd::kPaintRequest, 0, 0), 0);
    ReleaseCapture();

    // A measure not found on a scanned page: the image goes once, the window turns grey.
    const CPoint off = vl::test::windowPointAt(scoreView, row, score.measure(0, 1), 16384, 4);
    scoreView->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(off.x, off.y));
    settle();
    EXPECT_EQ(scoreView->GetHoverImageKey(), -1);
    EXPECT_EQ(zoom().GetPageHolder(), nullptr);
    EXPECT_EQ(scoreView->SendMessage(CZoomWnd::kEraseQuery, 1, 0), 0);
    const QImage grey = zoom().backingImage()->copy();
    EXPECT_EQ(grey.pixel(grey.width() / 2, grey.height() / 2) & 0xffffff, 0x808080u);

    // The part's images gone since (the key now names none): nothing is loaded.
    score.part->GetImages().Clear();
    scoreView->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    settle();
    EXPECT_EQ(scoreView->GetHoverImageKey(), 0);
    EXPECT_EQ(zoom().GetPageHolder(), nullptr);
}

TEST_F(ScanView, TheLastOwnerLeavingClearsTheImage)
{
    giveImages();
    ASSERT_TRUE(zoom().LoadPageImage(dir.file("scan.tif").c_str(), 1));
    // The view is the head of the list; a window that never owned it changes nothing when it goes.
    OwnerWindow stranger;
    EXPECT_GE(zoom().DetachOwner(&stranger.wnd), 1);
    EXPECT_EQ(zoom().GetFirstLiveOwner(), scoreView);
    frame->DestroyWindow();
    frame = nullptr;
    QCoreApplication::processEvents();
    EXPECT_EQ(zoom().GetPageHolder(), nullptr);
    EXPECT_TRUE(zoom().GetImageFile().IsEmpty());
}

TEST_F(ScanView, ALayoutThatStopsFollowingThePagesSwitchesToTheScanView)
{
    CScore* layout = score.document.GetScore();
    const CPoint inside(scoreView->GetLeftBand() + 40, scoreView->GetTopBand() + 40);
    // A release after which the layout no longer follows the scanned pages, with the pages' flag on at
    // the press (and, in the second row, off already).
    for (bool followedAtPress : {false, true}) {
        SCOPED_TRACE(followedAtPress);
        zoom().ShowWindow(SW_HIDE);
        layout->SetParam(0, followedAtPress ? 1 : 0);
        scoreView->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
        layout->SetParam(0, 0);
        scoreView->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(inside.x, inside.y));
        settle();
        EXPECT_EQ(zoom().IsVisible(), followedAtPress);
    }

    // In the full-page display the split is put aside with its size; leaving gives it back.
    zoom().ShowWindow(SW_HIDE);
    splitNow();
    int firstPane = 0, minimum = 0;
    split().GetRowInfo(0, firstPane, minimum);
    command(scorePane(), vl::viewcmd::kFullPages);
    EXPECT_FALSE(split().BothShown());
    command(scorePane(), vl::viewcmd::kMainView);
    ASSERT_TRUE(split().BothShown());
    int back = 0;
    split().GetRowInfo(0, back, minimum);
    EXPECT_NEAR(back, firstPane, 2);
    EXPECT_FALSE(zoom().IsVisible());

    // A change of layout during the display: on leaving, the Scan View instead of the split.
    command(scorePane(), vl::viewcmd::kFullPages);
    CVelmora4View* view = scorePane();
    layout->SetParam(0, 1);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
    layout->SetParam(0, 0);
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(inside.x, inside.y));
    settle();
    EXPECT_FALSE(zoom().IsVisible()) << "not while the pages show whole";
    command(view, vl::viewcmd::kMainView);
    EXPECT_TRUE(zoom().IsVisible());
    EXPECT_FALSE(split().BothShown());
}
