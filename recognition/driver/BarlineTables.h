#pragma once
// The barline stage's fixed tables and the helpers every barline test measures with: the candidate
// table of column runs, inserts and removals in a barline list that never write past its last slot,
// and projections clamped to the page and to the 2,000-entry profile tables.

#include "recognition/driver/PageRecognizer.h"

#include <cstdint>

constexpr int kBarlineSlots = 150;
constexpr int kProfileEntries = 2000;
constexpr int kMaxCandidateRuns = 99;

// Word 0 = twice the number of runs, word 1 = 0, then (first column, length) per run.
struct TBarlineCandidateTable
{
    std::int16_t w[200] = {};
    int Count() const { return w[0] / 2; }
    int Start(int i) const { return w[2 + 2 * i]; }
    int Length(int i) const { return w[3 + 2 * i]; }
    int End(int i) const { return Start(i) + Length(i); }
};

// Every maximal stretch of profile entries at least `threshold` becomes a run (x = left + index); the
// scan stops after 99 runs. Returns twice the number of runs.
int FindProfileRuns(int threshold, int left, int right, const std::int16_t* profile,
                    TBarlineCandidateTable& table);

// The used slots of a list (header word 0), kept within 1 .. 150.
int BarlineCount(const TBarlineList& list);
void SetBarlineCount(TBarlineList& list, int count);
// Opens slot `at` (1 .. count) by moving the later records up; false (nothing changed) when the list
// is full or `at` lies outside it.
bool InsertBarlineSlot(TBarlineList& list, int at);
// Removes slot `at` (later records move down); false when it is not a record.
bool RemoveBarlineSlot(TBarlineList& list, int at);

// A projection of a rectangle clamped to the page: counts[i] belongs to column (or row) left + i (or
// top + i). Empty (width 0, all figures 0) when nothing of it lies on the page or it is longer than
// the profile table.
struct TClampedProjection
{
    TRect16 rect;
    int minimum = 0, maximum = 0, mean = 0, length = 0;
    std::int16_t counts[kProfileEntries];
    bool Columns(const CRunLengthImage& image, int left, int top, int right, int bottom);
    bool Rows(const CRunLengthImage& image, int left, int top, int right, int bottom);
    // counts of the page column (row) p; 0 outside.
    int At(int p, bool columns = true) const;
    // The longest stretch of entries holding ink, white breaks shorter than `gap` bridged.
    int InkedSpan(int gap) const;
};
// Clamps [left, right) x [top, bottom) to the page; false when nothing is left.
bool ClampToPage(const TPageBitmapInfo& info, int& left, int& top, int& right, int& bottom);

// Classes of a stroke in a column profile (2 thin, 4 thick, 0 none), with its left x and width. The
// full-height and system-pass forms look in the middle half for columns reaching `core` and widen
// through columns reaching `widenT` (the full-height form reports the mean of both widths).
int ClassifyMiddleStroke(const TClampedProjection& p, int core, int widenT, int u, bool meanWidth, int& left,
                         int& width);
// The joining-line form: the stroke nearest the middle reaching t; 32 for a wide one.
int ClassifyJoiningLine(const TClampedProjection& p, int t, int dpi, int u, int& left, int& width);
