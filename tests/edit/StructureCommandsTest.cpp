#include "edit/StructureCommands.h"

#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "score/records/NewScoreSettings.h"
#include "score/records/PageTemplate.h"
#include "score/records/SystemTemplateTable.h"
#include "tests/edit/BarredGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

using vl::test::BarredGrid;
using vl::test::EditGrid;

// Systems come in after a system and go, each one step.
TEST(StructureCommands, SystemsComeAndGoInOneStep)
{
    struct Case
    {
        const char* what;
        void (*edit)(EditGrid&);
        int systems;
    };
    const Case cases[] = {
        {"after the last",
         [](EditGrid& g) { vl::edit::insertSystemAfter(g.context(), g.grid(), *g.system(2), 5000); }, 4},
        {"after the first, unsized",
         [](EditGrid& g) { vl::edit::insertSystemAfter(g.context(), g.grid(), *g.system(0), std::nullopt); },
         4},
        {"the last two deleted",
         [](EditGrid& g) { vl::edit::deleteSystems(g.context(), g.grid(), *g.system(1), *g.system(2)); }, 1},
    };
    for (const Case& c : cases) {
        BarredGrid grid(2, 3);
        grid.expectUndoable(c.what, [&](CUndoTransaction&) { c.edit(grid); });
        EXPECT_EQ(grid.grid().GetSystemCount(), c.systems) << c.what;
    }
}

// A system before the first takes over its signatures; deleting every system keeps the part's last one,
// emptied. Each is one undo step that gives the score back byte for byte.
TEST(StructureCommands, TheFirstSystemHandsOnAndTheLastStays)
{
    const auto freshGrid = [] {
        auto grid = std::make_unique<BarredGrid>(1, 2);
        grid->AddStem(grid->at(0, 1), 0);
        return grid;
    };
    std::unique_ptr<BarredGrid> grid = freshGrid();
    grid->expectUndoable("before the first", [&](CUndoTransaction&) {
        vl::edit::insertSystemBefore(grid->context(), grid->grid(), *grid->system(0), std::nullopt);
    });
    EXPECT_EQ(grid->grid().GetSystemCount(), 3);

    grid = freshGrid();
    grid->expectUndoable("every system", [&](CUndoTransaction&) {
        vl::edit::deleteSystems(grid->context(), grid->grid(), *grid->system(0), *grid->system(1));
    });
    ASSERT_EQ(grid->grid().GetSystemCount(), 1);
    EXPECT_TRUE(grid->columns(0, 0).empty());
    ASSERT_TRUE(grid->undo().Undo());
    EXPECT_EQ(grid->grid().GetSystemCount(), 2);
    EXPECT_NE(grid->stemAt(0, 1), nullptr);
}

// The line's system commands act at its ends: a system after its last or before its first, as wide as the
// page's width for music, or every system of the line deleted (the part keeping one). Each is one step.
TEST(StructureCommands, ALinesSystemsComeInAtItsEndsAndGoTogether)
{
    enum class Edit { after, before, remove };
    for (const Edit edit : {Edit::after, Edit::before, Edit::remove}) {
        BarredGrid grid(1, 3);
        int firstIndex = -1, lastIndex = -1, lineSystems = 0;
        LONG width = 0;
        grid.expectUndoable("the line's systems", [&](CUndoTransaction&) {
            const CLayoutPage& page = *grid.part->GetFirstPage();
            const CLayoutLine& line = *page.GetLine(0);
            firstIndex = grid.grid().IndexOfSystem(line.GetFirstSystem());
            lastIndex = grid.grid().IndexOfSystem(line.GetLastSystem());
            lineSystems = line.GetSystemCount();
            width = page.GetContentWidth();
            if (edit == Edit::remove)
                vl::edit::deleteLineSystems(grid.context(), grid.grid(), line);
            else
                vl::edit::insertSystemBeside(grid.context(), grid.grid(), line, edit == Edit::after, &page);
        });
        ASSERT_GT(lineSystems, 0);
        if (edit == Edit::remove) {
            EXPECT_EQ(grid.grid().GetSystemCount(), std::max(3 - lineSystems, 1));
            continue;
        }
        ASSERT_EQ(grid.grid().GetSystemCount(), 4);
        const CSystem* made = grid.system(edit == Edit::after ? lastIndex + 1 : firstIndex);
        EXPECT_EQ(made->GetNominalWidth(), width) << (edit == Edit::after ? "after" : "before");
    }
}

// The menu's bracketing: every staff leaves its brace and grand staff, then all of them form the chosen
// group, first to last; the part's bracket stays. One step, undone byte for byte.
TEST(StructureCommands, GroupingAllStavesReplacesBracesAndGrandStaves)
{
    constexpr std::uint32_t kBracketAll = CStaff::kBracket | CStaff::kBracketBegin | CStaff::kBracketEnd;
    struct Case
    {
        const char* what;
        std::uint32_t group;
        std::uint32_t first, middle, last;
    };
    const Case cases[] = {
        {"none", 0, 0, 0, 0},
        {"brace", CStaff::kBrace, CStaff::kBrace | CStaff::kBraceBegin, CStaff::kBrace,
         CStaff::kBrace | CStaff::kBraceEnd},
        {"grand staff", CStaff::kGrand, CStaff::kGrand | CStaff::kGrandBegin, CStaff::kGrand,
         CStaff::kGrand | CStaff::kGrandEnd},
    };
    for (const Case& c : cases) {
        BarredGrid grid(3, 2);
        // A grand staff over the top two beforehand: it goes whatever is chosen.
        vl::edit::changeBracketing(grid.context(), grid.grid(),
                                   {kBracketAll | CStaff::kGrand | CStaff::kGrandBegin,
                                    kBracketAll | CStaff::kGrand | CStaff::kGrandEnd, kBracketAll});
        const std::uint32_t bracket[] = {grid.staff(0)->GetGroupingFlags() & kBracketAll,
                                         grid.staff(1)->GetGroupingFlags() & kBracketAll,
                                         grid.staff(2)->GetGroupingFlags() & kBracketAll};
        grid.expectUndoable(c.what, [&](CUndoTransaction&) {
            vl::edit::groupAllStaves(grid.context(), grid.grid(), c.group);
        });
        const std::uint32_t expected[] = {c.first, c.middle, c.last};
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(grid.staff(k)->GetGroupingFlags(), bracket[k] | expected[k])
                << c.what << " staff " << k;
    }
}

// The staff menu's enable tests: which group a grouping word is in, whether a line keeps two regular
// staves to remove one, and whether a main staff beside a row is one the line does not show.
TEST(StructureCommands, StaffQueriesAnswerTheMenusEnableTests)
{
    struct GroupCase
    {
        std::uint32_t flags, group;
        bool in;
    };
    const GroupCase groups[] = {
        {CStaff::kBracket, 0, true},
        {CStaff::kBrace, 0, false},
        {CStaff::kGrandEnd, 0, false},
        {CStaff::kBraceBegin, CStaff::kBrace, true},
        {CStaff::kGrand, CStaff::kBrace, false},
        {CStaff::kGrandEnd, CStaff::kGrand, true},
        {CStaff::kBracket, CStaff::kBracket, false},
    };
    for (const GroupCase& c : groups)
        EXPECT_EQ(vl::edit::inStaffGroup(c.flags, c.group), c.in) << c.flags << " in " << c.group;

    BarredGrid grid(3, 2);
    // The line as the view has it after each step: laid out again.
    const auto firstLine = [&grid]() -> CLayoutLine& {
        grid.document.GetScore()->Repaginate(nullptr);
        return *grid.part->GetFirstPage()->GetLine(0);
    };
    const auto removeRow = [&](int index) {
        grid.transaction().Begin(0);
        CLayoutLine& line = firstLine();
        vl::edit::removeStaffRow(grid.context(), line, *line.GetRow(index));
        grid.transaction().End();
    };
    EXPECT_TRUE(vl::edit::canRemoveStaffFrom(firstLine()));
    for (int k = 0; k < 3; ++k)
        for (int side : {-1, 1})
            EXPECT_FALSE(vl::edit::canInsertStaffBeside(grid.grid(), &firstLine(), grid.staff(k), side))
                << k << side;
    removeRow(1);
    CLayoutLine& line = firstLine();
    EXPECT_TRUE(vl::edit::canInsertStaffBeside(grid.grid(), &line, grid.staff(0), 1));
    EXPECT_TRUE(vl::edit::canInsertStaffBeside(grid.grid(), &line, grid.staff(2), -1));
    EXPECT_FALSE(vl::edit::canInsertStaffBeside(grid.grid(), &line, grid.staff(0), -1));
    EXPECT_FALSE(vl::edit::canInsertStaffBeside(grid.grid(), nullptr, grid.staff(0), 1));
    EXPECT_TRUE(vl::edit::canRemoveStaffFrom(line));
    removeRow(0);
    EXPECT_FALSE(vl::edit::canRemoveStaffFrom(firstLine()));
}

// Brackets: only the staves whose words differ change; a multi-measure rest is one step too.
TEST(StructureCommands, BracketingAndMultiRestsAreOneStepEach)
{
    BarredGrid grid(3, 2);
    const std::uint32_t words[] = {CStaff::kBrace | CStaff::kBraceBegin, CStaff::kBrace | CStaff::kBraceEnd,
                                   grid.staff(2)->GetGroupingFlags()};
    grid.expectUndoable("brace", [&](CUndoTransaction&) {
        vl::edit::changeBracketing(grid.context(), grid.grid(), {words[0], words[1], words[2]});
    });
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(grid.staff(k)->GetGroupingFlags(), words[k]);
    // More words than staves: the extra ones are ignored.
    vl::edit::changeBracketing(grid.context(), grid.grid(), {0, 0, 0, 0, 0});
    grid.expectUndoable("multi-rest", [&](CUndoTransaction&) {
        vl::edit::setMultiRest(grid.context(), *grid.system(1), 12);
    });
    EXPECT_EQ(grid.system(1)->GetMultiRestCount(), 12u);
}

// An ossia comes in above the measure at a row's x, one step, and goes again from the ossia row at that x
// with its staff; left of the row's measures, or on a row without an ossia there, nothing is recorded.
TEST(StructureCommands, AnOssiaComesInAtTheRowsXAndGoesFromThere)
{
    BarredGrid grid(1, 2);
    const auto firstLine = [&grid]() -> CLayoutLine& {
        grid.document.GetScore()->Repaginate(nullptr);
        return *grid.part->GetFirstPage()->GetLine(0);
    };
    CLayoutLine& line = firstLine();
    CLineStaff& row = *line.GetRow(0);
    // Inside the second bar.
    const LONG x = row.GetLeft() + grid.at(0, 0)->GetSystemWidth() + 100;
    EXPECT_FALSE(vl::edit::insertOssia(grid.context(), line, row, row.GetLeft() - 100, true));
    EXPECT_FALSE(vl::edit::deleteOssia(grid.context(), row, x));
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);
    grid.expectUndoable("ossia above", [&](CUndoTransaction&) {
        CLayoutLine& shown = firstLine();
        EXPECT_TRUE(vl::edit::insertOssia(grid.context(), shown, *shown.GetRow(0), x, true));
    });
    ASSERT_EQ(grid.grid().GetStaffCount(), 2);
    const CStaff* ossia = grid.grid().GetStaff(0);
    ASSERT_EQ(ossia->GetSpanners().size(), 1u);
    EXPECT_EQ(ossia->GetSpanners().front()->GetBeginAnchor()->GetMeasure(), ossia->GetMeasureAt(1));
    grid.expectUndoable("ossia deleted", [&](CUndoTransaction&) {
        CLayoutLine& shown = firstLine();
        EXPECT_TRUE(vl::edit::deleteOssia(grid.context(), *shown.GetRow(0), x));
    });
    EXPECT_EQ(grid.grid().GetStaffCount(), 1);
}

// A new part comes in at its index in one step and names its first page in the score, where the view goes.
// Redo makes the part anew and finds its staves again to group them.
TEST(StructureCommands, ANewPartNamesItsFirstPageAndComesBackOnRedo)
{
    EditGrid grid;
    CPageTemplateSet pages;
    pages.InitFromPaper(CPageTemplate::kLetter, CPageTemplate::kPortrait);
    std::optional<int> page;
    grid.expectUndoable("a part below", [&](CUndoTransaction&) {
        page = vl::edit::insertPart(grid.context(), 1, CNewScoreSettings{}, CSystemStaffLayout{}, pages);
    });
    const CScore& score = *grid.document.GetScore();
    ASSERT_EQ(score.GetPartCount(), 2);
    ASSERT_TRUE(page.has_value());
    EXPECT_GT(*page, 0);
    EXPECT_EQ(*page, score.GetPart(1)->GetFirstPage()->GetScorePageIndex());
}

// Removing a part shows the part before it, or the new first part; the score's last part stays.
TEST(StructureCommands, ARemovedPartShowsThePartBeforeIt)
{
    BarredGrid grid(1, 2);
    CScore& score = *grid.document.GetScore();
    EXPECT_EQ(vl::edit::removePart(grid.context(), *grid.part), std::nullopt);
    EXPECT_EQ(score.GetPartCount(), 1);
    CPart* second = score.InsertNewPart(grid.transaction(), 1);
    ASSERT_NE(second, nullptr);
    score.Repaginate(nullptr);
    grid.expectUndoable("the second part", [&](CUndoTransaction&) {
        EXPECT_EQ(vl::edit::removePart(grid.context(), *score.GetPart(1)), 0);
    });
    EXPECT_EQ(score.GetPartCount(), 1);
}
