#pragma once
// The accidentals in front of the note heads of a chord: three recognizers left of each head (double
// sharp; sharp or natural; flat, double flat and the natural-flat pair), one choice per head, and the
// settling of heads whose signs overlap. With the shape measures they use: the run profile along a
// slanted baseline, the overlap of two sign rectangles in per mille and their union.

#include "recognition/driver/Rect16.h"

#include <cstdint>

class CPageRecognizer;
class CRunLengthImage;
struct TStaveRecord;
struct TStaveSlice;

// Accidental codes of the score model.
constexpr int kAccNatural = 8;
constexpr int kAccFlat = 32;
constexpr int kAccDoubleFlat = 48;
constexpr int kAccSharp = 128;
constexpr int kAccDoubleSharp = 192;
// Heads of one chord that are searched; further heads get no accidental.
constexpr int kMaxChordHeads = 16;

struct TAccidentalCandidate
{
    TRect16 rect{};
    int code = 0;
    int score = 0;
};

// What the search keeps for one head.
struct TAccidentalSlot
{
    TRect16 zone{}; // left limit, head top and bottom; right holds the head's staff position code
    bool pending = false;
    int decidedScore = 0, decidedCode = 0;
    TRect16 result{};
    TAccidentalCandidate sharpOrNatural, flat, doubleSharp;
};

// Where a head's search looks: xl the head's left x (or the stem's, for a head on the far side of it),
// p its staff position code, yc its middle row, H the stave height, lines the stave slice there.
struct TAccidentalSearch
{
    int xl = 0, p = 0, yc = 0, H = 0;
    int linesTop = 0, linesBottom = 0;
};

// zones[i]: left x (or the stem's left x), top and bottom of head i, the right ignored; codes[i] in: the
// head's staff position code, out: its accidental code (0 for none). The rectangle of each accidental
// found replaces its head's zone. P is a profile buffer of ProjectionCapacity words. 1 when any head got
// an accidental.
int FindChordAccidentals(const CPageRecognizer& recognizer, TRect16* zones, std::int16_t* codes, int count,
                         std::int16_t* P, const TStaveRecord& record);
// The name the note-head code calls it by.
inline int ClassifyAccidentals(const CPageRecognizer& recognizer, TRect16* zones, std::int16_t* codes,
                               int count, std::int16_t* P, const TStaveRecord& record)
{
    return FindChordAccidentals(recognizer, zones, codes, count, P, record);
}

// The recognizers: each a score (0: none) with the candidate's rectangle and code.
int FindDoubleSharp(const CRunLengthImage& runs, const TAccidentalSearch& at, TAccidentalCandidate& out,
                    std::int16_t* P);
int FindSharpOrNatural(const CRunLengthImage& runs, const TAccidentalSearch& at, TAccidentalCandidate& out,
                       std::int16_t* P);
int FindFlat(const CRunLengthImage& runs, const TAccidentalSearch& at, TAccidentalCandidate& out,
             std::int16_t* P);
// Decides the slot from its candidates; true when it holds a decision.
bool ChooseAccidental(const CRunLengthImage& runs, TAccidentalSlot& slot, std::int16_t* P);
// The double sharp's score of its shape points (of 22): 0 below 18.
int DoubleSharpScoreOfPoints(int points);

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
