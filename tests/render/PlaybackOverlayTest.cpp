// The velocity bars and the tempo curve over a row of a score built in code: their arithmetic, the
// values they show, dragging velocities and deleting tempo marks.

#include "elements/DynamicsChunkData.h"
#include "elements/HitAreaPool.h"
#include "elements/TempoChunkData.h"
#include "elements/TempoMarkChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/layout/LayoutBox.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "tests/platform/gdi/GdiTestImage.h"
#include "tests/render/EngravedScore.h"

#include <gtest/gtest.h>

#include <algorithm>

using vl::test::EngravedScore;

TEST(PlaybackOverlay, WordsAndInterpolationGuardEmptySpans)
{
    // The graph's ceiling is the word of 128, one more than the highest velocity ever read back:
    // the table below expects 127 from that same word.
    EXPECT_EQ(CLineStaff::VelocityWord(0), CLineStaff::kVelocityFloor);
    EXPECT_EQ(CLineStaff::VelocityWord(128), CLineStaff::kVelocityCeiling);
    struct
    {
        // Words outside the graph are clamped: 500 under the floor reads as 0, 9999 over the
        // ceiling as 127. A word 43 units above that of 85 still reads as 85.
        std::int64_t word;
        int velocity;
    } const words[] = {{CLineStaff::kVelocityFloor, 0},     {CLineStaff::kVelocityFloor - 500, 0},
                       {CLineStaff::VelocityWord(85), 85},  {CLineStaff::VelocityWord(85) + 43, 85},
                       {CLineStaff::kVelocityCeiling, 127}, {CLineStaff::kVelocityCeiling + 9999, 127}};
    for (const auto& c : words)
        EXPECT_EQ(CLineStaff::VelocityOfWord(c.word), c.velocity) << c.word;

    struct
    {
        // Half of the change of 55 is 27.5, and the fraction is dropped from the change, not from
        // the result: rising, 50 + 27 = 77; falling, 105 - 27 = 78. A span of zero or less gives
        // the start velocity.
        int start, end;
        std::int64_t offset, span;
        int velocity;
    } const spans[] = {
        {50, 105, 0, 960, 50},   {50, 105, 480, 960, 77}, {50, 105, 960, 960, 105},
        {105, 50, 480, 960, 78}, {50, 105, 0, 0, 50},     {50, 105, 100, -5, 50},
    };
    for (const auto& c : spans)
        EXPECT_EQ(CLineStaff::InterpolateVelocity(c.start, c.end, c.offset, c.span), c.velocity)
            << c.start << ".." << c.end << " at " << c.offset << "/" << c.span;

    // The 90 tempo units from 30 to 120 take 8389786 - 8386816 = 2970 word units, 33 for each.
    EXPECT_EQ(CLineStaff::TempoWord(30), 8386816);
    EXPECT_EQ(CLineStaff::TempoWord(120), 8389786);
    EXPECT_EQ(CLineStaff::TempoOfWord(8389786), 120);
    // Columns of one time or one x map onto the first instead of dividing by nothing.
    EXPECT_EQ(CLineStaff::InterpolateX(500, 1000, 480, 2000, 480), 1000);
    // 720 is halfway from 480 to 960, so x is halfway from 1000 to 2000; the last check below runs
    // the same numbers backwards.
    EXPECT_EQ(CLineStaff::InterpolateX(720, 1000, 480, 2000, 960), 1500);
    EXPECT_EQ(CLineStaff::InterpolateTime(1500, 1000, 480, 1000, 960), 480);
    EXPECT_EQ(CLineStaff::InterpolateTime(1500, 1000, 480, 2000, 960), 720);
}

namespace {

// Two measures of four quarter notes give the eight velocity bars the tests count. The transaction
// is closed before the layout and the drawing, and the crescendo and accelerando tests repeat that
// order after adding their lines.
struct OneRow
{
    EngravedScore s{1, 2};
    OneRow()
    {
        s.begin();
        s.clef(0, 0, CClefChunk::kTreble);
        s.time(0, 4, 4);
        for (int y = 0; y < 2; ++y)
            for (int k = 0; k < 4; ++k)
                s.note(0, y, 67 + k, k * 0.25, vl::test::kQuarterMask);
        s.end();
        s.layOut();
        s.drawPage(0, 150);
    }
    // Gives null when the layout has no page or no line, which the tests assert against before
    // they use the row.
    CLineStaff* row() const
    {
        CLayoutPage* page = s.part->GetPage(0);
        CLayoutLine* line = page ? page->GetLine(0) : nullptr;
        return line ? line->GetRow(0) : nullptr;
    }
    // The bars' velocities from left to right.
    std::vector<int> velocities(CLineStaff& r)
    {
        // Each velocity is paired with the left edge of its hit area, so sorting the pairs puts
        // the bars in reading order whatever order CollectVelocityBars gives; bars with the same
        // left edge are ordered by velocity.
        std::vector<std::pair<LONG, int>> bars;
        for (const auto& [index, word] : r.CollectVelocityBars())
            bars.emplace_back(r.GetAreaPool()->Get(index)->m_rect.left, CLineStaff::VelocityOfWord(word));
        std::sort(bars.begin(), bars.end());
        std::vector<int> out;
        for (const auto& bar : bars)
            out.push_back(bar.second);
        return out;
    }
};

} // namespace

TEST(PlaybackOverlay, VelocityBarsFollowTheEventsAndACrescendo)
{
    OneRow f;
    CLineStaff* row = f.row();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(f.velocities(*row), std::vector<int>(8, 85));
    row->BuildEventBoxes();
    EXPECT_EQ(row->GetBoxes().size(), 8u);

    // A crescendo from 40 to 100 over the second measure: its events at 85 take the line's velocities.
    f.s.begin();
    // The end lies one unit past 3 * 8192, and the assertion of four stems below checks that the
    // last quarter still belongs to the line.
    CCrescendoChunkData* crescendo =
        CCrescendoChunkData::CreateInStaff(&f.s.transaction(), f.s.measure(0, 1), 0, f.s.measure(0, 1),
                                           3 * 8192 + 1, CDynamicsChunkData::kCrescendo);
    ASSERT_NE(crescendo, nullptr);
    crescendo->ChangeVelocities(&f.s.transaction(), 40, 100);
    f.s.end();
    f.s.layOut();
    f.s.drawPage(0, 150);
    row = f.row();
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(crescendo->GetStems().size(), 4u);
    // The first measure keeps 85; the second climbs by (100 - 40) / 3 = 20 from note to note.
    EXPECT_EQ(f.velocities(*row), (std::vector<int>{85, 85, 85, 85, 40, 60, 80, 100}));
}

TEST(PlaybackOverlay, DraggingSetsVelocitiesUpTo127)
{
    OneRow f;
    CLineStaff* row = f.row();
    ASSERT_NE(row, nullptr);
    f.s.begin();
    // A level line far above the graph: every event gets the highest velocity, not 128.
    const LONG above = static_cast<LONG>(CLineStaff::kOwnStaffBits | (CLineStaff::kVelocityCeiling + 5000));
    EXPECT_TRUE(row->DragVelocities(&f.s.transaction(), 200000, above, -100, above));
    EXPECT_EQ(f.velocities(*row), std::vector<int>(8, 127));
    // The same level again changes no velocity, and the result reports this with false.
    EXPECT_FALSE(row->DragVelocities(&f.s.transaction(), -100, above, 200000, above));
    // No width, no change.
    EXPECT_FALSE(row->DragVelocities(&f.s.transaction(), 500, CLineStaff::kVelocityFloor, 500, above));
    // A slope from 0 at the row's start to 127 at its end rises from left to right.
    const LONG end = row->GetDrawGeometry().rightX - row->GetDrawGeometry().leftX;
    EXPECT_TRUE(row->DragVelocities(&f.s.transaction(), 0, CLineStaff::kVelocityFloor, end,
                                    CLineStaff::VelocityWord(127)));
    f.s.end();
    const std::vector<int> sloped = f.velocities(*row);
    ASSERT_EQ(sloped.size(), 8u);
    EXPECT_TRUE(std::is_sorted(sloped.begin(), sloped.end()));
    // The notes stand inside the row, not at its ends, so the first and last velocities are
    // bounded instead of being compared with 0 and 127.
    EXPECT_LT(sloped.front(), 40);
    EXPECT_GT(sloped.back(), 100);
}

TEST(PlaybackOverlay, AnAccelerandoRisesInTenStepsAndTempoMarksAreDeleted)
{
    OneRow f;
    f.s.begin();
    CTempoMarkChunk* mark = CTempoMarkChunk::Create(&f.s.transaction(), f.s.measure(0, 0), 0, f.s.newId());
    ASSERT_NE(mark, nullptr);
    mark->ChangeData(&f.s.transaction(), 4, 0, 120);
    CAccelerandoChunkData* accelerando =
        CAccelerandoChunkData::CreateInStaff(&f.s.transaction(), f.s.measure(0, 0), 8192, f.s.measure(0, 1),
                                             16384, CAccelerandoChunkData::kAccelerando);
    ASSERT_NE(accelerando, nullptr);
    f.s.end();
    f.s.layOut();
    f.s.drawPage(0, 150);
    CLineStaff* row = f.row();
    ASSERT_NE(row, nullptr);
    row->BuildTempoPoints();
    const std::vector<int>& points = row->GetTempoPoints();
    ASSERT_EQ(points.size(), 13u); // eleven steps, the return after the end, the mark
    std::vector<LONG> ys;
    std::vector<LONG> xs;
    for (int index : points) {
        const CLayoutBox* box = row->GetBoxPool()->Get(index);
        ASSERT_NE(box, nullptr);
        ys.push_back(box->m_rect.top);
        xs.push_back(box->m_rect.left);
    }
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
    // The accelerando's points stand between the mark and the return, from 120 to 180 in equal steps.
    const LONG level120 = CLineStaff::TempoWord(120);
    // 60 tempo units at the 33 word units each seen in the first test make 1980, so a step is 198
    // and ten steps reach the level of 180 with no remainder.
    const LONG step = (CLineStaff::TempoWord(180) - level120) / 10;
    int first = -1;
    // The mark's own point is skipped by its owner; the next eleven are taken as the accelerando's
    // and the one after them as the return to 120. If no such point is found, first stays -1 and
    // the assertion stops the test before indexing.
    for (size_t i = 0; i < ys.size(); ++i)
        if (row->GetBoxPool()->Get(points[i])->m_owner != mark) {
            first = static_cast<int>(i);
            break;
        }
    ASSERT_GE(first, 0);
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(ys[static_cast<size_t>(first + i)], level120 + step * i) << i;
    EXPECT_EQ(ys[static_cast<size_t>(first + 11)], level120);

    // Deleting the marks of the row's first stretch takes the mark away and builds the points again.
    f.s.begin();
    // xs holds copies of the positions, so xs.back() stays usable after the points are rebuilt.
    // The result tells whether a mark was deleted: the second call over the same stretch finds
    // none.
    EXPECT_TRUE(row->DeleteTempoMarksIn(&f.s.transaction(), -1, xs.back()));
    f.s.end();
    EXPECT_EQ(row->GetTempoPoints().size(), 12u);
    f.s.begin();
    EXPECT_FALSE(row->DeleteTempoMarksIn(&f.s.transaction(), -1, xs.back()));
    f.s.end();
}

TEST(PlaybackOverlay, TheOverlaysDrawInTheirColours)
{
    OneRow f;
    CLineStaff* row = f.row();
    ASSERT_NE(row, nullptr);
    CLayoutPage* page = f.s.part->GetPage(0);
    const double zoom = CScoreDrawContext::PrinterZoom(100);
    QImage image(static_cast<int>(page->GetPageSize().cx * zoom / 100.0),
                 static_cast<int>(page->GetPageSize().cy * zoom / 100.0), QImage::Format_RGB32);
    image.fill(0xffffffff);
    CDC dc;
    dc.attachImage(&image);
    CScoreDrawContext context(&f.s.document.GetScore()->GetTextStyles());
    context.SetZoom(zoom);
    context.Reset(4);
    page->RegisterGeometry(context);
    context.BeginDraw(&dc, false, false);
    // PushX and PopX bracket the shift by the line's left indent, so the context's x is as before
    // once the overlays are drawn.
    context.PushX();
    context.SetCurrentX(context.GetCurrentX() + page->GetLine(0)->GetLeftIndent());
    row->DrawVelocityBars(context);
    row->DrawTempoCurve(context, row->GetDrawGeometry(), nullptr);
    context.PopX();
    context.EndDraw();
    dc.detachImage();
    // Only exact colour matches count, so pixels blended at an edge are left out. The bound for
    // the bars means more than 20 green pixels each on average.
    int green = 0, orange = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            green += p == qRgb(0, 170, 0) ? 1 : 0;
            orange += p == qRgb(255, 128, 0) ? 1 : 0;
        }
    EXPECT_GT(green, 8 * 20);
    EXPECT_GT(orange, 300);
}
