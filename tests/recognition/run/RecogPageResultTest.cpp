// The recognized page result: the grid a page's lines and staves become, its cursor slots, geometry and
// the page's margins.
#include "recognition/run/RecogPageResult.h"
#include "elements/BarlineChunk.h"
#include "elements/TextChunk.h"
#include "recognition/run/RecogPageJob.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/recognition/run/RecogTestSupport.h"

#include <gtest/gtest.h>

namespace {

using vl::test::makeStave;

// A Letter page at 300 dpi.
CPageTemplate letterPage()
{
    CPageTemplate page;
    page.SetSizeFromPixels(2550, 3300, 300);
    return page;
}

// Two lines: three staves joined, then two.
TStaveBlock twoLines()
{
    TStaveBlock block;
    block.count = 5;
    block.records[0] = makeStave(300, 2300, 400, 20, 5, kStaveJoinedBelow);
    block.records[1] = makeStave(300, 2300, 600, 20, 5, kStaveJoinedBelow);
    block.records[2] = makeStave(300, 2300, 800, 20, 5, 0);
    block.records[3] = makeStave(250, 2250, 1400, 20, 5, kStaveJoinedBelow);
    block.records[4] = makeStave(250, 2250, 1600, 20, 5, 0);
    return block;
}

struct PageFixture : ::testing::Test
{
    explicit PageFixture(int linking = 0) : settings(linking) {}
    void build(const TStaveBlock& block)
    {
        result.BeginPart();
        result.BeginPage(nullptr, 1, letterPage(), 300);
        result.AddStaves(block);
    }
    CSystemManager& grid() { return result.GetPart()->GetSystemManager(); }

    vl::test::RecognitionSettings settings;
    CRecogPageResult result{nullptr, 0};
};

TEST_F(PageFixture, LinesBecomeColumnsAndStavesRowsPairedFromTheBottom)
{
    build(twoLines());
    ASSERT_EQ(result.GetState(), 3);
    EXPECT_EQ(grid().GetStaffCount(), 3);
    ASSERT_EQ(grid().GetSystemCount(), 2);
    ASSERT_EQ(result.GetLineCount(), 2);
    const CSystem* second = grid().GetSystem(1);
    // Part linking 0 pairs from the bottom: the second line's two staves are the lower two.
    EXPECT_FALSE(second->GetMeasureAt(0)->IsShown());
    EXPECT_TRUE(second->GetMeasureAt(1)->IsShown());
    EXPECT_TRUE(second->GetMeasureAt(2)->IsShown());
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE(grid().GetSystem(0)->GetMeasureAt(s)->IsShown());
    // Width: 2000 pixels at 300 dpi; left indent of the line before the page's margins come off.
    EXPECT_EQ(grid().GetSystem(0)->GetNominalWidth(), 2000 * 9144 / 300);
    EXPECT_EQ(grid().GetSystem(1)->GetNominalWidth(), 2000 * 9144 / 300);
    // Line distance of a measure: 20 pixels.
    EXPECT_EQ(grid().GetSystem(0)->GetMeasureAt(0)->GetParam(2), 20 * 9144 / 300);
    const CRecogRect& area = grid().GetSystem(1)->GetMeasureAt(1)->GetRecogRect();
    EXPECT_EQ(area.m_page, 0);
    EXPECT_EQ(area.m_left, 250u);
    EXPECT_EQ(area.m_top, 1400u);
    EXPECT_EQ(area.m_bottom, 1480u);
    const TRecogPageStatistics& stats = result.GetStatistics();
    EXPECT_EQ(stats.systems, 2);
    EXPECT_EQ(stats.widestStaves, 3);
    EXPECT_EQ(stats.narrowestStaves, 2);
}

struct PageFromTop : PageFixture
{
    PageFromTop() : PageFixture(1) {}
};

TEST_F(PageFromTop, OtherLinkingPairsFromTheTop)
{
    build(twoLines());
    const CSystem* second = grid().GetSystem(1);
    EXPECT_TRUE(second->GetMeasureAt(0)->IsShown());
    EXPECT_TRUE(second->GetMeasureAt(1)->IsShown());
    EXPECT_FALSE(second->GetMeasureAt(2)->IsShown());
}

TEST_F(PageFixture, DistancesAndMarginsOfThePage)
{
    build(twoLines());
    const CSystem* first = grid().GetSystem(0);
    // Between staves 1 and 2 of the first line: 600 - 480 = 120 pixels, shared by both measures.
    const std::int32_t half = (120 * 9144 / 300) / 2;
    EXPECT_EQ(first->GetMeasureAt(0)->GetParam(1), half);
    EXPECT_EQ(first->GetMeasureAt(1)->GetParam(0), half);
    const std::int32_t above = first->GetMeasureAt(0)->GetParam(0);
    EXPECT_EQ(above, 400 * 9144 / 300);
    result.EndPage();
    const CPageTemplate& page = result.GetPart()->GetPageTemplates().GetRecognizedPages().at(0);
    // Left margin: the leftmost line (250 pixels); its indent becomes 0, the other's 50 pixels.
    EXPECT_EQ(page.m_left, 250 * 9144 / 300);
    EXPECT_EQ(grid().GetSystem(1)->GetParam(1), 0);
    EXPECT_EQ(grid().GetSystem(0)->GetParam(1), 300 * 9144 / 300 - 250 * 9144 / 300);
    EXPECT_EQ(grid().GetSystem(0)->GetParam(3), 2286 - page.m_left);
    // Top margin: at most 3/4 inch, taken off the first measure's space above.
    EXPECT_EQ(page.m_top, 6858);
    EXPECT_EQ(first->GetMeasureAt(0)->GetParam(0), above - 6858);
    // Bottom margin: what lies beyond four line distances below the last stave, at most 3/4 inch.
    const CMeasure* last = grid().GetSystem(1)->GetMeasureAt(2);
    EXPECT_EQ(page.m_bottom, 6858);
    EXPECT_EQ(last->GetParam(1), page.m_height - 1680 * 9144 / 300 - 6858);
    EXPECT_EQ(result.GetStatistics().pages, 1);
    EXPECT_EQ(result.GetStaveLayout(), nullptr);
}

// A recognized part lays its pages out on the recognized pages' templates, so its lines keep the
// margins, and with them the breaks, they were printed with.
TEST_F(PageFixture, PagesAreLaidOutOnTheRecognizedPage)
{
    build(twoLines());
    result.EndPage();
    const CPageTemplateSet& templates = result.GetPart()->GetPageTemplates();
    EXPECT_EQ(templates.GetPageTemplate(0).m_left, 250 * 9144 / 300);
    EXPECT_EQ(templates.GetPageTemplate(0).m_width, letterPage().m_width);
}

// A line of words under a system goes with that system's last staff, not with the next system; one over
// a system with its first staff.
TEST_F(PageFixture, TextsGoWithTheStaffTheyStandNearest)
{
    build(twoLines());
    const struct
    {
        int bottom;
        int system;
        int staff;
    } cases[] = {
        {960, 0, 2},  // under the first line's last stave (800 to 880)
        {1380, 1, 1}, // over the second line, whose two staves are the grid's lower two
        {380, 0, 0},  // over the first line
        {1720, 1, 2}, // under the last line
    };
    for (const auto& c : cases) {
        const CTextChunk* text = result.AddText(0, 1000, c.bottom, "dolce", 40, false);
        ASSERT_NE(text, nullptr) << c.bottom;
        EXPECT_EQ(text->GetMeasure(), grid().GetSystem(c.system)->GetMeasureAt(c.staff)) << c.bottom;
    }
}

TEST_F(PageFixture, CursorSlots)
{
    build(twoLines());
    EXPECT_TRUE(result.SelectStave(0, 3));
    EXPECT_EQ(result.GetLineIndex(0), 1);
    EXPECT_EQ(result.GetStaveIndex(0), 0);
    EXPECT_EQ(result.GetStaveNumber(0), 3);
    EXPECT_EQ(result.GetCurrentMeasure(0), grid().GetSystem(1)->GetMeasureAt(1));
    EXPECT_FALSE(result.SelectStave(0, 5));
    // -1 on stave 0 fails and leaves the stave unset.
    ASSERT_TRUE(result.SelectSystem(1, 0));
    ASSERT_TRUE(result.SelectStaveInSystem(1, 0));
    EXPECT_FALSE(result.SelectStaveInSystem(1, -1));
    EXPECT_EQ(result.GetStaveIndex(1), -1);
    EXPECT_TRUE(result.SelectStaveInSystem(1, CRecogPageResult::kNext));
    EXPECT_EQ(result.GetStaveIndex(1), 0);
    EXPECT_TRUE(result.SelectSystem(1, CRecogPageResult::kNext));
    EXPECT_FALSE(result.SelectSystem(1, CRecogPageResult::kNext));
    EXPECT_EQ(result.GetLineIndex(1), -1);
    result.CopyCursor(0, 2);
    EXPECT_EQ(result.GetStaveNumber(2), 3);
    EXPECT_TRUE(result.SelectStaveNearestY(3, 1650));
    EXPECT_EQ(result.GetStaveNumber(3), 4);
    EXPECT_TRUE(result.SelectStaveBelowY(3, 500));
    EXPECT_EQ(result.GetStaveNumber(3), 1);
    // The first stave below 1000 is the second line's first: its number.
    EXPECT_TRUE(result.SelectFirstStaveBelowY(3, 1000));
    EXPECT_EQ(result.GetStaveNumber(3), 3);
    // Below 450 the first stave lying lower is no line's first.
    EXPECT_FALSE(result.SelectFirstStaveBelowY(3, 450));
}

TEST_F(PageFixture, VerticalPositions)
{
    build(twoLines());
    ASSERT_TRUE(result.SelectStave(0, 0));
    const TRecogStaveEntry* entry = result.GetStaveEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->VerticalPosition(440), 0x800400);
    EXPECT_EQ(entry->VerticalPosition(420), 0x800400 + 512);
    EXPECT_EQ(entry->VerticalPosition(470), 0x800400 - 768);
    // Degenerate entries never divide by zero.
    TRecogStaveEntry flat;
    flat.top = flat.bottom = 100;
    flat.lines = 5;
    EXPECT_EQ(flat.VerticalPosition(100), 0x800400);
    TRecogStaveEntry single;
    single.top = 90, single.bottom = 110, single.lines = 1, single.lineDistance = 0;
    EXPECT_EQ(single.VerticalPosition(100), 0x800400);
    single.lineDistance = 20;
    EXPECT_EQ(single.VerticalPosition(80), 0x800400 + 512);
}

TEST_F(PageFixture, OneLineStaveIsWidened)
{
    TStaveBlock block;
    block.count = 1;
    block.records[0] = makeStave(300, 2300, 500, 20, 1);
    build(block);
    ASSERT_TRUE(result.SelectStave(0, 0));
    const TRecogStaveEntry* entry = result.GetStaveEntry(0);
    EXPECT_EQ(entry->top, 500 - 40);
    EXPECT_EQ(entry->bottom, 500 + 40);
    EXPECT_EQ(grid().GetSystem(0)->GetMeasureAt(0)->GetParam(4), 1);
}

TEST_F(PageFixture, MeasuresAndPositionsAtX)
{
    build(twoLines());
    ASSERT_TRUE(result.SelectStave(0, 1));
    std::int32_t offset = 0;
    // x is in 1/9144 inch; the line starts at 300 pixels.
    const std::int32_t x = (300 + 1000) * 9144 / 300;
    CMeasure* measure = result.GetMeasureAtX(0, x, offset);
    ASSERT_EQ(measure, grid().GetSystem(0)->GetMeasureAt(1));
    EXPECT_EQ(offset, x - 300 * 9144 / 300);
    EXPECT_EQ(result.PageXToPosition(measure, offset), 16384);
    result.WidenContentStart(measure, measure->GetSystemNominalWidth());
    EXPECT_EQ(result.PageXToPosition(measure, offset), 0);
    EXPECT_EQ(result.PageXToPosition(measure, measure->GetSystemNominalWidth()), 32768);
}

TEST_F(PageFixture, BarlinesSplitColumnsAwayFromTheirEdges)
{
    build(twoLines());
    ASSERT_TRUE(result.SelectSystem(0, 0));
    ASSERT_TRUE(result.SelectStaveInSystem(0, 0));
    CSystem* column = grid().GetSystem(0);
    // Half a stave height is 40 pixels: 30 pixels from an edge is that edge's barline.
    EXPECT_EQ(result.AddBarline(0, 30), column->GetStartBarline());
    EXPECT_EQ(result.AddBarline(0, 2000 - 30), column->GetEndBarline());
    EXPECT_EQ(grid().GetSystemCount(), 2);
    CBarlineChunk* split = result.AddBarline(0, 500);
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(grid().GetSystemCount(), 3);
    CSystem* made = grid().GetSystem(1);
    EXPECT_EQ(made->GetStartBarline(), split);
    EXPECT_EQ(column->GetNominalWidth() + made->GetNominalWidth(), 2000 * 9144 / 300);
    EXPECT_EQ(column->GetNominalWidth(), 500 * 9144 / 300);
    EXPECT_EQ(made->GetMeasureAt(0)->GetRecogRect().m_left, 300u + 500u);
    EXPECT_EQ(column->GetMeasureAt(0)->GetRecogRect().m_right, 800u);
    EXPECT_TRUE(made->GetMeasureAt(2)->IsShown());
    // The new column belongs to the first line: x beyond it finds it.
    std::int32_t offset = 0;
    EXPECT_EQ(result.FindColumnAt(0, 600 * 9144 / 300, offset), made);
    // The second line's first column is never reached from the first line.
    EXPECT_EQ(result.FindColumnAt(0, 5000 * 9144 / 300, offset), made);
}

} // namespace
