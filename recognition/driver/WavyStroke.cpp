/*
 * Decides whether a rectangle holds a tall black stroke whose left and right edges swing at
 * similar periods. Shape and projection tests come first and narrow the rectangle to a column
 * range around its densest column. TrackStrokeRow then reads both edges row by row, CleanProfile
 * bridges the rows where it failed, and wavePeriods measures the waves. One work buffer holds
 * first the projections and then both edges, each use overwriting the last. The caller's rectangle
 * changes only on success.
 */
#include "recognition/driver/WavyStroke.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"

#include <algorithm>
#include <cstdlib>

// Only -1 counts as a gap when filling; other negative values are interpolated from as they stand.
// A profile of nothing but gaps comes out as zeros.
void CleanProfile(std::int16_t* p, int n, int limit, bool filter)
{
    if (!p || n <= 0)
        return;
    if (filter) {
        for (int i = 0; i < n; ++i) {
            if (p[i] > limit)
                p[i] = -1;
            // The skip lets the value after a rejected one be judged afresh: with a limit of 20,
            // the profile 3, 20, 4 loses the 20 and keeps the 4.
            if (i < n - 1 && std::abs(p[i + 1] - p[i]) > 5) {
                p[i + 1] = -1;
                ++i;
            }
        }
        // A value beside a gap survives only if its other neighbour is valid and it is at most one
        // and a half times that: next to 4, 6 stays and 7 goes.
        auto lone = [&](int i, int outer, int inner) {
            if (p[i] < 0 || p[outer] != -1)
                return;
            if (!(p[inner] >= 0 && 2 * p[i] <= 3 * p[inner]))
                p[i] = -1;
        };
        for (int i = 1; i <= n - 2; ++i)
            lone(i, i - 1, i + 1);
        for (int i = n - 2; i >= 1; --i)
            lone(i, i + 1, i - 1);
    }
    int lastValid = -1;
    for (int i = 0; i < n; ++i) {
        if (p[i] != -1) {
            lastValid = i;
            continue;
        }
        int next = i + 1;
        while (next < n && p[next] == -1)
            ++next;
        // A gap at the start ramps from 0 at index 0, and one at the end runs towards 0 at index
        // n. Two missing values between 10 and 16 become 12 and 14.
        const int a = lastValid >= 0 ? lastValid : 0;
        const int va = lastValid >= 0 ? p[lastValid] : 0;
        const int b = next < n ? next : next;
        const int vb = next < n ? p[next] : 0;
        for (int k = i; k < next && k < n; ++k)
            p[k] = std::int16_t(b == a ? va : va + (vb - va) * (k - a) / (b - a));
        i = next - 1;
    }
}

// Probes a single point a quarter of the way into [l, r]. If it is white, the run that follows is
// tried instead; either must lie wholly inside [l, r], and no further run is looked at.
void TrackStrokeRow(const CRunLengthImage& image, int& l, int& r, int y)
{
    const int x = l + (r - l) / 4;
    int start = 0, end = 0;
    const int white = image.FindRunInRow(x, y, start, end);
    if (white == 0) {
        if (start >= l && end - 1 <= r && end - start <= r - l + 1) {
            l = start;
            r = end - 1;
            return;
        }
    } else if (end < image.GetInfo().width) {
        int s2 = 0, e2 = 0;
        if (image.FindRunInRow(end, y, s2, e2) == 0 && s2 >= l && e2 - 1 <= r) {
            l = s2;
            r = e2 - 1;
            return;
        }
    }
    l = r = -1;
}

namespace {

// Mean gap between successive maxima and between successive minima of an edge; false when either kind
// has fewer than two gaps.
bool wavePeriods(const std::int16_t* edge, int n, int range, int& maxGap, int& minGap, int& maxCount,
                 int& minCount)
{
    // A turn counts only once the edge has moved back by a quarter of the range, at least 2, so
    // smaller jitter is ignored. A range under 4 fails at once.
    int q = range / 4;
    if (q == 0)
        return false;
    q = std::max(q, 2);
    int lastMax = -1, lastMin = -1, maxSum = 0, minSum = 0;
    maxCount = minCount = 0;
    int i = 1;
    while (i < n) {
        int best = edge[i], at = i;
        while (i < n && edge[i] > best - q) {
            if (edge[i] > best)
                best = edge[i], at = i;
            ++i;
        }
        if (i >= n)
            break;
        // The counts are of gaps, not turns: three maxima give 2.
        if (lastMax >= 0)
            maxSum += at - lastMax, ++maxCount;
        lastMax = at;
        best = edge[i], at = i;
        while (i < n && edge[i] < best + q) {
            if (edge[i] < best)
                best = edge[i], at = i;
            ++i;
        }
        if (i >= n)
            break;
        if (lastMin >= 0)
            minSum += at - lastMin, ++minCount;
        lastMin = at;
    }
    if (maxCount < 2 || minCount < 2)
        return false;
    maxGap = maxSum / maxCount;
    minGap = minSum / minCount;
    return true;
}

} // namespace

bool IsWavyVerticalStroke(const CPageRecognizer& recognizer, TRect32& rect, std::vector<std::int16_t>& work,
                          int maxHeight, int period)
{
    const CRunLengthImage& image = recognizer.GetRunLengthImage();
    TRect32 r = rect;
    image.ClampRect32ToPage(r);
    const int W = r.right - r.left, h = r.bottom - r.top;
    if (W <= 0 || h <= 0 || 2 * W > h)
        return false;
    // Half a width is left out at each end, so an empty row near the tips does not reject the
    // stroke.
    const int bandTop = r.top + W / 2, bandBottom = r.bottom - W / 2;
    if (maxHeight < bandBottom - bandTop || bandBottom <= bandTop || maxHeight < W)
        return false;
    if (r.right > 32767 || r.bottom > 32767)
        return false;
    // Large enough for either projection and, later, for two edges of n rows each, since n is at
    // most h.
    work.assign(std::size_t(std::max(W, h) * 3 + 3), 0);
    TRect16 band;
    SetRect16(band, r.left, bandTop, r.right, bandBottom);
    int mn = 0, mx = 0, mean = 0;
    image.ProjectRows(band, mn, mx, mean, work.data());
    if (mn == 0)
        return false;
    TRect16 whole;
    SetRect16(whole, r.left, r.top, r.right, r.bottom);
    image.ProjectColumns(whole, mn, mx, mean, work.data());
    int k = 0;
    while (k < W && work[std::size_t(k)] != mx)
        ++k;
    // Neighbouring columns join while more than a third of their height is black, then half the
    // joined width is added on each side: columns 4 to 7 give c = 2 and a range of 2 to 9.
    int first = k, last = k;
    while (first > 0 && 3 * work[std::size_t(first - 1)] > h)
        --first;
    while (last + 1 < W && 3 * work[std::size_t(last + 1)] > h)
        ++last;
    const int c = (last - first + 1) / 2;
    const int rangeLeft = r.left + first - c, rangeRight = r.left + last + c;
    const int s = rangeRight - rangeLeft;
    if (3 * s > h)
        return false;
    auto tracked = [&](int y) {
        int l = rangeLeft, rr = rangeRight;
        TrackStrokeRow(image, l, rr, y);
        return l > 0 && rr > 0;
    };
    int top = r.top;
    while (top < r.bottom && !tracked(top))
        ++top;
    int bottom = r.bottom;
    while (bottom > top && !tracked(bottom - 1))
        --bottom;
    const int n = bottom - top;
    if (n < s || static_cast<long long>(maxHeight) < 2LL * n)
        return false;
    std::int16_t* leftEdge = work.data();
    std::int16_t* rightEdge = work.data() + n;
    for (int y = top; y < bottom; ++y) {
        int l = rangeLeft, rr = rangeRight;
        TrackStrokeRow(image, l, rr, y);
        leftEdge[y - top] = std::int16_t(l);
        rightEdge[y - top] = std::int16_t(rr);
    }
    // The first and last rows were both tracked, so every gap lies between real values and none is
    // drawn towards 0.
    CleanProfile(leftEdge, n, 0, false);
    CleanProfile(rightEdge, n, 0, false);
    auto range = [&](const std::int16_t* e) {
        int lo = 32767, hi = -32768;
        for (int i = n / 10; i < n - n / 10; ++i)
            lo = std::min<int>(lo, e[i]), hi = std::max<int>(hi, e[i]);
        return hi >= lo ? hi - lo : 0;
    };
    const int A = range(leftEdge), B = range(rightEdge);
    if (2 * A < B || A > 2 * B)
        return false;
    int lmax = 0, lmin = 0, rmax = 0, rmin = 0, lmaxN = 0, lminN = 0, rmaxN = 0, rminN = 0;
    if (!wavePeriods(leftEdge, n, A, lmax, lmin, lmaxN, lminN) ||
        !wavePeriods(rightEdge, n, B, rmax, rmin, rmaxN, rminN))
        return false;
    auto apart = [](int a, int b) { return a > 2 * b || b > 2 * a; };
    if (apart(lmax, rmin) || apart(lmin, rmax))
        return false;
    // For n = 100 this is 80, so a mean gap of 16 needs a count of at least 3: (3 + 2) * 16 = 80.
    const int enough = 4 * n * 2 / 5 / 2;
    for (const auto& [gap, count] :
         {std::pair{lmax, lmaxN}, std::pair{lmin, lminN}, std::pair{rmax, rmaxN}, std::pair{rmin, rminN}}) {
        if (2 * gap > 3 * period || (count + 2) * gap < enough)
            return false;
    }
    rect = {rangeLeft, top, rangeRight, bottom};
    return true;
}

bool IsWavyStrokeInRect(const CPageRecognizer& recognizer, TRect16& rect)
{
    TRect32 r{rect.left, rect.top, rect.right, rect.bottom};
    std::vector<std::int16_t> work;
    // A height of 100 gives 20, which lets mean gaps of up to 30 pass.
    const int period = ((rect.bottom - rect.top) * 2 / 5) / 2;
    if (!IsWavyVerticalStroke(recognizer, r, work, INT_MAX, period))
        return false;
    SetRect16(rect, r.left, r.top, r.right, r.bottom);
    return true;
}
