#include "edit/NoteCommands.h"

#include "elements/StemChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

namespace {

using vl::edit::MeasureTime;
using vl::edit::NoteValue;
using vl::test::EditGrid;

// A tablature note at a measure position comes in a new column of its own, on its string and in the
// voice asked for, as one step.
TEST(TabNoteCommands, ANoteAtAPositionTakesANewColumnInOneStep)
{
    for (const bool upper : {true, false}) {
        EditGrid grid;
        grid.expectUndoable("tab note", [&](CUndoTransaction&) {
            EXPECT_NE(vl::edit::insertTabNoteAt(grid.context(), grid.at(0, 0), MeasureTime(0), NoteValue(4),
                                                1, 2, upper),
                      nullptr);
        });
        EXPECT_EQ(grid.undo().GetUndoCount(), 1);
        ASSERT_EQ(grid.columns(0, 0).size(), 1u);
        CVerticalEventChunk* column = grid.columns(0, 0).front();
        EXPECT_EQ(column->GetVoiceElement(upper ? 1 : 0), nullptr);
        auto* stem = dynamic_cast<CTabulatureStemChunk*>(column->GetVoiceElement(upper ? 0 : 1));
        ASSERT_NE(stem, nullptr);
        EXPECT_EQ(stem->GetDurationCode(), 4);
        EXPECT_EQ(stem->GetDots(), 1);
        ASSERT_EQ(stem->GetNotes().size(), 1u);
        EXPECT_EQ(stem->GetNotes().front()->GetString(), 2);
    }
}

// Without a measure there is nothing to put the note in, and no step.
TEST(TabNoteCommands, NoMeasureNoStep)
{
    EditGrid grid;
    EXPECT_EQ(vl::edit::insertTabNoteAt(grid.context(), nullptr, MeasureTime(100), NoteValue(4), 0, 0, true),
              nullptr);
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);
}

// A note moved to another voice keeps it as its own choice; undo and redo give the score back byte for
// byte.
TEST(VoiceCommands, ANoteTakesTheVoiceAsItsOwnChoice)
{
    EditGrid grid;
    grid.AddStem(grid.at(0, 0), 4096);
    grid.expectUndoable("second voice", [&](CUndoTransaction&) {
        vl::edit::changeVoice(grid.context(), grid.grid(), *grid.stemAt(0, 0), 1);
    });
    EXPECT_EQ(grid.undo().GetUndoCount(), 1);
    const CStemChunk* stem = grid.stemAt(0, 0, 0, 1);
    ASSERT_NE(stem, nullptr);
    EXPECT_EQ(stem->GetPermanentVoice(), 1);
}

} // namespace
