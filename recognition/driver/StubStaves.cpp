// The stub staff finder: a blur or a thinning can wipe every staff line of a page, while the stems,
// barlines and clefs that crossed the lines keep a stub of each on its row. Rows that stand out of the
// page's ink, five at one distance, are then a stave; the page's tilt is the shear under which the stems'
// rows stand out most, and the barlines, which run from a stave's top line to its bottom line, tell the
// stave from the rows just over or under it.
#include "recognition/driver/PageRecognizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace {

constexpr int kStubStaveLines = 5;
// The steepest tilt looked at: five degrees, in 1/1024.
constexpr int kMaxShear = 90;
constexpr int kShearStep = 2;

// The rows `shear` (1/1024) moves column x about the page's middle column.
int shearShift(int shear, int x, int width)
{
    return int(std::lround(double(shear) * (x - width / 2) / 1024.0));
}

// The ink of every row of the page in runs at most `longest` long, counted apart in strips of columns,
// so that a shear costs a shift per strip.
struct StripInk
{
    int strip = 0, strips = 0, height = 0;
    std::vector<int> counts; // height x strips

    StripInk(const CRunLengthImage& runs, int width, int height, int strip, int longest)
        : strip(strip), strips(width / strip), height(height)
    {
        counts.assign(std::size_t(strips) * std::size_t(height), 0);
        for (int y = 0; y < height; ++y) {
            const std::span<const std::uint16_t> pairs = RunPairs(runs.GetRowRecord(y));
            for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
                const int start = pairs[k], end = pairs[k + 1];
                if (end > start && end - start <= longest && start / strip < strips)
                    counts[std::size_t(y * strips + start / strip)] += end - start;
            }
        }
    }
    int At(int s, int y) const { return y >= 0 && y < height ? counts[std::size_t(y * strips + s)] : 0; }
    int Shift(int s, int shear, int width) const { return shearShift(shear, s * strip + strip / 2, width); }
    // The rows' ink sheared by `shear`: row y holds the strips' rows that a line through the middle
    // column's row y crosses.
    std::vector<int> Sheared(int shear, int width) const
    {
        std::vector<int> rows(std::size_t(height), 0);
        for (int s = 0; s < strips; ++s) {
            const int shift = Shift(s, shear, width);
            for (int y = 0; y < height; ++y)
                rows[std::size_t(y)] += At(s, y + shift);
        }
        return rows;
    }
    // The ink of strip `s` in the `span` + 1 sheared rows from `top`.
    int Band(int s, int top, int span, int shear, int width) const
    {
        int band = 0;
        const int shift = Shift(s, shear, width);
        for (int y = top; y <= top + span; ++y)
            band += At(s, y + shift);
        return band;
    }
};

// How sharply the rows change from one to the next: the rows of stubs and stem ends stand out most where
// the shear matches the page's tilt.
long long sharpness(const std::vector<int>& rows)
{
    long long sum = 0;
    for (std::size_t y = 1; y < rows.size(); ++y) {
        const long long d = rows[y] - rows[y - 1];
        sum += d * d;
    }
    return sum;
}

int levelShear(const StripInk& thin, int width)
{
    int shear = 0;
    long long sharpest = -1;
    for (int a = -kMaxShear; a <= kMaxShear; a += kShearStep) {
        const long long sharp = sharpness(thin.Sheared(a, width));
        if (sharp > sharpest) {
            sharpest = sharp;
            shear = a;
        }
    }
    return shear;
}

// The ink each row holds beyond the rows `reach` off it on both sides, at least 0: a stub is as thin as
// the line it was, a head or a beam is not.
void addRowExcess(const std::vector<int>& rows, int reach, std::vector<int>& excess)
{
    const int n = int(rows.size());
    for (int y = reach; y + reach < n; ++y)
        excess[std::size_t(y)] += std::max(
            0, rows[std::size_t(y)] - std::max(rows[std::size_t(y - reach)], rows[std::size_t(y + reach)]));
}

// The least and the sum of the excess on the five rows from `top`, `dist8` / 8 apart, each taken within
// a row.
struct StaveRows
{
    int least = 0, sum = 0;
};
StaveRows staveRowsAt(const std::vector<int>& excess, int top, int dist8)
{
    StaveRows rows{1 << 30, 0};
    const int n = int(excess.size());
    for (int k = 0; k < kStubStaveLines; ++k) {
        const int y = top + (k * dist8 + 4) / 8;
        int most = 0;
        for (int r = std::max(y - 1, 0); r <= std::min(y + 1, n - 1); ++r)
            most = std::max(most, excess[std::size_t(r)]);
        rows.least = std::min(rows.least, most);
        rows.sum += most;
    }
    return rows;
}

// The line distance (in 1/8 rows) at which five rows of excess stand most often. Heads on the lines and
// in the spaces stand at half the distance: where twice the best distance holds half as many, those rows
// were lines and spaces. 0 where none does.
int combDistance(const std::vector<int>& excess, int dpi)
{
    const int h = int(excess.size());
    const auto bestIn = [&](int from, int to, long long& most) {
        int best = 0;
        most = 0;
        for (int d8 = std::max(from, 8); d8 <= to; d8 += 2) {
            long long sum = 0;
            for (int y = 0; y + (4 * d8 + 4) / 8 + 2 < h; ++y)
                sum += staveRowsAt(excess, y, d8).least;
            if (sum > most) {
                most = sum;
                best = d8;
            }
        }
        return best;
    };
    long long most = 0, twiceMost = 0;
    const int dist8 = bestIn(dpi / 5, dpi, most);
    const int twice = dist8 > 0 ? bestIn(2 * dist8 - 4, 2 * dist8 + 4, twiceMost) : 0;
    return twice > 0 && 2 * twiceMost >= most ? twice : dist8;
}

// Where the upright strokes as long as a stave start and end, in sheared rows.
struct StrokeEnds
{
    std::vector<int> tops, bottoms;

    StrokeEnds(const CRunLengthImage& runs, int width, int height, int least, int shear)
        : tops(std::size_t(height), 0), bottoms(std::size_t(height), 0)
    {
        for (int x = 0; x < width; ++x) {
            const int shift = shearShift(shear, x, width);
            const std::span<const std::uint16_t> pairs = RunPairs(runs.GetColumnRecord(x));
            for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
                const int start = pairs[k] - shift, end = pairs[k + 1] - 1 - shift;
                if (pairs[k + 1] - pairs[k] >= least && start >= 0 && end < height) {
                    ++tops[std::size_t(start)];
                    ++bottoms[std::size_t(end)];
                }
            }
        }
    }
    // The strokes that start within a row of `top` or end within a row of `top` + `span`.
    int At(int top, int span) const
    {
        const int h = int(tops.size());
        int count = 0;
        for (int r = std::max(top - 1, 0); r <= std::min(top + 1, h - 1); ++r)
            count += tops[std::size_t(r)];
        for (int r = std::max(top + span - 1, 0); r <= std::min(top + span + 1, h - 1); ++r)
            count += bottoms[std::size_t(r)];
        return count;
    }
};

// The top rows of the staves: the five rows of most excess first, moved a distance up or down where more
// barlines end there, and no other stave within five distances of one taken. Where most staves show
// barline ends, one that shows none stands between two staves (hairpins and dynamics in the gap); where
// most show none, no barline confirms the reading, and no stave is taken.
std::vector<int> staveTops(const std::vector<int>& excess, int dist8, const StrokeEnds& ends)
{
    const int h = int(excess.size()), span = (4 * dist8 + 4) / 8, dist = (dist8 + 4) / 8;
    std::vector<StaveRows> windows(static_cast<std::size_t>(h));
    for (int y = 0; y + span + 2 < h; ++y)
        windows[std::size_t(y)] = staveRowsAt(excess, y, dist8);
    std::vector<std::pair<int, int>> tops; // top, barline ends
    for (;;) {
        int top = -1;
        for (int y = 0; y < h; ++y)
            if (windows[std::size_t(y)].least > 0 &&
                (top < 0 || windows[std::size_t(y)].sum > windows[std::size_t(top)].sum))
                top = y;
        if (top < 0)
            break;
        int seated = top;
        for (const int moved : {top - dist, top + dist})
            if (moved >= 0 && moved + span < h && ends.At(moved, span) > ends.At(seated, span))
                seated = moved;
        tops.emplace_back(seated, ends.At(seated, span));
        for (int y = std::max(0, seated - 5 * dist8 / 8); y < std::min(h, seated + 5 * dist8 / 8); ++y)
            windows[std::size_t(y)] = StaveRows{};
    }
    const auto ended = std::count_if(tops.begin(), tops.end(), [](const auto& t) { return t.second > 0; });
    std::vector<int> kept;
    if (2 * ended <= std::ssize(tops))
        return kept;
    for (const auto& [top, count] : tops)
        if (count > 0)
            kept.push_back(top);
    std::sort(kept.begin(), kept.end());
    return kept;
}

} // namespace

int CPageRecognizer::FindStavesByStubs()
{
    const int w = m_info.width, h = m_info.height, dpi = std::max<int>(m_dpi, 1);
    const int strip = std::max(8, dpi / 10);
    if (w / strip < 8 || h < dpi || !m_staveBlock)
        return 0;
    // All the ink, and the ink of the short runs alone: stems and their stubs without the heads, whose
    // edges in the spaces beside a line can hide its stubs, or the beams, whose slopes would hide the tilt.
    const StripInk ink(m_runs, w, h, strip, w);
    const StripInk thin(m_runs, w, h, strip, std::max(4, dpi / 25));
    const int shear = levelShear(thin, w);
    const int reach = std::max(2, dpi / 75);
    std::vector<int> excess(std::size_t(h), 0);
    addRowExcess(ink.Sheared(shear, w), reach, excess);
    addRowExcess(thin.Sheared(shear, w), reach, excess);
    const int dist8 = combDistance(excess, dpi);
    if (dist8 == 0)
        return 0;
    const int span = (4 * dist8 + 4) / 8, dist = (dist8 + 4) / 8;
    const StrokeEnds ends(m_runs, w, h, span - dist / 2, shear);
    const std::vector<int> tops = staveTops(excess, dist8, ends);
    // Each stave runs along the strips its band inks; a title's line of words stands out too, but runs
    // along a part of the page's staves.
    std::vector<std::pair<int, int>> sides;
    int longest = 0;
    for (const int top : tops) {
        int left = -1, right = -1;
        for (int s = 0; s < ink.strips; ++s)
            if (ink.Band(s, top, span, shear, w) >= span) {
                left = left < 0 ? s * strip : left;
                right = (s + 1) * strip;
            }
        sides.emplace_back(left, right);
        longest = std::max(longest, right - left);
    }
    TStaveBlock& block = *m_staveBlock;
    block.Clear();
    for (std::size_t t = 0; t < tops.size(); ++t) {
        const auto [left, right] = sides[t];
        if (left < 0 || 2 * (right - left) < longest)
            continue;
        TWorkStave stave;
        for (int k = 0; k < kStubStaveLines; ++k) {
            const auto rowAt = [&](int x) { return tops[t] + (k * dist8 + 4) / 8 + shearShift(shear, x, w); };
            TLongRun run;
            const int centre = (left + right) / 2;
            run.w[kRunLeftX] = std::int16_t(left);
            run.w[kRunLeftY] = std::int16_t(rowAt(left));
            run.w[kRunRightX] = std::int16_t(right);
            run.w[kRunRightY] = std::int16_t(rowAt(right));
            run.w[kRunCentreLeft] = run.w[kRunCentreRight] = std::int16_t(centre);
            run.w[kRunMiddleY] = run.w[kRunSecondMiddleY] = std::int16_t(rowAt(centre));
            run.w[kRunSlope] = std::int16_t(shear);
            SetLineFromLongRun(stave, 4 + k, run, 0);
        }
        stave.w[kWsFirst] = 4;
        stave.w[kWsEnd] = 4 + kStubStaveLines;
        stave.w[kWsDistance] = std::int16_t(dist);
        stave.w[kWsLeft1] = std::int16_t(left);
        stave.w[kWsLeft1 + 1] = 1;
        stave.w[kWsRight1] = std::int16_t(right);
        stave.w[kWsRight1 + 1] = 1;
        ExportWorkStave(block, stave);
    }
    if (block.ValidCount() == 0)
        return 0;
    JoinStaveSystems(block);
    // The staves follow the tilt they were found at: a turn and a second reading would find the page
    // levelled again by a tilt that its wiped lines could not tell.
    block.pageSkew = 0;
    block.currentIndex = 0;
    return block.ValidCount();
}
