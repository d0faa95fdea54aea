/*
 * Sets, moves, compares and combines 16-bit page rectangles, with the overlap, intersection and
 * union functions first rejecting empty input through IsRect16Empty.
 */
#include "recognition/driver/Rect16.h"

#include <algorithm>

void SetRect16(TRect16& rect, int left, int top, int right, int bottom)
{
    rect = TRect16{std::int16_t(left), std::int16_t(top), std::int16_t(right), std::int16_t(bottom)};
}

int OffsetRect16(TRect16& rect, std::int16_t dx, std::int16_t dy)
{
    rect.left = std::int16_t(rect.left + dx);
    rect.right = std::int16_t(rect.right + dx);
    rect.top = std::int16_t(rect.top + dy);
    rect.bottom = std::int16_t(rect.bottom + dy);
    return 1;
}

bool IsRect16Empty(const TRect16& rect)
{
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

bool Rect16OverlapInX(const TRect16& a, const TRect16& b)
{
    if (IsRect16Empty(a) || IsRect16Empty(b))
        return false;
    // Testing the right edges as well is what makes touching count: for a = 0..10 and b = 10..20
    // only a.right = 10 lies inside the other.
    const auto inside = [](int v, const TRect16& r) { return r.left <= v && v < r.right; };
    return inside(b.left, a) || inside(b.right, a) || inside(a.left, b) || inside(a.right, b);
}

bool IntersectRect16(TRect16& result, const TRect16& a, const TRect16& b)
{
    if (IsRect16Empty(a) || IsRect16Empty(b))
        return false;
    // The new rectangle is complete before it is assigned, so result may be the same object as a
    // or b. Disjoint input still stores a rectangle, an empty one.
    result = TRect16{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
    return !IsRect16Empty(result);
}

bool UnionRect16(TRect16& result, const TRect16& a, const TRect16& b)
{
    if (IsRect16Empty(a) || IsRect16Empty(b))
        return false;
    result = TRect16{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom)};
    return true;
}
