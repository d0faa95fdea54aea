/*
 * Runs the text, expression and chord symbol commands on a small grid and checks what each leaves
 * in the measures. Edits that should change the score go through expectUndoable, while refused
 * ones are called directly and then checked against the undo count. Between edits the tests find
 * the element again through onlyElementOf instead of keeping a pointer from before the edit.
 */
#include "edit/TextCommands.h"
#include "edit/GuitarChordCommands.h"

#include "elements/ExpressionChunk.h"
#include "elements/GuitarChordChunk.h"
#include "elements/TextChunk.h"
#include "score/Measure.h"
#include "score/records/TextLines.h"
#include "tests/edit/EditGrid.h"

#include <gtest/gtest.h>

namespace {

using vl::edit::MeasureTime;
using vl::edit::PitchPosition;
using vl::test::EditGrid;

// Null means either no element of type T or more than one, so a non-null result also proves that a
// command added no duplicate. The measure must not be null, as it is dereferenced at once.
template <class T> T* onlyElementOf(CMeasure* measure)
{
    T* found = nullptr;
    int count = 0;
    for (CMeasureChunk* element : measure->GetChunks())
        if (auto* typed = dynamic_cast<T*>(element)) {
            found = typed;
            ++count;
        }
    return count == 1 ? found : nullptr;
}

// A typed text comes into its measure in one step, changes its lines, and goes when blanked; blank lines
// make no text.
TEST(TextCommands, TextsComeChangeAndGoWhenBlanked)
{
    EditGrid grid;
    const vl::edit::CEditContext context = grid.context();
    EXPECT_EQ(vl::edit::insertText(context, *grid.at(0, 0), MeasureTime(100), PitchPosition(0x88010),
                                   CTextLines("", 0)),
              nullptr);
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);
    grid.expectUndoable("text", [&](CUndoTransaction&) {
        EXPECT_NE(vl::edit::insertText(context, *grid.at(0, 0), MeasureTime(100), PitchPosition(0x88010),
                                       CTextLines("Allegro", 0)),
                  nullptr);
    });
    CTextChunk* text = onlyElementOf<CTextChunk>(grid.at(0, 0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), CTextLines("Allegro", 0));
    EXPECT_EQ(text->GetPositionWord(), 0x88010u);
    grid.expectUndoable("change", [&](CUndoTransaction&) {
        // Looked up again here, so the edit does not depend on the earlier text pointer outliving
        // the step before it.
        vl::edit::changeText(context, *onlyElementOf<CTextChunk>(grid.at(0, 0)), CTextLines("Presto", 0));
    });
    EXPECT_EQ(onlyElementOf<CTextChunk>(grid.at(0, 0))->GetText(), CTextLines("Presto", 0));
    grid.expectUndoable("blank", [&](CUndoTransaction&) {
        vl::edit::changeText(context, *onlyElementOf<CTextChunk>(grid.at(0, 0)), CTextLines("", 0));
    });
    // Null alone could also mean two texts, but the check before the blanking found exactly one,
    // so here it shows the text is gone.
    EXPECT_EQ(onlyElementOf<CTextChunk>(grid.at(0, 0)), nullptr);
}

// An expression comes into a hidden measure, which shows; clicked again it takes the new text in place,
// in its own measure. Without a measure nothing comes in.
TEST(TextCommands, ExpressionsComeOrTakeANewText)
{
    EditGrid grid;
    // Hidden beforehand, so that the IsShown check below can only pass if the insertion turned the
    // measure on.
    grid.at(0, 1)->SetShown(false);
    const vl::edit::CEditContext context = grid.context();
    vl::edit::setExpression(context, nullptr, nullptr, MeasureTime(2000), PitchPosition(0x88012), "dolce");
    EXPECT_EQ(grid.undo().GetUndoCount(), 0);
    grid.expectUndoable("expression", [&](CUndoTransaction&) {
        vl::edit::setExpression(context, nullptr, grid.at(0, 1), MeasureTime(2000), PitchPosition(0x88012),
                                "dolce");
    });
    EXPECT_TRUE(grid.at(0, 1)->IsShown());
    ASSERT_NE(onlyElementOf<CExpressionChunk>(grid.at(0, 1)), nullptr);
    EXPECT_EQ(onlyElementOf<CExpressionChunk>(grid.at(0, 1))->GetText(), CString("dolce"));
    grid.expectUndoable("new text", [&](CUndoTransaction&) {
        // The click names measure 2 at time 0, but the expression passed in lies in measure 1 at
        // 2000. The checks below expect the click's place to be ignored: nothing in measure 2, and
        // the position still 2000.
        vl::edit::setExpression(context, onlyElementOf<CExpressionChunk>(grid.at(0, 1)), grid.at(0, 2),
                                MeasureTime(0), PitchPosition(), "espressivo");
    });
    EXPECT_EQ(onlyElementOf<CExpressionChunk>(grid.at(0, 2)), nullptr);
    ASSERT_NE(onlyElementOf<CExpressionChunk>(grid.at(0, 1)), nullptr);
    EXPECT_EQ(onlyElementOf<CExpressionChunk>(grid.at(0, 1))->GetText(), CString("espressivo"));
    EXPECT_EQ(onlyElementOf<CExpressionChunk>(grid.at(0, 1))->GetPosition(), 2000u);
}

// A chord symbol stands on the column nearest the click, in the display chosen; it takes another display
// in place; a measure without columns takes none.
TEST(GuitarChordCommands, ChordsStandOnTheNearestColumn)
{
    EditGrid grid;
    grid.AddStem(grid.at(0, 0), 4096);
    const vl::edit::CEditContext context = grid.context();
    // Only carries the chosen settings; it is never put in a measure itself, and the chord in the
    // score is a different object to look up.
    CGuitarChordChunk chosen;
    chosen.SetDisplayMode(2);
    grid.expectUndoable("chord", [&](CUndoTransaction&) {
        // The only column stands at 4096 and the click is at 5000, so the chord must end up at
        // 4096, not at the clicked time.
        EXPECT_NE(vl::edit::insertGuitarChord(context, grid.at(0, 0), MeasureTime(5000),
                                              PitchPosition(0x88014), chosen, false),
                  nullptr);
    });
    CGuitarChordChunk* chord = onlyElementOf<CGuitarChordChunk>(grid.at(0, 0));
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->GetPosition(), 4096u);
    EXPECT_EQ(chord->GetDisplayMode(), 2);
    chosen.SetDisplayMode(3);
    grid.expectUndoable("display", [&](CUndoTransaction&) {
        vl::edit::changeGuitarChord(context, *onlyElementOf<CGuitarChordChunk>(grid.at(0, 0)), chosen);
    });
    EXPECT_EQ(onlyElementOf<CGuitarChordChunk>(grid.at(0, 0))->GetDisplayMode(), 3);
    // Earlier edits have already left steps, so the refused insertion is compared with this count
    // instead of zero. Measure 1 never had a stem added, which leaves the chord no column to stand
    // on.
    const int steps = grid.undo().GetUndoCount();
    EXPECT_EQ(
        vl::edit::insertGuitarChord(context, grid.at(0, 1), MeasureTime(0), PitchPosition(), chosen, false),
        nullptr);
    EXPECT_EQ(grid.undo().GetUndoCount(), steps);
}

} // namespace
