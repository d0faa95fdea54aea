/*
 * Exercises a working list of staves with their grouping flags, the bits that tie a staff to a
 * bracket, a brace or a grand staff. The list is built from a grid whose staves already carry
 * flags, is changed through Insert, Normalize or SetFlags, and hands its result to the staves in
 * Apply. The first two tests compare flags inside the list; the last follows them into the staves
 * and through undo and redo.
 */
#include "score/StaffBracketList.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "tests/elements/ModelDocument.h"
#include "tests/elements/ScoreGridOf.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

using vl::test::Grid;

namespace {

// Each kind of group has three bits: member, begins here and ends here. M | B | E is therefore a
// bracket around a single staff.
constexpr std::uint32_t M = CStaff::kBracket, B = CStaff::kBracketBegin, E = CStaff::kBracketEnd;
constexpr std::uint32_t BrM = CStaff::kBrace, BrB = CStaff::kBraceBegin, BrE = CStaff::kBraceEnd;
constexpr std::uint32_t GM = CStaff::kGrand, GB = CStaff::kGrandBegin, GE = CStaff::kGrandEnd;

} // namespace

TEST(CStaffBracketList, InsertJoinsOrLeavesGroupsByTheNeighbour)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint32_t> before; // flags of the existing staves
        int index;                         // where the new staff goes
        // In the first case staff 1 is the neighbour and the new staff lands below it at 2; in the
        // third, staff 0 is the neighbour and moves down to make room.
        int neighbour;                     // index of the neighbour before insertion
        std::int32_t ossia;
        // These give way to the neighbour's groups: the staff entering the grand staff brings M |
        // B | E | GB and ends as a plain GM.
        std::uint32_t own;                // the new staff's own flags
        std::vector<std::uint32_t> after; // every entry afterwards
    };
    const Case cases[] = {
        {"below the last staff of a brace: the brace and the bracket grow down",
         {M | B | E | BrM | BrB, M | B | E | BrM | BrE},
         2,
         1,
         0,
         M | B | E,
         {M | B | E | BrM | BrB, M | B | BrM, M | E | BrM | BrE}},
        {"an ossia there gets a bracket of its own and stays out of the brace",
         {M | B | E | BrM | BrB, M | B | E | BrM | BrE},
         2,
         1,
         1,
         M | B | E | BrM,
         {M | B | E | BrM | BrB, M | B | E | BrM | BrE, M | B | E}},
        {"above the first staff of a bracket: it takes the begins-here bit",
         {M | B, M | E},
         0,
         0,
         0,
         0,
         {M | B, M, M | E}},
        {"inside a grand staff: a plain member",
         {GM | GB, GM | GE},
         1,
         0,
         0,
         M | B | E | GB,
         {GM | GB, GM, GM | GE}},
        {"next to a staff of no group: it leaves every group", {0}, 1, 0, 0, M | B | E | BrM, {0, 0}},
        {"an ossia inside a bracket joins it", {M | B, M | E}, 1, 0, 2, 0, {M | B, M, M | E}},
    };
    for (const Case& c : cases) {
        Grid grid(static_cast<int>(c.before.size()), 0);
        for (size_t i = 0; i < c.before.size(); ++i)
            grid.staff(static_cast<int>(i))->SetGroupingFlags(c.before[i]);
        // The list starts from the flags of the grid's staves, so they are set before it is built.
        CStaffBracketList list(grid.manager);
        CStaff added(1);
        added.SetOssiaKind(c.ossia);
        added.SetGroupingFlags(c.own);
        // In the first case the neighbour hands BrE and its bracket's E to the new staff, which
        // gets no B, so one bracket now runs over both.
        list.Insert(c.index, &added, grid.staff(c.neighbour));
        std::vector<std::uint32_t> flags;
        for (int i = 0; i < list.GetCount(); ++i)
            flags.push_back(list.GetFlags(i));
        EXPECT_EQ(flags, c.after) << c.what;
        EXPECT_EQ(list.GetStaff(c.index), &added);
    }
}

TEST(CStaffBracketList, NormalizeRepairsGroupEnds)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint32_t> flags, expected;
    };
    const Case cases[] = {
        {"middle staff of a grand staff removed", {GM | GB, GM | GE}, {GM | GB, GM | GE}},
        {"last staff of a grand staff removed", {GM | GB, GM}, {GM | GB, GM | GE}},
        {"first staff of a bracket removed", {M, M | E, 0}, {M | B, M | E, 0}},
        {"a group ending where the next begins", {M | B, M | E, M, M | E}, {M | B, M | E, M | B, M | E}},
        {"bits are only added", {M | B | E, M | B | E}, {M | B | E, M | B | E}},
    };
    for (const Case& c : cases) {
        Grid grid(static_cast<int>(c.flags.size()), 0);
        for (size_t i = 0; i < c.flags.size(); ++i)
            grid.staff(static_cast<int>(i))->SetGroupingFlags(c.flags[i]);
        CStaffBracketList list(grid.manager);
        // A member with no open group above it gains the begin bit, and one with no member below
        // gains the end bit. In M | B, M | E, M, M | E the second staff closes its group, so the
        // third has to begin another.
        list.Normalize();
        std::vector<std::uint32_t> flags;
        for (int i = 0; i < list.GetCount(); ++i)
            flags.push_back(list.GetFlags(i));
        EXPECT_EQ(flags, c.expected) << c.what;
    }
}

// The staves of a part in a score: undo and redo find them again by their ids.
TEST(CStaffBracketList, AppliesChangesAsOneUndoStep)
{
    vl::test::ScoreGridOf<vl::test::ModelDocument> grid(3, 0);
    CStaffBracketList list(grid.grid());
    list.SetFlags(0, GM | GB);
    list.SetFlags(1, GM | GE);
    CUndoList& history = grid.undo();
    // No Begin comes before this: Apply makes its own undo step and puts the changes of both
    // staves into it.
    list.Apply(&grid.transaction());
    EXPECT_EQ(history.GetUndoCount(), 1);
    EXPECT_EQ(grid.staff(0)->GetGroupingFlags(), GM | GB);
    // Staff 2 was not changed and shows what a staff of this grid starts with, a bracket of its
    // own; undo returns the other two to the same flags.
    EXPECT_EQ(grid.staff(2)->GetGroupingFlags(), M | B | E);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(grid.staff(0)->GetGroupingFlags(), M | B | E);
    EXPECT_EQ(grid.staff(1)->GetGroupingFlags(), M | B | E);
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(grid.staff(1)->GetGroupingFlags(), GM | GE);

    // Without a history the flags change directly.
    CStaffBracketList again(grid.grid());
    again.SetFlags(2, 0);
    again.Apply(nullptr);
    EXPECT_EQ(grid.staff(2)->GetGroupingFlags(), 0u);
}
