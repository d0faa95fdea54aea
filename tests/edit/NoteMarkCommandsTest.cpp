/*
 * Runs the commands that put dots, accidentals, articulations, fermatas, tremolos and ties on
 * stems, against small scores built in an EditGrid. Stems are first added straight to a measure,
 * then a command gets the grid's edit context and a stem or head looked up by staff, system and
 * column. Changes checked for undo run inside expectUndoable, and the assertions after it read the
 * result back from the grid. Undo counts show whether a command recorded one step or none.
 */
#include "edit/NoteMarkCommands.h"

#include "elements/ArticulationSet.h"
#include "elements/LongTremoloChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using vl::test::EditGrid;

// Each mark command changes its note as one step that undo takes back byte for byte.
TEST(NoteMarkCommands, MarksChangeTheirNoteInOneStep)
{
    // A row of the table: change makes the edit inside the undo check, and holds reads the stem
    // afterwards through a const reference, so the check itself can't alter it.
    struct Case
    {
        const char* what;
        std::function<void(const vl::edit::CEditContext&, CStemChunk&)> change;
        std::function<bool(const CStemChunk&)> holds;
    };
    // The side of a mark shows in its sign. Staccato set with true reads back as 0xFF, which is -1
    // in a signed byte, while the next test sets tenuto with false and reads 1. The fermata getter
    // gives the signed value itself, -1 for below.
    const Case cases[] = {
        {"two dots", [](auto& c, CStemChunk& s) { vl::edit::changeDotsBy(c, &s, 2); },
         [](const CStemChunk& s) { return s.GetDots() == 2; }},
        {"sharp", [](auto& c, CStemChunk& s) { vl::edit::insertAccidental(c, s.GetNotes().front(), 128); },
         [](const CStemChunk& s) { return s.GetNotes().front()->GetAccidental() == 128; }},
        {"staccato above", [](auto& c, CStemChunk& s) { vl::edit::changeArticulation(c, {&s}, 1, true); },
         [](const CStemChunk& s) { return s.GetArticulations().Get(CArticulationSet::kStaccato) == 0xFF; }},
        {"fermata below", [](auto& c, CStemChunk& s) { vl::edit::setFermata(c, &s, true); },
         [](const CStemChunk& s) { return s.GetFermata() == -1; }},
    };
    for (const Case& c : cases) {
        // A new grid for each case keeps the undo count below at exactly 1; a shared grid would
        // add up the steps of earlier cases.
        EditGrid grid;
        grid.AddStem(grid.at(0, 0), 4096);
        grid.expectUndoable(c.what, [&](CUndoTransaction&) { c.change(grid.context(), *grid.stemAt(0, 0)); });
        // The stem is looked up again after the undo check instead of being kept from before it.
        EXPECT_TRUE(c.holds(*grid.stemAt(0, 0))) << c.what;
        EXPECT_EQ(grid.undo().GetUndoCount(), 1) << c.what;
    }
}

// A mark set goes again: the articulation at its index, the fermata, the accidental; a selection's stems
// take an articulation together in one step.
TEST(NoteMarkCommands, MarksGoAgainAndSelectionsShareAStep)
{
    EditGrid grid;
    grid.AddStem(grid.at(0, 0), 1000);
    grid.AddStem(grid.at(0, 0), 9000);
    const vl::edit::CEditContext context = grid.context();
    grid.expectUndoable("tenuto on both", [&](CUndoTransaction&) {
        vl::edit::changeArticulation(context, {grid.stemAt(0, 0, 0), grid.stemAt(0, 0, 1)}, 2, false);
    });
    // Counted before any other command runs, so 1 means both stems were changed in a single step,
    // not one step each.
    EXPECT_EQ(grid.undo().GetUndoCount(), 1);
    for (std::size_t column : {0u, 1u})
        EXPECT_EQ(grid.stemAt(0, 0, column)->GetArticulations().Get(CArticulationSet::kTenuto), 1);
    grid.expectUndoable("tenuto off", [&](CUndoTransaction&) {
        vl::edit::deleteArticulation(context, grid.stemAt(0, 0, 0), CArticulationSet::kTenuto);
    });
    EXPECT_EQ(grid.stemAt(0, 0, 0)->GetArticulations().Get(CArticulationSet::kTenuto), 0);
    // Set outside expectUndoable, so that the step checked next is the removal alone. The
    // accidental below is prepared the same way.
    vl::edit::setFermata(context, grid.stemAt(0, 0, 1), false);
    grid.expectUndoable("fermata off",
                        [&](CUndoTransaction&) { vl::edit::clearFermata(context, grid.stemAt(0, 0, 1)); });
    EXPECT_EQ(grid.stemAt(0, 0, 1)->GetFermata(), 0);
    vl::edit::insertAccidental(context, grid.stemAt(0, 0, 1)->GetNotes().front(), 128);
    grid.expectUndoable("sharp off", [&](CUndoTransaction&) {
        vl::edit::deleteAccidental(context, *grid.stemAt(0, 0, 1)->GetNotes().front());
    });
    EXPECT_EQ(grid.stemAt(0, 0, 1)->GetNotes().front()->GetAccidental(), 0);
}

// Two halves of a voice alternate in a tremolo, whose strokes change in place; a lone note has no
// partner and records nothing.
TEST(NoteMarkCommands, TremolosNeedAPartner)
{
    EditGrid grid;
    grid.AddStem(grid.at(0, 0), 1000, EditGrid::kMiddleLine, 0, 3);
    grid.AddStem(grid.at(0, 1), 1000, EditGrid::kMiddleLine, 0, 3);
    const vl::edit::CEditContext context = grid.context();
    // This stem is the only one in its measure, and the stem in the measure before doesn't count
    // as a partner.
    vl::edit::insertTremolo(context, grid.stemAt(0, 1), 2);
    EXPECT_EQ(grid.stemAt(0, 1)->GetTremolo(), nullptr);
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);

    // A second stem at 16000 gives the one at 1000 a partner in the same measure; it becomes
    // column 1.
    grid.AddStem(grid.at(0, 0), 16000, EditGrid::kMiddleLine, 0, 3);
    grid.expectUndoable("tremolo",
                        [&](CUndoTransaction&) { vl::edit::insertTremolo(context, grid.stemAt(0, 0), 2); });
    ASSERT_NE(grid.stemAt(0, 0)->GetTremolo(), nullptr);
    // Both stems must point to one shared tremolo object, not to two equal ones. That is why the
    // deletion below can start from the second stem and still clear the first.
    EXPECT_EQ(grid.stemAt(0, 0, 1)->GetTremolo(), grid.stemAt(0, 0)->GetTremolo());
    grid.expectUndoable("strokes",
                        [&](CUndoTransaction&) { vl::edit::insertTremolo(context, grid.stemAt(0, 0), 3); });
    EXPECT_EQ(grid.stemAt(0, 0)->GetTremolo()->GetProperty(CLongTremoloChunkData::kPropertyStrokes), 3);
    grid.expectUndoable("no tremolo",
                        [&](CUndoTransaction&) { vl::edit::deleteTremolo(context, grid.stemAt(0, 0, 1)); });
    EXPECT_EQ(grid.stemAt(0, 0)->GetTremolo(), nullptr);
}

// A head ties to the same pitch in the next column; every head of a stem ties at once.
TEST(NoteMarkCommands, TiesReachTheNextColumn)
{
    EditGrid grid;
    grid.AddStem(grid.at(0, 0), 1000);
    grid.AddStem(grid.at(0, 0), 9000);
    const vl::edit::CEditContext context = grid.context();
    grid.expectUndoable("tie", [&](CUndoTransaction&) {
        vl::edit::tieNoteToNext(context, grid.stemAt(0, 0)->GetNotes().front(), false, false);
    });
    EXPECT_NE(grid.stemAt(0, 0)->GetNotes().front()->GetTie(1), nullptr);
    // A separate grid, because the first one already holds a tie that would satisfy the final
    // check.
    EditGrid chord;
    chord.AddStem(chord.at(0, 0), 1000);
    chord.AddStem(chord.at(0, 0), 9000);
    chord.expectUndoable("tie all", [&](CUndoTransaction&) {
        vl::edit::tieAllNotesOfStem(chord.context(), chord.stemAt(0, 0), false);
    });
    EXPECT_NE(chord.stemAt(0, 0)->GetNotes().front()->GetTie(1), nullptr);
}

} // namespace
