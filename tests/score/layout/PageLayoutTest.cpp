/*
 * Exercises the path from a grid of systems and staves to pages: systems are gathered into lines,
 * lines are justified and placed on pages, and each line builds rows for its staves. Some tests
 * run the whole path through Repaginate and read the result as a shape of systems per line; others
 * build a single line or page by hand from the score's pools. Rows fill in their hit areas on
 * first use and give them back to the pool on a relayout, which the tests follow through the
 * pool's free count. After a Repaginate, lines and rows have to be fetched again.
 */
#include "app/Velmora4Doc.h"
#include "elements/BarlineChunk.h"
#include "elements/ClefChunk.h"
#include "elements/HitAreaPool.h"
#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "midi/Midi.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LayoutPools.h"
#include "score/layout/LineStaff.h"
#include "score/layout/StaffBox.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

namespace {

// A part of staves x systems of one width, every measure shown, added to the score.
CPart* addPart(CScore& score, int staves, int systems, LONG width)
{
    // The part takes its id from the score's counter and the grid is given the same counter, so
    // ids drawn later through the grid do not repeat those of the score.
    auto* part = new CPart(++*score.GetIdCounter());
    CSystemManager& grid = part->GetSystemManager();
    grid.SetIdCounter(score.GetIdCounter());
    vl::test::growGrid(grid, staves, systems);
    for (int y = 0; y < systems; ++y) {
        grid.GetSystem(y)->SetWidth(width);
        for (int s = 0; s < staves; ++s)
            grid.GetSystem(y)->GetMeasureAt(s)->SetShown(true);
    }
    score.AddPart(part);
    return part;
}

// One page template for every page: the size and equal margins.
void setPage(CPart* part, LONG width, LONG height, LONG margin)
{
    CPageTemplate page;
    page.m_width = width;
    page.m_height = height;
    page.m_top = page.m_bottom = page.m_left = page.m_right = margin;
    part->GetPageTemplates().SetLayoutMode(1);
    part->GetPageTemplates().SetTemplate(CPageTemplateSet::kCentered, page);
}

// The break mode is kept on the system's start barline, which must exist. In these tests 1 asks
// for a page break before the system and 2 ties it to the system before. The change shows in the
// pages at the next layout.
void setBreakMode(CPart* part, int system, int mode)
{
    part->GetSystemManager().GetSystem(system)->GetStartBarline()->SetParamDirect(
        CBarlineChunk::kParamPageLayout, mode);
}

// Systems per line, page by page: {{2, 1}} is one page with lines of two systems and one.
std::vector<std::vector<int>> shape(const CPart* part)
{
    std::vector<std::vector<int>> pages;
    for (int p = 0; p < part->GetPageCount(); ++p) {
        pages.emplace_back();
        for (int l = 0; l < part->GetPage(p)->GetLineCount(); ++l)
            pages.back().push_back(part->GetPage(p)->GetLine(l)->GetSystemCount());
    }
    return pages;
}

using Shape = std::vector<std::vector<int>>;

// A mark that places one hit area of its own width at its position in the row.
class CAreaMark : public CSimpleMeasureChunk
{
public:
    CAreaMark(std::uint32_t id, LONG width)
        : CSimpleMeasureChunk(vl::makeTag("brth"), id, 0x08800400), m_width(width)
    {
    }
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    void FinishSymbol() override {}
    // Takes a record from the shared pool and hands its index to the row, which is what lets the
    // row give the record back later. The width differs per mark so that tests can tell the areas'
    // order by size.
    void CreateHitAreas(CHitAreaPool& pool, LONG dx, LONG, CLineStaff& row) override
    {
        const int index = pool.Allocate();
        pool.Get(index)->Set(this, dx, 0, dx + m_width, 100, 0);
        row.AddArea(index);
    }

private:
    LONG m_width;
};

} // namespace

TEST(CSystemManagerLayout, BreaksLinesWhereTheNextChainDoesNotFit)
{
    struct Case
    {
        const char* what;
        int glued;     // system whose start barline may not break (mode 2), -1 for none
        int pageBreak; // system whose start barline breaks the page (mode 1), -1 for none
        Shape expected;
    };
    // Two systems take 8000 of the 10000 and a third would need 12000, so the plain case breaks
    // after two. Mode 2 on system 2 ties it to system 1; behind system 0 the pair would again need
    // 12000, so system 0 stands alone and the pair fills the next line with 8000.
    const Case cases[] = {
        {"plain: two fit, the third goes on", -1, -1, {{2, 1}}},
        // The chain of systems 1 and 2 does not fit behind system 0, and stays whole on the next line.
        {"glued second and third", 2, -1, {{1, 2}}},
        {"page break at the third", -1, 2, {{2}, {1}}},
    };
    for (const Case& c : cases) {
        CScore score;
        CPart* part = addPart(score, 1, 3, 4000);
        setPage(part, 12000, 100584, 1000); // available width 10000
        if (c.glued >= 0)
            setBreakMode(part, c.glued, 2);
        if (c.pageBreak >= 0)
            setBreakMode(part, c.pageBreak, 1);
        score.Repaginate(part);
        EXPECT_EQ(shape(part), c.expected) << c.what;
    }
}

TEST(CSystemManagerLayout, GluedSystemsStayTogetherEvenWhenTheyDoNotFit)
{
    CScore score;
    CPart* part = addPart(score, 1, 3, 6000);
    setPage(part, 12000, 100584, 1000);
    // The tied pair needs 12000, more than even an empty line of 10000 offers. Moving it on would
    // not help, so the line takes both and runs over, and the third system starts the next line.
    setBreakMode(part, 1, 2);
    score.Repaginate(part);
    EXPECT_EQ(shape(part), (Shape{{2, 1}}));
}

TEST(CSystemManagerLayout, SingleLineViewPutsEverySystemOnOnePageAsWideAsTheSystems)
{
    CScore score;
    CPart* part = addPart(score, 2, 5, 4000);
    setPage(part, 12000, 100584, 1000);
    // This page break would split the part in page view; the single line has to ignore it.
    setBreakMode(part, 2, 1);
    part->GetSystemManager().GetSystem(0)->SetParam(1, 300); // left indent
    // No Repaginate follows: switching the view is itself expected to lay the part out.
    score.SetPageViewMode(CScore::kOneLine);
    ASSERT_EQ(shape(part), (Shape{{5}}));
    const CLayoutPage* page = part->GetFirstPage();
    // The page grows to its content: two margins, the indent and five systems give 22300 instead
    // of the template's 12000. The indent counts for the page but not for the line's content
    // width, which stays 20000, so no system is stretched.
    EXPECT_EQ(page->m_width, 1000 + 1000 + 300 + 5 * 4000);
    CLayoutLine* line = page->GetLine(0);
    EXPECT_EQ(page->m_height, 1000 + 1000 + line->ComputeHeight());
    EXPECT_EQ(line->GetContentWidth(), 5 * 4000);
    EXPECT_EQ(part->GetSystemManager().GetSystem(3)->GetJustifiedWidth(), 4000);
}

TEST(CSystemManagerLayout, ALineThatDoesNotFitTheRestOfAPageStartsANewPage)
{
    CScore score;
    CPart* part = addPart(score, 1, 5, 8000);
    // One default row is 7008 high: two lines fit a content height of 15000, the third does not.
    setPage(part, 12000, 17000, 1000);
    // A second system of 8000 does not fit the width of 10000, so each line holds one. Two lines
    // are 14016 high and three would be 21024, against a content height of 15000.
    score.Repaginate(part);
    EXPECT_EQ(shape(part), (Shape{{1, 1}, {1, 1}, {1}}));
    for (int y = 0; y < 5; ++y) {
        const CSystem* system = part->GetSystemManager().GetSystem(y);
        bool found = false;
        for (int p = 0; p < part->GetPageCount(); ++p)
            found = found || part->GetPage(p)->FindLineBySystem(system);
        EXPECT_TRUE(found) << "system " << y << " has a line on some page";
    }
    EXPECT_EQ(part->GetPage(1)->GetPageNumber(), 1);
    // The link to the previous line crosses the page end: the first line of the third page points
    // to the last line of the second. Page numbers count from zero here.
    EXPECT_EQ(part->GetPage(2)->GetLine(0)->GetPreviousLine(), part->GetPage(1)->GetLine(1));
    EXPECT_TRUE(part->GetPage(0)->GetLine(0)->IsFirstLineOfPart());
    EXPECT_FALSE(part->GetPage(1)->GetLine(0)->IsFirstLineOfPart());
}

TEST(CLayoutPage, ALineTallerThanAnEmptyPageShrinksItsSpacesAndIsRefusedBehindAnother)
{
    CScore score;
    CPart* part = addPart(score, 3, 2, 4000);
    CPageTemplate small;
    small.m_width = 12000;
    small.m_height = 20000;
    small.m_top = small.m_bottom = small.m_left = small.m_right = 1000; // content height 18000
    CLayoutPools& pools = score.GetLayoutPools();

    CLayoutPage empty(small, 0, part);
    auto tall = std::make_unique<CLayoutLine>(&pools.staffBoxes);
    tall->AddSystem(part->GetSystemManager().GetSystem(0));
    // AddLine empties the caller's pointer when it takes the line, so a plain pointer is kept for
    // the checks below.
    CLayoutLine* line = tall.get();
    ASSERT_TRUE(empty.AddLine(tall));
    EXPECT_EQ(tall, nullptr) << "the page owns the line";
    // Three rows of 2286 + 2436 + 2286 are 21024 high; 3024 comes out of their 13716 of spaces.
    const double factor = 1.0 - 3024.0 / 13716.0;
    // The six equal spaces share the 3024, so each gives up about 504 and goes from 2286 to about
    // 1782, while the staff height of 2436 stays. Three rows of 6000 then make 18000. Spaces are
    // cut to whole units, hence the check for at most 18000.
    EXPECT_EQ(line->GetRow(0)->GetSpaceAbove(), static_cast<LONG>(2286 * factor));
    EXPECT_LE(line->ComputeHeight(), 18000);
    EXPECT_EQ(empty.GetUsedHeight(), line->ComputeHeight());

    auto second = std::make_unique<CLayoutLine>(&pools.staffBoxes);
    second->AddSystem(part->GetSystemManager().GetSystem(1));
    // Shrinking is meant for a line alone on its page. Here a line already fills the page, so the
    // second is turned away and its owner can offer it to the next page.
    EXPECT_FALSE(empty.AddLine(second));
    ASSERT_NE(second, nullptr) << "a refused line stays with the caller";
    EXPECT_EQ(empty.GetLineCount(), 1);
}

TEST(CLayoutPage, APageBreakIsHonouredOnlyBehindAnotherLine)
{
    CScore score;
    CPart* part = addPart(score, 1, 2, 4000);
    setBreakMode(part, 0, 1);
    setBreakMode(part, 1, 1);
    CLayoutPools& pools = score.GetLayoutPools();
    CLayoutPage page(CPageTemplate(), 0, part);
    for (int y = 0; y < 2; ++y) {
        auto line = std::make_unique<CLayoutLine>(&pools.staffBoxes);
        line->AddSystem(part->GetSystemManager().GetSystem(y));
        EXPECT_TRUE(line->StartsWithPageBreak());
        // Both lines ask for a page break. The empty page takes the first, since a new page
        // already meets the request; if empty pages refused it too, no page could ever take it.
        // Behind that line the second is refused.
        EXPECT_EQ(page.AddLine(line), y == 0) << y;
    }
}

TEST(CScore, PaginatesTwoPartsWithLinesJustifiedToTheContentWidth)
{
    CScore score;
    CPart* upper = addPart(score, 2, 40, CSystem::kDefaultWidth);
    CPart* lower = addPart(score, 1, 40, CSystem::kDefaultWidth);
    setPage(upper, 77724, 100584, 4572);
    setPage(lower, 77724, 100584, 4572);
    upper->SetParam(0, 1); // shows the title
    upper->SetParam(1, 1); // and the composer
    // The generation changes with every rebuild, which is how a holder of layout pointers can tell
    // that they are out of date.
    const std::uint32_t generation = score.GetLayoutGeneration();
    score.Repaginate(nullptr);
    EXPECT_NE(score.GetLayoutGeneration(), generation);

    // Letter paper with half-inch margins: 68580 x 91440 of content. Six systems of 10668 fit a line;
    // two-staff lines are 14016 high, so six of them fit a page; one-staff lines 7008, thirteen.
    const CLayoutPage* first = upper->GetFirstPage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetContentWidth(), 68580);
    EXPECT_EQ(first->GetContentHeight(), 91440);
    EXPECT_EQ(first->GetTitleHeight(), CLayoutPage::kTitleHeight);
    // Title and composer take room: five lines on the first page.
    EXPECT_EQ(shape(upper), (Shape{{6, 6, 6, 6, 6}, {6, 4}}));
    EXPECT_EQ(shape(lower), (Shape{{6, 6, 6, 6, 6, 6, 4}}));

    ASSERT_EQ(score.GetPageCount(), 3);
    // Score-wide page indices run through the parts in order: the upper part has pages 0 and 1, so
    // the lower part's first page is 2.
    EXPECT_EQ(score.GetPage(2), lower->GetFirstPage());
    for (int i = 0; i < score.GetPageCount(); ++i)
        EXPECT_EQ(score.GetPage(i)->GetScorePageIndex(), i);

    for (int i = 0; i < score.GetPageCount(); ++i) {
        const CLayoutPage* page = score.GetPage(i);
        for (int l = 0; l < page->GetLineCount(); ++l) {
            const CLayoutLine* line = page->GetLine(l);
            EXPECT_EQ(line->GetContentWidth(), 68580);
            // Justified widths are whole units, so their sum may fall short of the content width,
            // but by less than one unit per system. The short last lines of four systems are held
            // to the same bound, so they are stretched as well.
            const LONG sum = std::accumulate(
                line->GetSystems().begin(), line->GetSystems().end(), LONG{0},
                [](LONG total, const auto& entry) { return total + entry.system->GetJustifiedWidth(); });
            EXPECT_LE(sum, 68580);
            EXPECT_GT(sum, 68580 - line->GetSystemCount()) << "page " << i << " line " << l;
        }
    }
    // Lines stand one below the other from the top margin and the title room.
    const CLayoutPage* second = upper->GetPage(1);
    EXPECT_EQ(first->GetLineOffset(first->GetLine(1)), 4572 + 4572 + 3048 + 14016);
    EXPECT_EQ(second->GetLineOffset(second->GetLine(1)), 4572 + 14016);
    // From the top margin down: the first line, then the whole first row of the second line with
    // its spaces above and below, then the space above the second row, which leads to the top of
    // that row's staff.
    EXPECT_EQ(second->GetLine(1)->GetStaffRowY(second->GetLine(1)->GetRow(1)),
              4572 + 14016 + 2286 + 2436 + 2286 + 2286);
    EXPECT_EQ(first->FindLineByMeasureNumber(upper->GetSystemManager().GetSystem(7)->GetBarNumber()),
              first->GetLine(1));
    // The second page starts with system 30, and its second line holds systems 36 to 39. System 3
    // stands on the first page, so this page has no line for it.
    EXPECT_EQ(second->FindLineBySystemIndex(37), second->GetLine(1));
    EXPECT_EQ(second->FindLineBySystemIndex(3), nullptr);
}

TEST(CMidi, RepaginatesTheLinkedScore)
{
    CScore score;
    CPart* part = addPart(score, 1, 3, 4000);
    CMidi song;
    song.RepaginateScore(); // without a score: nothing
    score.LinkPeer(&song);
    const std::uint32_t generation = score.GetLayoutGeneration();
    song.RepaginateScore();
    EXPECT_EQ(part->GetPageCount(), 1);
    EXPECT_NE(score.GetLayoutGeneration(), generation);
    // The song is declared after the score and so is destroyed first; the link is undone while
    // both still exist.
    score.UnlinkPeer();
}

TEST(CLayoutLine, BuildsRowsForShownStavesWithFiveLineRoomAndGroupsFromTheFirstShownStaff)
{
    CScore score;
    CPart* part = addPart(score, 3, 2, 4000);
    CSystemManager& grid = part->GetSystemManager();
    grid.GetStaff(0)->SetGroupingFlags(CStaff::kBracket | CStaff::kBracketBegin);
    grid.GetStaff(1)->SetGroupingFlags(CStaff::kBracket);
    grid.GetStaff(2)->SetGroupingFlags(CStaff::kBracket | CStaff::kBracketEnd);
    // Staff 0 hidden in both systems, staff 1 hidden in one only, staff 2 has one line.
    for (int y = 0; y < 2; ++y) {
        grid.GetSystem(y)->GetMeasureAt(0)->SetShown(false);
        grid.GetSystem(y)->GetMeasureAt(2)->SetStaffLines(1);
    }
    grid.GetSystem(1)->GetMeasureAt(1)->SetShown(false);
    CLayoutPools& pools = score.GetLayoutPools();
    CLayoutLine line(&pools.staffBoxes);
    line.AddSystem(grid.GetSystem(0));
    line.AddSystem(grid.GetSystem(1));
    line.BuildRows(&pools.areas, &pools.handles, &pools.eventBoxes);

    // A staff gets a row as soon as one of the line's systems shows it. Staff 1 is hidden in the
    // second system only, so it keeps its row and even its hidden measure counts as laid out;
    // staff 0 is hidden in both and gets none.
    ASSERT_EQ(line.GetRowCount(), 2);
    EXPECT_EQ(line.GetRow(0)->GetStaff(), grid.GetStaff(1));
    EXPECT_EQ(line.FindRowOfStaff(grid.GetStaff(0)), nullptr);
    EXPECT_FALSE(grid.GetSystem(0)->GetMeasureAt(0)->IsLaidOut());
    EXPECT_TRUE(grid.GetSystem(1)->GetMeasureAt(1)->IsLaidOut());
    // The begin flag was set on staff 0, which has no row, so the row of staff 1 has to take it
    // over or the bracket would have no start.
    EXPECT_EQ(line.GetRow(0)->GetGroupFlags() & CStaff::kBracketBegin, CStaff::kBracketBegin)
        << "the bracket starts at the first shown staff";
    EXPECT_EQ(line.GetRow(0)->GetGroupFlags() & CStaff::kBracketEnd, 0u);
    EXPECT_EQ(line.GetRow(1)->GetGroupFlags() & (CStaff::kBracketBegin | CStaff::kBracketEnd),
              CStaff::kBracketEnd);
    // A staff of one line still gets the room of five: four spaces of 609 give the height of 2436,
    // so rows keep equal heights whatever their number of lines.
    EXPECT_EQ(line.GetRow(1)->GetTopStep(), CLineStaff::kFiveLineTop);
    EXPECT_EQ(line.GetRow(1)->GetBottomStep(), CLineStaff::kFiveLineBottom);
    EXPECT_EQ(line.GetRow(1)->GetStaffHeight(), 2436);

    // Staff boxes: the hidden staff stands above the first row, as far as a row's middle lies below it.
    line.BuildStaffBoxes();
    ASSERT_EQ(line.GetStaffBoxes().size(), 3u);
    EXPECT_EQ(line.GetStaffBox(0)->m_row, nullptr);
    // Box positions are staff middles measured from the top line of the first row. A shown staff's
    // middle is half of 2436, or 1218, below its top line. The hidden staff has no row and is put
    // 2286 + 1218 = 3504 above that zero point.
    EXPECT_EQ(line.GetStaffBox(0)->m_y, -(2286 + 1218));
    EXPECT_EQ(line.GetStaffBox(1)->m_y, 1218);
    EXPECT_EQ(line.GetStaffBox(2)->m_y, 2436 + 2286 + 2286 + 1218);

    // Every staff hidden: the first regular staff still gets a row.
    for (int y = 0; y < 2; ++y)
        for (int s = 0; s < 3; ++s)
            grid.GetSystem(y)->GetMeasureAt(s)->SetShown(false);
    CLayoutLine hidden(&pools.staffBoxes);
    hidden.AddSystem(grid.GetSystem(0));
    hidden.BuildRows(&pools.areas, &pools.handles, &pools.eventBoxes);
    ASSERT_EQ(hidden.GetRowCount(), 1);
    EXPECT_EQ(hidden.GetRow(0)->GetStaff(), grid.GetStaff(0));
}

// Registration leaves a line's staff boxes to be built when first asked for: they come out as building
// them at once gives.
TEST(CLayoutLine, RegisteredLineBuildsItsStaffBoxesWhenAsked)
{
    CScore score;
    CPart* part = addPart(score, 3, 2, 4000);
    CSystemManager& grid = part->GetSystemManager();
    for (int y = 0; y < 2; ++y)
        grid.GetSystem(y)->GetMeasureAt(1)->SetShown(false);
    score.Repaginate(nullptr);
    CScoreDrawContext context(&score.GetTextStyles());
    score.RegisterGeometry(context);
    ASSERT_GT(part->GetPageCount(), 0);
    CLayoutLine* line = part->GetPage(0)->GetLine(0);
    ASSERT_NE(line, nullptr);
    // Reads the boxes through the line's own getters, so the first call below is also the first
    // request for them and has to set off the delayed build.
    const auto boxes = [line] {
        std::vector<std::pair<LONG, const CLineStaff*>> seen;
        for (int n = 0; n < static_cast<int>(line->GetStaffBoxes().size()); ++n)
            seen.emplace_back(line->GetStaffBox(n)->m_y, line->GetStaffBox(n)->m_row);
        return seen;
    };
    const auto asked = boxes();
    // Hidden staves have a box as well, so box numbers follow staves and not rows: staff 1 has a
    // box without a row, and the box of staff 2 points to row 1.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].second, nullptr);
    EXPECT_EQ(asked[2].second, line->GetRow(1));
    // Building again has to replace the boxes, not add to them, for the two lists to match.
    line->BuildStaffBoxes();
    EXPECT_EQ(boxes(), asked);
}

TEST(CLineStaff, FindsTheMeasureUnderAPointWithTheBoundaryGoingRight)
{
    CScore score;
    CPart* part = addPart(score, 1, 2, 4000);
    CSystemManager& grid = part->GetSystemManager();
    CLayoutPools& pools = score.GetLayoutPools();
    CLayoutLine line(&pools.staffBoxes);
    line.AddSystem(grid.GetSystem(0));
    line.AddSystem(grid.GetSystem(1));
    // The target equals the two systems' own widths, so each stays 4000 wide. With the left edge
    // set to 500 below, the row runs from 500 to 8500 and the measures meet at 4500.
    line.Justify(8000);
    line.BuildRows(&pools.areas, &pools.handles, &pools.eventBoxes);
    CLineStaff* row = line.GetRow(0);
    row->SetLeft(500);
    CMeasure* first = grid.GetSystem(0)->GetMeasureAt(0);
    CMeasure* second = grid.GetSystem(1)->GetMeasureAt(0);

    struct Case
    {
        LONG x;
        bool clamp;
        CMeasure* measure;
        LONG offset;
    };
    // Each measure owns its left edge but not its right one, so 4500 belongs to the second and
    // 8500 to none. Clamping picks the nearest measure but leaves the offset unclamped: 8600 gives
    // 8600 - 4500 = 4100, beyond the width of 4000, and 400 gives -100.
    const Case cases[] = {
        {500, false, first, 0},    {4499, false, first, 3999}, {4500, false, second, 0},
        {8500, false, nullptr, 0}, {8500, true, second, 4000}, {8600, true, second, 4100},
        {400, false, nullptr, 0},  {400, true, first, -100},
    };
    for (const Case& c : cases) {
        CMeasure* found = nullptr;
        LONG offset = 0;
        EXPECT_EQ(row->FindMeasureAt(c.x, found, offset, c.clamp), c.measure != nullptr) << c.x;
        EXPECT_EQ(found, c.measure) << c.x << " clamp " << c.clamp;
        // The offset is compared only where a measure is expected; after a failed lookup the test
        // asks nothing of it.
        if (c.measure) {
            EXPECT_EQ(offset, c.offset) << c.x;
        }
    }
    LONG offset = 0;
    EXPECT_TRUE(row->FindOffsetInMeasure(second, 4600, offset));
    EXPECT_EQ(offset, 100);

    // A row without a line or a staff has no nearest measure, so even clamping must report
    // failure.
    CLineStaff empty(nullptr, nullptr, &pools.areas, &pools.handles, &pools.eventBoxes);
    CMeasure* found = nullptr;
    EXPECT_FALSE(empty.FindMeasureAt(0, found, offset, true));
}

TEST(CLineStaff, RowsLayThemselvesOutAgainOnlyWhenUsedAfterARelayout)
{
    CScore score;
    CPart* part = addPart(score, 1, 2, 4000);
    CSystemManager& grid = part->GetSystemManager();
    auto* wide = new CAreaMark(grid.NewId(), 50);
    auto* narrow = new CAreaMark(grid.NewId(), 10);
    grid.GetSystem(0)->GetMeasureAt(0)->InsertChunk(wide);
    grid.GetSystem(1)->GetMeasureAt(0)->InsertChunk(narrow);
    setPage(part, 12000, 100584, 1000);
    score.Repaginate(part);
    CLayoutLine* line = part->GetFirstPage()->GetLine(0);
    CLineStaff* row = line->GetRow(0);
    EXPECT_FALSE(row->IsLaidOut()) << "a new row waits for its first use";

    // This lookup runs while the row is not laid out yet, so it has to walk the measures' chunks
    // and cannot lean on hit areas.
    EXPECT_EQ(row->FindNextChunk(wide, vl::makeTag("brth")), narrow)
        << "the search goes on into the next measure";
    EXPECT_EQ(row->FindNextChunk(narrow, vl::makeTag("brth")), nullptr);
    EXPECT_EQ(row->FindFirstVerticalEvent(), nullptr);

    // The free count before the first layout is the baseline: when it comes back after a release,
    // no record has been lost or given back twice.
    const int freeBefore = score.GetLayoutPools().areas.GetFreeCount();
    row->EnsureLaidOut();
    ASSERT_TRUE(row->IsLaidOut());
    ASSERT_EQ(row->GetAreas().size(), 2u);
    // The smaller area comes first; the second measure's stands one justified system width on.
    const CLayoutArea* small = score.GetLayoutPools().areas.Get(row->GetAreas()[0]);
    EXPECT_EQ(small->m_rect.left, grid.GetSystem(0)->GetJustifiedWidth());
    EXPECT_EQ(small->m_row, row);
    EXPECT_TRUE(row->HandlesPrepared());

    // Relayout only drops the old result; the row stays empty until the next EnsureLaidOut, so
    // rows that nobody uses cost nothing.
    line->RelayoutRows();
    EXPECT_FALSE(row->IsLaidOut());
    EXPECT_TRUE(row->GetAreas().empty());
    EXPECT_EQ(score.GetLayoutPools().areas.GetFreeCount(), freeBefore) << "the areas went back to the pool";
    row->EnsureLaidOut();
    EXPECT_EQ(row->GetAreas().size(), 2u);

    // A rebuild makes new rows under a new generation and gives the old records back.
    const std::uint32_t generation = score.GetLayoutGeneration();
    // The line and row pointers belong to the old layout from here on, so the remaining checks use
    // just the score and its pool.
    score.Repaginate(nullptr);
    EXPECT_NE(score.GetLayoutGeneration(), generation);
    EXPECT_EQ(score.GetLayoutPools().areas.GetFreeCount(), freeBefore);
}

TEST(CLayoutLine, AnEditReleasesTheRowsOfTheOtherLinesEveryTimeTheyWereUsed)
{
    CScore score;
    CPart* part = addPart(score, 1, 4, 4000);
    // Two systems fit a line, so system 2 opens the second line. The mark gives that line's row an
    // area whose return to the pool can be counted.
    part->GetSystemManager().GetSystem(2)->GetMeasureAt(0)->InsertChunk(
        new CAreaMark(part->GetSystemManager().NewId(), 50));
    setPage(part, 12000, 100584, 1000);
    score.Repaginate(part);
    CLayoutPage* page = part->GetFirstPage();
    ASSERT_GE(page->GetLineCount(), 2);
    CLayoutLine* edited = page->GetLine(0);
    CLineStaff* other = page->GetLine(1)->GetRow(0);
    CHitAreaPool& areas = score.GetLayoutPools().areas;
    const int freeBefore = areas.GetFreeCount();
    // The second round uses the row again after its release, so a release that worked only once
    // would show up here. The row pointer stays usable because relaying one line leaves the other
    // lines in place.
    for (int round = 0; round < 2; ++round) {
        other->EnsureLaidOut();
        ASSERT_TRUE(other->IsLaidOut());
        ASSERT_TRUE(part->RelayoutLine(*edited)) << round;
        EXPECT_FALSE(other->IsLaidOut()) << round;
        EXPECT_FALSE(other->HandlesPrepared()) << round;
        EXPECT_TRUE(other->GetAreas().empty()) << round;
        EXPECT_EQ(areas.GetFreeCount(), freeBefore) << round;
    }
    // A record taken outside a layout goes back as well.
    other->AddArea(areas.Allocate());
    ASSERT_TRUE(part->RelayoutLine(*edited));
    EXPECT_TRUE(other->GetAreas().empty());
    EXPECT_EQ(areas.GetFreeCount(), freeBefore);
}

TEST(CLayoutLine, ShowsAStaffAndSetsItsSizesInItsSystemsOrToTheEndOfThePart)
{
    CScore score;
    CPart* part = addPart(score, 2, 4, 4000);
    CSystemManager& grid = part->GetSystemManager();
    for (int y = 0; y < 4; ++y)
        grid.GetSystem(y)->GetMeasureAt(1)->SetShown(false);
    CLayoutPools& pools = score.GetLayoutPools();
    CLayoutLine line(&pools.staffBoxes);
    // The line covers systems 1 and 2 of four, leaving one system on either side to show how far
    // an edit reaches.
    line.AddSystem(grid.GetSystem(1));
    line.AddSystem(grid.GetSystem(2));
    line.BuildRows(&pools.areas, &pools.handles, &pools.eventBoxes);

    auto shown = [&] {
        std::vector<bool> flags;
        for (int y = 0; y < 4; ++y)
            flags.push_back(grid.GetSystem(y)->GetMeasureAt(1)->IsShown());
        return flags;
    };
    line.ShowStaff(nullptr, 1, false);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, true, false}));
    // Reaching to the end adds system 3 behind the line; system 0 before it stays hidden.
    line.ShowStaff(nullptr, 1, true);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, true, true}));
    line.ShowStaff(nullptr, 7, true); // no such staff

    line.SetStaffSizeParams(nullptr, 0, 1000, 2000, 700, false);
    EXPECT_EQ(grid.GetSystem(2)->GetMeasureAt(0)->GetParam(0), 1000);
    EXPECT_EQ(grid.GetSystem(2)->GetMeasureAt(0)->GetParam(1), 2000);
    EXPECT_EQ(grid.GetSystem(2)->GetMeasureAt(0)->GetParam(2), 700);
    // System 3 lies behind the line and staff 1 is not the edited staff, so both keep the default
    // spacing.
    EXPECT_EQ(grid.GetSystem(3)->GetMeasureAt(0)->GetParam(2), CMeasure::kDefaultSpacing);
    EXPECT_EQ(grid.GetSystem(1)->GetMeasureAt(1)->GetParam(2), CMeasure::kDefaultSpacing);
}

// With the document's clefs shown in the first system only, a line starts with a clef only where the
// measure has its own; the clef carried over from an earlier measure takes neither room nor a hit area.
TEST(CLayoutLine, ClefsShownInTheFirstSystemOnlyLeaveCarriedClefsOut)
{
    constexpr UINT kShowClefs = 8254;
    constexpr LONG kSpace = 609;
    for (int showClefs : {0, 1}) {
        SCOPED_TRACE(showClefs);
        CVelmora4Doc document;
        document.SetPrefInt(kShowClefs, showClefs);
        CScore& score = *document.GetScore();
        CPart* part = addPart(score, 1, 3, 6000);
        CSystemManager& grid = part->GetSystemManager();
        CClefChunk pattern(0);
        pattern.SetKind(1);
        CClefChunk* treble = grid.GetSystem(0)->GetMeasureAt(0)->CreateStartClef(pattern, grid.NewId());
        pattern.SetKind(2);
        CClefChunk* bass = grid.GetSystem(2)->GetMeasureAt(0)->CreateStartClef(pattern, grid.NewId());
        // System 1 has no clef of its own; deriving the links makes it point to the treble clef of
        // system 0. That carried clef is the case under test, so it is checked before the layout.
        grid.GetStaff(0)->DeriveClefLinks();
        ASSERT_EQ(grid.GetSystem(1)->GetMeasureAt(0)->GetStartClef(), treble);
        setPage(part, 12000, 100584, 1000);
        score.Repaginate(part);
        // Two systems of 6000 exceed the width of 10000, so each system starts a line and has to
        // decide about its clef.
        ASSERT_EQ(shape(part), (Shape{{1, 1, 1}}));

        const LONG clef = 7 * kSpace / 2;
        // Only the middle system changes with the setting: its leading part is 304 + 2131 = 2435
        // with the carried clef and 304 without it.
        const LONG carried = showClefs == 1 ? 0 : clef;
        EXPECT_EQ(grid.GetSystem(0)->GetLeadingPart(), kSpace / 2 + clef);
        EXPECT_EQ(grid.GetSystem(1)->GetLeadingPart(), kSpace / 2 + carried);
        EXPECT_EQ(grid.GetSystem(2)->GetLeadingPart(), kSpace / 2 + clef);
        const CClefChunk* expected[] = {treble, showClefs == 1 ? nullptr : treble, bass};
        for (int l = 0; l < 3; ++l) {
            CLineStaff* row = part->GetPage(0)->GetLine(l)->GetRow(0);
            row->EnsureLaidOut();
            // Stays null when no area of the row belongs to a clef, which is the expected result
            // for the middle line when carried clefs are left out.
            const CClefChunk* shown = nullptr;
            for (int index : row->GetAreas())
                if (const auto* owner =
                        dynamic_cast<const CClefChunk*>(row->GetAreaPool()->Get(index)->m_owner))
                    shown = owner;
            EXPECT_EQ(shown, expected[l]) << "line " << l;
        }
    }
}

TEST(CLayoutLine, LeavesRoomForTheClefAtTheLineStartAndNoneAfterTheEndOfThePart)
{
    CScore score;
    CPart* part = addPart(score, 1, 2, 4000);
    CSystemManager& grid = part->GetSystemManager();
    CClefChunk treble(0);
    treble.SetKind(1);
    grid.GetSystem(0)->GetMeasureAt(0)->CreateStartClef(treble, grid.NewId());
    grid.GetSystem(1)->SetWidths(4000, 4000, 0, 999); // left over from an earlier layout
    setPage(part, 12000, 100584, 1000);
    score.Repaginate(part);
    ASSERT_EQ(shape(part), (Shape{{2}}));
    // Half a space before everything, then seven half spaces for the clef on the line's first system.
    EXPECT_EQ(grid.GetSystem(0)->GetLeadingPart(), 609 / 2 + 7 * 609 / 2);
    EXPECT_EQ(grid.GetSystem(1)->GetLeadingPart(), 609 / 2);
    EXPECT_EQ(grid.GetSystem(0)->GetTrailingPart(), 0);
    EXPECT_EQ(grid.GetSystem(1)->GetTrailingPart(), 0) << "the line ends the part";
}

TEST(CLayoutLine, EndsALineWithTheSignaturesThatChangeAtTheNextWhenTheyAskForACopy)
{
    // One system a line; the third system changes to 3/4 and to three flats, each asking for a copy at the
    // end of the line before it or not. A copy asked for is drawn before the line's end barline, key then
    // time, half a space clear of the barline, in room the line leaves for it; one not asked for takes
    // neither room nor ink.
    struct Case
    {
        bool timeCopy, keyCopy;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "time copy " << c.timeCopy << ", key copy " << c.keyCopy);
        CScore score;
        CPart* part = addPart(score, 1, 3, 9000);
        CSystemManager& grid = part->GetSystemManager();
        auto* common = new CTimeSignatureChunk(grid.NewId());
        // The third argument asks for the copy at a line's end. It is set here too, so the first
        // line shows that asking is not enough: the next system must also change the signature.
        common->SetValue(4, 4, 1);
        for (int y = 0; y < 3; ++y)
            common->AddSystem(grid.GetSystem(y), false);
        auto* waltz = new CTimeSignatureChunk(grid.NewId());
        waltz->SetValue(3, 4, c.timeCopy ? 1 : 0);
        waltz->AddSystem(grid.GetSystem(2), false);
        auto* flats = new CKeySignatureChunk(grid.NewId());
        flats->SetKey(3, CKeySignatureChunk::kFlats, c.keyCopy ? 1 : 0);
        flats->AddMeasure(grid.GetSystem(2)->GetMeasureAt(0));
        // Runs after the key signature is attached, so that the staff's measures take up the new
        // key before the layout looks for changes.
        grid.GetStaff(0)->RelinkKeySignatures();
        setPage(part, 12000, 100584, 1000);
        score.Repaginate(part);
        ASSERT_EQ(shape(part), (Shape{{1, 1, 1}}));

        const LONG space = 609;
        // The time signature takes two spaces and a gap of half a space: 1218 + 304 = 1522. The
        // key's width depends on its flats, so it is asked of the chunk, with the same gap added.
        const LONG time = c.timeCopy ? 2 * space + space / 2 : 0;
        const LONG key = c.keyCopy ? flats->GetWidth(space, true) + space / 2 : 0;
        EXPECT_EQ(grid.GetSystem(0)->GetTrailingPart(), 0) << "the next line keeps the signatures";
        EXPECT_EQ(grid.GetSystem(1)->GetTrailingPart(), time + key);
        // The second line ends just before the change, so any copies belong in its row.
        CLineStaff* row = part->GetPage(0)->GetLine(1)->GetRow(0);
        row->EnsureLaidOut();
        const LONG end = grid.GetSystem(1)->GetMeasureAt(0)->GetSystemWidth();
        const CLayoutArea* shownTime = nullptr;
        const CLayoutArea* shownKey = nullptr;
        for (int index : row->GetAreas()) {
            const CLayoutArea* area = row->GetAreaPool()->Get(index);
            shownTime = area->m_owner == waltz ? area : shownTime;
            shownKey = area->m_owner == flats ? area : shownKey;
        }
        ASSERT_EQ(shownTime != nullptr, c.timeCopy);
        ASSERT_EQ(shownKey != nullptr, c.keyCopy);
        if (shownTime) {
            EXPECT_EQ(shownTime->m_rect.right, end - space / 2);
        }
        if (shownKey) {
            // The key stands to the left of the time signature's room, or next to the barline gap
            // when no time copy is asked for, since time is then 0. The bounds hold it within its
            // own share of the trailing part.
            EXPECT_GE(shownKey->m_rect.left, end - time - key);
            EXPECT_LE(shownKey->m_rect.right, end - time);
        }
    }
}
