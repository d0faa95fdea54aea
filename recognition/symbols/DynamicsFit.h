#pragma once
// The marks ending in an italic f (mf, f, ff, sf, sfz): the candidate's box is first fitted to the glyph
// it holds (grown over the ink that touches it, the row of a stave line or a stem's end above it left
// out), described by its moment invariants, and then judged by the mark's size bounds, its distance from
// the mark's reference and the tests of its letters m, s and f.

#include "recognition/driver/Rect16.h"
#include "recognition/symbols/SymbolMatchers.h"

#include <cstdint>

class CRunLengthImage;
struct TStaveBlock;

struct TDynamicsFeatures
{
    std::int32_t f[6] = {}; // the six moment invariants in thousandths, truncated
    std::int32_t count = 0; // black pixels
};

// Fits the rectangle to the glyph of a mark of stave `stave` (line distance d): at most 4 d wide and high,
// not straddling the stave's bottom line, at least d high. False, the rectangle part-moved, otherwise.
bool FitDynamicsBox(const CRunLengthImage& runs, const TStaveBlock& staves, TRect32& rect, int stave);
TDynamicsFeatures ComputeDynamicsFeatures(const CRunLengthImage& runs, const TRect32& rect);

// The left half of the rectangle holds the three legs of an m, joined at the top.
bool TestLetterM(const CRunLengthImage& runs, const TRect32& rect, int d);
// The right three quarters show the top of an f and its stem (a slanted stroke at least 0.3 d wide).
bool TestLetterF(const CRunLengthImage& runs, const TRect32& rect, int d);

// The distance (truncated) of a fitted rectangle from mf, f, ff, sf or sfz, or -1 when the mark refuses
// it; -1 for any other mark.
int MatchForteMark(EMark mark, const CRunLengthImage& runs, const TRect32& rect, const TDynamicsFeatures& features,
                   int d);
