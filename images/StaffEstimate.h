#pragma once
// The staff spacing and skew of a freshly scanned page, from groups of five equally spaced dark rows
// in narrow strips across the middle of the page; and the scanner resolution brought to dots per inch.
// Reads at most 20 strips of 16 columns and 1024 rows per window, and allocates nothing.

#include "images/ImageHandle.h"

#include <cstdint>

struct StaffPoint
{
    int x = 0;
    int y = 0;
};

// The skew of a 1-bit page whose ink is clear bits (the page holder's convention), in degrees and in
// the raster library's sense (positive counter-clockwise): staves falling to the right give a negative
// angle, and turning the page by the negated angle levels them. 0.0 when no staff could be followed.
// With `wantSpacing`, `spacing` gets the staff line spacing in pixels (0 when none was found).
double EstimateStaffSpacingAndSkew(ImageHandle handle, bool wantSpacing, std::int32_t* spacing,
                                   std::int32_t resolution);

// For each row from top to bottom - 1 the number of clear bits in the whole bytes within [left, right]
// (byte x / 8 for x = left, left + 8, ... while x + 8 <= right). `top` is row 0, rows `rowStep` apart.
void CountInkPerRow(int left, int top, int right, int bottom, int* counts, const BYTE* topRow, int rowStep);

// The smallest |y difference| between `point` and a candidate; `point` becomes that candidate (the
// first of equal distance). With fewer than two candidates the first is taken.
int FindNearestCandidate(const StaffPoint* candidates, int count, StaffPoint* point);

// Brings the image's resolution to whole dots per inch and gives it rounded; 0 and 0 without an image
// or without a unit.
void NormalizeResolutionToDpi(int* xDpi, int* yDpi, ImageHandle handle);
