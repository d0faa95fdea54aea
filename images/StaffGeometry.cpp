#include "images/StaffGeometry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Runs longer than this are never staff lines; spaces wider than this are not looked for.
constexpr int kMaxLineRun = 64;
constexpr int kMaxSpace = 160;
// A staff line is at most a third of the space between lines high (six lines in two spaces); a heavy copy
// grows a small staff's lines up to two fifths of it (five); beams and note heads stay past a half.
constexpr int kThinLinesInTwoSpaces = 6;
constexpr int kGrownLinesInTwoSpaces = 5;
// The tilt is measured on vertical strips of 64 pixels (8 bytes of a row).
constexpr int kStripBytes = 8;
constexpr int kGeometryStripWidth = 8 * kStripBytes;
// Fewer strips than this cannot tell a tilt. The halves of a page tell it to about a tenth of a degree
// (the whole page to a hundredth): halves further apart than this are bowed.
constexpr int kLeastTiltStrips = 4;
constexpr double kBowedHalves = 0.3;
// A half's staff lines align at its own tilt far better than a degree aside (a bowed half's by a quarter
// and more), where specks align about as well (a twentieth).
constexpr double kAsideDegrees = 1.0;
constexpr double kSharpHalfAlignment = 1.15;
// A row's weighted count over every strip is summed in 32 bits (so that the sums run several rows at a
// time): at most 64 pixels of a strip in 1/256 each.
constexpr int kMostTiltStrips = std::numeric_limits<std::int32_t>::max() / (kGeometryStripWidth * 256);
constexpr double kRadiansPerDegree = 0.017453292519943295;

int bitAt(const BYTE* row, int x)
{
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Two neighbouring ink runs of a column: twice the distance of their centres, and the taller one's height.
struct RunPair
{
    int twiceDistance = 0;
    int taller = 0;
};

struct ColumnWalk
{
    int runStart = -1;
    int lastStart = -1;
    int lastEnd = -1;
};

// The pairs of neighbouring thin ink runs down the sampled columns (a thick run breaks the chain).
std::vector<RunPair> thinRunPairs(const RasterImage* bilevel, int ink, const std::vector<int>& columns)
{
    std::vector<RunPair> pairs;
    std::vector<ColumnWalk> walks(columns.size());
    auto endRun = [&](ColumnWalk& walk, int end) {
        const int length = end - walk.runStart;
        if (length > kMaxLineRun) {
            walk.lastStart = -1;
        } else {
            const int twice = (walk.runStart + end) - (walk.lastStart + walk.lastEnd);
            if (walk.lastStart >= 0 && twice <= 2 * kMaxSpace)
                pairs.push_back({twice, std::max(length, walk.lastEnd - walk.lastStart)});
            walk.lastStart = walk.runStart;
            walk.lastEnd = end;
        }
        walk.runStart = -1;
    };
    const int height = GetImageHeight(bilevel);
    for (int y = 0; y < height; ++y) {
        const BYTE* row = GetImageRow(bilevel, y);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const bool isInk = bitAt(row, columns[i]) == ink;
            if (isInk && walks[i].runStart < 0)
                walks[i].runStart = y;
            else if (!isInk && walks[i].runStart >= 0)
                endRun(walks[i], y);
        }
    }
    for (ColumnWalk& walk : walks)
        if (walk.runStart >= 0)
            endRun(walk, height);
    return pairs;
}

// Ink counts of every row in every strip of 64 columns, strip by strip (at most 64, so that a count
// weighted in 1/256 fits 16 bits), and each strip's rows from its first to its last with ink.
struct StripProfiles
{
    std::vector<std::int16_t> counts;
    std::vector<std::pair<int, int>> inked;
};

StripProfiles stripProfiles(const RasterImage* bilevel, int ink, int strips, long& total)
{
    const int height = GetImageHeight(bilevel);
    StripProfiles profiles;
    profiles.counts.resize(std::size_t(strips) * std::size_t(height));
    profiles.inked.assign(std::size_t(strips), {height, -1});
    total = 0;
    for (int y = 0; y < height; ++y) {
        const BYTE* row = GetImageRow(bilevel, y);
        for (int s = 0; s < strips; ++s) {
            // A strip's eight bytes in one count.
            static_assert(kStripBytes == sizeof(std::uint64_t));
            std::uint64_t word;
            std::memcpy(&word, row + s * kStripBytes, sizeof word);
            int count = std::popcount(word);
            if (ink == 0)
                count = kGeometryStripWidth - count;
            profiles.counts[std::size_t(s) * std::size_t(height) + std::size_t(y)] = std::int16_t(count);
            total += count;
            if (count) {
                auto& [first, last] = profiles.inked[std::size_t(s)];
                first = std::min(first, y);
                last = y;
            }
        }
    }
    return profiles;
}

// The strips [first, last) of a page, turned about column `middle`.
struct TiltStrips
{
    int first = 0, last = 0;
    double middle = 0.0;
};

// How sharply the rows of ink stand out when the strips are moved along a slope of `degrees` (rows
// falling to the right for positive degrees): the sum of the squared row counts. A strip moved by a
// fraction of a row shares its counts between the two rows it falls on (in 1/256).
double alignment(const StripProfiles& profiles, const TiltStrips& strips, int height, double degrees,
                 std::vector<std::int32_t>& rows)
{
    const double slope = std::tan(degrees * kRadiansPerDegree);
    const int first = strips.first, last = strips.last;
    const double middle = strips.middle;
    std::fill(rows.begin(), rows.end(), 0);
    for (int s = first; s < last; ++s) {
        const double exact = (s * kGeometryStripWidth + kGeometryStripWidth / 2 - middle) * slope;
        const int shift = int(std::floor(exact));
        const auto upper = static_cast<std::int32_t>(std::lround((exact - shift) * 256)), lower = 256 - upper;
        const std::int16_t* strip = profiles.counts.data() + std::size_t(s) * std::size_t(height);
        // Rows that take nothing of the strip's ink are left alone.
        const auto [inkFrom, inkTo] = profiles.inked[std::size_t(s)];
        const int top = std::max({0, -shift, inkFrom - 1 - shift});
        const int bottom = std::min({height - 1, height - 1 - shift, inkTo + 1 - shift});
        // The weighted count is exact in 16 bits, which lets the sum run eight rows at a time.
        for (int y = top; y < bottom; ++y)
            rows[std::size_t(y)] += std::int16_t(lower * strip[y + shift] + upper * strip[y + shift + 1]);
    }
    double sum = 0.0;
    for (std::int32_t value : rows)
        sum += double(value) * double(value);
    return sum;
}

// The slope in degrees, from `from` to `to` by `step`, that aligns the rows of the strips best.
double bestAlignment(const StripProfiles& profiles, const TiltStrips& strips, int height, double from,
                     double to, double step)
{
    std::vector<std::int32_t> rows(static_cast<std::size_t>(height));
    double best = from, bestScore = -1.0;
    const int steps = int(std::lround((to - from) / step));
    for (int i = 0; i <= steps; ++i) {
        const double degrees = from + i * step;
        const double score = alignment(profiles, strips, height, degrees, rows);
        if (score > bestScore) {
            best = degrees;
            bestScore = score;
        }
    }
    return best;
}

} // namespace

StaffSpace MeasureStaffSpace(const RasterImage* bilevel, int ink)
{
    StaffSpace result;
    if (GetPixelType(bilevel) != kPixelBilevel)
        return result;
    const int width = GetImageWidth(bilevel);
    const int step = std::max(1, width / 400);
    std::vector<int> columns;
    for (int x = width / 10; x < width - width / 10; x += step)
        columns.push_back(x);
    if (columns.empty())
        return result;
    // Staff lines are thin beside the space between them: pairs of beams, note heads and letters are not.
    std::array<int, 2 * kMaxSpace + 3> histogram{};
    const std::vector<RunPair> pairs = thinRunPairs(bilevel, ink, columns);
    const auto scoreAt = [&](int i) { return histogram[i - 1] + 2L * histogram[i] + histogram[i + 1]; };
    int best = 0;
    long bestScore = 0;
    const auto findPeak = [&](int linesInTwoSpaces) {
        histogram.fill(0);
        for (const RunPair& pair : pairs)
            if (pair.twiceDistance >= 6 && linesInTwoSpaces * pair.taller <= pair.twiceDistance)
                ++histogram[std::size_t(pair.twiceDistance)];
        best = 0;
        bestScore = 0;
        for (int i = 6; i <= 2 * kMaxSpace; ++i) {
            if (scoreAt(i) > bestScore) {
                best = i;
                bestScore = scoreAt(i);
            }
        }
    };
    // Lines grown thick are the staff's only where they give another peak of more than twice the pairs:
    // the thin lines' peak then stood at the distance of staves or systems.
    findPeak(kGrownLinesInTwoSpaces);
    const int grownBest = best;
    const long grownScore = bestScore;
    findPeak(kThinLinesInTwoSpaces);
    int linesInTwoSpaces = kThinLinesInTwoSpaces;
    if (std::abs(grownBest - best) > 2 && grownScore > 2 * bestScore)
        findPeak(linesInTwoSpaces = kGrownLinesInTwoSpaces);
    // Where a scan lost whole stretches of lines, a column's neighbouring runs are often two spaces apart
    // (three where a blur kept a stave's first and fourth lines alone): a peak at half (or a third of) the
    // distance that holds a third of the best's pairs and stands out of the pairs around it (specks give a
    // smooth spread) is the space.
    for (const int parts : {2, 3}) {
        int part = 0;
        for (int i = std::max(6, best / parts - 2); i <= best / parts + 2; ++i)
            if (!part || scoreAt(i) > scoreAt(part))
                part = i;
        long around = 0;
        for (int i : {part - 6, part - 5, part - 4, part + 4, part + 5, part + 6})
            around += i >= 1 ? scoreAt(i) : 0;
        if (part && best >= 6 * parts && 3 * scoreAt(part) >= bestScore &&
            scoreAt(part) >= 4 * (around / 6)) {
            best = part;
            break;
        }
    }
    // A guitar page's tablature staves stand a space and a half apart and give more pairs than the staves
    // of notes above them (five gaps to four): a peak at two thirds of the best that holds half its pairs
    // or more (on other pages it holds a few hundredths at most) is the space of the notes, the one the
    // stages are measured for.
    int notes = 0;
    for (int i = std::max(6, 3 * best / 5); i <= 4 * best / 5; ++i)
        if (!notes || scoreAt(i) > scoreAt(notes))
            notes = i;
    const int tablature = notes && 2 * scoreAt(notes) >= bestScore ? best : 0;
    if (tablature)
        best = notes;
    // The pairs within two of a peak, and the mean distance they give.
    const auto meanNear = [&](int peak, long& weight) {
        long moment = 0;
        weight = 0;
        for (int i = std::max(peak - 2, 0); i <= std::min(peak + 2, 2 * kMaxSpace + 2); ++i) {
            weight += histogram[std::size_t(i)];
            moment += long(i) * histogram[std::size_t(i)];
        }
        return weight ? double(moment) / double(weight) / 2.0 : 0.0;
    };
    long weight = 0, tablatureWeight = 0;
    const double space = meanNear(best, weight);
    // Every sampled column crossing one stave gives four pairs; half a column's worth is not a staff.
    if (best == 0 || 2 * weight < long(columns.size()))
        return result;
    result.space = space;
    result.tablatureSpace = tablature ? meanNear(tablature, tablatureWeight) : 0.0;
    std::array<int, kMaxLineRun + 1> heights{};
    for (const RunPair& pair : pairs)
        if (std::abs(pair.twiceDistance - best) <= 2 && linesInTwoSpaces * pair.taller <= pair.twiceDistance)
            ++heights[std::size_t(pair.taller)];
    result.lineThickness = int(std::max_element(heights.begin(), heights.end()) - heights.begin());
    return result;
}

double MeasurePageTilt(const RasterImage* bilevel, int ink, double maxDegrees)
{
    if (GetPixelType(bilevel) != kPixelBilevel || !(maxDegrees > 0.0))
        return 0.0;
    const int width = GetImageWidth(bilevel), height = GetImageHeight(bilevel);
    const int strips = width / kGeometryStripWidth;
    if (strips < kLeastTiltStrips || strips > kMostTiltStrips || height < 1)
        return 0.0;
    long total = 0;
    const StripProfiles profiles = stripProfiles(bilevel, ink, strips, total);
    if (total == 0)
        return 0.0;
    // Within +-maxDegrees to a tenth of a degree, then to a hundredth about that.
    const auto search = [&](const TiltStrips& range) {
        const double coarse = bestAlignment(profiles, range, height, -maxDegrees, maxDegrees, 0.1);
        return bestAlignment(profiles, range, height, coarse - 0.1, coarse + 0.1, 0.01);
    };
    double fine = search(TiltStrips{0, strips, width / 2.0});
    // A page bowed on the scanner's glass tilts the two halves of its lines opposite ways, and the best
    // alignment of the whole page then follows one half. Where the halves' own tilts differ, their mean,
    // in which a bow cancels and a turn stays, is the page's tilt. A half whose rows align at its own
    // tilt hardly better than a degree aside has no lines to tell it (a short last system leaves the
    // page's right half blank, or strewn with specks only): it aligns about as well at any slope.
    if (strips >= 2 * kLeastTiltStrips) {
        const int half = strips / 2;
        const TiltStrips leftHalf{0, half, half * kGeometryStripWidth / 2.0};
        const TiltStrips rightHalf{half, strips, (half + strips) * kGeometryStripWidth / 2.0};
        const double left = search(leftHalf), right = search(rightHalf);
        std::vector<std::int32_t> rows(static_cast<std::size_t>(height));
        const auto tells = [&](const TiltStrips& range, double tilt) {
            const double aside = std::max(alignment(profiles, range, height, tilt - kAsideDegrees, rows),
                                          alignment(profiles, range, height, tilt + kAsideDegrees, rows));
            return alignment(profiles, range, height, tilt, rows) > kSharpHalfAlignment * aside;
        };
        if (std::abs(left - right) > kBowedHalves && tells(leftHalf, left) && tells(rightHalf, right))
            fine = (left + right) / 2.0;
    }
    // Rows falling to the right are a clockwise turn: a negative angle.
    return -fine;
}
