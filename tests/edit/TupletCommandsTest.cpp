#include "edit/TupletCommands.h"

#include "elements/StemChunk.h"
#include "elements/TupletChunkData.h"
#include "score/ChunkListManager.h"
#include "score/Measure.h"
#include "score/ScoreSelection.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <utility>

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

// A tool's counts are its own or, for the custom tool, the custom ones while they can time a group; the
// label is the actual count, or the ratio for the custom tool.
TEST(TupletCommands, ToolsGiveCountsAndLabels)
{
    const struct
    {
        vl::edit::TupletRatio tool;
        std::int32_t customActual, customNormal;
        std::optional<std::pair<int, int>> counts;
    } cases[] = {
        {{3, 2}, 9, 9, std::pair{3, 2}},
        {{0, 0}, 5, 4, std::pair{5, 4}},
        {{0, 0}, 0, 4, std::nullopt},
        {{0, 0}, 5, 65536, std::nullopt},
        {{0, 0}, 65535, 1, std::pair{65535, 1}},
    };
    for (const auto& c : cases) {
        const auto counts = vl::edit::tupletCounts(c.tool, c.customActual, c.customNormal);
        ASSERT_EQ(counts.has_value(), c.counts.has_value()) << c.customActual << ":" << c.customNormal;
        if (counts) {
            EXPECT_EQ(std::pair(counts->actual, counts->normal), *c.counts);
        }
    }
    EXPECT_EQ(vl::edit::tupletLabel({5, 4}, true), CString("5:4"));
    EXPECT_EQ(vl::edit::tupletLabel({3, 2}, false), CString("3"));
}

// A rhythm is worded value by value in code order (notes before rests), and the question names the
// tuplet by its word from duplets to septuplets, by its ratio past them.
TEST(TupletCommands, TheAutoTupletQuestionWordsTheTupletAndItsGroup)
{
    const struct
    {
        const char* pattern;
        const char* words;
    } groups[] = {
        {"D0D0e1", "quarter notes and eighth dotted rest"},
        {"e1D0D0", "quarter notes and eighth dotted rest"},
        {"E0", "eighth note"},
        {"A0", "double note"},
        {"e0E0E0C1", "half dotted note, eighth notes and eighth rest"},
        {"i0e0E0E0C1", "half dotted note, eighth notes, eighth rest and 128th rest"},
        {"", ""},
        {"D", ""},
    };
    for (const auto& g : groups)
        EXPECT_STREQ(vl::edit::describeNoteGroup(g.pattern).c_str(), g.words) << g.pattern;
    EXPECT_STREQ(
        vl::edit::autoTupletQuestion({3, 2}, 3, "eighth notes").c_str(),
        "It appears you are adding triplets to groups of 3 symbols containing eighth notes.\n\nDo you "
        "want to apply this tuplet to similar beamed groupings?");
    EXPECT_GT(vl::edit::autoTupletQuestion({9, 8}, 9, "x").Find("adding 9:8 to"), 0);
    EXPECT_GT(vl::edit::autoTupletQuestion({7, 4}, 7, "x").Find("adding septuplets to"), 0);
}

// The same tool's tuplet over a second beamed group of the same rhythm repeats the first; another tool,
// or a group that is not one beam, does not.
TEST(TupletCommands, ATupletRepeatsTheLastOverTheSameRhythm)
{
    EditGrid grid;
    for (int system = 0; system < 2; ++system)
        beamedTriplet(grid, system);
    grid.AddStem(grid.at(0, 2), 100, EditGrid::kMiddleLine, 0, 5);
    grid.AddStem(grid.at(0, 2), 4000, EditGrid::kMiddleLine, 0, 5);
    grid.AddStem(grid.at(0, 2), 8000, EditGrid::kMiddleLine, 0, 5);
    grid.Arrange();
    const auto tripletIn = [&](int system) {
        CDurationChunkListManager elements;
        elements.Collect(std::list<CChunk*>{grid.stemAt(0, system, 0), grid.stemAt(0, system, 1),
                                            grid.stemAt(0, system, 2)});
        elements.Sort();
        return vl::edit::insertTuplet(grid.context(), elements, {3, 2}, "3", {}, false);
    };
    const CTupletChunkData* first = tripletIn(0);
    const CTupletChunkData* second = tripletIn(1);
    const CTupletChunkData* unbeamed = tripletIn(2);
    ASSERT_TRUE(first && second && unbeamed);

    vl::edit::TupletRepeat repeat;
    EXPECT_FALSE(repeat.note(16498, {3, 2}, *first));
    EXPECT_TRUE(repeat.note(16498, {3, 2}, *second));
    EXPECT_EQ(repeat.last().actual, 3);
    // The repeated rhythm is kept for the question and the groups it changes.
    EXPECT_EQ(repeat.pattern(), second->GetRhythmSignature());
    EXPECT_FALSE(repeat.pattern().IsEmpty());
    EXPECT_FALSE(repeat.note(16499, {3, 2}, *first));
    EXPECT_FALSE(repeat.note(16499, {3, 2}, *unbeamed));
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
