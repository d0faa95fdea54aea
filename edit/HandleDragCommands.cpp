/*
 * Moves a layout handle and settles its line afterwards. moveHandle relays only the given line for
 * each move; fixing widths and retiming the first column wait for settleHandleDrag. Neither opens
 * a step itself.
 */
#include "edit/HandleDragCommands.h"

#include "edit/StructureCommands.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutNode.h"

namespace vl::edit {

void moveHandle(const CEditContext& context, CLayoutNode& handle, LONG rowX, PitchPosition height,
                CLayoutLine* line)
{
    handle.Drag(rowX, static_cast<LONG>(height.word()), context.transaction());
    if (line)
        line->Relayout();
}

void settleHandleDrag(const CEditContext& context, CLayoutLine* line, CSystemManager* grid)
{
    if (line)
        line->FixSystemWidths(context.transaction());
    if (grid)
        rebuildFirstColumn(*grid, context.transaction());
}

} // namespace vl::edit
