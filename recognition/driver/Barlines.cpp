// The barline stage: the plain column weight of every stave, the joining pieces between staves, the
// per-stave search for barlines, the classes of their widths, repeat dots and stave links.
#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/Profiles.h"

#include "host/QuestionSink.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

int sliceTop(const TStaveSlice& s)
{
    return TStaveRecord::ValidLineCount(s) > 0 ? s.lineY[0] : 0;
}

int sliceBottom(const TStaveSlice& s)
{
    const int n = TStaveRecord::ValidLineCount(s);
    return n > 0 ? s.lineY[n - 1] : 0;
}

// The widest stroke a stave's barline may be: a sixteenth of an inch (u is a 64th), or a staff space on
// staves printed larger than that, whose thick lines grow with them (a page enlarged from a coarse scan
// or a wrongly tagged one has such staves at the stages' resolution).
int widestBarline(int u, int lineDistance)
{
    return std::max(4 * u, lineDistance);
}

} // namespace

TClampedProjection& CPageRecognizer::Profile(int i) const
{
    return m_profiles[std::size_t(std::clamp(i, 0, 3))];
}

// Finds the stroke nearest the middle of [from, to) whose columns reach t: its first and last column.
static bool findCore(const TClampedProjection& p, int from, int to, int t, int& first, int& last)
{
    const int middle = (from + to) / 2;
    int k = -1;
    for (int step = 0; k < 0 && (middle + step < to || middle - step - 1 >= from); ++step) {
        if (middle + step < to && p.counts[middle + step] >= t)
            k = middle + step;
        else if (middle - step - 1 >= from && p.counts[middle - step - 1] >= t)
            k = middle - step - 1;
    }
    if (k < 0)
        return false;
    first = last = k;
    while (first > from && p.counts[first - 1] >= t)
        --first;
    while (last + 1 < to && p.counts[last + 1] >= t)
        ++last;
    return true;
}

static void widen(const TClampedProjection& p, int t, int& first, int& last)
{
    while (first > 0 && p.counts[first - 1] >= t)
        --first;
    while (last + 1 < p.length && p.counts[last + 1] >= t)
        ++last;
}

// The classifier of the per-stave search: -1 (or 0 for the single-stave form) when no column reaches
// t; else 2 thin, 4 thick, 0 rejected (as wide as `widest` or wider), with the stroke's left x and width.
static int classifyStaveStroke(const TClampedProjection& p, int t, int widenT, int u, int widest, bool single,
                               int& left, int& width)
{
    int first = 0, last = 0;
    if (!findCore(p, 0, p.length, t, first, last))
        return single ? 0 : -1;
    const int height = p.rect.bottom - p.rect.top;
    if (p.maximum < height / 2 + 4 * u) {
        int high = 0, aboveMean = 0;
        for (int i = 0; i < p.length; ++i) {
            high += p.counts[i] >= p.maximum - u / 2;
            aboveMean += p.counts[i] >= p.mean + u;
        }
        if (aboveMean - high > u / 2) {
            left = p.rect.left + first;
            width = aboveMean;
            return 0;
        }
    }
    widen(p, widenT, first, last);
    left = p.rect.left + first;
    width = last - first + 1;
    if (width < 2 * u)
        return 2;
    if (width >= widest)
        return 0;
    int full = 0;
    for (int i = first; i <= last; ++i)
        full += p.counts[i] >= height - 3 * u;
    if (std::abs(width - full) > u || full <= 2 * u - u / 2)
        return 0;
    return 4;
}

// Full-height (mean width) and system-pass (widened width) classifiers: the stroke in the middle half.
int ClassifyMiddleStroke(const TClampedProjection& p, int core, int widenT, int u, bool meanWidth, int& left,
                         int& width)
{
    int first = 0, last = 0;
    if (p.length < 1 || !findCore(p, p.length / 4, p.length - p.length / 4, core, first, last))
        return 0;
    const int coreWidth = last - first + 1;
    widen(p, widenT, first, last);
    const int widened = last - first + 1;
    left = p.rect.left + first;
    width = meanWidth ? (coreWidth + widened) / 2 : widened;
    if (2 * (widened - coreWidth) >= 3 * u)
        return 0;
    return width < 2 * u ? 2 : width < 4 * u ? 4 : 0;
}

// The joining-line classifier of the system pass: 2 thin, 4 thick, 32 wide, 0 nothing.
int ClassifyJoiningLine(const TClampedProjection& p, int t, int dpi, int u, int& left, int& width)
{
    int first = 0, last = 0;
    if (p.length < 1 || !findCore(p, 0, p.length, t, first, last)) {
        left = p.rect.left + p.length / 2;
        width = 0;
        return 0;
    }
    widen(p, dpi <= 192 ? t - t / 16 : t, first, last);
    left = p.rect.left + first;
    width = last - first + 1;
    if (2 * u < 4 ? width < 5 : width <= 2 * u)
        return 2;
    if (u >= 3 ? width > 5 * u : width > 2 * std::max(4, 2 * u) + 3)
        return 32;
    return 4;
}

int CPageRecognizer::TestStaveBarline(int run, int slot, int W, TBarlineRecord& record, bool above,
                                      bool below)
{
    return TestBarlineCandidate(run, slot, W, record, above, below, false);
}

int CPageRecognizer::TestSingleStaveBarline(int run, int slot, int W, TBarlineRecord& record)
{
    return TestBarlineCandidate(run, slot, W, record, false, false, true);
}

int CPageRecognizer::TestBarlineCandidate(int run, int slot, int W, TBarlineRecord& record, bool above,
                                          bool below, bool single)
{
    const TStaveRecord* stave = m_staveBlock ? m_staveBlock->Current() : nullptr;
    const TBarlineCandidateTable& runs = *m_candidates;
    if (!stave || run < 0 || run >= runs.Count())
        return 0;
    const int u = m_pageUnit, ld = stave->lineDistance, w = stave->lineThickness;
    const int L = stave->left, R = stave->right;
    const int pageW = m_info.width, pageH = m_info.height;
    const int runStart = runs.Start(run), runEnd = runs.End(run), runLength = runs.Length(run);
    TStaveSlice at;
    at.x = runStart;
    GetStaveSliceAtX(at, *stave);
    const int y1 = sliceTop(at), yn = sliceBottom(at);

    // 1. The window between the neighbouring runs.
    int left = std::max(0, runStart - W / 2);
    if (run > 0)
        left = std::max(left, runs.End(run - 1));
    int right = std::min(pageW, runEnd + W / 2);
    if (run + 1 < runs.Count())
        right = std::min(right, runs.Start(run + 1));
    if (right - left < 1) {
        const int h = std::max(1, u / 2);
        const int formerLeft = left;
        left = std::max(0, right - h);
        right = std::min(pageW, formerLeft + h);
    }
    const int top = std::max(0, y1 - u), bottom = std::min(pageH, yn + u);
    const int winH = bottom - top;
    if (right <= left || winH <= 0)
        return 0;
    TClampedProjection& p = Profile(0);
    TClampedProjection& q = Profile(1);
    auto colMin = [&](int l, int t, int r, int b) { return q.Columns(m_runs, l, t, r, b) ? q.minimum : 0; };
    auto colMax = [&](int l, int t, int r, int b) { return q.Columns(m_runs, l, t, r, b) ? q.maximum : 0; };
    // A staff line scanned at a tilt steps a row now and then, and for a stretch at each step both rows
    // are inked: a stroke standing there has every line a row or two thicker beside it. The columns
    // beside a stroke are read with such a line counting its plain thickness: where the ink through a
    // line's row, inside the window, is at most half as thick again. A head, a beam or a clef's stroke
    // lying on the line runs longer and counts whole.
    const int lineCount = std::max(1, TStaveRecord::ValidLineCount(at));
    const int plainLine = std::max((w + lineCount - 1) / lineCount, u / 2);
    int plainLeast = 0; // the least column of the last side read, each line counted whole
    auto sideColumns = [&](int l, int t, int r, int b) {
        if (!q.Columns(m_runs, l, t, r, b))
            return false;
        plainLeast = q.minimum;
        for (int i = 0; i < q.length; ++i)
            for (int k = 0; k < TStaveRecord::ValidLineCount(at); ++k) {
                int start = 0, end = 0;
                bool found = false;
                for (int dy = 0; dy <= plainLine && !found; ++dy)
                    found = m_runs.FindRunInColumn(q.rect.left + i, at.lineY[k] - dy, start, end) == 0 ||
                            m_runs.FindRunInColumn(q.rect.left + i, at.lineY[k] + dy, start, end) == 0;
                if (found && start >= q.rect.top && end <= q.rect.bottom &&
                    2 * (end - start) <= 3 * plainLine + 1)
                    q.counts[i] = std::int16_t(q.counts[i] - std::max(0, end - start - plainLine));
            }
        q.minimum = *std::min_element(q.counts, q.counts + q.length);
        q.maximum = *std::max_element(q.counts, q.counts + q.length);
        return true;
    };
    auto sideMin = [&](int l, int t, int r, int b) { return sideColumns(l, t, r, b) ? q.minimum : 0; };
    // A band that leaves the page has an empty row for what lies outside.
    auto emptyRow = [&](int l, int t, int r, int b) { return !q.Rows(m_runs, l, t, r, b) || q.minimum == 0; };

    // 2. A stroke through the whole stave and no farther.
    if (runStart > L + 4 * W) {
        const int a = colMax(runStart - W / 2, y1, runEnd + W / 2, yn);
        if (p.Columns(m_runs, runStart - W / 2, y1 - W, runEnd + W / 2, yn + W)) {
            const int B = p.maximum;
            if (2 * std::abs(B - winH) <= 3 * u && std::abs(a - (winH - 2 * u)) <= u) {
                int sl = 0, sw = 0;
                const int widenT = single ? w + w / 4 : std::max(p.mean, w + w / 4);
                const int cls = ClassifyMiddleStroke(p, p.maximum - 2 * u, widenT, u, true, sl, sw);
                // A stem from a head on an outer line to a beam on the other reaches just as far; the head
                // fills every column beside the stroke's end, which the window tests below look at.
                const int lines = std::max((4 * ld + 3) / 5, (6 * w + 3) / 5);
                const bool clearSides = sideMin(sl - 2 * u, y1, sl, yn + 1) <= lines &&
                                        sideMin(sl + sw, y1, sl + sw + 2 * u, yn + 1) <= lines;
                if (cls != 0 && clearSides) {
                    record = {std::int16_t(sl), std::int16_t(top), std::int16_t(sl + sw),
                              std::int16_t(bottom), record.kind};
                    const TBarlineList& list = m_barlines[std::size_t(m_staveBlock->currentIndex)];
                    if (slot > 1 && slot < kBarlineSlots && std::abs(sl - list.slots[slot - 1].left) < u)
                        return 0;
                    return cls;
                }
            }
        }
    }
    // 3., 4. The stroke in the window.
    if (right - left >= kProfileEntries || !p.Columns(m_runs, left, top, right, bottom))
        return 0;
    const int X = p.maximum;
    int t = 2 * w - w / 4 + (w > ld ? u / 2 : 0);
    if (m_dpi > 192)
        t = std::max(t, 2 * ld);
    const int widenT = m_dpi > 192 ? t - t / 16 : (t - t / 16) / 16;
    int sx = 0, sw = 0;
    const int cls = classifyStaveStroke(p, t, widenT, u, widestBarline(u, ld), single, sx, sw);
    if (cls < 0)
        return 0;
    record = {std::int16_t(sx), std::int16_t(top), std::int16_t(sx + sw), std::int16_t(top + X), record.kind};
    int kind = cls;
    const int sr = sx + sw;
    if (single) {
        TRect16 trace;
        SetRect16(trace, sx, top, std::max(sr, sx + 1), bottom);
        TPoint16 topEnd, bottomEnd;
        // A scan that broke a staff line where a barline crosses it leaves a gap of about half a space
        // plus the line's thickness in the stroke (the plain one: a blurred line that read thin still took
        // its rows of the stroke); a stem does not run on past its head.
        const int gap = ld / 2 + plainLine;
        m_runs.TraceVerticalLine(trace, gap, topEnd, bottomEnd);
        // Salt noise pierces a thin stroke in every column, so that no one column carries it far: its
        // reach is then read over all its columns together.
        const int minReach = 8 * ld - ld;
        if (2 * (bottomEnd.y - topEnd.y) < minReach &&
            !(q.Rows(m_runs, sx, top, std::max(sr, sx + 1), bottom) && 2 * q.InkedSpan(gap) >= minReach))
            return 0;
        if (sx - 2 * u < L) {
            if (sw >= 4 * u)
                kind = 4;
            else if (kind == 0)
                return 0;
            return X < w + 2 * ld ? 1 : kind;
        }
        if (kind == 0)
            return 0;
    } else {
        // 5., 6. Lines at the stave's start are classed by their run's width.
        if (sx - 4 * u < L)
            kind = runLength < std::max(2 * u, w / 2) ? 2 : 4;
        else if (kind == 0)
            return 0;
        if (sx - 2 * u < L)
            return X >= w + 2 * ld ? kind : 1;
    }
    // 7. Short strokes.
    if (X < ld + ld / 2 + w) {
        if (kind != 2)
            return 0;
        kind = 1;
    }
    // 8.
    if (X < winH / 2 - winH / 8)
        return kind;
    // 9. Just right of the start: a bracket's or brace's stroke; a little farther, the thin bowls and curls
    // of a C clef, small ones included (where a start repeat's thick line may stand too).
    if (sx > L + ld / 2 && (sx < L + 2 * ld || (kind == 2 && 2 * (sx - L) < 7 * ld)))
        return 0;
    // A barline runs from the first to the last line; a stem stops at its note head or short of the
    // outer line. Where a scan broke the outer line beside the stroke, it may have taken the stroke's end
    // with it: a fifth of a space is allowed there.
    // On a bowed page an outer line may cross the stroke a few rows off the slice's line: the line is
    // taken at the nearest row within a quarter space that is inked across on both sides of the stroke,
    // as a staff line is (a head beside a stem's end fills one side only); a bowed line steps a row now
    // and then, and a side it steps in is filled by that row and its neighbour together.
    const auto seated = [&](int line) {
        const int side = 2 * u;
        const auto inked = [&](int y, int from) {
            const auto count = [&](int row) {
                return CountInkInSpan(from, from + side, m_runs.GetRowRecord(row));
            };
            const int here = count(y);
            return here == side || here + count(y - 1) >= side || here + count(y + 1) >= side;
        };
        const auto across = [&](int y) { return inked(y, sx - u - side) && inked(y, sr + u); };
        for (int d = 0; d <= ld / 4; ++d)
            for (const int y : {line - d, line + d})
                if (across(y))
                    return y;
        return line;
    };
    const int reach = ld / 2;
    const auto shortfall = [&](int line) {
        const bool broken = colMin(sx - u, line - u, sx, line + u + 1) == 0 ||
                            colMin(sr, line - u, sr + u, line + u + 1) == 0;
        return broken ? 2 * ld / 5 : 0;
    };
    int seatedTop = seated(y1), seatedBottom = seated(yn);
    // An outer line a scan wiped is guessed from the lines left and may stand a few rows out: where it is
    // wiped beside the stroke and the other outer line stands, it is taken no farther than the stave's
    // height from that one.
    const int height = (lineCount - 1) * ld;
    const bool wipedTop = shortfall(seatedTop) > 0, wipedBottom = shortfall(seatedBottom) > 0;
    if (wipedTop && !wipedBottom)
        seatedTop = std::max(seatedTop, seatedBottom - height);
    else if (wipedBottom && !wipedTop)
        seatedBottom = std::min(seatedBottom, seatedTop + height);
    // A white speck may cut the stroke across near an outer line, up to the line's own rows: a stroke
    // inked through a line's thickness inside each outer line and missing no more than a quarter space
    // of rows between them reaches both; a stem stops short of the line at its end, where its head curves
    // away from it. A speck may cut up to half a space of rows where the stroke runs on past each outer
    // line by a line's thickness again: a stem's head leaves its end clear under the line it touches.
    const int missing = seatedBottom + 1 - seatedTop - colMax(sx, seatedTop, sr, seatedBottom + 1);
    const int inside = 4 * missing <= ld ? plainLine : 2 * missing < ld ? 2 * plainLine + 1 : 0;
    const bool specked = inside > 0 && colMax(sx, seatedTop, sr, seatedTop + inside) == inside &&
                         colMax(sx, seatedBottom + 1 - inside, sr, seatedBottom + 1) == inside;
    // No barline crosses a beam: a stroke that misses more rows than a speck cuts, with a beam across one
    // of its ends (thicker than a line by a third of a space out to a space on both sides), is a stem or
    // an accidental's stroke under the beam, its gaps bridged by dirt.
    const auto beamAcross = [&](int end) {
        const int t = end - ld / 2, b = end + ld / 2 + 1, thick = plainLine + ld / 3;
        return colMin(sx - ld, t, sx - u, b) >= thick && colMin(sr + u, t, sr + ld, b) >= thick;
    };
    if (2 * missing > ld && (beamAcross(seatedTop) || beamAcross(seatedBottom)))
        return 0;
    // Where half a space of rows or more is missing, the stroke must run on unbroken into each outer
    // line: a speck under a sharp's stroke, with the line below it, inks as many rows as a barline would.
    const auto reached = [&](int from) {
        if (2 * missing < ld)
            return colMax(sx, from, sr, from + reach);
        return q.Rows(m_runs, sx, from, sr, from + reach) ? q.InkedSpan(2) : 0;
    };
    if (!specked && (2 * reached(seatedTop) < 2 * reach - u - shortfall(seatedTop) ||
                     2 * reached(seatedBottom + 1 - reach) < 2 * reach - u - shortfall(seatedBottom)))
        return 0;
    // 10. The stroke ends above and below the stave.
    const int el = sx - u, er = sr + std::max(2, u / 2);
    if ((single || !above) && !emptyRow(el, std::max(0, y1 - 8 * u), er, y1 + u))
        return 0;
    if ((single || !below) && !emptyRow(el, yn - u, er, std::min(pageH, yn + 8 * u)))
        return 0;
    // A stem reaches across the stave where its head stands in an outer space or on an outer line. Beside
    // the stroke's end, up to half a space outside the stave, over a quarter space of rows clear of the
    // lines, the head's ring or its blot stands, and over the rows between those lines it inks every
    // column out to three quarters of a space (a hollow head's hollow lies aslant); dirt stuck to a
    // barline reaches less far, and a head or a stem past a barline leaves clean columns between; a slur
    // through the stroke stands on both its sides, a head on one.
    const auto clearOfLines = [&](int y) {
        return std::none_of(at.lineY, at.lineY + TStaveRecord::ValidLineCount(at),
                            [&](int line) { return std::abs(y - line) <= plainLine; });
    };
    const auto nearInk = [&](int side, int y) {
        return CountInkInSpan(side < 0 ? sx - u : sr, side < 0 ? sx : sr + u, m_runs.GetRowRecord(y)) > 0;
    };
    const auto headBeside = [&](int side) {
        const int edge = side < 0 ? sx : sr;
        const int from = std::max(0, y1 - ld / 2), to = std::min(pageH, yn + ld / 2 + 1);
        // The longest run of such rows inked on this side only: at a small staff size a beam running on
        // across the stroke's other end may be as long as the head's half clear of its line.
        const auto oneSided = [&](int runFirst, int runLength) {
            int through = 0;
            for (int y = runFirst; y < runFirst + runLength; ++y)
                through += nearInk(-side, y);
            return 2 * through <= runLength;
        };
        int first = 0, length = 0;
        for (int y = from, runFirst = y; y <= to; ++y) {
            if (y < to && clearOfLines(y) && nearInk(side, y))
                continue;
            if (y - runFirst > length && oneSided(runFirst, y - runFirst)) {
                first = runFirst;
                length = y - runFirst;
            }
            runFirst = y + 1;
        }
        if (4 * length < ld || (first >= y1 + ld && first + length <= yn - ld))
            return false;
        int top = first, bottom = first + length;
        while (top > from && clearOfLines(top - 1))
            --top;
        while (bottom < to && clearOfLines(bottom))
            ++bottom;
        // Every column out to three quarters of a space holds ink in a row of the band that no line
        // crosses: a line scanned at a tilt stands a row or two off its slice and steps from row to row,
        // and a row whose ink, with the rows beside it, runs on a space past the band is such a line.
        const int out = 3 * ld / 4;
        const auto inkAt = [&](int x, int y) {
            int start = 0, end = 0;
            return y >= 0 && y < pageH && m_runs.FindRunInRow(x, y, start, end) == 0;
        };
        const auto lineRow = [&](int y) {
            for (int d = out; d < out + ld; ++d) {
                const int x = side < 0 ? edge - 1 - d : edge + d;
                if (x < 0 || x >= pageW || !(inkAt(x, y - 1) || inkAt(x, y) || inkAt(x, y + 1)))
                    return false;
            }
            return true;
        };
        // A hollow head's ring touches the lines above and below where its hollow stands tallest: the
        // band runs on toward them by up to a line's plain thickness, through rows clear of ink from a
        // head's width out to two spaces (a line broken or stepping beside the stroke holds ink there).
        const auto clearBeyond = [&](int y) {
            for (int d = ld + ld / 4; d < 2 * ld; ++d) {
                const int x = side < 0 ? edge - 1 - d : edge + d;
                if (x >= 0 && x < pageW && inkAt(x, y))
                    return false;
            }
            return true;
        };
        const auto bandEnd = [&](int row, int step) {
            for (int n = 0; n < plainLine && row >= from && row < to && !lineRow(row) && clearBeyond(row);
                 ++n)
                row += step;
            return row;
        };
        top = bandEnd(top - 1, -1) + 1;
        bottom = bandEnd(bottom, 1);
        std::vector<char> inked(std::size_t(out), 0);
        for (int y = top; y < bottom; ++y)
            if (!lineRow(y))
                for (int d = 0; d < out; ++d)
                    inked[std::size_t(d)] |= char(inkAt(side < 0 ? edge - 1 - d : edge + d, y));
        return std::all_of(inked.begin(), inked.end(), [](char c) { return c != 0; });
    };
    if (headBeside(-1) || headBeside(1))
        return 0;
    // 11.
    if (m_dpi > 192 && (single || (!above && !below))) {
        const int upper = y1 - (y1 - u - ld);
        const int lower = yn + u + ld - yn;
        if (upper - colMax(sx, y1 - u - ld, sr, y1) <= u || lower - colMax(sx, yn, sr, yn + u + ld) <= u)
            return 0;
    } else if (single && m_dpi <= 192) {
        return kind;
    }
    // 12. The sides of the stroke. A speck of dirt stuck to a side reaches less than half a space out,
    // where the head beside a stem still stands: the side is read at the nearest place out to there (or
    // a page unit farther) where a page unit's columns hold the whole lines and nothing more, and less
    // than each column next to the stroke, so that a few clean columns between two dots of dirt do. The
    // columns next to the stroke are the ones the side's tests below read.
    const int rt = y1 - (u + 1) / 2, rb = yn + (u + 1) / 2;
    const auto sideEdge = [&](int side) {
        const int edge = side < 0 ? sx : sr;
        const int nearLeft = side < 0 ? edge - u : edge;
        const int near = colMin(nearLeft, rt, nearLeft + u, rb);
        for (int reach = u; reach <= ld / 2 + u; ++reach) {
            const int out = edge + side * reach, farLeft = side < 0 ? out - u : out;
            if (farLeft < L || farLeft + u > R || !sideColumns(farLeft, rt, farLeft + u, rb))
                break;
            if (near > q.maximum && 4 * q.maximum <= 5 * w && 4 * plainLeast >= 3 * w)
                return out;
        }
        return edge;
    };
    const int ls = sideEdge(-1), rs = sideEdge(1);
    const int sl = sideMin(ls - 2 * u, rt, ls, rb), ml = q.maximum;
    const int srMin = sideMin(rs, rt, rs + 2 * u, rb), mr = q.maximum;
    const bool prevClose = run > 0 && runStart - runs.End(run - 1) < (u + 1) / 2 + u;
    const bool nextClose = run + 1 < runs.Count() && 2 * (runs.Start(run + 1) - runEnd) < 3 * u;
    bool skipRest = false;
    if (single) {
        // Beside the stroke only the lines: half as much again as their thickness (each line at least half
        // a page unit thick, where a blur broke them into dashes), or half a space more where a blur wiped
        // a line and thinned the others, so that the stave's thickness reads low.
        const int sideLimit = std::max(3 * PlainLineWeight(*stave, lineCount, u), 2 * w + ld / 2);
        if (2 * sl > sideLimit || 2 * srMin > sideLimit)
            return 0;
    } else {
        const int P = std::max((4 * ld + 3) / 5, (6 * w + 3) / 5);
        if (sl > (prevClose ? std::max(ld, w) : P) || srMin > (nextClose ? std::max(ld, w) : P))
            return 0;
        if (prevClose) {
            if (srMin - sl >= 1 && srMin - sl < ld && std::abs(sl - srMin) >= u)
                return 0;
            skipRest = true;
        }
        if (nextClose) {
            if (sl - srMin >= 1 && sl - srMin < ld && std::abs(sl - srMin) >= u)
                return 0;
            skipRest = true;
        }
    }
    if (!skipRest) {
        const int D = std::abs(sl - srMin);
        int m2 = w > 0 && w <= (ld + 1) / 2 ? 2 * ((w + 3) / 5) : 4 * u; // doubled
        m2 = std::max(m2, 3 * u);
        // Sides differing by a page unit and a half are left to the band below: lines stepping or broken
        // beside a barline on a tilted, blurred scan read that much thicker or thinner on one side.
        if (2 * D > m2 && std::abs(runStart - R) > u && std::abs(runEnd - R) > u)
            return 0;
        if (D >= u) {
            if (std::abs(sr - R) < 2 * u)
                return 2 * colMax(sx - u / 2, y1, sr + u / 2, yn) > 3 * w + 2 * ld ? kind : 0;
            if (2 * D <= 3 * u) {
                if (2 * std::max(ml, mr) < yn - y1)
                    kind = 1;
            } else if (std::max(sl, srMin) > w) {
                // More than the lines on one side (a head's edge, a sign) and less on the other: a stem. A
                // side holding no more than the lines beside one that lost some is a barline whose lines a
                // blur broke into dashes on one side of it.
                return 0;
            }
        }
    }
    // 13. Balance of the two halves.
    const int middle = (y1 + yn) / 2;
    if (std::abs(sideMin(ls - u, y1 - ld, ls, middle + ld / 2) -
                 sideMin(rs, y1 - ld, rs + u, middle + ld / 2)) > w / 2 &&
        !emptyRow(sx - u, y1 - ld / 2, sr + u, y1 + u))
        return 0;
    if (std::abs(sideMin(ls - u, middle - ld / 2, ls, yn + ld) -
                 sideMin(rs, middle - ld / 2, rs + u, yn + ld)) > w / 2 &&
        !emptyRow(sx - u, yn - u, sr + u, yn + ld / 2))
        return 0;
    // 14., 15. Contrast of the halves and the end bands.
    const bool lastAtEnd = run + 1 == runs.Count() && std::abs(runEnd - R) <= u;
    if (lastAtEnd)
        return kind;
    int l1 = sideMin(ls - u, y1, ls, middle), r1 = sideMin(rs, y1, rs + u, middle);
    int K = colMax(sx, y1, sr, middle);
    if (std::abs(l1 - r1) > u || K - std::max(l1, r1) < 2 * u)
        return 0;
    l1 = sideMin(ls - u, middle, ls, yn);
    r1 = sideMin(rs, middle, rs + u, yn);
    K = colMax(sx, middle, sr, yn);
    if (!(std::abs(l1 - r1) <= w / 2 && K - std::max(l1, r1) > w / 2)) {
        // A head beside a stem's end still stands half a space out; a speck of dirt stuck to a barline's
        // side there is gone.
        const int quarter = (middle + yn) / 2, out = ld / 2;
        if (std::abs(sideMin(ls - u, quarter, ls, yn) - sideMin(rs, quarter, rs + u, yn)) > w / 2 &&
            std::abs(sideMin(ls - out - u, quarter, ls - out, yn) -
                     sideMin(rs + out, quarter, rs + out + u, yn)) > w / 2)
            return 0;
    }
    const int qh = (yn - y1) / 4;
    int score = 0;
    for (const int bandTop : {yn - qh, y1}) {
        if (qh - K <= 2 * u) {
            if (!q.Columns(m_runs, sx - u / 2, bandTop, sr + u / 2, bandTop + qh))
                return 0;
            const int spread = q.maximum - q.minimum;
            if (spread < u)
                return 0;
            score += spread;
        } else {
            score += qh;
        }
    }
    return score >= u ? kind : 0;
}

// Two strokes less than a space apart whose gap is inked across in rows where nothing runs on past
// either of them (a line, slur or tie does; at a stave's end on one side only) are the sides of one
// glyph: the stacked digits of a time signature on a small stave are bold enough to pass as strokes. A
// double barline's gap is white.
static bool glyphSides(const CRunLengthImage& image, const TStaveRecord& stave, const TBarlineRecord& a,
                       const TBarlineRecord& b)
{
    const int gap = b.left - a.right;
    if (gap <= 0 || gap >= stave.lineDistance)
        return false;
    TStaveSlice at;
    at.x = a.left;
    GetStaveSliceAtX(at, stave);
    int inked = 0;
    for (int y = sliceTop(at); y <= sliceBottom(at); ++y) {
        const std::uint16_t* row = image.GetRowRecord(y);
        const bool across = CountInkInSpan(std::max(0, a.left - 2), a.left, row) > 0 ||
                            CountInkInSpan(b.right + 1, b.right + 3, row) > 0;
        inked += !across && 2 * CountInkInSpan(a.right, b.left, row) >= gap;
    }
    return 2 * inked > stave.lineDistance;
}

int CPageRecognizer::GetBarlines()
{
    TStaveBlock* block = m_staveBlock.get();
    if (!block || !m_barlines || !m_spaceBarlines)
        return 1;
    try {
        m_columnProfile.assign(std::size_t(std::max<int>(m_info.width, 1)), 0);
        if (!m_profiles)
            m_profiles = std::make_unique<TClampedProjection[]>(4);
        if (!m_candidates)
            m_candidates = std::make_unique<TBarlineCandidateTable>();
    } catch (const std::bad_alloc&) {
        Ask("Get barlines: Not enough memory", "ERROR", MB_OK | MB_ICONSTOP);
        return 0;
    }
    const int u = m_pageUnit;
    const int count = block->ValidCount();
    const int pageW = m_info.width, pageH = m_info.height;
    std::int16_t* profile = m_columnProfile.data();
    TBarlineCandidateTable& runs = *m_candidates;
    // The stave's window: its width plus room at both ends, from its top to its bottom line.
    auto staveWindow = [&](const TStaveRecord& r, bool alwaysExtend, int& l, int& t, int& rr, int& b) {
        const int ld = r.lineDistance;
        const TStaveSlice& first = r.slices[0];
        const TStaveSlice& last = r.LastSlice();
        l = std::max(0, first.x - 4 * ld);
        rr = std::min(pageW, r.right + 2 * ld);
        const bool extend = alwaysExtend || TStaveRecord::ValidLineCount(first) < 4;
        auto ext = [&](const TStaveSlice& s) {
            return extend && TStaveRecord::ValidLineCount(s) < 4 ? ld : 0;
        };
        t = std::max(0, std::min(sliceTop(first) - ext(first), sliceTop(last) - ext(last)) - u);
        b = std::min(pageH, std::max(sliceBottom(first) + ext(first), sliceBottom(last) + ext(last)) + u);
    };
    auto projectWindow = [&](int l, int t, int r, int b, TRect16& rect, int& mean) {
        int mn = 0, mx = 0;
        mean = 0;
        if (!ClampToPage(m_info, l, t, r, b))
            return false;
        SetRect16(rect, l, t, r, b);
        m_runs.ProjectColumns(rect, mn, mx, mean, profile);
        return true;
    };

    // Plain column weight: the commonest count of a column crossing only the staff lines.
    std::vector<std::int16_t> histogram(std::size_t(kHistogramHeaderWords + kProfileEntries), 0);
    for (int i = 0; i < count; ++i) {
        block->currentIndex = i;
        TStaveRecord& r = block->records[i];
        int l = 0, t = 0, rr = 0, b = 0, mean = 0;
        staveWindow(r, false, l, t, rr, b);
        r.lineThickness = u < 4 ? 2 : u / 2;
        TRect16 rect;
        if (b - t >= kProfileEntries || !projectWindow(l, t, rr, b, rect, mean))
            continue;
        const int largest = BuildValueHistogram(rect, profile, histogram.data());
        histogram[kHistogramFloorWord] = std::int16_t(r.lineDistance);
        histogram[kHistogramReferenceWord] = std::int16_t(largest);
        const int peak = FindHistogramPeak(histogram.data());
        // No peak at all leaves the default.
        if (peak > 0 && peak < rect.bottom - rect.top)
            r.lineThickness = peak;
    }

    // Joining pieces between staves joined at their right ends, and the barlines traced through them.
    for (int s = 1; s < count; ++s) {
        TStaveRecord& r = block->records[s];
        if (!(r.rightEndFlags & 8))
            continue;
        block->currentIndex = s;
        const TStaveRecord& above = block->records[s - 1];
        const int ld = r.lineDistance;
        int l = std::max(0, r.slices[0].x - 4 * ld), rr = std::min(pageW, r.right + 2 * ld);
        int t = std::max(0, std::min(sliceBottom(above.slices[0]), sliceBottom(above.LastSlice())) - u);
        int b = std::min(pageH, std::max(sliceTop(r.slices[0]), sliceTop(r.LastSlice())) + u);
        const int gap = std::min(sliceTop(r.slices[0]), sliceTop(r.LastSlice())) -
                        std::max(sliceBottom(above.slices[0]), sliceBottom(above.LastSlice()));
        if (m_dpi > 192 && gap > 2 * ld && b - t > 4 * ld) {
            const int excess = b - 4 * ld;
            t += (excess - t) / 4;
            b -= (b - 4 * ld - t) / 4;
        }
        TRect16 rect;
        int mean = 0;
        TBarlineList& list = m_spaceBarlines[std::size_t(s)];
        SetBarlineCount(list, 1);
        if (!projectWindow(l, t, rr, b, rect, mean))
            continue;
        const int height = rect.bottom - rect.top;
        const int threshold = m_dpi > 192 ? height / 2 : (height / 2 + mean) / 2;
        FindProfileRuns(threshold, rect.left, rect.right, profile, runs);
        int c = 1, k = 0;
        auto fill = [&](int kind) {
            list.slots[c].top = rect.top;
            list.slots[c].bottom = rect.bottom;
            list.slots[c].kind = std::int16_t(kind);
        };
        for (; k < runs.Count() && c < kBarlineSlots && runs.End(k) <= r.left - u / 2; ++k, ++c) {
            const int result = TestSpaceBarline(k, c, ld, list.slots[c]);
            fill(result == 2 || result == 4 ? 32 : 0);
        }
        if (k < runs.Count() && c < kBarlineSlots && runs.Start(k) <= r.left + u) {
            const int tMax = std::max(6, 2 * u);
            if (runs.Length(k) > tMax) {
                runs.w[2 + 2 * k] = std::int16_t(r.left - (tMax + 1) / 2);
                runs.w[3 + 2 * k] = std::int16_t(tMax);
            }
            const int result = TestSpaceBarline(k, c, ld, list.slots[c]);
            fill(result == 0 ? 1 : result);
            ++c;
            ++k;
        }
        for (; k < runs.Count() && c < kBarlineSlots; ++k) {
            if (runs.Length(k) >= ld)
                continue;
            const int result = TestSpaceBarline(k, c, ld, list.slots[c]);
            fill(result);
            if (result != 0 && list.slots[c].left > r.left + u)
                ++c;
        }
        SetBarlineCount(list, c);
        if (c > 2) {
            block->records[s - 1].barlineFlags |= 4;
            r.barlineFlags |= 8;
        }
    }
    MergeSpaceBarlines();
    LinkSystemBarlines();

    // Barlines of every stave.
    int systemFirst = 0;
    bool searched = false;
    for (int i = 0; i < count; ++i) {
        block->currentIndex = i;
        TStaveRecord& r = block->records[i];
        if (!(r.systemFlags & kStaveJoinedAbove)) {
            systemFirst = i;
            searched = false;
        }
        TBarlineList& list = m_barlines[std::size_t(i)];
        if (!(r.barlineFlags & 2)) {
            searched = true;
            SetBarlineCount(list, 1);
            int l = 0, t = 0, rr = 0, b = 0, mean = 0;
            staveWindow(r, true, l, t, rr, b);
            TRect16 rect;
            const int ld = r.lineDistance, w = r.lineThickness;
            if (projectWindow(l, t, rr, b, rect, mean)) {
                int T = 2 * w - w / 8;
                if (m_dpi > 192)
                    T = std::max(T, 2 * ld);
                FindProfileRuns(T, rect.left, rect.right, profile, runs);
                block->currentIndex = i;
                const int W = w / 8 + ld;
                const int L = r.left;
                int c = 1, k = 0;
                for (; k < runs.Count() && c < kBarlineSlots && runs.Start(k) <= L - (u + 2) / 4 - 2 * u;
                     ++k) {
                    if (runs.Length(k) < 1000)
                        TestStaveBarline(k, c, W, list.slots[c], false, false);
                    list.slots[c].kind = 0;
                    ++c;
                }
                for (; k < runs.Count() && c < kBarlineSlots && runs.Start(k) < L + u / 2 + u &&
                       runs.Length(k) < 4 * u;
                     ++k) {
                    TBarlineRecord& slot = list.slots[c];
                    const int result = TestStaveBarline(k, c, W, slot, false, false);
                    if (result == 0)
                        continue;
                    slot.kind = std::int16_t(result == 1 ? 1 : 8);
                    if (result != 1 && runs.Length(k) > 2 * u) {
                        slot.left = std::int16_t(L);
                        slot.right = std::int16_t(L + u);
                    }
                    ++c;
                }
                const int inner = c;
                for (; k < runs.Count() && c < kBarlineSlots; ++k) {
                    if (runs.Length(k) >= widestBarline(u, ld))
                        continue;
                    TBarlineRecord& slot = list.slots[c];
                    const bool last = k + 1 == runs.Count();
                    // In a system whose staves are joined, a barline runs on through the gap to the joined
                    // stave: its stroke need not end there (the other staves' lists must still agree on it).
                    const bool joinedAbove =
                        (r.systemFlags & kStaveJoinedAbove) || (last && (r.rightEndFlags & 2));
                    const bool joinedBelow =
                        (r.systemFlags & kStaveJoinedBelow) || (last && (r.rightEndFlags & 4));
                    const int result = (r.systemFlags & (kStaveJoinedBelow | kStaveJoinedAbove))
                                           ? TestStaveBarline(k, c, W, slot, joinedAbove, joinedBelow)
                                           : TestSingleStaveBarline(k, c, W, slot);
                    slot.kind = std::int16_t(result);
                    if (result != 0 && c > inner && glyphSides(m_runs, r, list.slots[c - 1], slot))
                        --c;
                    else if (result != 0)
                        ++c;
                }
                SetBarlineCount(list, c);
                if (c < kBarlineSlots)
                    list.slots[c] = TBarlineRecord();
            }
        }
        if (!(r.systemFlags & kStaveJoinedBelow) && searched) {
            AlignSystemBarlines(*block, m_barlines.get());
            ClassifyBarlineWidths(systemFirst, i + 1);
        }
    }
    FindRepeatDots();
    MarkStaveLinks();
    std::vector<std::int16_t>().swap(m_columnProfile);
    return 1;
}

void CPageRecognizer::ClassifyBarlineWidths(int first, int end)
{
    if (!m_staveBlock || !m_barlines)
        return;
    first = std::max(first, 0);
    end = std::min(end, m_staveBlock->ValidCount());
    if (first >= end)
        return;
    const int u = m_pageUnit;
    struct Cluster
    {
        int mean = 0, count = 0;
    };
    Cluster clusters[10];
    int n = 0;
    const int t1 = std::clamp((u + 1) / 2, 1, 2);
    for (int s = first; s < end; ++s) {
        const TBarlineList& list = m_barlines[std::size_t(s)];
        for (int j = 1; j < BarlineCount(list); ++j) {
            const TBarlineRecord& rec = list.slots[j];
            if (rec.kind == 0)
                continue;
            const int width = rec.right - rec.left;
            int k = 0;
            while (k < n && std::abs(clusters[k].mean - width) > t1)
                ++k;
            if (k < n) {
                Cluster& c = clusters[k];
                c.mean = (c.mean * c.count + width + (c.count + 1) / 2) / (c.count + 1);
                ++c.count;
                continue;
            }
            if (n == 10) {
                int smallest = 0;
                for (int i = 1; i < n; ++i)
                    if (clusters[i].count <= clusters[smallest].count)
                        smallest = i;
                std::copy(clusters + smallest + 1, clusters + n, clusters + smallest);
                --n;
            }
            clusters[n++] = {width, 1};
        }
    }
    const int k2 = u - (u + 2) / 4;
    const int t2 = std::clamp(k2, 2, 3);
    Cluster a, b;
    for (;;) {
        if (n < 1)
            break;
        int ia = 0;
        for (int i = 1; i < n; ++i)
            if (clusters[i].count > clusters[ia].count)
                ia = i;
        int ib = -1;
        for (int i = 0; i < n; ++i)
            if (i != ia && (ib < 0 || clusters[i].count > clusters[ib].count))
                ib = i;
        a = clusters[ia];
        if (ib < 0 || clusters[ib].count == 0) {
            b = Cluster();
            break;
        }
        b = clusters[ib];
        auto mergeInto = [&](int target) {
            bool merged = false;
            for (int i = 0; i < n; ++i) {
                if (i == target || std::abs(clusters[i].mean - clusters[target].mean) > t2)
                    continue;
                clusters[target].count += clusters[i].count;
                std::copy(clusters + i + 1, clusters + n, clusters + i);
                --n;
                if (i < target)
                    --target;
                --i;
                merged = true;
            }
            return merged;
        };
        if (mergeInto(ia))
            continue;
        if (mergeInto(ib))
            continue;
        break;
    }
    int longest = 0;
    for (int s = first; s < end; ++s)
        longest = std::max(longest, BarlineCount(m_barlines[std::size_t(s)]));
    const int staves = end - first;
    const bool twoWidths =
        b.count > 0 && std::abs(a.mean - b.mean) >= std::max(3, 3 * std::min(a.mean, b.mean) / 4);
    const int h = (a.mean + b.mean + 1) / 2;
    for (int j = 1; j < longest; ++j) {
        bool any = false;
        int wide = 0;
        for (int s = first; s < end; ++s) {
            const TBarlineList& list = m_barlines[std::size_t(s)];
            if (j < BarlineCount(list) && list.slots[j].kind != 0) {
                any = true;
                wide += list.slots[j].right - list.slots[j].left > h;
            }
        }
        if (!any)
            continue;
        for (int s = first; s < end; ++s) {
            TBarlineList& list = m_barlines[std::size_t(s)];
            if (j >= BarlineCount(list))
                continue;
            TBarlineRecord& rec = list.slots[j];
            if (twoWidths)
                rec.kind = std::int16_t(wide >= staves / 2 + 1 ? 4 : 2);
            else
                rec.kind = std::int16_t((rec.kind & ~(1 | 2 | 4 | 8 | 16 | 32)) | 2);
        }
    }
}

void CPageRecognizer::FindRepeatDots()
{
    if (!m_staveBlock || !m_barlines)
        return;
    const int u = m_pageUnit;
    const int count = m_staveBlock->ValidCount();
    for (int s = 0; s < count; ++s) {
        m_staveBlock->currentIndex = s;
        TBarlineList& list = m_barlines[std::size_t(s)];
        int kept = 1;
        for (int j = 1; j < BarlineCount(list); ++j)
            if (list.slots[j].kind != 0)
                list.slots[kept++] = list.slots[j];
        for (int j = kept; j < BarlineCount(list); ++j)
            list.slots[j] = TBarlineRecord();
        SetBarlineCount(list, kept);
        const int n = kept;
        auto kindOf = [&](int j) { return list.slots[j].kind & 6; };
        for (int j = 2; j < n;) {
            TBarlineRecord& previous = list.slots[j - 1];
            TBarlineRecord& current = list.slots[j];
            if (current.left - previous.left >= 8 * u) {
                ++j;
                continue;
            }
            const int a = kindOf(j - 1), b = kindOf(j);
            if (a == 4 && b == 2) {
                TestRepeatDotsBeside(current, 1, 6);
            } else if (a == 2 && b == 4) {
                TestRepeatDotsBeside(previous, -1, 6);
            } else if (a == 4 && b == 4) {
                TestRepeatDotsBeside(current, 1, 4);
                TestRepeatDotsBeside(previous, -1, 4);
            } else if (a == 2 && b == 2 && 2 * (current.left - previous.left) < 8 * u + u) {
                TestRepeatDotsBeside(current, 1, 2);
                TestRepeatDotsBeside(previous, -1, 2);
            }
            // A thick line followed by a thin one may start the next pair.
            j += (b == 4 && j + 1 < n && kindOf(j + 1) == 2) ? 1 : 2;
        }
    }
}

int CPageRecognizer::TestRepeatDotsBeside(TBarlineRecord& record, int side, int type)
{
    const TStaveRecord* stave = m_staveBlock ? m_staveBlock->Current() : nullptr;
    if (!stave || !m_barlines)
        return 0;
    const int u = m_pageUnit;
    const int x = side > 0 ? record.right + 1 : record.left - 1;
    TStaveSlice at;
    at.x = x;
    GetStaveSliceAtX(at, *stave);
    if (TStaveRecord::ValidLineCount(at) < 5)
        return 0;
    const int l1 = at.lineY[0], l2 = at.lineY[1], l3 = at.lineY[2], l4 = at.lineY[3], l5 = at.lineY[4];
    TClampedProjection& p = Profile(0);
    // Outward span [from, to) of `n` columns next to x.
    auto span = [&](int n, int& from, int& to) {
        if (side > 0) {
            from = x;
            to = x + n;
        } else {
            from = x - n + 1;
            to = x + 1;
        }
    };
    int from = 0, to = 0;
    span(5 * u, from, to);
    if (!p.Columns(m_runs, from, l1, to, l5 + 1))
        return 0;
    int g = 0;
    for (; g < p.length; ++g) {
        const int i = side > 0 ? g : p.length - 1 - g;
        if (p.counts[i] > p.mean)
            break;
    }
    const int d = g + u >= 2 * u ? g + u : 2 * u;
    span(d, from, to);
    const int height = l5 - l1;
    if (p.Columns(m_runs, from, l1, to, l5 + 1) && 4 * p.maximum > 3 * height)
        return 0;
    int cl = from, cr = to;
    if (side < 0) {
        cl = x - 6 * u;
        cr = x - 3 * u;
    }
    if (p.Columns(m_runs, cl, l2, cr, l4 + 1) && p.maximum > (l4 - l2) - u + (u + 2) / 4)
        return 0;
    // The dots window next to the line.
    const TBarlineList& list = m_barlines[std::size_t(m_staveBlock->currentIndex)];
    int partnerGap = 0;
    for (int j = 1; j < BarlineCount(list); ++j)
        if (&list.slots[j] == &record) {
            const int k = side > 0 ? j - 1 : j + 1;
            if (k >= 1 && k < BarlineCount(list))
                partnerGap = std::abs(list.slots[k].left - record.left);
        }
    span(partnerGap > 3 * u ? 5 * u : 4 * u, from, to);
    const int w = stave->lineThickness;
    const int M = std::clamp(w / 2, u, u + u / 2);
    const int lines[5] = {l1, l2, l3, l4, l5};
    for (int space = 0; space < 4; ++space) {
        int top = lines[space] + u / 2 + u, bottom = lines[space + 1] - u / 2 - u;
        if (bottom - top < u) {
            top -= u / 2;
            bottom += u / 2;
        }
        if (bottom - top < u) {
            top -= (u + 2) / 4;
            bottom += (u + 2) / 4;
        }
        TClampedProjection& rows = Profile(1);
        if (!rows.Rows(m_runs, from, top, to, bottom) || !p.Columns(m_runs, from, top, to, bottom))
            return 0;
        const int rmax = rows.maximum, rmin = rows.minimum, cmax = p.maximum, cmin = p.minimum;
        if (space == 0 || space == 3) {
            if (!(rmax < M || cmax < M))
                return 0;
        } else if (!(rmax >= M || cmax >= M || (rmax >= u && rmin <= u / 2) ||
                     (cmax >= u && cmin <= u / 2))) {
            return 0;
        }
    }
    if (type == 4 || side < 0) {
        record.kind |= 16;
        return 1;
    }
    // A second thin line right of the dots would make them the middle of a thin-thick-thin group.
    const int t = std::max(3, (u + 1) / 2);
    if (!p.Columns(m_runs, x, l2, to + 2 * u, l4 + 1))
        return 0;
    auto at_ = [&](int i) { return i >= 0 && i < p.length ? int(p.counts[i]) : 0; };
    auto falling = [&](int i) { return at_(i - 1) + at_(i) > 2 * at_(i + 1); };
    const int end = p.length;
    int i = 2, e = end;
    bool reached = false;
    for (int stretch = 0; stretch < 3 && !reached; ++stretch) {
        const bool wantFalling = stretch != 1;
        while (i < end && falling(i) == wantFalling)
            ++i;
        reached = i >= end;
    }
    if (!reached)
        e = std::max(1, i - 2);
    for (const auto& [top, bottom] : {std::pair{l2, l3}, std::pair{l3, l4}}) {
        TClampedProjection& rows = Profile(1);
        if (!p.Columns(m_runs, x, top, x + e, bottom) || !rows.Rows(m_runs, x, top, x + e, bottom))
            continue;
        if (p.maximum > (bottom - top) - t && rows.minimum > 0)
            return 0;
    }
    record.kind |= 16;
    return 1;
}

namespace {

struct Block
{
    int start = 0, end = 0; // columns [start, end)
};

// Dark blocks of a column profile (columns reaching `level`), nearest the window's right edge first,
// each widened while the profile keeps falling away from it; a block touching the right edge is the
// stave's own start and is dropped.
int findDarkBlocks(const TClampedProjection& p, int level, Block* blocks, int capacity)
{
    int n = 0;
    for (int i = p.length - 1; i >= 0 && n < capacity;) {
        if (p.counts[i] < level) {
            --i;
            continue;
        }
        int end = i + 1, start = i;
        while (start > 0 && p.counts[start - 1] >= level)
            --start;
        i = start - 1;
        const bool atEdge = end == p.length;
        while (start > 0 && p.counts[start - 1] > 0 && p.counts[start - 1] < p.counts[start])
            --start;
        while (end < p.length && p.counts[end] > 0 && p.counts[end] < p.counts[end - 1])
            ++end;
        if (atEdge)
            continue;
        blocks[n++] = {p.rect.left + start, p.rect.left + end};
    }
    return n;
}

} // namespace

// The shape of a mark joining staves at their left ends, by its depth profile: a line or a parabola
// that falls as a brace's or bracket's arm does.
static bool linkShape(const CRunLengthImage& image, const std::int16_t* depth, int n, bool gap)
{
    float slope = 0, intercept = 0, lineError = 0;
    const int k = image.FitLine(depth, n, slope, intercept, lineError);
    if (k > n / 4 && slope > (gap ? -0.5f : -0.55f) && slope < -0.1f) {
        const float offset = std::abs(intercept - depth[0]);
        if ((lineError < 4 && offset < 4) || lineError + offset < 8)
            return true;
    }
    float a = 0, b = 0, c = 0, error = 0;
    const int kp = image.FitParabola(depth, n, a, b, c, error);
    return kp > n / 4 && (k == 0 || error < lineError) && a > 0 && a < 0.05f && b > -1.2f &&
           b < (gap ? -0.12f : -0.2f) && c > 10 && c < (gap ? 40 : 30);
}

int CPageRecognizer::MarkStaveLinks()
{
    if (!m_staveBlock)
        return 1;
    TStaveBlock& block = *m_staveBlock;
    const int count = block.ValidCount();
    const int u = m_pageUnit;
    for (int i = 0; i < count; ++i) {
        TStaveRecord& r = block.records[i];
        r.firstLinkFlags = r.endAlignFlags = r.secondLinkFlags = r.reserved6 = 0;
    }
    TClampedProjection& p = Profile(0);
    std::int16_t depth[kProfileEntries];
    bool shape[kMaxStaves] = {}, gapShape[kMaxStaves] = {};
    Block gapBlocks[kMaxStaves][5];
    int gapCount[kMaxStaves] = {};
    // Searches the window for dark blocks and tests their shapes; the first block that passes counts.
    auto search = [&](int left, int top, int right, int bottom, int height, bool gap, Block* blocks, int& n) {
        for (const int level : {0, 1}) {
            if (!p.Columns(m_runs, left, top, right, bottom))
                return false;
            const int rows = p.rect.bottom - p.rect.top;
            if (rows > kProfileEntries)
                return false;
            n = findDarkBlocks(p, level == 0 ? rows : height / 4, blocks, 5);
            for (int b = 0; b < n; ++b) {
                CountColumnsReaching(p.rect, blocks[b].start, blocks[b].end, p.counts, depth);
                if (linkShape(m_runs, depth, rows, gap))
                    return true;
            }
        }
        return false;
    };
    auto top = [](const TStaveSlice& s) { return TStaveRecord::ValidLineCount(s) > 0 ? s.lineY[0] : 0; };
    auto bottom = [](const TStaveSlice& s) {
        const int n = TStaveRecord::ValidLineCount(s);
        return n > 0 ? s.lineY[n - 1] : 0;
    };
    for (int i = 0; i < count; ++i) {
        const TStaveRecord& r = block.records[i];
        const TStaveSlice& first = r.slices[0];
        const int H = bottom(first) - top(first);
        Block blocks[5];
        int n = 0;
        shape[i] = H > 0 && search(first.x - H, top(first), first.x + u, bottom(first) - (H + 4) / 8, H, false,
                                   blocks, n);
        if (i == 0 || !(r.systemFlags & kStaveJoinedAbove))
            continue;
        const TStaveRecord& above = block.records[i - 1];
        const int x = std::max(first.x, above.slices[0].x);
        const int height = std::max(H, bottom(above.slices[0]) - top(above.slices[0]));
        gapShape[i] = search(x - height, bottom(above.slices[0]) + u, x + u, top(first) - u, height, true,
                             gapBlocks[i], gapCount[i]);
    }
    for (int i = 1; i < count; ++i) {
        TStaveRecord& r = block.records[i];
        TStaveRecord& above = block.records[i - 1];
        if ((r.systemFlags & kStaveJoinedAbove) && gapCount[i] > 0) {
            const int q = std::max((bottom(r.slices[0]) - top(r.slices[0]) + 2) / 4,
                                   (bottom(above.slices[0]) - top(above.slices[0]) + 2) / 4);
            const Block* blocks = gapBlocks[i];
            const Block& nearest = blocks[0];
            const bool nearStart = std::abs(nearest.end - r.left) <= u || std::abs(nearest.end - above.left) <= u;
            bool linked = false;
            if (!nearStart) {
                const int width = nearest.end - nearest.start;
                linked = width >= 1 && width <= q && nearest.end <= r.left && nearest.end <= above.left;
            } else if (gapCount[i] > 1) {
                const Block& next = blocks[1];
                const int width = next.end - next.start;
                const int after = gapCount[i] > 2 ? next.start - blocks[2].end : 0;
                linked = width >= 1 && width <= q && after <= q;
            }
            if (linked) {
                above.firstLinkFlags |= 4;
                r.firstLinkFlags |= 8;
            }
        }
        if (shape[i - 1] && shape[i] && gapShape[i]) {
            above.secondLinkFlags |= 4;
            r.secondLinkFlags |= 8;
        }
    }
    return 1;
}
