#include "edit/SelectionCommands.h"

#include "edit/NoteCommands.h"

#include "elements/ArticulationSet.h"
#include "elements/StemChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreSelection.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using vl::test::EditGrid;

// Two selected eighths get one beam; flipping turns the selected stems and says so; their articulations
// go while they stay selected.
TEST(SelectionCommands, SelectedNotesAreBeamedFlippedClearedAndDeleted)
{
    EditGrid grid;
    grid.AddStem(grid.at(0, 0), 100, EditGrid::kMiddleLine, 0, 5)->Select();
    grid.AddStem(grid.at(0, 0), 8000, EditGrid::kMiddleLine, 0, 5)->Select();
    grid.Arrange();
    const vl::edit::CEditContext context = grid.context();
    grid.expectUndoable("beam", [&](CUndoTransaction&) {
        vl::edit::editSelection(context, *grid.part, vl::edit::SelectionEdit::beam);
    });
    ASSERT_NE(grid.stemAt(0, 0, 0)->GetBeam(), nullptr);
    EXPECT_EQ(grid.stemAt(0, 0, 0)->GetBeam(), grid.stemAt(0, 0, 1)->GetBeam());

    const bool down = grid.stemAt(0, 0, 0)->IsStemDown();
    grid.expectUndoable(
        "flip", [&](CUndoTransaction&) { EXPECT_TRUE(vl::edit::flipSelectedStems(context, *grid.part)); });
    EXPECT_NE(grid.stemAt(0, 0, 0)->IsStemDown(), down);

    CUndoTransaction direct(nullptr, nullptr, nullptr);
    grid.stemAt(0, 0, 1)->ChangeArticulation(&direct, 1, true);
    grid.stemAt(0, 0, 1)->Select();
    grid.expectUndoable("articulations", [&](CUndoTransaction&) {
        vl::edit::editSelection(context, *grid.part, vl::edit::SelectionEdit::deleteArticulations);
    });
    EXPECT_EQ(grid.stemAt(0, 0, 1)->GetArticulations().Get(CArticulationSet::kStaccato), 0);
    EXPECT_TRUE(grid.stemAt(0, 0, 1)->IsSelected());
}

// The selected notes of every part go, with the columns they empty; the others stay.
TEST(SelectionCommands, DeleteSelectionTakesTheSelectedNotesAndTheirColumns)
{
    EditGrid grid;
    grid.AddStem(grid.at(0, 0), 100)->Select();
    grid.AddStem(grid.at(0, 0), 8000);
    grid.AddStem(grid.at(0, 1), 100)->Select();
    grid.expectUndoable("delete", [&](CUndoTransaction&) { vl::edit::deleteSelection(grid.context()); });
    ASSERT_EQ(grid.columns(0, 0).size(), 1u);
    EXPECT_EQ(grid.columns(0, 0)[0]->GetPosition(), 8000u);
    EXPECT_TRUE(grid.columns(0, 1).empty());
}

// Nothing selected: no stem turns and no measure takes automatic beams; nothing is recorded.
TEST(SelectionCommands, NothingSelectedChangesNothing)
{
    EditGrid grid;
    grid.AddStem(grid.at(0, 0), 100);
    const vl::edit::CEditContext context = grid.context();
    EXPECT_FALSE(vl::edit::flipSelectedStems(context, *grid.part));
    EXPECT_FALSE(vl::edit::applyAutoBeams(context));
    EXPECT_FALSE(vl::edit::applyAutoSpacing(context));
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);
    EXPECT_EQ(grid.transaction().GetNestingLevel(), 0);
}

// A selection stays live while the score holds what it names: a note deleted, or a measure of another
// score, makes it stale; no selection at all names nothing stale.
TEST(SelectionCommands, SelectionsNamingObjectsTheScoreNoLongerHoldsAreStale)
{
    EditGrid grid, other;
    CStemChunk* stem = grid.AddStem(grid.at(0, 1), 100);
    const CScore& score = *grid.document.GetScore();
    CScoreSelection held;
    held.AddMeasure(grid.at(0, 1));
    held.AddChunk(stem);
    EXPECT_TRUE(vl::edit::namesOnlyLiveObjects(score, {&held, nullptr}));
    EXPECT_TRUE(vl::edit::namesOnlyLiveObjects(score, {nullptr}));

    CScoreSelection elsewhere;
    elsewhere.AddMeasure(other.at(0, 0));
    EXPECT_FALSE(vl::edit::namesOnlyLiveObjects(score, {&held, &elsewhere}));

    vl::edit::deleteNote(grid.context(), stem);
    EXPECT_FALSE(vl::edit::namesOnlyLiveObjects(score, {&held}));
}

// The selection's life asks the part outside any step: its selected stems in score order, everything of
// one staff collected, and the marks cleared.
TEST(SelectionCommands, SelectedStemsCollectingAndClearingMarks)
{
    EditGrid grid(2, 2);
    CStemChunk* later = grid.AddStem(grid.at(0, 1), 100);
    CStemChunk* earlier = grid.AddStem(grid.at(1, 0), 100);
    grid.AddStem(grid.at(0, 0), 4000);
    later->Select();
    earlier->Select();
    EXPECT_EQ(vl::edit::selectedStems(*grid.part), (std::vector<CStemChunk*>{earlier, later}));
    // A click on a selected stem acts on every selected stem; on another stem, on that one alone.
    CStemChunk* plain = grid.stemAt(0, 0, 0, 0);
    EXPECT_EQ(vl::edit::stemsActedOn(later, grid.part), (std::vector<CStemChunk*>{earlier, later}));
    EXPECT_EQ(vl::edit::stemsActedOn(plain, grid.part), std::vector<CStemChunk*>{plain});
    EXPECT_EQ(vl::edit::stemsActedOn(later, nullptr), std::vector<CStemChunk*>{later});
    EXPECT_TRUE(vl::edit::stemsActedOn(nullptr, grid.part).empty());

    CScoreSelection upper;
    vl::edit::collectAll(*grid.part, 0, upper);
    EXPECT_EQ(upper.GetMeasures(), (std::vector<CMeasure*>{grid.at(0, 0), grid.at(0, 1)}));
    // Each staff-0 column and its stem.
    EXPECT_EQ(std::count(upper.GetChunks().begin(), upper.GetChunks().end(), later), 1);
    EXPECT_EQ(std::count(upper.GetChunks().begin(), upper.GetChunks().end(), earlier), 0);

    vl::edit::clearMarks(*grid.part, true, false);
    EXPECT_TRUE(vl::edit::selectedStems(*grid.part).empty());
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);
}

// Over the score, every part's measures drop the marks asked for and keep the others.
TEST(SelectionCommands, EveryPartDropsItsMarks)
{
    EditGrid grid(1, 2);
    CScore& score = *grid.document.GetScore();
    CPart* second = score.InsertNewPart(grid.transaction(), 1);
    ASSERT_NE(second, nullptr);
    CMeasure* other = second->GetSystemManager().GetSystem(0)->GetMeasureAt(0);
    ASSERT_NE(other, nullptr);
    CStemChunk* stem = grid.AddStem(grid.at(0, 1), 100);
    stem->Select();
    for (CMeasure* measure : {grid.at(0, 0), other})
        measure->Mark();
    vl::edit::clearMarks(score, false, true);
    EXPECT_FALSE(grid.at(0, 0)->IsMarked());
    EXPECT_FALSE(other->IsMarked());
    EXPECT_EQ(vl::edit::selectedStems(*grid.part), (std::vector<CStemChunk*>{stem}));
}

// Default voices put a column's higher note in the first voice and its lower one in the second, in one
// step.
TEST(SelectionCommands, DefaultVoicesPutTheHigherNoteFirst)
{
    constexpr std::uint32_t kLow = EditGrid::kMiddleLine - 4, kHigh = EditGrid::kMiddleLine + 4;
    EditGrid grid;
    grid.AddStem(grid.at(0, 0), 4096, kLow, 0);
    grid.AddStem(grid.at(0, 0), 4096, kHigh, 1);
    grid.expectUndoable("default voices",
                        [&](CUndoTransaction&) { vl::edit::resetVoices(grid.context(), *grid.part); });
    EXPECT_EQ(grid.undo().GetUndoCount(), 1);
    EXPECT_EQ(EditGrid::Head(grid.stemAt(0, 0, 0, 0))->GetPosition(), kHigh);
    EXPECT_EQ(EditGrid::Head(grid.stemAt(0, 0, 0, 1))->GetPosition(), kLow);
}

} // namespace
