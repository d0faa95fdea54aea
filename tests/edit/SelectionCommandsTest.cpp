#include "edit/SelectionCommands.h"

#include "edit/NoteCommands.h"

#include "elements/ArticulationSet.h"
#include "elements/KeySignatureChunk.h"
#include "elements/SlurChunkData.h"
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
#include <functional>
#include <string>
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

// Whether any measure of the grid's first staff, or any element such a measure lists, keeps a mark.
bool anyMarked(EditGrid& grid, int systems)
{
    for (int system = 0; system < systems; ++system) {
        const CMeasure* measure = grid.at(0, system);
        if (measure->IsMarked())
            return true;
        for (const CMeasureChunk* element : measure->GetChunks())
            if (element->IsHighlighted())
                return true;
    }
    return false;
}

// Clearing the marks finds every mark: on measures and columns, on the measures a selection fills in as a
// block, and on a column that undo brought back after a deletion; afterwards nothing is counted as
// marked.
TEST(SelectionCommands, ClearingFindsMarksMadeBeforeAStepAndItsUndo)
{
    EditGrid grid(1, 3);
    const int before = CScoreObject::HighlightedCount();
    grid.AddStem(grid.at(0, 0), 100);
    grid.AddStem(grid.at(0, 1), 100);
    grid.at(0, 0)->Mark();
    grid.columns(0, 1)[0]->Highlight();
    grid.columns(0, 1)[0]->Highlight();
    EXPECT_EQ(CScoreObject::HighlightedCount(), before + 2);
    vl::edit::clearMarks(*grid.part, false, true);
    EXPECT_FALSE(anyMarked(grid, 3));
    EXPECT_EQ(CScoreObject::HighlightedCount(), before);

    for (int last : {0, 2}) {
        CScoreSelection block;
        block.AddMeasure(grid.at(0, 0));
        block.AddMeasure(grid.at(0, last));
        block.FillMeasureBlock(grid.part->GetSystemManager());
        ASSERT_EQ(block.GetMeasures().size(), static_cast<size_t>(last + 1));
        vl::edit::clearMarks(*grid.part, false, true);
        EXPECT_FALSE(anyMarked(grid, 3)) << last + 1 << " measures";
    }

    // A marked column that a deletion takes away takes its mark with it.
    grid.columns(0, 0)[0]->Highlight();
    grid.stemAt(0, 0)->Select();
    vl::edit::deleteSelection(grid.context());
    ASSERT_TRUE(grid.columns(0, 0).empty());
    EXPECT_EQ(CScoreObject::HighlightedCount(), before);
    ASSERT_TRUE(grid.undo().Undo());
    grid.columns(0, 0)[0]->Highlight();
    vl::edit::clearMarks(*grid.part, false, true);
    EXPECT_FALSE(anyMarked(grid, 3));
    EXPECT_EQ(CScoreObject::HighlightedCount(), before);
}

// With one object alone marked, clearing the part's marks looks at that object only, and takes off what
// the walk over the part takes off (measures and the elements they list) and nothing else: the same as
// when a second mark elsewhere sends the clearing over the whole part.
TEST(SelectionCommands, ClearingASoleMarkTakesOffWhatTheWalkWould)
{
    struct Case
    {
        const char* what;
        bool cleared;
        std::function<CScoreObject*(EditGrid&)> pick;
    };
    const Case cases[] = {
        {"column", true, [](EditGrid& g) { return g.columns(0, 1)[0]; }},
        {"measure", true, [](EditGrid& g) { return g.at(0, 1); }},
        {"key signature", true,
         [](EditGrid& g) {
             auto* key = new CKeySignatureChunk(g.nextId++);
             key->AddMeasure(g.at(0, 1));
             return key;
         }},
        {"slur end", true,
         [](EditGrid& g) {
             CSlurChunkData* slur = g.AddSlur(g.at(0, 0), 100, g.at(0, 1), 100);
             return slur->GetEndAnchor();
         }},
        {"slur", false, [](EditGrid& g) { return g.AddSlur(g.at(0, 0), 100, g.at(0, 1), 100); }},
        {"stem", false, [](EditGrid& g) { return g.stemAt(0, 1); }},
        {"head", false, [](EditGrid& g) { return EditGrid::Head(g.stemAt(0, 1)); }},
        {"measure of another part", false,
         [](EditGrid& g) {
             CPart* other = g.document.GetScore()->InsertNewPart(g.transaction(), 1);
             return other ? other->GetSystemManager().GetSystem(0)->GetMeasureAt(0) : nullptr;
         }},
    };
    for (const Case& c : cases)
        for (const bool alone : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (alone ? " alone" : " with another mark"));
            EditGrid grid(1, 2);
            grid.AddStem(grid.at(0, 0), 100);
            grid.AddStem(grid.at(0, 1), 100);
            CScoreObject* object = c.pick(grid);
            ASSERT_NE(object, nullptr);
            // Outside any score: no walk reaches it.
            CScoreObject elsewhere(vl::makeTag("meas"), 1);
            const int before = CScoreObject::HighlightedCount();
            if (!alone)
                elsewhere.Highlight();
            object->Highlight();
            EXPECT_EQ(CScoreObject::SoleHighlighted(), alone ? object : nullptr);
            vl::edit::clearMarks(*grid.part, false, true);
            EXPECT_EQ(object->IsHighlighted(), c.cleared ? FALSE : TRUE);
            EXPECT_TRUE(elsewhere.IsHighlighted() == !alone);
            EXPECT_EQ(CScoreObject::HighlightedCount(), before + (c.cleared ? 0 : 1) + (alone ? 0 : 1));
            object->Unhighlight();
        }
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
