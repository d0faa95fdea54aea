#pragma once
// Where a bar number stands over its barline: centred on it, half a space over the staff's top line, and
// higher where a slur crosses above the staff there, so that the number never sits on the curve.

#include "platform/core/Types.h"

#include <cstdint>

class CLineStaff;

namespace vl {

// The room a number takes: x in layout units from the row's left edge, y in the row's position words
// (staff step times 256), bottom the baseline.
struct BarNumberBox
{
    LONG left = 0, right = 0;
    std::int32_t bottom = 0, top = 0;
    // How far the baseline stands over its usual place, in position words.
    std::int32_t lift = 0;
};

// The box of the number drawn over the barline at x of the row (the line's first row, which the number
// stands over), clear by a step of the slurs the row draws across its width.
BarNumberBox barNumberBox(const CLineStaff& row, LONG x, int number);

} // namespace vl
