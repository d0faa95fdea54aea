/*
 * Reduces a stave slice to its first five line rows, however the slice was obtained; a span of 4
 * rows or less leaves ok false although y and H are already filled, so ok decides.
 */
#include "recognition/symbols/StaveLines.h"

#include <algorithm>

TFiveLines FiveLinesOf(const TStaveSlice& slice)
{
    TFiveLines l;
    if (TStaveRecord::ValidLineCount(slice) < 5)
        return l;
    std::copy(slice.lineY, slice.lineY + 5, l.y);
    l.H = l.y[4] - l.y[0];
    l.ok = l.H > 4;
    return l;
}

TFiveLines FiveLinesAt(const TStaveRecord& record, int x, TStaveSlice* out)
{
    TStaveSlice slice;
    slice.x = x;
    GetStaveSliceAtX(slice, record);
    if (out)
        *out = slice;
    return FiveLinesOf(slice);
}

TFiveLines FirstFiveLines(const TStaveRecord& record)
{
    if (record.ValidSliceCount() < 1)
        return TFiveLines{};
    return FiveLinesOf(record.slices[0]);
}
