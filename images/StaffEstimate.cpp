/*
 * Estimates the skew and staff line spacing of a 1-bit page from narrow strips that start a
 * quarter of the way across it. In each strip, ink counts per row become line centres, five evenly
 * spaced centres become a candidate point, and candidates that agree from strip to strip are
 * chained into one staff, through which a straight line is fitted. When too few strips give
 * candidates, the search starts again in a window further down. Separately, a resolution stored
 * per metre is rewritten as whole dots per inch.
 */
#include "images/StaffEstimate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kStripWidth = 16;
constexpr int kStripStep = kStripWidth + 1;
// More than half of a strip's 16 pixels must be dark for a row to count as ink.
constexpr int kInkRowPixels = 9;
constexpr int kLinesPerStaff = 5;
// Measured against the first gap of a group, not the previous one: gaps of 10, 13, 7 and 10 rows
// pass, while 10 followed by 14 fails.
constexpr int kGapTolerance = 3;
constexpr int kMaxCentres = 32;
constexpr int kMaxCandidates = 20;
constexpr int kMaxStrips = 20;
constexpr int kMaxWindowRows = 1024;
constexpr int kGapBins = 150;
constexpr int kAgreement = 16;
constexpr int kMinFitPoints = 5;
constexpr double kDegreesPerRadian = 57.29577950560105;

// Only strips with at least one candidate take a slot, so neighbouring slots may lie far apart on
// the page; the x of their points tells where they are.
struct Strips
{
    StaffPoint candidates[kMaxStrips][kMaxCandidates];
    int counts[kMaxStrips] = {};
    int used = 0;
};

// Line centres of one strip in the window's rows: runs of ink rows no longer than `longestRun`. A run
// still open at the window's end gives none.
int lineCentres(const int* inkRows, int rows, int y0, int longestRun, int* centres)
{
    int found = 0, runStart = -1;
    for (int i = 0; i < rows && found < kMaxCentres; ++i) {
        if (inkRows[i] >= kInkRowPixels) {
            if (runStart < 0)
                runStart = i;
        } else if (runStart >= 0) {
            // A run over rows 10 to 13 ends at i = 14 and gives centre 11, rounded down. A run
            // that is too long is dropped, which makes the lines on either side of it neighbours.
            if (i - runStart <= longestRun)
                centres[found++] = (runStart + i - 1) / 2 + y0;
            runStart = -1;
        }
    }
    return found;
}

// The points of one walk from `start` across the strips: leftwards from the reference strip, then
// rightwards, each strip's nearest candidate taken while it stays close to the last point taken.
template <typename Visit> void walkStaff(const Strips& strips, int reference, StaffPoint start, Visit visit)
{
    visit(start);
    auto step = [&](int strip, StaffPoint& current) {
        StaffPoint nearest = current;
        // The search overwrites its point, so it works on a copy. A strip without a close
        // candidate is skipped, and the next one is compared with the last point accepted.
        if (FindNearestCandidate(strips.candidates[strip], strips.counts[strip], &nearest) < kAgreement) {
            visit(nearest);
            current = nearest;
        }
    };
    StaffPoint current = start;
    for (int strip = reference - 1; strip >= 0; --strip)
        step(strip, current);
    current = start;
    for (int strip = reference + 1; strip < strips.used; ++strip)
        step(strip, current);
}

int spacingFromGaps(const int (&gaps)[kGapBins])
{
    // Bin i counts twice and its neighbours within two once, so ten gaps of 20 and six of 21 score
    // 26 at 20 and 22 at 21. Bin 0 wins only when no gap was recorded, and equal scores keep the
    // smaller spacing.
    auto score = [&](int i) {
        int sum = gaps[i];
        for (int j = std::max(i - 2, 1); j <= std::min(i + 2, kGapBins - 1); ++j)
            sum += gaps[j];
        return sum;
    };
    int best = 0, bestScore = score(0);
    for (int i = 1; i < kGapBins; ++i)
        if (score(i) > bestScore) {
            best = i;
            bestScore = score(i);
        }
    return best;
}

} // namespace

void CountInkPerRow(int left, int top, int right, int bottom, int* counts, const BYTE* topRow, int rowStep)
{
    for (int y = top; y < bottom; ++y) {
        const BYTE* row = topRow + std::ptrdiff_t(y) * rowStep;
        int ink = 0;
        for (int x = left; x + 8 <= right; x += 8)
            ink += 8 - std::popcount(unsigned(row[x / 8]));
        counts[y - top] = ink;
    }
}

int FindNearestCandidate(const StaffPoint* candidates, int count, StaffPoint* point)
{
    // The largest int fails any agreement limit, so an empty list reads as no match and the point
    // stays as it was.
    if (!candidates || count < 1 || !point)
        return std::numeric_limits<int>::max();
    int best = 0;
    int bestDistance = std::abs(candidates[0].y - point->y);
    for (int i = 1; i < count; ++i) {
        const int distance = std::abs(candidates[i].y - point->y);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    *point = candidates[best];
    return bestDistance;
}

double EstimateStaffSpacingAndSkew(ImageHandle handle, bool wantSpacing, std::int32_t* spacing,
                                   std::int32_t resolution)
{
    if (spacing)
        *spacing = 0;
    const RasterImage* image = handle ? *handle : nullptr;
    if (GetImageBitCount(image) != 1)
        return 0.0;
    const int width = GetImageWidth(image), height = GetImageHeight(image);
    const BYTE* topRow = GetImageRow(image, 0);
    const int rowStep = GetImageRowStep(image);
    // The start is rounded down to a byte boundary: width 1700 gives x0 = 424 and xmax = 1275.
    const int x0 = (width / 4) & ~7, xmax = width - width / 4;
    // The cap also keeps the row counts within inkRows.
    const int windowRows = std::min(height / 2, kMaxWindowRows);
    const int longestRun = std::max(resolution, 0) / 5 + 1;
    if (windowRows < 1)
        return 0.0;

    // The gaps add up over all windows tried, whereas the strips start afresh in each.
    int gaps[kGapBins] = {};
    int inkRows[kMaxWindowRows];
    int centres[kMaxCentres];
    Strips strips;
    // For height 2200 the windows are rows 275 to 1299, then 787 to 1811; a third would end past
    // row 1925, so the search gives up.
    int y0 = height / 8, end = y0 + windowRows;
    for (;;) {
        strips.used = 0;
        for (int left = x0; left + kStripWidth < xmax && strips.used < kMaxStrips; left += kStripStep) {
            CountInkPerRow(left, y0, left + kStripWidth, end, inkRows, topRow, rowStep);
            const int found = lineCentres(inkRows, end - y0, y0, longestRun, centres);
            for (int i = 1; i < found; ++i)
                if (const int gap = centres[i] - centres[i - 1]; gap > 0 && gap < kGapBins)
                    ++gaps[gap];
            int& count = strips.counts[strips.used];
            count = 0;
            // Groups overlap: six even lines give two candidates. A group is represented by its
            // second line.
            for (int i = 0; i + kLinesPerStaff <= found && count < kMaxCandidates; ++i) {
                const int first = centres[i + 1] - centres[i];
                bool even = true;
                for (int j = 2; j < kLinesPerStaff && even; ++j)
                    even = std::abs(centres[i + j] - centres[i + j - 1] - first) <= kGapTolerance;
                if (even)
                    strips.candidates[strips.used][count++] = StaffPoint{left, centres[i + 1]};
            }
            if (count > 0)
                ++strips.used;
        }
        // A chain takes at most one point per strip, so fewer strips could never reach the points
        // the fit needs.
        if (strips.used >= kMinFitPoints)
            break;
        // Half a window further down (at least a row, so that tiny pages end too).
        y0 = std::max((y0 + end) / 2, y0 + 1);
        end = y0 + windowRows;
        if (end >= height - height / 8)
            return 0.0;
    }

    // Starting where most candidates were found gives the most staves to try; the leftmost such
    // strip wins a tie.
    const int reference = int(std::max_element(strips.counts, strips.counts + strips.used) - strips.counts);
    int bestSupport = 0;
    StaffPoint best;
    for (int i = 0; i < strips.counts[reference]; ++i) {
        const StaffPoint start = strips.candidates[reference][i];
        int support = 0;
        walkStaff(strips, reference, start, [&](StaffPoint) { ++support; });
        if (support > bestSupport) {
            bestSupport = support;
            best = start;
        }
    }
    // Written before the support check, so a spacing can be returned along with a skew of 0.0.
    if (wantSpacing && spacing)
        *spacing = spacingFromGaps(gaps);
    if (bestSupport < kMinFitPoints)
        return 0.0;
    double n = 0, sx = 0, sy = 0, sxy = 0, sxx = 0;
    // Repeats the winning walk, so the sums cover exactly the points counted as its support.
    walkStaff(strips, reference, best, [&](StaffPoint p) {
        n += 1;
        sx += p.x;
        sy += p.y;
        sxy += double(p.x) * p.y;
        sxx += double(p.x) * p.x;
    });
    // The denominator cannot be zero, because the points come from at least five strips with
    // different x. As y grows downwards, a fall of 1 row in 100 columns is slope 0.01 and gives
    // about -0.57 degrees.
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return -std::atan(slope) * kDegreesPerRadian;
}

void NormalizeResolutionToDpi(int* xDpi, int* yDpi, ImageHandle handle)
{
    int x = 0, y = 0;
    std::uint32_t xNum = 0, xDen = 0, yNum = 0, yDen = 0;
    int unit = kUnitNone;
    // Any other unit or a zero denominator leaves the image untouched and both results 0.
    if (GetHandleResolution(handle, &xNum, &xDen, &yNum, &yDen, &unit) == kRasterOk &&
        unit == kUnitPerMetre && xDen && yDen) {
        auto toDpi = [](std::uint32_t num, std::uint32_t den) {
            double v = double(num / den) * 0.0254;
            return v > 7000 ? v * 0.01 : v; // hundredths of an inch
        };
        // Rounded, not truncated: 11811 per metre is 299.9994 dots per inch and means 300.
        x = int(toDpi(xNum, xDen) + 0.5);
        y = int(toDpi(yNum, yDen) + 0.5);
        SetHandleResolution(handle, std::uint32_t(x), 1, std::uint32_t(y), 1, kUnitPerInch);
    }
    if (xDpi)
        *xDpi = x;
    if (yDpi)
        *yDpi = y;
}
