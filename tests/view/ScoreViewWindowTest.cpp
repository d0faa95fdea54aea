// The score view as a window: a fresh view opens at 100%, the image pane takes its companion's zoom,
// zooming and scrolling one pane of a split pair repeats once in the other (by orientation), Shift's
// release ends the temporary mode, timer 5 waits for the document and asks the retrieved-file question
// once, and the pane rules of a static splitter with two score views.

#include "app/settings/ProgramCatalogue.h"
#include "app/toolbars/Palette.h"
#include "dialogs/layout/SpacingDlg.h"
#include "host/settings/PropertiesOwner.h"
#include "images/ImageFiles.h"
#include "images/RasterImage.h"
#include "platform/dlg/MessageBox.h"
#include "platform/docview/FrameWnd.h"
#include "platform/docview/SplitterWnd.h"
#include "platform/gdi/DC.h"
#include "tests/app/ModalTestSupport.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/render/EngravedScore.h"
#include "tests/support/TempDir.h"
#include "tests/view/ScannedScoreFixtures.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/NoteEntryPreview.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"
#include "view/Velmora4ViewCommands.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <cmath>
#include <cstdlib>

using vl::test::EngravedScore;
using vl::test::fillPages;
using vl::test::ProgramSettings;
using SingleWindow = vl::test::ScoreWindow;

namespace {

// A frame whose client is a static splitter of two score views: side by side (columns) or one above
// the other (rows). Pane 0 is the image pane.
class SplitFrame : public CFrameWnd
{
public:
    explicit SplitFrame(bool columns) : m_columns(columns) {}
    CSplitterWnd split;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override
    {
        const int rows = m_columns ? 1 : 2, cols = m_columns ? 2 : 1;
        return split.CreateStatic(this, rows, cols) &&
               split.CreateView(0, 0, RUNTIME_CLASS(CVelmora4View), CSize(200, 200), context) &&
               split.CreateView(m_columns ? 0 : 1, m_columns ? 1 : 0, RUNTIME_CLASS(CVelmora4View),
                                CSize(200, 200), context);
    }

private:
    bool m_columns;
};

struct SplitWindow
{
    SplitWindow(CDocument* document, bool columns)
    {
        document->m_bAutoDelete = FALSE;
        CCreateContext context;
        context.m_pCurrentDoc = document;
        frame = new SplitFrame(columns);
        frame->Create(nullptr, "Split", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 500), nullptr, nullptr, 0,
                      &context);
        frame->ShowWindow(SW_SHOW);
        frame->widget()->resize(600, 500);
        QCoreApplication::processEvents();
        image = dynamic_cast<CVelmora4View*>(frame->split.GetPane(0, 0));
        score =
            dynamic_cast<CVelmora4View*>(columns ? frame->split.GetPane(0, 1) : frame->split.GetPane(1, 0));
        if (image && score) {
            image->SetPane(2, 0);
            score->SetPane(2, 1);
        }
    }
    ~SplitWindow()
    {
        frame->DestroyWindow();
        QCoreApplication::processEvents();
    }
    SplitFrame* frame = nullptr;
    CVelmora4View* image = nullptr;
    CVelmora4View* score = nullptr;
};

// Message boxes answered by the test, counted.
struct QuestionCounter
{
    explicit QuestionCounter(int answer)
    {
        vl::setMessageBoxHook([this, answer](const vl::MessageBoxRequest& request) {
            ++asked;
            text = request.text;
            return answer;
        });
    }
    ~QuestionCounter() { vl::setMessageBoxHook({}); }
    int asked = 0;
    CString text;
};

} // namespace

TEST(ScoreViewWindow, AFreshViewOpensAtOneHundredPercent)
{
    ProgramSettings program;
    EngravedScore s(1, 4);
    fillPages(s);
    SingleWindow window(&s.document);
    CVelmora4View* view = window.view;
    ASSERT_NE(view, nullptr);
    view->OnInitialUpdate();
    EXPECT_EQ(std::ceil(view->GetZoomPercent() - 1e-9), 100.0);
    ASSERT_NE(view->GetCursor(), nullptr);
    EXPECT_EQ(view->GetCursor()->GetZoom(), view->GetZoom());
    // The scroll size is the canvas and a quarter of the window on each axis.
    CRect client;
    view->GetClientRect(&client);
    const CSize canvas = view->GetCursor()->GetPageSizePixels();
    EXPECT_EQ(view->GetDocSize(), CSize(canvas.cx + client.Width() / 4, canvas.cy + client.Height() / 4));
    // The paint covers the window: no erasing.
    EXPECT_EQ(view->SendMessage(WM_ERASEBKGND, 0, 0), 1);
}

TEST(ScoreViewWindow, PaneRulesOfTwoViewsInASplitter)
{
    EngravedScore s(1, 4);
    fillPages(s);
    for (bool columns : {false, true}) {
        SplitWindow window(&s.document, columns);
        ASSERT_NE(window.image, nullptr);
        ASSERT_NE(window.score, nullptr);
        EXPECT_EQ(window.image->GetSplitOrientation(), columns ? 1 : 0);
        EXPECT_EQ(window.image->GetCompanionPane(), window.score);
        EXPECT_EQ(window.score->GetCompanionPane(), window.image);
        EXPECT_TRUE(window.image->IsImagePane());
        EXPECT_FALSE(window.score->IsImagePane());
        // The image pane takes its companion's zoom.
        window.score->OnInitialUpdate();
        const double zoom = window.score->GetZoom() * 2;
        window.score->SetZoom(zoom);
        window.image->OnInitialUpdate();
        EXPECT_DOUBLE_EQ(window.image->GetZoom(), zoom);
        // Hint 3: the image pane makes a window slot per part image again.
        window.image->OnUpdate(nullptr, CVelmora4View::kHintPageImages, nullptr);
        EXPECT_EQ(window.image->GetCursor()->GetPartImageWindows().size(), 1u);
        EXPECT_TRUE(window.score->GetCursor()->GetPartImageWindows().empty());
    }
    // One pane alone is its own companion; collapsing the split leaves the score pane alone.
    SplitWindow window(&s.document, false);
    CVelmora4View::CollapseSplit(&window.frame->split);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.frame->split.GetPane(0, 0), nullptr);
    EXPECT_EQ(window.score->GetPaneCount(), 1);
    EXPECT_FALSE(window.score->IsImagePane());
    EXPECT_EQ(window.score->GetCompanionPane(), window.score);
    window.image = nullptr;
}

namespace {

// Pixels darker than mid grey inside the rectangle of the picture.
int darkPixels(const QImage& image, const CRect& r)
{
    int dark = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, image.height()); ++y)
        for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, image.width()); ++x)
            dark += qGray(image.pixel(x, y)) < 96;
    return dark;
}

} // namespace

TEST(ScoreViewWindow, TheImagePaneShowsTheScannedPagesWithRulersAndNoOverlays)
{
    vl::test::TempDir dir;
    vl::test::writeScannedPage(dir.file("scan.tif"));
    EngravedScore s(1, 4);
    fillPages(s);
    ASSERT_TRUE(s.part->GetImages().SetImage(0, dir.file("scan.tif").c_str(), 0));
    SplitWindow window(&s.document, false);
    ASSERT_NE(window.image, nullptr);
    window.score->OnInitialUpdate();
    window.image->OnInitialUpdate();
    window.image->OnUpdate(nullptr, CVelmora4View::kHintPageImages, nullptr);
    CScoreCursor* cursor = window.image->GetCursor();
    ASSERT_NE(cursor, nullptr);
    ASSERT_EQ(cursor->GetPartImageWindows().size(), 1u);
    ASSERT_EQ(cursor->GetPartImageWindows()[0].size(), 1u);
    EXPECT_EQ(cursor->GetPartImageWindows()[0][0], nullptr) << "made on first use";

    QSize shownSize;
    for (double factor : {1.0, 2.0}) {
        window.image->SetZoomFactor(factor);
        window.image->ScrollToPixels(0, 0);
        const QImage shown = vl::test::ScoreWindow::paintView(window.image);
        ASSERT_FALSE(shown.isNull());
        shownSize = shown.size();
        if (const char* out = std::getenv("VELMORA_TEST_PICTURES"))
            shown.save(QString("%1/image-pane-%2.png").arg(out).arg(factor));
        EXPECT_NE(cursor->GetPartImageWindows()[0][0], nullptr);
        // The page's corner in the window: right of and below the ruler bands, at the scroll position.
        const CScoreDrawContext& context = cursor->GetDrawContext();
        const CRect sheet = context.GetPageRectWithGap(0);
        const CPoint scroll = window.image->GetScrollPosition();
        const int left = sheet.left - scroll.x + window.image->GetLeftBand();
        const int top = sheet.top - scroll.y + window.image->GetTopBand();
        const double inch = 9144.0 * context.GetZoom() / 100.0;
        auto at = [&](double x, double y) { return CPoint(left + int(x * inch), top + int(y * inch)); };
        // The block of ink where the scan has it, and nothing dark elsewhere on the sheet's first inch
        // and a half: no staff lines, no notes.
        const CPoint ink = at(1.0, 0.75);
        ASSERT_LT(ink.y, shown.height());
        EXPECT_LT(qGray(shown.pixel(ink.x, ink.y)), 64) << factor;
        const CPoint paper = at(0.25, 1.25);
        EXPECT_GT(qGray(shown.pixel(paper.x, paper.y)), 160) << factor;
        EXPECT_NE(shown.pixel(paper.x, paper.y) & 0xffffff, 0xccccccu) << "the sheet, not the desk";
        const CPoint a = at(0.05, 0.05), b = at(1.6, 1.6);
        const int inkPixels = int(inch) * int(inch / 2);
        const int dark = darkPixels(shown, CRect(a.x, a.y, b.x, std::min<int>(b.y, shown.height())));
        EXPECT_NEAR(dark, inkPixels, inkPixels / 10) << factor;
        // The rulers are drawn in their bands.
        EXPECT_NE(shown.pixel(150, 10) & 0xffffff, 0xccccccu);
        EXPECT_NE(shown.pixel(10, 100) & 0xffffff, 0xccccccu);
    }
    // The score drawn by the same cursor has music in that place.
    QImage music(shownSize, QImage::Format_RGB32);
    music.fill(QColor(204, 204, 204));
    CDC dc;
    dc.attachImage(&music);
    const CPoint origin = window.image->GetScrollPosition();
    dc.SetViewportOrg(-origin.x, -origin.y);
    CRect area(0, 0, music.width(), music.height());
    area.OffsetRect(origin.x, origin.y);
    cursor->Draw(&dc, &area);
    dc.detachImage();
    EXPECT_GT(darkPixels(music, CRect(0, 0, music.width(), music.height())), 200);

    // No overlays in the image pane: a band on its cursor is not drawn.
    const QImage before = vl::test::ScoreWindow::paintView(window.image);
    const CPoint scroll = window.image->GetScrollPosition();
    ViewPoint p, q;
    ViewPointFromDevice(p, CPoint(scroll.x + 30, scroll.y + 30), cursor->GetZoom());
    ViewPointFromDevice(q, CPoint(scroll.x + 150, scroll.y + 120), cursor->GetZoom());
    cursor->BeginSelectionRect(p);
    cursor->GetSelectionRect()->SetCurrent(q);
    EXPECT_EQ(vl::test::ScoreWindow::paintView(window.image), before);
}

TEST(ScoreViewWindow, ZoomAndScrollRepeatOnceInTheCompanion)
{
    EngravedScore s(2, 20);
    fillPages(s);
    for (bool columns : {false, true}) {
        SplitWindow window(&s.document, columns);
        ASSERT_NE(window.image, nullptr);
        window.score->OnInitialUpdate();
        window.image->OnInitialUpdate();
        const double zoom = window.score->GetZoom() * 1.5;
        window.score->ZoomAt(zoom, 20000, 20000, 0, true);
        EXPECT_DOUBLE_EQ(window.score->GetZoom(), zoom);
        EXPECT_DOUBLE_EQ(window.image->GetZoom(), zoom);
        // Without propagation only the pane itself.
        window.image->ZoomAt(zoom * 2, 20000, 20000, 0, false);
        EXPECT_DOUBLE_EQ(window.score->GetZoom(), zoom);
        window.score->ZoomAt(zoom, 20000, 20000, 0, true);
        window.score->ScrollToPixels(0, 0);
        window.image->ScrollToPixels(0, 0);
        window.score->CenterOn(300, 400, 2, true);
        EXPECT_EQ(window.image->GetScrollPosition(), window.score->GetScrollPosition());

        // Along the split both panes scroll; across it only the pane itself.
        window.score->ScrollToPixels(0, 0);
        window.image->ScrollToPixels(0, 0);
        window.score->SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
        window.score->SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
        const CPoint moved = window.score->GetScrollPosition();
        const CPoint other = window.image->GetScrollPosition();
        ASSERT_GT(moved.x, 0);
        ASSERT_GT(moved.y, 0);
        if (columns)
            EXPECT_EQ(other, CPoint(moved.x, 0));
        else
            EXPECT_EQ(other, CPoint(0, moved.y));
        // The wheel scrolls both panes once.
        window.score->ScrollToPixels(0, 0);
        window.image->ScrollToPixels(0, 0);
        window.score->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
        EXPECT_GT(window.score->GetScrollPosition().y, 0);
        EXPECT_EQ(window.image->GetScrollPosition().y, window.score->GetScrollPosition().y);
        EXPECT_TRUE(window.score->GetCursor()->GetNoteEntryPreview().IsEnabled());
    }
}

TEST(ScoreViewWindow, ReleasingShiftEndsOnlyTheTemporaryMode)
{
    EngravedScore s(1, 2);
    fillPages(s);
    SingleWindow window(&s.document);
    ASSERT_NE(window.view, nullptr);
    CPalette& palette = CPalette::Instance();
    palette.Reset();
    palette.SelectTool(16403);
    palette.SetFlags(CPalette::kExclusiveModes, CPalette::kModeInsert);
    palette.SaveToolSnapshot();
    // Shift turned nudge mode on for the while it is held.
    palette.SetFlags(CPalette::kExclusiveModes | CPalette::kModeShiftTools,
                     CPalette::kModeNudge | CPalette::kModeShiftTools);
    palette.ClearToolChecks(true);
    window.view->SendMessage(WM_KEYUP, VK_SHIFT, 0);
    EXPECT_EQ(palette.GetMode() & CPalette::kModeShiftTools, 0u);
    EXPECT_EQ(palette.GetMode() & CPalette::kExclusiveModes, CPalette::kModeInsert);
    EXPECT_TRUE(palette.IsChecked(16403));
    // Without the temporary mode a release changes nothing.
    palette.SetFlags(CPalette::kExclusiveModes, CPalette::kModeNudge);
    const std::uint32_t before = palette.GetMode();
    window.view->SendMessage(WM_KEYUP, VK_SHIFT, 0);
    window.view->SendMessage(WM_KEYUP, 'A', 0);
    EXPECT_EQ(palette.GetMode(), before);
    palette.Reset();
}

TEST(ScoreViewWindow, StartupTimerWaitsForTheDocumentAndAsksOnce)
{
    EngravedScore s(1, 2);
    fillPages(s);
    SingleWindow window(&s.document);
    ASSERT_NE(window.view, nullptr);
    QuestionCounter questions(IDNO);
    s.document.SetRetrieved(true);
    s.document.SetReady(false);
    for (int tick = 0; tick < 3; ++tick)
        window.view->SendMessage(WM_TIMER, CVelmora4View::kStartupTimer, 0);
    EXPECT_EQ(questions.asked, 0);
    s.document.SetReady(true);
    window.view->SendMessage(WM_TIMER, CVelmora4View::kStartupTimer, 0);
    EXPECT_EQ(questions.asked, 1);
    EXPECT_NE(std::string(questions.text.c_str()).find("retrieved file"), std::string::npos);
    EXPECT_FALSE(s.document.IsRetrieved());
    window.view->SendMessage(WM_TIMER, CVelmora4View::kStartupTimer, 0);
    EXPECT_EQ(questions.asked, 1);

    // The image pane never asks.
    s.document.SetRetrieved(true);
    window.view->SetPane(2, 0);
    window.view->SendMessage(WM_TIMER, CVelmora4View::kStartupTimer, 0);
    EXPECT_EQ(questions.asked, 1);
    EXPECT_TRUE(s.document.IsRetrieved());
}

TEST(ScoreViewWindow, ALayoutCommandFromTheImagePaneIsCarriedOutByTheScorePane)
{
    ProgramSettings settings;
    EngravedScore s(2, 4);
    fillPages(s);
    SplitWindow window(&s.document, false);
    ASSERT_TRUE(window.image && window.score);
    window.score->OnInitialUpdate();
    window.image->OnInitialUpdate();
    bool scoreSpacing = false, imageSpacing = true;
    vl::test::whenDialogShown([&](CDialog& dialog) {
        scoreSpacing = window.score->GetCursor()->IsStaffSpacingMode();
        imageSpacing = window.image->GetCursor()->IsStaffSpacingMode();
        EXPECT_NE(dynamic_cast<CENFSpacingDlg*>(&dialog), nullptr);
        dialog.EndDialog(IDCANCEL);
    });
    window.image->SendMessage(WM_COMMAND, vl::viewcmd::kStaffSpacing, 0);
    EXPECT_TRUE(scoreSpacing);
    EXPECT_FALSE(imageSpacing);
    EXPECT_FALSE(window.score->GetCursor()->IsStaffSpacingMode());
}
