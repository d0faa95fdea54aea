#pragma once
// Note heads at the end of a located stem: a stem up carries its heads left of it at the bottom, a stem
// down right of it at the top. Each staff position along the stem is tried with a head-sized box beside
// the stem; a box mostly black is a filled head, a ring of ink with a lighter middle a hollow one. Chords
// are the run of heads from the end inwards.

#include "recognition/driver/Rect16.h"

class CLocStem;
class CRunLengthImage;
struct TStaveRecord;

enum : int { kHeadFilled = 1, kHeadHollow = 2 };

class TStemHeadFinder
{
public:
    TStemHeadFinder(const CRunLengthImage& runs, const TStaveRecord& stave) : m_runs(runs), m_stave(stave) {}

    // Fills the stem's heads, direction and head box; the number of heads (0: the stem keeps none).
    int Find(CLocStem& stem) const;
    // Black share (0..1) of the box, right and bottom exclusive; 0 for a box outside the page or empty.
    // With `skipLines` the rows a staff or ledger line crosses are left out.
    double Fill(const TRect32& box, bool skipLines = false) const;
    // The kind of head in the box: kHeadFilled, kHeadHollow or 0.
    int Classify(const TRect32& box) const;
    // Beams at the stem's end away from its heads: the most bands of ink, each 0.3 to 0.9 spaces thick,
    // that a column 1.3 spaces left or right of the stem crosses within 2.5 spaces of that end (a flag
    // ends before that column).
    int CountBeams(const CLocStem& stem) const;
    // The page row of staff position `position` (128 the bottom line) at x; false without five lines.
    bool RowOf(int position, int x, int& row) const;

private:
    // Black share of the box as Fill measures it; with `skipLines` the rows whose black run through the
    // box's middle (start, end exclusive) `isLine` takes for a line are left out.
    template <class LineTest>
    double fillOffLines(const TRect32& box, bool skipLines, LineTest isLine) const;
    // Black share of `beyond`, the strip just outside the head box `head` away from `stem`; for a head on
    // a ledger line the rows of the line are left out where it stops within half a space past the strip.
    double fillBeyond(const TRect32& beyond, const TRect32& head, const TRect32& stem, bool ledger) const;
    // Heads from the stem end `end` (a page row) inwards on one side; count found.
    int walk(CLocStem& stem, bool up) const;
    // A head of `kind` in the box of a neighbouring position (between left and right, centred at x).
    bool besideOfKind(int position, int kind, int left, int right, int x, int half) const;
    // Heads a second from a chord's head sit on the stem's other side; count added.
    int addSeconds(CLocStem& stem, bool up) const;

    const CRunLengthImage& m_runs;
    const TStaveRecord& m_stave;
};
