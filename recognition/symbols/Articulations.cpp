#include "recognition/symbols/Articulations.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/PixelRun.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using Run = TPixelRun;

bool clip(const CPageRecognizer& recognizer, int left, int top, int right, int bottom, TRect16& out)
{
    TRect16 rect;
    left = std::clamp(left, -32768, 32767);
    right = std::clamp(right, -32768, 32767);
    top = std::clamp(top, -32768, 32767);
    bottom = std::clamp(bottom, -32768, 32767);
    SetRect16(rect, left, top, right, bottom);
    return recognizer.ClipRectToPage(out, rect);
}

// The best reach over a range of lines; `order` lists the line offsets in the order they are tried.
template <typename Reach> int bestOf(int first, int count, bool keepLast, Reach reachAt, int& best)
{
    best = 0;
    int at = first;
    for (int i = 0; i < count; ++i) {
        const int v = reachAt(first + i);
        if (v > best || (keepLast && v == best && v > 0)) {
            best = v;
            at = first + i;
        }
    }
    return at;
}

int reachOf(const Run& run, int limit, int value)
{
    return !run.black || run.length() >= limit ? 0 : std::max(value, 0);
}

int columnReach(const CRunLengthImage& runs, int x0, int x1, int y0, int limit, int mode, bool down,
                int& reach)
{
    auto at = [&](int x) {
        const Run r = Run::InColumn(runs, x, y0);
        return reachOf(r, limit, down ? r.end - std::max(r.start, y0) : std::min(r.end, y0) - r.start);
    };
    if (x1 < x0) {
        reach = 0;
        return x0;
    }
    if (mode != 0)
        return bestOf(x0, x1 - x0 + 1, mode > 0, at, reach);
    // Outward from the middle: the nearest column wins, the left one on a tie.
    const int middle = (x0 + x1) / 2;
    reach = 0;
    int best = x0;
    for (int k = 0; middle - k >= x0 || middle + k <= x1; ++k) {
        for (int x : {middle - k, middle + k}) {
            if (x < x0 || x > x1 || (k == 0 && x != middle))
                continue;
            const int v = at(x);
            if (v > reach) {
                reach = v;
                best = x;
            }
            if (k == 0)
                break;
        }
    }
    return best;
}

} // namespace

int RowReachLeft(const CRunLengthImage& runs, int y0, int y1, int x0, int limit, bool keepLast, int& reach)
{
    return bestOf(
        y0, std::max(y1 - y0 + 1, 0), keepLast,
        [&](int y) {
            const Run r = Run::InRow(runs, x0, y);
            return reachOf(r, limit, std::min(r.end, x0) - r.start);
        },
        reach);
}

int RowReachRight(const CRunLengthImage& runs, int y0, int y1, int x0, int limit, bool keepLast, int& reach)
{
    return bestOf(
        y0, std::max(y1 - y0 + 1, 0), keepLast,
        [&](int y) {
            const Run r = Run::InRow(runs, x0, y);
            return reachOf(r, limit, r.end - std::max(r.start, x0));
        },
        reach);
}

int ColumnReachDown(const CRunLengthImage& runs, int x0, int x1, int y0, int limit, int mode, int& reach)
{
    return columnReach(runs, x0, x1, y0, limit, mode, true, reach);
}

int ColumnReachUp(const CRunLengthImage& runs, int x0, int x1, int y0, int limit, int mode, int& reach)
{
    return columnReach(runs, x0, x1, y0, limit, mode, false, reach);
}

// --- The dot core ----------------------------------------------------------------------------------

namespace {

struct DotScan
{
    const CRunLengthImage& runs;
    int m, M;
    int pageHeight;

    // Follows the dot from row r one row at a time in direction `step` while the rows hold it, up to
    // row `limit` (included); the last row accepted.
    int follow(int r, int c, int step, int limit) const
    {
        int p = c, q = c;
        int last = r;
        for (int y = r + step; (step < 0 ? y >= limit : y <= limit) && y >= 0 && y < pageHeight; y += step) {
            bool accepted = false;
            for (int x = p; x <= q; ++x) {
                const Run run = Run::InRow(runs, x, y);
                const int len = run.length();
                if (run.black && len > 2 && len >= m && len <= M) {
                    p = run.start;
                    q = run.end - 1;
                    accepted = true;
                    break;
                }
                if (run.black && len > m / 2) {
                    accepted = true;
                    break;
                }
            }
            if (!accepted)
                break;
            last = y;
        }
        return last;
    }
};

// One edge of the dot's outline from one row (or column) of the walk to the next: a step the way a round
// outline goes there (`way` +1: the edge grows, -1: it shrinks) counts in S, a step against it adds its
// size to E.
void outlineStep(int before, int now, int way, int& E, int& S)
{
    const int step = (now - before) * way;
    if (step > 0)
        ++S;
    else
        E -= step;
}

// A dot that a tie or slur runs into or through: the ink around (c, r) opened by a square a pixel wider than
// the smallest dot, which no thin curve holds, leaves the dot's round core. The core's piece at row r must
// stand clear of the window (a beam or head would not), be round and full as a dot is, and no larger than
// three quarters of the largest (a dot's core is a little smaller than the dot).
bool roundCore(const CRunLengthImage& runs, int c, int r, int m, int M, int rightLimit, TRect16& dot)
{
    // The work per candidate stays bounded: the window grows with the largest dot allowed, and no dot of a
    // page at the resolutions read is this wide.
    constexpr int kLargestDot = 64;
    if (M > kLargestDot)
        return false;
    const int s = m + 1;
    // The core's piece is the one that row r crosses at c's run: a run shorter than the square holds none.
    const Run through = Run::InRow(runs, c, r);
    if (!through.black || through.length() < s)
        return false;
    const int reach = M + s;
    const TPageBitmapInfo& info = runs.GetInfo();
    const int x0 = std::max(c - reach, 0), x1 = std::min(c + reach + 1, int(info.width));
    const int y0 = std::max(r - reach, 0), y1 = std::min(r + reach + 1, int(info.height));
    const int w = x1 - x0, h = y1 - y0;
    if (w < s || h < s || r < y0 || r >= y1 || c < x0 || c >= x1)
        return false;
    // Sums over the ink, then over the squares that fit in it, each as a table of (w + 1) x (h + 1).
    auto cell = [&](int x, int y) { return std::size_t(y) * std::size_t(w + 1) + std::size_t(x); };
    std::vector<int> ink((w + 1) * (h + 1), 0), fits((w + 1) * (h + 1), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w;) {
            const Run run = Run::InRow(runs, x0 + x, y0 + y);
            const int end = std::min(std::max(run.end, x0 + x + 1), x1) - x0;
            for (; x < end; ++x)
                ink[cell(x + 1, y + 1)] = run.black ? 1 : 0;
        }
    }
    auto integrate = [&](std::vector<int>& t) {
        for (int y = 1; y <= h; ++y)
            for (int x = 1; x <= w; ++x)
                t[cell(x, y)] += t[cell(x - 1, y)] + t[cell(x, y - 1)] - t[cell(x - 1, y - 1)];
    };
    auto sum = [&](const std::vector<int>& t, int ax, int ay, int bx, int by) { // [ax, bx) x [ay, by)
        return t[cell(bx, by)] - t[cell(ax, by)] - t[cell(bx, ay)] + t[cell(ax, ay)];
    };
    integrate(ink);
    for (int y = 0; y + s <= h; ++y)
        for (int x = 0; x + s <= w; ++x)
            fits[cell(x + 1, y + 1)] = sum(ink, x, y, x + s, y + s) == s * s ? 1 : 0;
    integrate(fits);
    auto opened = [&](int x, int y) {
        return sum(fits, std::max(x - s + 1, 0), std::max(y - s + 1, 0), x + 1, y + 1) > 0;
    };
    // The core's piece, followed four-connected.
    std::vector<std::uint8_t> seen(std::size_t(w) * std::size_t(h), 0);
    std::vector<std::pair<int, int>> stack;
    for (int x = std::max(through.start, x0); x < std::min(through.end, x1); ++x)
        if (opened(x - x0, r - y0)) {
            stack.emplace_back(x - x0, r - y0);
            seen[std::size_t(r - y0) * std::size_t(w) + std::size_t(x - x0)] = 1;
        }
    int left = w, right = -1, top = h, bottom = -1, area = 0;
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        ++area;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                continue;
            std::uint8_t& mark = seen[std::size_t(ny) * std::size_t(w) + std::size_t(nx)];
            if (!mark && opened(nx, ny)) {
                mark = 1;
                stack.emplace_back(nx, ny);
            }
        }
    }
    if (area == 0 || left < 2 || top < 2 || right > w - 3 || bottom > h - 3)
        return false;
    const int cw = right - left + 1, ch = bottom - top + 1;
    const bool round = cw > s && ch > s && 4 * cw <= 3 * M && 4 * ch <= 3 * M &&
                       3 * std::max(cw, ch) <= 4 * std::min(cw, ch) && 5 * area >= 3 * cw * ch &&
                       x0 + right < rightLimit;
    if (!round)
        return false;
    // A curve leaves the dot to one side; a staff line runs on to both, and where a tie leaves one the two
    // strokes hold a square too.
    const int middle = x0 + (left + right) / 2;
    for (int y = y0 + top; y <= y0 + bottom; ++y) {
        const Run row = Run::InRow(runs, middle, y);
        if (row.start < x0 + left - 1 && row.end > x0 + right + 2)
            return false;
    }
    // What leaves the core is thinner than the square: a thick stroke's widest part is no dot. Each stroke is
    // measured where it crosses a ring two pixels out, across itself as its row and column runs give it.
    const int ringLeft = x0 + left - 2, ringRight = x0 + right + 2, ringTop = y0 + top - 2,
              ringBottom = y0 + bottom + 2;
    auto thin = [&](int x, int y) {
        const Run row = Run::InRow(runs, x, y);
        if (!row.black)
            return true;
        const double across = row.length(), down = Run::InColumn(runs, x, y).length();
        return across * across * down * down < double(s * s) * (across * across + down * down);
    };
    for (int x = ringLeft; x <= ringRight; ++x)
        if (!thin(x, ringTop) || !thin(x, ringBottom))
            return false;
    for (int y = ringTop; y <= ringBottom; ++y)
        if (!thin(ringLeft, y) || !thin(ringRight, y))
            return false;
    SetRect16(dot, x0 + left, y0 + top, x0 + right, y0 + bottom + 1);
    return true;
}

} // namespace

int FindDot(const CPageRecognizer& recognizer, const TRect16& zoneIn, int minimum, int maximum, int margin,
            TRect16& dot, std::int16_t* rows, std::int16_t* edges, int words)
{
    // The candidates step by the minimum size: below 1 they would never advance.
    const int m = std::max(minimum, 1);
    const int M = maximum;
    TRect16 zone;
    if (!rows || !edges || !recognizer.ClipRectToPage(zone, zoneIn) || M < m)
        return 0;
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int zoneRows = zone.bottom - zone.top;
    if (zoneRows > words)
        return 0;
    int lo = 0, hi = 0, mean = 0;
    runs.ProjectRows(zone, lo, hi, mean, rows);
    const DotScan scan{runs, m, M, int(runs.GetInfo().height)};
    const int maxEdgeRows = words / 2;

    for (int s = 0; s < zoneRows;) {
        if (rows[s] < m) {
            ++s;
            continue;
        }
        int L = 0;
        while (s + L < zoneRows && rows[s + L] >= m)
            ++L;
        const int bandStart = s;
        s += L;
        if (L < m)
            continue;
        const int r = zone.top + bandStart + L / 2;
        int previousStart = -1;
        for (int x = zone.left + m - 1; x < zone.right - m;) {
            int nextX = x + m;
            const Run run = Run::InRow(runs, x, r);
            if (!run.black || run.start == previousStart) {
                x = nextX;
                continue;
            }
            previousStart = run.start;
            const int runStart = std::max<int>(run.start, zone.left);
            const int runEnd = std::min<int>(run.end, zone.right);
            const int c = runStart + (runEnd - runStart) / 2;

            // The ink through (c, r) judged as a dot: its right x, or 0.
            auto judge = [&]() -> int {
                const int topLimit = std::max(2 * zone.top - zone.bottom, 0);
                int top = scan.follow(r, c, -1, topLimit);
                int bottom = scan.follow(r, c, +1, 2 * zone.bottom - zone.top - 1);

                auto whiteAt = [&](int y) { return !Run::InRow(runs, c, y).black; };
                auto wideAt = [&](int y) {
                    const Run rr = Run::InRow(runs, c, y);
                    return !rr.black || rr.length() > M;
                };
                const int rawTop = top, rawBottom = bottom;
                bool whiteTop = false, whiteBottom = false;
                while (top < r && whiteAt(top)) {
                    ++top;
                    whiteTop = true;
                }
                while (top < r && wideAt(top))
                    ++top;
                while (bottom > r && whiteAt(bottom)) {
                    --bottom;
                    whiteBottom = true;
                }
                while (bottom > r && wideAt(bottom))
                    --bottom;
                const int h = bottom - top;
                const int top0 = whiteTop ? rawTop : top;
                const int bottom0 = whiteBottom ? rawBottom : bottom;
                if (h + 1 < m || bottom0 - top0 + 1 > h + 1 + (h + 1) / 4 || bottom - top > maxEdgeRows) {
                    return 0;
                }

                // Row walk: the outline widens down to the middle row and narrows below it.
                const int mid = top + h / 2;
                int E = 0, S = 0, tooWide = 0, recorded = 0;
                int pa = c, pe = c;
                bool rejected = false;
                for (int y = top; y < bottom; ++y) {
                    const Run rr = Run::InRow(runs, c, y);
                    if (!rr.black) {
                        rejected = true;
                        break;
                    }
                    int a = rr.start, e = rr.end - 1;
                    if (e - a > M) {
                        ++tooWide;
                        a = pa;
                        e = pe;
                    }
                    const int widen = y <= mid ? 1 : -1;
                    outlineStep(pa, a, -widen, E, S);
                    outlineStep(pe, e, widen, E, S);
                    edges[2 * recorded] = std::int16_t(a);
                    edges[2 * recorded + 1] = std::int16_t(e);
                    ++recorded;
                    pa = a;
                    pe = e;
                }
                if (rejected || recorded == 0 || 2 * tooWide >= h + 1) {
                    return 0;
                }

                // Extent: second-smallest left and second-largest right, the first row counting twice.
                int l1 = edges[0], l2 = edges[0], r1 = edges[1], r2 = edges[1];
                for (int i = 1; i < recorded; ++i) {
                    const int a = edges[2 * i], e = edges[2 * i + 1];
                    if (a < l1) {
                        l2 = l1;
                        l1 = a;
                    } else if (a < l2) {
                        l2 = a;
                    }
                    if (e > r1) {
                        r2 = r1;
                        r1 = e;
                    } else if (e > r2) {
                        r2 = e;
                    }
                }
                const int L2 = l2, R2 = r2;
                const int w = R2 - L2 + 1;
                const int c2 = L2 + (R2 - L2) / 2;
                if (R2 > x)
                    nextX = R2 + m;
                const int midIndex = std::min(mid - top, recorded - 1);
                const int ma = c2 - edges[2 * midIndex], mb = edges[2 * midIndex + 1] - c2;
                const bool shapeBad = 2 * std::min(w, h + 1) <= std::max(w, h + 1) ||
                                      2 * std::min(ma, mb) < std::max(ma, mb) ||
                                      (ma + mb + 1) / 2 + ma + mb + 1 <= w || w < m || w > M || h + 1 < m ||
                                      h + 1 > M || (margin > 0 && R2 >= zone.right - margin);
                if (shapeBad) {
                    return 0;
                }

                // Column walk: the outline rises towards the middle column and falls after it.
                int pt = mid, pu = mid;
                auto columnEdges = [&](int cx, bool left, int& t, int& u) {
                    t = u = -1;
                    for (int i = 0; i <= midIndex; ++i) {
                        const bool in = left ? edges[2 * i] <= cx : edges[2 * i + 1] >= cx;
                        if (in) {
                            t = top + i;
                            break;
                        }
                    }
                    for (int i = recorded - 1; i >= midIndex; --i) {
                        const bool in = left ? edges[2 * i] <= cx : edges[2 * i + 1] >= cx;
                        if (in) {
                            u = top + i;
                            break;
                        }
                    }
                    if (t < 0)
                        t = u;
                    if (u < 0)
                        u = t;
                    return t >= 0;
                };
                for (int cx = L2; cx <= R2; ++cx) {
                    const bool left = cx <= c2;
                    int t = 0, u = 0;
                    if (!columnEdges(cx, left, t, u)) {
                        E += 2;
                        continue;
                    }
                    const int rise = left ? 1 : -1;
                    outlineStep(pt, t, -rise, E, S);
                    outlineStep(pu, u, rise, E, S);
                    pt = t;
                    pu = u;
                }
                const double P = 2.0 * ((R2 - L2) + h) + 4;
                if (E == 0 || (E / P <= 0.3 && S / P >= 0.16 && (S - E) / P >= 0.05)) {
                    SetRect16(dot, L2, top, R2, bottom + 1);
                    return r1;
                }
                return 0;
            };
            if (const int right = judge())
                return right;
            if (m >= 3 && roundCore(runs, c, r, m, M, margin > 0 ? zone.right - margin : INT_MAX, dot))
                return dot.right;
            x = nextX;
        }
    }
    return 0;
}

// --- Shape cores: wedge, chevron and arc ---------------------------------------------------------

namespace {

// Reads the page along rows (lines are rows, positions x) or along columns.
struct LineReader
{
    const CRunLengthImage& runs;
    bool columns;
    Run at(int line, int position) const
    {
        return columns ? Run::InColumn(runs, line, position) : Run::InRow(runs, position, line);
    }
};

// The two arms traced from an apex line outward, one line at a time: per line the low arm's edges
// (outer = lower position) and the high arm's. Pairs go to buffers 5 (low) and 4 (high).
struct Arms
{
    std::int16_t* low = nullptr;
    std::int16_t* high = nullptr;
    int capacity = 0; // pairs per buffer
    int lowCount = 0, highCount = 0;
    int apexLine = 0, apexPosition = 0, step = 1;
    int outerLow(int i) const { return low[2 * i]; }
    int innerLow(int i) const { return low[2 * i + 1]; }
    int outerHigh(int i) const { return high[2 * i + 1]; }
    int innerHigh(int i) const { return high[2 * i]; }
};

// Traces both arms from the apex run [start, end) on `apexLine` in direction `step` up to line `limit`
// (included). An arm ends on white within `reach` of its expected position or a run wider than
// `maxWidth`; around a mark that holds a dot (`dotInside`), also where only ink across the apex is left.
void traceArms(const LineReader& reader, int apexLine, int start, int end, int step, int limit, int reach,
               int maxWidth, int lowBound, int highBound, bool dotInside, Arms& arms)
{
    arms.lowCount = arms.highCount = 0;
    arms.apexLine = apexLine;
    arms.apexPosition = start + (end - start) / 2;
    arms.step = step;
    int lowPos = start, highPos = end - 1;
    bool lowOpen = true, highOpen = true, apart = false;
    for (int line = apexLine; (step > 0 ? line <= limit : line >= limit) && (lowOpen || highOpen);
         line += step) {
        auto find = [&](int expected, bool lowArm) -> Run {
            Run r = reader.at(line, expected);
            if (r.black)
                return r;
            // The arm moved outward (or inward) within the reach.
            const int outward = lowArm ? r.start - 1 : r.end;
            if (std::abs(outward - expected) <= reach && outward >= lowBound && outward < highBound) {
                Run o = reader.at(line, outward);
                if (o.black)
                    return o;
            }
            // Once the arms are apart, ink inward that reaches across the apex is the dot between them.
            const int inward = lowArm ? r.end : r.start - 1;
            if (std::abs(inward - expected) <= reach && inward >= lowBound && inward < highBound) {
                Run i = reader.at(line, inward);
                const bool across = lowArm ? i.end > arms.apexPosition : i.start <= arms.apexPosition;
                if (i.black && !(dotInside && apart && across))
                    return i;
            }
            return Run();
        };
        Run l = lowOpen ? find(lowPos, true) : Run();
        Run h = highOpen ? find(highPos, false) : Run();
        if (lowOpen && (!l.black || l.length() > maxWidth || arms.lowCount >= arms.capacity))
            lowOpen = false;
        if (highOpen && (!h.black || h.length() > maxWidth || arms.highCount >= arms.capacity))
            highOpen = false;
        const bool merged = lowOpen && highOpen && l.start == h.start;
        apart = apart || (lowOpen && highOpen && !merged);
        const int split = l.start + (l.end - l.start) / 2;
        if (lowOpen) {
            arms.low[2 * arms.lowCount] = std::int16_t(l.start);
            arms.low[2 * arms.lowCount + 1] = std::int16_t(merged ? split : l.end - 1);
            ++arms.lowCount;
            lowPos = l.start;
        }
        if (highOpen) {
            arms.high[2 * arms.highCount] = std::int16_t(merged ? split : h.start);
            arms.high[2 * arms.highCount + 1] = std::int16_t(h.end - 1);
            ++arms.highCount;
            highPos = h.end - 1;
        }
    }
}

// Edge monotony of an arm's outer edge over its first n lines: `good` x step for a move outward,
// `still` for none, `bad` x step for a move back.
int monotony(const Arms& arms, bool lowArm, int n, int good, int still, int bad)
{
    int score = 0;
    for (int i = 1; i < n; ++i) {
        const int delta =
            lowArm ? arms.outerLow(i - 1) - arms.outerLow(i) : arms.outerHigh(i) - arms.outerHigh(i - 1);
        score += delta > 0 ? good * delta : delta == 0 ? still : bad * delta;
    }
    return score;
}

// Lines of the arm's first n whose edge interval holds the straight line from the apex to the arm's end.
int straightness(const Arms& arms, bool lowArm, int n)
{
    if (n < 2)
        return n;
    auto middle = [&](int i) {
        return lowArm ? (arms.outerLow(i) + arms.innerLow(i)) / 2.0
                      : (arms.outerHigh(i) + arms.innerHigh(i)) / 2.0;
    };
    const double endPos = (middle(n - 1) + middle(n - 2)) / 2.0;
    const double endLine = n - 1.5;
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const double pos = arms.apexPosition + (endPos - arms.apexPosition) * i / endLine;
        const int a = lowArm ? arms.outerLow(i) : arms.innerHigh(i);
        const int b = lowArm ? arms.innerLow(i) : arms.outerHigh(i);
        if (pos >= a - 0.5 && pos <= b + 0.5)
            ++count;
    }
    return count;
}

// Mean width of an arm's pairs from line `from` to n, (2 x sum + 1) / (2 x lines).
int meanThickness(const Arms& arms, bool lowArm, int from, int n)
{
    if (n <= from)
        return -1;
    int sum = 0;
    for (int i = from; i < n; ++i)
        sum += lowArm ? arms.innerLow(i) - arms.outerLow(i) + 1 : arms.outerHigh(i) - arms.innerHigh(i) + 1;
    return (2 * sum + 1) / (2 * (n - from));
}

// Entries (both edges of both arms over n lines, mirrored about the apex) where the arms differ.
int differingEntries(const Arms& arms, int n)
{
    int count = 0;
    for (int i = 0; i < n; ++i) {
        count += (arms.apexPosition - arms.outerLow(i)) != (arms.outerHigh(i) - arms.apexPosition) ? 1 : 0;
        count += (arms.apexPosition - arms.innerLow(i)) != (arms.innerHigh(i) - arms.apexPosition) ? 1 : 0;
    }
    return count;
}

// Lines where the two arms are strokes of their own, white between them, not one run shared at the apex.
int apartEntries(const Arms& arms, int n)
{
    int count = 0;
    for (int i = 0; i < n; ++i)
        count += arms.innerHigh(i) > arms.innerLow(i) + 1 ? 1 : 0;
    return count;
}

TRect16 armBox(const Arms& arms, int n, bool columns)
{
    int lo = arms.outerLow(0), hi = arms.outerHigh(0);
    for (int i = 0; i < n; ++i) {
        lo = std::min(lo, arms.outerLow(i));
        hi = std::max(hi, arms.outerHigh(i));
    }
    const int farLine = arms.apexLine + arms.step * (n - 1);
    const int l0 = std::min(arms.apexLine, farLine), l1 = std::max(arms.apexLine, farLine);
    TRect16 box;
    if (columns)
        SetRect16(box, l0, lo, l1 + 1, hi + 1);
    else
        SetRect16(box, lo, l0, hi + 1, l1 + 1);
    return box;
}

// What the chevron and wedge cores share: the zone clipped to the page, the arm buffers (work buffers 5
// and 4, half their length each), the mark's scale W and the line thickness T, the zone's centre column.
struct CoreSetup
{
    TRect16 zone;
    int W = 1, T = 0, cx = 0;
    Arms arms;
};

bool setupCore(const CPageRecognizer& recognizer, const TRect16& zoneIn, const TArticulationInput& in,
               CoreSetup& c)
{
    if (!in.buffers || in.bufferWords < 4 || !recognizer.ClipRectToPage(c.zone, zoneIn))
        return false;
    c.arms.low = in.buffers[5];
    c.arms.high = in.buffers[4];
    c.arms.capacity = in.bufferWords / 2;
    c.W = std::max(in.average, 1);
    c.T = std::max(in.thickness, 0);
    c.cx = (c.zone.left + c.zone.right) / 2;
    return c.arms.low && c.arms.high;
}

// Offers each black run of the zone's centre column that starts inside the zone, and not above row `from`,
// top to bottom, to `visit`, which answers 1 (found), -1 (give up) or 0 (go on with the next run). True
// when a run was found.
template <typename Visit>
bool eachCentreRun(const CRunLengthImage& runs, const CoreSetup& c, int from, Visit visit)
{
    const TRect16& z = c.zone;
    const int first = std::max<int>(z.top, from);
    for (int y = first; y < z.bottom;) {
        const Run col = Run::InColumn(runs, c.cx, y);
        y = std::max(col.end, y + 1);
        if (!col.black || col.start < first)
            continue;
        const int answer = visit(col);
        if (answer != 0)
            return answer > 0;
    }
    return false;
}

// The chevron (strong accent, up-bow): point up (`pointUp`) or down, its apex in a run of the centre column
// that starts at row `from` or below. Its arm thickness is reported, or -1.
bool chevronCore(const CPageRecognizer& recognizer, const TRect16& zoneIn, const TArticulationInput& in,
                 bool pointUp, bool arc, int from, TRect16& found, int& thickness, int& armLength, Arms& arms)
{
    thickness = -1;
    CoreSetup c;
    if (!setupCore(recognizer, zoneIn, in, c))
        return false;
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const TRect16& z = c.zone;
    const int W = c.W, T = c.T, cx = c.cx;
    arms = c.arms;
    const LineReader reader{runs, false};
    return eachCentreRun(runs, c, from, [&](const Run& col) {
        // Apex: from the run's end on the point's side, the first row narrower than 3W.
        int apex = pointUp ? col.start : col.end - 1;
        const int towards = pointUp ? 1 : -1;
        Run row = Run::InRow(runs, cx, apex);
        while (row.black && row.length() >= 3 * W && apex >= col.start && apex < col.end) {
            apex += towards;
            row = Run::InRow(runs, cx, apex);
        }
        if (!row.black || apex < col.start || apex >= col.end)
            return 0;
        const int limit = pointUp ? z.bottom - 1 : z.top;
        traceArms(reader, apex, row.start, row.end, towards, limit, W, 2 * W, z.left - W, z.right + W, arc,
                  arms);
        const int a = arms.lowCount, b = arms.highCount;
        const int shorter = std::min(a, b) & ~1;
        const bool lengths = 3 * a >= 2 * b && 3 * b >= 2 * a && shorter >= (arc ? T / 2 : T) && shorter >= 2;
        if (!lengths)
            return 0;
        armLength = shorter;
        if (!arc) {
            const bool monotone = monotony(arms, true, shorter, 8, 1, 10) >= 2 * shorter &&
                                  monotony(arms, false, shorter, 8, 1, 10) >= 2 * shorter;
            const bool straight = 3 * straightness(arms, true, shorter) >= 2 * shorter &&
                                  3 * straightness(arms, false, shorter) >= 2 * shorter;
            if (!monotone || !straight)
                return 0;
        }
        thickness = std::min(meanThickness(arms, true, 0, shorter), meanThickness(arms, false, 0, shorter));
        found = armBox(arms, shorter, false);
        return 1;
    });
}

// The wedge (accent): its point to the right, traced column by column from the point leftward.
bool wedgeCore(const CPageRecognizer& recognizer, const TRect16& zoneIn, const TArticulationInput& in,
               TRect16& found)
{
    CoreSetup c;
    if (!setupCore(recognizer, zoneIn, in, c))
        return false;
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const TRect16& z = c.zone;
    const int W = c.W, T = c.T, cx = c.cx, zoneWidth = z.right - z.left;
    Arms& arms = c.arms;
    const LineReader reader{runs, true};
    return eachCentreRun(runs, c, 0, [&](const Run& col) {
        if (col.end > z.bottom + T)
            return -1;
        const Run row = Run::InRow(runs, cx, col.start);
        if (row.length() > 2 * zoneWidth)
            return 0;
        // The point: follow the upper arm right and down to its last column.
        int px = cx, py = col.start + (col.end - col.start) / 2;
        Run pr = col;
        for (int x = cx + 1; x < z.right + W; ++x) {
            const Run r = Run::InColumn(runs, x, py);
            if (!r.black)
                break;
            px = x;
            pr = r;
            py = r.start + (r.end - r.start) / 2;
        }
        // An accent's arms move less than their thickness from one column to the next: a wider reach
        // carries an arm past its end onto a staff line just beyond it.
        traceArms(reader, px, pr.start, pr.end, -1, z.left - W, std::max(T / 2, 2), 2 * zoneWidth, z.top - W,
                  z.bottom + W, false, arms);
        const int a = arms.lowCount, b = arms.highCount;
        const int shorter = std::min(a, b) & ~1;
        bool ok = 2 * a >= b && 2 * b >= a && shorter >= W - W / 4 && shorter <= 3 * W && shorter >= 2 &&
                  py >= z.top && py < z.bottom;
        // Arms that mirror each other exactly (a clean engraving's accent) are two strokes all the same
        // when they part: only a bar traced as both arms never does.
        if (ok && a == b)
            ok = 3 * differingEntries(arms, shorter) >= 2 * shorter ||
                 2 * apartEntries(arms, shorter) >= shorter;
        ok = ok && monotony(arms, true, shorter, 12, 2, 14) > 3 * shorter &&
             monotony(arms, false, shorter, 11, 2, 12) > 3 * shorter &&
             4 * straightness(arms, true, shorter) >= 3 * shorter &&
             4 * straightness(arms, false, shorter) >= 3 * shorter;
        if (!ok)
            return 0;
        found = armBox(arms, shorter, true);
        return 1;
    });
}

} // namespace

bool FindChevron(const CPageRecognizer& recognizer, const TRect16& zone, const TArticulationInput& in,
                 bool pointUp, TRect16& found, int& thickness)
{
    Arms arms;
    int length = 0;
    return chevronCore(recognizer, zone, in, pointUp, false, 0, found, thickness, length, arms);
}

namespace {

// The first arc from row `from` on of the zone's centre column that the chevron core takes, judged as a
// fermata; `apex` is that arc's apex row (-1 when the core took none).
bool fermataArcCandidate(const CPageRecognizer& recognizer, const TRect16& zoneIn,
                         const TArticulationInput& in, bool above, int from, TRect16& found, int& thickness,
                         int& apex)
{
    Arms arms;
    int L = 0;
    TRect16 box;
    apex = -1;
    if (!chevronCore(recognizer, zoneIn, in, above, true, from, box, thickness, L, arms))
        return false;
    apex = arms.apexLine;
    const int W = std::max(in.average, 1);
    const int left = arms.outerLow(arms.lowCount - 1), right = arms.outerHigh(arms.highCount - 1);
    const int width = right - left;
    TRect16 zone;
    recognizer.ClipRectToPage(zone, zoneIn);
    const int cx = (zone.left + zone.right) / 2;
    // A fermata's arc stands about half as high as it is wide; the flat top of a letter (a dynamics
    // mark's pp) is no arc.
    if (width < W || width > 4 * W || cx <= left || cx >= right || 3 * L < width)
        return false;
    const int moved = arms.apexLine + (above ? L / 2 : -L / 2);
    if (moved < zone.top || moved >= zone.bottom)
        return false;
    const double c = (left + right) / 2.0;
    int symmetric = 0;
    for (int i = 0; i < L; ++i) {
        const double dl = c - arms.outerLow(i), dr = arms.outerHigh(i) - c;
        symmetric += dl > dr / 2 && dr > dl / 2 ? 1 : 0;
    }
    if (2 * symmetric <= L)
        return false;
    if (monotony(arms, true, L, 8, 1, 10) < 2 * L || monotony(arms, false, L, 8, 1, 10) < 2 * L)
        return false;
    // An exactly mirrored arc parts into two strokes as any other.
    if (5 * differingEntries(arms, L) < 3 * 2 * L && 2 * apartEntries(arms, L) < L)
        return false;
    int differ = 0;
    while (differ < L && arms.outerLow(differ) == arms.innerLow(differ) &&
           arms.innerHigh(differ) == arms.outerHigh(differ))
        ++differ;
    const int tl = meanThickness(arms, true, differ, L), tr = meanThickness(arms, false, differ, L);
    if (tl > 2 * tr || tr > 2 * tl)
        return false;
    // The dot inside the arc, between the arms from the line where they stand half the arc's width apart:
    // the arms' own ink would make the whole arc one band of the dot core's row projection.
    int open = 0;
    while (open < L - 1 && 2 * (arms.innerHigh(open) - arms.innerLow(open)) < width)
        ++open;
    TRect16 inside, dot;
    const int openLine = arms.apexLine + arms.step * open, farLine = arms.apexLine + arms.step * (L - 1);
    SetRect16(inside, arms.innerLow(open) + 1, std::min(openLine, farLine), arms.innerHigh(open),
              std::max(openLine, farLine) + 1);
    if (!FindDot(recognizer, inside, 2, width, 0, dot, in.buffers[4], in.buffers[5], in.bufferWords))
        return false;
    // The dot core used the arm buffers: the box was kept aside.
    found = box;
    return true;
}

} // namespace

bool FindFermataArc(const CPageRecognizer& recognizer, const TRect16& zone, const TArticulationInput& in,
                    bool above, TRect16& found, int& thickness)
{
    // An arc that is no fermata (a fermata's own dot, a slur's end, a letter) does not hide one farther on
    // in the zone.
    for (int from = 0;;) {
        int apex = -1;
        if (fermataArcCandidate(recognizer, zone, in, above, from, found, thickness, apex))
            return true;
        if (apex < from || apex + 1 >= zone.bottom)
            return false;
        from = apex + 1;
    }
}

CArticulationSet ArticulationsFromMarks(std::uint32_t marks)
{
    struct Pair
    {
        std::uint32_t above;
        std::uint32_t below;
        int byte;
    };
    // In the order the bytes are written: a later bit of the same byte wins.
    static constexpr Pair kPairs[] = {
        {kMarkAccentAbove, kMarkAccentBelow, 1},
        {kMarkStrongAccentAbove, kMarkStrongAccentBelow, 2},
        {kMarkTenutoAbove, kMarkTenutoBelow, 4},
        {kMarkStaccatoAbove, kMarkStaccatoBelow, 0},
        {kMarkInvertedMordentAbove, kMarkInvertedMordentBelow, 5},
        {kMarkMordentAbove, kMarkMordentBelow, 6},
    };
    CArticulationSet set;
    if (marks & kMarkUpBow)
        set.Set(CArticulationSet::kBowing, 254);
    if (marks & kMarkDownBow)
        set.Set(CArticulationSet::kBowing, 255);
    for (const Pair& pair : kPairs) {
        if (marks & pair.above)
            set.Set(pair.byte, 255);
        if (marks & pair.below)
            set.Set(pair.byte, 1);
    }
    return set;
}

int FermataFromMarks(std::uint32_t marks)
{
    return marks & kMarkFermataBelow ? 1 : marks & kMarkFermataAbove ? -1 : 0;
}

std::uint32_t DetectArticulation1(const CPageRecognizer& recognizer, const TArticulationInput& in,
                                  TRect16& above, TRect16& below)
{
    const TRect16& g = in.group;
    const int T = std::max(in.thickness, 0);
    TRect16 zone, found;
    int thickness = 0;
    std::uint32_t bits = 0;
    // A fermata stands clear of the stave and of the marks between it and the note (a tenuto, an accent):
    // its zones reach twice as far as the other marks'.
    const int high = std::min<int>(g.top, in.yTop), low = std::max<int>(g.bottom, in.yBottom);
    SetRect16(zone, g.left, high - 12 * T, g.right, high);
    if (FindFermataArc(recognizer, zone, in, true, found, thickness) && thickness > 0) {
        above = found;
        bits |= kMarkFermataAbove;
    }
    SetRect16(zone, g.left, low, g.right, low + 12 * T);
    if (FindFermataArc(recognizer, zone, in, false, found, thickness) && thickness > 0) {
        below = found;
        bits |= kMarkFermataBelow;
    }
    return bits;
}

namespace {

// A mark searched in the same zones above and below the group: the bit for each side and its finder.
struct TSidedMark
{
    std::uint32_t above, below;
    bool (*find)(const CPageRecognizer&, const TRect16& zone, const TArticulationInput&, bool above,
                 TRect16& found);
};

const TSidedMark kAccentMark{kMarkAccentAbove, kMarkAccentBelow,
                             [](const CPageRecognizer& recognizer, const TRect16& zone,
                                const TArticulationInput& in, bool,
                                TRect16& found) { return wedgeCore(recognizer, zone, in, found); }};
const TSidedMark kStrongAccentMark{kMarkStrongAccentAbove, kMarkStrongAccentBelow,
                                   [](const CPageRecognizer& recognizer, const TRect16& zone,
                                      const TArticulationInput& in, bool above, TRect16& found) {
                                       int thickness = 0;
                                       return FindChevron(recognizer, zone, in, above, found, thickness) &&
                                              thickness > 0;
                                   }};

// The zones reach six times T beyond the group's ends, or beyond the stem's when that lies farther.
std::uint32_t detectSided(const CPageRecognizer& recognizer, const TArticulationInput& in,
                          const TSidedMark& mark, TRect16& above, TRect16& below)
{
    const TRect16& g = in.group;
    const int T = std::max(in.thickness, 0);
    TRect16 zone, found;
    std::uint32_t bits = 0;
    SetRect16(zone, g.left, std::min(g.top - 6 * T, in.yTop - 6 * T), g.right, g.top);
    if (mark.find(recognizer, zone, in, true, found)) {
        above = found;
        bits |= mark.above;
    }
    SetRect16(zone, g.left, g.bottom, g.right, std::max(g.bottom + 6 * T, in.yBottom + 6 * T));
    if (mark.find(recognizer, zone, in, false, found)) {
        below = found;
        bits |= mark.below;
    }
    return bits;
}

} // namespace

std::uint32_t DetectArticulation3(const CPageRecognizer& recognizer, const TArticulationInput& in,
                                  TRect16& above, TRect16& below)
{
    return detectSided(recognizer, in, kAccentMark, above, below);
}

std::uint32_t DetectArticulation4(const CPageRecognizer& recognizer, const TArticulationInput& in,
                                  TRect16& above, TRect16& below)
{
    return detectSided(recognizer, in, kStrongAccentMark, above, below);
}

// --- Tenuto, bowing and staccato -------------------------------------------------------------------

bool FindTenutoLine(const CPageRecognizer& recognizer, const TRect16& zoneIn, int direction,
                    const TArticulationInput& in, TRect16& line)
{
    const int W = in.average, T = in.thickness;
    const int m = W / 3 + 1;
    std::int16_t* rows = in.buffers ? in.buffers[5] : nullptr;
    std::int16_t* columns = in.buffers ? in.buffers[4] : nullptr;
    TRect16 zone, wide;
    if (!rows || !columns || !recognizer.ClipRectToPage(zone, zoneIn) ||
        !clip(recognizer, zone.left - W / 2, zone.top, zone.right + W / 2, zone.bottom, wide))
        return false;
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int n = wide.bottom - wide.top, width = wide.right - wide.left;
    if (n > in.bufferWords || width > in.bufferWords)
        return false;
    int lo = 0, hi = 0, mean = 0;
    runs.ProjectRows(wide, lo, hi, mean, rows);
    for (int i = 0; i < n; ++i)
        if (rows[i] >= width - 2) // a staff line or another line across the whole zone
            rows[i] = 0;
    // The band: the first rows of at least W/2 in the search direction.
    const int step = direction == 0 ? -1 : 1;
    int i = direction == 0 ? n - 1 : 0;
    while (i >= 0 && i < n && rows[i] <= W / 2)
        i += step;
    int b = 0;
    const int first = i;
    while (i >= 0 && i < n && rows[i] >= W / 2) {
        i += step;
        ++b;
    }
    if (b <= 1 || b > 2 * T / 3)
        return false;
    const int bandTop = wide.top + (direction == 0 ? first - b + 1 : first);
    const int bandBottom = bandTop + b - 1;

    TRect16 band;
    SetRect16(band, wide.left, bandTop, wide.right, bandBottom + 1);
    runs.ProjectColumns(band, lo, hi, mean, columns);
    const int middle = width / 2;
    int peak = -1;
    for (int k = 0; peak < 0 && (middle - k >= 0 || middle + k < width); ++k) {
        if (middle - k >= 0 && columns[middle - k] == hi)
            peak = middle - k;
        else if (middle + k < width && columns[middle + k] == hi)
            peak = middle + k;
    }
    if (peak < 0)
        return false;
    const int threshold = (3 * lo + hi) / 4;
    int a = peak, e = peak;
    while (a > 0 && columns[a - 1] > threshold)
        --a;
    while (e + 1 < width && columns[e + 1] > threshold)
        ++e;
    const int x0 = wide.left + a, x1 = wide.left + e;
    const int length = x1 - x0;
    if (length < W - W / 4 || length > 2 * W)
        return false;
    const int centre = (x0 + x1) / 2;
    const int overLeft = std::max(zone.left - x0, 0), overRight = std::max(x1 - zone.right, 0);
    if (centre < zone.left || centre > zone.right || overLeft > m || overRight > m ||
        overLeft + overRight > 2 * m)
        return false;
    for (int y = bandTop; y <= bandBottom; ++y) {
        const Run r = Run::InRow(runs, centre, y);
        if (!r.black || r.length() > 2 * W || r.start < x0 - m || r.end - 1 > x1 + m)
            return false;
    }
    const int bandMiddle = (bandTop + bandBottom) / 2;
    for (int x = x0; x <= x1; ++x) {
        const Run r = Run::InColumn(runs, x, bandMiddle);
        if (!r.black || r.length() > 2 * T / 3 || r.start < bandTop - m || r.end - 1 > bandBottom + m)
            return false;
    }
    for (int y : {bandTop, bandBottom}) {
        const Run left = Run::InRow(runs, x0, y), right = Run::InRow(runs, x1, y);
        if ((left.black && left.start < x0 - m) || (right.black && right.end - 1 > x1 + m))
            return false;
    }
    TRect16 box;
    SetRect16(box, x0, bandTop, x1 + 1, bandBottom + 1);
    runs.ProjectColumns(box, lo, hi, mean, columns);
    int sum = 0;
    for (int k = 0; k <= x1 - x0; ++k)
        sum += columns[k];
    if (2 * b * (x1 - x0 + 1) >= 3 * sum)
        return false;
    line = box;
    return true;
}

bool FindDownBow(const CPageRecognizer& recognizer, const TRect16& zoneIn, const TArticulationInput& in,
                 TRect16& sign)
{
    std::int16_t* rows = in.buffers ? in.buffers[5] : nullptr;
    std::int16_t* columns = in.buffers ? in.buffers[4] : nullptr;
    TRect16 zone;
    if (!rows || !columns || !recognizer.ClipRectToPage(zone, zoneIn))
        return false;
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int n = zone.bottom - zone.top, w = zone.right - zone.left;
    if (n > in.bufferWords)
        return false;
    int lo = 0, hi = 0, mean = 0;
    runs.ProjectRows(zone, lo, hi, mean, rows);
    for (int i = n - 1; i >= 0; --i) {
        if (rows[i] < w / 2)
            continue;
        int j = i;
        while (j > 0 && rows[j - 1] >= w / 2)
            --j;
        const int barTop = zone.top + j, barHeight = i - j + 1;
        i = j; // a rejected bar: the scan goes on above it
        TRect16 box;
        if (!clip(recognizer, zone.left - w / 3, barTop, zone.right + w / 3, barTop + barHeight, box) ||
            box.right - box.left > in.bufferWords)
            continue;
        runs.ProjectColumns(box, lo, hi, mean, columns);
        const int bw = box.right - box.left;
        int a = bw / 2, e = bw / 2;
        if (2 * columns[a] < barHeight)
            continue;
        while (a > 0 && 2 * columns[a - 1] >= barHeight)
            --a;
        while (e + 1 < bw && 2 * columns[e + 1] >= barHeight)
            ++e;
        const int barLeft = box.left + a, barRight = box.left + e, length = barRight - barLeft;
        if (a == 0 || e == bw - 1 || length < in.average)
            continue;
        const int barMiddle = barTop + barHeight / 2;
        auto legAt = [&](int x) {
            const Run r = Run::InColumn(runs, x, barMiddle);
            return r.black && r.end > barTop + 2 * barHeight ? r.end : -1;
        };
        int leftLeg = -1, leftBottom = -1;
        for (int x = barLeft + length / 4; x >= barLeft && leftLeg < 0; --x)
            if ((leftBottom = legAt(x)) >= 0)
                leftLeg = x;
        int rightLeg = -1, rightBottom = -1;
        for (int x = barLeft + 3 * length / 4; x <= barRight && rightLeg < 0; ++x)
            if ((rightBottom = legAt(x)) >= 0)
                rightLeg = x;
        if (leftLeg < 0 || rightLeg < 0)
            continue;
        bool third = false;
        for (int x = leftLeg + 1; x < rightLeg && !third; ++x) {
            const Run r = Run::InColumn(runs, x, barMiddle);
            third = r.black && (r.end > barTop + 2 * barHeight || r.start < barTop - barHeight);
        }
        if (third)
            continue;
        SetRect16(sign, barLeft, barTop, barRight, std::max(leftBottom, rightBottom));
        return true;
    }
    return false;
}

namespace {

int thicknessOf(const TArticulationInput& in)
{
    return std::max(in.thickness, 0);
}

} // namespace

std::uint32_t DetectArticulation2(const CPageRecognizer& recognizer, const TArticulationInput& in,
                                  TRect16& above, TRect16&)
{
    const TRect16& g = in.group;
    const int T = thicknessOf(in);
    TRect16 zone, found;
    const int low = std::min<int>(g.top, in.yTop);
    SetRect16(zone, g.left, low - 6 * T, g.right, low);
    if (FindDownBow(recognizer, zone, in, found)) {
        above = found;
        return kMarkDownBow;
    }
    SetRect16(zone, g.left, std::min(g.top - 6 * T, in.yTop - 6 * T), g.right, g.top);
    int thickness = 0;
    if (FindChevron(recognizer, zone, in, false, found, thickness) && thickness > 0) {
        above = found;
        return kMarkUpBow;
    }
    return 0;
}

std::uint32_t DetectArticulation5(const CPageRecognizer& recognizer, const TArticulationInput& in,
                                  TRect16& above, TRect16& below)
{
    const TRect16& g = in.group;
    const int T = thicknessOf(in);
    TRect16 zone, found;
    std::uint32_t bits = 0;
    SetRect16(zone, g.left, g.top - 3 * T, g.right, g.top);
    if (FindTenutoLine(recognizer, zone, 0, in, found)) {
        above = found;
        bits |= kMarkTenutoAbove;
    }
    SetRect16(zone, g.left, g.bottom, g.right, g.bottom + 3 * T);
    if (FindTenutoLine(recognizer, zone, 1, in, found)) {
        below = found;
        bits |= kMarkTenutoBelow;
    }
    return bits;
}

std::uint32_t DetectArticulation6(const CPageRecognizer& recognizer, const TArticulationInput& in,
                                  TRect16& above, TRect16& below)
{
    const TRect16& g = in.group;
    const int T = thicknessOf(in);
    const int minimum = std::max(4, (T + 4) / 8), maximum = T - (T + 2) / 4;
    const int reach = T + (T + 1) / 2;
    if (!in.buffers)
        return 0;
    TRect16 zone, found;
    SetRect16(zone, g.left, g.bottom, g.right, g.bottom + reach);
    if (FindDot(recognizer, zone, minimum, maximum, minimum, found, in.buffers[4], in.buffers[5],
                in.bufferWords)) {
        below = found;
        return kMarkStaccatoBelow;
    }
    SetRect16(zone, g.left, g.top - reach, g.right, g.top);
    if (FindDot(recognizer, zone, minimum, maximum, minimum, found, in.buffers[4], in.buffers[5],
                in.bufferWords)) {
        above = found;
        return kMarkStaccatoAbove;
    }
    return 0;
}

std::uint32_t DetectStemArticulations(const CPageRecognizer& recognizer, const TArticulationInput& in,
                                      bool bowings, TRect32* zones)
{
    std::uint32_t bits = 0;
    auto run = [&](auto detector, int tenths = 3) {
        TArticulationInput own = in;
        if (in.space > 0)
            own.thickness = in.space * tenths / 10;
        TRect16 above, below;
        const std::uint32_t found = detector(recognizer, own, above, below);
        for (int k = 0; k < 16; ++k) {
            if (!(found & (1u << k)) || !zones)
                continue;
            // Odd bits of the bowing pair are both above; every other pair is (above, below).
            const bool isAbove = k < 2 || k % 2 == 0;
            const TRect16& r = isAbove ? above : below;
            zones[k] = {r.left, r.top, r.right, r.bottom};
        }
        bits |= found;
    };
    run(DetectArticulation1);
    if (bowings)
        run(DetectArticulation2);
    run(DetectArticulation3);
    run(DetectArticulation4);
    run(DetectArticulation5, 4);
    if (!(bits & (kMarkFermataAbove | kMarkFermataBelow)))
        run(DetectArticulation6, 6);
    return bits;
}
