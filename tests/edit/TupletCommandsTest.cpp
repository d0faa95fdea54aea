#include "edit/TupletCommands.h"

#include "elements/StemChunk.h"
#include "elements/TupletChunkData.h"
#include "score/ChunkListManager.h"
#include "score/Measure.h"
#include "score/ScoreSelection.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

#include <list>

namespace {

using vl::test::EditGrid;

// Three beamed eighths at the start of the measure.
void beamedTriplet(EditGrid& grid, int system)
{
    grid.AddBeam({grid.AddStem(grid.at(0, system), 100, EditGrid::kMiddleLine, 0, 5),
                  grid.AddStem(grid.at(0, system), 4000, EditGrid::kMiddleLine, 0, 5),
                  grid.AddStem(grid.at(0, system), 8000, EditGrid::kMiddleLine, 0, 5)});
}

// A tuplet over the selected notes takes the ratio, label and visibility, its bracket the height on its
// stems' side; the same tuplet then goes over every beamed group of the staff with that rhythm.
TEST(TupletCommands, ATupletOverTheNotesThenOverEveryLikeGroup)
{
    EditGrid grid;
    for (int system = 0; system < 3; ++system)
        beamedTriplet(grid, system);
    grid.Arrange();
    CDurationChunkListManager elements;
    ASSERT_EQ(elements.Collect(
                  std::list<CChunk*>{grid.stemAt(0, 0, 0), grid.stemAt(0, 0, 1), grid.stemAt(0, 0, 2)}),
              3);
    elements.Sort();
    const vl::edit::CEditContext context = grid.context();
    grid.expectUndoable("triplet", [&](CUndoTransaction&) {
        EXPECT_NE(vl::edit::insertTuplet(
                      context, elements, {3, 2}, "3",
                      {vl::edit::PitchPosition(0x8700000), vl::edit::PitchPosition(0x8810000)}, true),
                  nullptr);
    });
    ASSERT_EQ(grid.stemAt(0, 0, 1)->GetTuplets().size(), 1u);
    const CTupletChunkData* tuplet = grid.stemAt(0, 0, 1)->GetTuplets().front();
    EXPECT_EQ(tuplet->GetActual(), 3);
    EXPECT_EQ(tuplet->GetNormal(), 2);
    EXPECT_EQ(tuplet->GetLabel(), CString("3"));
    EXPECT_TRUE(tuplet->IsHidden());

    const CString pattern = tuplet->GetRhythmSignature();
    grid.expectUndoable("like groups", [&](CUndoTransaction&) {
        vl::edit::applyTupletToSimilarGroups(context, grid.grid(), *grid.staff(0), pattern, {3, 2});
    });
    for (int system = 0; system < 3; ++system)
        EXPECT_EQ(grid.stemAt(0, system, 2)->GetTuplets().size(), 1u) << "system " << system;
}

// Elements across two measures take no tuplet and leave no step.
TEST(TupletCommands, NoTupletAcrossMeasures)
{
    EditGrid grid;
    CDurationChunkListManager elements;
    elements.Collect(std::list<CChunk*>{grid.AddStem(grid.at(0, 0), 100), grid.AddStem(grid.at(0, 1), 100)});
    elements.Sort();
    EXPECT_EQ(vl::edit::insertTuplet(grid.context(), elements, {3, 2}, "3", {}, false), nullptr);
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);
    EXPECT_EQ(grid.transaction().GetNestingLevel(), 0);
}

// A tuplet over a selection stands clear of the selected notes: its bracket over higher notes stands
// higher. A selection with nothing on the staff makes no tuplet and no step.
TEST(TupletCommands, ATupletOverASelectionStandsClearOfItsNotes)
{
    const auto bracketOver = [](std::uint32_t head) {
        EditGrid grid(2);
        CScoreSelection selection;
        for (std::uint32_t position : {100u, 4000u, 8000u})
            selection.AddChunk(grid.AddStem(grid.at(0, 0), position, head, 0, 5));
        EXPECT_EQ(
            vl::edit::insertTupletOnSelection(grid.context(), selection, *grid.staff(1), {3, 2}, "3", false),
            nullptr);
        EXPECT_EQ(grid.undo().GetUndoCount(), 0);
        std::uint32_t height = 0;
        grid.expectUndoable("triplet", [&](CUndoTransaction&) {
            const CTupletChunkData* tuplet = vl::edit::insertTupletOnSelection(
                grid.context(), selection, *grid.staff(0), {3, 2}, "3", false);
            ASSERT_NE(tuplet, nullptr);
            EXPECT_EQ(tuplet->GetBracketPosition(0), tuplet->GetBracketPosition(1));
            height = tuplet->GetBracketPosition(0);
        });
        EXPECT_EQ(grid.undo().GetUndoCount(), 1);
        return height;
    };
    EXPECT_GT(bracketOver(EditGrid::kMiddleLine + 6), bracketOver(EditGrid::kMiddleLine - 6));
}

} // namespace
