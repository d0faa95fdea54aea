#include "recognition/symbols/ClefScores.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/FuzzyScore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

struct TRuleRow
{
    double weight, a, b, c, d;
};

constexpr TRuleRow kFRules[11] = {
    {1.0, 0.0, 0.25, 0.0, 0.125}, {1.0, 0.33, 1.0, 0.55, 0.8},  {1.0, 0.8, 3.0, 1.2, 2.0},
    {1.0, 1.0, 10.0, 1.45, 6.0},  {1.0, 0.175, 1.0, 0.38, 0.8}, {1.0, 0.0, 0.5, 0.1, 0.3},
    {1.0, 0.8, 4.0, 1.05, 3.0},   {1.5, 0.15, 1.0, 0.4, 1.0},   {1.5, 0.0, 4.0, 1.75, 2.25},
    {1.5, 0.05, 1.0, 0.2, 1.0},   {1.5, 0.0, 2.0, 0.11, 2.0}};
constexpr TRuleRow kGFirstChange = {1.0, -0.5, 0.25, -0.25, 0.05};
// At a stave's start the clef is full size: its top stands 0.31 to 0.46 of the stave height above the
// top line, its ink 1.6 to 1.95 stave heights tall (every engraver and font measured), and the stroke
// from its top is followed down over about four fifths of the ink. A tablature staff's sign is shorter.
constexpr TRuleRow kGFirstBest = {1.0, -0.47, 0.05, -0.44, -0.2};
constexpr TRuleRow kGHeightBest = {1.0, 0.85, 2.1, 1.6, 1.95};
constexpr TRuleRow kGStrokeBest = {1.25, 0.0, 0.95, 0.1, 0.85};
constexpr TRuleRow kGRules[9] = {
    {1.0, -0.5, 0.25, -0.25, 0.05},  {1.0, 0.85, 1.75, 1.0, 1.5},    {1.0, 1.7, 3.66, 2.1, 3.0},
    {1.0, -0.25, 0.24, -0.125, 0.1}, {1.0, 0.01, 0.52, 0.165, 0.27}, {1.0, 0.22, 0.95, 0.5, 0.8},
    {1.25, 0.0, 0.5, 0.1, 0.33},     {1.5, 0.05, 1.1, 0.25, 0.8},    {1.5, 0.1, 8.0, 0.75, 8.0}};
constexpr TRuleRow kCRules[10] = {{1.0, -0.625, 0.625, -0.375, 0.375}, {1.0, 0.6, 1.4, 0.75, 1.2},
                                  {1.0, 1.0, 2.5, 1.5, 2.0},           {1.5, 0.8, 1.0, 0.93, 1.0},
                                  {1.5, 0.2, 1.0, 0.4, 0.8},           {1.25, 0.0, 1.0, 0.2, 1.0},
                                  {1.25, 0.0, 1.0, 0.3, 1.0},          {1.25, 0.0, 1.0, 0.2, 1.0},
                                  {1.25, 0.0, 1.0, 0.3, 1.0},          {1.0, 0.25, 0.9, 0.45, 0.7}};

// Scores the values against a table; a NaN value (unmeasurable) becomes the lower foot - 1.
double score(const TRuleRow* table, const double* values, int n)
{
    TFuzzyRule rules[12];
    for (int i = 0; i < n; ++i) {
        const TRuleRow& t = table[i];
        const double v = std::isnan(values[i]) ? t.a - 1.0 : values[i];
        rules[i] = TFuzzyRule{t.weight, t.a, t.b, t.c, t.d, v, 0.0};
    }
    rules[n] = TFuzzyRule{1.0, 0.0, 1.0, 0.0, 1.0, 0.0, 0.0};
    return FuzzyRuleScore(rules, n + 1);
}

constexpr double kUnmeasured = std::numeric_limits<double>::quiet_NaN();

// a / b, or unmeasurable when b is not positive (a negative denominator would flip the value's sign).
double ratioInClefScores(double a, double b)
{
    return b > 0 ? a / b : kUnmeasured;
}

int inkOfRow(const CRunLengthImage& runs, int y, int left, int right)
{
    if (y < 0 || y >= runs.GetInfo().height)
        return 0;
    return CountInkInSpan(std::max(left, 0), std::min<int>(right, runs.GetInfo().width),
                          runs.GetRowRecord(y));
}

bool black(const CRunLengthImage& runs, int x, int y, int& start, int& end)
{
    if (x < 0 || y < 0 || x >= runs.GetInfo().width || y >= runs.GetInfo().height)
        return false;
    return runs.FindRunInRow(x, y, start, end) == 0 && end > start;
}

// The leftmost (or rightmost) black run of row y inside [left, right); false when the row is white there.
bool edgeRun(const CRunLengthImage& runs, int y, int left, int right, bool fromLeft, int& start, int& end)
{
    bool found = false;
    for (int x = std::max(left, 0); x < right;) {
        int s = 0, e = 0;
        if (y < 0 || y >= runs.GetInfo().height || x >= runs.GetInfo().width)
            break;
        const bool ink = runs.FindRunInRow(x, y, s, e) == 0;
        if (e <= x)
            break;
        if (ink) {
            start = std::max(s, left);
            end = std::min(e, right);
            found = true;
            if (fromLeft)
                return true;
        }
        x = e;
    }
    return found;
}

// Clips the rectangle to the page and to what the buffer holds.
bool fit(const CRunLengthImage& runs, TRect16& r, int words)
{
    runs.ClampRectToPage(r);
    if (r.bottom - r.top > words)
        r.bottom = std::int16_t(r.top + words);
    if (r.right - r.left > words)
        r.right = std::int16_t(r.left + words);
    return r.right > r.left && r.bottom > r.top;
}

struct TInk
{
    int top = 0, bottom = 0, left = 0, right = 0; // bottom and right exclusive
    int height() const { return bottom - top; }
    int width() const { return right - left; }
};

// The ink box grown from the middle row over rows [from, to): up and down to the first empty row; staff
// rows (`line`) carry on unless more than `gap` follow in a row.
TInk inkBox(const CRunLengthImage& runs, const TRect16& r, int from, int to, const std::int16_t* rows,
            const std::uint8_t* line, int gap)
{
    TInk ink;
    const int mid = (r.top + r.bottom) / 2;
    int y = mid, lines = 0;
    while (y > from && rows[y - 1 - from] > 0 && (line[y - 1 - from] ? ++lines : (lines = 0)) <= gap)
        --y;
    ink.top = y;
    y = mid;
    lines = 0;
    while (y + 1 < to && rows[y + 1 - from] > 0 && (line[y + 1 - from] ? ++lines : (lines = 0)) <= gap)
        ++y;
    ink.bottom = y + 1;
    // Left and right: the first and last columns with ink over the ink rows.
    int left = r.right, right = r.left;
    for (int yy = ink.top; yy < ink.bottom; ++yy) {
        int s = 0, e = 0;
        if (edgeRun(runs, yy, r.left, r.right, true, s, e))
            left = std::min(left, s);
        if (edgeRun(runs, yy, r.left, r.right, false, s, e))
            right = std::max(right, e);
    }
    ink.left = left;
    ink.right = std::max(right, left);
    return ink;
}

int roundedMean(long sum, int n)
{
    return n > 0 ? int((sum + n / 2) / n) : 0;
}

// The candidate cut to the page and to 1/share of the buffer; false when it is empty or is not H/4 to
// 2H wide (its height H).
bool candidate(const CRunLengthImage& runs, TRect16& r, int words, int share, int& H, int& W)
{
    if (!fit(runs, r, words / share))
        return false;
    H = r.bottom - r.top;
    W = r.right - r.left;
    return H >= 4 && W >= H / 4 && W <= 2 * H;
}

// Staff-line rows (a count of at least `full`) are marked 1, the row after each and the row before it
// when that one held ink are marked 2.
void markStaffRows(const std::int16_t* rows, int n, int full, std::uint8_t* line)
{
    std::fill(line, line + n, std::uint8_t(0));
    bool previousInk = false;
    for (int i = 0; i < n; ++i) {
        if (rows[i] >= full) {
            line[i] = 1;
            if (i + 1 < n)
                line[i + 1] = 2;
            if (i > 0 && previousInk && !line[i - 1])
                line[i - 1] = 2;
        }
        previousInk = rows[i] > 0;
    }
}

} // namespace

double ScoreGClef(const CPageRecognizer& recognizer, TRect16& rect, std::int16_t* work, int words,
                  EClefMode mode)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    TRect16 r = rect;
    int H = 0, W = 0;
    if (!candidate(runs, r, words, 3, H, W))
        return 0.0;
    // Rows from half a stave above to half a stave below: the clef reaches past the outer lines.
    const int from = std::max(r.top - H / 2, 0), to = std::min(r.bottom + H / 2, int(runs.GetInfo().height));
    if (to - from > words / 3)
        return 0.0;
    std::int16_t* leftRows = work;
    std::int16_t* rightRows = work + (to - from);
    auto* line = reinterpret_cast<std::uint8_t*>(work + 2 * (to - from));
    const int mid = (r.left + r.right) / 2;
    // Right holds the row totals while the staff rows and the ink box are found, then the right half.
    for (int y = from; y < to; ++y) {
        leftRows[y - from] = std::int16_t(inkOfRow(runs, y, r.left, mid));
        rightRows[y - from] = std::int16_t(leftRows[y - from] + inkOfRow(runs, y, mid, r.right));
    }
    markStaffRows(rightRows, to - from, (5 * W + 3) / 6, line);
    const TInk ink = inkBox(runs, r, from, to, rightRows, line, (H + 4) / 8);
    for (int y = from; y < to; ++y)
        rightRows[y - from] = std::int16_t(rightRows[y - from] - leftRows[y - from]);
    const int I = ink.height(), V = ink.width();
    if (I < H / 4 || V < 1)
        return 0.0;

    double f[9];
    f[0] = double(ink.top - r.top) / H;
    f[1] = double(I) / H;
    f[2] = double(I) / V;
    // The four stave spaces, limited to the ink rows.
    int means[4][2] = {};
    for (int q = 0; q < 4; ++q) {
        const int a = std::max(r.top + q * H / 4, ink.top), b = std::min(r.top + (q + 1) * H / 4, ink.bottom);
        long sl = 0, sr = 0;
        int n = 0;
        for (int y = a; y < b; ++y)
            if (!line[y - from]) {
                sl += leftRows[y - from];
                sr += rightRows[y - from];
                ++n;
            }
        means[q][0] = roundedMean(sl, n);
        means[q][1] = roundedMean(sr, n);
    }
    const int sumL = means[0][0] + means[1][0] + means[2][0] + means[3][0];
    const int sumR = means[0][1] + means[1][1] + means[2][1] + means[3][1];
    f[3] = double((sumR + 2) / 4 - (sumL + 2) / 4) / V;
    f[4] = double(means[0][0] + means[0][1]) / V;
    f[5] = double(means[2][0] + means[2][1]) / V;

    // The central stroke from the top: a narrow run in the right half within the top quarter of the ink.
    const int narrow = (V + 2) / 3;
    int followed = 0, lost = 0, cx = -1, y0 = ink.top;
    for (int y = ink.top; y < ink.top + I / 4 && cx < 0; ++y)
        for (int x = ink.left + V / 2, k = 0; x < ink.right && k < 6; ++k) {
            int s = 0, e = 0;
            const bool ink1 = runs.FindRunInRow(x, y, s, e) == 0;
            if (e <= x)
                break;
            if (ink1 && e - s <= narrow) {
                cx = (s + e) / 2;
                y0 = y;
                break;
            }
            x = e;
        }
    if (cx >= 0) {
        int run = 0;
        for (int y = y0 + 1; y < ink.bottom && run <= 2; ++y) {
            int s = 0, e = 0;
            if (black(runs, cx, y, s, e) || (line[y - from] && black(runs, cx - 1, y, s, e))) {
                ++followed;
                run = 0;
                if (!line[y - from] && e - s <= narrow)
                    cx = (s + e) / 2;
            } else {
                ++lost;
                ++run;
            }
        }
        f[6] = double(followed - (lost - 3)) / I;
    } else {
        f[6] = kUnmeasured;
    }

    // The stroke through the clef's centre over the middle third of the ink, stepping left as it falls.
    {
        const int a = std::max(ink.top + I / 3, r.top + H / 8), b = ink.top + 2 * I / 3;
        int x = ink.left + V / 2, left = 0, miss = 0;
        int s = 0, e = 0;
        bool have = black(runs, x, a, s, e);
        int centre = have ? (s + e) / 2 : x;
        for (int y = a + 1; y < b; ++y) {
            if (line[y - from])
                continue;
            if (black(runs, centre, y, s, e)) {
                const int c = (s + e) / 2;
                if (c < centre)
                    ++left;
                centre = c;
            } else {
                ++miss;
            }
        }
        if (left >= std::max(7, V / 7))
            left += (V + 10) / 20;
        f[7] = double(left - miss) / V;
    }

    // The lower loop: from the widest row of the lower half, its two edges are followed up and down.
    {
        int widest = -1, span = 0;
        for (int y = ink.top + I / 2; y < ink.bottom; ++y) {
            int s0 = 0, e0 = 0, s1 = 0, e1 = 0;
            if (line[y - from] || !edgeRun(runs, y, ink.left, ink.right, true, s0, e0) ||
                !edgeRun(runs, y, ink.left, ink.right, false, s1, e1))
                continue;
            if (e1 - s0 > span) {
                span = e1 - s0;
                widest = y;
            }
        }
        if (V > 4 && widest >= 0 && span * 4 >= 3 * V) {
            int rows = 0, miss = 0;
            for (int dir = -1; dir <= 1; dir += 2) {
                int run = 0;
                for (int y = widest + dir; y >= ink.top + I / 3 && y < ink.bottom && run < 2; y += dir) {
                    int s0 = 0, e0 = 0, s1 = 0, e1 = 0;
                    if (line[y - from])
                        continue;
                    if (edgeRun(runs, y, ink.left, ink.right, true, s0, e0) &&
                        edgeRun(runs, y, ink.left, ink.right, false, s1, e1) && s1 > e0) {
                        ++rows;
                        run = 0;
                    } else {
                        ++miss;
                        ++run;
                    }
                }
            }
            f[8] = double(rows - miss) / ((V + 1) / 2);
        } else {
            f[8] = kUnmeasured;
        }
    }
    TRuleRow table[9];
    std::copy(kGRules, kGRules + 9, table);
    table[0] = kGFirstChange;
    if (mode == EClefMode::Best) {
        table[0] = kGFirstBest;
        table[1] = kGHeightBest;
        table[6] = kGStrokeBest;
    }
    rect = TRect16{std::int16_t(ink.left), std::int16_t(ink.top), std::int16_t(ink.right),
                   std::int16_t(ink.bottom)};
    return score(table, f, 9);
}

double ScoreFClef(const CPageRecognizer& recognizer, TRect16& rect, std::int16_t* work, int words,
                  EClefMode mode)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    TRect16 r = rect;
    int H = 0, W = 0;
    if (!candidate(runs, r, words, 2, H, W))
        return 0.0;
    std::int16_t* rows = work;
    for (int y = r.top; y < r.bottom; ++y)
        rows[y - r.top] = std::int16_t(inkOfRow(runs, y, r.left, r.right));
    const auto inRange = [&](int y) {
        if (y <= r.top || y + 1 >= r.bottom)
            return false;
        for (int k = -1; k <= 1; ++k)
            if (rows[y + k - r.top] < 2 || rows[y + k - r.top] > W - 3)
                return false;
        return true;
    };
    const int middle = (r.top + r.bottom) / 2;
    int top = r.top;
    while (top < middle && !inRange(top))
        ++top;
    if (top - r.top > (3 * H + 4) / 8)
        top = r.top;
    while (top < r.bottom && rows[top - r.top] < 2)
        ++top;
    int bottom = r.bottom - 1 - (mode == EClefMode::Best ? H / 8 : H / 4);
    while (bottom > middle && !inRange(bottom))
        --bottom;
    while (bottom > top && rows[bottom - r.top] < 2)
        --bottom;
    const int I = bottom + 1 - top;
    if (I < H / 4)
        return 0.0;
    // Staff-line rows are marked, then evened out to the next row below them.
    const int staffRow = (5 * W + 3) / 6;
    auto* line = reinterpret_cast<std::uint8_t*>(work + H);
    for (int y = r.top; y < r.bottom; ++y)
        line[y - r.top] = rows[y - r.top] >= staffRow;
    for (int y = r.bottom - 2; y >= r.top; --y)
        if (line[y - r.top])
            rows[y - r.top] = rows[y + 1 - r.top];
    const auto mean = [&](int a, int b) {
        long sum = 0;
        for (int y = a; y < b; ++y)
            sum += rows[y - r.top];
        return roundedMean(sum, b - a);
    };
    double f[11];
    f[0] = double(top - r.top) / H;
    f[1] = double(I) / H;
    f[2] = double(I) / W;
    const int half = top + I / 2, q = (I + 2) / 4;
    const int upper = mean(top, half), lower = mean(half, bottom + 1);
    f[3] = lower == 0 ? 6.0 : double(upper) / lower;
    f[4] = double(mean(top, top + q)) / W;
    f[5] = double(mean(bottom + 1 - q, bottom + 1)) / W;
    f[6] = ratioInClefScores(mean(half - q, half), mean(half, half + q));

    // The tail, followed upward from near the ink's bottom on its left edge.
    const int tailRight = r.right - (W + 4) / 8;
    {
        int a = 0, b = 0, c = 0, n = 0, previous = -1;
        for (int y = bottom - 4; y >= half; --y) {
            if (rows[y - r.top] >= (5 * (tailRight - r.left) + 3) / 6)
                continue;
            ++n;
            int s = 0, e = 0;
            if (!edgeRun(runs, y, r.left, tailRight, true, s, e)) {
                ++b;
                previous = -1;
                continue;
            }
            if (previous >= 0 && s < previous - 1)
                ++c;
            else if (previous >= 0)
                ++a;
            previous = s;
        }
        f[7] = std::min(ratioInClefScores(a - 2 * b - c, n - 5), 1.0);
        if (std::isnan(f[7]))
            f[7] = kUnmeasured;
    }
    // The dots right of the head, one in each of the two upper spaces.
    {
        int headRight = r.left;
        for (int y = top; y <= bottom; ++y) {
            int s = 0, e = 0;
            if (!line[y - r.top] && edgeRun(runs, y, r.left, r.right, false, s, e) && e - s > W / 6)
                headRight = std::max(headRight, e);
        }
        int dots = 0, irregular = 0;
        const int size = std::max(I / 4, 2);
        // The dots may lie beyond the candidate: a third of the ink height right of the head.
        const int dotRight = std::min(headRight + (I + 2) / 3, int(runs.GetInfo().width));
        for (int space = 0; space < 4; ++space) {
            int x0 = r.right, x1 = r.left, y0 = r.bottom, y1 = r.top;
            const int a = r.top + space * H / 4 + 1, b = r.top + (space + 1) * H / 4;
            for (int y = a; y < b; ++y) {
                int s = 0, e = 0;
                for (int x = headRight; x < dotRight;) {
                    const bool ink1 = black(runs, x, y, s, e);
                    if (e <= x)
                        break;
                    if (ink1 && s >= headRight - 1 && e - s <= size + 2) {
                        x0 = std::min(x0, s);
                        x1 = std::max(x1, e);
                        y0 = std::min(y0, y);
                        y1 = std::max(y1, y + 1);
                    }
                    x = e;
                }
            }
            // A dot stands apart in its space, with white above and below it; a flag or a sign's stroke
            // beside a stem crosses the space from line to line. Inside a measure it is about as tall as
            // wide: a piece of a staff line that a broken scan left in the space beside a flag is flat.
            const bool apart =
                y0 > a && y1 < b && y1 - y0 <= size + 2 && (mode == EClefMode::Best || 2 * (y1 - y0) >= size);
            if (apart && x1 > x0 && x1 - x0 >= size / 2 && x1 - x0 <= size + 2) {
                ++dots;
                if (space > 1)
                    ++irregular;
            }
        }
        f[8] = std::min(dots - 0.55 * irregular, 2.0);
    }
    // The head's curve: going down the upper half, the ink's centre moves right.
    {
        int with = 0, against = 0, empty = 0, n = 0;
        double previous = -1.0;
        for (int y = top; y < half; ++y) {
            if (line[y - r.top])
                continue;
            ++n;
            long sum = 0, weight = 0;
            for (int x = r.left; x < r.right;) {
                int s = 0, e = 0;
                const bool ink1 = black(runs, x, y, s, e);
                if (e <= x)
                    break;
                if (ink1) {
                    sum += long(e - s) * (s + e);
                    weight += 2L * (e - s);
                }
                x = e;
            }
            if (weight == 0) {
                ++empty;
                continue;
            }
            const double c = double(sum) / weight;
            if (previous >= 0 && c > previous)
                ++with;
            else if (previous >= 0 && c < previous)
                ++against;
            previous = c;
        }
        f[9] = ratioInClefScores(with - against - 1.5 * empty, n);
    }
    // The tail's end: its left edge steps right as it rises from the ink's bottom.
    {
        const int V = W, span = (V + 3) / 5;
        int right = 0, left = 0, previous = -1;
        for (int y = bottom; y > bottom - span && y >= top; --y) {
            int s = 0, e = 0;
            if (!edgeRun(runs, y, r.left, r.right, true, s, e))
                continue;
            if (previous >= 0 && s > previous)
                ++right;
            else if (previous >= 0 && s < previous)
                ++left;
            previous = s;
        }
        f[10] = (right < V / 20 || V < 4) ? kUnmeasured : ratioInClefScores(right - left, span);
    }
    rect = TRect16{r.left, std::int16_t(top), r.right, std::int16_t(bottom + 1)};
    // Inside a measure only a shape with both dots apart in the two upper spaces is a bass clef: a
    // beamed note's stem, head and beam end, or a dotted note beside a rest, shows fewer.
    if (mode == EClefMode::Change && f[8] < 2.0)
        return 0.0;
    return score(kFRules, f, 11);
}

double ScoreCClef(const CPageRecognizer& recognizer, TRect16& rect, std::int16_t* work, int words)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    TRect16 r = rect;
    if (!fit(runs, r, words / 2))
        return 0.0;
    const int H = r.bottom - r.top, W = r.right - r.left;
    if (H < 4 || W < 3)
        return 0.0;
    const int from = std::max(r.top - H / 3, 0), to = std::min(r.bottom + H / 3, int(runs.GetInfo().height));
    if (to - from > words / 2)
        return 0.0;
    std::int16_t* rows = work;
    auto* line = reinterpret_cast<std::uint8_t*>(work + (to - from));
    for (int y = from; y < to; ++y)
        rows[y - from] = std::int16_t(inkOfRow(runs, y, r.left, r.right));
    markStaffRows(rows, to - from, (7 * W + 4) / 8 + 1, line);
    const TInk ink = inkBox(runs, r, from, to, rows, line, (H + 4) / 8);
    const int I = ink.height();
    double f[10];
    f[0] = double(ink.top - r.top) / H;
    f[1] = double(I) / H;
    if (f[1] < 0.575)
        return 0.0;
    f[2] = double(I) / W;
    if (f[2] >= 2.75 && W <= H / 2)
        return 0.0;
    // The bars at the clef's left.
    const int midRow = (ink.top + ink.bottom) / 2;
    int longest = 0, widest = 0, bar = 0, barStart = -1;
    for (int i = 0; i < W / 3; ++i) {
        int s = 0, e = 0;
        int length = 0;
        if (r.left + i < runs.GetInfo().width && runs.FindRunInColumn(r.left + i, midRow, s, e) == 0)
            length = std::min(e, ink.bottom) - std::max(s, ink.top);
        if (i < (W + 3) / 6)
            longest = std::max(longest, length);
        if (length > (3 * I + 2) / 4) {
            if (bar == 0) {
                if (barStart >= 0 || i >= (W + 3) / 6)
                    break;
                barStart = i;
            }
            ++bar;
            widest = std::max(widest, bar);
        } else {
            bar = 0;
        }
    }
    f[3] = ratioInClefScores(longest, I);
    const int smaller = std::min(H, I);
    f[4] = smaller >= 4 ? double(widest - 1) / (smaller / 4) : kUnmeasured;
    // The two lobes at the right: away from each lobe's middle the stroke turns back left.
    for (int lobe = 0; lobe < 2; ++lobe) {
        const int a = lobe == 0 ? ink.top : midRow, b = lobe == 0 ? midRow : ink.bottom;
        int ca = 0, cb = 0, cc = 0, cd = 0, w = 0, v = 0;
        for (int dir = -1; dir <= 1; dir += 2) {
            int ps = -1, pe = -1;
            for (int y = (a + b) / 2; y >= a && y < b; y += dir) {
                if (line[y - from])
                    continue;
                int s = 0, e = 0;
                if (!edgeRun(runs, y, r.left + W / 3, r.right + W / 16, false, s, e) ||
                    s < r.right - W / 3 - W / 3) {
                    ++w;
                    ++v;
                    break;
                }
                if (ps >= 0) {
                    ca += s < ps;
                    cb += s > ps;
                    cc += e < pe;
                    cd += e > pe;
                }
                ps = s;
                pe = e;
            }
        }
        f[5 + 2 * lobe] = double(ca - v - cb) / (I / 2.0);
        f[6 + 2 * lobe] = double(cc - w - cd) / (I / 2.0);
    }
    {
        const int a = r.left + W / 3, b = r.right - W / 3;
        long sum = 0;
        for (int y = ink.top; y < ink.bottom; ++y)
            sum += inkOfRow(runs, y, a, b);
        f[9] = ratioInClefScores(double(sum) / std::max(I, 1), b - a);
    }
    rect = TRect16{std::int16_t(ink.left), std::int16_t(ink.top), std::int16_t(ink.right),
                   std::int16_t(ink.bottom)};
    return score(kCRules, f, 10);
}
