#include "view/ScoreHitTest.h"

#include "elements/HitAreaPool.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "tests/view/ScoreWindowFixture.h"
#include "view/ScoreClickRules.h"

#include <gtest/gtest.h>

namespace {

// Treble and bass staves, 4/4, four bars on one page, a quarter note at the second quarter of the
// treble's second bar.
class ScoreHitTestWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        vl::test::EngravedScore s(2, 4);
        s.begin();
        s.clef(0, 0, CClefChunk::kTreble);
        s.clef(1, 0, CClefChunk::kBass);
        s.time(0, 4, 4);
        s.note(0, 1, 72, 0.25, vl::test::kQuarterMask);
        s.end();
        vl::test::openInWindow(vl::test::writeLaidOut(s, dir, "hits.zar"), document, window);
        ASSERT_TRUE(window && window->view);
        view = window->view;
        view->GetCursor()->ResetPosition();
    }

    CMeasure* measure(int staff, int system) const
    {
        return document->GetScore()->GetPart(0)->GetSystemManager().GetSystem(system)->GetMeasureAt(staff);
    }
    CLineStaff* rowOf(const CMeasure* target) const
    {
        const CLayoutPage* page = document->GetScore()->GetPage(0);
        for (int l = 0; page && l < page->GetLineCount(); ++l)
            for (int r = 0; r < page->GetLine(l)->GetRowCount(); ++r) {
                CLineStaff* row = page->GetLine(l)->GetRow(r);
                for (const CMeasure* m : row->GetMeasures())
                    if (m == target)
                        return row;
            }
        return nullptr;
    }
    // The area of the row's last column, the row laid out first; null without one.
    static const CLayoutArea* lastColumnOf(CLineStaff& row)
    {
        row.EnsureLaidOut();
        const CLayoutArea* column = nullptr;
        for (int index : row.GetAreas())
            if (const CLayoutArea* area = row.GetAreaPool()->Get(index);
                area && area->m_owner && area->m_owner->GetTag() == vl::makeTag("vert"))
                column = area;
        return column;
    }
    // The press point the cursor makes of a window point.
    ViewPoint pressAt(CPoint window) const
    {
        const CPoint score = view->ToScorePoint(window);
        return view->GetCursor()->MakeClickPoint(score.x, score.y);
    }
    vl::view::ScoreHitTest hits() const
    {
        return vl::view::ScoreHitTest(view->GetCursor()->GetDrawContext());
    }

    QTemporaryDir dir;
    std::unique_ptr<CVelmora4Doc> document;
    std::unique_ptr<vl::test::ScoreWindow> window;
    CVelmora4View* view = nullptr;
};

// A line's rectangle, as wide as a point, runs from the room above its first row's staff down two staff
// heights from the room above its last row's; a line without rows has none.
TEST_F(ScoreHitTestWindow, ALinesRectangleSpansItsRows)
{
    const CLayoutLine* line = document->GetScore()->GetPage(0)->GetLine(0);
    ASSERT_EQ(line->GetRowCount(), 2);
    CScoreDrawContext& context = view->GetCursor()->GetDrawContext();
    const CRect rect = hits().lineRect(*line);
    EXPECT_EQ(rect.Width(), 0);
    context.SelectStaff(line->GetRow(0));
    EXPECT_EQ(rect.top, context.CurrentStaff()->topY - context.CurrentStaff()->spaceAbove);
    const int height = context.GetStaffHeight(line->GetRow(1));
    EXPECT_GT(height, 0);
    EXPECT_EQ(rect.bottom, context.CurrentStaff()->topY - context.CurrentStaff()->spaceAbove + 2 * height);
    const CLayoutLine empty(nullptr);
    EXPECT_TRUE(hits().lineRect(empty).IsRectNull());
}

// A point on a staff, or above or below it, finds the staff's row, the step under it and the measure
// with its position; a point off the page finds no row.
TEST_F(ScoreHitTestWindow, APointFindsItsRowStepAndMeasure)
{
    struct Case
    {
        int staff, system;
        std::uint32_t position;
        int step;
    };
    const CLayoutPage* page = document->GetScore()->GetPage(0);
    for (const Case& c : {Case{0, 0, 0, 4}, Case{0, 1, 16384, 0}, Case{1, 2, 8192, 8}, Case{1, 3, 30000, -3},
                          Case{0, 3, 24576, 11}}) {
        SCOPED_TRACE(testing::Message()
                     << "staff " << c.staff << " system " << c.system << " step " << c.step);
        CMeasure* target = measure(c.staff, c.system);
        CLineStaff* row = rowOf(target);
        ASSERT_NE(row, nullptr);
        const ViewPoint point = pressAt(vl::test::windowPointAt(view, row, target, c.position, c.step));
        CLayoutLine* line = nullptr;
        EXPECT_EQ(hits().rowAt(page, point, line), row);
        EXPECT_EQ(line, row->GetLine());
        EXPECT_EQ(hits().stepAt(row, point.deviceY),
                  static_cast<int>(0x80000 | (CLineStaff::kFiveLineBottom + c.step)));
        const vl::view::MeasureHit found = hits().measureAt(row, point.docX);
        EXPECT_EQ(found.measure, target);
        EXPECT_NEAR(static_cast<double>(found.time.value()), static_cast<double>(c.position), 200.0);
        // A pedal line's end there: the same measure and time, and the mark height at the point.
        const vl::edit::PedalEnd end = hits().pedalEndAt(row, point);
        EXPECT_EQ(end.measure, target);
        EXPECT_EQ(end.time.value(), found.time.value());
        EXPECT_EQ(end.height, hits().heightAt(row, point.deviceY));
    }
    CLayoutLine* line = nullptr;
    ViewPoint off = pressAt(CPoint(view->GetLeftBand() + 1, view->GetTopBand() + 1));
    off.deviceX = -10;
    EXPECT_EQ(hits().rowAt(page, off, line), nullptr);
    EXPECT_EQ(line, nullptr);
    EXPECT_EQ(hits().stepAt(nullptr, 100), 0);
}

// A head clicked in aims at its middle: its column stands 9/8 of the row's space left of the click, a
// grace head's 9/16 (rounded toward zero); without a row the click's own x.
TEST_F(ScoreHitTestWindow, AHeadsColumnStandsLeftOfTheClick)
{
    CLineStaff* row = rowOf(measure(0, 1));
    ASSERT_NE(row, nullptr);
    const LONG space = row->GetLineSpacing();
    ASSERT_GT(space, 16);
    EXPECT_EQ(vl::view::ScoreHitTest::headColumnX(row, 5000, false), 5000 - space * 9 / 8);
    EXPECT_EQ(vl::view::ScoreHitTest::headColumnX(row, 5000, true), 5000 - space * 9 / 16);
    EXPECT_EQ(vl::view::ScoreHitTest::headColumnX(nullptr, 5000, true), 5000);
    // A pedal line's end left of the row stands in the row's first measure.
    ViewPoint left = pressAt(vl::test::windowPointAt(view, row, row->GetMeasures().front(), 0, 4));
    left.docX -= hits().rowX(row, left.docX) + space;
    EXPECT_EQ(hits().measureAt(row, left.docX).measure, nullptr);
    EXPECT_EQ(hits().pedalEndAt(row, left).measure, row->GetMeasures().front());
}

// A press is read once into its click record: the step and mark height at the point, whether the step
// lies within the staff's lines (from the bottom line to the top one), the tools and area it was given.
TEST_F(ScoreHitTestWindow, APressIsReadWithItsStepAndWhetherItIsOnTheLines)
{
    CMeasure* target = measure(0, 2);
    CLineStaff* row = rowOf(target);
    ASSERT_NE(row, nullptr);
    const vl::view::PaletteToolState tools({{16403, true, true, false}}, 16403, {});
    for (const auto& [step, onLines] :
         {std::pair{0, true}, std::pair{8, true}, std::pair{-1, false}, std::pair{9, false}}) {
        const ViewPoint point = pressAt(vl::test::windowPointAt(view, row, target, 8192, step));
        const vl::view::ScoreClick click =
            vl::view::ScoreClick::on(*row, hits(), point, false, tools, nullptr, true);
        EXPECT_EQ(click.step, 0x80000u | static_cast<std::uint32_t>(CLineStaff::kFiveLineBottom + step))
            << step;
        EXPECT_EQ(click.position, hits().heightAt(row, point.deviceY)) << step;
        EXPECT_EQ(click.onLines, onLines) << step;
        EXPECT_FALSE(click.left);
        EXPECT_TRUE(click.hidden);
        EXPECT_FALSE(click.tablature);
        EXPECT_EQ(click.tools.active(), 16403);
        EXPECT_EQ(click.touched(), nullptr);
    }
}

// Away from its heads a column is touched from half a staff space left of its left edge, and not from
// further off.
TEST_F(ScoreHitTestWindow, AColumnIsTouchedWithinHalfASpace)
{
    CLineStaff* row = rowOf(measure(0, 1));
    ASSERT_NE(row, nullptr);
    const CLayoutArea* column = lastColumnOf(*row);
    ASSERT_NE(column, nullptr);
    const LONG reach = row->GetLineSpacing() / 2;
    // Where the row begins in document units.
    const LONG rowLeft = -hits().rowX(row, 0);
    const int below = -8;
    const std::uint32_t step = 0x80000 | static_cast<std::uint32_t>(CLineStaff::kFiveLineBottom + below);
    struct Case
    {
        LONG dx;
        bool touched;
    };
    for (const Case& c :
         {Case{0, true}, Case{-reach, true}, Case{-reach - 1, false}, Case{6 * reach, false}}) {
        SCOPED_TRACE(c.dx);
        ViewPoint point;
        point.docX = rowLeft + column->m_rect.left + c.dx;
        const CLayoutArea* found = hits().touchableAt(row, point, step, CPalette::kModeInsert, 16403, 0);
        EXPECT_EQ(found == column, c.touched);
    }
}

// The insert preview stands at the pointer inside the row's measures, or just before a touched column;
// off the canvas, or beyond the row's last measure, it has no place.
TEST_F(ScoreHitTestWindow, ThePreviewStandsAtThePointerOrBeforeTheTouchedColumn)
{
    CLineStaff* row = rowOf(measure(0, 1));
    ASSERT_NE(row, nullptr);
    const CLayoutArea* column = lastColumnOf(*row);
    ASSERT_NE(column, nullptr);
    const double zoom = view->GetCursor()->GetZoom();
    const LONG rowLeft = -hits().rowX(row, 0);
    const int inside = DocToDevice(rowLeft + column->m_rect.left + 200, zoom);
    const int beyond = view->GetCursor()->GetPageSizePixels().cx + 50;
    EXPECT_EQ(hits().previewX(row, nullptr, inside, 10), inside);
    EXPECT_EQ(hits().previewX(row, column, inside, 10), hits().deviceXBefore(row, *column));
    EXPECT_EQ(hits().previewX(row, nullptr, -1, 10), std::nullopt);
    EXPECT_EQ(hits().previewX(row, nullptr, inside, -1), std::nullopt);
    EXPECT_EQ(hits().previewX(row, nullptr, beyond, 10), std::nullopt);
}

} // namespace
