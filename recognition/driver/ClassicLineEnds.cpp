// Classic staff finder, line ends: each line of a work stave is followed outward step by step, the ends
// of its lines are clustered, and an end is confirmed by the projection of the whole stave band in a
// window around it.
#include "recognition/driver/PageRecognizer.h"

#include "host/QuestionSink.h"
#include "recognition/driver/WorkStaveLines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace vl::staff;

namespace {

// Marks a line that confirmation looked for and missed. Rows come from 16-bit window coordinates
// and never exceed 32767, so 65535 cannot collide with a real row in the int arrays that hold it.
constexpr int kNotFound = 65535;
// A line with at least this share of ink along the stave is a line that must go on where the stave does.
constexpr int kExtendInkedLinePercent = 50;

// Working copy of three consecutive words of the stave header: where a group of line ends lies,
// how many lines joined it, and the slot of the line that stands for it. Changes reach the stave
// only through writeCluster.
struct Cluster
{
    int x, count, slot;
};

Cluster readCluster(const TWorkStave& stave, int word)
{
    return Cluster{stave.w[word], stave.w[word + 1], stave.w[word + 2]};
}

void writeCluster(TWorkStave& stave, int word, const Cluster& c)
{
    stave.w[word] = std::int16_t(c.x);
    stave.w[word + 1] = std::int16_t(c.count);
    stave.w[word + 2] = std::int16_t(c.slot);
}

// Keeps a coordinate from wrapping when it is narrowed: 32760 + 320 = 33080 would turn into -32456
// as a 16-bit word, and here becomes 32767.
int clampTo16(int v)
{
    return std::clamp(v, -32768, 32767);
}

} // namespace

// One pass over the slots keeps the two outermost groups of line ends. With a unit of 4 the
// tolerance t is 3, so right ends 900, 902, 950, 901 in slots 0 to 3 give outer 950 with count 1
// and second 900 with count 3. A group keeps the x of the line that opened it; later members only
// raise the count.
void CPageRecognizer::ClusterLineEnds(TWorkStave& stave, int side)
{
    const int u = m_pageUnit;
    const int t = (u + 1) / 2 + 1;
    const bool right = side != 0;
    // The start values lie at the inner extreme of the side, with count 0, so that an ordinary
    // first line opens the outer group. A second group whose count is still 0 means there was
    // none, which ImproveEnds tests.
    Cluster outer{right ? 0 : 32767, 0, 0}, second = outer;
    for (int s = firstSlot(stave); s < endSlot(stave); ++s) {
        const std::int16_t* line = stave.Slot(s);
        const int x = right ? lastX(line) : firstX(line);
        if (std::abs(x - outer.x) < t) {
            ++outer.count;
            // On the left the slot moves on to the latest line that joins, while on the right it
            // stays with the line that opened the group.
            if (!right)
                outer.slot = s;
        } else if (std::abs(x - second.x) < t) {
            ++second.count;
            if (!right)
                second.slot = s;
        } else if (right ? x > outer.x + t : x < outer.x - t) {
            // A line farther out pushes the old outer group into second place, and whatever was
            // second is lost.
            second = outer;
            outer = Cluster{x, 1, s};
        } else if (right ? x > second.x + t : x < second.x - t) {
            second = Cluster{x, 1, s};
        }
    }
    writeCluster(stave, right ? kWsRight1 : kWsLeft1, outer);
    writeCluster(stave, right ? kWsRight2 : kWsLeft2, second);
}

// Looks for a continuation of the line's last point on its side, once through the rows upward and
// once downward, then picks the direction whose slope fits the line. Returns 1 with the new point,
// which lies more than dpi / 64 farther out than the old one, or 0 with newX and newY untouched.
// The line needs at least two points, since the slope is read from the outermost pair.
int CPageRecognizer::TraceLineStep(const std::int16_t* line, int side, int& newX, int& newY)
{
    const int u = m_pageUnit, dpi = m_dpi, s6 = m_dpiSixth, h = m_info.height;
    const bool right = side != 0;
    const int outward = right ? 1 : -1;
    const int f = firstWord(line), e = endWord(line);
    const int x = right ? line[e - 2] : line[f];
    const int y = right ? line[e - 1] : line[f + 1];
    // Rows searched in each direction, the line's own row included: 9 - 2 = 7 at 300 dpi.
    const int rows = std::max(dpi / 32 - dpi / 128, 1);
    struct Trace
    {
        int end, row;
        bool moved;
    };
    Trace traces[2];
    for (int d = 0; d < 2; ++d) {
        const int dir = d == 0 ? -1 : 1;
        Trace trace{x, y, false};
        // The end gained in one row is the starting place for the next, so a slanting line is
        // climbed like a staircase. Each row takes the first probe that gets farther.
        for (int k = 0; k < rows; ++k) {
            const int row = y + dir * k;
            if (row < 0 || row >= h)
                break;
            struct Probe
            {
                int at, minimum;
                bool bridged;
            };
            // The first probe starts two columns inside the end and accepts a short plain run. The
            // others start beyond it, so they can jump a gap, and in return ask for a much longer
            // run: at 300 dpi more than 25 columns against more than 4.
            const Probe probes[4] = {{trace.end - outward * 2, dpi / 64, false},
                                     {trace.end + outward * (dpi / 48), dpi / 12, true},
                                     {trace.end + outward * (dpi / 12), dpi / 12, true},
                                     {trace.end + outward * s6, s6, true}};
            for (const Probe& probe : probes) {
                int endX = 0;
                const int length = probe.bridged ? FindBridgedRunAt(row, probe.at, endX)
                                                 : FindRunLengthAt(row, probe.at, endX);
                if (length <= probe.minimum)
                    continue;
                const int start = endX - length;
                if (right ? endX > trace.end + dpi / 64 : start < trace.end - dpi / 64) {
                    trace.end = right ? endX : start;
                    trace.row = row;
                    trace.moved = true;
                    break;
                }
            }
        }
        traces[d] = trace;
    }
    if (!traces[0].moved && !traces[1].moved)
        return 0;
    const int s0 = right ? slope1024(line[e - 4], line[e - 3], line[e - 2], line[e - 1], 4095)
                         : slope1024(line[f], line[f + 1], line[f + 2], line[f + 3], 4095);
    bool acceptable[2];
    int reach[2];
    for (int d = 0; d < 2; ++d) {
        const Trace& t = traces[d];
        // Slopes are in 1024ths, so 3 rows over 120 columns give 25. A move of at most one unit is
        // too short to measure and gets the steep 4095 instead.
        const int s = std::abs(t.end - x) <= u ? 4095 : (t.row - y) * 1024 / (t.end - x);
        const int off = std::abs(s - s0);
        // A deviation below 15 is accepted at any reach, one below 63 only when the trace got
        // beyond 2 * s6. With s6 = 50 and a level line, the slope of 25 passes over 120 columns,
        // but 2 rows over 100 columns, slope 20, do not.
        acceptable[d] = t.moved && (off < 15 || (off < 63 && std::abs(t.end - x) > 2 * s6));
        reach[d] = outward * (t.end - x);
    }
    int winner;
    // Of two fitting traces the farther wins, and a tie goes downward. A single fitting trace must
    // also outreach the other one: if the badly sloped trace got as far or farther, the step is
    // refused.
    if (acceptable[0] && acceptable[1])
        winner = reach[0] > reach[1] ? 0 : 1;
    else if (acceptable[0] && reach[0] > reach[1])
        winner = 0;
    else if (acceptable[1] && reach[1] > reach[0])
        winner = 1;
    else
        return 0;
    newX = traces[winner].end;
    newY = traces[winner].row;
    return 1;
}

// Repeats TraceLineStep up to nine times for each line, each step starting from the point the last
// one stored. Points are pairs of words between the first and end words of the line, so the line
// grows by moving those bounds or is stretched by overwriting its outermost point.
void CPageRecognizer::TraceLineEnds(TWorkStave& stave, int side)
{
    const int u = m_pageUnit, dpi = m_dpi, s6 = m_dpiSixth;
    for (int s = firstSlot(stave); s < endSlot(stave); ++s) {
        std::int16_t* line = stave.Slot(s);
        line[kLineFirst] = std::int16_t(firstWord(line));
        line[kLineEnd] = std::int16_t(endWord(line));
        // A line that already starts within the left margin, 6 columns at 300 dpi, has nowhere
        // left to go.
        if (side == 0 && firstX(line) <= dpi / 64 + dpi / 128)
            continue;
        for (int step = 0; step < 9; ++step) {
            int nx = 0, ny = 0;
            if (!TraceLineStep(line, side, nx, ny))
                break;
            const int f = firstWord(line), e = endWord(line);
            if (side != 0) {
                // A gain of at least one unit becomes a point of its own while the line has room.
                // Otherwise the last point is moved, which keeps tiny steps from using up the
                // words.
                if (nx - line[e - 2] >= u && e < kLineWords) {
                    line[e] = std::int16_t(nx);
                    line[e + 1] = std::int16_t(ny);
                    line[kLineEnd] = std::int16_t(e + 2);
                } else {
                    line[e - 2] = std::int16_t(nx);
                    line[e - 1] = std::int16_t(ny);
                }
                continue;
            }
            if (line[f] - nx > s6 && f > kLinePointsMin) {
                const int s1 = slope1024(line[f], line[f + 1], line[f + 2], line[f + 3], 0);
                const int s2 = slope1024(nx, ny, line[f + 2], line[f + 3], 4095);
                // The old first point is kept as a bend only if the new first segment differs from
                // the old slope by less than that slope itself: 20 and 12 keep it, 20 and 45 do
                // not. With a level first segment the test cannot hold, and the point is simply
                // moved outward.
                if (std::abs(s2 - s1) < std::abs(s1)) {
                    line[f - 2] = std::int16_t(nx);
                    line[f - 1] = std::int16_t(ny);
                    line[kLineFirst] = std::int16_t(f - 2);
                    continue;
                }
            }
            line[f] = std::int16_t(nx);
            line[f + 1] = std::int16_t(ny);
        }
    }
}

// Walks from start and returns the first column whose projection falls below the threshold, which
// is start itself if that is already blank. Without such a column it returns the last one looked
// at. Both ends of the walk are read, length + 1 entries in all, so start + direction * length
// must still lie inside the projection, whose entry 0 stands for origin.
int CPageRecognizer::FindInkEnd(int start, int length, int direction, const std::int16_t* projection,
                                int origin) const
{
    const int threshold = std::max(2, int(m_pageUnit));
    int p = start;
    for (int i = 0; i <= length; ++i, p += direction)
        if (projection[p - origin] < threshold)
            return p;
    return start + direction * length;
}

// Lowers a threshold step by step and at each level looks for a band of rows above it, nearest to
// the centre first, so the strongest band wins over a nearer faint one. With d = 20, u = 3,
// maximum = 150 and level = 30 the thresholds run 144, 134 and so on down to 44. On failure start,
// length and peak are all 0.
bool CPageRecognizer::FindLineBandInProfile(int expected, int d, int maximum, int level,
                                            const std::int16_t* projection, int rows, int& start, int& length,
                                            int& peak) const
{
    const int u = m_pageUnit;
    start = length = peak = 0;
    const int drop = std::max(1, d / 2);
    for (int threshold = maximum - std::max(4, 2 * u); threshold <= 8 * d && threshold > d / 2 + level;
         threshold -= drop) {
        const int centre = expected + (d + 1) / 2;
        for (int t = 0; t < d; ++t) {
            // Gives the offsets 0, 1, -1, 2, -2 and so on, d rows in all around the centre.
            const int offset = t % 2 == 1 ? (t + 1) / 2 : -(t / 2);
            const int r = centre + offset;
            if (r < 0 || r >= rows || projection[r] <= threshold)
                continue;
            int a = r, b = r;
            // Growing away from the centre is enough, because the neighbour nearer to it has
            // already failed this threshold or been turned down. A hit on the centre row grows
            // downward only, so start is then the centre row.
            if (offset >= 0) {
                while (b + 1 < rows && projection[b + 1] > threshold)
                    ++b;
            } else {
                while (a - 1 >= 0 && projection[a - 1] > threshold)
                    --a;
            }
            // A band whose darkest row lies more than half a distance from the expected row runs on
            // from another line through the heads between them: a wiped line is not found there.
            int darkest = a;
            for (int k = a; k <= b; ++k)
                if (projection[k] > projection[darkest])
                    darkest = k;
            if (2 * std::abs(darkest - centre) > d)
                continue;
            start = a;
            length = b - a + 1;
            peak = projection[darkest];
            return true;
        }
    }
    return false;
}

// Finds where the ink of the stave's band stops near the outer cluster and stores that column in
// the cluster and in the reference line. Returns 1 with the window moved outward around the new
// end, or 0 with endX at the right edge of the window. The window may come back with a new top and
// bottom even on 0.
int CPageRecognizer::ImproveEnds(TWorkStave& stave, int& endX, TRect16& window, int side)
{
    const int u = m_pageUnit, w = m_info.width, h = m_info.height;
    const int d = stave.w[kWsDistance];
    const int first = firstSlot(stave), end = endSlot(stave);
    const bool right = side != 0;
    Cluster outer = readCluster(stave, right ? kWsRight1 : kWsLeft1);
    const Cluster second = readCluster(stave, right ? kWsRight2 : kWsLeft2);
    endX = window.right;
    if (end <= first || d <= 0)
        return 0;
    const int ref = std::clamp(outer.slot, first, end - 1);
    std::int16_t* line = stave.Slot(ref);
    const int y = right ? lastY(line) : firstY(line);
    // The band runs from the first line to the last, counted from the reference line, with a
    // quarter space on either side: y = 500 on the middle of five lines with d = 20 gives rows 455
    // to 545.
    window.top = std::int16_t(std::clamp(y - (ref - first) * d - d / 4, 0, h));
    window.bottom = std::int16_t(std::clamp(y + (end - 1 - ref) * d + d / 4, 0, h));
    m_runs.ClampRectToPage(window);
    const int columns = window.right - window.left;
    if (columns <= 0 || window.bottom <= window.top)
        return 0;
    std::int16_t* projection = Scratch(columns);
    int minimum = 0, maximum = 0, mean = 0;
    m_runs.ProjectColumns(window, minimum, maximum, mean, projection);
    window.top = std::int16_t(std::max(window.top - d / 2, 0));
    window.bottom = std::int16_t(std::min(window.bottom + d / 2, h));
    // No column of the window is thin enough to be an end, so there is nothing to improve here.
    if (minimum >= u)
        return 0;
    // The walk begins one space inside the cluster, so it can also find that the ink stops short
    // of it.
    int start = right ? outer.x - d : outer.x + d;
    start = std::clamp(start, int(window.left), int(window.right) - 1);
    const int length = right ? window.right - 1 - start : start - window.left;
    const int found = FindInkEnd(start, length, right ? 1 : -1, projection, window.left);
    // The ink did not reach the outer cluster, so the count and slot of the second one are taken
    // over. Its x does not matter, as the found column replaces it just below.
    if ((right ? found < outer.x : found > outer.x) && second.count > 0)
        outer = second;
    outer.x = found;
    writeCluster(stave, right ? kWsRight1 : kWsLeft1, outer);
    if (right)
        line[endWord(line) - 2] = std::int16_t(found);
    else
        line[firstWord(line)] = std::int16_t(found);
    const int shift = right ? 2 * d : -2 * d;
    int left = std::clamp(window.left + shift, 0, w), rightEdge = std::clamp(window.right + shift, 0, w);
    // The page edge cut the shifted window, so it is widened inward again. On a page 2000 wide
    // with d = 20, 1840 to 2000 shifts to 1880 to 2000 and is brought back to 1840 to 2000.
    if (rightEdge - left < 8 * d) {
        if (right)
            left = std::max(0, rightEdge - 8 * d);
        else
            rightEdge = std::min(w, left + 8 * d);
    }
    window.left = std::int16_t(left);
    window.right = std::int16_t(rightEdge);
    endX = found;
    return 1;
}

// Settles one end of the stave in order: window, optional ImproveEnds, confirmation of the lines
// by row projection, a move outward, then the end points. It reads the cluster words, so
// ClusterLineEnds must have filled them. The result is 0 when the end was confirmed or moved out,
// and grows by one for an end shifted by ImproveEnds and by one for a failed confirmation, unless
// the move outward resets it.
int CPageRecognizer::ReachStaveEnds(TWorkStave& stave, bool improve, int side)
{
    const int u = m_pageUnit, w = m_info.width, h = m_info.height;
    const int d = stave.w[kWsDistance];
    const int first = firstSlot(stave), end = endSlot(stave);
    const bool right = side != 0;
    if (end <= first || d <= 0)
        return 1;
    const int clusterWord = right ? kWsRight1 : kWsLeft1;
    // Taken before ImproveEnds runs, so the reference line stays the same even if the cluster is
    // replaced by the second one there.
    const int ref = std::clamp<int>(stave.w[clusterWord + 2], first, end - 1);
    const std::int16_t* refLine = stave.Slot(ref);
    const int xe = right ? lastX(refLine) : firstX(refLine);
    const int ye = right ? lastY(refLine) : firstY(refLine);
    const auto makeRect = [&](int l, int t, int r, int b) {
        return TRect16{std::int16_t(std::clamp(l, 0, w)), std::int16_t(std::clamp(t, 0, h)),
                       std::int16_t(std::clamp(r, 0, w)), std::int16_t(std::clamp(b, 0, h))};
    };
    TRect16 window = makeRect(xe - 4 * d, ye - (ref - first + 2) * d, xe + 4 * d, ye + (end - ref + 1) * d);
    int progress = 0;
    if (improve) {
        int endX = 0;
        progress = ImproveEnds(stave, endX, window, side);
        window = makeRect(window.left, window.top - d / 2, window.right, window.bottom + d / 2);
    } else {
        window = right ? makeRect(xe - 6 * d, window.top, xe + 2 * d, window.bottom)
                       : makeRect(xe - 2 * d, window.top, xe + 6 * d, window.bottom);
    }
    const int rows = window.bottom - window.top, columns = window.right - window.left;
    if (rows <= 0 || columns <= 0)
        return std::max(progress, 0) + 1;
    // One buffer serves both the row and the column projection, hence the longer of the two sizes.
    std::int16_t* projection = Scratch(std::max(rows, columns));
    int minimum = 0, maximum = 0, mean = 0;

    // Confirm the lines from the reference line outward in the row projection of a box as high as the
    // window; the number of lines confirmed.
    int foundRow[15] = {}, peak[15] = {}, expectedRow[15] = {};
    int smallest = -1;
    const auto confirmLines = [&](const TRect16& box) {
        m_runs.ProjectRows(box, minimum, maximum, mean, projection);
        const int level = mean - minimum / 4;
        smallest = -1;
        const auto look = [&](int s, int expected) {
            expectedRow[s] = expected;
            int start = 0, length = 0, top = 0;
            if (FindLineBandInProfile(expected - d / 2 - box.top, d, maximum, level, projection, rows, start,
                                      length, top)) {
                foundRow[s] = start + box.top;
                peak[s] = top;
                smallest = smallest < 0 ? top : std::min(smallest, top);
            } else {
                foundRow[s] = kNotFound;
            }
        };
        // A missed line passes on its expected row, so the chain goes on across it: with d = 20
        // and the reference at 500, a miss at 520 still leaves 540 for the next line.
        const auto rowOf = [&](int s) { return foundRow[s] != kNotFound ? foundRow[s] : expectedRow[s]; };
        look(ref, ye);
        for (int s = ref + 1; s < end; ++s)
            look(s, rowOf(s - 1) + d);
        for (int s = ref - 1; s >= first; --s)
            look(s, rowOf(s + 1) - d);
        int confirmed = 0;
        for (int s = first; s < end; ++s)
            confirmed += foundRow[s] != 0 && foundRow[s] != kNotFound ? 1 : 0;
        return confirmed;
    };
    const int confirmed = confirmLines(window);
    int minimumPeak = std::max(smallest, 0);
    if (improve) {
        m_runs.ProjectColumns(window, minimum, maximum, mean, projection);
        // Every column holds more than one and a half units of ink, so the lines are taken to run
        // through the whole window and the end goes to its outer edge.
        if (2 * minimum > 3 * u)
            minimumPeak = columns;
    }
    const auto found = [&](int s) { return foundRow[s] != 0 && foundRow[s] != kNotFound; };

    // Move the end outward to where the lines run.
    Cluster outer = readCluster(stave, clusterWord);
    int endX = outer.x;
    // A row's peak is its count of inked columns, so a line unbroken from the inner edge ends that
    // many columns along. A right window starting at 1840 with a smallest peak of 110 gives 1950.
    // The weakest confirmed line decides, and the end is moved outward only.
    const int reached = right ? window.left + minimumPeak : window.right - minimumPeak;
    if (std::abs(reached - outer.x) > u && (right ? reached > outer.x : reached < outer.x)) {
        endX = reached;
        outer.x = reached;
        writeCluster(stave, clusterWord, outer);
        progress = -1;
    }

    if (improve && !right && confirmed < 5) {
        // Lines traced into a brace or text in front of the stave: cut them back. A stave that lost a
        // line to the scan confirms no more of them farther in, where its lines surely run, than here.
        const int f = firstWord(refLine);
        const int segment = pointCount(refLine) >= 2 ? refLine[f + 2] - refLine[f] : 0;
        const TRect16 inside =
            makeRect(window.left + 16 * d, window.top, window.right + 16 * d, window.bottom);
        // The second confirmation overwrites the found rows and peaks of the first. That does no
        // harm, because this branch returns without using them.
        const bool fewerHere = inside.right - inside.left < columns || confirmLines(inside) > confirmed;
        if (segment > 16 * d && fewerHere) {
            for (int s = std::max(first, 1); s < std::min(end, 12); ++s) {
                std::int16_t* line = stave.Slot(s);
                const int lf = firstWord(line);
                if (pointCount(line) < 2)
                    continue;
                // With d = 20 the limits are 320 and 340. A segment from (100, 500) to (500, 504)
                // is cut to start at (420, 503), on the same slope. One of 330 would leave only a
                // stub, so its first point is dropped instead, if two others remain.
                if (segment > 17 * d) {
                    const int x0 = line[lf], y0 = line[lf + 1], x1 = line[lf + 2], y1 = line[lf + 3];
                    const int nx = x0 + 16 * d;
                    const int ny =
                        x1 == x0 ? y0 : y0 + int(std::lround(double(y1 - y0) * 16 * d / (x1 - x0)));
                    line[lf] = std::int16_t(clampTo16(nx));
                    line[lf + 1] = std::int16_t(clampTo16(ny));
                } else if (pointCount(line) > 2) {
                    line[kLineFirst] = std::int16_t(lf + 2);
                }
            }
        }
        return 0;
    }
    if (!improve) {
        // More than five consecutive lines: trim the weaker outer lines.
        int runStart = first, bestStart = first, bestLength = 0;
        // Runs one past the last slot so that a run reaching the end is closed too; the test of s
        // comes first and keeps found from being asked about that slot.
        for (int s = first; s <= end; ++s) {
            if (s < end && found(s))
                continue;
            if (s - runStart > bestLength) {
                bestLength = s - runStart;
                bestStart = runStart;
            }
            runStart = s + 1;
        }
        int a = bestStart, b = bestStart + bestLength - 1;
        while (b - a + 1 > 5) {
            if (peak[a] < peak[b] - u)
                foundRow[a++] = kNotFound;
            else if (peak[b] < peak[a] - u)
                foundRow[b--] = kNotFound;
            else
                break;
        }
    }

    // Confirmation.
    const int n = end - first;
    int sum = 0, count = 0;
    for (int s = first; s < end; ++s)
        if (found(s)) {
            sum += peak[s];
            ++count;
        }
    // Divided by all lines, not just the found ones, so missing lines pull the mean down. With d =
    // 20 and a full window need is 80: three of five lines with peaks of 150 give 90 and pass,
    // with 130 they give 78 and fail.
    const int m = sum / n;
    const int need = (std::min(columns, 8 * d) + 1) / 2;
    const int tolerance = (d - 1) / 2;
    if (!right) {
        // The left end tolerates two missing lines, the right end none. Without improve, a window
        // touching the page edge is not accepted on either side.
        if (m >= need && (window.left > u || improve) && count >= n - 2) {
            for (int s = first; s < end; ++s) {
                if (!found(s))
                    continue;
                std::int16_t* line = stave.Slot(s);
                int f = firstWord(line);
                // The stored start is off the found row by more than half a space, so the line is
                // made to begin at word 18, provided two points remain from there on.
                if (std::abs(foundRow[s] - line[f + 1]) > tolerance && endWord(line) >= 22) {
                    f = 18;
                    line[kLineFirst] = 18;
                }
                line[f] = std::int16_t(endX);
                line[f + 1] = std::int16_t(foundRow[s]);
            }
        } else {
            ++progress;
        }
    } else {
        if (m >= need && (window.right < w - u || improve) && count == n) {
            for (int s = first; s < end; ++s) {
                std::int16_t* line = stave.Slot(s);
                int e = endWord(line);
                if (std::abs(foundRow[s] - line[e - 1]) > tolerance) {
                    // Points from word 26 on are dropped, but two always stay: with first word 18,
                    // an end of 30 becomes 26 and one of 24 is kept. The line must have two points
                    // to begin with, as the lower bound may not exceed the upper.
                    e = std::clamp(26, firstWord(line) + 4, e);
                    line[kLineEnd] = std::int16_t(e);
                }
                line[e - 2] = std::int16_t(endX);
                line[e - 1] = std::int16_t(foundRow[s]);
            }
        } else {
            ++progress;
        }
    }
    return std::max(progress, 0);
}

// Lengthens finished stave records whose lines visibly run on past their first or last slice. The
// left end is done first, and the right end then takes its slope from the slice already moved.
void CPageRecognizer::ExtendBrokenStaveEnds(TStaveBlock& block) const
{
    const int w = m_info.width;
    for (int s = 0; s < block.ValidCount(); ++s) {
        TStaveRecord& record = block.records[s];
        const int n = record.ValidSliceCount(), d = record.lineDistance;
        if (n < 2 || d < 4)
            continue;
        const int lines = std::min(TStaveRecord::ValidLineCount(record.slices[0]),
                                   TStaveRecord::ValidLineCount(record.LastSlice()));
        // Lines a blur wiped out along the whole stave show nowhere; half of the others must go on.
        int inked = 0;
        for (int l = 0; l < lines; ++l)
            inked += LineInkPercent(record, l) >= kExtendInkedLinePercent;
        // Five inked lines need three, and the floor of two means that a single inked line never
        // extends a stave.
        const int needed = std::max(2, (inked + 1) / 2);
        if (inked < needed)
            continue;
        for (const bool right : {false, true}) {
            TStaveSlice& end = right ? record.slices[n - 1] : record.slices[0];
            const TStaveSlice& other = right ? record.slices[0] : record.slices[n - 1];
            if (end.x == other.x)
                continue;
            // The rows at x, the lines running on as they run along the stave (two close slices would
            // give a slope a row off a few spaces out).
            const auto rowAt = [&](int l, int x) {
                return end.lineY[l] + (end.lineY[l] - other.lineY[l]) * (x - end.x) / (end.x - other.x);
            };
            // A space's columns at a time, while half of the inked lines hold ink along half of them (a
            // scan may break two lines in the same space).
            const int step = right ? d : -d;
            const auto inkedAt = [&](int l, int c) {
                bool ink = false;
                int start = 0, stop = 0;
                for (int dy = -1; dy <= 1 && !ink; ++dy)
                    ink = m_runs.FindRunInRow(c, rowAt(l, c) + dy, start, stop) == 0;
                return ink;
            };
            const auto holds = [&](int from) {
                // Keeps all d columns of the next space on the page, and so also ends the search
                // at the page edge.
                if (right ? from + step >= w : from + step < 0)
                    return false;
                int present = 0;
                for (int l = 0; l < lines; ++l) {
                    int columns = 0;
                    for (int k = 1; k <= d; ++k)
                        columns += inkedAt(l, from + (right ? k : -k));
                    present += 2 * columns >= d;
                }
                return present >= needed;
            };
            int x = end.x;
            while (holds(x))
                x += step;
            // The last space taken may reach past where the lines stop.
            const auto linesAt = [&](int c) {
                int present = 0;
                for (int l = 0; l < lines; ++l)
                    present += inkedAt(l, c);
                return present;
            };
            // Goes back column by column, at most to the old end: from 1900 with d = 20 two spaces
            // lead to 1940, and lines that stop at 1934 bring it back there.
            while (x != end.x && linesAt(x) < needed)
                x -= right ? 1 : -1;
            if (x == end.x)
                continue;
            // All rows are worked out before end.x changes, because rowAt measures from the old
            // end.
            for (int l = 0; l < lines; ++l)
                end.lineY[l] = rowAt(l, x);
            end.x = x;
            (right ? record.right : record.left) = x;
        }
    }
}
