/*
 * Exercises edits that delete or insert whole columns and rows of a score grid, together with
 * their undo and redo. The tests build a shown grid, mark or hide measures, run one edit through
 * the transaction and compare saved states, so an undo has to restore the exact earlier state and
 * a redo the exact later one. Undo counts and the nesting level show that an edit closes its
 * transaction and records a single step. Ids serve to recognise columns and staves whose indexes
 * shift.
 */
#include "elements/ClefChunk.h"
#include "elements/RestChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "tests/elements/ScoreGrid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using vl::test::ScoreGrid;

namespace {

// A grid whose columns have their barlines, as the program builds them, with every measure shown.
void buildShown(ScoreGrid& score, int staves, int systems)
{
    // InitEmpty already supplies row 0 and column 0, so both loops start at 1. No transaction is
    // passed, which keeps the building out of the edit under test.
    score.grid().InitEmpty();
    for (int s = 1; s < staves; ++s)
        score.grid().CreateStaff(nullptr, s);
    for (int y = 1; y < systems; ++y)
        score.grid().CreateSystem(nullptr, y, true);
    for (int y = 0; y < systems; ++y)
        for (int s = 0; s < staves; ++s)
            score.at(s, y)->SetShown(true);
}

// Uses two ids, eventId for the column event and eventId + 1 for the rest, so callers must space
// their ids by at least two. The event is attached to its measure before the rest is hung on it.
// The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
CRestChunk* addRest(CMeasure* measure, std::uint32_t eventId, std::uint32_t position)
{
    auto* event = new CVerticalEventChunk(eventId);
    event->SetPosition(position);
    event->AttachToMeasure(measure);
    auto* rest = new CRestChunk(eventId + 1, 4, 0);
    rest->SetVoiceSlot(0);
    EXPECT_TRUE(rest->SetVerticalEvent(event));
    return rest;
}

// Ids are copied out because the columns they belong to may be deleted before the comparison.
std::vector<std::uint32_t> systemIds(ScoreGrid& score)
{
    std::vector<std::uint32_t> ids;
    for (int y = 0; y < score.grid().GetSystemCount(); ++y)
        ids.push_back(score.system(y)->GetId());
    return ids;
}

} // namespace

TEST(GridRestructure, DeletingASelectionRemovesTheColumnsLeftHiddenAndUndoesExactly)
{
    ScoreGrid score(0, 0);
    buildShown(score, 2, 4);
    addRest(score.at(0, 0), 7000, 0);
    addRest(score.at(1, 1), 7010, 0);
    CRestChunk* chosen = addRest(score.at(1, 2), 7020, 0);
    addRest(score.at(0, 3), 7030, 0);
    // Column 1 is selected whole; column 2 keeps a shown measure, losing only a selected rest and a
    // selected measure; column 3 was hidden before and goes as well.
    score.at(0, 1)->Select();
    score.at(1, 1)->Select();
    score.at(0, 2)->Select();
    chosen->Select();
    score.at(0, 3)->SetShown(false);
    score.at(1, 3)->SetShown(false);
    const std::vector<std::uint32_t> ids = systemIds(score);
    // The snapshot is taken after the selecting and hiding, so the undo must bring back exactly
    // this state.
    const auto saved = score.save();
    const int steps = score.undo().GetUndoCount();

    score.grid().DeleteSelectionAndEmptyColumns(&score.transaction());

    // Both column removals and the emptied measures count as one step, and level 0 means that no
    // transaction is left open.
    EXPECT_EQ(score.undo().GetUndoCount(), steps + 1);
    EXPECT_EQ(score.transaction().GetNestingLevel(), 0);
    // Columns 1 and 3 are gone, so the old column 2 now stands at index 1, which the checks below
    // read.
    EXPECT_EQ(systemIds(score), (std::vector<std::uint32_t>{ids[0], ids[2]}));
    EXPECT_EQ(score.grid().GetStaffCount(), 2);
    EXPECT_FALSE(score.at(0, 0)->HoldsNoMusic());
    // The selected measure at row 0 is only hidden, because the shown measure at row 1 keeps its
    // column alive.
    EXPECT_FALSE(score.at(0, 1)->IsShown());
    EXPECT_TRUE(score.at(1, 1)->IsShown());
    EXPECT_TRUE(score.at(1, 1)->HoldsNoMusic());
    // The barlines still chain the columns that are left.
    EXPECT_EQ(score.system(0)->GetEndBarline(), score.system(1)->GetStartBarline());
    const auto deleted = score.save();

    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), saved);
    ASSERT_TRUE(score.undo().Redo());
    EXPECT_EQ(score.save(), deleted);
}

TEST(GridRestructure, DeletingEverySelectedColumnEmptiesTheGridInsteadOfRemovingTheLast)
{
    ScoreGrid score(0, 0);
    buildShown(score, 2, 3);
    addRest(score.at(0, 1), 7100, 0);
    // Selecting all six measures leaves no column with a shown measure to keep.
    for (int y = 0; y < 3; ++y)
        for (int s = 0; s < 2; ++s)
            score.at(s, y)->Select();
    const auto saved = score.save();

    score.grid().DeleteSelectionAndEmptyColumns(&score.transaction());

    // A grid keeps at least one column, so the result is a single empty cell; the rows shrink from
    // 2 to 1 as well.
    ASSERT_EQ(score.grid().GetSystemCount(), 1);
    EXPECT_EQ(score.grid().GetStaffCount(), 1);
    EXPECT_TRUE(score.at(0, 0)->HoldsNoMusic());
    EXPECT_EQ(score.transaction().GetNestingLevel(), 0);

    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), saved);
}

TEST(GridRestructure, OnlyOssiaStavesWithoutMusicAreDeleted)
{
    ScoreGrid score(0, 0);
    buildShown(score, 5, 2);
    // Ossia above (empty), the staff (empty, kept: not an ossia), ossia below with a rest, ossia below
    // with only a clef, ossia below hidden and empty.
    score.staff(0)->SetOssiaKind(1);
    for (int s = 2; s < 5; ++s)
        score.staff(s)->SetOssiaKind(2);
    // The rest stands in the second column, so a check of the first measure alone would wrongly
    // take this staff for empty.
    addRest(score.at(2, 1), 7200, 0);
    auto* clef = new CClefChunk(7210);
    clef->SetKind(CClefChunk::kBass);
    score.at(3, 0)->InsertChunk(clef);
    score.staff(3)->UpdateClefLinks();
    score.at(4, 0)->SetShown(false);
    score.at(4, 1)->SetShown(false);
    // Rows 0, 3 and 4 go, so the staves now at 1 and 2 are expected at 0 and 1.
    const std::uint32_t kept[] = {score.staff(1)->GetId(), score.staff(2)->GetId()};
    const auto saved = score.save();
    const int steps = score.undo().GetUndoCount();

    score.grid().DeleteEmptyOssiaStaves(&score.transaction());

    ASSERT_EQ(score.grid().GetStaffCount(), 2);
    EXPECT_EQ(score.staff(0)->GetId(), kept[0]);
    EXPECT_EQ(score.staff(1)->GetId(), kept[1]);
    EXPECT_EQ(score.undo().GetUndoCount(), steps + 1);
    EXPECT_EQ(score.transaction().GetNestingLevel(), 0);

    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), saved);
    // Nothing left to delete: no step is recorded.
    ASSERT_TRUE(score.undo().Redo());
    // The redo has brought the count back to steps + 1, so an empty recorded step would show as
    // steps + 2.
    score.grid().DeleteEmptyOssiaStaves(&score.transaction());
    EXPECT_EQ(score.undo().GetUndoCount(), steps + 1);
}

// Ids find their columns and measures through inserts and deletes of columns and rows and their undo and
// redo; what left the grid is not found.
TEST(GridRestructure, IdsFindColumnsAndMeasuresThroughEveryEdit)
{
    ScoreGrid score(0, 0);
    buildShown(score, 2, 3);
    // Looks up what the grid holds at the moment and expects the very same objects back. It cannot
    // notice ids that still lead to removed objects, so those are checked separately after each
    // edit.
    const auto expectFound = [&](const char* step) {
        for (int y = 0; y < score.grid().GetSystemCount(); ++y) {
            EXPECT_EQ(score.grid().FindSystemById(score.system(y)->GetId()), score.system(y)) << step;
            for (int s = 0; s < score.grid().GetStaffCount(); ++s)
                EXPECT_EQ(score.grid().FindMeasureById(score.at(s, y)->GetId()), score.at(s, y)) << step;
        }
    };
    expectFound("built");
    // Both ids are read before the deletion, while the column can still be reached by index.
    const std::uint32_t goneSystem = score.system(1)->GetId();
    const std::uint32_t goneMeasure = score.at(1, 1)->GetId();
    score.at(0, 1)->Select();
    score.at(1, 1)->Select();
    score.grid().DeleteSelectionAndEmptyColumns(&score.transaction());
    expectFound("column deleted");
    EXPECT_EQ(score.grid().FindSystemById(goneSystem), nullptr);
    EXPECT_EQ(score.grid().FindMeasureById(goneMeasure), nullptr);
    ASSERT_TRUE(score.undo().Undo());
    expectFound("undone");
    EXPECT_NE(score.grid().FindSystemById(goneSystem), nullptr);
    EXPECT_NE(score.grid().FindMeasureById(goneMeasure), nullptr);
    ASSERT_TRUE(score.undo().Redo());
    expectFound("redone");
    EXPECT_EQ(score.grid().FindMeasureById(goneMeasure), nullptr);

    // The outer Begin and End join the two inserts into one step, so the single Undo below takes
    // back both the row and the column.
    score.transaction().Begin(0);
    score.grid().CreateStaff(&score.transaction(), 1);
    score.grid().CreateSystem(&score.transaction(), 0, true);
    score.transaction().End();
    expectFound("row and column inserted");
    // Row 1 and column 0 are the new ones, so this is the cell where they cross.
    const std::uint32_t newMeasure = score.at(1, 0)->GetId();
    ASSERT_TRUE(score.undo().Undo());
    expectFound("inserts undone");
    EXPECT_EQ(score.grid().FindMeasureById(newMeasure), nullptr);
}
