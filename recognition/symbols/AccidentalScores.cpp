/*
 * Scores a box of run-length ink against three sign shapes by adding points for stroke position,
 * width and length, gaps and crossing rows. Each scorer projects part of the box into the caller's
 * array P, reads it, then overwrites it with the next projection, so peaks and widths must be
 * taken before the next call. Some tests reject at once with 0; the rest add points that a
 * per-sign function turns into a confidence. The caller's rectangle is written only when that
 * confidence is above 0.
 */
#include "recognition/symbols/AccidentalScores.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/SignProfiles.h"

#include <algorithm>

namespace {

// A profile is flat when its lowest or its highest value lies within one of the mean, so no column
// stands out as a stroke: with mean 6, a minimum of 5 or a maximum of 7 is enough.
bool twoStrokeFlat(const TProjection& p)
{
    return p.minimum >= p.mean - 1 || p.maximum <= p.mean + 1;
}

// Peak indexes of the two strokes of a sharp or a natural: the first largest of [0, w), and the largest
// of [w, 2w) found from its end.
struct Peaks
{
    int a = 0, b = 0;
};

// Ties go to the outermost column on each side: the left search keeps the first largest, the right
// one starts at the last column and moves only for a larger value. With w = 5 and n = 8 the ranges
// are 0..4 and 5..7; when n <= w the right range is empty and b stays at the last column. P must
// hold at least one value.
Peaks strokePeaks(const std::int16_t* P, int w, int n)
{
    Peaks k;
    const int leftEnd = std::min(w, n);
    for (int i = 1; i < leftEnd; ++i)
        if (P[i] > P[k.a])
            k.a = i;
    const int last = std::min(2 * w, n) - 1;
    k.b = std::max(last, 0);
    for (int i = last - 1; i >= w && i >= 0; --i)
        if (P[i] > P[k.b])
            k.b = i;
    return k;
}

// The columns of a stroke around `peak`, walking while the values exceed (or reach) t, within lo .. hi.
struct Stroke
{
    int left = 0, right = 0;
    int width() const { return right - left + 1; }
};

// The peak column belongs to the stroke untested, so the width is at least 1 even where the peak
// is below t. Columns outside lo..hi are not read.
Stroke walkStroke(const std::int16_t* P, int peak, int lo, int hi, int t, bool reach)
{
    const auto in = [&](int i) { return reach ? P[i] >= t : P[i] > t; };
    Stroke s{peak, peak};
    while (s.left > lo && in(s.left - 1))
        --s.left;
    while (s.right < hi && in(s.right + 1))
        ++s.right;
    return s;
}

// The limits are nested, so a thin stroke collects both points: with w = 16, width 6 earns 2,
// width 7 or 8 earns 1 and width 9 none.
int widthPoints(const Stroke& s, int w, bool needOne)
{
    const int width = s.width();
    int points = 0;
    if ((!needOne || width >= 1) && width <= w / 4 + 4)
        ++points;
    if ((!needOne || width >= 1) && width <= w / 8 + 4)
        ++points;
    return points;
}

// 2 points for each of the two rows around c - H/8 and c + H/8 (and their neighbours) above the row mean.
int crossingBarPoints(const CRunLengthImage& runs, int x0, int y0, int x1, int y1, int c, int H,
                      std::int16_t* P)
{
    // Row indexes count from the box top, as c does. With c = 20 and H = 32 the rows tried are
    // 15..17 and 23..25; one row above the mean is enough for each bar, and rows outside the box
    // are skipped.
    const TProjection rows = ProjectRowsOf(runs, x0, y0, x1, y1, P);
    int points = 0;
    for (const int centre : {c - (H >> 3), c + (H >> 3)}) {
        bool above = false;
        for (int i = centre - 1; i <= centre + 1; ++i)
            if (i >= 0 && i < rows.length && P[i] > rows.mean)
                above = true;
        if (above)
            points += 2;
    }
    return points;
}

// Between the strokes, around the centre row: ink spread unevenly over the columns. Whether the band is
// flat is judged with both stroke columns in it: with only the left one, a band of one-pixel strokes read
// as filled and flat or not by which column the right stroke's peak fell on.
int betweenPoints(const CRunLengthImage& runs, int l, int r, int yc, int c, std::int16_t* P, bool& flat)
{
    const TProjection both = ProjectColumnsOf(runs, l, yc - c / 4, r + 1, yc + c / 4, P);
    // Strokes grown thick fill the band, so their columns cannot rise over the mean: only the gap between
    // the two bars still tells the sign from a solid block.
    const bool filled = both.maximum >= 2 * (c / 4);
    flat = filled ? both.minimum >= both.mean - 1 : twoStrokeFlat(both);
    if (flat)
        return 0;
    // Projected again without the right stroke's column, so that column raises neither the maximum
    // nor the mean used below.
    const TProjection p = ProjectColumnsOf(runs, l, yc - c / 4, r, yc + c / 4, P);
    int points = 0;
    // The spread must exceed an eighth of the maximum: with maximum 16, a minimum of 13 passes and
    // 14 does not.
    if (p.maximum > p.maximum / 8 + p.minimum)
        points += 2;
    int below = 0;
    for (int i = 0; i < p.length; ++i)
        below += P[i] < p.mean;
    if (2 * below >= p.length)
        points += 2;
    return points;
}

} // namespace

// The cap of 50 is the most the sharp tests can give: 17 for each half, 4 between the strokes, 4
// for the bars and 8 for the run profile. The scale starts at 34 points, worth 37, and ends at
// 629, so a perfect sharp does not reach 1000.
int SharpScoreOfPoints(int points)
{
    points = std::min(points, 50);
    return points < 34 ? 0 : (points - 33) * 1000 / 27;
}

// The cap is again the sum of the tests, 17 + 17 + 4 + 4; 29 points give 41 and 42 give 583.
int NaturalScoreOfPoints(int points)
{
    points = std::min(points, 42);
    return points < 29 ? 0 : (points - 28) * 1000 / 24;
}

// Of the three scales only this one reaches 1000, at its full 27 points; 19 points give 111.
int FlatScoreOfPoints(int points)
{
    points = std::min(points, 27);
    return points < 19 ? 0 : (points - 18) * 1000 / 9;
}

// The upper and the lower half are judged separately, since a sharp's right stroke tends to stand
// higher and its left stroke to hang lower. Flat projections end the scoring before points are
// counted, whatever the other tests would give.
int ScoreSharpSign(const CRunLengthImage& runs, int x0, int y0, int x1, int y1, TRect16& out, int yc, int w,
                   int c, int H, std::int16_t* P)
{
    const int n = x1 - x0, h = y1 - y0;
    if (n <= 0 || h <= 0 || w <= 0 || !P)
        return 0;
    if (twoStrokeFlat(ProjectColumnsOf(runs, x0, y0, x1, y0 + h / 3, P)) ||
        twoStrokeFlat(ProjectColumnsOf(runs, x0, y1 - h / 3, x1, y1, P)))
        return 0;
    // An empty row in the middle half means the ink is in separate pieces, which a sharp's is not;
    // for h = 40 these are rows 10 to 29.
    if (y0 + h / 4 < y1 - h / 4 && ProjectRowsOf(runs, x0, y0 + h / 4, x1, y1 - h / 4, P).minimum == 0)
        return 0;
    const int last = std::min(2 * w, n) - 1;
    int points = 0;

    TProjection p = ProjectColumnsOf(runs, x0, y0, x1, yc, P);
    if (twoStrokeFlat(p))
        return 0;
    const Peaks upper = strokePeaks(P, w, n);
    // The left stroke may exceed the right by 2 pixels at most and must be at least half as long:
    // 12 against 14 earns the points, 6 against 14 does not.
    if (P[upper.a] <= P[upper.b] + 2 && 2 * P[upper.a] >= P[upper.b])
        points += 5;
    if (w / 4 <= upper.a && upper.a <= w - w / 4 + 1)
        points += 2;
    if (w + w / 4 <= upper.b && upper.b <= 2 * w - w / 4)
        points += 2;
    // Above the centre the stroke limit is halfway between mean and maximum, while below it the
    // mean alone is used; maximum 20 and mean 8 give 14 here.
    int t = (p.maximum + p.mean) / 2;
    Stroke left = walkStroke(P, upper.a, 0, std::min(w, last), t, false);
    points += widthPoints(left, w, true);
    // A sharp's bars stick out past its strokes, so a margin of w / 8 is wanted on either side;
    // the natural's test asks for the opposite.
    if (left.left >= w / 8)
        points += 2;
    Stroke right = walkStroke(P, upper.b, std::min(w, last), last, t, true);
    points += widthPoints(right, w, true);
    if (right.right <= 2 * w - w / 8)
        points += 2;

    // This replaces the upper half's columns in P; of that half only the peak indexes are used
    // from here on.
    p = ProjectColumnsOf(runs, x0, yc, x1, y1, P);
    if (twoStrokeFlat(p))
        return 0;
    const Peaks lower = strokePeaks(P, w, n);
    // The mirror of the upper test, without the 2 pixels of slack: the left stroke is now the
    // longer one, by a factor of two at most.
    if (P[lower.a] >= P[lower.b] && P[lower.a] <= 2 * P[lower.b])
        points += 5;
    if (w / 4 <= lower.a && lower.a <= w - w / 4)
        points += 2;
    if (w + w / 4 <= lower.b && lower.b <= 2 * w - w / 4)
        points += 2;
    left = walkStroke(P, lower.a, 0, std::min(w, last), p.mean, true);
    points += widthPoints(left, w, false);
    if (left.left >= w / 8)
        points += 2;
    right = walkStroke(P, lower.b, std::min(w, last), last, p.mean, true);
    points += widthPoints(right, w, true);
    if (right.right <= 2 * w - w / 8)
        points += 2;

    // The inner peak of each side is taken from the two halves, so a slanted stroke does not reach
    // into the band measured between them.
    bool flat = false;
    points +=
        betweenPoints(runs, x0 + std::max(upper.a, lower.a), x0 + std::min(upper.b, lower.b), yc, c, P, flat);
    if (flat)
        return 0;
    points += crossingBarPoints(runs, x0, y0, x1, y1, c, H, P);

    // Each further point needs all the earlier ones, up to 8. For H = 32, M must lie in 8..28;
    // then peaks found from the two ends must differ and lie in their own halves, and a column
    // between them must fall under three quarters of M, 18 for M = 24.
    int M = 0, m = 0;
    BridgedVerticalRunProfile(runs, x0, x1, yc, P, M, m, 4, H >> 3);
    if (M >= (H >> 2)) {
        ++points;
        if (M <= (H >> 1) + (H >> 2) + (H >> 3)) {
            ++points;
            const int f = FindPeakIndex(P, M, M >> 2, n);
            const int g = FindPeakIndexFromEnd(P, n - 1, M, M >> 2);
            if (f != g) {
                ++points;
                if (f <= n / 2) {
                    ++points;
                    if (g >= n / 2) {
                        ++points;
                        bool dip = false;
                        for (int k = f; k < g; ++k)
                            dip = dip || P[k] < (M >> 1) + (M >> 2);
                        if (f < g && dip)
                            points += 3;
                    }
                }
            }
        }
    }
    const int score = SharpScoreOfPoints(points);
    if (score > 0)
        SetRect16(out, x0, y0, x1, y1);
    return score;
}

// Follows the sharp's order with opposite expectations: the left stroke must be strictly longer
// above the centre, the right one below it, and both should stand at the box edges. It has neither
// the empty-row rejection nor the run-profile points.
int ScoreNaturalSign(const CRunLengthImage& runs, int x0, int y0, int x1, int y1, TRect16& out, int yc, int w,
                     int c, int H, std::int16_t* P)
{
    const int n = x1 - x0, h = y1 - y0;
    if (n <= 0 || h <= 0 || w <= 0 || !P)
        return 0;
    if (twoStrokeFlat(ProjectColumnsOf(runs, x0, y0, x1, y0 + h / 3, P)) ||
        twoStrokeFlat(ProjectColumnsOf(runs, x0, y1 - h / 3, x1, y1, P)))
        return 0;
    const int last = std::min(2 * w, n) - 1;
    int points = 0;

    TProjection p = ProjectColumnsOf(runs, x0, y0, x1, yc, P);
    if (twoStrokeFlat(p))
        return 0;
    const Peaks upper = strokePeaks(P, w, n);
    if (P[upper.a] > P[upper.b])
        points += 5;
    if (upper.a <= w - w / 4)
        points += 2;
    if (upper.b >= w + w / 4)
        points += 2;
    const int t = (p.maximum + p.mean) / 2;
    Stroke left = walkStroke(P, upper.a, 0, std::min(w, last), t, false);
    points += widthPoints(left, w, true);
    if (left.left == 0)
        points += 2;
    Stroke right = walkStroke(P, upper.b, std::min(w, last), last, t, true);
    points += widthPoints(right, w, true);
    // The stroke cannot pass column n - 1, so a box narrower than 2 * w never earns these points.
    if (right.right >= 2 * w - 1)
        points += 2;

    p = ProjectColumnsOf(runs, x0, yc, x1, y1, P);
    if (twoStrokeFlat(p))
        return 0;
    const Peaks lower = strokePeaks(P, w, n);
    if (P[lower.a] < P[lower.b])
        points += 5;
    if (lower.a <= w - w / 4)
        points += 2;
    if (lower.b >= w + w / 4)
        points += 2;
    left = walkStroke(P, lower.a, 0, std::min(w, last), p.mean, true);
    points += widthPoints(left, w, false);
    if (left.left == 0)
        points += 2;
    right = walkStroke(P, lower.b, std::min(w, last), last, p.mean, true);
    points += widthPoints(right, w, true);
    if (right.right >= 2 * w - 1)
        points += 2;

    bool flat = false;
    points +=
        betweenPoints(runs, x0 + std::max(upper.a, lower.a), x0 + std::min(upper.b, lower.b), yc, c, P, flat);
    if (flat)
        return 0;
    points += crossingBarPoints(runs, x0, y0, x1, y1, c, H, P);
    const int score = NaturalScoreOfPoints(points);
    if (score > 0)
        SetRect16(out, x0, y0, x1, y1);
    return score;
}

// Looks for a stem near the left edge, rising above the box, and a bowl that fades to the right.
// Rows above y0 are read too, as the stem is expected to go on there.
int ScoreFlatSign(const CRunLengthImage& runs, int x0, int y0, int x1, int y1, TRect16& out, int yc, int H,
                  std::int16_t* P)
{
    const int n = x1 - x0;
    if (n <= 0 || y1 <= y0 || !P)
        return 0;
    const auto flat = [](const TProjection& p) { return p.mean == p.maximum || p.mean == p.minimum; };
    if (flat(ProjectColumnsOf(runs, x0, y0, x1, yc, P)) || flat(ProjectColumnsOf(runs, x0, yc, x1, y1, P)))
        return 0;
    int points = 0;

    // The stem above the bowl.
    const int stemTop = y0 - (H >> 2), stemBottom = y0 + (H >> 3);
    TProjection p = ProjectColumnsOf(runs, x0, stemTop, x1 - n / 4, stemBottom, P);
    const int ws = (x1 - n / 4) - x0;
    int s = 0;
    bool stemSeen = false;
    if (p.length > 0) {
        const int k = FindPeakIndex(P, p.maximum, 3, p.length);
        // Points are lost only when the peak lies far right: with H = 32 and ws = 18, L is 12, so
        // a peak at column 12 or later fails. For L of 4 or less the peak must also be at column 5
        // or beyond to fail.
        const int L = ws - (H >> 4) - (H >> 3);
        if (!(k >= L && (L > 4 || k >= 5) && k >= ws / 4))
            points += 2;
        if (P[k] > p.mean + 1 && P[k] > (stemBottom - stemTop) / 3) {
            stemSeen = true;
            if (P[k] >= (H >> 4))
                points += 2;
            // The peak column counts in both walks unless it is column 0, so a stem over columns
            // 3..5 with its peak at 4 gives s = 4. The width s2 is counted the same way, which
            // keeps the two comparable.
            const int t = (p.maximum + p.mean) / 2;
            for (int i = k; i >= 1 && P[i] >= t; --i)
                ++s;
            for (int i = k; i < p.length && P[i] > t; ++i)
                ++s;
            if (ws / 8 <= s && s <= ws / 2)
                points += 2;
        }
    }

    p = ProjectColumnsOf(runs, x0, y0, x1, y1, P);
    const int k = FindPeakIndex(P, p.maximum, 1, n);
    if (k <= n / 4)
        points += 3;
    int s2 = 0;
    for (int i = k; i >= 1 && P[i] > p.mean; --i)
        ++s2;
    for (int i = k; i < n && P[i] > p.mean; ++i)
        ++s2;
    if (n / 8 <= s2 && s2 <= n / 8 + n / 4) {
        points += 2;
        // The widths in the box and above it must agree within a factor of two: s = 4 accepts s2
        // from 3 to 8. Without a stem s means nothing, hence the flag.
        if (stemSeen && !(s2 > 2 * s || 2 * s2 <= s))
            points += 2;
    }
    // The bowl's right side falls without rising again.
    bool rises = false;
    // For n = 16 this covers columns 10..15; a single rise among them loses the points.
    const int from = n / 8 + n / 2, to = std::min(n / 8 + n / 2 + (n / 2 - n / 8), n);
    for (int i = from + 1; i < to; ++i)
        rises = rises || P[i] > P[i - 1];
    if (!rises)
        points += 2;

    p = ProjectColumnsOf(runs, (x0 + x1) / 2, y0, x1, y1, P);
    // Clearing the lowest bit forgives one pixel: a height of 21 is met by 20.
    if ((((p.maximum + p.mean) / 2) & ~1) >= ((y1 - y0) & ~1))
        points += 1;

    // A half earns its point when it mixes narrow and wide rows: of 12 rows, 3 to 9 must have ink
    // in less than half the width.
    int halvesMean = 0;
    for (const auto& [a, b] : {std::pair{y0, yc}, std::pair{yc, y1}}) {
        p = ProjectRowsOf(runs, x0, a, x1, b, P);
        int narrow = 0;
        for (int i = 0; i < p.length; ++i)
            narrow += P[i] < n / 2;
        const int rows = b - a;
        if (narrow >= rows / 4 && narrow <= rows - rows / 4)
            points += 1;
        halvesMean += p.mean;
    }
    p = ProjectRowsOf(runs, x0, y0 - (H >> 2), x1, y0, P);
    int narrow = 0;
    for (int i = 0; i < p.length; ++i)
        narrow += P[i] < n / 2;
    if (p.length > 0 && 2 * narrow >= p.length)
        points += 1;
    // Here p is the band above the box, so the bowl's rows must on average hold more ink than the
    // stem's.
    if (halvesMean / 2 > p.mean)
        points += 2;

    int M = 0, m = 0;
    BridgedVerticalRunProfile(runs, x0, x1, yc, P, M, m, 3, H >> 3);
    if (M >= (H >> 2)) {
        ++points;
        if (M <= (H >> 1) + (H >> 2)) {
            ++points;
            int M2 = 0, m2 = 0;
            // This overwrites the bridged profile in P, so the tests below read the second one.
            VerticalRunProfile(runs, x0, x1, yc, P, M2, m2);
            bool reaches = false;
            for (int i = n / 2; i < n; ++i)
                reaches = reaches || P[i] >= (M2 >> 1) + (M2 >> 2);
            if (!reaches) {
                ++points;
                bool longer = false;
                for (int i = n / 2 + n / 4; i < n; ++i)
                    longer = longer || P[i] > 2 * m2 + 1;
                if (longer)
                    points += 3;
            }
        }
    }
    const int score = FlatScoreOfPoints(points);
    if (score > 0)
        SetRect16(out, x0, y0, x1, y1);
    return score;
}
