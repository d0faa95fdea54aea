#include "recognition/symbols/ChordAccidentals.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/AccidentalScores.h"
#include "recognition/symbols/SignProfiles.h"
#include "recognition/symbols/StaveLines.h"

#include <algorithm>
#include <cstdlib>

int SlantedRunProfile(const CRunLengthImage& runs, const TRect16& rect, std::int16_t* profile, int words,
                      int& maximum, int& minimum, int direction)
{
    maximum = 0;
    minimum = 4095;
    const int n = rect.right - rect.left;
    if (!profile || n <= 0)
        return 0;
    const int count = std::min(n, words);
    for (int i = 0; i < count; ++i) {
        const int step = i * (rect.bottom - rect.top) / n;
        const int y = direction < 0 ? rect.bottom - step : rect.top + step;
        int start = 0, end = 0;
        const bool black = runs.FindRunInColumn(rect.left + i, y, start, end) == 0;
        const int v = black ? end - y : 0;
        profile[i] = std::int16_t(v);
        maximum = std::max(maximum, v);
        minimum = std::min(minimum, v);
    }
    return count;
}

namespace {

bool holds(const TRect16& r, int x, int y)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

bool cornerIn(const TRect16& a, const TRect16& b)
{
    return holds(b, a.left, a.top) || holds(b, a.right, a.top) || holds(b, a.left, a.bottom) ||
           holds(b, a.right, a.bottom);
}

} // namespace

int OverlapPerMille(const TRect16& a, const TRect16& b)
{
    // An empty rectangle covers nothing (and would divide by 0).
    const long long area = static_cast<long long>(a.right - a.left) * (a.bottom - a.top);
    if (area <= 0 || !(cornerIn(a, b) || cornerIn(b, a)))
        return 0;
    const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    if (w <= 0 || h <= 0)
        return 0;
    return int(static_cast<long long>(w) * h * 1000 / area);
}

void BoundingRect16(TRect16& out, const TRect16& a, const TRect16& b)
{
    out.left = std::min(a.left, b.left);
    out.top = std::min(a.top, b.top);
    out.right = std::max(a.right, b.right);
    out.bottom = std::max(a.bottom, b.bottom);
}

namespace {

TRect16 rect16(int l, int t, int r, int b)
{
    TRect16 rect;
    SetRect16(rect, l, t, r, b);
    return rect;
}

// A black pixel whose run along the row (or column) through it is white and shorter than `limit`.
bool shortWhiteRun(const CRunLengthImage& runs, bool column, int x, int y, int limit)
{
    int start = 0, end = 0;
    const int white = column ? runs.FindRunInColumn(x, y, start, end) : runs.FindRunInRow(x, y, start, end);
    return white == 1 && end > start && end - start < limit;
}

// The number of i < n / 2 whose mirror entry differs by at most 1; 2 points when that is a third of n.
int mirrorPoints(const std::int16_t* P, int n)
{
    int same = 0;
    for (int i = 0; i < n / 2; ++i)
        if (std::abs(P[i] - P[n - 1 - i]) <= 1)
            ++same;
    return 3 * same >= n ? 2 : 0;
}

// 2 points when a and b differ by at most `tol` in at least n - n / 8 - 1 entries.
int alikePoints(const std::int16_t* a, const std::int16_t* b, int n, int tol)
{
    int same = 0;
    for (int i = 0; i < n; ++i)
        if (std::abs(a[i] - b[i]) <= tol)
            ++same;
    return same >= n - n / 8 - 1 ? 2 : 0;
}

} // namespace

int DoubleSharpScoreOfPoints(int points)
{
    return points < 18 ? 0 : std::min(points, 22) * 1000 / 22;
}

int FindDoubleSharp(const CRunLengthImage& runs, const TAccidentalSearch& at, TAccidentalCandidate& out,
                    std::int16_t* P)
{
    out = TAccidentalCandidate{};
    const int H = at.H;
    const int h8 = H / 8, h16 = H / 16, h4 = H / 4;
    const int x0 = at.xl - H / 2 - 1, top = at.yc - h8, bottom = at.yc + h8;
    const TProjection box = ProjectColumnsOf(runs, x0, top, at.xl, bottom, P);
    const int start = (at.xl - h4) - x0;
    if (box.length <= 0 || start < 0 || start >= box.length)
        return 0;
    // The sign: the columns around the start column that hold more than a sixteenth of H.
    int first = start, last = start;
    if (P[start] > h16) {
        while (first > 0 && P[first - 1] > h16)
            --first;
        while (last + 1 < box.length && P[last + 1] > h16)
            ++last;
    }
    const int left = x0 + first, right = x0 + last;
    const int w = right - left, h = bottom - top;
    if (w < h8 || w > h4 + h8 || w < 2 || h < 3)
        return 0;
    // A solid centre.
    const int il = left + w / 4, ir = right - w / 4, it = top + h / 3, ib = bottom - h / 3;
    if (ir <= il || ib <= it || ProjectColumnsOf(runs, il, it, ir, ib, P).mean < (ib - it) / 2)
        return 0;
    const TProjection columns = ProjectColumnsOf(runs, left, top, right, bottom, P);
    if (columns.minimum == columns.mean || columns.mean == columns.maximum)
        return 0;
    int points = mirrorPoints(P, w);
    ProjectRowsOf(runs, left, top, right, bottom, P);
    points += mirrorPoints(P, h);

    std::int16_t* Q = P + std::max(w, h) + 1; // a second profile beside the first
    int up = 0, down = 0, minimum = 0;
    SlantedRunProfile(runs, rect16(left, top, right, bottom), P, w, up, minimum, 1);
    SlantedRunProfile(runs, rect16(left, top, right, bottom), Q, w, down, minimum, -1);
    if (up > h4 + h8 || down > h4 + h8)
        return 0;
    points += alikePoints(P, Q, w, 5);
    ProjectColumnsOf(runs, left, top, right, at.yc, P);
    ProjectColumnsOf(runs, left, at.yc, right, bottom, Q);
    points += alikePoints(P, Q, w, 3);
    const int mid = (left + right) / 2;
    if (mid > left && right > mid) {
        ProjectRowsOf(runs, left, top, mid, bottom, P);
        ProjectRowsOf(runs, mid, top, right, bottom, Q);
        points += alikePoints(P, Q, h, 3);
    }

    // The notches between the arms, on each side.
    const auto rowNotch = [&](int from, int step) {
        for (int k = 0; k < h / 3; ++k)
            if (shortWhiteRun(runs, false, mid, from + step * k, w - w / 4))
                return 3;
        return 0;
    };
    const int cy = (top + bottom) / 2;
    const auto columnNotch = [&](int from, int step) {
        for (int k = 0; k < w / 3; ++k)
            for (int y = cy - 3; y <= cy + 3; ++y)
                if (shortWhiteRun(runs, true, from + step * k, y, h - h / 4))
                    return 3;
        return 0;
    };
    points += rowNotch(top, 1) + rowNotch(bottom, -1) + columnNotch(left, 1) + columnNotch(right, -1);

    const int score = DoubleSharpScoreOfPoints(points);
    if (score > 0) {
        out.rect = rect16(left, top, right, bottom);
        out.code = kAccDoubleSharp;
        out.score = score;
    }
    return score;
}

int FindSharpOrNatural(const CRunLengthImage& runs, const TAccidentalSearch& at, TAccidentalCandidate& out,
                       std::int16_t* P)
{
    out = TAccidentalCandidate{};
    const int H = at.H, W0 = 2 * H / 5;
    const int h2 = H / 2, h4 = H / 4, h8 = H / 8;
    const int yc = at.yc, xl = at.xl;
    int left = xl - h2 - h4;
    int right = xl - 3;
    if (W0 < 2 || right <= left)
        return 0;
    // A stem or barline in the box: search right of it.
    TProjection p = ProjectColumnsOf(runs, left, at.linesTop, right, at.linesBottom, P);
    bool stemCut = false;
    if (p.length > 0 && p.maximum >= H) {
        const int cut = left + FindPeakIndexFromEnd(P, p.length - 1, p.maximum, 1) + 2;
        if (cut > 0 && cut < right) {
            left = cut;
            stemCut = true;
        }
    }
    p = ProjectColumnsOf(runs, left, yc - W0, right, yc + W0, P);
    if (p.length <= 0 || p.minimum >= p.mean - 2 || p.maximum <= p.mean + 2)
        return 0;
    const int peak = left + FindPeakIndexFromEnd(P, p.length - 1, p.maximum, h8);
    if (!stemCut)
        left = peak - W0;
    right = std::min(peak + W0, xl);
    const int k = peak - left;
    if (right - left < 2 || k < 0 || k >= right - left)
        return 0;

    // The strokes' edges in the upper and the lower half.
    struct Edges
    {
        int left = 0, right = 0;
    };
    const auto edges = [&](int top, int bottom, bool lower, Edges& e) {
        const TProjection q = ProjectColumnsOf(runs, left, top, right, bottom, P);
        if (q.length <= 0 || (q.minimum >= q.mean - 1 && q.maximum <= q.mean + 1))
            return false;
        const int t = (MinOfRange(P, 0, k) + q.mean) / 2;
        int i = lower ? k : k - 1;
        for (int steps = 0; i >= 0 && P[i] > t && steps < W0; --i, ++steps) {
        }
        e.left = i + 1;
        const int m = MinOfRange(P, k, q.length);
        const int t2 = std::max((at.p & 1) == 0 ? (m + q.mean) / 2 : (3 * m + q.mean) / 4, 1);
        int j = k;
        while (j < q.length && P[j] > t2)
            ++j;
        e.right = j;
        return true;
    };
    Edges upper, lower;
    if (!edges(yc - h4, yc, false, upper) || !edges(yc, yc + h4, true, lower))
        return 0;
    const int edgeLeft = std::max(upper.left, lower.left);
    if (edgeLeft == 0)
        return 0;
    right = left + std::min(upper.right, lower.right);
    left += edgeLeft;
    const int width = right - left;
    if (width < W0 / 16 + W0 / 8 + W0 / 4 || width > 2 * W0 || width < 2)
        return 0;
    if (ProjectColumnsOf(runs, left, yc - W0, right, yc, P).maximum < W0 / 2 ||
        ProjectColumnsOf(runs, left, yc, right, yc + W0, P).maximum < W0 / 2)
        return 0;

    // Two vertical strokes with a gap between them.
    int M = 0, m = 0;
    BridgedVerticalRunProfile(runs, left, right, yc, P, M, m, h8, h8);
    if (M < h4 || M > H / 16 + h8 + h4 + h2 || M < 4)
        return 0;
    const int f = FindPeakIndex(P, M, M / 4, width);
    const int g = FindPeakIndexFromEnd(P, width - 1, M, M / 4);
    if (!(f < g && f <= width / 2 && width / 2 <= g))
        return 0;
    bool gap = false;
    for (int i = f; i <= g && !gap; ++i)
        gap = P[i] < M / 2 + M / 4;
    if (!gap)
        return 0;

    TRect16 sharpBox, naturalBox;
    const int s = ScoreSharpSign(runs, left, yc - W0, right, yc + W0, sharpBox, yc, width / 2, W0, H, P);
    const int t = ScoreNaturalSign(runs, left, yc - W0, right, yc + W0, naturalBox, yc, width / 2, W0, H, P);
    const bool natural = s >= 150 ? s < t : t > 0;
    out.code = natural ? kAccNatural : kAccSharp;
    out.score = natural ? t : (s >= 150 ? s : 0);
    out.rect = natural ? naturalBox : sharpBox;
    if (out.score > 0 && out.rect.right <= out.rect.left)
        out.rect = rect16(left, yc - W0, right, yc + W0);
    return out.score;
}

namespace {

// The top of the stem at column x: of the quarter space from x, the column whose run through row y rises
// highest (a stave line's row holds every column); x moves to it. False when none of them is black there
// or the stave is under 16 pixels high.
bool stemTopAt(const CRunLengthImage& runs, const TAccidentalSearch& at, int& x, int y, int& top)
{
    top = y + 1;
    const int first = x;
    for (int column = first; column <= first + at.H / 16; ++column) {
        int start = 0, end = 0;
        if (runs.FindRunInColumn(column, y, start, end) == 0 && start < top)
            top = start, x = column;
    }
    return at.H / 16 >= 1 && top <= y;
}

// True when the row lies on one of the stave's five lines there.
bool onStaveLine(const TAccidentalSearch& at, int row)
{
    for (int k = 0; k < 5; ++k)
        if (std::abs(row - (at.linesTop + k * (at.linesBottom - at.linesTop) / 4)) <= at.H / 32)
            return true;
    return false;
}

// A flat's stem rises alone a space and more above its bowl; a grace note's stem carries its flag from its
// top, which the accidental search beside the main head takes for a bowl. True when over the space below
// the top of the stem at column x (its run through row y) a quarter space of rows in a row holds ink right
// of the stem and none in the half space left of it, some of it joined to the stem, and the stem's first
// quarter space stands free on its left (a beam through the stem's top has ink there). The stem's edges
// are its narrowest row over the first half space, a pixel apart; rows of the stave's lines are passed
// over and not counted.
bool flagAtStemTop(const CRunLengthImage& runs, const TAccidentalSearch& at, int x, int y)
{
    int top = 0;
    if (!stemTopAt(runs, at, x, y, top))
        return false;
    const int H = at.H, h4 = H / 4, h8 = H / 8, h16 = H / 16;
    int left = x - h4, right = x + h4;
    for (int row = top; row < top + h8; ++row) {
        int start = 0, end = 0;
        if (runs.FindRunInRow(x, row, start, end) == 0 && end - start < right - left)
            left = start, right = end;
    }
    // The flag's rows follow one another, a speck's do not; and the flag hangs from the stem, where the
    // neighbouring stem of a double flat stands apart.
    int flagged = 0, rows = 0;
    bool joined = false;
    for (int row = top, seen = 0; seen < h4; ++row) {
        if (onStaveLine(at, row))
            continue;
        const std::uint16_t* record = runs.GetRowRecord(row);
        if (CountInkInSpan(left - 1 - h8, left - 1, record) > 0) {
            if (seen < h16)
                return false;
            rows = 0;
        } else {
            rows = CountInkInSpan(right + 1, x + h4 + 1, record) >= 2 ? rows + 1 : 0;
            flagged = std::max(flagged, rows);
            int start = 0, end = 0;
            joined = joined || (runs.FindRunInRow(x, row, start, end) == 0 && end >= right + 2);
        }
        ++seen;
    }
    return joined && flagged >= h16;
}

// A grace note whose stem goes down carries its head on the top of the stem, right of it, and its flag at
// the foot, where the accidental search beside the main head takes it for a flat's bowl. True when over
// the space below the top of the stem at column x (its run through row y) a sixth of a space of rows off
// the stave's lines holds a run through the stem reaching three eighths of a space past the stem's own
// width right of x, no further than a space and a half, and at most half a space left of it (a stave line
// or beam reaches further both ways); a flat's stem ends alone, however thick a blurred page draws it.
bool headAtStemTop(const CRunLengthImage& runs, const TAccidentalSearch& at, int x, int y)
{
    int top = 0;
    if (!stemTopAt(runs, at, x, y, top))
        return false;
    const int H = at.H, h4 = H / 4, h8 = H / 8, h16 = H / 16;
    // The stem's own width: its narrowest run right of x off the lines from half a space to a space below
    // its top, under the head.
    int stem = h4;
    for (int row = top + h8; row <= top + h4; ++row) {
        int start = 0, end = 0;
        if (!onStaveLine(at, row) && runs.FindRunInRow(x, row, start, end) == 0)
            stem = std::min(stem, end - x);
    }
    int wide = 0;
    for (int row = top; row < top + h4; ++row) {
        int start = 0, end = 0;
        if (!onStaveLine(at, row) && runs.FindRunInRow(x, row, start, end) == 0 &&
            end - x >= stem + h16 + H / 32 && end - x <= h4 + h8 && x - start <= h8)
            ++wide;
    }
    return 3 * wide >= h8;
}

} // namespace

int FindFlat(const CRunLengthImage& runs, const TAccidentalSearch& at, TAccidentalCandidate& out,
             std::int16_t* P)
{
    out = TAccidentalCandidate{};
    const int H = at.H;
    const int h2 = H / 2, h4 = H / 4, h8 = H / 8, h16 = H / 16, h32 = H / 32;
    const int yc = at.yc, xl = at.xl;
    if (h8 < 1)
        return 0;
    int left = xl - h2;
    // A stem or barline in the window: start after it.
    TProjection p = ProjectColumnsOf(runs, left, at.linesTop, xl - 2, at.linesBottom, P);
    if (p.length > 0 && p.maximum >= H - 2) {
        int i = FindPeakIndexFromEnd(P, p.length - 1, p.maximum, 2);
        while (i < p.length && P[i] > p.mean)
            ++i;
        if (left + i > 0)
            left += i;
    }
    // The flat's stem: the block of columns at or above the mean that ends at the last high column.
    p = ProjectColumnsOf(runs, left, yc - h2, xl - 3, yc + h4, P);
    if (p.length <= 0)
        return 0;
    int i = FindPeakIndexFromEnd(P, p.length - 1, p.maximum, h8);
    while (i > 0 && P[i - 1] >= p.mean)
        --i;
    left += i;
    if (flagAtStemTop(runs, at, left, yc - h4) || headAtStemTop(runs, at, left, yc))
        return 0;
    int right = std::min(left + h2 + h8, xl);
    p = ProjectColumnsOf(runs, left, yc - h4, right, yc + h4, P);
    if (p.length <= 0 || p.minimum + 1 >= p.mean || p.maximum - 1 <= p.mean)
        return 0;
    // The bowl: columns above the threshold from just right of the stem.
    const int threshold = at.p >= 128 ? (p.minimum + p.mean) / 2 : (3 * p.minimum + p.mean) / 4;
    int j = h8 + h32;
    if (j >= p.length || P[j] <= threshold)
        return 0;
    while (j < p.length && P[j] > threshold)
        ++j;
    right = left + j;
    const int w = right - left;
    if (w < h16 || w > h4 + h8)
        return 0;
    p = ProjectColumnsOf(runs, left, yc - h4, right, yc + h4, P);
    if (p.maximum <= h4)
        return 0;
    const int bowlMean = p.mean;
    int M = 0, m = 0;
    BridgedVerticalRunProfile(runs, left, right, yc, P, M, m, 3, h8);
    if (M < h4 || M > h2 + h4)
        return 0;
    int V = 0, v = 0;
    VerticalRunProfile(runs, left, right, yc, P, V, v);
    for (int k = w / 2; k < w; ++k)
        if (P[k] >= V / 4 + V / 2)
            return 0;
    if (w / 4 + w / 2 >= w)
        return 0;
    bool closed = false;
    for (int k = w / 4 + w / 2; k < w && !closed; ++k)
        closed = P[k] > (bowlMean + v) / 2;
    if (!closed)
        return 0;
    TRect16 box;
    const int score = ScoreFlatSign(runs, left, yc - h4, right, yc + h4, box, yc, H, P);
    if (score > 0) {
        out.rect = box.right > box.left ? box : rect16(left, yc - h4, right, yc + h4);
        out.code = kAccFlat;
        out.score = score;
    }
    return score;
}

bool ChooseAccidental(const CRunLengthImage& runs, TAccidentalSlot& slot, std::int16_t* P)
{
    TAccidentalCandidate& sn = slot.sharpOrNatural;
    TAccidentalCandidate& flat = slot.flat;
    // A flat found beside a sharp or natural may be a piece of it: one tall column through both.
    if (sn.score > 0 && (sn.code == kAccNatural || sn.code == kAccSharp) && flat.code == kAccFlat &&
        flat.score >= 1) {
        const int l = std::min(sn.rect.left, flat.rect.left), r = std::max(sn.rect.right, flat.rect.right);
        const int t = flat.rect.top + (flat.rect.bottom - flat.rect.top) / 4, b = sn.rect.bottom;
        if (b > t && ProjectColumnsOf(runs, l, t, r, b, P).maximum * 4 >= 3 * (b - t))
            flat.score = 0;
    }
    const TAccidentalCandidate* chosen = nullptr;
    if (slot.doubleSharp.score > 0)
        chosen = &slot.doubleSharp;
    else if (flat.score > sn.score)
        chosen = &flat;
    else if (sn.score > 0)
        chosen = &sn;
    if (!chosen)
        return false;
    slot.decidedScore = chosen->score;
    slot.decidedCode = chosen->code;
    slot.result = chosen->rect;
    return true;
}

namespace {

// Two signs count as one when the left one ends at most a quarter of the right one's width before it.
bool touches(const TAccidentalCandidate& leftSign, const TAccidentalCandidate& rightSign)
{
    return rightSign.rect.left - leftSign.rect.right <= (rightSign.rect.right - rightSign.rect.left) / 4;
}

// The three searches of one head.
void searchHead(const CRunLengthImage& runs, TAccidentalSlot& slot, const TAccidentalSearch& at,
                std::int16_t* P)
{
    FindDoubleSharp(runs, at, slot.doubleSharp, P);
    FindSharpOrNatural(runs, at, slot.sharpOrNatural, P);
    TAccidentalCandidate& flat = slot.flat;
    if (FindFlat(runs, at, flat, P) <= 0)
        return;
    // A second sign left of the flat: a double flat, or the natural of a natural-flat pair. The left
    // flat's bowl of a double flat runs into the right flat's stem: its window ends at that stem.
    TAccidentalSearch further = at;
    further.xl = flat.rect.left;
    TAccidentalCandidate second;
    if (FindFlat(runs, further, second, P) > 0 && touches(second, flat)) {
        flat.code = kAccDoubleFlat;
        flat.score = std::max(flat.score, second.score);
        BoundingRect16(flat.rect, flat.rect, second.rect);
        return;
    }
    further.xl = flat.rect.left - 1;
    if (FindSharpOrNatural(runs, further, second, P) > 0 && touches(second, flat)) {
        flat.score = (flat.score + second.score) / 2;
        BoundingRect16(flat.rect, flat.rect, second.rect);
    }
}

void reopen(TAccidentalSlot& slot, int leftLimit)
{
    slot.decidedScore = 0;
    slot.decidedCode = 0;
    slot.pending = true;
    slot.zone.left = std::int16_t(leftLimit);
}

int position(const TAccidentalSlot& slot)
{
    return slot.zone.right;
}

} // namespace

int FindChordAccidentals(const CPageRecognizer& recognizer, TRect16* zones, std::int16_t* codes, int count,
                         std::int16_t* P, const TStaveRecord& record)
{
    if (!zones || !codes || !P || count <= 0)
        return 0;
    const int n = std::min(count, kMaxChordHeads);
    for (int i = n; i < count; ++i)
        codes[i] = 0;
    const TFiveLines first = FirstFiveLines(record);
    if (!first.ok) {
        std::fill(codes, codes + n, std::int16_t(0));
        return 0;
    }
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    TAccidentalSlot slots[kMaxChordHeads];
    for (int i = 0; i < n; ++i) {
        slots[i].zone = zones[i];
        slots[i].zone.right = codes[i];
        slots[i].pending = true;
    }
    const auto near = [&](int i, int j) { return std::abs(position(slots[i]) - position(slots[j])) < 6; };
    // A conflict can reopen a decision on every pass: the passes are bounded.
    bool changed = true;
    for (int pass = 0; changed && pass < 2 * n + 2; ++pass) {
        changed = false;
        for (int i = 0; i < n; ++i) {
            TAccidentalSlot& slot = slots[i];
            if (slot.decidedScore != 0 || !slot.pending)
                continue;
            slot.pending = false;
            TAccidentalSearch at;
            at.xl = slot.zone.left;
            at.p = position(slot);
            at.yc = (slot.zone.top + slot.zone.bottom) / 2;
            at.H = first.H;
            const TFiveLines lines = FiveLinesAt(record, at.xl);
            if (!lines.ok)
                continue;
            at.linesTop = lines.y[0];
            at.linesBottom = lines.y[4];
            searchHead(runs, slot, at, P);
            if (ChooseAccidental(runs, slot, P))
                changed = true;
        }
        // Overlapping signs of two heads: the weaker loses and searches again left of the other.
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                TAccidentalSlot& a = slots[i];
                TAccidentalSlot& b = slots[j];
                if (a.decidedScore == 0 || b.decidedScore == 0 || OverlapPerMille(a.result, b.result) <= 500)
                    continue;
                bool aLoses = a.decidedScore < b.decidedScore;
                if (a.decidedScore == b.decidedScore) {
                    const int ma = ProjectColumnsOf(runs, a.result.left, a.result.top, a.result.right,
                                                    a.result.bottom, P)
                                       .maximum;
                    const int mb = ProjectColumnsOf(runs, b.result.left, b.result.top, b.result.right,
                                                    b.result.bottom, P)
                                       .maximum;
                    aLoses = ma <= mb;
                }
                TAccidentalSlot& loser = aLoses ? a : b;
                reopen(loser, (aLoses ? b : a).result.left);
                changed = true;
            }
        // Heads close to one whose search reaches further left follow it there.
        for (int i = 0; i < n; ++i)
            for (int j = std::max(i - 2, 0); j <= std::min(i + 2, n - 1); ++j) {
                if (j == i || slots[j].decidedScore != 0 || !near(i, j))
                    continue;
                const int limit = slots[i].decidedScore != 0 ? slots[i].result.left - 1 : slots[i].zone.left;
                if (slots[j].zone.left > limit) {
                    slots[j].pending = true;
                    slots[j].zone.left = std::int16_t(limit);
                    changed = true;
                }
            }
    }
    int found = 0;
    for (int i = 0; i < n; ++i) {
        codes[i] = std::int16_t(slots[i].decidedScore != 0 ? slots[i].decidedCode : 0);
        if (codes[i] != 0) {
            zones[i] = slots[i].result;
            found = 1;
        }
    }
    return found;
}
