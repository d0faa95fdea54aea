// The band gestures of the select and zoom tools in a score window, through the cursor's presses, moves
// and releases: the drag each press starts, and what its release makes of the band.

#include "view/SelectionBandDrag.h"

#include "app/toolbars/Palette.h"
#include "score/Measure.h"
#include "score/ScoreSelection.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/ScoreCursor.h"
#include "view/Velmora4View.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Kind = vl::view::SelectionBandDrag::Kind;

class SelectionBandDrags : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vl::test::fillPages(s);
        window = std::make_unique<vl::test::ScoreWindow>(&s.document);
        ASSERT_NE(window->view, nullptr);
        window->view->OnInitialUpdate();
        cursor = window->view->GetCursor();
        ASSERT_NE(cursor, nullptr);
    }
    void TearDown() override
    {
        window.reset();
        CPalette::Instance().Reset();
    }

    static void mode(std::uint32_t bit)
    {
        CPalette& palette = CPalette::Instance();
        palette.ClearToolChecks(true);
        palette.SetFlags(CPalette::kExclusiveModes, bit);
    }
    // The press point (score area pixels: the window's scroll added, its bands taken off) of a measure
    // position and staff step of a row of the first line.
    CPoint pointAt(int staff, int system, std::uint32_t position, int step)
    {
        CVelmora4View* view = window->view;
        const CPoint p = vl::test::windowPointAt(view, cursor->GetLine()->GetRow(staff),
                                                 s.measure(staff, system), position, step);
        return p + view->GetScrollPosition() - CSize(view->GetLeftBand(), view->GetTopBand());
    }
    // A band from the first row's first bar to the second row's second bar, pressed with either button,
    // moved over and released.
    void dragBand(bool right)
    {
        const CPoint from = pointAt(0, 0, 2000, 10), to = pointAt(1, 1, 30000, -2);
        if (right)
            cursor->OnRButtonDown(from.x, from.y, MK_RBUTTON);
        else
            cursor->OnLButtonDown(from.x, from.y, MK_LBUTTON);
        pressKind = cursor->GetDragKind();
        bandAfterPress = cursor->GetSelectionRect() != nullptr;
        EXPECT_FALSE(cursor->OnMouseMove(to.x, to.y, right ? MK_RBUTTON : MK_LBUTTON))
            << "a band asks no update";
        if (right)
            cursor->EndInteraction(to);
        else
            cursor->OnLButtonUp();
    }

    vl::test::ProgramSettings program;
    vl::test::EngravedScore s{2, 4};
    std::unique_ptr<vl::test::ScoreWindow> window;
    CScoreCursor* cursor = nullptr;
    int pressKind = 0;
    bool bandAfterPress = false;
};

} // namespace

// A select band, left or right, ends with the band gone and a selection that keeps the band's corners.
TEST_F(SelectionBandDrags, ASelectBandLeavesItsSelectionWithoutTheBand)
{
    for (const bool right : {false, true}) {
        mode(CPalette::kModeSelect);
        dragBand(right);
        EXPECT_EQ(pressKind, static_cast<int>(right ? Kind::extend : Kind::select)) << right;
        EXPECT_TRUE(bandAfterPress) << right;
        EXPECT_EQ(cursor->GetDragKind(), 0) << right;
        EXPECT_EQ(cursor->GetSelectionRect(), nullptr) << right;
        CScoreSelection* selection = cursor->GetSelection();
        ASSERT_NE(selection, nullptr) << right;
        EXPECT_EQ(selection->GetBand(), nullptr) << right;
        const RECT corners = selection->GetBandCorners();
        EXPECT_LT(corners.left, corners.right) << right;
        // The left band takes the notes through the palette's filter, the right one the four bars it covers.
        EXPECT_FALSE(selection->IsEmpty()) << right;
        EXPECT_EQ(selection->GetMeasures().size(), right ? 4u : 0u);
    }
}

// The left zoom band zooms into the band; the right zoom press draws none and zooms out about the point of
// its release.
TEST_F(SelectionBandDrags, TheZoomBandZoomsInAndTheRightZoomPressOut)
{
    mode(CPalette::kModeZoom);
    const double before = window->view->GetZoom();
    dragBand(false);
    EXPECT_EQ(pressKind, static_cast<int>(Kind::zoomIn));
    EXPECT_TRUE(bandAfterPress);
    EXPECT_GT(window->view->GetZoom(), before);
    EXPECT_EQ(cursor->GetDragKind(), 0);
    EXPECT_EQ(cursor->GetSelectionRect(), nullptr);

    const double in = window->view->GetZoom();
    dragBand(true);
    EXPECT_EQ(pressKind, static_cast<int>(Kind::zoomOut));
    EXPECT_FALSE(bandAfterPress);
    EXPECT_NEAR(window->view->GetZoom(), in * 0.7071067811865475, 1e-9);
    EXPECT_EQ(cursor->GetDragKind(), 0);
}

// A release asks the views to update only when it ends a band: a note-entry press has done its work.
TEST_F(SelectionBandDrags, OnlyAReleaseThatEndsABandAsksForAnUpdate)
{
    struct Case
    {
        std::uint32_t mode;
        bool update;
    };
    for (const Case& c : {Case{CPalette::kModeSelect, true}, Case{CPalette::kModeInsert, false}}) {
        mode(c.mode);
        const CPoint at = pointAt(0, 0, 2000, 10);
        cursor->OnLButtonDown(at.x, at.y, MK_LBUTTON);
        EXPECT_EQ(cursor->OnLButtonUp(), c.update) << c.mode;
    }
}
