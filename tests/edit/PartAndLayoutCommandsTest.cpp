#include "edit/LayoutCommands.h"
#include "edit/PartCommands.h"
#include "edit/SignatureCommands.h"
#include "edit/StaffCommands.h"

#include "elements/ClefChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "score/records/DrumStyleAssignments.h"
#include "tests/edit/BarredGrid.h"

#include <gtest/gtest.h>

#include <functional>

using vl::test::EditGrid;

namespace {

// The grid laid out, as the view has it when a dialog or ruler mark runs a command.
struct LaidOutGrid : vl::test::BarredGrid
{
    LaidOutGrid() : BarredGrid(2, 4) {}
    CLayoutLine& line()
    {
        document.GetScore()->Repaginate(nullptr);
        return *part->GetFirstPage()->GetLine(0);
    }
};

} // namespace

// The header's texts, shown flags and fonts change in one step; the title and composer styles exist even
// when the score had fewer styles.
TEST(PartCommands, TheHeaderChangesInOneStep)
{
    LaidOutGrid grid;
    vl::edit::ScoreHeader header = vl::edit::headerOf(*grid.document.GetScore(), *grid.part);
    header.title = "Sonatina";
    header.composer = "A. Composer";
    header.partName = "Flute";
    header.showComposer = !header.showComposer;
    header.titleStyle.colour = 0x0000FF;
    grid.expectUndoable(
        "header", [&](CUndoTransaction&) { vl::edit::changeHeader(grid.context(), *grid.part, header); });
    const vl::edit::ScoreHeader now = vl::edit::headerOf(*grid.document.GetScore(), *grid.part);
    EXPECT_EQ(now.title, "Sonatina");
    EXPECT_EQ(now.composer, "A. Composer");
    EXPECT_EQ(now.partName, "Flute");
    EXPECT_EQ(now.showComposer, header.showComposer);
    EXPECT_EQ(now.titleStyle.colour, 0x0000FFu);
}

// The part's jobs: empty pages at the end and the format job are one step each.
TEST(PartCommands, EachJobIsOneStep)
{
    struct Case
    {
        const char* what;
        std::function<void(LaidOutGrid&)> run;
        std::function<void(LaidOutGrid&)> check;
    };
    const Case cases[] = {
        {"empty pages", [](LaidOutGrid& g) { vl::edit::addEmptyPages(g.context(), *g.part, 2, 3); },
         [](LaidOutGrid& g) { EXPECT_EQ(g.grid().GetSystemCount(), 4 + 2 * 3); }},
        {"format: two measures a line",
         [](LaidOutGrid& g) {
             vl::edit::FormatChoices choices;
             choices.measuresPerLine = 2;
             choices.respaceAll = true;
             vl::edit::formatScore(g.context(), *g.part, choices, nullptr);
         },
         [](LaidOutGrid& g) { EXPECT_EQ(g.line().GetSystemCount(), 2); }},
        {"page setup: wider left margins on pages that followed the scan",
         [](LaidOutGrid& g) {
             CPageTemplateSet templates = g.part->GetPageTemplates();
             for (int k : {CPageTemplateSet::kCentered, CPageTemplateSet::kHeader, CPageTemplateSet::kLeft,
                           CPageTemplateSet::kRight})
                 templates.GetTemplate(k).m_left = 6000;
             vl::edit::applyPageTemplates(g.context(), *g.part, templates, false, false, nullptr);
         },
         [](LaidOutGrid& g) {
             EXPECT_EQ(g.part->GetFirstPage()->m_left, 6000);
             EXPECT_EQ(g.document.GetScore()->GetParam(0), 0u);
         }},
    };
    for (const Case& c : cases) {
        LaidOutGrid grid;
        // Pages that follow the scanned ones.
        grid.transaction().Begin(0);
        grid.document.GetScore()->ChangeParam(grid.transaction(), 0, 1);
        grid.transaction().End();
        grid.line();
        grid.expectUndoable(c.what, [&](CUndoTransaction&) { c.run(grid); });
        c.check(grid);
    }
}

// The automatic drum track, its styles by measure and the part that plays them, is one step. The part
// becomes the score's current part, which undo leaves: here it is current before.
TEST(PartCommands, TheDrumTrackIsOneStep)
{
    LaidOutGrid grid;
    CScore& score = *grid.document.GetScore();
    score.SetCurrentPart(grid.part);
    CDrumStyleAssignments plan;
    plan.Clear();
    plan.AddOpenEnded("Rock Beat", 0);
    grid.expectUndoable("drum track",
                        [&](CUndoTransaction&) { vl::edit::setDrumTrack(grid.context(), plan, grid.part); });
    EXPECT_EQ(score.GetDrumPart(), grid.part);
    ASSERT_EQ(score.GetDrumAssignments().GetCount(), 1);
    EXPECT_EQ(score.GetDrumAssignments().GetAt(0).GetName(), CString("Rock Beat"));
}

// The unify job over restated keys and clefs, a change of meter and a clef mid-measure, with every choice
// ticked, is one step that undo and redo give back byte for byte.
TEST(PartCommands, UnifyIsOneStep)
{
    LaidOutGrid grid;
    const vl::edit::CEditContext context = grid.context();
    for (int y = 0; y < 2; ++y) {
        vl::edit::setKeySignature(context, *grid.at(0, y), 2, 128, false);
        vl::edit::setClef(context, nullptr, grid.at(1, y), vl::edit::MeasureTime(0), CClefChunk::kBass,
                          false);
    }
    vl::edit::setTimeSignature(context, *grid.system(2), 6, 8, false);
    vl::edit::setClef(context, nullptr, grid.at(0, 3), vl::edit::MeasureTime(16384), CClefChunk::kBass,
                      false);
    grid.line();
    vl::edit::UnifyChoices choices;
    choices.keys = choices.times = choices.clefs = choices.parseClefChanges = true;
    choices.spacingReference = grid.system(1);
    grid.expectUndoable("unify", [&](CUndoTransaction&) {
        vl::edit::unifyScore(context, *grid.part, choices, nullptr);
    });
}

// Ruler marks: a line's top space and indent, a row moved down, a row's space and height and a page
// margin, one step each.
TEST(LayoutCommands, EachMarkIsOneStep)
{
    struct Case
    {
        const char* what;
        std::function<void(LaidOutGrid&)> move;
    };
    const Case cases[] = {
        {"top space", [](LaidOutGrid& g) { vl::edit::setLineTopSpace(g.context(), g.line(), 900); }},
        {"second row down", [](LaidOutGrid& g) { vl::edit::moveRow(g.context(), g.line(), 1, 400); }},
        {"first row down", [](LaidOutGrid& g) { vl::edit::moveRow(g.context(), g.line(), 0, 400); }},
        {"row space below",
         [](LaidOutGrid& g) { vl::edit::setRowSpaceBelow(g.context(), *g.line().GetRow(1), 700); }},
        {"row height",
         [](LaidOutGrid& g) { vl::edit::setRowHeight(g.context(), *g.line().GetRow(0), 1200); }},
        {"left indent",
         [](LaidOutGrid& g) {
             vl::edit::setLineIndent(g.context(), *g.part, g.line(), vl::edit::LineSide::left, 500, false,
                                     nullptr);
         }},
        {"right margin kept widths",
         [](LaidOutGrid& g) {
             vl::edit::moveMargin(g.context(), *g.part, 0, vl::edit::PageMargin::right, 300, true);
         }},
    };
    for (const Case& c : cases) {
        LaidOutGrid grid;
        grid.line();
        grid.expectUndoable(c.what, [&](CUndoTransaction&) { c.move(grid); });
    }
}

// Where a mark may go: a margin or an indent is refused once the page or line would keep no room for
// music, just at the edge and past it; a margin grows by how far its mark lies inside the page.
TEST(LayoutCommands, MarksThatLeaveNoRoomAreRefused)
{
    using vl::edit::LineSide;
    using vl::edit::PageMargin;
    LaidOutGrid grid;
    CLayoutLine& line = grid.line();
    const CLayoutPage& page = *grid.part->GetFirstPage();
    const LONG right = page.m_width - page.m_right, bottom = page.m_height - page.m_bottom;
    struct MarginCase
    {
        PageMargin margin;
        LONG position;
        bool room;
        std::int32_t moved;
    };
    const MarginCase margins[] = {
        {PageMargin::top, page.m_top + 100, true, 100},
        {PageMargin::top, bottom, false, bottom - page.m_top},
        {PageMargin::bottom, bottom - 100, true, 100},
        {PageMargin::bottom, page.m_top, false, bottom - page.m_top},
        {PageMargin::left, page.m_left - 50, true, -50},
        {PageMargin::left, right, false, right - page.m_left},
        {PageMargin::right, right - 100, true, 100},
        {PageMargin::right, page.m_left - 1, false, right - page.m_left + 1},
    };
    for (const MarginCase& c : margins) {
        EXPECT_EQ(vl::edit::marginLeavesRoom(page, c.margin, c.position), c.room) << c.position;
        EXPECT_EQ(vl::edit::marginMovedBy(page, c.margin, c.position), c.moved) << c.position;
    }
    const LONG lineRight = right - line.GetRightIndent();
    const LONG lineLeft = page.m_left + line.GetLeftIndent();
    EXPECT_TRUE(vl::edit::indentLeavesRoom(page, line, LineSide::left, lineLeft + 100));
    EXPECT_TRUE(vl::edit::indentLeavesRoom(page, line, LineSide::left, lineRight - 1));
    EXPECT_FALSE(vl::edit::indentLeavesRoom(page, line, LineSide::left, lineRight));
    EXPECT_TRUE(vl::edit::indentLeavesRoom(page, line, LineSide::right, lineLeft + 1));
    EXPECT_FALSE(vl::edit::indentLeavesRoom(page, line, LineSide::right, lineLeft));
}

// A row index outside the line changes nothing and records no step.
TEST(LayoutCommands, ARowOutsideTheLineChangesNothing)
{
    LaidOutGrid grid;
    vl::edit::moveRow(grid.context(), grid.line(), 5, 400);
    vl::edit::moveRow(grid.context(), grid.line(), -1, 400);
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);
}

// A ruler mark sets its length measured from where that length begins on the page, the line or the row,
// one step each.
TEST(LayoutCommands, AMarkSetsItsLengthFromWhereItBegins)
{
    using vl::edit::LayoutMark;
    struct Case
    {
        LayoutMark mark;
        int row;
        // The mark's position from the laid-out line and row, and the length it set.
        std::function<LONG(const CLayoutPage&, CLayoutLine&, const CLineStaff&)> position;
        std::function<LONG(const CLayoutLine&, const CLineStaff&)> length;
        LONG expected;
    };
    const Case cases[] = {
        {LayoutMark::lineLeft, 0, [](auto& p, auto&, auto&) { return p.m_left + 500; },
         [](auto& l, auto&) { return l.GetLeftIndent(); }, 500},
        {LayoutMark::lineRight, 0, [](auto& p, auto&, auto&) { return p.m_width - p.m_right - 300; },
         [](auto& l, auto&) { return l.GetRightIndent(); }, 300},
        {LayoutMark::topSpace, 0, [](auto&, auto& l, auto&) { return l.GetTop() + 900; },
         [](auto& l, auto&) { return l.GetTopSpace(); }, 900},
        {LayoutMark::rowSpaceBelow, 1,
         [](auto&, auto& l, auto& r) { return l.GetStaffRowY(&r) + r.GetStaffHeight() + 700; },
         [](auto&, auto& r) { return r.GetSpaceBelow(); }, 700},
        // Five lines span eight steps: the spacing is a quarter of the height.
        {LayoutMark::rowSpacing, 0, [](auto&, auto& l, auto& r) { return l.GetStaffRowY(&r) + 1200; },
         [](auto&, auto& r) { return LONG(r.GetLineSpacing()); }, 300},
    };
    for (const Case& c : cases) {
        LaidOutGrid grid;
        CLayoutLine& line = grid.line();
        const CLayoutPage& page = *grid.part->GetFirstPage();
        const LONG position = c.position(page, line, *line.GetRow(c.row));
        grid.expectUndoable("mark", [&](CUndoTransaction&) {
            vl::edit::applyLayoutMark(grid.context(), {grid.part, grid.part->GetFirstPage(), &line}, c.mark,
                                      c.row, position, false, nullptr);
        });
        CLayoutLine& now = grid.line();
        EXPECT_EQ(c.length(now, *now.GetRow(c.row)), c.expected) << static_cast<std::uint32_t>(c.mark);
    }
}

// The line's top space and a row's marks are measured on the line alone: without a part or page on show
// they still set their lengths.
TEST(LayoutCommands, LineAndRowMarksNeedNoPage)
{
    using vl::edit::LayoutMark;
    const struct
    {
        LayoutMark mark;
        std::function<LONG(CLayoutLine&, const CLineStaff&)> position;
        std::function<LONG(const CLayoutLine&, const CLineStaff&)> length;
    } cases[] = {
        {LayoutMark::topSpace, [](auto& l, auto&) { return l.GetTop() + 900; },
         [](auto& l, auto&) { return l.GetTopSpace(); }},
        {LayoutMark::rowSpaceBelow,
         [](auto& l, auto& r) { return l.GetStaffRowY(&r) + r.GetStaffHeight() + 900; },
         [](auto&, auto& r) { return r.GetSpaceBelow(); }},
    };
    for (const auto& c : cases) {
        LaidOutGrid grid;
        CLayoutLine& line = grid.line();
        const LONG position = c.position(line, *line.GetRow(1));
        grid.expectUndoable("mark", [&](CUndoTransaction&) {
            vl::edit::applyLayoutMark(grid.context(), {nullptr, nullptr, &line}, c.mark, 1, position, false,
                                      nullptr);
        });
        CLayoutLine& now = grid.line();
        EXPECT_EQ(c.length(now, *now.GetRow(1)), 900) << static_cast<std::uint32_t>(c.mark);
    }
}

// Without the line on show a line's or row's mark changes nothing, nor does a kind no mark has; a mark
// is refused where the line or page would keep no room for music.
TEST(LayoutCommands, AMarkWithoutItsPlaceChangesNothing)
{
    using vl::edit::LayoutMark;
    LaidOutGrid grid;
    CLayoutLine& line = grid.line();
    CLayoutPage* page = grid.part->GetFirstPage();
    for (const LayoutMark mark : {LayoutMark::lineLeft, LayoutMark::topSpace, LayoutMark::rowTop})
        vl::edit::applyLayoutMark(grid.context(), {grid.part, page, nullptr}, mark, 0, 400, false, nullptr);
    vl::edit::applyLayoutMark(grid.context(), {grid.part, page, &line}, static_cast<LayoutMark>(0xE00), 0,
                              400, false, nullptr);
    vl::edit::applyLayoutMark(grid.context(), {grid.part, page, &line}, LayoutMark::rowTop, 7, 400, false,
                              nullptr);
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);

    const LONG right = page->m_width - page->m_right, bottom = page->m_height - page->m_bottom;
    const vl::edit::LayoutMarkPlace place{grid.part, page, &line};
    EXPECT_FALSE(vl::edit::markLeavesRoom(place, LayoutMark::lineLeft, right - line.GetRightIndent()));
    EXPECT_TRUE(vl::edit::markLeavesRoom(place, LayoutMark::lineLeft, page->m_left + 100));
    EXPECT_FALSE(vl::edit::markLeavesRoom(place, LayoutMark::topMargin, bottom));
    EXPECT_TRUE(vl::edit::markLeavesRoom(place, LayoutMark::topSpace, bottom));
    EXPECT_EQ(vl::edit::marginOf(LayoutMark::rightMargin), vl::edit::PageMargin::right);
    EXPECT_EQ(vl::edit::marginOf(LayoutMark::rowTop), std::nullopt);
}

// Staff properties: a tablature type and measures per line over the row's staff alone, one step.
TEST(StaffCommands, TypeAndMeasuresPerLineForTheRowsStaff)
{
    LaidOutGrid grid;
    vl::edit::StaffProperties properties;
    properties.range = vl::edit::StaffRange::entireStaff;
    properties.type = vl::edit::StaffType{vl::edit::StaffFamily::tablature, 6, 0, false};
    properties.measuresPerLine = 2;
    properties.keepLineWidths = false;
    grid.expectUndoable("staff properties", [&](CUndoTransaction&) {
        CLayoutLine& line = grid.line();
        vl::edit::applyStaffProperties(grid.context(), *grid.part, *line.GetRow(1), properties, nullptr);
    });
    EXPECT_FALSE(grid.staff(0)->IsTablatureStaff());
    EXPECT_TRUE(grid.staff(1)->IsTablatureStaff());
    EXPECT_EQ(grid.line().GetSystemCount(), 2);
}

// Format Score starts from the current line and row, the part's first line's indent and the pages' room.
TEST(PartCommands, FormatStartsFromTheCurrentLineAndRow)
{
    LaidOutGrid grid;
    CLayoutLine& line = grid.line();
    const CLineStaff& row = *line.GetRow(1);
    const vl::edit::FormatStart start =
        vl::edit::formatStartOf(*grid.document.GetScore(), *grid.part, line, row);
    EXPECT_EQ(start.measuresPerLine, line.GetSystemCount());
    EXPECT_EQ(start.firstIndent, line.GetLeftIndent());
    EXPECT_EQ(start.betweenSystems, line.GetTopSpace());
    EXPECT_EQ(start.aboveStaff, row.GetSpaceAbove());
    EXPECT_EQ(start.belowStaff, row.GetSpaceBelow());
    EXPECT_EQ(start.contentWidth, grid.part->GetFirstPage()->GetContentWidth());
    EXPECT_GT(start.contentHeight, 0);
}
