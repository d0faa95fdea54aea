#pragma once
// One recognized character or word of a text line, and a line of words.

#include "platform/core/Geometry.h"
#include "platform/core/String.h"

#include <cstdint>
#include <vector>

struct CGlyphRecord
{
    RECT rect{0, 0, 0, 0}; // page pixels; right and bottom exclusive
    CString text = "*";    // "*": unreadable
    CString alternatives;  // the doubted reading
    // Negative: rejected (-1 doubted, -2 outside the class envelope); 1 recognized; 2 a piece of a split
    // component; 3 recognized by reading the component's area again.
    int status = -1;
    int lineId = 0;
    int lineRank = 0;
    int italicVotes = 0; // slanted characters (a word sums its characters')
    int pixelCount = 0;
    // -1 none; 0 the component is itself a pair of dots; above 0 a pair of dots stands above it.
    int dotPairOffset = -1;
    bool used = false; // a word already made into a score element

    int Width() const { return int(rect.right - rect.left); }
    int Height() const { return int(rect.bottom - rect.top); }
    bool IsRejected() const { return status < 0; }
    bool Holds(const char* set) const { return text.FindOneOf(set) >= 0; }
};

using CGlyphRecordList = std::vector<CGlyphRecord>;

// The union of two rectangles; an empty one counts as nothing.
inline RECT UniteRects(const RECT& a, const RECT& b)
{
    if (a.right <= a.left || a.bottom <= a.top)
        return b;
    if (b.right <= b.left || b.bottom <= b.top)
        return a;
    return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// The words of one text line, left to right, and the rectangle of its first word.
struct CTextLine
{
    CGlyphRecordList words;
    RECT rect{0, 0, 0, 0};
};
