// The stub staff finder: a blur or a thinning can wipe every staff line of a page, while the stems,
// barlines and clefs that crossed the lines keep a stub of each on its row. The barlines, which run from a
// stave's top line to its bottom line and start and end together, tell the page's tilt (the shear under
// which most strokes share both ends with another) and seat the staves; the rows where the stubs stand out
// of the page's ink, five at one distance, tell the distance to look for them at.
#include "recognition/driver/PageRecognizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

// Barlines that run from a stave's top line to its bottom line are `span` + 1 rows long, within a row or
// two; those of a system's staves together are longer.
constexpr int kBarlineSlack = 2;
constexpr int kLeastBarlines = 3;
// The strokes sharing both ends with another that a stave seated from the stubs asks for on the page.
constexpr int kLeastPairedPerStave = 4;
// The places along a stave seated from the stubs where its barlines cross it: a system's opening line and
// its closing barline at least.
constexpr int kLeastBarlinePlaces = 2;

// An upright stroke in sheared rows, its columns side by side taken once.
struct Stroke
{
    int left = 0, right = 0, top = 0, bottom = 0;
    int Length() const { return bottom - top + 1; }
    // Whether the stroke runs from the stave with `top` and `span`'s top line to its bottom line.
    bool Crosses(int staveTop, int span) const
    {
        return top <= staveTop + kBarlineSlack && bottom >= staveTop + span - kBarlineSlack;
    }
};

bool sameEnds(const Stroke& a, int top, int bottom)
{
    return std::abs(a.top - top) <= 1 && std::abs(a.bottom - bottom) <= 1;
}

// A tilted barline that a blur broke steps aside where it breaks: its pieces lie in columns side by side,
// their rows overlapping, and are one stroke from its top to its bottom.
std::vector<Stroke> joinedSideBySide(std::vector<Stroke> strokes)
{
    std::sort(strokes.begin(), strokes.end(),
              [](const Stroke& a, const Stroke& b) { return a.left < b.left; });
    std::vector<Stroke> joined;
    for (const Stroke& stroke : strokes) {
        const auto beside = std::find_if(joined.rbegin(), joined.rend(), [&](const Stroke& j) {
            return j.right + 1 >= stroke.left && j.top <= stroke.bottom && j.bottom >= stroke.top;
        });
        if (beside == joined.rend()) {
            joined.push_back(stroke);
            continue;
        }
        beside->right = std::max(beside->right, stroke.right);
        beside->top = std::min(beside->top, stroke.top);
        beside->bottom = std::max(beside->bottom, stroke.bottom);
    }
    return joined;
}

// The upright strokes `least` to `longest` rows long, in the page's rows: a column's run beside a run of
// the column before it (their rows overlapping) widens that run's stroke, and a tilted barline, whose
// columns hold it in pieces, is one stroke from its top to its bottom.
std::vector<Stroke> uprightStrokes(const CRunLengthImage& runs, int width, int least, int longest)
{
    std::vector<Stroke> strokes;
    std::vector<std::size_t> open, next;
    for (int x = 0; x < width; ++x) {
        next.clear();
        const std::span<const std::uint16_t> pairs = RunPairs(runs.GetColumnRecord(x));
        for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
            const int length = pairs[k + 1] - pairs[k], top = pairs[k], bottom = top + length - 1;
            if (length < least || length > longest)
                continue;
            const auto same = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
                return strokes[i].top <= bottom && strokes[i].bottom >= top;
            });
            if (same != open.end()) {
                Stroke& stroke = strokes[*same];
                stroke.right = x;
                stroke.top = std::min(stroke.top, top);
                stroke.bottom = std::max(stroke.bottom, bottom);
                next.push_back(*same);
            } else {
                next.push_back(strokes.size());
                strokes.push_back(Stroke{x, x, top, bottom});
            }
        }
        std::swap(open, next);
    }
    return joinedSideBySide(std::move(strokes));
}

// The strokes in the rows `shear` (1/1024) levels, sorted by their tops.
std::vector<Stroke> shearedStrokes(std::vector<Stroke> strokes, int shear, int width)
{
    for (Stroke& stroke : strokes) {
        const int shift = shearShift(shear, (stroke.left + stroke.right) / 2, width);
        stroke.top -= shift;
        stroke.bottom -= shift;
    }
    std::sort(strokes.begin(), strokes.end(), [](const Stroke& a, const Stroke& b) { return a.top < b.top; });
    return strokes;
}

// The strokes, sorted by their tops, that share both ends with another stroke: the barlines of one stave,
// or of one system, start and end on the same rows, the stems seldom do.
std::vector<Stroke> pairedStrokes(const std::vector<Stroke>& sorted)
{
    std::vector<Stroke> paired;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const auto shares = [&](std::size_t j) {
            return sameEnds(sorted[j], sorted[i].top, sorted[i].bottom);
        };
        bool found = false;
        for (std::size_t j = i + 1; j < sorted.size() && sorted[j].top <= sorted[i].top + 1 && !found; ++j)
            found = shares(j);
        for (std::size_t j = i; j-- > 0 && sorted[j].top >= sorted[i].top - 1 && !found;)
            found = shares(j);
        if (found)
            paired.push_back(sorted[i]);
    }
    return paired;
}

// The page's tilt: the shear (1/1024, up to five degrees) under which most strokes share both ends with
// another, its barlines then lying level.
int barlineShear(const std::vector<Stroke>& strokes, int width)
{
    int shear = 0;
    std::size_t most = 0;
    for (int a = 0; a <= kMaxShear; a += kShearStep)
        for (const int signedShear : {a, -a}) {
            const std::size_t paired = pairedStrokes(shearedStrokes(strokes, signedShear, width)).size();
            if (paired > most) {
                most = paired;
                shear = signedShear;
            }
        }
    return shear;
}

bool staveLong(const Stroke& stroke, int span)
{
    return std::abs(stroke.Length() - 1 - span) <= kBarlineSlack;
}

// The distances (in 1/8 rows) the barlines may show: of the stubs' distance and twice and half of it,
// those at which three or more paired strokes are a stave long, most first, each then taken from their
// middle length. None where the barlines all span systems (a piano's), which tell no distance.
std::vector<int> barlineDistances(const std::vector<Stroke>& paired, int combDist8)
{
    std::vector<std::pair<std::ptrdiff_t, int>> counted; // barlines, distance
    for (const int dist8 : {combDist8, 2 * combDist8, combDist8 / 2}) {
        std::vector<int> lengths;
        for (const Stroke& s : paired)
            if (staveLong(s, (4 * dist8 + 4) / 8))
                lengths.push_back(s.Length() - 1);
        if (std::ssize(lengths) < kLeastBarlines)
            continue;
        std::nth_element(lengths.begin(), lengths.begin() + std::ssize(lengths) / 2, lengths.end());
        counted.emplace_back(std::ssize(lengths), 2 * lengths[lengths.size() / 2]);
    }
    std::stable_sort(counted.begin(), counted.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<int> distances;
    for (const auto& [count, dist8] : counted)
        distances.push_back(dist8);
    return distances;
}

// The top rows of the staves the paired strokes show at `dist8`: a stave's barlines start on its top line,
// a system's start on its first stave's top line and end on its last stave's bottom line, and a top that
// two of them show is a stave's. None where a system's barline starts on no stave that the barlines of one
// stave show: those were no barlines, but stems of one length under a beam.
std::vector<int> barlineTops(const std::vector<Stroke>& paired, int dist8)
{
    const int span = (4 * dist8 + 4) / 8, dist = (dist8 + 4) / 8;
    std::vector<int> ends, systemEnds;
    for (const Stroke& s : paired)
        if (staveLong(s, span))
            ends.push_back(s.top);
        else if (s.Length() - 1 > span + 2 * dist) {
            systemEnds.push_back(s.top);
            systemEnds.push_back(s.bottom - span);
        }
    if (!ends.empty())
        for (std::size_t k = 0; k < systemEnds.size(); k += 2)
            if (std::none_of(ends.begin(), ends.end(),
                             [&](int top) { return std::abs(top - systemEnds[k]) <= kBarlineSlack; }))
                return {};
    ends.insert(ends.end(), systemEnds.begin(), systemEnds.end());
    std::sort(ends.begin(), ends.end());
    // Rows within two of the one before stand for one top, taken at their middle.
    std::vector<int> tops;
    for (std::size_t i = 0; i < ends.size();) {
        std::size_t j = i + 1;
        while (j < ends.size() && ends[j] - ends[j - 1] <= kBarlineSlack)
            ++j;
        if (j - i >= 2 && (tops.empty() || ends[(i + j) / 2] - tops.back() > span + dist))
            tops.push_back(ends[(i + j) / 2]);
        i = j;
    }
    return tops;
}

// The places along the stave with `top` and `span` where paired strokes cross it from its top line to its
// bottom line: the strokes of a double barline, a stroke apart, stand at one place.
int barlinePlaces(const std::vector<Stroke>& paired, int top, int span)
{
    std::vector<int> lefts;
    for (const Stroke& s : paired)
        if (s.Crosses(top, span))
            lefts.push_back(s.left);
    std::sort(lefts.begin(), lefts.end());
    int places = 0;
    for (std::size_t k = 0; k < lefts.size(); ++k)
        places += k == 0 || lefts[k] - lefts[k - 1] > span;
    return places;
}

// The stubs on the rows of the lines of the staves with `tops` at `dist8`.
constexpr int kDistanceReach = 8;
long stubsOnLines(const std::vector<int>& excess, const std::vector<int>& tops, int dist8)
{
    long sum = 0;
    for (const int top : tops)
        sum += top >= 0 && top + (4 * dist8 + 4) / 8 + 2 < std::ssize(excess)
                   ? staveRowsAt(excess, top, dist8).sum
                   : 0;
    return sum;
}

} // namespace

int CPageRecognizer::FindStavesByStubs(int* stubDistance8)
{
    if (stubDistance8)
        *stubDistance8 = 0;
    const int w = m_info.width, h = m_info.height, dpi = std::max<int>(m_dpi, 1);
    const int strip = std::max(8, dpi / 10);
    if (w / strip < 8 || h < dpi || !m_staveBlock)
        return 0;
    // The barlines, which run from a stave's top line to its bottom line, tell the tilt and seat the staves;
    // the rows of all the ink, and of the short runs alone (stems and their stubs without the heads, whose
    // edges in the spaces beside a line can hide its stubs), tell the distance to look for them at.
    const std::vector<Stroke> upright = uprightStrokes(m_runs, w, dpi / 10, h);
    const int shear = barlineShear(upright, w);
    const std::vector<Stroke> strokes = shearedStrokes(upright, shear, w);
    const StripInk ink(m_runs, w, h, strip, w);
    const StripInk thin(m_runs, w, h, strip, std::max(4, dpi / 25));
    const int reach = std::max(2, dpi / 75);
    std::vector<int> excess(std::size_t(h), 0);
    addRowExcess(ink.Sheared(shear, w), reach, excess);
    addRowExcess(thin.Sheared(shear, w), reach, excess);
    const std::vector<Stroke> paired = pairedStrokes(strokes);
    const int combDist8 = combDistance(excess, dpi);
    if (stubDistance8)
        *stubDistance8 = combDist8;
    // The distance with most stave-long barlines whose systems' barlines agree; where there is none,
    // barlines that all span systems seat the staves at the distance near the stubs' at which their lines'
    // rows hold the most stubs, the lower staves hanging from the barlines' ends.
    int dist8 = 0;
    std::vector<int> tops;
    for (const int d8 : barlineDistances(paired, combDist8)) {
        tops = barlineTops(paired, d8);
        dist8 = d8;
        if (!tops.empty())
            break;
    }
    if (tops.empty() && combDist8 > 0) {
        long most = 0;
        for (int d8 = std::max(8, combDist8 - kDistanceReach); d8 <= combDist8 + kDistanceReach; ++d8) {
            std::vector<int> seated = barlineTops(paired, d8);
            if (const long stubs = stubsOnLines(excess, seated, d8); stubs > most) {
                most = stubs;
                dist8 = d8;
                tops = std::move(seated);
            }
        }
    }
    // Barlines, which pair, seat the staves; where the strokes that pair are too few for the staves they
    // seat, most barlines were lost with the lines and the seats and the notes on them are guessed.
    if (tops.empty() || std::ssize(paired) < kLeastPairedPerStave * std::ssize(tops))
        return 0;
    const int span = (4 * dist8 + 4) / 8;
    // Where most staves are crossed by barlines at one place only (a double barline's two strokes), the
    // few strokes that pair were no barlines of the page's staves, or most barlines were lost: the seats
    // are guessed.
    if (2 * std::count_if(tops.begin(), tops.end(), [&](int top) {
            return barlinePlaces(paired, top, span) >= kLeastBarlinePlaces;
        }) < std::ssize(tops))
        return 0;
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
        // A stroke across the stave near the band's ends is the system's opening line or its closing
        // barline, where the stave starts and ends: the instruments' names before it are no stave's.
        int first = w, last = -1;
        for (const Stroke& stroke : strokes)
            if (stroke.Crosses(top, span)) {
                first = std::min(first, stroke.left);
                last = std::max(last, stroke.right + 1);
            }
        if (first < last && first - left <= 2 * span)
            left = std::max(left, first);
        if (first < last && right - last <= 2 * span)
            right = std::min(right, last);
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
        stave.w[kWsDistance] = std::int16_t((dist8 + 4) / 8);
        stave.w[kWsLeft1] = std::int16_t(left);
        stave.w[kWsLeft1 + 1] = 1;
        stave.w[kWsRight1] = std::int16_t(right);
        stave.w[kWsRight1 + 1] = 1;
        ExportWorkStave(block, stave);
    }
    if (block.ValidCount() == 0)
        return 0;
    // A stretch of a system where no stroke crossed the wiped lines (a long note in every stave) is as white
    // as the gap between systems standing side by side: the staves run on across it.
    JoinStaveSystems(block, false);
    // The staves follow the tilt they were found at: a turn and a second reading would find the page
    // levelled again by a tilt that its wiped lines could not tell.
    block.pageSkew = 0;
    block.currentIndex = 0;
    return block.ValidCount();
}
