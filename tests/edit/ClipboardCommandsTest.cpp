#include "edit/ClipboardCommands.h"

#include "elements/BarlineChunk.h"
#include "elements/StemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreClipboard.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/edit/BarredGrid.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using vl::edit::PastePlace;
using vl::test::BarredGrid;

// A click on a barline pastes before the system after it (after the last system at the final barline);
// a click on a column pastes at its own measure and position; any other element is no place to paste.
TEST(ClipboardCommands, APasteTakesItsPlaceFromTheClickedElement)
{
    BarredGrid grid(1, 3);
    CStemChunk* stem = grid.AddStem(grid.at(0, 1), 4096);
    struct Case
    {
        const char* what;
        const CChunk* element;
        std::optional<int> column;
        const CMeasure* measure;
    };
    const Case cases[] = {
        {"barline after the first system", grid.barlineAfter(0), 1, nullptr},
        {"final barline", grid.system(2)->GetEndBarline(), 3, nullptr},
        {"column", stem->GetVerticalEvent(), std::nullopt, grid.at(0, 1)},
        {"stem", stem, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.element, nullptr) << c.what;
        const std::optional<PastePlace> place = vl::edit::pastePlaceAt(*grid.part, *c.element);
        EXPECT_EQ(place.has_value(), c.column.has_value() || c.measure) << c.what;
        if (!place)
            continue;
        EXPECT_EQ(place->column, c.column.value_or(-1)) << c.what;
        EXPECT_EQ(place->measure, c.measure) << c.what;
        EXPECT_EQ(place->time.value(), c.measure ? 4096u : 0u) << c.what;
    }
}

// The selected bar copied is pasted into the empty last bar as one step, undone and redone byte for
// byte; with nothing selected nothing is copied.
TEST(ClipboardCommands, ASelectedBarIsCopiedAndPastedAtABarline)
{
    BarredGrid grid(1, 3);
    grid.AddStem(grid.at(0, 0), 100);
    CScoreClipboard clipboard;
    EXPECT_FALSE(vl::edit::copySelection(clipboard, *grid.document.GetScore()));
    EXPECT_FALSE(clipboard.HasFragment());

    grid.at(0, 0)->Select();
    ASSERT_TRUE(vl::edit::copySelection(clipboard, *grid.document.GetScore()));
    grid.at(0, 0)->Deselect();
    clipboard.SetAskBeforePaste(false);
    const std::optional<PastePlace> place = vl::edit::pastePlaceAt(*grid.part, *grid.barlineAfter(1));
    ASSERT_TRUE(place);
    grid.expectUndoable("paste", [&](CUndoTransaction&) {
        EXPECT_TRUE(vl::edit::paste(grid.context(), clipboard, *grid.part, *place, false));
    });
    const CSystemManager& pasted = grid.document.GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(pasted.GetSystemCount(), 3);
    EXPECT_EQ(pasted.GetSystem(2)->GetMeasureAt(0)->GetChunks().size(),
              pasted.GetSystem(0)->GetMeasureAt(0)->GetChunks().size());
}

// Without an undo transaction nothing is pasted.
TEST(ClipboardCommands, NoTransactionNoPaste)
{
    BarredGrid grid(1, 2);
    CScoreClipboard clipboard;
    grid.at(0, 0)->Select();
    ASSERT_TRUE(vl::edit::copySelection(clipboard, *grid.document.GetScore()));
    clipboard.SetAskBeforePaste(false);
    const vl::edit::CEditContext unrecorded(*grid.document.GetScore(), nullptr);
    EXPECT_FALSE(vl::edit::paste(unrecorded, clipboard, *grid.part, {.column = 1}, false));
    EXPECT_EQ(grid.grid().GetSystemCount(), 2);
}

} // namespace
