#pragma once
// What stands under a staff keeps clear of the marks under its notes: the row's lyrics go down until the
// lowest mark (a fermata or an accent under the heads) stands over them, and texts and dynamics under the
// staff go down clear of the marks of the notes they stand under and then of the lyrics they would meet.

#include "platform/core/Types.h"

class CLineStaff;

namespace vl {

// How many steps the row's lyric lines stand under their usual place; 0 when no mark reaches them.
LONG lyricDropOf(const CLineStaff& row);
// Lowers the texts, expression words and dynamics of the laid-out row that stand under its middle line; each
// keeps its drop (a negative count of position words) in its area's word 1, which it draws by. Run again
// after the row's lyrics were laid out anew, each mark starts again from its own place.
void lowerMarksUnderStaff(CLineStaff& row);

} // namespace vl
