/*
 * Judges from pixel runs whether a page rectangle holds a p or an m, keeping no state between
 * calls. The p test narrows step by step: column counts give the stem and the bowl's side, column
 * runs show where the bowl ends, row runs follow the hole upward, and a last pass checks the left
 * edge of the lower half. The hole search relies on the stem, side and bowl end found before it,
 * so the order matters, and the first failed check ends the test. The m test needs no strokes and
 * only counts black runs per row.
 */
#include "recognition/symbols/DynamicsLetters.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/FuzzyScore.h"
#include "recognition/symbols/PixelRun.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

bool isBlack(const CRunLengthImage& runs, int x, int y)
{
    const TPixelRun run = TPixelRun::InRow(runs, x, y);
    return run.black && run.start <= x && x < run.end;
}

// The stem and the bowl's side: exactly two strokes of the column projection.
bool findStrokes(const std::vector<int>& p, int interline, int& stem, int& side)
{
    const int w = int(p.size());
    if (w < 5)
        return false;
    const int maximum = *std::max_element(p.begin(), p.end());
    // The limit is lowered once the stem is found, so the bowl's side may be shorter than the
    // stem: at interline 20 the stem needs 16 black pixels and the side 12.
    int t = int(0.8 * interline);
    int strokes = 0, first = -1, previous = -1;
    const auto at = [&](int k) { return k >= 0 && k < w ? p[std::size_t(k)] : 0; };
    for (int k = 2; k < w; ++k) {
        const int c = p[std::size_t(k)];
        if (first < 0) {
            // The stem is the first column holding the maximum, the two outermost columns on
            // either side excepted. A maximum found only there leaves no stroke, and the search
            // fails.
            if (c != maximum || k > w - 3)
                continue;
            if (c < t)
                return false;
            first = previous = k;
            strokes = 1;
            t = int(0.8 * t);
            continue;
        }
        const bool notBelowLeft = c >= at(k - 1) && c >= at(k - 2);
        const bool notBelowRight = k > w - 3 || (c >= at(k + 1) && c >= at(k + 2));
        // Equal neighbouring columns all pass the peak test, so the distance from the last stroke
        // keeps a flat top from counting again at once. At interline 20 the next stroke lies at
        // least 11 columns on.
        if (!notBelowLeft || !notBelowRight || c < t || k - previous <= 0.5 * interline)
            continue;
        if (c > p[std::size_t(first)])
            return false;
        previous = k;
        ++strokes;
    }
    if (strokes != 2)
        return false;
    stem = first;
    side = previous;
    return true;
}

} // namespace

std::vector<int> BlackCounts(const CRunLengthImage& runs, const TRect32& rect, bool columns)
{
    std::vector<std::int16_t> counts(std::size_t(std::max(0, columns ? rect.right - rect.left : rect.bottom - rect.top)));
    if (counts.empty())
        return {};
    TRect32 clipped = rect;
    runs.ClampRect32ToPage(clipped);
    // The result keeps the requested size, so indexes still match columns or rows. In IsLetterP
    // the zero in the first column then leads to a refusal.
    if (clipped.left != rect.left || clipped.top != rect.top || clipped.right != rect.right ||
        clipped.bottom != rect.bottom)
        return std::vector<int>(counts.size(), 0);
    TRect16 r;
    Rect32To16(r, rect);
    int minimum = 0, maximum = 0, mean = 0;
    if (columns)
        runs.ProjectColumns(r, minimum, maximum, mean, counts.data());
    else
        runs.ProjectRows(r, minimum, maximum, mean, counts.data());
    return std::vector<int>(counts.begin(), counts.end());
}

bool IsLetterP(const CRunLengthImage& runs, TRect32 rect, int interline)
{
    if (interline <= 0 || rect.right - rect.left < 5 || rect.bottom - rect.top < 4)
        return false;
    std::vector<int> p = BlackCounts(runs, rect, true);
    const auto empty = std::find(p.begin(), p.end(), 0);
    // Only the part before the first empty column is judged, and the trimmed right edge also
    // bounds the hole and descender checks below. If the first column is empty no counts remain,
    // which findStrokes refuses.
    if (empty != p.end()) {
        rect.right = rect.left + int(empty - p.begin());
        p.resize(std::size_t(empty - p.begin()));
    }
    int stem = 0, side = 0;
    if (!findStrokes(p, interline, stem, side))
        return false;
    const int stemX = rect.left + stem, sideX = rect.left + side;

    // The bowl's side ends above the lowest quarter; white follows it nearly to the bottom.
    int middle = (rect.top + rect.bottom) / 2;
    if (!isBlack(runs, sideX, middle))
        --middle;
    const TPixelRun bowl = TPixelRun::InColumn(runs, sideX, middle);
    // For rows 0 to 40 the middle is 20, so bowl.end may be 31 at most.
    if (!bowl.black || bowl.end > middle + (rect.bottom - rect.top) / 4 + 1)
        return false;
    const TPixelRun below = TPixelRun::InColumn(runs, sideX, bowl.end);
    if (below.black || below.end < rect.bottom - 0.3 * interline)
        return false;

    // The hole, right of the stem and inside the rectangle.
    const int holeRow = (rect.top + bowl.end) / 2, between = (stemX + sideX) / 2;
    TPixelRun hole = TPixelRun::InRow(runs, between, holeRow);
    if (hole.black)
        hole = between - stemX < sideX - between ? TPixelRun::InRow(runs, hole.end, holeRow)
                                                 : TPixelRun::InRow(runs, hole.start - 1, holeRow);
    // White that begins at or left of the stem, or runs past the right edge, is not enclosed by
    // the bowl.
    if (hole.black || hole.start <= stemX || hole.end > rect.right)
        return false;

    // Upward through the hole: its rows keep a steady width and close before the top.
    const int centre = hole.middle();
    int rows = 0, widening = 0;
    double mean = 0;
    TPixelRun lower = hole;
    for (int y = holeRow; y >= rect.top; --y) {
        const TPixelRun run = TPixelRun::InRow(runs, centre, y);
        if (run.black) {
            // Ink after three or more white rows is the hole's upper edge. After fewer it is taken
            // as an interruption, and the measurement starts afresh above it.
            if (rows > 2)
                break;
            rows = 0;
            mean = 0;
            continue;
        }
        if (run.start < rect.left)
            return false;
        // A row counts when it reaches at least as far as the last white row on both sides, equal
        // rows included. At interline 20 the thirteenth such row rejects.
        if (y < holeRow && run.start <= lower.start && run.end >= lower.end && ++widening > 0.6 * interline)
            return false;
        // A sudden jump in width means the white has leaked out of the bowl: with a mean of 8, a
        // row of 11 passes and one of 12 fails.
        if (rows > 3 && run.length() > mean + 3.3)
            return false;
        mean = (mean * rows + run.length()) / (rows + 1);
        ++rows;
        lower = run;
        if (rows > 0.8 * interline)
            break;
    }
    if (mean == 0 || rows < 4)
        return false;

    // The descender's left edge moves right only now and then.
    int shifts = 0, previous = -1;
    for (int y = (rect.top + rect.bottom) / 2; y < rect.bottom; ++y) {
        const TPixelRun run = TPixelRun::InRow(runs, rect.left, y);
        const int first = run.black ? rect.left : run.end;
        if (first >= rect.right)
            continue;
        // Only the number of moves to the right counts, not their size; moves to the left are
        // free. At interline 20 the fifth move rejects.
        if (previous >= 0 && first > previous && ++shifts > 0.2 * interline)
            return false;
        previous = first;
    }
    return true;
}

namespace {

// Whether most rows of the band from `from` to `to` percent of the rectangle's height down cross a number
// of black runs that `legs` accepts.
template <typename Legs>
bool mostRowsCross(const CRunLengthImage& runs, const TRect32& rect, int from, int to, Legs legs)
{
    const int h = rect.bottom - rect.top;
    int rows = 0, accepted = 0;
    // Both ends of the band are included: a height of 40 with 35 to 60 percent gives rows 14 to
    // 24, so 6 of the 11 must be accepted.
    for (int y = rect.top + from * h / 100; y <= rect.top + to * h / 100; ++y) {
        int count = 0;
        for (int x = rect.left; x < rect.right;) {
            const TPixelRun run = TPixelRun::InRow(runs, x, y);
            // Stepping at least one pixel keeps the scan moving whatever run comes back.
            const int stop = std::min(std::max(run.end, x + 1), int(rect.right));
            if (run.black && run.end > x)
                ++count;
            x = stop;
        }
        ++rows;
        accepted += legs(count) ? 1 : 0;
    }
    return rows > 0 && 2 * accepted > rows;
}

} // namespace

bool IsLetterM(const CRunLengthImage& runs, const TRect32& rect)
{
    return mostRowsCross(runs, rect, 35, 60, [](int count) { return count == 3; });
}
