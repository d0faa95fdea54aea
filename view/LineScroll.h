#pragma once
// Where the score view scrolls to bring a line into sight, from the line's rectangle in view pixels.

#include "platform/core/Geometry.h"

#include <optional>

namespace vl::view {

/// The scroll position that shows the line (its first row's left and top, the bottom of its last row),
/// `dx` pixels right of its start. Without the visible rectangle the line's start goes to the window's
/// corner. With it, a line whose start is in sight keeps the horizontal position, and a line wholly in
/// sight the vertical one; a line coming in from the side keeps a tenth of the window before its start,
/// and one coming in from above or below keeps a sixth of the room it leaves above it. None when nothing
/// would move.
std::optional<CPoint> lineScrollTarget(const CRect& line, int dx, const CRect* visible);

} // namespace vl::view
