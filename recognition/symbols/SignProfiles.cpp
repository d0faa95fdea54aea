/*
 * Turns page ink into one-dimensional profiles and searches them. Column and row projections share
 * one routine that checks the rectangle before asking the image, and the peak, minimum and shape
 * searches then walk the array it filled. The run profiles fill such an array from the black runs
 * crossing a single row instead. Callers own the arrays and must size them for the range they ask
 * for.
 */
#include "recognition/symbols/SignProfiles.h"

#include "recognition/driver/RunLengthImage.h"

#include <algorithm>

int ProjectionCapacity(const CRunLengthImage& runs)
{
    return 4 * std::max<int>(runs.GetInfo().width, runs.GetInfo().height);
}

static TProjection project(const CRunLengthImage& runs, int l, int t, int r, int b, std::int16_t* P,
                           bool columns)
{
    TProjection p;
    const int n = columns ? r - l : b - t;
    // Without entries to write, P stays untouched and length is 0, so old contents must not be
    // read as a profile.
    if (n <= 0 || !P)
        return p;
    const TPageBitmapInfo& info = runs.GetInfo();
    // Tested before the narrowing to 16 bits below, so out-of-page coordinates never reach the
    // image.
    const bool inside = l >= 0 && t >= 0 && r <= info.width && b <= info.height && l < r && t < b;
    if (inside) {
        const TRect16 rect{std::int16_t(l), std::int16_t(t), std::int16_t(r), std::int16_t(b)};
        if (columns)
            runs.ProjectColumns(rect, p.minimum, p.maximum, p.mean, P);
        else
            runs.ProjectRows(rect, p.minimum, p.maximum, p.mean, P);
        p.length = n;
        return p;
    }
    // An outside rectangle may be longer than the caller's array, so the zeros stop at its
    // capacity: on a 1000 by 800 page, at 4000 entries.
    p.length = std::min(n, ProjectionCapacity(runs));
    std::fill(P, P + p.length, std::int16_t(0));
    return p;
}

TProjection ProjectColumnsOf(const CRunLengthImage& runs, int l, int t, int r, int b, std::int16_t* P)
{
    return project(runs, l, t, r, b, P, true);
}

TProjection ProjectRowsOf(const CRunLengthImage& runs, int l, int t, int r, int b, std::int16_t* P)
{
    return project(runs, l, t, r, b, P, false);
}

int FindPeakIndex(const std::int16_t* P, int v, int tol, int n)
{
    if (n <= 0)
        return 0;
    if (P[0] == v)
        return 0;
    int kept = -1;
    for (int i = 0; i < n; ++i) {
        if (P[i] == v)
            return i;
        // Values above v are candidates too, and the first of equal ones is kept. With v 10 and
        // tol 3, the profile 2, 8, 9, 7 returns index 2: 9 is the highest above 7, and the 7 ends
        // the peak.
        if (P[i] > v - tol) {
            if (kept < 0 || P[i] > P[kept])
                kept = i;
        } else if (kept >= 0 && P[kept] > P[i]) {
            return kept;
        }
    }
    return std::max(kept, 0);
}

int FindPeakIndexFromEnd(const std::int16_t* P, int last, int v, int tol)
{
    if (last < 0)
        return 0;
    if (P[last] == v)
        return last;
    int kept = -1;
    for (int i = last; i >= 0; --i) {
        if (P[i] == v)
            return i;
        if (P[i] > v - tol) {
            if (kept < 0 || P[i] > P[kept])
                kept = i;
        } else if (kept >= 0 && P[kept] > P[i]) {
            return kept;
        }
    }
    // Without a candidate the answer is the starting index, where the forward search gives 0;
    // among equal peaks the one nearest last wins.
    return kept < 0 ? last : kept;
}

int MinOfRange(const std::int16_t* P, int from, int to)
{
    if (from >= to)
        return P[from];
    return *std::min_element(P + from, P + to);
}

int IsSinglePeaked(const std::int16_t* P, int n)
{
    int stretches = 0;
    bool falling = false;
    for (int i = 1; i < n; ++i) {
        // Level steps neither end nor start a fall: 1, 3, 2, 2, 1 has one stretch, while 3, 1, 2,
        // 1 has two and fails.
        if (P[i] < P[i - 1] && !falling) {
            falling = true;
            ++stretches;
        } else if (P[i] > P[i - 1]) {
            falling = false;
        }
    }
    return stretches < 2 ? 1 : 0;
}

static int blackRunAt(const CRunLengthImage& runs, int x, int y, int& start, int& end)
{
    return runs.FindRunInColumn(x, y, start, end) == 0 ? end - start : 0;
}

void VerticalRunProfile(const CRunLengthImage& runs, int x0, int x1, int y, std::int16_t* P, int& maximum,
                        int& minimum)
{
    BridgedVerticalRunProfile(runs, x0, x1, y, P, maximum, minimum, 0, 0);
}

void BridgedVerticalRunProfile(const CRunLengthImage& runs, int x0, int x1, int y, std::int16_t* P,
                               int& maximum, int& minimum, int gap, int reach)
{
    maximum = 0;
    // Caps the reported minimum at 4095 and is what an empty column range returns.
    minimum = 4095;
    for (int x = x0; x < x1; ++x) {
        int s = 0, e = 0;
        int length = blackRunAt(runs, x, y, s, e);
        // A white column is not bridged, and a reach of 0 gives the plain profile.
        if (length > 0 && reach > 0) {
            int s2 = 0, e2 = 0;
            // With y 50, a run [48, 60), gap 3 and reach 5, the start is 2 rows away, so the run
            // at row 45 is added; the end is 10 away, so nothing below is.
            if (y - s < reach)
                length += blackRunAt(runs, x, s - gap, s2, e2);
            if (e - y < reach)
                length += blackRunAt(runs, x, e - 1 + gap, s2, e2);
        }
        // Only the stored entry is limited to 16 bits; maximum and minimum take the full length.
        P[x - x0] = std::int16_t(std::min(length, 32767));
        maximum = std::max(maximum, length);
        minimum = std::min(minimum, length);
    }
}
