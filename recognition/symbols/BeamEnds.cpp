/*
 * Each stem end is traced to the right and to the left, and every trace passes through one shared
 * column buffer: TraceBeamEdge fills it, then MeasureBeamThickness and FitBeamSlope read it and
 * may shorten the column count. That order must hold, and the next trace overwrites the buffer. A
 * trace long enough also adds its thickness to the context's running mean, which later
 * measurements read back. Until FindBeamEnds has finished, the sign of a line's thickness tells
 * which edge was followed: positive for the top, negative for the bottom. The last loop there
 * turns the lines into top edge, positive thickness and left-to-right ends.
 */
#include "recognition/symbols/BeamEnds.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Slopes of two traces of one beam differ by less than this.
constexpr double kSlopesAgree = 0.9;
// A trace shorter than this fits no slope.
constexpr int kFitColumns = 17;

int roundToInt(double v)
{
    return int(std::lround(v));
}

} // namespace

int TLocBeamLine::YAt(int x) const
{
    // Rounding is to the nearest row, halves away from zero: with y1 100 and slope 0.25, ten
    // columns on gives 103.
    return y1 + roundToInt((x - x1) * slope);
}

void TLocBeamLine::SlopeFromEnds()
{
    // With both ends in one column the division has no meaning, so the slope keeps its earlier
    // value.
    if (x2 != x1)
        slope = double(y2 - y1) / double(x2 - x1);
}

TBeamTracer::TBeamTracer(const CRunLengthImage& runs, TStaveContext& context) : m_runs(runs), m_context(context)
{
    m_width = runs.GetInfo().width;
    m_height = runs.GetInfo().height;
    m_H = std::max(context.height, 0);
    if (const TStaveRecord* stave = context.stave) {
        m_space = stave->lineDistance;
        const int slices = stave->ValidSliceCount();
        // The line count is read at the middle slice; without a valid slice the default of five
        // lines stays.
        if (slices > 0)
            m_lines = std::max(TStaveRecord::ValidLineCount(stave->slices[slices / 2]), 1);
        // The record may hold the sum over the lines.
        m_lineThickness = stave->lineThickness > m_space / 2 && m_lines > 0 ? stave->lineThickness / m_lines
                                                                           : stave->lineThickness;
        m_lineThickness = std::max(m_lineThickness, 1);
    }
    // Half and quarter of a space, rounded to nearest. From four lines up they come from the stave
    // height: height 80 with 5 lines gives 84 / 8 = 10 and 88 / 16 = 5. With fewer lines the
    // recorded line distance is used, which also avoids dividing by zero at one line.
    const int L = m_lines;
    m_hs = L < 4 ? (m_space + 1) / 2 : (m_H + L - 1) / (2 * L - 2);
    m_qs = L < 4 ? (m_space + 2) / 4 : (m_H + 2 * L - 2) / (4 * L - 4);
    m_hs = std::max(m_hs, 1);
    m_qs = std::max(m_qs, 1);
    const int thin = (3 * m_lineThickness + 5) / 10;
    // The least run length accepted as beam. It is fixed here from the mean at construction, while
    // MeasureBeamThickness reads the mean afresh at each call.
    m_g = std::max({(context.third.mean + 1) / 2, m_qs, thin, 1});
    m_speck = std::max((9 * m_space + 10) / 20, 1);
    // Without a work buffer the tracer still constructs: the null trace makes TraceBeamEdge return
    // 0 and TraceSide then reports no beam.
    try {
        m_trace = context.GetWorkBuffer(4);
        m_capacity = m_width;
    } catch (...) {
        m_trace = nullptr;
        m_capacity = 0;
    }
}

bool TBeamTracer::black(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    // FindRunInColumn returns 0 for a black row and nonzero for a white one; either way a and b
    // receive the run holding the row, b being exclusive. The whole class relies on this.
    int a = 0, b = 0;
    return m_runs.FindRunInColumn(x, y, a, b) == 0;
}

bool TBeamTracer::speckBeyond(int x, int start, int end, bool downward) const
{
    // The row just past the run in the trace's direction; it has to be white and on the page to be
    // a speck.
    const int y = downward ? end : start - 1;
    int a = 0, b = 0;
    if (y < 0 || y >= m_height || m_runs.FindRunInColumn(x, y, a, b) == 0)
        return false;
    // The white run must be one row high and must not touch the page border, since black has to
    // follow it.
    return end - start > m_lineThickness && b - a == 1 && (downward ? b < m_height : a > 0) &&
           !(end - start <= m_lineThickness + 1 && holdsStaffLine(x, start, end));
}

// The record's thickness is a mean over the page and a line may print a row thicker at places: there
// the run is told by the rows the stave's lines pass at that column.
bool TBeamTracer::holdsStaffLine(int x, int start, int end) const
{
    if (!m_context.stave)
        return false;
    TStaveSlice slice;
    slice.x = x;
    GetStaveSliceAtX(slice, *m_context.stave);
    const int lines = TStaveRecord::ValidLineCount(slice);
    for (int k = 0; k < lines; ++k)
        if (slice.lineY[k] >= start && slice.lineY[k] < end)
            return true;
    return false;
}

int TBeamTracer::edgeNear(int x, int y, bool downward) const
{
    int a = 0, b = 0;
    // Probing one row inside the beam catches an edge at y - 1, y or y + 1 with a single lookup.
    // The run's real edge is then compared with y.
    if (x < 0 || x >= m_width || m_runs.FindRunInColumn(x, downward ? y + 1 : y - 1, a, b) != 0 ||
        b - a < m_g)
        return -1;
    const int edge = downward ? a : b - 1;
    return std::abs(edge - y) <= 1 ? edge : -1;
}

bool TBeamTracer::inkWithin(int x, int y, int depth, bool downward) const
{
    int a = 0, b = 0;
    if (x < 0 || x >= m_width || y < 0 || y >= m_height)
        return false;
    if (m_runs.FindRunInColumn(x, y, a, b) != 0) {
        // The first black row past the paper at y, within the depth.
        const int next = downward ? b : a - 1;
        // Tracing downward from y 100 with depth 10, ink may begin at row 109 at the latest.
        if (next < 0 || next >= m_height || (downward ? next >= y + depth : next <= y - depth))
            return false;
        m_runs.FindRunInColumn(x, next, a, b);
    }
    // A run as long as a space or longer is taken for a stroke crossing the column, and a stave
    // line does not count as beam ink either.
    return b - a < m_space && !(b - a <= m_lineThickness + 1 && holdsStaffLine(x, a, b));
}

bool TBeamTracer::leavesOutward(int n, int found, bool downward) const
{
    // The length test keeps both lookback indices inside the trace; shorter traces are never
    // judged.
    const int h = std::max(m_space / 2, 2);
    if (n <= 2 * h + 1)
        return false;
    const int near = m_trace[n - 1 - h], far = m_trace[n - 1 - 2 * h];
    // The line through two points h and 2h columns behind the last one is carried h + 1 columns
    // on, to the column being judged. The latest columns are left out so that a slow climb cannot
    // bend its own reference. With h 10, far 102 and near 100, the expected row is 98; at a
    // quarter space of 5 a downward trace rejects row 91 but accepts 92.
    const int expected = near + roundToInt(double(near - far) * (h + 1) / h);
    return (downward ? expected - found : found - expected) > m_qs + 1;
}

int TBeamTracer::TraceBeamEdge(int x0, int y0, int dx, bool downward)
{
    if (!m_trace || m_capacity <= 0 || x0 < 0 || x0 >= m_width || y0 < 0 || y0 >= m_height)
        return 0;
    int a = 0, b = 0;
    // A black start row is recorded as it stands, even in the middle of a run such as the stem
    // itself. Entry 0 is therefore not a measured edge, and the later passes start at entry 1 or
    // 2.
    int edge = y0;
    if (m_runs.FindRunInColumn(x0, y0, a, b) != 0) {
        // A white start: the nearer border of the white stretch around it.
        if (y0 - a < b - 1 - y0 && a > 0)
            edge = a - 1;
        else if (b < m_height)
            edge = b;
        else if (a > 0)
            edge = a - 1;
        else
            return 0;
    }
    int n = 0;
    m_trace[n++] = std::int16_t(edge);
    int previousStep = 0;
    // The capacity test keeps the writes inside the buffer. The first column that cannot be
    // followed or bridged ends the trace, and what was recorded before it is kept.
    for (int x = x0 + dx; x >= 0 && x < m_width && n < m_capacity; x += dx) {
        int found = -1;
        int y = edge;
        // The first attempt may step over one thin run; the second takes whatever run it meets,
        // thick or thin.
        for (int attempt = 0; attempt < 2 && found < 0; ++attempt) {
            const bool white = m_runs.FindRunInColumn(x, y, a, b) != 0;
            int start = a, end = b; // the black run met
            if (white) {
                if (downward) {
                    if (b >= m_height)
                        break;
                    m_runs.FindRunInColumn(x, b, start, end);
                } else {
                    if (a <= 0)
                        break;
                    m_runs.FindRunInColumn(x, a - 1, start, end);
                }
            }
            // A thin stroke (a staff line) is passed over: the next black run beyond the white after it.
            // Once the trace follows the beam, a run at its edge row thicker than a staff line with one
            // white row beyond it is the beam cut by a speck of white: its edge stays.
            const bool thin = end - start < m_g && attempt == 0;
            const bool speck = thin && !white && n >= 2 && speckBeyond(x, start, end, downward);
            if (thin && !speck) {
                y = downward ? end : start - 1;
                if (y < 0 || y >= m_height)
                    break;
                if (m_runs.FindRunInColumn(x, y, a, b) == 0)
                    break;
                y = downward ? b : a - 1;
                if (y < 0 || y >= m_height)
                    break;
                continue;
            }
            // The outer edge is followed: the top row of the run when tracing downward, its bottom
            // row when tracing upward.
            found = downward ? start : end - 1;
        }
        const int step = found - edge;
        const bool markOn = found >= 0 && leavesOutward(n, found, downward);
        // A column fails when no run is found, when the edge jumps by more than half a space, or
        // when its step changes that much from the previous step. The change is not tested at the
        // first column, because entry 0 may lie anywhere in the stem.
        if (found < 0 || found >= m_height || std::abs(step) > m_hs || markOn ||
            (n >= 2 && std::abs(step - previousStep) > m_hs)) {
            // A white speck bit the edge away: back to the last column on the edge's line (the trace may
            // have stepped into the notch), the edge comes back on the slope so far within a speck's width.
            int last = n - 1;
            // Goes back past recent steps of more than one row, by at most a speck's width. If the
            // bridge fails, these columns still count, since n is left alone.
            while (last > 1 && n - 1 - last < m_speck && std::abs(m_trace[last] - m_trace[last - 1]) > 1)
                --last;
            // Only a trace that followed a space of beam bridges a notch: a sign's stroke ends sooner.
            if (last < std::max(m_space, 2))
                break;
            // The test above guarantees at least two columns here, so the division is defined. The
            // slope comes from at most the last 16.
            const int back = std::min(last, 16);
            const double slope = double(m_trace[last] - m_trace[last - back]) / back;
            const auto along = [&](int j) { return m_trace[last] + roundToInt(slope * j); };
            // A beam's edge runs straight up to the notch, where a head's bends.
            bool straight = true;
            for (int j = -back; j < 0 && straight; ++j)
                straight = std::abs(m_trace[last + j] - along(j)) <= 1;
            if (!straight)
                break;
            // Past the column that failed (the trace moves on), within a speck's width; the speck leaves
            // some of the beam in every column it bites, where a gap between two signs leaves none.
            int resumed = -1, skipped = 1;
            for (; skipped <= m_speck + 1 && resumed < 0; ++skipped) {
                const int column = x0 + (last + skipped) * dx;
                // Columns up to and including the failed one are checked for ink but cannot be
                // where the edge resumes; otherwise the trace could return to the column it just
                // rejected.
                if (last + skipped > n)
                    resumed = edgeNear(column, along(skipped), downward);
                if (resumed < 0 && !inkWithin(column, along(skipped), m_hs, downward))
                    break;
            }
            // Nothing has been written so far, so giving up here leaves the trace as it was. On
            // success the loop's increment has already put skipped one past the column found.
            if (resumed < 0 || last + skipped >= m_capacity)
                break;
            // Fills the notch along the slope so the trace has no holes. With last 40 and the edge
            // found 4 columns on, skipped is 5: entries 41 to 43 are computed, entry 44 takes the
            // real edge and n becomes 45.
            for (int j = 1; j < skipped - 1; ++j)
                m_trace[last + j] = std::int16_t(along(j));
            n = last + skipped - 1;
            previousStep = resumed - m_trace[n - 1];
            edge = resumed;
            m_trace[n++] = std::int16_t(edge);
            // Moves x to the column just recorded, so the loop goes on with the one after it and x
            // stays in step with n.
            x = x0 + (n - 1) * dx;
            continue;
        }
        previousStep = step;
        edge = found;
        m_trace[n++] = std::int16_t(edge);
    }
    return n;
}

bool TBeamTracer::MeasureBeamThickness(TLocBeamLine& line, int x0, int dx, int& count)
{
    // The running mean is the unit for the classes: a run of class k is about k beams thick.
    const int T0 = std::max(m_context.third.mean, 1);
    const int m = std::min(4, (m_lineThickness + 3) / 5);
    std::int64_t sums[5] = {};
    int columns[5] = {};
    int misses = 0, missRun = 0;
    // The run at column k of the trace (0 where a bridged notch left its row white) and its class.
    const auto measure = [&](int k, int& len) {
        const int x = x0 + k * dx, y = m_trace[k];
        int a = 0, b = 0;
        len = 0;
        if (m_runs.FindRunInColumn(x, y, a, b) != 0)
            return 0;
        // A sliver of black parted from the next run below by one or two white rows is measured
        // together with that run, white rows included. With line thickness 7, m is 2 and slivers
        // of one or two rows qualify.
        if (b - a < (3 * m + 1) / 2 && b < m_height) {
            int c = 0, d = 0;
            m_runs.FindRunInColumn(x, b, c, d);
            if (d - c < 3 && d < m_height) {
                int e = 0, f = 0;
                m_runs.FindRunInColumn(x, d, e, f);
                b = f;
            }
        }
        len = b - a;
        if (len < m_g)
            return 0;
        // A run a little short of the mean still counts as one beam: with a mean of 12, lengths 7
        // to 11 pass if they also reach m_g.
        if (len < T0)
            return (len + T0 / 3 + 1) / T0 == 1 ? 1 : 0;
        // With a mean of 12, lengths 12 to 20 give class 1, 21 to 35 class 2, 36 to 50 class 3 and
        // 51 to 65 class 4. Longer runs have no class and count as misses.
        const int cls = (3 * T0 + 4 * len) / (5 * T0);
        return cls < 1 || cls > 4 ? 0 : cls;
    };
    // A white speck bites a notch into the beam: its columns are thinner than a beam for at most a speck's
    // width, the edge running straight on over them, and the beam runs on after them.
    const auto notchEnd = [&](int k) {
        int len = 0;
        for (int j = k; j < std::min(count, k + m_speck + 2); ++j) {
            if (std::abs(m_trace[j] - m_trace[j - 1]) > 1)
                break;
            if (measure(j, len) != 0)
                return j;
            // A run at least as thick as a beam that fits no class is no notch, so the search
            // stops.
            if (len >= T0)
                break;
        }
        return 0;
    };
    int n = count;
    for (int k = 1; k < n; ++k) {
        int len = 0;
        const int cls = measure(k, len);
        if (cls) {
            sums[cls] += len;
            ++columns[cls];
            missRun = 0;
            continue;
        }
        // Only the first miss after a good column can open a notch; a miss run already under way
        // is not excused later. A result of 0 means no notch, which no real column can return
        // because k is above 1.
        if (len < T0 && missRun == 0 && k > 1) {
            if (const int end = notchEnd(k); end > 0) {
                // The loop's increment lands on the notch's end column, which is then measured and
                // counted as usual.
                k = end - 1;
                continue;
            }
        }
        ++misses;
        // Three misses in a row end the beam. The trace is cut at this column and the three count
        // as a single miss, so a plain beam end does not spoil the ratio below.
        if (++missRun == 3) {
            n = k + 1;
            misses -= 2;
            break;
        }
    }
    // One miss is allowed per full 16 columns: 40 columns bear two, while a trace under 16 bears
    // none.
    if (misses > n / 16)
        return false;
    // The lowest class seen in at least five columns wins, even if a higher class has more. The
    // mean is then brought down to one beam: class 2 with a mean of 25 gives (25 + 1) / 2 = 13.
    for (int k = 1; k <= 4; ++k)
        if (columns[k] >= 5) {
            line.thicknessClass = k;
            line.thickness = int((sums[k] + columns[k] / 2) / columns[k]);
            if (k > 1)
                line.thickness = std::max(1, (line.thickness + k / 2) / k);
            count = n;
            return true;
        }
    return false;
}

void TBeamTracer::FitLine(int x0, int dx, int n, const std::int16_t* ys, double& slope, double& intercept)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        // Page columns are used, not offsets, so the intercept is the row at page column 0
        // whichever way the trace ran.
        const double x = double(x0) + double(i) * dx, y = ys[i];
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double d = n * sxx - sx * sx;
    if (std::fabs(d) < 0.000001) {
        slope = intercept = 0;
        return;
    }
    slope = (n * sxy - sx * sy) / d;
    intercept = (sy - slope * sx) / n;
}

void TBeamTracer::FitBeamSlope(TLocBeamLine& line, int x0, int dx, int& count) const
{
    // A trace too short to fit stays a level line at its first row and its count is not cut.
    line.slope = 0;
    line.intercept = m_trace[0];
    const int n = count;
    if (n < kFitColumns)
        return;
    double first = 0, lowest = 0, highest = 0, slopes = 0, intercepts = 0;
    int accepted = 0, rejected = 0, keep = n;
    // Windows of five columns, two apart, are fitted separately and averaged, so a local bump
    // spoils a few windows and not the whole line. The first two columns, next to the stem, are
    // left out.
    for (int i = 2; i + 5 <= n; i += 2) {
        double s = 0, c = 0;
        FitLine(x0 + i * dx, dx, 5, m_trace + i, s, c);
        if (accepted == 0) {
            first = lowest = highest = s;
        } else if (std::fabs(s - first) > 1.0 || std::fabs(s - lowest) > 1.0 || std::fabs(s - highest) > 1.0) {
            // A window whose slope strays by more than 1 from the first, lowest or highest
            // accepted one is ignored. Three in a row mean the edge has turned away, and the trace
            // is cut shortly after the third.
            if (++rejected == 3) {
                keep = std::min(n, i + 8);
                break;
            }
            continue;
        }
        rejected = 0;
        ++accepted;
        slopes += s;
        intercepts += c;
        lowest = std::min(lowest, s);
        highest = std::max(highest, s);
    }
    if (accepted == 0)
        return;
    line.slope = slopes / accepted;
    line.intercept = intercepts / accepted;
    const int tolerance = (m_context.third.mean + 1) / 2;
    // Drops up to five columns at the far end that lie off the fitted slope, measured from the
    // first row, so the end point does not sit on a stray edge.
    for (int dropped = 0; dropped < 5 && keep > 1; ++dropped) {
        const int i = keep - 1;
        const int expected = m_trace[0] + roundToInt(i * dx * line.slope);
        if (std::abs(m_trace[i] - expected) <= tolerance)
            break;
        --keep;
    }
    count = keep;
}

bool TBeamTracer::TraceSide(TLocBeamLine& line, int x, int y, int xLimit, int yLimit)
{
    line = TLocBeamLine();
    const int dx = xLimit > x ? 1 : -1;
    const bool downward = yLimit > y;
    const int least = m_H / 3;
    int n = TraceBeamEdge(x, y, dx, downward);
    // The minimum length, a third of the stave height, is tested again after each step because
    // each may shorten the trace.
    if (n < least || n < 2)
        return false;
    if (!MeasureBeamThickness(line, x, dx, n) || n < least)
        return false;
    FitBeamSlope(line, x, dx, n);
    if (n < least)
        return false;
    // Short traces do not feed the running mean. With five lines and height 80 a trace must exceed
    // 40 columns, about two spaces.
    const int span = m_lines >= 3 ? m_H / ((m_lines - 1) / 2) : 2 * m_space;
    if (n > span)
        m_context.AddThirdSampleRanked(line.thickness, line.thicknessClass);
    line.x1 = x;
    line.y1 = m_trace[0];
    line.x2 = x + (n - 1) * dx;
    // The far end is the mean of the fitted and the traced row: with y1 100, a fitted rise of 4
    // and a traced row of 106 it becomes 105.
    line.y2 = (roundToInt((n - 1) * line.slope * dx) + m_trace[n - 1] + line.y1 + 1) / 2;
    if (!downward)
        line.thickness = -line.thickness;
    line.found = 1;
    return true;
}

bool TBeamTracer::MergeBeamSides(TLocBeamLine& out, const TLocBeamLine& left, const TLocBeamLine& right)
{
    if (!left.found && !right.found)
        return false;
    if (!left.found || !right.found) {
        out = left.found ? left : right;
        return true;
    }
    // On disagreement the output is left untouched.
    if (std::fabs(left.slope - right.slope) >= kSlopesAgree)
        return false;
    const double wl = std::abs(left.x2 - left.x1), wr = std::abs(right.x2 - right.x1);
    // The longer side weighs more: lengths 30 and 10 give 0.75 and 0.25. Two sides of no length
    // share evenly.
    const double w = wl + wr > 0 ? wl / (wl + wr) : 0.5;
    out = left;
    out.slope = w * left.slope + (1 - w) * right.slope;
    out.intercept = w * left.intercept + (1 - w) * right.intercept;
    // The end points are joined only when the sides run away from each other along the same kind
    // of edge. Otherwise the left side's ends and thickness stay, with the averaged slope.
    const bool outward = left.x2 < left.x1 && right.x2 > right.x1;
    if (outward && (left.thickness < 0) == (right.thickness < 0)) {
        out.x1 = left.x2;
        out.y1 = left.y2;
        out.x2 = right.x2;
        out.y2 = right.y2;
        // The added unit follows the sign, so both directions round alike: 9 and 10 give 10, -9
        // and -10 give -10.
        out.thickness = (left.thickness + right.thickness + (left.thickness < 0 ? -1 : 1)) / 2;
        out.thicknessClass = std::max(left.thicknessClass, right.thicknessClass);
    }
    out.found = 1;
    return true;
}

bool TBeamTracer::FindStemGap(const TRect32& stem, bool strictOnly, int from, int to, int& first,
                              int& last) const
{
    first = last = -1;
    const int direction = to >= from ? 1 : -1;
    const int middle = (stem.left + stem.right + 1) / 2;
    for (int pass = 0; pass < (strictOnly ? 1 : 2); ++pass) {
        bool seenBlack = false;
        int gapStart = -1, gapRows = 0;
        for (int y = from + direction; direction > 0 ? y <= to : y >= to; y += direction) {
            if (y < 0 || y >= m_height)
                break;
            bool gapRow = false;
            if (pass == 0) {
                int a = 0, b = 0;
                // A row is white in the strict pass when one white run covers the stem's full
                // width; the relaxed pass looks at the middle column alone.
                gapRow = m_runs.FindRunInRow(stem.left, y, a, b) != 0 && b > stem.right;
            } else {
                gapRow = !black(middle, y);
            }
            if (gapRow) {
                if (seenBlack) {
                    if (gapRows == 0)
                        gapStart = y;
                    ++gapRows;
                }
                continue;
            }
            if (gapRows > 1) {
                // The rows are returned in scan order: scanning upward over a gap of rows 50 to 53
                // gives first 53 and last 50. A caller can therefore resume from last in the same
                // direction.
                first = std::min(gapStart, y - direction);
                last = std::max(gapStart, y - direction);
                if (direction < 0)
                    std::swap(first, last);
                return true;
            }
            seenBlack = true;
            gapRows = 0;
        }
    }
    return false;
}

bool TBeamTracer::traceEnd(TLocBeamLine& out, const CLocStem& stem, int y, int reach, bool top)
{
    const TRect32& s = stem.stem;
    const int wf = std::max(m_context.first.mean, 1);
    // TraceSide takes nothing but directions from these limits. The trace itself ends at the page
    // border or where the edge is lost.
    const int xr = std::min(m_width, s.right + wf), xl = std::max(0, s.left - wf);
    const int yLimit = top ? y + reach : y - reach;
    TLocBeamLine right, left;
    TraceSide(right, s.right, y, xr, yLimit);
    TraceSide(left, s.left, y, xl, yLimit);
    return MergeBeamSides(out, left, right);
}

bool TBeamTracer::FindBeamEnds(CLocStem& stem)
{
    TRect32& s = stem.stem;
    stem.beamLines[0] = stem.beamLines[1] = TLocBeamLine();
    if (s.bottom <= s.top || s.right < s.left || m_H <= 0)
        return false;
    const int reach = (s.bottom - s.top) * 3 / 4;
    const int t0 = std::max(0, s.top), b0 = std::min(m_height - 1, s.bottom);
    bool any = false;
    for (const bool top : {true, false}) {
        TLocBeamLine& line = stem.beamLines[top ? 0 : 1];
        if (traceEnd(line, stem, top ? t0 : b0, reach, top)) {
            any = true;
            continue;
        }
        // A detached fragment beyond the beam: the stem begins after the gap. The fragment may hold gaps
        // of its own (a tuplet's number under a beam, a staff line between them), so each gap within the
        // end's third is tried in turn toward the stem.
        int first = 0, last = 0;
        // Restarting from the gap's last row puts the next scan on the black row after it, so each
        // turn moves further along the stem.
        for (int from = top ? s.top : s.bottom;
             FindStemGap(s, true, from, top ? s.bottom : s.top, first, last); from = last) {
            const int r = top ? last : first;
            const int d = top ? r - s.top : s.bottom - r;
            if (d >= (s.bottom - s.top) / 3)
                break;
            // A gap ending less than four rows from the stem's end is not tried, but the search
            // continues beyond it.
            if (d >= 4 && traceEnd(line, stem, r, reach, top)) {
                (top ? s.top : s.bottom) = r;
                any = true;
                break;
            }
            line = TLocBeamLine();
        }
    }
    for (TLocBeamLine& line : stem.beamLines) {
        if (!line.found)
            continue;
        if (line.x1 > line.x2) {
            std::swap(line.x1, line.x2);
            std::swap(line.y1, line.y2);
        }
        if (line.thickness < 0) {
            // A line traced along its bottom edge is moved up by its thickness: row 200 with
            // thickness -12 becomes row 188 with thickness 12, stopping at row 0.
            line.y1 = std::max(0, line.y1 + line.thickness);
            line.y2 = std::max(0, line.y2 + line.thickness);
            line.thickness = -line.thickness;
        }
    }
    return any;
}
