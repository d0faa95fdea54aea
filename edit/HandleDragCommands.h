#pragma once
// Commands of a nudge drag: an edit handle moved while the button is down, and the settling of its line
// at the release. They run inside the drag's one undo step, which the press opens and the release closes.

#include "edit/EditContext.h"
#include "edit/EditValues.h"

class CLayoutLine;
class CLayoutNode;
class CSystemManager;

namespace vl::edit {

/// The handle (with the like handles of a selection) moved to the row x and height; its owner times its
/// own measure again, and only the handle's line is laid out anew.
void moveHandle(const CEditContext& context, CLayoutNode& handle, LONG rowX, PitchPosition height,
                CLayoutLine* line);

/// The end of a handle drag: the line keeps the widths it shows and the part's first column is timed
/// again (each when given).
void settleHandleDrag(const CEditContext& context, CLayoutLine* line, CSystemManager* grid);

} // namespace vl::edit
