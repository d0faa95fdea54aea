/*
 * Checks the commands that put marks, jump signs, repeat signs, multi-measure rests and endings
 * into a score, and those that take repeats, rests and endings out again. Each test builds its own
 * small grid and runs its main edits through expectUndoable, then reads the result back from the
 * grid. Later edits in a test build on the state earlier ones left, so their order matters. Calls
 * meant to change nothing are made outside expectUndoable and judged by the undo count.
 */
#include "edit/MeasureSymbolCommands.h"
#include "edit/RepeatCommands.h"

#include "elements/BarlineChunk.h"
#include "elements/JumpChunk.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

namespace {

using vl::makeTag;
using vl::test::EditGrid;

// Gives null for several marks as well as for none, so a replacement that left the old mark beside
// the new one fails the test instead of passing on whichever came last.
CSimpleMeasureChunk* onlyMark(CMeasure* measure)
{
    CSimpleMeasureChunk* found = nullptr;
    int count = 0;
    for (CMeasureChunk* element : measure->GetChunks())
        if (auto* mark = dynamic_cast<CSimpleMeasureChunk*>(element)) {
            found = mark;
            ++count;
        }
    return count == 1 ? found : nullptr;
}

// A mark goes into a hidden measure, which shows; a mark clicked over gives way to the new one in its
// place; without a measure the step stays empty.
TEST(MeasureSymbolCommands, SimpleMarksArePlacedOrReplaceTheOneClicked)
{
    EditGrid grid;
    grid.at(0, 1)->SetShown(false);
    const vl::edit::CEditContext context = grid.context();
    const vl::edit::SimpleSymbol forte{44020, makeTag("dyns"), 5};
    grid.expectUndoable("forte", [&](CUndoTransaction&) {
        // The last argument asks for a hidden mark, which IsHidden confirms below; the measure
        // itself must still become shown.
        EXPECT_NE(vl::edit::insertSimpleSymbol(
                      context, forte, nullptr,
                      {grid.at(0, 1), vl::edit::MeasureTime(4000), vl::edit::PitchPosition(0x88010)}, true),
                  nullptr);
    });
    EXPECT_TRUE(grid.at(0, 1)->IsShown());
    CSimpleMeasureChunk* mark = onlyMark(grid.at(0, 1));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetTag(), makeTag("dyns"));
    EXPECT_EQ(mark->GetPosition(), 4000u);
    EXPECT_EQ(mark->GetPositionWord(), 0x88010u);
    EXPECT_TRUE(mark->IsHidden());

    const vl::edit::SimpleSymbol breath{44038, makeTag("brth"), 0};
    grid.expectUndoable("breath over forte", [&](CUndoTransaction&) {
        // The target names another measure, time 9 and height 9 on purpose. The clicked mark must
        // win: the new one stands at 4000 and 0x88010 in measure 1, and measure 2 stays without a
        // mark.
        vl::edit::insertSimpleSymbol(context, breath, onlyMark(grid.at(0, 1)),
                                     {grid.at(0, 2), vl::edit::MeasureTime(9), vl::edit::PitchPosition(9)},
                                     false);
    });
    mark = onlyMark(grid.at(0, 1));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetTag(), makeTag("brth"));
    EXPECT_EQ(mark->GetPosition(), 4000u);
    EXPECT_EQ(mark->GetPositionWord(), 0x88010u);
    EXPECT_EQ(onlyMark(grid.at(0, 2)), nullptr);

    // The empty target has no measure. An unchanged count shows that no step was recorded, and
    // nesting level 0 that none was left open.
    const int steps = grid.undo().GetUndoCount();
    EXPECT_EQ(vl::edit::insertSimpleSymbol(context, breath, nullptr, {}, false), nullptr);
    EXPECT_EQ(grid.undo().GetUndoCount(), steps);
    EXPECT_EQ(grid.transaction().GetNestingLevel(), 0);
}

// The sign is read back through the system's end barline, not the pointer passed in, and must be
// the only jump there, with the kind 2 it was given.
TEST(MeasureSymbolCommands, AJumpSignGoesOnItsBarline)
{
    EditGrid grid;
    CBarlineChunk* barline = grid.barlineAfter(0);
    grid.expectUndoable("coda", [&](CUndoTransaction&) {
        vl::edit::insertJumpSymbol(grid.context(), barline, 2, 0x08801000);
    });
    barline = grid.system(0)->GetEndBarline();
    ASSERT_EQ(barline->GetJumps().size(), 1u);
    const auto* jump = dynamic_cast<const CJumpChunk*>(barline->GetJumps().front());
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->GetKind(), 2);
}

// The repeat-last sign and the multi-measure rest come and go; the first system has nothing to repeat,
// and a count below 0 is none.
TEST(RepeatCommands, RepeatSignsAndMultiRestsComeAndGo)
{
    EditGrid grid;
    const vl::edit::CEditContext context = grid.context();
    // These two calls come first, while the undo list is still empty, so a count of 0 proves that
    // neither recorded a step.
    vl::edit::insertRepeatLast(context, grid.at(0, 0));
    vl::edit::insertRepeatLast(context, nullptr);
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);
    grid.expectUndoable("repeat last",
                        [&](CUndoTransaction&) { vl::edit::insertRepeatLast(context, grid.at(0, 1)); });
    EXPECT_TRUE(grid.at(0, 1)->IsRepeatLast());
    grid.expectUndoable("no repeat",
                        [&](CUndoTransaction&) { vl::edit::deleteRepeatLast(context, grid.at(0, 1)); });
    EXPECT_FALSE(grid.at(0, 1)->IsRepeatLast());

    grid.expectUndoable("multi-rest",
                        [&](CUndoTransaction&) { vl::edit::setMultiRest(context, grid.at(0, 2), 6); });
    // The rest is set through a measure, but its count is kept by the system.
    EXPECT_EQ(grid.system(2)->GetMultiRestCount(), 6u);
    grid.expectUndoable("no multi-rest",
                        [&](CUndoTransaction&) { vl::edit::deleteMultiRest(context, grid.at(0, 2)); });
    EXPECT_EQ(grid.system(2)->GetMultiRestCount(), 0u);
    // The count is already 0 here, so 3 is set first; otherwise a call that ignored -3 would pass
    // as well as one that clears the rest.
    vl::edit::setMultiRest(context, grid.at(0, 2), 3);
    vl::edit::setMultiRest(context, grid.at(0, 2), -3);
    EXPECT_EQ(grid.system(2)->GetMultiRestCount(), 0u);
}

// An ending's start takes the dialog's eight endings and keeps those beyond; removing it takes the end
// that closes it too.
TEST(RepeatCommands, EndingsKeepWhatTheDialogCannotShow)
{
    EditGrid grid;
    const vl::edit::CEditContext context = grid.context();
    CBarlineChunk* start = grid.barlineAfter(0);
    grid.barlineAfter(1);
    // Bit 8 stands for a ninth ending, one past the eight the dialog covers.
    start->SetEndingMask(0x100);
    grid.expectUndoable("end",
                        [&](CUndoTransaction&) { vl::edit::insertAltRepeat(context, grid.barlineAfter(1)); });
    EXPECT_TRUE(grid.barlineAfter(1)->IsEndingEnd());
    grid.expectUndoable("endings", [&](CUndoTransaction&) {
        vl::edit::setAltRepeatEndings(context, grid.barlineAfter(0), 0x03);
    });
    // The choice 0x03 fills the low eight bits and the earlier 0x100 survives: 0x100 | 0x03 =
    // 0x103.
    EXPECT_EQ(grid.barlineAfter(0)->GetEndingMask(), 0x103u);
    grid.expectUndoable("remove",
                        [&](CUndoTransaction&) { vl::edit::removeAltRepeat(context, grid.barlineAfter(0)); });
    // Removing the start clears the whole mask, including the bit the dialog could not show.
    EXPECT_EQ(grid.barlineAfter(0)->GetEndingMask(), 0u);
    EXPECT_FALSE(grid.barlineAfter(1)->IsEndingEnd());
    // The end went with its start above, so it is put back to test removing an end by itself.
    vl::edit::insertAltRepeat(context, grid.barlineAfter(1));
    grid.expectUndoable("remove end", [&](CUndoTransaction&) {
        vl::edit::removeAltRepeatEnd(context, grid.barlineAfter(1));
    });
    EXPECT_FALSE(grid.barlineAfter(1)->IsEndingEnd());
}

} // namespace
