#include "recognition/driver/LineBreaks.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"

#include <algorithm>
#include <cstdlib>

namespace {

class PageRows
{
public:
    PageRows(const TPageBitmapInfo& info, BYTE* bits) : m_info(info), m_bits(bits) {}

    bool ink(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_info.width || y >= m_info.height)
            return false;
        return ((row(y)[x >> 3] >> (7 - (x & 7))) & 1) != (m_info.blackIsZero ? 1 : 0);
    }
    void paint(int x, int y)
    {
        if (x < 0 || y < 0 || x >= m_info.width || y >= m_info.height)
            return;
        BYTE& byte = row(y)[x >> 3];
        const BYTE bit = BYTE(0x80 >> (x & 7));
        byte = m_info.blackIsZero ? BYTE(byte & ~bit) : BYTE(byte | bit);
    }
    // The first and last inked rows of column x within [top, bottom]; false when there are none.
    bool inkedRows(int x, int top, int bottom, int& first, int& last) const
    {
        first = last = 0;
        bool found = false;
        for (int y = top; y <= bottom; ++y)
            if (ink(x, y)) {
                if (!found)
                    first = y;
                last = y;
                found = true;
            }
        return found;
    }
    // The nearest inked row from `from` stepping by `step`, at most `reach` rows on; -1 when none.
    int nearestInk(int x, int from, int step, int reach) const
    {
        for (int k = 0; k < reach; ++k)
            if (ink(x, from + k * step))
                return from + k * step;
        return -1;
    }

private:
    BYTE* row(int y) const { return m_bits + std::size_t(m_info.height - 1 - y) * m_info.bytesPerRow; }

    const TPageBitmapInfo& m_info;
    BYTE* m_bits;
};

// The row of line `line` at x, between the record's slices; false where a slice lacks the line.
bool lineRowAt(const TStaveRecord& record, int line, int x, int& y)
{
    const int n = record.ValidSliceCount();
    if (n < 1)
        return false;
    int k = 0;
    while (k + 2 < n && record.slices[k + 1].x < x)
        ++k;
    const TStaveSlice& a = record.slices[k];
    const TStaveSlice& b = record.slices[std::min(k + 1, n - 1)];
    if (line >= TStaveRecord::ValidLineCount(a) || line >= TStaveRecord::ValidLineCount(b))
        return false;
    if (b.x == a.x || x <= a.x) {
        y = a.lineY[line];
        return true;
    }
    const int clamped = std::min(x, b.x);
    y = a.lineY[line] + (b.lineY[line] - a.lineY[line]) * (clamped - a.x) / (b.x - a.x);
    return true;
}

// The line distance of a record: the mean gap between its outer lines at its first slice.
int lineDistanceOf(const TStaveRecord& record)
{
    if (record.ValidSliceCount() < 1)
        return 0;
    const TStaveSlice& slice = record.slices[0];
    const int lines = TStaveRecord::ValidLineCount(slice);
    return lines < 2 ? 0 : (slice.lineY[lines - 1] - slice.lineY[0]) / (lines - 1);
}

struct LineGap
{
    int left = 0;  // first white column
    int right = 0; // first inked column after the gap
};

// The line's rows at a column that bounds a gap, relative to the line's row there: the inked rows about
// it, or false where the column holds more than a line's thickness (a stroke or head beside the gap).
// `runsOn` tells whether that ink runs on out of the rows about the line.
bool lineRowsBeside(const PageRows& rows, int x, int y, int band, int& top, int& bottom, bool& runsOn)
{
    int first = 0, last = 0;
    if (!rows.inkedRows(x, y - band - 1, y + band + 1, first, last) || last - first >= 2 * band)
        return false;
    top = first - y;
    bottom = last - y;
    runsOn =
        (first == y - band - 1 && rows.ink(x, first - 1)) || (last == y + band + 1 && rows.ink(x, last + 1));
    return true;
}

// The inked rows of column x through the line's row y and the rows about it, where they reach less than a
// space up and down: the line, or the line with something lying along it (a beam, a slur).
bool inkAlongRow(const PageRows& rows, int x, int y, int band, int distance, int& top, int& bottom)
{
    int first = 0, last = 0;
    if (!rows.inkedRows(x, y - band, y + band, first, last))
        return false;
    top = first;
    bottom = last;
    while (top > first - distance && rows.ink(x, top - 1))
        --top;
    while (bottom < last + distance && rows.ink(x, bottom + 1))
        ++bottom;
    return bottom - top < distance;
}

// Whether column x holds the line, or the line with something lying along it.
bool inkAlongLine(const PageRows& rows, const TStaveRecord& record, int line, int x, int band, int distance)
{
    int y = 0, top = 0, bottom = 0;
    return lineRowAt(record, line, x, y) && inkAlongRow(rows, x, y, band, distance, top, bottom);
}

// The rows, relative to the line's, that a beam lying along the line inks on both sides of a gap: a
// break as tall as the beam cut it with the line, and the run of ink beside the gap is the same on both
// sides, within the band. False where the sides differ (a head or a stem beside the gap).
bool beamAcrossGap(const PageRows& rows, const LineGap& gap, int yl, int yr, int band, int distance, int& top,
                   int& bottom)
{
    int lt = 0, lb = 0, rt = 0, rb = 0;
    if (!inkAlongRow(rows, gap.left - 1, yl, band, distance, lt, lb) ||
        !inkAlongRow(rows, gap.right, yr, band, distance, rt, rb))
        return false;
    lt -= yl;
    lb -= yl;
    rt -= yr;
    rb -= yr;
    if (std::abs(lt - rt) > band || std::abs(lb - rb) > band)
        return false;
    top = std::max(lt, rt);
    bottom = std::min(lb, rb);
    return bottom > top;
}

// How far the line must be seen beside a gap for the gap to be a break of it.
struct LineReach
{
    int band = 0;     // rows about the line's row that hold it
    int distance = 0; // the stave's line distance
    int beside = 0;   // columns past a head or stroke beside the gap
    int run = 0;      // columns of the line itself
    int window = 0;   // columns whose row mostly holds ink
};

// Whether the line goes on beside a gap from column x, stepping by `step`: the line itself runs on for
// `run` columns, starting within `beside` columns (past a head or stroke the gap cut into), or its row
// holds ink (the line, or the heads and signs on it) along three quarters of the next `window` columns of
// the stave (through a key signature, whose strokes leave the line short pieces). Where the scan lost the
// line over a long stretch, the white inside a hollow head, a sharp or a clef's loop, or between a barline
// and the next sign, is bounded by strokes a few columns wide, and is no break.
bool lineGoesOn(const PageRows& rows, const TStaveRecord& record, int line, int x, int step,
                const LineReach& along)
{
    int length = 0;
    for (int k = 0; k <= along.beside + along.run; ++k) {
        if (inkAlongLine(rows, record, line, x + k * step, along.band, along.distance)) {
            if (++length >= along.run)
                return true;
        } else if (k >= along.beside) {
            break;
        } else {
            length = 0;
        }
    }
    const int left = record.slices[0].x, right = record.slices[record.ValidSliceCount() - 1].x;
    int inked = 0, seen = 0;
    for (int k = 0; k < along.window; ++k) {
        const int column = x + k * step;
        int y = 0, first = 0, last = 0;
        if (column < left || column > right || !lineRowAt(record, line, column, y))
            continue;
        ++seen;
        if (rows.inkedRows(column, y - along.band, y + along.band, first, last))
            ++inked;
    }
    return inked > 0 && 4 * inked >= 3 * seen;
}

void mendGap(PageRows& rows, const TStaveRecord& record, int line, const LineGap& gap, int band, int reach,
             int shift)
{
    int yl = 0, yr = 0;
    if (!lineRowAt(record, line, gap.left - 1, yl) || !lineRowAt(record, line, gap.right, yr))
        return;
    yl += shift;
    yr += shift;
    int top = 0, bottom = 0, otherTop = 0, otherBottom = 0;
    bool leftRunsOn = false, rightRunsOn = false;
    const bool left = lineRowsBeside(rows, gap.left - 1, yl, band, top, bottom, leftRunsOn);
    const bool right = lineRowsBeside(rows, gap.right, yr, band, otherTop, otherBottom, rightRunsOn);
    // Where a beam lies along the line on both sides, the rows it inks on both are drawn across; where
    // other strokes stand on both sides, the line is drawn three rows thick; else the thinner side is the
    // line alone. A side whose ink runs on out of the rows about the line, rows off the other side's, is
    // the end of a barline that the break bit off with the line: the other side is the line.
    const bool apart = left && right && std::abs(top - otherTop) > 1 && leftRunsOn != rightRunsOn;
    if (!left && !right) {
        if (!beamAcrossGap(rows, gap, yl, yr, band, lineDistanceOf(record), top, bottom)) {
            top = -1;
            bottom = 1;
        }
    } else if (!left || (apart ? leftRunsOn : right && otherBottom - otherTop < bottom - top)) {
        top = otherTop;
        bottom = otherBottom;
    }
    for (int x = gap.left; x < gap.right; ++x) {
        int y = 0;
        if (!lineRowAt(record, line, x, y))
            continue;
        y += shift;
        // A stroke that goes on just above or below the gap crossed the line there or ended on it (a
        // barline, a stem at its head, a head in a space).
        const int above = rows.nearestInk(x, y + top - 1, -1, reach);
        const int below = rows.nearestInk(x, y + bottom + 1, +1, reach);
        const int from = above >= 0 ? above + 1 : y + top;
        const int to = below >= 0 ? below - 1 : y + bottom;
        for (int r = from; r <= to; ++r)
            rows.paint(x, r);
    }
}

int mendLine(PageRows& rows, const TStaveRecord& record, int line, const LineReach& along, int widest,
             int reach)
{
    const int n = record.ValidSliceCount();
    const int from = std::max(record.slices[0].x, 0), to = record.slices[n - 1].x;
    int mended = 0;
    int gapStart = -1;
    bool inkedBefore = false;
    // The slices may place the line a row or two off where a beam lies along it at a slice (the beam's
    // ink pulled the row measured there): where a column holds the line alone, two rows thick or more (a
    // row left by a white speck is no middle), its middle sets the shift from the slices' row, up to the
    // band.
    int shift = 0;
    for (int x = from; x <= to; ++x) {
        int y = 0;
        if (!lineRowAt(record, line, x, y)) {
            gapStart = -1;
            inkedBefore = false;
            continue;
        }
        y += shift;
        int first = 0, last = 0;
        const bool inked = rows.inkedRows(x, y - along.band, y + along.band, first, last);
        if (!inked) {
            if (gapStart < 0 && inkedBefore)
                gapStart = x;
            continue;
        }
        if (gapStart >= 0 && x - gapStart <= widest &&
            lineGoesOn(rows, record, line, gapStart - 1, -1, along) &&
            lineGoesOn(rows, record, line, x, +1, along)) {
            mendGap(rows, record, line, LineGap{gapStart, x}, along.band, reach, shift);
            ++mended;
        }
        int top = first, bottom = last;
        while (top > first - along.band && rows.ink(x, top - 1))
            --top;
        while (bottom < last + along.band && rows.ink(x, bottom + 1))
            ++bottom;
        if (bottom > top && bottom - top <= along.band && !rows.ink(x, top - 1) && !rows.ink(x, bottom + 1))
            shift = std::clamp(shift + (top + bottom) / 2 - y, -along.band, along.band);
        gapStart = -1;
        inkedBefore = true;
    }
    return mended;
}

} // namespace

int MendLineBreaks(const TPageBitmapInfo& info, BYTE* bits, const TStaveBlock& staves)
{
    if (!bits || info.width == 0 || info.height == 0)
        return 0;
    PageRows rows(info, bits);
    int mended = 0;
    for (int s = 0; s < std::min(staves.ValidCount(), kMaxStaves); ++s) {
        const TStaveRecord& record = staves.records[s];
        const int distance = lineDistanceOf(record);
        // Tablature lines are broken on purpose around every fret number.
        if (record.ValidSliceCount() < 2 || distance < 4 || IsTablatureStave(record))
            continue;
        // A column holds no line where its rows about the line's are white: a line is an eighth of a space
        // thick at most, and the slices place it within a row.
        LineReach along;
        along.band = std::max(2, distance / 8);
        along.distance = distance;
        // The line goes on beside a break for half a space within a space and a half (past a head cut by
        // it), or under the signs on it for two spaces.
        along.beside = 3 * distance / 2;
        along.run = std::max(3, distance / 2);
        along.window = 2 * distance;
        // Gaps up to half a space are breaks; a stroke cut by one goes on within a third of a space of the
        // line.
        const int widest = std::max(3, distance / 2);
        const int reach = std::max(3, distance / 3);
        const int lines = TStaveRecord::ValidLineCount(record.slices[0]);
        for (int line = 0; line < lines; ++line)
            mended += mendLine(rows, record, line, along, widest, reach);
    }
    return mended;
}

int DrawStaveLines(const TPageBitmapInfo& info, BYTE* bits, const TStaveBlock& staves)
{
    if (!bits || info.width == 0 || info.height == 0)
        return 0;
    PageRows rows(info, bits);
    int drawn = 0;
    for (int s = 0; s < std::min(staves.ValidCount(), kMaxStaves); ++s) {
        const TStaveRecord& record = staves.records[s];
        if (record.ValidSliceCount() < 1)
            continue;
        const int thickness = std::max(1, lineDistanceOf(record) / 9);
        for (int line = 0; line < TStaveRecord::ValidLineCount(record.slices[0]); ++line, ++drawn)
            for (int x = std::max(record.left, 0); x < std::min<int>(record.right, info.width); ++x) {
                int y = 0;
                if (lineRowAt(record, line, x, y))
                    for (int k = 0; k < thickness; ++k)
                        rows.paint(x, y - thickness / 2 + k);
            }
    }
    return drawn;
}

namespace {

// A dot of ink at most `most` wide and high: what a thinning leaves of a stem where it crossed a line.
struct TraceDot
{
    int left = 0, right = 0; // its first and last columns
    int row = 0;
};

// The dot about the row `y` of a line at column x (within a row of it), or false where the ink there is
// none or more than a dot: a head, a beam, a stem kept whole.
bool traceDotAt(const PageRows& rows, int x, int y, int most, TraceDot& dot)
{
    for (const int r : {y, y - 1, y + 1}) {
        if (!rows.ink(x, r))
            continue;
        int left = x, right = x, top = r, bottom = r;
        while (rows.ink(left - 1, r) && x - left <= most)
            --left;
        while (rows.ink(right + 1, r) && right - x <= most)
            ++right;
        const int middle = (left + right) / 2;
        while (rows.ink(middle, top - 1) && r - top <= most)
            --top;
        while (rows.ink(middle, bottom + 1) && bottom - r <= most)
            ++bottom;
        if (right - left >= most || bottom - top >= most)
            return false;
        dot = TraceDot{left, right, r};
        return true;
    }
    return false;
}

// The dot on line `line` of the record within a column of x, if any.
bool lineDotNear(const PageRows& rows, const TStaveRecord& record, int line, int x, int most, TraceDot& dot)
{
    int y = 0;
    for (const int column : {x, x - 1, x + 1})
        if (lineRowAt(record, line, column, y) && traceDotAt(rows, column, y, most, dot))
            return true;
    return false;
}

// Whether column x meets, within `reach` rows on from row `from` stepping by `step`, ink that goes on for a
// quarter of the distance `dist`: a head or a beam, not a piece of a line.
bool solidInkOn(const PageRows& rows, int x, int from, int step, int reach, int dist)
{
    const int met = rows.nearestInk(x, from, step, reach);
    if (met < 0)
        return false;
    int run = 1;
    while (run < dist / 4 && rows.ink(x, met + run * step))
        ++run;
    return run >= dist / 4;
}

// Whether a lone dot on row y at column x lies between a head and a beam (or two heads of a chord) within
// `reach` above and below it: a stem that crossed only one line on its way.
bool strokeOnBothSides(const PageRows& rows, int x, int y, int reach, int dist)
{
    return solidInkOn(rows, x, y - reach / 4, -1, reach, dist) &&
           solidInkOn(rows, x, y + reach / 4, 1, reach, dist);
}

} // namespace

int DrawStemTraces(const TPageBitmapInfo& info, BYTE* bits, const TStaveBlock& staves)
{
    if (!bits || info.width == 0 || info.height == 0)
        return 0;
    PageRows rows(info, bits);
    // The dots are found on the page as the thinning left it, then the strokes drawn.
    struct Stretch
    {
        int left, right, top, bottom, reach;
    };
    std::vector<Stretch> stretches;
    for (int s = 0; s < std::min(staves.ValidCount(), kMaxStaves); ++s) {
        const TStaveRecord& record = staves.records[s];
        // A blur leaves of a crossing the stem's stub and the line's about it, up to half a space each way.
        const int dist = lineDistanceOf(record), most = std::max(3, dist / 2), reach = 3 * dist / 2;
        if (record.ValidSliceCount() < 1 || dist <= 0)
            continue;
        const int lines = TStaveRecord::ValidLineCount(record.slices[0]);
        for (int line = 0; line < lines; ++line)
            for (int x = std::max(record.left, 0); x < std::min<int>(record.right, info.width); ++x) {
                TraceDot upper, lower;
                int y = 0;
                if (!lineRowAt(record, line, x, y) || !traceDotAt(rows, x, y, most, upper))
                    continue;
                const int middle = (upper.left + upper.right) / 2;
                const int half = std::max(0, (upper.right - upper.left - 1) / 2);
                const int left = middle - half / 2, right = left + std::max(1, half);
                if (line + 1 < lines && lineDotNear(rows, record, line + 1, middle, most, lower) &&
                    std::abs((lower.left + lower.right) / 2 - middle) <= 1)
                    stretches.push_back(Stretch{left, right, upper.row, lower.row, reach});
                else if (strokeOnBothSides(rows, middle, upper.row, reach, dist))
                    stretches.push_back(Stretch{left, right, upper.row, upper.row, reach});
                x = upper.right;
            }
    }
    // A stroke joins the dots of two lines, and reaches on to the head or beam within a distance and a half
    // beyond its ends: the stem's stretches inside the stave are its dots' only traces.
    for (const Stretch& stretch : stretches)
        for (int x = stretch.left; x <= stretch.right; ++x) {
            const int above = rows.nearestInk(x, stretch.top - stretch.reach / 4, -1, stretch.reach);
            const int below = rows.nearestInk(x, stretch.bottom + stretch.reach / 4, 1, stretch.reach);
            for (int y = above < 0 ? stretch.top : above; y <= (below < 0 ? stretch.bottom : below); ++y)
                rows.paint(x, y);
        }
    return int(stretches.size());
}
