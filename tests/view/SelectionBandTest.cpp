// The rubber band: its corner kept inside the window, the auto-scroll tick's steps, and what the music
// under it selects as it moves and when it is committed, on a laid-out score without a window.

#include "view/SelectionBand.h"
#include "score/Measure.h"
#include "score/ScoreSelection.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/ScoreCursor.h"

#include <gtest/gtest.h>

using vl::view::SelectionBand;

TEST(SelectionBand, TheCornerStaysAPixelInsideTheWindow)
{
    const CRect client(0, 0, 400, 300);
    struct Case
    {
        int wx, wy;
        int deviceX, deviceY;
    } cases[] = {
        {200, 150, 200, 150}, {1, 1, 1, 1},         {-50, 150, 1, 150},
        {400, 150, 398, 150}, {200, 298, 200, 298}, {900, -20, 398, 1},
    };
    for (const Case& c : cases) {
        ViewPoint corner;
        ViewPointFromDevice(corner, POINT{c.wx, c.wy}, 50.0);
        SelectionBand::keepInside(c.wx, c.wy, corner, client, 50.0);
        EXPECT_EQ(corner.deviceX, c.deviceX) << c.wx << "," << c.wy;
        EXPECT_EQ(corner.deviceY, c.deviceY) << c.wx << "," << c.wy;
        EXPECT_EQ(corner.docX, DeviceToDoc(c.deviceX, 50.0));
    }
}

// Half the distance outside the window per tick, only where the view can still scroll that way; a pointer
// a pixel outside scrolls by nothing but still counts as a scroll.
TEST(SelectionBand, AutoScrollStepsHalfTheDistanceOutside)
{
    const CRect client(0, 0, 400, 300);
    const CSize limits(1000, 800);
    struct Case
    {
        CPoint pointer, scroll;
        bool horizontal, vertical;
        int dx, dy;
    } cases[] = {
        {{200, 150}, {100, 100}, false, false, 0, 0},    {{-40, 150}, {100, 100}, true, false, -20, 0},
        {{-40, 150}, {0, 100}, false, false, 0, 0},      {{440, 350}, {100, 100}, true, true, 20, 25},
        {{440, 350}, {1000, 800}, false, false, 0, 0},   {{200, -1}, {100, 100}, false, true, 0, 0},
        {{-100, -60}, {100, 100}, true, true, -50, -30},
    };
    for (const Case& c : cases) {
        const SelectionBand::Scroll step = SelectionBand::scrollToward(c.pointer, c.scroll, client, limits);
        EXPECT_EQ(step.horizontal, c.horizontal) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(step.vertical, c.vertical) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(step.dx, c.dx) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(step.dy, c.dy) << c.pointer.x << "," << c.pointer.y;
    }
}

namespace {

// Two staves of four bars laid out, a cursor without a window standing on them, and a band over the
// cursor's selection.
class SelectionBandScore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vl::test::fillPages(s);
        cursor.SetZoom(2.0);
        ASSERT_TRUE(cursor.Refresh());
    }

    ViewPoint devicePoint(int x, int y) const
    {
        ViewPoint point;
        ViewPointFromDevice(point, POINT{x, y}, 2.0);
        return point;
    }
    // The band from the canvas's corner to a point.
    void stretchTo(const ViewPoint& corner)
    {
        band.begin(devicePoint(0, 0));
        band.rect()->SetCurrent(corner);
    }
    ViewPoint farCorner() const
    {
        const CSize canvas = cursor.GetPageSizePixels();
        return devicePoint(canvas.cx, canvas.cy);
    }
    int highlightedMeasures()
    {
        int count = 0;
        for (int system = 0; system < 4; ++system)
            for (int staff = 0; staff < 2; ++staff)
                count += s.measure(staff, system)->IsHighlighted() ? 1 : 0;
        return count;
    }

    vl::test::EngravedScore s{2, 4};
    CScoreCursor cursor{s.document.GetScore()};
    std::unique_ptr<CScoreSelection> selection;
    SelectionBand band{cursor.GetDrawContext(), cursor, selection, nullptr};
};

} // namespace

// Stretched over the whole canvas the band takes every bar, marked as it comes in; pulled back to the
// canvas's corner the bars leave it unmarked. A commit keeps what the band holds, and an empty band
// leaves no selection.
TEST_F(SelectionBandScore, TheMusicUnderTheBandFollowsItAndIsCommitted)
{
    const vl::edit::BandPick areas{.areas = true};
    band.begin(devicePoint(0, 0));
    band.selectUnder(s.part, farCorner(), areas);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->GetMeasures().size(), 8u);
    EXPECT_EQ(highlightedMeasures(), 8);
    // The band keeps the corner it is drawn at.
    EXPECT_EQ(band.rect()->GetCurrent().deviceX, 0);

    band.selectUnder(s.part, devicePoint(1, 1), areas);
    ASSERT_NE(selection, nullptr);
    EXPECT_TRUE(selection->IsEmpty());
    EXPECT_EQ(highlightedMeasures(), 0);

    stretchTo(farCorner());
    band.commit(s.part, {.areas = true, .wholeMeasures = true});
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->GetMeasures().size(), 8u);
    EXPECT_EQ(selection->GetBand(), band.rect());

    EXPECT_TRUE(s.measure(1, 3)->IsSelected());

    // A commit takes the old selection's marks off; a dropped selection goes with its highlights too.
    stretchTo(devicePoint(1, 1));
    band.commit(s.part, {.areas = true, .wholeMeasures = true});
    EXPECT_EQ(selection, nullptr);
    EXPECT_FALSE(s.measure(1, 3)->IsSelected());
    band.begin(devicePoint(0, 0));
    band.selectUnder(s.part, farCorner(), areas);
    ASSERT_EQ(highlightedMeasures(), 8);
    band.dropSelection(s.part);
    EXPECT_EQ(selection, nullptr);
    EXPECT_EQ(highlightedMeasures(), 0);
}

// A pick in one row with no row picks nothing; without a part or a band nothing is picked either.
TEST_F(SelectionBandScore, APickNeedsItsPartBandAndRow)
{
    stretchTo(farCorner());
    CScoreDrawContext& context = cursor.GetDrawContext();
    EXPECT_FALSE(vl::edit::pickUnderBand(s.part, context, band.rect(), {.areas = true})->IsEmpty());
    EXPECT_TRUE(vl::edit::pickUnderBand(nullptr, context, band.rect(), {.areas = true})->IsEmpty());
    EXPECT_TRUE(vl::edit::pickUnderBand(s.part, context, nullptr, {.areas = true})->IsEmpty());
    EXPECT_TRUE(
        vl::edit::pickUnderBand(s.part, context, band.rect(), {.byTool = true, .rowOnly = true})->IsEmpty());
}

// A selection put in place takes the old one's band and marks its elements; an empty one leaves none.
TEST_F(SelectionBandScore, AReplacedSelectionKeepsTheBand)
{
    stretchTo(farCorner());
    band.bindSelection();
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->GetBand(), band.rect());
    auto all = std::make_unique<CScoreSelection>();
    all->AddMeasure(s.measure(0, 0));
    band.replaceSelection(std::move(all));
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->GetBand(), band.rect());
    band.replaceSelection(std::make_unique<CScoreSelection>());
    EXPECT_EQ(selection, nullptr);
    band.forgetAll();
    EXPECT_EQ(band.rect(), nullptr);
}

// A spanner band's range is a copy of what the band selected, its marks off the screen and the band held;
// the selection stays. The end of a select drag keeps the selection marked, with the band's corners but
// without the band, which goes.
TEST_F(SelectionBandScore, TheRangeCopiesTheSelectionAndTheReleaseKeepsTheCorners)
{
    band.begin(devicePoint(0, 0));
    band.selectUnder(s.part, farCorner(), {.areas = true});
    ASSERT_EQ(highlightedMeasures(), 8);
    const CScoreSelection range = band.range();
    EXPECT_EQ(range.GetMeasures().size(), 8u);
    EXPECT_NE(range.GetBand(), nullptr);
    EXPECT_EQ(highlightedMeasures(), 0);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->GetMeasures().size(), 8u);

    stretchTo(farCorner());
    band.commit(s.part, {.areas = true, .wholeMeasures = true});
    band.release();
    EXPECT_EQ(band.rect(), nullptr);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->GetBand(), nullptr);
    EXPECT_EQ(selection->GetBandCorners().right, farCorner().deviceX);
    EXPECT_TRUE(s.measure(1, 3)->IsSelected());
}

// While dragged the band's corner follows the pointer in the window, and stays a pixel inside when the
// pointer leaves it; the pointer's own point is left where it is.
TEST(SelectionBand, TheDraggedCornerFollowsThePointerInsideTheWindow)
{
    vl::test::ScoreWindow window(nullptr, 400, 300);
    CVelmora4View* view = vl::test::scrolledView(window, {45, 100});
    ASSERT_NE(view, nullptr);
    CScoreCursor cursor(nullptr);
    std::unique_ptr<CScoreSelection> selection;
    SelectionBand band(cursor.GetDrawContext(), cursor, selection, view);
    const auto at = [](int x, int y) {
        ViewPoint point;
        ViewPointFromDevice(point, POINT{x, y}, 100.0);
        return point;
    };
    band.begin(at(45 + 200, 100 + 50));
    band.dragTo(at(45 + 300, 100 + 120));
    EXPECT_EQ(band.rect()->GetCurrent().deviceX, 45 + 300);
    EXPECT_EQ(band.rect()->GetCurrent().deviceY, 100 + 120);
    const ViewPoint outside = at(45 - 30, 100 + 400);
    band.dragTo(outside);
    CRect client;
    view->GetClientRect(&client);
    EXPECT_EQ(band.rect()->GetCurrent().deviceX, 45 + client.left + 1);
    EXPECT_EQ(band.rect()->GetCurrent().deviceY, 100 + client.bottom - 2);
    EXPECT_EQ(outside.deviceX, 45 - 30);
}
