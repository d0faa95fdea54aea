#pragma once
// The staff positions beside a stem: the rows of the stave lines and of the ledger lines (found or where
// the spacing puts them) that a region beside the stem covers, top first, with their position codes
// (128 the bottom line of a five-line stave, 2 per line).

#include "recognition/driver/Rect16.h"

#include <cstdint>

class CRunLengthImage;
struct TStaveContext;
struct TStaveSlice;

constexpr int kStaffPositionCapacity = 32;

// One side's region (right and bottom exclusive) against the stave lines of `slice`: stores up to
// `capacity` rows in `positions` (count in `count`, the code of the first in `topCode`) and returns the
// ledger lines found, their box in `ledgers` (the region's columns). Rows inside `beams` are never ledger
// lines. The profile reads only the region's columns and rows clamped to the page.
int FindStaffPositions(const CRunLengthImage& runs, const TRect32& region, const TStaveSlice& slice,
                       std::int32_t* positions, int& count, int& topCode, TRect32& ledgers, int capacity,
                       const TRect32& beams, const TStaveContext& context);

// One side's staff positions as FindStaffPositions stores them.
struct TStaffPositions
{
    std::int32_t rows[kStaffPositionCapacity] = {};
    int count = 0;
    int topCode = 0;
};
