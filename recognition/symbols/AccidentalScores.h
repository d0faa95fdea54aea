#pragma once
// Shape scores of a sharp, a natural and a flat in a box of the page: points over a fixed sequence of
// projection tests, turned into a confidence above each sign's threshold (0: not the sign). The key
// signature search and the accidentals in front of note heads choose between the signs with them.

#include "recognition/driver/Rect16.h"

#include <cstdint>

class CRunLengthImage;

// The confidence of a number of points: 0 at or below the sign's threshold.
int SharpScoreOfPoints(int points);
int NaturalScoreOfPoints(int points);
int FlatScoreOfPoints(int points);

// Box [x0, x1) x [y0, y1), centre row yc, half width w, c the centre's offset from the box top, H the
// stave height there; P the projection array. On success the box is stored in `out`.
int ScoreSharpSign(const CRunLengthImage& runs, int x0, int y0, int x1, int y1, TRect16& out, int yc, int w,
                   int c, int H, std::int16_t* P);
int ScoreNaturalSign(const CRunLengthImage& runs, int x0, int y0, int x1, int y1, TRect16& out, int yc, int w,
                     int c, int H, std::int16_t* P);
int ScoreFlatSign(const CRunLengthImage& runs, int x0, int y0, int x1, int y1, TRect16& out, int yc, int H,
                  std::int16_t* P);
