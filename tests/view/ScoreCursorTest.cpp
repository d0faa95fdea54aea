// The score cursor: indices re-resolved after the layout moved, clamped to what is left, nothing stale
// after a failed refresh or a pool growth, the view queries, the zoom, and how it paints. The band's
// auto-scroll runs against a real score view in a frame.

#include "view/ScoreCursor.h"
#include "app/settings/ProgramCatalogue.h"
#include "elements/HitAreaPool.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/docview/FrameWnd.h"
#include "platform/gdi/DC.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPools.h"
#include "score/layout/LineStaff.h"
#include "tests/render/EngravedScore.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/Velmora4View.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QWidget>

using vl::test::EngravedScore;
using vl::test::fillPages;

// Drives a cursor over engraved scores and a real view, and checks what it resolves, paints and
// scrolls. Setting indices or the zoom does not resolve anything; a refresh turns the indices into
// page, line and row pointers and records the layout generation they belong to. When the score's
// layout has moved on, the next resolving query does this again and clamps the indices. The band
// and scroll tests work in device pixels, where a place in the window plus the scroll position
// gives the device position.
TEST(ScoreCursor, RefreshClampsIndicesToTheLayoutLeft)
{
    EngravedScore s(4, 60);
    fillPages(s);
    CScore* score = s.document.GetScore();
    ASSERT_GE(score->GetPageCount(), 2);
    CScoreCursor cursor(score);
    // The page is valid, but line and row are far too large. Each is cut to the last one there is:
    // with four rows, 1000 becomes 3.
    cursor.SetIndices(score->GetPageCount() - 1, 1000, 1000);
    ASSERT_TRUE(cursor.Refresh());
    EXPECT_EQ(cursor.GetPageIndex(), score->GetPageCount() - 1);
    const CLayoutPage* last = score->GetPage(cursor.GetPageIndex());
    EXPECT_EQ(cursor.GetCursorPage(), last);
    EXPECT_EQ(cursor.GetLineIndex(), last->GetLineCount() - 1);
    EXPECT_EQ(cursor.GetCursorLine(), last->GetLine(cursor.GetLineIndex()));
    EXPECT_EQ(cursor.GetRowIndex(), 3);
    EXPECT_EQ(cursor.GetCursorRow(), cursor.GetCursorLine()->GetRow(3));
    // Equal generations mean that the stored pointers belong to the present layout.
    EXPECT_EQ(cursor.GetLayoutGeneration(), score->GetLayoutGeneration());
    EXPECT_EQ(cursor.GetPart(), s.part);
    EXPECT_EQ(cursor.GetPartPageCount(), s.part->GetPageCount());
    EXPECT_EQ(cursor.GetPageNumber(), last->GetPageNumber());

    // One line for everything: the last page is gone and the cursor lands on what is left.
    score->SetPageViewMode(CScore::kOneLine);
    // Reads the stored index before anything resolves it: the old page number is now past the end.
    // GetCurrentLine then refreshes, and the checks after it see the clamped index.
    ASSERT_LT(score->GetPageCount(), cursor.GetPageIndex() + 1);
    EXPECT_EQ(cursor.GetCurrentLine(),
              score->GetPage(score->GetPageCount() - 1)->GetLine(cursor.GetLineIndex()));
    EXPECT_EQ(cursor.GetPageIndex(), score->GetPageCount() - 1);
    EXPECT_EQ(cursor.GetCursorPage(), score->GetPage(cursor.GetPageIndex()));
    EXPECT_LT(cursor.GetLineIndex(), cursor.GetCursorPage()->GetLineCount());
}

TEST(ScoreCursor, ALineWithoutRowsGivesNoRow)
{
    EngravedScore s(1, 2);
    s.layOut();
    CScore* score = s.document.GetScore();
    ASSERT_GE(score->GetPageCount(), 1);
    CLayoutPage* page = score->GetPage(0);
    // A line without systems has no rows.
    auto empty = std::make_unique<CLayoutLine>(&score->GetLayoutPools().staffBoxes);
    ASSERT_TRUE(page->AddLine(empty));
    // The line is found again through the page by its index, as the page has taken it over.
    const int last = page->GetLineCount() - 1;
    ASSERT_EQ(page->GetLine(last)->GetRowCount(), 0);
    CScoreCursor cursor(score);
    cursor.SetIndices(0, last, 2);
    // A line without rows is still a valid position, so the refresh succeeds. Row 2 is clamped to
    // the count less one, 0 - 1 = -1, and that index goes with a null row.
    ASSERT_TRUE(cursor.Refresh());
    EXPECT_EQ(cursor.GetCursorLine(), page->GetLine(last));
    EXPECT_EQ(cursor.GetCursorRow(), nullptr);
    EXPECT_EQ(cursor.GetRowIndex(), -1);
}

TEST(ScoreCursor, NothingStaleAfterAFailedRefresh)
{
    EngravedScore s(2, 4);
    fillPages(s);
    CScore* score = s.document.GetScore();
    CScoreCursor cursor(score);
    ASSERT_TRUE(cursor.Refresh());
    ASSERT_NE(cursor.GetCursorPage(), nullptr);
    // The pages go; a refresh that finds none must not keep pointers into them.
    s.part->ClearPages();
    score->CollectPages();
    // The new generation comes after the pages are gone and the score has collected its list
    // again, so the cursor sees that its pointers are out of date and resolves against the emptied
    // layout.
    score->AdvanceLayoutGeneration();
    EXPECT_FALSE(cursor.ResetPosition());
    EXPECT_EQ(cursor.GetCursorPage(), nullptr);
    EXPECT_EQ(cursor.GetCursorLine(), nullptr);
    EXPECT_EQ(cursor.GetCursorRow(), nullptr);
    EXPECT_EQ(cursor.GetPart(), nullptr);
    EXPECT_EQ(cursor.GetPageSize(), CSize(0, 0));
    EXPECT_EQ(cursor.GetPageOrigin(1), CPoint(0, 0));
    EXPECT_TRUE(cursor.GetPageLabel().IsEmpty());
    EXPECT_EQ(cursor.GetPartPageCount(), 0);
    EXPECT_EQ(cursor.GetCurrentLine(), nullptr);
    // Has to return without following the page pointer, which is null by now.
    cursor.RelayoutPageRows();
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(0xffffffff);
    CDC dc;
    ASSERT_TRUE(dc.attachImage(&image));
    cursor.Draw(&dc, nullptr); // nothing to draw, nothing touched
    dc.detachImage();
    // The image was filled with white, so a white centre shows that Draw left it alone.
    EXPECT_EQ(image.pixel(25, 25), 0xffffffffu);

    CScoreCursor empty(nullptr);
    EXPECT_FALSE(empty.Refresh());
    EXPECT_EQ(empty.GetPageSize(), CSize(0, 0));
}

TEST(ScoreCursor, TouchedAreaSurvivesPoolGrowthAndNotReuse)
{
    EngravedScore s(1, 2);
    fillPages(s);
    CScore* score = s.document.GetScore();
    CScoreCursor cursor(score);
    ASSERT_TRUE(cursor.Refresh());
    CLineStaff* row = s.part->GetPage(0)->GetLine(0)->GetRow(0);
    row->EnsureLaidOut();
    CHitAreaPool& pool = score->GetLayoutPools().areas;
    CLayoutArea* touched = nullptr;
    for (int index : row->GetAreas())
        if (CLayoutArea* area = pool.Get(index); area && area->m_owner)
            touched = area;
    ASSERT_NE(touched, nullptr);
    // The index is kept because the pointer is no longer valid once the pool has grown. From here
    // on the record is fetched from the pool each time.
    const int index = touched->m_index;
    cursor.SetTouchedArea(touched);
    pool.Grow(pool.GetCapacity() + 3000); // every record moves
    ASSERT_NE(cursor.GetTouchedArea(), nullptr);
    EXPECT_EQ(cursor.GetTouchedArea(), pool.Get(index));
    cursor.RedrawTouchedArea(); // marks through the live record (no view: no drawing)
    EXPECT_TRUE(pool.Get(index)->m_owner->IsHighlighted());
    // Leaving does two things: it takes the highlight off the owner and forgets the area.
    cursor.OnMouseLeave();
    EXPECT_EQ(cursor.GetTouchedArea(), nullptr);
    EXPECT_FALSE(pool.Get(index)->m_owner->IsHighlighted());

    cursor.SetTouchedArea(pool.Get(index));
    // A released record may be handed out again for something else, so the cursor must stop
    // reporting it even though its index still exists.
    pool.Get(index)->Release();
    EXPECT_EQ(cursor.GetTouchedArea(), nullptr);
    // Every refresh forgets the touch.
    cursor.SetTouchedArea(pool.Get(row->GetAreas().front()));
    // Without a new generation the cursor could take its position as current and skip the refresh.
    score->AdvanceLayoutGeneration();
    ASSERT_TRUE(cursor.ResetPosition());
    EXPECT_EQ(cursor.GetTouchedArea(), nullptr);
}

TEST(ScoreCursor, ZoomForcesARefreshAndScalesTheCanvas)
{
    EngravedScore s(2, 8);
    fillPages(s);
    CScore* score = s.document.GetScore();
    CScoreCursor cursor(score);
    cursor.SetZoom(2.0);
    // Generation 0 marks the position as unresolved, so the next ResetPosition cannot be skipped
    // even though the layout has not changed.
    EXPECT_EQ(cursor.GetLayoutGeneration(), 0u);
    ASSERT_TRUE(cursor.ResetPosition());
    EXPECT_EQ(cursor.GetLayoutGeneration(), score->GetLayoutGeneration());
    CScoreDrawContext& context = cursor.GetDrawContext();
    // The zoom is a percentage, so 2.0 means a factor of 0.02: a canvas 36000 units wide gives 720
    // pixels. Fractions are cut off, not rounded.
    EXPECT_EQ(cursor.GetPageSizePixels(), CSize(static_cast<int>(context.GetCanvasWidth() * 0.02),
                                                static_cast<int>(context.GetCanvasHeight() * 0.02)));
    EXPECT_GT(cursor.GetPageSizePixels().cx, 0);
    cursor.SetZoom(2.0); // the same zoom still re-resolves
    EXPECT_EQ(cursor.GetLayoutGeneration(), 0u);
    // Not a number is refused and the old zoom stays; stored, it would spoil each size computed
    // from it.
    cursor.SetZoom(std::nan(""));
    EXPECT_EQ(cursor.GetZoom(), 2.0);
    EXPECT_EQ(cursor.GetPageSize(), s.part->GetPage(0)->GetPageSize());
    const CPoint origin = cursor.GetPageOrigin(0);
    const CPoint pixels = cursor.GetPageOrigin(1);
    // The argument chooses the unit: 0 gives the origin in layout units and 1 the same point
    // scaled to pixels.
    EXPECT_EQ(pixels, CPoint(static_cast<int>(origin.x * 0.02), static_cast<int>(origin.y * 0.02)));
}

TEST(ScoreCursor, DrawIsMonochromeWhenPrintingLikeWithoutPrintColours)
{
    EngravedScore s(1, 2);
    fillPages(s);
    IPropertiesOwner program;
    BuildProgramPreferences(program, 0);
    // The settings are held by address, so they are taken out again at the end of the test, before
    // this local object is destroyed.
    IPropertiesOwner::SetProgramSettings(&program);
    CScoreCursor cursor(s.document.GetScore());
    cursor.SetZoom(1.0);
    QImage image(400, 400, QImage::Format_RGB32);
    CDC dc;
    ASSERT_TRUE(dc.attachImage(&image));
    struct Case
    {
        bool printColours;
        bool export_;
        // Output is monochrome only when rendering for export with print colours off. The
        // preference alone changes nothing on screen, while clean output follows the export flag
        // alone.
        bool monochrome;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}, {true, false, false}};
    for (const Case& c : cases) {
        program.SetPrefBool(CScoreCursor::kPrefPrintColours, c.printColours);
        cursor.SetRenderingForExport(c.export_);
        cursor.Draw(&dc, nullptr);
        EXPECT_EQ(cursor.GetDrawContext().IsMonochrome(), c.monochrome) << c.printColours << c.export_;
        EXPECT_EQ(cursor.GetDrawContext().IsCleanOutput(), c.export_);
    }
    dc.detachImage();
    IPropertiesOwner::SetProgramSettings(nullptr);
}

TEST(ScoreCursor, BandOutsideTheWindowScrollsHalfTheDistancePerTick)
{
    vl::test::ScoreWindow window(nullptr, 400, 300);
    CVelmora4View* view = vl::test::scrolledView(window, {45, 100});
    ASSERT_NE(view, nullptr);
    CScoreCursor cursor(nullptr, nullptr, view);
    cursor.SetZoom(100.0);
    ViewPoint start;
    // The view is scrolled to 45, 100, so adding these to a window position gives the device
    // position: the band starts at 200, 50 in the window.
    ViewPointFromDevice(start, CPoint(45 + 200, 100 + 50), 100.0);
    cursor.BeginSelectionRect(start);
    cursor.ArmSelectionRect(true);
    // The mouse 30 pixels left of the window.
    ViewPoint& drag = cursor.GetDragPoint();
    // Only x lies outside, at -30; y is 60 inside the window, so the vertical scroll has to stay
    // at 100.
    ViewPointFromDevice(drag, CPoint(45 - 30, 100 + 60), 100.0);
    // Half of the 30 pixels is 15 per tick: 45 goes to 30, 15 and 0, then stays at 0, as the
    // scroll cannot go below it.
    const int expected[] = {30, 15, 0, 0};
    for (int position : expected) {
        cursor.OnTimer(CScoreCursor::kAutoScrollTimer);
        EXPECT_EQ(view->GetScrollPosition().x, position);
        EXPECT_EQ(view->GetScrollPosition().y, 100);
        // The drag point moves along with the scroll, from 15 to 0, -15 and -30. If it stood
        // still, the distance would shrink and the scrolling would slow down.
        EXPECT_EQ(drag.deviceX - view->GetScrollPosition().x, -30); // still outside
    }
    // The band's corner stays inside the window.
    EXPECT_EQ(cursor.GetSelectionRect()->GetCurrent().deviceX, 1);
    EXPECT_TRUE(view->GetSkipOverlays());
    cursor.OnTimer(7); // not the auto-scroll tick
    EXPECT_EQ(view->GetScrollPosition().x, 0);
}

TEST(ScoreCursor, ImagePaneGetsOneWindowSlotPerPartImage)
{
    vl::test::ScoreWindow window(nullptr, 400, 300);
    EngravedScore s(1, 2);
    CScoreCursor plain(s.document.GetScore(), nullptr, window.view);
    plain.SetZoom(1.0);
    EXPECT_TRUE(plain.GetPartImageWindows().empty());
    // The pane is switched before the second cursor is made and zoomed; the first one, made
    // earlier, has no image windows.
    window.view->SetPane(2, 0);
    CScoreCursor images(s.document.GetScore(), nullptr, window.view);
    images.SetZoom(1.0);
    // The outer list has one entry for the single part, and the inner one has a slot for each
    // image of that part.
    ASSERT_EQ(images.GetPartImageWindows().size(), 1u);
    EXPECT_EQ(static_cast<int>(images.GetPartImageWindows()[0].size()), s.part->GetImages().GetCount());
    window.view->SetPane(1, 0);
}

TEST(ScoreCursor, BandFramesAndSelectionMarksOnTheView)
{
    vl::test::ScoreWindow window(nullptr, 400, 300);
    CVelmora4View* view = window.view;
    ASSERT_NE(view, nullptr);
    view->SetScrollSizes(2000, 2000, 10, 10);
    // Paints at once, before the backing image is asked for.
    view->UpdateWindow();
    QImage* image = view->backingImage();
    ASSERT_NE(image, nullptr);
    image->fill(0xffffffff);
    // Copied before anything is drawn, so a pixel that differs from it carries ink from the band.
    const QImage blank = image->copy();
    // The window DC starts past the ruler bands.
    const int bx = view->GetLeftBand(), by = view->GetTopBand();
    CScoreCursor cursor(nullptr, nullptr, view);
    cursor.SetZoom(100.0);
    ViewPoint a;
    ViewPointFromDevice(a, CPoint(20, 20), 100.0);
    cursor.BeginSelectionRect(a);
    ViewPoint b;
    ViewPointFromDevice(b, CPoint(120, 90), 100.0);
    cursor.GetSelectionRect()->SetCurrent(b);
    // The first drawing after arming only draws.
    cursor.ArmSelectionRect(true);
    cursor.DrawSelectionRect();
    // The band runs from 20, 20 to 120, 90, so this point lies on its left side.
    EXPECT_NE(image->pixel(bx + 20, by + 50), blank.pixel(bx + 20, by + 50));
    // Moving it erases the old frame where the new one is not.
    ViewPoint c = b;
    c.deviceX = 160;
    // The right side moves from 120 to 160. At height 60, between the top at 20 and the bottom at
    // 90, the old side must be gone and the new one present.
    cursor.MoveSelectionRect(160, 90, c, CRect(0, 0, 300, 200));
    EXPECT_EQ(image->pixel(bx + 120, by + 60), blank.pixel(bx + 120, by + 60));
    auto inkedNear = [&](int x, int y) {
        // Allows three pixels either way, so the test does not depend on the exact column the side
        // is drawn in.
        for (int dx = -3; dx <= 3; ++dx)
            if (image->pixel(x + dx, y) != blank.pixel(x + dx, y))
                return true;
        return false;
    };
    EXPECT_TRUE(inkedNear(bx + 160, by + 60));
    EXPECT_FALSE(inkedNear(bx + 120, by + 60));
    EXPECT_NE(image->pixel(bx + 20, by + 50), blank.pixel(bx + 20, by + 50)); // the shared side stays

    // Selection marks go through the cursor.
    EngravedScore s(1, 2);
    fillPages(s);
    CScoreCursor scoreCursor(s.document.GetScore(), nullptr, view);
    scoreCursor.SetZoom(1.0);
    ASSERT_TRUE(scoreCursor.Refresh());
    CLineStaff* row = s.part->GetPage(0)->GetLine(0)->GetRow(0);
    row->EnsureLaidOut();
    CHitAreaPool& pool = s.document.GetScore()->GetLayoutPools().areas;
    CLayoutArea* area = nullptr;
    for (int index : row->GetAreas())
        if (CLayoutArea* candidate = pool.Get(index); candidate && candidate->m_owner)
            area = candidate;
    ASSERT_NE(area, nullptr);
    CScoreSelection selection;
    selection.AddArea(area);
    selection.AddMeasure(s.measure(0, 1));
    // The same call with true marks and with false unmarks, and it reaches both kinds of entry,
    // areas and measures.
    selection.Draw(scoreCursor, true);
    EXPECT_TRUE(area->m_owner->IsHighlighted());
    EXPECT_TRUE(s.measure(0, 1)->IsHighlighted());
    selection.Draw(scoreCursor, false);
    EXPECT_FALSE(area->m_owner->IsHighlighted());
    EXPECT_FALSE(s.measure(0, 1)->IsHighlighted());
    std::unique_ptr<CScoreSelection> copy = scoreCursor.CopySelection();
    ASSERT_NE(copy, nullptr);
    // The copy is of the cursor's own selection. The local one was never given to the cursor, so
    // the result is empty but not null.
    EXPECT_TRUE(copy->IsEmpty());
}

// A move through the score brings its line's first row to the window's corner; with the visible rectangle
// given, a line in sight moves nothing and one out of sight comes in a sixth of the room left below its top.
TEST(ScoreCursor, AMoveScrollsItsLineIntoView)
{
    vl::test::ScoreWindow window(nullptr, 400, 300);
    CVelmora4View* view = window.view;
    ASSERT_NE(view, nullptr);
    EngravedScore s(2, 60);
    fillPages(s);
    CScoreCursor cursor(s.document.GetScore(), nullptr, view);
    cursor.SetZoom(2.0);
    ASSERT_TRUE(cursor.Refresh());
    // The extra 1000 pixels each way leave room to scroll, so a line near the page's edge can
    // still reach the window's corner.
    view->SetScrollSizes(cursor.GetPageSizePixels().cx + 1000, cursor.GetPageSizePixels().cy + 1000, 10, 10);
    CScoreDrawContext& context = cursor.GetDrawContext();
    const auto topLeftOf = [&](const CLayoutLine* line, int row) {
        CPoint corner;
        context.GetStaffLeftTop(corner, line->GetRow(row));
        return corner;
    };
    cursor.GoTo(1, 2);
    const CLayoutLine* line = cursor.GetCursorLine();
    ASSERT_EQ(line, s.part->GetPage(1)->GetLine(0));
    EXPECT_EQ(view->GetScrollPosition(), topLeftOf(line, 0));
    // Scrolled to again with the window's own rectangle, the line standing at its corner stays there.
    CRect client;
    view->GetClientRect(&client);
    const CRect window0(view->GetScrollPosition(), client.Size());
    cursor.ScrollToLine(0, &window0);
    EXPECT_EQ(view->GetScrollPosition(), topLeftOf(line, 0));

    // In sight: the scroll stays.
    const CPoint before = view->GetScrollPosition();
    // A rectangle of 400 by 300 with the line's top 10 pixels below its upper edge, so the line
    // counts as in sight.
    CRect visible(before.x - 100, before.y - 10, before.x + 300, before.y + 290);
    cursor.ScrollToLine(0, &visible);
    EXPECT_EQ(view->GetScrollPosition(), before);
    // Out of sight below: the line's top a sixth of the spare height below the window's top.
    visible.OffsetRect(0, -2000);
    cursor.ScrollToLine(0, &visible);
    const CPoint top = topLeftOf(line, 0), bottomRow = topLeftOf(line, 1);
    // The line's height runs from the first row's top to the second row's top plus twice that
    // row's height, which leaves one staff height of room below.
    const int height = bottomRow.y + 2 * context.GetStaffHeight(line->GetRow(1)) - top.y;
    ASSERT_LT(height, visible.Height());
    // With a height of 120 in a window of 300, the spare 180 gives 30, so the scroll stops 30
    // pixels above the line's top. The assertion above keeps the spare height positive.
    EXPECT_EQ(view->GetScrollPosition().y, top.y - (visible.Height() - height) / 6);
}
