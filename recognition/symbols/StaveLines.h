#pragma once
// The five line rows of a stave where a sign stands, as the signature recognizers read them: from the
// slice at an x, or from the stave's first slice. A stave of fewer than five lines, or one squeezed to a
// few pixels, gives no lines.

#include "recognition/driver/StaveBlock.h"

struct TFiveLines
{
    int y[5] = {};
    int H = 0; // bottom line less top line
    bool ok = false;
};

TFiveLines FiveLinesOf(const TStaveSlice& slice);
// The lines of the slice at x; the slice itself into `out` when given.
TFiveLines FiveLinesAt(const TStaveRecord& record, int x, TStaveSlice* out = nullptr);
TFiveLines FirstFiveLines(const TStaveRecord& record);
