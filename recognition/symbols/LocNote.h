#pragma once
// The shape tests that decide whether a candidate beside a stem is a note head, and of which kind
// (TLocNote::Build, LocStem.h, runs them): the hollow test follows the white interior of a ring column by
// column, the filled test measures an oval of ink. Each scores its features with a fuzzy table
// (FuzzyScore.h).

#include "recognition/driver/Rect16.h"

class CRunLengthImage;
struct TLocNote;
struct TStaveContext;

// Columns a head may span: a candidate's profile is cut there and a wider head is refused, so that the
// tests' column and trace tables stay fixed arrays.
constexpr int kMaxHeadColumns = 128;

// The hollow-head test of the slot's rectangle, side and staff position: true, with the slot's kind
// kHeadHollow and its score, when it accepts.
bool TestHollowHead(TLocNote& slot, const CRunLengthImage& runs, const TStaveContext& metrics);
// The filled-head test, the same way (kind kHeadFilled).
bool TestFilledHead(TLocNote& slot, const CRunLengthImage& runs, const TStaveContext& metrics);

// The tests' decisions on their feature values, with the score out: the hollow outline (f1..f4) passes
// from 0.75 on, the hollow interior (f1..f7) above 0.9, the filled head (f1..f7) above 0.85.
bool HollowOutlinePasses(const double (&features)[4], double& score);
bool HollowInteriorPasses(const double (&features)[7], double& score);
bool FilledShapePasses(const double (&features)[7], double& score);

// Black share of a box of the page (right and bottom exclusive); 0 for an empty box or one not inside
// the page.
double BoxInkShare(const CRunLengthImage& runs, const TRect32& box);
