#pragma once
// The rows of a frame's docked bars.

class CWnd;

namespace vl {

// The bars shown docked at the frame's top are laid again in as few rows as fit within `width` (in their
// order, left to right and top to bottom), so that the bars never make the frame wider than it is. Unless
// `always`, rows that all fit are left as the user made them.
void fitTopBarRows(CWnd* frame, int width, bool always);

} // namespace vl
