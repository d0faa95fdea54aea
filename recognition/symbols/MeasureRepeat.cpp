/*
 * Decides whether a box holds the sign by reading its pixel rows and averaging a score per row.
 * Test runs CheckStave, PreTest and ShapeScore in that order, and each relies on members set
 * before it: the rows of the second to fourth lines, then the trimmed box. ShapeScore walks the
 * rows from line to line, gets the long black runs of each from CountLongBlackRuns, and rates how
 * they moved since the row above with SlashRunScore and DotRunScore.
 */
#include "recognition/symbols/MeasureRepeat.h"

#include "recognition/driver/RunLengthImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

TMeasureRepeatTest::TMeasureRepeatTest(const TPageBitmapInfo* page, const CRunLengthImage* runs,
                                       const TStaveBlock* block, const void* owner)
    : m_page(page), m_runs(runs), m_block(block), m_owner(owner)
{
    m_slice.lineCount = 5;
    m_slice.lineDistance = 0;
}

void TMeasureRepeatTest::SetContext(const TPageBitmapInfo* page, const CRunLengthImage* runs,
                                    const TStaveBlock* block, const void* owner)
{
    m_page = page;
    m_runs = runs;
    m_block = block;
    m_owner = owner;
}

bool TMeasureRepeatTest::Test(int stave, const TRect32& box)
{
    m_stave = stave;
    m_box = box;
    if (!CheckStave() || !PreTest())
        return false;
    const double s = ShapeScore();
    if (s < 0.62)
        return false;
    // A score of 0.70 passes as doubtful. The flag is written only on success, so after a failed
    // test GetFlag still gives its earlier value.
    m_flag = s >= 0.81 ? 0 : 1;
    return true;
}

bool TMeasureRepeatTest::CheckStave()
{
    // A negative index names no stave either.
    if (!m_block || m_stave < 0 || m_stave >= kMaxStaves || !m_owner)
        return false;
    const TStaveRecord& record = m_block->records[m_stave];
    if (record.slices[0].lineCount != 5)
        return false;
    m_slice.x = m_box.left;
    GetStaveSliceAtX(m_slice, record);
    // Guards the reads of lineY below, as the stave may have fewer lines at this column than in
    // its first slice.
    if (TStaveRecord::ValidLineCount(m_slice) < 5)
        return false;
    y2 = m_slice.lineY[1];
    y3 = m_slice.lineY[2];
    y4 = m_slice.lineY[3];
    m = (y4 - y2) / 2;
    // With the lines at 100 and 140 the margin is 6, so the box must lie within 94..146; m is then
    // 20.
    const int margin = int(0.15 * (y4 - y2));
    return m_box.top >= y2 - margin && m_box.bottom <= y4 + margin;
}

bool TMeasureRepeatTest::PreTest()
{
    if (!m_page || !m_runs)
        return false;
    const int w = m_box.right - m_box.left;
    const int fill = int(0.9 * w);
    const int n = y4 - y2;
    if (n < 1 || w < 1)
        return false;
    std::vector<std::int16_t> counts;
    try {
        counts.assign(std::size_t(n), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    TRect16 rows;
    SetRect16(rows, m_box.left, y2, m_box.right, y4);
    int lo = 0, hi = 0, mean = 0;
    m_runs->ProjectRows(rows, lo, hi, mean, counts.data());
    int top = m_box.top;
    // Rows at least nine tenths full are taken for the stave line and skipped. With y2 at 100 and
    // m at 20, the first thinner row must come by 110, or the box is refused; the bottom is
    // trimmed the same way.
    for (int i = 0; i < n; ++i)
        if (counts[std::size_t(i)] < fill) {
            if (i > m / 2)
                return false;
            top = y2 + i;
            break;
        }
    int bottom = m_box.bottom;
    for (int y = y4 - 1; y > top; --y)
        if (counts[std::size_t(y - y2)] < fill) {
            if (y4 - y > m / 2)
                return false;
            bottom = y;
            break;
        }
    m_box.top = top;
    m_box.bottom = bottom;

    const int countdown = int(0.5 * m);
    auto columnCount = [&](int x) {
        TRect16 column;
        SetRect16(column, x, top, x + 1, bottom);
        std::int16_t c = 0;
        int a = 0, b = 0, e = 0;
        m_runs->ProjectColumns(column, a, b, e, &c);
        return int(c);
    };
    int reference = columnCount(m_box.left);
    int left = m_box.left;
    // The side moves outwards to the last column where the ink count changed by more than one, and
    // each change restarts the countdown. With m at 20, ten steady columns in a row end the walk.
    // It needs the trimmed top and bottom, since columnCount reads between them.
    for (int x = m_box.left - 1, down = countdown; x >= 0 && down >= 1; --x) {
        const int c = columnCount(x);
        if (std::abs(c - reference) > 1) {
            left = x + 1;
            reference = c;
            down = countdown;
        } else {
            --down;
        }
    }
    int right = m_box.right;
    for (int x = m_box.right + 1, down = countdown; x < int(m_page->width) && down >= 1; ++x) {
        const int c = columnCount(x);
        // Any difference counts on this side, even of a single pixel.
        if (c != reference) {
            right = x - 1;
            reference = c;
            down = countdown;
        } else {
            --down;
        }
    }
    m_box.left = left;
    m_box.right = right;
    return right - left > 0.75 * m && bottom - top > m && top < y2 + m / 2 && bottom > y4 - m / 2;
}

void TMeasureRepeatTest::ComputeSizes()
{
    const double h = (y4 - y2) / 2.0;
    // For a half distance of 40 these are 4, 5 and 8. The floors keep the tests meaningful on
    // small staves, and L must be set before any run is searched.
    L = std::max(2, int(0.1 * h));
    K = std::max(2, int(h / 7));
    R = std::max(3, int(0.2 * h));
}

int TMeasureRepeatTest::FindLongRun(int y, int x, int& start, int& end) const
{
    const int width = m_page ? int(m_page->width) : 0;
    if (!m_runs)
        return -1;
    int s = 0, e = 0, colour = 0;
    for (;;) {
        if (x >= width)
            return -1;
        colour = m_runs->FindRunInRow(x, y, s, e);
        // A run that does not get past x would keep the loop from advancing.
        if (e <= x)
            return -1;
        if (e - s >= L)
            break;
        x = e;
    }
    start = s;
    end = e;
    // With L at 4, black 0..10, white 10..12 and black 12..20 come out as one black run 0..20. The
    // run after the short gap is joined whatever its own length; a gap of L pixels or one reaching
    // the page's edge ends the joining.
    while (end < width) {
        int os = 0, oe = 0;
        m_runs->FindRunInRow(end, y, os, oe);
        if (oe - os >= L || oe >= width || oe <= end)
            break;
        int ns = 0, ne = 0;
        m_runs->FindRunInRow(oe, y, ns, ne);
        if (ne <= oe)
            break;
        end = ne;
    }
    return colour;
}

TMeasureRepeatTest::LongRuns TMeasureRepeatTest::CountLongBlackRuns(int y, int x1, int x2) const
{
    LongRuns r;
    int s = 0, e = 0;
    int colour = FindLongRun(y, x1, s, e);
    if (colour == 1) {
        if (e >= x2)
            return r;
        colour = FindLongRun(y, e, s, e);
        if (colour != 0 || s > x2)
            return r;
    } else if (colour != 0 || s >= x2) {
        return r;
    }
    // The last run's fields stay 0 while the count is 1, so callers must read the first run's
    // fields then.
    r.count = 1;
    r.firstStart = s;
    r.firstEnd = e;
    int pos = e;
    while (pos < x2) {
        int ns = 0, ne = 0;
        const int c = FindLongRun(y, pos, ns, ne);
        if (c < 0 || ne <= pos)
            break;
        if (c == 0) {
            if (ns >= x2)
                break;
            ++r.count;
            r.lastStart = ns;
            r.lastEnd = ne;
        }
        pos = ne;
    }
    return r;
}

// Rewards a run that shifts left from one row to the next, as a slash rising to the right does
// when read downwards. Against a reference of 20..30, a run at 18..28 scores 0.5 + 0.25 + 0.25 =
// 1, and an unmoved one 0.75.
double TMeasureRepeatTest::SlashRunScore(int count, int p, int q, int a, int b)
{
    if (count == 0)
        return 0.0;
    const int middle = (a + b) / 2;
    double score = p < middle && middle < q ? 0.5 : 0.0;
    score += a < p ? 0.25 : a == p ? 0.125 : 0.0;
    score += b < q ? 0.25 : b == q ? 0.125 : 0.0;
    return score;
}

double TMeasureRepeatTest::DotRunScore(int count, int p, int q, int a, int b, int& c) const
{
    if (count == 0)
        return c <= -K ? 1.0 : 0.0;
    const int middle = (a + b) / 2;
    double score = (count == 2 ? 0.25 : 0.0) + (p < middle && middle < q ? 0.25 : 0.0);
    // After K steps of widening, the first end to draw in starts the narrowing phase.
    if (c >= K && (a > p || b < q))
        c = -1;
    const double e = std::abs(c) < K ? 0.125 : 0.25;
    const int sa = a < p ? -1 : a == p ? 0 : 1; // left end against the reference
    const int sb = b < q ? -1 : b == q ? 0 : 1; // right end
    if (c >= 1) {
        static const double added[3][3] = {{0.25, 0.25, 0.5}, {0, 0, 0}, {0, 0.125, 0.25}};
        if (sa == 0)
            score += sb < 0 ? e : sb == 0 ? 2 * e : e + 0.25;
        else
            score += added[sa + 1][sb + 1] + (sa < 0 && sb == 0 ? e : 0.0);
        if ((sa < 0 && sb < 0) || (sa == 0 && sb < 0) || sa > 0)
            c = -1;
        else if (!(sa == 0 && sb == 0))
            c = c + 1;
    } else {
        if (sa > 0)
            score += sb < 0 ? 0.5 : sb == 0 ? 0.25 + e : 0.25;
        else if (sa == 0)
            score += sb < 0 ? e + 0.25 : sb == 0 ? 2 * e : e;
        else
            score += sb < 0 ? 0.25 : sb == 0 ? e : 0.0;
        if ((sa > 0 && sb <= 0) || (sa == 0 && sb < 0))
            c = c - 1;
    }
    return score;
}

// Each half passes from the upper line (before) through slash and dot to the lower line (after). A
// row is scored with the state and reference runs left by the row above, and only then are these
// updated, so the two steps must keep their order.
double TMeasureRepeatTest::ShapeScore()
{
    ComputeSizes();
    const int left = m_box.left, right = m_box.right;
    double sums[2] = {0.0, 0.0};
    int n = 0;
    for (int half = 0; half < 2; ++half) {
        const bool upper = half == 0;
        const int from = upper ? y2 + 1 : y3 + 1, to = upper ? y3 : y4;
        bool before = true, dot = false, slash = false, after = false, seenTwo = false;
        int twoRows = 0, phase = 1;
        int dotP = 0, dotQ = 32767, slashP = 0, slashQ = 0;
        double sum = 0.0;
        for (int y = from; y <= to; ++y) {
            const LongRuns r = CountLongBlackRuns(y, left, right);
            const bool spans = r.count == 1 && r.firstStart <= left && r.firstEnd >= right;
            double score = 0.0;
            if (before) {
                score = r.count == 0 ? 0.0 : r.count <= 2 ? 1.0 : 0.25;
            } else if (after) {
                const bool inside = r.count == 1 && r.firstStart > left && r.firstEnd < right;
                score = spans ? 1.0 : (r.count == 0 || inside) ? 0.0 : 0.25;
            } else {
                const double g = dot ? 0.5 : 1.0;
                // In the upper half the dot is the first run and the slash the last; in the lower
                // half they change places. While a dot is present the two scores share the row
                // equally.
                const bool lastSlash = upper && r.count > 1;
                const int sa = lastSlash ? r.lastStart : r.firstStart,
                          sb = lastSlash ? r.lastEnd : r.firstEnd;
                score = g * SlashRunScore(r.count, slashP, slashQ, sa, sb);
                if (dot) {
                    const bool lastDot = !upper && r.count > 1;
                    const int da = lastDot ? r.lastStart : r.firstStart,
                              db = lastDot ? r.lastEnd : r.firstEnd;
                    score += g * DotRunScore(r.count, dotP, dotQ, da, db, phase);
                }
            }
            sum += score;
            // The row's state.
            if (before) {
                if (!(r.count >= 3 || spans)) {
                    before = false;
                    dot = r.count > 1;
                    slash = true;
                }
            } else if (!after) {
                // A spanning row counts as the closing line only once a row with two or more runs
                // has been seen.
                if (spans && seenTwo) {
                    dot = slash = false;
                    after = true;
                } else {
                    dot = r.count > 1;
                }
            }
            if (upper) {
                if (dot) {
                    dotP = r.firstStart;
                    dotQ = r.firstEnd;
                }
                if (slash && r.count >= 1) {
                    slashP = r.count > 1 ? r.lastStart : r.firstStart;
                    slashQ = r.count > 1 ? r.lastEnd : r.firstEnd;
                }
            } else {
                if (slash && r.count >= 1) {
                    slashP = r.firstStart;
                    slashQ = r.firstEnd;
                }
                if (dot && r.count > 1) {
                    dotP = r.lastStart;
                    dotQ = r.lastEnd;
                }
            }
            if (dot) {
                ++twoRows;
                seenTwo = true;
            }
            ++n;
        }
        // A half without its closing line or with too few dot rows counts half. Sums of 18 and 16
        // over 40 rows give 0.85; if the second half fails this test they give (18 + 8) / 40 =
        // 0.65.
        if (!(after && twoRows >= R))
            sum /= 2;
        sums[half] = sum;
    }
    return n > 0 ? (sums[0] + sums[1]) / n : 0.0;
}
