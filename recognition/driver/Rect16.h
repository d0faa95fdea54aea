#pragma once
// Page rectangles and points of recognition: 16-bit page coordinates (a page is under 32768 pixels
// each way), and the 32-bit form some callers keep.

#include <cstdint>

struct TRect16 {
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
};

struct TRect32 {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct TPoint16 {
    std::int16_t x = 0, y = 0;
};

// Rectangles are empty when right is not greater than left or bottom not greater than top.
void SetRect16(TRect16& rect, int left, int top, int right, int bottom);
int OffsetRect16(TRect16& rect, std::int16_t dx, std::int16_t dy);
bool IsRect16Empty(const TRect16& rect);
// True when a and b overlap in x; rectangles that only touch count as overlapping.
bool Rect16OverlapInX(const TRect16& a, const TRect16& b);
// False when a or b is empty (result untouched); else stores the intersection and tells whether it is
// non-empty.
bool IntersectRect16(TRect16& result, const TRect16& a, const TRect16& b);
// False when a or b is empty (result untouched); else stores the bounding rectangle.
bool UnionRect16(TRect16& result, const TRect16& a, const TRect16& b);
// True when the rectangle holds no pixel (right and bottom are exclusive).
inline bool IsRect32Empty(const TRect32& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}
// True when a and b share a pixel: right and bottom are exclusive, so rectangles that only touch do not meet.
inline bool Rect32Meets(const TRect32& a, const TRect32& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
// The same with every edge inclusive: rectangles that touch meet.
inline bool Rect32MeetsClosed(const TRect32& a, const TRect32& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
