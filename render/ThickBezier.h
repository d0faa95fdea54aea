#pragma once
// Slurs and ties: a cubic Bezier curve thin at both ends and thick in the middle, drawn with the pen
// and brush the caller selected, in integer device coordinates without gaps or jitter at the edges.

#include "platform/core/Geometry.h"

class CDC;

// points: P0..P3. Width 1 or less draws the plain Bezier; filled fills between the two edges.
void DrawThickBezier(CDC* dc, const POINT points[4], int width, bool filled);
// The plain Bezier P0..P3 broken into dashes of `dash` device units with gaps of `gap`, stroked with the
// caller's pen; a dash of 1 or less gives dots.
void DrawDashedBezier(CDC* dc, const POINT points[4], int dash, int gap);
// floor(value) or floor(value) + 1, whichever is nearer to value plus the carry (a tie takes the upper);
// the carry becomes the chosen integer minus value.
int RoundCarry(double value, double* carry = nullptr);
