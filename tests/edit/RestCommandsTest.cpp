/*
 * Inserts, changes and deletes rests through the edit commands and reads them back by system,
 * column and voice slot on staff 0. One test follows a column from its first rest to its removal;
 * the other checks that refused insertions return null and leave the undo history as it was.
 */
#include "edit/RestCommands.h"

#include "elements/RestChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

namespace {

using vl::edit::MeasureTime;
using vl::edit::NoteValue;
using vl::edit::RestEntry;
using vl::edit::StaffStep;
using vl::test::EditGrid;

// Gives null when the column doesn't exist, the slot is empty or the element there isn't a rest.
// Columns are fetched anew on each call, so it can be used after a step that adds or removes one.
CRestChunk* restAt(EditGrid& grid, int system, std::size_t column, int slot)
{
    const auto columns = grid.columns(0, system);
    return column < columns.size() ? dynamic_cast<CRestChunk*>(columns[column]->GetVoiceElement(slot))
                                   : nullptr;
}

// A rest clicked into a measure stands in a new column; a second voice's rest in that column takes the
// clicked step; the value changes and the rest goes, the emptied column with it, each one step.
TEST(RestCommands, RestsComeChangeAndGoWithTheirColumn)
{
    EditGrid grid;
    const vl::edit::CEditContext context = grid.context();
    const RestEntry quarter{.value = NoteValue(4), .step = StaffStep(0x88004)};
    grid.expectUndoable("rest at", [&](CUndoTransaction&) {
        EXPECT_NE(vl::edit::insertRestAt(context, grid.at(0, 1), MeasureTime(8192), quarter, true), nullptr);
    });
    ASSERT_NE(restAt(grid, 1, 0, 0), nullptr);
    EXPECT_EQ(restAt(grid, 1, 0, 0)->GetDurationCode(), 4);

    // Its step differs from the first rest's 0x88004, so the pitch check below can tell that the
    // new rest took its own step. It lands in slot 1, since slot 0 is taken.
    const RestEntry lower{.value = NoteValue(4), .step = StaffStep(0x88001), .dots = 1, .hidden = true};
    grid.expectUndoable("second voice", [&](CUndoTransaction&) {
        EXPECT_NE(vl::edit::insertRest(context, grid.columns(0, 1)[0], lower, true), nullptr);
    });
    const CRestChunk* second = restAt(grid, 1, 0, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetBasePitch(), 0x8001u | CRestChunk::kOwnStaff);
    EXPECT_EQ(second->GetDots(), 1);
    EXPECT_TRUE(second->IsHidden());

    grid.expectUndoable("change", [&](CUndoTransaction&) {
        vl::edit::changeRestDuration(context, restAt(grid, 1, 0, 0), NoteValue(3), 2, false);
    });
    EXPECT_EQ(restAt(grid, 1, 0, 0)->GetDurationCode(), 3);
    EXPECT_EQ(restAt(grid, 1, 0, 0)->GetDots(), 2);

    // The column must outlive this deletion because slot 0 still holds a rest; only the next
    // deletion empties it.
    grid.expectUndoable("delete",
                        [&](CUndoTransaction&) { vl::edit::deleteRest(context, restAt(grid, 1, 0, 1)); });
    ASSERT_EQ(grid.columns(0, 1).size(), 1u);
    grid.expectUndoable("delete last",
                        [&](CUndoTransaction&) { vl::edit::deleteRest(context, restAt(grid, 1, 0, 0)); });
    EXPECT_TRUE(grid.columns(0, 1).empty());
}

// Without a measure, or in a column without a free voice, nothing is recorded.
TEST(RestCommands, NoRoomRecordsNothing)
{
    EditGrid grid;
    const vl::edit::CEditContext context = grid.context();
    const RestEntry quarter{.value = NoteValue(4), .step = StaffStep(0x88004)};
    EXPECT_EQ(vl::edit::insertRestAt(context, nullptr, MeasureTime(0), quarter, true), nullptr);
    CVerticalEventChunk* column = grid.AddRest(0, 0, 100, 4)->GetVerticalEvent();
    // AddRest filled the first slot, so three insertions take slots 1 to 3 and leave no voice
    // free.
    for (int slot = 1; slot < 4; ++slot)
        ASSERT_NE(vl::edit::insertRest(context, column, quarter, true), nullptr);
    const int steps = grid.undo().GetUndoCount();
    EXPECT_EQ(vl::edit::insertRest(context, column, quarter, true), nullptr);
    EXPECT_EQ(grid.undo().GetUndoCount(), steps);
    // Only the three insertions count: neither the null measure, the directly added rest nor the
    // refused fourth insertion left a step.
    EXPECT_EQ(steps, 3);
    // A refused insertion must also leave no transaction open.
    EXPECT_EQ(grid.transaction().GetNestingLevel(), 0);
}

} // namespace
