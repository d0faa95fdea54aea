#pragma once
// Shape measures of the accidentals in front of note heads: the run profile along a slanted baseline,
// the overlap of two sign rectangles in per mille and their union.

#include "recognition/driver/Rect16.h"

#include <cstdint>

class CRunLengthImage;

// For each column i of [x0, x1): the black run of column x0 + i that starts at the baseline row
// y0 + i (y1 - y0) / n (n = x1 - x0; with direction < 0 the baseline runs from y1 to y0), as its end
// minus that row, 0 for white. At most `words` entries are written; returns the entries written.
int SlantedRunProfile(const CRunLengthImage& runs, const TRect16& rect, std::int16_t* profile, int words,
                      int& maximum, int& minimum, int direction);
// 0 when no corner of either lies in the other (edges included), or when a is empty; else
// area(a intersect b) x 1000 / area(a), truncated.
int OverlapPerMille(const TRect16& a, const TRect16& b);
// Left and top the smaller, right and bottom the larger of the two.
void BoundingRect16(TRect16& out, const TRect16& a, const TRect16& b);
