#include "edit/HandleDragCommands.h"

#include "elements/StemChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LayoutPools.h"
#include "score/layout/LineStaff.h"
#include "tests/edit/BarredGrid.h"

#include <gtest/gtest.h>

namespace {

using vl::test::BarredGrid;

// The laid-out first line of the grid and the handle its row gives the element; null when none.
CLayoutNode* handleOf(BarredGrid& grid, const CChunk* owner, CLayoutLine*& line)
{
    grid.document.GetScore()->Repaginate(nullptr);
    line = grid.part->GetFirstPage()->GetLine(0);
    CLineStaff* row = line->GetRow(0);
    row->EnsureLaidOut();
    for (int index : row->GetHandles())
        if (CLayoutNode* node = row->GetNodePool()->Get(index); node && node->m_owner == owner)
            return node;
    return nullptr;
}

// A stem's tip handle dragged four steps up and the drag settled at the release make one step, undone
// and redone byte for byte; the tip has moved.
TEST(HandleDragCommands, ADraggedTipHandleAndTheReleaseAreOneStep)
{
    BarredGrid grid(1, 2);
    CStemChunk* stem = grid.AddStem(grid.at(0, 0), 4096, BarredGrid::kMiddleLine, 0, 4);
    const std::int32_t tip = stem->GetStemTip();
    grid.expectUndoable("nudge", [&](CUndoTransaction&) {
        CLayoutLine* line = nullptr;
        CLayoutNode* handle = handleOf(grid, stem, line);
        ASSERT_NE(handle, nullptr);
        const LONG x = handle->m_x + handle->m_row->GetLeft();
        vl::edit::moveHandle(grid.context(), *handle, x, vl::edit::PitchPosition(handle->m_y + 0x400), line);
        vl::edit::settleHandleDrag(grid.context(), line, &grid.grid());
    });
    EXPECT_EQ(grid.undo().GetUndoCount(), 1);
    EXPECT_NE(grid.stemAt(0, 0)->GetStemTip(), tip);
}

} // namespace
