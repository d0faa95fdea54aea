#pragma once
// The letter tests of the dynamics matchers: whether a page rectangle holds the letter p of a dynamics
// face (a stem with a descender and a bowl with its hole on the right) or the letter m (three legs).

#include "recognition/driver/Rect16.h"

#include <vector>

class CRunLengthImage;

// The black count of each column (or row) of a rectangle; all 0 for a rectangle reaching off the page.
std::vector<int> BlackCounts(const CRunLengthImage& runs, const TRect32& rect, bool columns);

// The letter p in the rectangle, for a stave of interline i.
bool IsLetterP(const CRunLengthImage& runs, TRect32 rect, int interline);
// The letter m: most rows of the band from 35 to 60 % of the rectangle's height down (below the lead-in
// stroke, above the legs' feet) cross exactly three black runs.
bool IsLetterM(const CRunLengthImage& runs, const TRect32& rect);
