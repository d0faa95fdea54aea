#pragma once
// Projections and profile walks shared by the sign recognizers (key and time signatures, accidentals):
// projections that always leave a defined profile, peak and range searches that stay inside it, and the
// vertical run profiles through a row.

#include <cstdint>

class CRunLengthImage;

struct TProjection
{
    int minimum = 0, maximum = 0, mean = 0;
    int length = 0; // entries written
};

// Column (row) counts of [l, r) x [t, b) into P. A rectangle not inside the page gives zero counts (as
// many as fit the projection array of the page) and zero figures.
TProjection ProjectColumnsOf(const CRunLengthImage& runs, int l, int t, int r, int b, std::int16_t* P);
TProjection ProjectRowsOf(const CRunLengthImage& runs, int l, int t, int r, int b, std::int16_t* P);
// Entries of the projection array of a page: four per pixel of its larger side.
int ProjectionCapacity(const CRunLengthImage& runs);

// The first index whose value equals v, or the first peak within tol of v once the profile falls below
// v - tol after it; the scan ends at n.
int FindPeakIndex(const std::int16_t* P, int v, int tol, int n);
// The same scanning from index `last` down to 0.
int FindPeakIndexFromEnd(const std::int16_t* P, int last, int v, int tol);
// The smallest of P[from .. to - 1]; P[from] when from >= to.
int MinOfRange(const std::int16_t* P, int from, int to);
// 1 when the first n entries have fewer than two falling stretches.
int IsSinglePeaked(const std::int16_t* P, int n);
// Per column of [x0, x1): the length of its black run holding row y (0 when white). The bridged form
// adds the run g rows above a run that starts less than `reach` above y, and the run g rows below one
// that ends less than `reach` below it.
void VerticalRunProfile(const CRunLengthImage& runs, int x0, int x1, int y, std::int16_t* P, int& maximum,
                        int& minimum);
void BridgedVerticalRunProfile(const CRunLengthImage& runs, int x0, int x1, int y, std::int16_t* P,
                               int& maximum, int& minimum, int gap, int reach);
