#pragma once
// The rows of a frame's docked bars.

class CWnd;

namespace vl {

// The bars shown docked at the frame's top are laid again in rows that each fit within `width` (in
// their order, left to right and top to bottom) when a row of theirs is wider, so that the bars never
// make the frame wider than it is; rows that fit are left as the user made them.
void fitTopBarRows(CWnd* frame, int width);

} // namespace vl
