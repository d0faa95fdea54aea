// The rulers' marks of a laid-out score, worked out without a window: which marks a line shows, where
// they stand and the ids a released mark brings back.

#include "view/RulerGuides.h"

#include "edit/PartCommands.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "tests/edit/BarredGrid.h"

#include <gtest/gtest.h>

#include <algorithm>

using vl::view::RulerGuide;
using vl::view::RulerGuides;

namespace {

// Two staves, four bars, laid out on pages.
struct RulerGuidesGrid : vl::test::BarredGrid
{
    RulerGuidesGrid() : BarredGrid(2, 4) { layOut(); }
    void layOut() { document.GetScore()->Repaginate(nullptr); }
    CLayoutPage& page() { return *part->GetFirstPage(); }
    CLayoutLine& line(int i = 0) { return *page().GetLine(i); }
};

const RulerGuide* findGuide(const std::vector<RulerGuide>& guides, std::uint32_t id)
{
    const auto found =
        std::find_if(guides.begin(), guides.end(), [id](const RulerGuide& g) { return g.mark.id == id; });
    return found == guides.end() ? nullptr : &*found;
}

} // namespace

// A line shows its indents on the horizontal ruler, its top space and every row's top and bottom on the
// vertical one, and the space below its last row; marks of rows carry the row index.
TEST(RulerGuides, ALineShowsItsIndentsAndRows)
{
    RulerGuidesGrid grid;
    CLayoutPage& page = grid.page();
    CLayoutLine& line = grid.line();
    ASSERT_EQ(line.GetRowCount(), 2);
    const std::vector<RulerGuide> guides = RulerGuides::ofLine(page, line, *grid.part, 3);
    struct Expected
    {
        std::uint32_t id;
        Ruler::Orientation ruler;
        LONG position;
    };
    const CLineStaff& last = *line.GetRow(1);
    const LONG lastBottom = line.GetStaffRowY(&last) + last.GetStaffHeight();
    const Expected expected[] = {
        {RulerGuides::kLineLeft, Ruler::kHorizontal, page.m_left + line.GetLeftIndent()},
        {RulerGuides::kLineRight, Ruler::kHorizontal, page.m_width - page.m_right - line.GetRightIndent()},
        {RulerGuides::kTopSpace, Ruler::kVertical, line.GetTop() + line.GetTopSpace()},
        {RulerGuides::kRowTop + 0, Ruler::kVertical, line.GetStaffRowY(line.GetRow(0))},
        {RulerGuides::kRowTop + 1, Ruler::kVertical, line.GetStaffRowY(&last)},
        {RulerGuides::kRowSpacing + 1, Ruler::kVertical, lastBottom},
        {RulerGuides::kRowSpaceBelow + 1, Ruler::kVertical, lastBottom + last.GetSpaceBelow()},
    };
    for (const Expected& e : expected) {
        const RulerGuide* guide = findGuide(guides, e.id);
        ASSERT_NE(guide, nullptr) << std::hex << e.id;
        EXPECT_EQ(guide->ruler, e.ruler) << std::hex << e.id;
        EXPECT_EQ(guide->mark.position, std::max<LONG>(e.position, 0)) << std::hex << e.id;
    }
    // Only the last row keeps a mark for the space below it; no header, no header marks.
    EXPECT_EQ(findGuide(guides, RulerGuides::kRowSpaceBelow + 0), nullptr);
    EXPECT_EQ(findGuide(guides, RulerGuides::kTitleOffset), nullptr);
    EXPECT_EQ(RulerGuides::kindOf(RulerGuides::kRowSpacing + 1), RulerGuides::kRowSpacing);
    EXPECT_EQ(RulerGuides::rowOf(RulerGuides::kRowSpacing + 1), 1);
}

// The names offset shows where part names do: on every line, or on the part's first line alone.
TEST(RulerGuides, TheNamesOffsetFollowsHowPartNamesShow)
{
    RulerGuidesGrid grid;
    struct Case
    {
        int partNames;
        bool shown;
    };
    const Case cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}};
    for (const Case& c : cases) {
        const auto guides = RulerGuides::ofLine(grid.page(), grid.line(), *grid.part, c.partNames);
        const RulerGuide* names = findGuide(guides, RulerGuides::kNamesOffset);
        EXPECT_EQ(names != nullptr, c.shown) << c.partNames;
        if (names) {
            EXPECT_EQ(names->mark.position, grid.page().m_left + grid.line().GetNamesOffset());
        }
    }
}

// A header with a title gives the title's spacing mark below the title block.
TEST(RulerGuides, ATitleGivesItsSpacingMark)
{
    RulerGuidesGrid grid;
    vl::edit::ScoreHeader header = vl::edit::headerOf(*grid.document.GetScore(), *grid.part);
    header.title = "Sonatina";
    header.showTitle = true;
    vl::edit::changeHeader(grid.context(), *grid.part, header);
    grid.layOut();
    const CLayoutPage& page = grid.page();
    ASSERT_GT(page.GetTitleHeight(), 0);
    const std::vector<RulerGuide> guides = RulerGuides::ofLine(page, grid.line(), *grid.part, 3);
    const RulerGuide* title = findGuide(guides, RulerGuides::kTitleOffset);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->ruler, Ruler::kVertical);
    EXPECT_EQ(title->mark.position,
              static_cast<LONG>(grid.part->GetParam(2)) + page.GetTitleHeight() + page.m_top);
}

// Full pages show margins only where the part's pages follow the scanned pages; the margin kinds map to
// the page margins they move.
TEST(RulerGuides, FullPagesShowTheScannedPagesMargins)
{
    RulerGuidesGrid grid;
    EXPECT_TRUE(RulerGuides::ofFullPage(grid.page(), *grid.part).empty());
    grid.part->GetPageTemplates().SetLayoutMode(5);
    const auto guides = RulerGuides::ofFullPage(grid.page(), *grid.part);
    ASSERT_EQ(guides.size(), 4u);
    const RulerGuide* bottom = findGuide(guides, RulerGuides::kBottomMargin);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->mark.position, grid.page().m_height - grid.page().m_bottom);
    // A guide's kind is the edit layer's mark: the margin guides move their margins.
    const auto marginOf = [](std::uint32_t kind) {
        return vl::edit::marginOf(static_cast<vl::edit::LayoutMark>(kind));
    };
    EXPECT_EQ(marginOf(RulerGuides::kLeftMargin), vl::edit::PageMargin::left);
    EXPECT_EQ(marginOf(RulerGuides::kTopSpace), std::nullopt);
}
