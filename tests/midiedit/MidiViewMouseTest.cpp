// The mouse in the overview, driven by mouse messages in an offscreen window: hover and cursors, clicks
// that select and set the time cursor, zoom bands, resizing, auto-scrolling and the header column.

#include "app/toolbars/Palette.h"
#include "midiedit/MidiMeasureRect.h"
#include "midiedit/MidiRect.h"
#include "platform/wnd/Cursor.h"
#include "tests/midiedit/MidiViewFixture.h"

#include <gtest/gtest.h>

using vl::test::MidiWindow;
using vl::test::SongDocument;

namespace {
// The palette's zoom mode for the test's lifetime.
struct ZoomMode
{
    ZoomMode() { CPalette::Instance().SetFlags(CPalette::kExclusiveModes, CPalette::kModeZoom); }
    ~ZoomMode() { CPalette::Instance().SetFlags(CPalette::kExclusiveModes, 0); }
};
} // namespace

TEST(MidiViewMouse, CursorNearTheRulerEdge)
{
    SongDocument s(1, 2, 4);
    MidiWindow w(s.doc);
    const struct
    {
        CPoint point;
        LPCTSTR cursor;
        int rowBoundary;
    } cases[] = {
        {{200, 18}, IDC_SIZENS, 0},  // 2 pixels above the ruler's bottom edge
        {{200, 21}, IDC_ARROW, -1},  // 1 pixel below it, over the grid
        {{20, 21}, IDC_SIZENS, 0},   // 1 pixel below it, in the header column
        {{20, 84}, IDC_SIZENS, 1},   // the first row's bottom
        {{20, 50}, IDC_ARROW, -1},   // inside the first row's title
    };
    for (const auto& c : cases) {
        EXPECT_EQ(w.view->HoverAt(c.point), c.cursor) << c.point.x << "," << c.point.y;
        EXPECT_EQ(w.view->GetRowBoundary(), c.rowBoundary) << c.point.x << "," << c.point.y;
    }
    EXPECT_EQ(w.view->HoverAt(CPoint(50, 100)), IDC_SIZEWE);
    EXPECT_EQ(w.view->GetColumnBoundary(), 0);
    EXPECT_EQ(w.view->HoverAt(CPoint(170, 10)), IDC_SIZEWE); // the first cell's right edge in the ruler
    EXPECT_EQ(w.view->GetColumnBoundary(), 1);
}

TEST(MidiViewMouse, HoverLightsTheNoteAndShowsItsName)
{
    SongDocument s(1, 1, 1);
    s.note(1, 120, 64, 120);
    MidiWindow w(s.doc);
    const CMidiRect* bar = w.view->GetRows()[1].front().GetRects()[0];
    const CRect r = w.view->LogicalRectToClient(bar->GetViewRect());
    w.view->HoverAt(r.CenterPoint());
    EXPECT_EQ(w.view->GetHotRect(), bar);
    EXPECT_EQ(bar->GetHighlightCount(), 1);
    EXPECT_EQ(w.view->GetToolTipText(), CString("E-5"));
    w.view->HoverAt(CPoint(r.right + 20, r.CenterPoint().y));
    EXPECT_EQ(w.view->GetHotRect(), nullptr);
    EXPECT_EQ(bar->GetHighlightCount(), 0);
}

TEST(MidiViewMouse, AClickSelectsInTheEditLayerAndMovesTheCursor)
{
    SongDocument s(1, 1, 2);
    CMidiNote* note = s.note(1, 130, 64, 120);
    MidiWindow w(s.doc);
    const struct
    {
        int layer;
        bool selected;
        int cursor;
    } cases[] = {{CMidiView::kEditLayer, true, 120}, {CMidiView::kPlaybackLayer, false, 180}};
    for (const auto& c : cases) {
        s.song->DeselectAll(true);
        w.view->SetLayerMode(c.layer);
        w.view->OnUpdate(nullptr, 0, nullptr);
        const CRect r = w.view->LogicalRectToClient(note->FindViewItem(w.view) ? dynamic_cast<CMidiRect*>(
                                                                                      note->FindViewItem(w.view))
                                                                                      ->GetViewRect()
                                                                                : CRect());
        const CPoint p(r.left + 15, r.CenterPoint().y); // tick 130 + 60 = 190
        w.post(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        w.post(WM_LBUTTONUP, p.x, p.y);
        EXPECT_EQ(note->IsSelected(), c.selected) << c.layer;
        // Snapped to eighths: the note's start in the edit layer, the click's time in the playback layer.
        EXPECT_EQ(s.song->GetCursorTime(), c.cursor) << c.layer;
    }
}

TEST(MidiViewMouse, ZoomBandsAndClicks)
{
    SongDocument s(1, 2, 8);
    MidiWindow w(s.doc);
    ZoomMode zoom;
    // A 4 x 40 band is a click: zoom in by 1.5.
    w.post(WM_LBUTTONDOWN, 100, 60, MK_LBUTTON);
    w.post(WM_MOUSEMOVE, 104, 100, MK_LBUTTON);
    w.post(WM_LBUTTONUP, 104, 100);
    EXPECT_DOUBLE_EQ(w.view->GetZoomX(), 0.375);
    EXPECT_DOUBLE_EQ(w.view->GetZoomY(), 0.375);
    // A right click zooms out by 2/3; in the ruler zoom y stays.
    w.post(WM_RBUTTONUP, 100, 10);
    EXPECT_DOUBLE_EQ(w.view->GetZoomX(), 0.25);
    EXPECT_DOUBLE_EQ(w.view->GetZoomY(), 0.375);
}

TEST(MidiViewMouse, ResizingTheHeaderAndTheRows)
{
    SongDocument s(1, 3, 4);
    MidiWindow w(s.doc);
    w.view->HoverAt(CPoint(50, 100));
    w.post(WM_LBUTTONDOWN, 50, 100, MK_LBUTTON);
    w.post(WM_MOUSEMOVE, 2, 100, MK_LBUTTON);
    w.post(WM_LBUTTONUP, 2, 100);
    EXPECT_EQ(w.view->GetHeaderWidth(), 5);

    // The bottom of the second shown row, 64 pixels down: rows of 256 units at zoom 0.25 grow to 0.375.
    const int bottom = w.view->GetRulerHeight() + 128;
    w.view->HoverAt(CPoint(3, bottom));
    ASSERT_EQ(w.view->GetRowBoundary(), 2);
    w.post(WM_LBUTTONDOWN, 3, bottom, MK_LBUTTON);
    w.post(WM_MOUSEMOVE, 3, bottom + 64, MK_LBUTTON);
    w.post(WM_LBUTTONUP, 3, bottom + 64);
    EXPECT_DOUBLE_EQ(w.view->GetZoomY(), 0.375);
}

TEST(MidiViewMouse, AResizeOfARowOfNoHeightKeepsTheZoom)
{
    SongDocument s(1, 1, 1);
    MidiWindow w(s.doc);
    w.view->ResizeRows(w.view->GetFirstRow() - 1, 100);
    EXPECT_DOUBLE_EQ(w.view->GetZoomY(), 0.25);
}

TEST(MidiViewMouse, ABandLeftOfTheGridScrollsFivePixelsATick)
{
    SongDocument s(1, 1, 40);
    MidiWindow w(s.doc);
    w.view->ScrollToPixels(100, 0);
    // Sent, not posted: the auto-scroll timer must not run between the steps.
    w.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 100));
    w.view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 100));
    EXPECT_EQ(w.view->GetScrollPosition().x, 95);
    w.view->SendMessage(WM_TIMER, CMidiViewBase::kAutoScrollTimer, 0);
    EXPECT_EQ(w.view->GetScrollPosition().x, 90);
    for (int i = 0; i < 30; ++i)
        w.view->SendMessage(WM_TIMER, CMidiViewBase::kAutoScrollTimer, 0);
    EXPECT_EQ(w.view->GetScrollPosition().x, 0);
    w.view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(40, 100));
}

TEST(MidiViewMouse, AHeaderClickSelectsTheTrackAlone)
{
    SongDocument s(1, 2, 2);
    MidiWindow w(s.doc);
    s.part()->GetTrack(1)->SelectAll(true);
    w.post(WM_LBUTTONUP, 20, w.view->GetRulerHeight() + 64 + 32); // the second shown row: track 2
    EXPECT_FALSE(s.part()->GetTrack(1)->IsSelected());
    EXPECT_TRUE(s.part()->GetTrack(2)->IsSelected());
    EXPECT_EQ(w.view->GetSelectedTrack(), s.part()->GetTrack(2));
}
