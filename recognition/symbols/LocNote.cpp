#include "recognition/symbols/LocNote.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/FuzzyScore.h"
#include "recognition/symbols/HeadPatch.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/PixelRun.h"
#include "recognition/symbols/StemHeads.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

namespace {

// {weight, support low, support high, core low, core high} of f1..f7.
using TShapeTable = std::array<TFuzzyRule, 7>;

constexpr TShapeTable kHollowTable = {{
    {1.0, 0.66, 1.5, 0.75, 1.25},
    {1.0, 0.2, 0.9, 0.25, 0.75},
    {1.0, 0.44, 1.0, 0.66, 1.0},
    {1.0, 0.0, 0.33, 0.0, 0.25},
    {1.0, 0.33, 1.0, 0.5, 0.95},
    {1.0, 0.1, 1.0, 0.25, 1.0},
    {1.0, 0.1, 1.0, 0.25, 1.0},
}};

// f6 counts strokes: its support ends below its core, so any count above 1.5 scores 0.
constexpr TShapeTable kFilledTable = {{
    {1.15, 0.6, 1.55, 0.75, 1.3},
    {1.0, -0.2, 1.0, -0.15, 1.0},
    {1.0, -0.15, 1.0, 0.0, 1.0},
    {0.5, 0.6, 1.0, 0.8, 1.0},
    {1.75, 0.91, 1.0, 0.96, 1.0},
    {1.0, 0.0, 1.5, 0.0, 2.5},
    {1.15, 0.0, 0.525, 0.0, 0.425},
}};

constexpr double kOutlineFloor = 0.75;
constexpr double kInteriorFloor = 0.9;
constexpr double kFilledFloor = 0.85;
// Share of the inner area above which a candidate is taken as a filled head without its features.
constexpr double kSolidShare = 0.975;

// The weighted score of the first N rules of `table` over the feature values.
template <std::size_t N> double scoreOf(const TShapeTable& table, const double (&features)[N])
{
    static_assert(N <= 7);
    TFuzzyRule rules[N + 1];
    for (std::size_t i = 0; i < N; ++i) {
        rules[i] = table[i];
        rules[i].value = features[i];
    }
    return FuzzyRuleScore(rules, int(N + 1));
}

// Black pixels of column x over rows [top, bottom), and of row y over columns [left, right); 0 for
// lines outside the page (the run records answer nothing there).
int columnInk(const CRunLengthImage& runs, int x, int top, int bottom)
{
    return CountInkInSpan(std::max(top, 0), std::min<int>(bottom, runs.GetInfo().height),
                          runs.GetColumnRecord(x));
}

int rowInk(const CRunLengthImage& runs, int y, int left, int right)
{
    return CountInkInSpan(std::max(left, 0), std::min<int>(right, runs.GetInfo().width),
                          runs.GetRowRecord(y));
}

bool insidePage(const CRunLengthImage& runs, const TRect32& r)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= runs.GetInfo().width && r.bottom <= runs.GetInfo().height;
}

// The filled-head width from the candidate's smoothed profile p (from the stem edge outward): the first
// column from a quarter of the height out that falls below the profile's mean (and half the height); a
// head as wide as 4/3 Wf or more ends instead at a valley around Wf, where a neighbour touches it.
int filledWidth(const int* p, int n, int height, int Wf)
{
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += p[i];
    const int mean = (sum + n / 2) / n;
    const int limit = std::min(mean, (height + 1) / 2 + 1);
    int w = n;
    for (int i = (height + 2) / 4; i < n; ++i)
        if (p[i] < limit) {
            w = i + 1;
            break;
        }
    const int from = (3 * Wf + 2) / 4, to = std::min((5 * Wf + 2) / 4, n - 4);
    if (w < 4 * Wf / 3 || from > to)
        return w;
    for (int i = from; i <= to; ++i) {
        int higher = 0, lower = 0;
        for (int d = -3; d <= 3; ++d) {
            const int j = i + d;
            if (d == 0 || j < 0 || j >= n)
                continue;
            higher += p[j] > p[i] ? 1 : 0;
            lower += p[j] < p[i] ? 1 : 0;
        }
        if (higher - lower >= 4)
            return i + 1;
    }
    return w;
}

// The hollow-head width: where the dark columns (the ring's sides and the strokes between them) give way
// to light ones at least 3/5 Wh out, or at the first such place when that is about as near to Wh; a width
// of 1.5 Wh or more ends where the profile rises again past 3/4 Wh (the next head or stem).
int hollowWidth(const int* p, int n, int Wh)
{
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += p[i];
    const int mean = (sum + n / 2) / n;
    const auto dark = [&](int i) { return p[i] >= mean - 1; };
    int first = -1, w = n - 1;
    for (int i = 1; i < n; ++i) {
        if (dark(i) || !dark(i - 1))
            continue;
        if (first < 0)
            first = i;
        if (i >= (3 * Wh + 3) / 5) {
            w = i;
            break;
        }
    }
    if (first >= 0 && std::abs(first - Wh) <= std::abs(w - Wh) + 1)
        w = first;
    if (w >= (3 * Wh - 1) / 2)
        for (int i = (3 * Wh + 2) / 4 + 1; i < n && i < w; ++i)
            if (p[i] > p[i - 1])
                return i;
    return w;
}

// Openness of a hollow head, counted over its rows: white at the column a fifth in from the stem side
// that leaks out beyond the far edge, past the stem side and the centre, or whose ink on the far side
// stops short of the column a fifth in from there; and for a head right of the stem, rows of the lower
// half whose ink there begins well inside the head.
int openness(const CRunLengthImage& runs, const TRect32& r, bool left)
{
    const int w = r.right - r.left, cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const int d = (w + 3) / 5;
    const int p = left ? r.right - 1 - d : r.left + d;
    const int q = left ? r.left + d : r.right - 1 - d;
    const int width = runs.GetInfo().width;
    int open = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        const TPixelRun run = TPixelRun::InRow(runs, p, y);
        if (run.black) {
            if (!left && y > cy && run.start > r.left + 2)
                ++open;
            continue;
        }
        const int a = run.start, b = run.end;
        if (left) {
            open += a < r.left - 2 ? 1 : 0;
            open += b > r.right + 2 && a < cx ? 1 : 0;
            if (a > q && a >= 1 && TPixelRun::InRow(runs, a - 1, y).start > q)
                ++open;
        } else {
            open += b > r.right + 2 ? 1 : 0;
            open += a < r.left - 2 && b > cx ? 1 : 0;
            if (b < q && b < width && TPixelRun::InRow(runs, b, y).end < q)
                ++open;
        }
    }
    return open;
}

constexpr int kNoRow = INT_MIN;

// One column of a hollow head's white interior: the first and end row of its white run.
struct TInteriorColumn
{
    int first = kNoRow, end = kNoRow;
};

// The white interior of a hollow head followed column by column: the lower half left to right, and for a
// head on a line, whose line cuts the interior, the upper half right to left.
class TInteriorTrace
{
public:
    TInteriorTrace(const CRunLengthImage& runs, const TRect32& r)
        : m_runs(runs), m_r(r), m_w(r.right - r.left), m_h(r.bottom - r.top), m_cy((r.top + r.bottom) / 2)
    {
    }

    // False when no interior was met before the middle column (the head is refused).
    bool TraceLower();
    void TraceUpper();

    // f5..f7 of the interior; on a line with the line's extra closure.
    double Closure(bool onLine) const;
    double UpperBoundary(bool onLine) const;
    double LowerBoundary() const;

private:
    // Row where a trace goes on from a white run: its middle clipped to the head (rounded up or down),
    // or `y` after a retry when the clipped run touches the head's top or bottom.
    int nextRow(const TPixelRun& run, int y, bool retried, bool roundUp) const;
    int outsideReach() const { return (3 * m_h + 4) / 8; }
    int endColumns() const { return std::clamp(m_w / 20, 1, 2); }

    const CRunLengthImage& m_runs;
    const TRect32 m_r;
    const int m_w, m_h, m_cy;
    std::array<TInteriorColumn, kMaxHeadColumns> m_columns{};
    int m_count = 0;
    int m_firstColumn = -1; // k0: the head column of record 0
    int m_retriedLower = 0; // rA
    int m_retriedUpper = 0; // rB
};

int TInteriorTrace::nextRow(const TPixelRun& run, int y, bool retried, bool roundUp) const
{
    const int lo = std::max(run.start, m_r.top), hi = std::min(run.end, m_r.bottom) - 1;
    if (retried && (lo == m_r.top || hi == m_r.bottom - 1))
        return y;
    return roundUp ? (lo + hi + 1) / 2 : (lo + hi) / 2;
}

bool TInteriorTrace::TraceLower()
{
    int y = m_r.bottom - m_h / 4;
    for (int k = 3; k < m_w; ++k) {
        const int x = m_r.left + k;
        const int from = y;
        bool retried = false;
        for (;;) {
            const TPixelRun run = TPixelRun::InColumn(m_runs, x, y);
            if (!run.black) {
                if (m_count == 0) {
                    if (k >= m_w / 2)
                        return false;
                    m_firstColumn = k;
                }
                m_columns[std::size_t(m_count++)] = {run.start, run.end};
                m_retriedLower += retried ? 1 : 0;
                y = nextRow(run, y, retried, false);
                break;
            }
            if (y > m_cy + 2 && !retried) {
                retried = true;
                --y;
                continue;
            }
            if (m_count > 0)
                return true;
            y = from;
            break;
        }
    }
    return m_count > 0;
}

void TInteriorTrace::TraceUpper()
{
    const int lower = m_count;
    for (int i = 0; i < lower; ++i)
        m_columns[std::size_t(i)].first = m_cy;
    int y = m_r.top + m_h / 4 - 1;
    int started = -1; // kB
    for (int k = m_w - 4; k >= 0; --k) {
        const int x = m_r.left + k;
        const int from = y;
        bool retried = false, done = false;
        for (;;) {
            const TPixelRun run = TPixelRun::InColumn(m_runs, x, y);
            if (run.black) {
                if (!retried && run.end < m_cy - 2) {
                    retried = true;
                    y = run.end;
                    continue;
                }
                done = started >= 0;
                y = from;
                break;
            }
            if (started < 0) {
                if (k <= (m_w + 1) / 2) {
                    done = true;
                    break;
                }
                started = k;
            }
            const int i = k - m_firstColumn - 1;
            if (i < 0) {
                done = true;
                break;
            }
            TInteriorColumn& column = m_columns[std::size_t(i)];
            column.first = run.start;
            if (i >= lower) {
                column.end = run.end < m_cy ? m_cy : run.end;
                m_retriedUpper += run.end < m_cy ? 1 : 0;
            }
            m_retriedUpper += retried ? 1 : 0;
            y = nextRow(run, y, retried, true);
            break;
        }
        if (done)
            break;
    }
    if (started >= 0 && started - m_firstColumn > lower) {
        m_count = started - m_firstColumn;
        m_retriedLower += m_count - lower;
        for (int i = lower; i < m_count; ++i)
            if (m_columns[std::size_t(i)].end == kNoRow)
                m_columns[std::size_t(i)].end = m_cy;
    }
}

double TInteriorTrace::Closure(bool onLine) const
{
    int closed = 0;
    for (int i = 0; i < m_count; ++i) {
        const TInteriorColumn& c = m_columns[std::size_t(i)];
        closed += c.first != kNoRow && c.first >= m_r.top - 2 ? 1 : 0;
        closed += c.end != kNoRow && c.end <= m_r.bottom + 2 ? 1 : 0;
    }
    if (!onLine)
        return double(closed / 2) / m_w;
    return std::min(double(closed / 2 + (m_w + 4) / 8) / m_w, 0.95);
}

double TInteriorTrace::UpperBoundary(bool onLine) const
{
    const int n = m_count, e = endColumns();
    int good = (m_retriedUpper + 1) / 2, bad = 0, outside = 0;
    for (int i = n - 2; i >= 0; --i) {
        const int a = m_columns[std::size_t(i)].first, b = m_columns[std::size_t(i + 1)].first;
        if (a == kNoRow || b == kNoRow)
            continue;
        if (a < m_r.top - outsideReach()) {
            ++outside;
            continue;
        }
        if (a == b)
            continue;
        // Rising toward the right: this column's top lies lower on the page than its right neighbour's,
        // except over the last e columns, where the interior closes.
        const bool lowerThanRight = a > b;
        if ((i < n - e - 1) == lowerThanRight)
            ++good;
        else
            ++bad;
    }
    if (onLine && bad < 3)
        good = std::min(good - bad + 3, n);
    return (good - bad - 1.5 * outside) / m_h;
}

double TInteriorTrace::LowerBoundary() const
{
    const int n = m_count, e = endColumns();
    int good = (m_retriedLower + 1) / 2, bad = 0, outside = 0;
    for (int j = 1; j < n; ++j) {
        const int a = m_columns[std::size_t(j)].end, b = m_columns[std::size_t(j - 1)].end;
        if (a == kNoRow || b == kNoRow)
            continue;
        if (a > m_r.bottom + outsideReach()) {
            ++outside;
            continue;
        }
        if (a == b)
            continue;
        // Rising toward the right after the first e columns, where the interior opens.
        const bool higherThanLeft = a < b;
        if ((j > e) == higherThanLeft)
            ++good;
        else
            ++bad;
    }
    return (good - bad - 1.5 * outside) / m_h;
}

} // namespace

bool HollowOutlinePasses(const double (&features)[4], double& score)
{
    score = scoreOf(kHollowTable, features);
    return score >= kOutlineFloor;
}

bool HollowInteriorPasses(const double (&features)[7], double& score)
{
    score = scoreOf(kHollowTable, features);
    return score > kInteriorFloor;
}

bool FilledShapePasses(const double (&features)[7], double& score)
{
    score = scoreOf(kFilledTable, features);
    return score > kFilledFloor;
}

double BoxInkShare(const CRunLengthImage& runs, const TRect32& box)
{
    if (!insidePage(runs, box))
        return 0.0;
    long long ink = 0;
    for (int x = box.left; x < box.right; ++x)
        ink += columnInk(runs, x, box.top, box.bottom);
    return double(ink) / (double(box.right - box.left) * double(box.bottom - box.top));
}

bool TestHollowHead(TLocNote& slot, const CRunLengthImage& runs, const TStaveContext& metrics)
{
    const TRect32 r = slot.rect;
    const int w = r.right - r.left, h = r.bottom - r.top, Wh = metrics.second.mean;
    if (w < 2 || h < 2 || Wh < 2 || w > kMaxHeadColumns || !insidePage(runs, r))
        return false;
    const bool left = slot.leftOfStem != 0, onLine = (slot.position & 1) == 0;
    // The half away from the stem holds no other stem running on past the box both ways: a sixteenth's
    // stem down with its flags beside it closes a ring there, with the flags' edge for a stem up.
    const int ym = (r.top + r.bottom) / 2;
    for (int k = 0; k < w / 2; ++k) {
        const int x = left ? r.left + k : r.right - 1 - k;
        const TPixelRun run = TPixelRun::InColumn(runs, x, ym);
        if (run.black && run.start < r.top - h / 2 && run.end > r.bottom + h / 2)
            return false;
    }
    int column[kMaxHeadColumns];
    for (int k = 0; k < w; ++k)
        column[k] = columnInk(runs, r.left + k, r.top, r.bottom);

    double f[7] = {};
    f[0] = double(w) / Wh;
    // Ink of the inner columns: a ring's two strokes, less a share of the line through a head on one.
    const int from = w / 8, to = w - w / 8, half = w / 2;
    int inner = 0, firstHalf = 0;
    for (int k = from; k < to; ++k) {
        inner += column[k];
        firstHalf += k < half ? column[k] : 0;
    }
    const int secondHalf = inner - firstHalf;
    int reduced = inner;
    if (onLine && metrics.stave) {
        const int t = (metrics.stave->lineThickness + 3) / 5;
        reduced = std::max(0, inner - (to - from) * (t / 2));
    }
    f[1] = double((reduced + (to - from) / 2) / (to - from)) / h;
    const int nFirst = half - from, nSecond = to - half;
    const int meanFirst = nFirst > 0 ? firstHalf / nFirst : 0,
              meanSecond = nSecond > 0 ? secondHalf / nSecond : 0;
    f[2] = meanFirst > 0 && meanSecond > 0
               ? double(std::min(meanFirst, meanSecond)) / std::max(meanFirst, meanSecond)
               : 0.0;
    f[3] = double(openness(runs, r, left)) / h;

    double score = 0.0;
    if (!HollowOutlinePasses({f[0], f[1], f[2], f[3]}, score) || w < 4)
        return false;
    TInteriorTrace trace(runs, r);
    if (!trace.TraceLower())
        return false;
    if (onLine)
        trace.TraceUpper();
    f[4] = trace.Closure(onLine);
    f[5] = trace.UpperBoundary(onLine);
    f[6] = trace.LowerBoundary();
    if (!HollowInteriorPasses(f, score))
        return false;
    slot.kind = kHeadHollow;
    slot.score = score;
    return true;
}

namespace {

bool filledHeadShape(TLocNote& slot, const CRunLengthImage& runs, const TStaveContext& metrics)
{
    const TRect32 r = slot.rect;
    const int w = r.right - r.left, h = r.bottom - r.top, Wf = metrics.first.mean, H = metrics.height;
    if (w <= 1 || h <= 1 || Wf <= 1 || w > kMaxHeadColumns || !insidePage(runs, r))
        return false;
    const bool left = slot.leftOfStem != 0;
    int column[kMaxHeadColumns];
    for (int k = 0; k < w; ++k)
        column[k] = columnInk(runs, r.left + k, r.top, r.bottom);

    // Nearly solid inside: a filled head whatever its outline. The inner area needs a column (a head of
    // three columns or fewer has none and goes on to the features).
    int solid = 0;
    for (int k = 1; k <= w - 3; ++k)
        solid += column[k];
    const int area = (w - 3) * h;
    if (area > 0 && solid > kSolidShare * area) {
        slot.kind = kHeadFilled;
        slot.score = 1.0;
        return true;
    }
    if (solid < area / 2 || w < 3 * h / 4 || w < H / 6)
        return false;

    double f[7] = {};
    f[0] = double(w) / (w < H / 4 ? H / 4 - w + Wf - 1 : Wf);

    // Columns growing toward the centre from both edges.
    const int c = w / 2;
    int steps = 0;
    for (int k = 0; k < c; ++k)
        steps += column[k + 1] > column[k] ? 1 : column[k + 1] < column[k] ? -1 : 0;
    for (int k = w - 1; k > c; --k)
        steps += column[k - 1] > column[k] ? 1 : column[k - 1] < column[k] ? -1 : 0;
    f[1] = double(steps) / w;

    // Rows widening down to the turning row and narrowing after it (the oval's tilt puts the turn high for
    // a head right of the stem, low for one left of it).
    const int trim = (h + 5) / 8;
    const int top = r.top + trim, bottom = r.bottom - trim, inner = bottom - top;
    const int turn = left ? bottom - 3 * (inner + 2) / 8 : top + 3 * (inner + 2) / 8;
    const int middle = (top + bottom + 1) / 2;
    int good = 0, wrong = 0;
    for (int y = top + 1, above = rowInk(runs, top, r.left, r.right); y <= bottom - 1; ++y) {
        const int here = rowInk(runs, y, r.left, r.right);
        const int change = here - above;
        above = here;
        if (change == 0)
            continue;
        if ((change > 0) == (y < turn))
            ++good;
        else if (y < std::min(middle, turn) || y > std::max(middle, turn))
            ++wrong;
    }
    if (wrong < 3)
        good += 3 - wrong;
    f[2] = double(good - 2 * wrong) / h;

    const int q = w / 4;
    int band = 0;
    for (int x = r.left + q; x <= r.right - q; ++x)
        band += columnInk(runs, x, r.top, r.bottom);
    f[3] = double(band) / (double(r.right - r.left - 2 * q + 1) * h);
    f[4] = BoxInkShare(runs, {r.left + q, r.top + 2 * (h / 8), r.right - q, r.bottom - 2 * (h / 8) - 1});

    // Tall strokes rising steeply inside the head's surroundings (a stem or barline, not a head), and rows
    // split into more than two white runs.
    TRect32 region{r.left - w / 8, r.top - h / 2, r.right + w / 8, r.bottom + h / 2};
    runs.ClampRect32ToPage(region);
    const int regionWidth = std::max(0, region.right - region.left);
    const int tall = (7 * (region.bottom - region.top) + 4) / 8;
    int regionInk[kMaxHeadColumns + 2 * (kMaxHeadColumns / 8)];
    for (int i = 0; i < regionWidth; ++i)
        regionInk[i] = columnInk(runs, region.left + i, region.top, region.bottom);
    int strokes = 0;
    const int walkFrom = (w + 2) / 4 + 1, walkTo = regionWidth - (w + 2) / 4;
    for (int i = walkFrom; i < walkTo; ++i) {
        const bool risen = regionInk[i] >= tall && (i == walkFrom || regionInk[i - 1] < tall);
        if (risen && i >= 2 && i + 1 < regionWidth &&
            (regionInk[i - 2] + regionInk[i - 1]) / 2 + h / 2 < (regionInk[i] + regionInk[i + 1]) / 2)
            strokes += 2;
    }
    for (int y = r.top; y < r.bottom; ++y) {
        int whites = 0;
        for (int x = r.left; x < r.right;) {
            const TPixelRun run = TPixelRun::InRow(runs, x, y);
            // A one-pixel hole inside the head is scan noise, not a gap between two strokes.
            const bool pinhole = run.end - run.start == 1 && run.start > r.left && run.end < r.right;
            whites += run.black || pinhole ? 0 : 1;
            x = std::max(run.end, x + 1);
        }
        strokes += whites > 2 ? 1 : 0;
    }
    f[5] = strokes;

    // The stem side: rows whose ink does not reach the stem, and columns by the stem whose run through
    // the middle row stays well inside the head (a gap or a hole there).
    int defects = 0;
    const int sx = left ? r.right - 1 - q : r.left + q;
    for (int y = r.top; y < r.bottom; ++y) {
        const TPixelRun run = TPixelRun::InRow(runs, sx, y);
        if (!run.black || (left ? run.end < r.right - 1 : run.start > r.left + 2))
            ++defects;
    }
    const int middleRow = (region.top + region.bottom + 1) / 2, margin = (h + 4) / 8;
    for (int x = left ? r.right - q : r.left; x <= (left ? r.right : r.left + q); ++x) {
        if (x >= runs.GetInfo().width)
            continue;
        const TPixelRun run = TPixelRun::InColumn(runs, x, middleRow);
        if (run.start > r.top + margin && run.end < r.bottom - margin)
            defects += 2;
    }
    f[6] = double(defects) / h;

    double score = 0.0;
    if (!FilledShapePasses(f, score))
        return false;
    slot.kind = kHeadFilled;
    slot.score = score;
    return true;
}

// A white speck that pierced the head leaves a hole less than half the head's height across, where a
// half note's hollow reaches most of it: the head is read again with such holes filled, over its
// surroundings the shape test reads. A candidate narrower than three quarters of a filled head, or less
// than half ink, is none whatever its holes.
bool speckedFilledHead(TLocNote& slot, const CRunLengthImage& runs, const TStaveContext& metrics)
{
    const TRect32 r = slot.rect;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (4 * w < 3 * metrics.first.mean || 2 * BoxInkShare(runs, r) < 1.0)
        return false;
    const CHeadPatch patch(
        runs, {r.left - w / 8 - 2, r.top - h / 2 - 2, r.right + w / 8 + 2, r.bottom + h / 2 + 2}, r, h / 2);
    if (patch.Filled() == 0)
        return false;
    TLocNote local = slot;
    local.rect = {r.left - patch.Left(), r.top - patch.Top(), r.right - patch.Left(), r.bottom - patch.Top()};
    if (!filledHeadShape(local, patch.Runs(), metrics))
        return false;
    slot.kind = local.kind;
    slot.score = local.score;
    return true;
}

} // namespace

bool TestFilledHead(TLocNote& slot, const CRunLengthImage& runs, const TStaveContext& metrics)
{
    return filledHeadShape(slot, runs, metrics) || speckedFilledHead(slot, runs, metrics);
}

bool TLocNote::Build(const CRunLengthImage& runs, bool left, int code, const TRect32& candidate,
                     const TRect32& stemRect, const TStaveContext& metrics)
{
    valid = 0;
    kind = 0;
    score = 0.0;
    leftOfStem = left ? 1 : 0;
    position = code;
    rect = candidate;
    if (!insidePage(runs, candidate))
        return false;
    const int width = candidate.right - candidate.left, height = candidate.bottom - candidate.top;
    // The profile runs from the stem edge outward over the candidate and 3/4 of its width beyond, as far
    // as the page goes.
    const int edge = left ? stemRect.left : stemRect.right;
    const int pageWidth = runs.GetInfo().width;
    if (edge < 0 || edge > pageWidth)
        return false;
    const int n = std::min({width + 3 * width / 4, left ? edge : pageWidth - edge, kMaxHeadColumns});
    if (n <= 0)
        return false;
    // On a ledger line the ring's profile leaves out the line's own ink: the line's ends reaching on past
    // the head would otherwise widen the ring. A staff line runs on through every column alike.
    const bool ledger = (code & 1) == 0 && (code < 128 || code > 136);
    const int line = ledger && metrics.stave ? (metrics.stave->lineThickness + 3) / 5 : 0;
    int profile[kMaxHeadColumns], ring[kMaxHeadColumns];
    for (int i = 0; i < n; ++i) {
        profile[i] = columnInk(runs, left ? edge - 1 - i : edge + i, candidate.top, candidate.bottom);
        ring[i] = std::max(0, profile[i] - line);
        if (i > 0) {
            profile[i] = (profile[i] + profile[i - 1]) / 2;
            ring[i] = (ring[i] + ring[i - 1]) / 2;
        }
    }
    const int wf = filledWidth(profile, n, height, metrics.first.mean);
    const int wh = hollowWidth(ring, n, metrics.second.mean);
    const auto usable = [&](int w) { return w > width / 2 && w <= (3 * width - 1) / 2 + 1; };
    const auto tryAs = [&](int w, bool hollow) {
        rect = left ? TRect32{edge - w, candidate.top, edge, candidate.bottom}
                    : TRect32{edge, candidate.top, edge + w, candidate.bottom};
        return hollow ? TestHollowHead(*this, runs, metrics) : TestFilledHead(*this, runs, metrics);
    };
    if ((usable(wh) && tryAs(wh, true)) || tryAs(usable(wf) ? wf : wh, false) ||
        (wh - wf > height / 6 && tryAs(wf, true))) {
        valid = 1;
        return true;
    }
    rect = candidate;
    return false;
}
