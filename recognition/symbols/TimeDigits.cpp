/*
 * Reads the two stacked numbers of a time signature from their box on the page. The box is cut at
 * the middle staff line, each half is trimmed to its digit, columns before rows, then read as one
 * digit or as a "1" with a digit after it, and the result is checked against the accepted values.
 * A digit is told by ink counts per row and column and, for the round ones, by tracing the white
 * cavities inside it. The projections share the caller's buffer, so a profile holds good until the
 * next is taken. Zero stands for a number not read.
 */
#include "recognition/symbols/TimeDigits.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/PixelRun.h"
#include "recognition/symbols/SignProfiles.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

const std::int16_t kNumerators[] = {1, 2, 3, 4, 5, 6, 8, 9, 12, -1};
const std::int16_t kDenominators[] = {2, 4, 8, 16, -1};

// The list must end with a value below 1, which stops the walk; a v of 0 or less therefore never
// matches.
bool isInList(int v, const std::int16_t* list)
{
    for (; *list >= 1; ++list)
        if (*list == v)
            return true;
    return false;
}

// A projection with the range functions; indexes are kept inside it.
struct Profile
{
    // Points into the shared buffer and owns nothing. A later projection replaces the entries
    // under an older profile while its n, maximum and mean stay as they were, so the two must not
    // be mixed.
    const std::int16_t* P = nullptr;
    int n = 0, maximum = 0, mean = 0;
    int at(int i) const { return n > 0 ? P[std::clamp(i, 0, n - 1)] : 0; }
    int clampIndex(int i) const { return std::clamp(i, 0, std::max(n - 1, 0)); }
    // Both ends count and the result is rounded to nearest: entries 3 and 4 give (1 + 7) / 2 = 4.
    // An empty range gives 0, and so does one with a equal to z, so a caller whose bounds may meet
    // has to choose others. An end past the profile is moved to its last entry.
    int meanOf(int a, int z) const
    {
        if (a >= z || n <= 0)
            return 0;
        a = clampIndex(a);
        z = clampIndex(z);
        const int count = z - a + 1;
        int sum = 0;
        for (int i = a; i <= z; ++i)
            sum += P[i];
        return (count / 2 + sum) / count;
    }
    // value and first index of the largest (smallest) entry of [a, z]; the entry at a when a > z.
    int argMax(int a, int z, int* index = nullptr) const { return arg(a, z, index, true); }
    int argMin(int a, int z, int* index = nullptr) const { return arg(a, z, index, false); }
    // The strict comparisons leave ties to the lower index. With no entries both bounds become 0,
    // the loop does not run and P is never read.
    int arg(int a, int z, int* index, bool largest) const
    {
        a = clampIndex(a);
        z = clampIndex(z);
        int best = a;
        for (int i = a + 1; i <= z; ++i)
            if (largest ? P[i] > P[best] : P[i] < P[best])
                best = i;
        if (index)
            *index = best;
        return n > 0 ? P[best] : 0;
    }
};

struct Projector
{
    const CRunLengthImage& runs;
    std::int16_t* P;
    Profile rows(int l, int t, int r, int b) const
    {
        const TProjection p = ProjectRowsOf(runs, l, t, r, b, P);
        return Profile{P, p.length, p.maximum, p.mean};
    }
    Profile columns(int l, int t, int r, int b) const
    {
        const TProjection p = ProjectColumnsOf(runs, l, t, r, b, P);
        return Profile{P, p.length, p.maximum, p.mean};
    }
};

using RowRun = TPixelRun;

// The ink that bounds a cavity on one side in one row, from column start to end (exclusive), in
// page columns.
struct Wall
{
    int start = 0, end = 0;
};

bool fiveTest(const CRunLengthImage& runs, const CPageRecognizer& recognizer, const TRect16& box);
int fourTest(const CRunLengthImage& runs, const TRect16& box, int middle);

} // namespace

// A number with a leading "1" comes as 10 plus the digit, so of those only 12 passes here.
bool IsAllowedNumerator(int v)
{
    return isInList(v, kNumerators);
}

// 3, 6 and 9 are no denominators, but they are the round digits nearest in shape to an 8, so they
// count as 8. Other values outside the list, such as 5 or 13, give 0.
int AllowedDenominator(int v)
{
    if (v == 3 || v == 6 || v == 9)
        return 8;
    return isInList(v, kDenominators) ? v : 0;
}

void SplitTimeSignatureBox(const CPageRecognizer& /*recognizer*/, const TRect16& box, TRect16& upper,
                           TRect16& lower, int* lines, const TStaveRecord& record)
{
    // The line heights are taken at both edges of the box and averaged, which follows a tilted
    // stave. The right edge is exclusive, hence the column before it. The smaller of the two line
    // counts keeps the index valid in both slices.
    TStaveSlice a, b;
    a.x = box.left;
    b.x = box.right - 1;
    GetStaveSliceAtX(a, record);
    GetStaveSliceAtX(b, record);
    const int n = std::min(TStaveRecord::ValidLineCount(a), TStaveRecord::ValidLineCount(b));
    for (int i = 0; i < 5; ++i) {
        const int k = std::clamp(i, 0, std::max(n - 1, 0));
        // A stave with fewer than five lines repeats its last one: with four, lines[4] equals
        // lines[3]. With none, the box is cut evenly: top 100 and bottom 140 give 100, 110, 120,
        // 130 and 140.
        lines[i] = n > 0 ? (a.lineY[k] + b.lineY[k]) / 2 : box.top + i * (box.bottom - box.top) / 4;
    }
    // The row of the middle line belongs to both halves, as the upper one ends after it and the
    // lower one starts on it.
    SetRect16(upper, box.left, box.top, box.right, lines[2] + 1);
    SetRect16(lower, box.left, lines[2], box.right, box.bottom);
}

// True only when both numbers are read and accepted. On false one of them may still hold its value
// while the other is 0. P must have room for the projections of a half, which the column trimming
// can make wider than the box.
bool ReadTimeSignatureDigits(const CPageRecognizer& recognizer, const TRect16& box, int& numerator,
                             int& denominator, std::int16_t* P, const TStaveRecord& record)
{
    numerator = denominator = 0;
    if (!P || box.right <= box.left || box.bottom <= box.top)
        return false;
    TRect16 upper, lower;
    int lines[5] = {};
    SplitTimeSignatureBox(recognizer, box, upper, lower, lines, record);
    // Columns go first because the row trimming asks whether a run spans the whole width of the
    // box, and that width should already be the digit's.
    for (TRect16* half : {&upper, &lower}) {
        TrimDigitColumns(recognizer, *half);
        TrimDigitRows(recognizer, *half);
    }
    numerator = ReadDigitOrNumber(recognizer, upper, P, lines[0], lines[1], lines[2]);
    denominator = ReadDigitOrNumber(recognizer, lower, P, lines[2], lines[3], lines[4]);
    if (numerator > 0 && !IsAllowedNumerator(numerator))
        numerator = 0;
    if (denominator > 0)
        denominator = AllowedDenominator(denominator);
    return numerator != 0 && denominator != 0;
}

// Takes off, at the top and at the bottom, first the rows black across the whole width, as a staff
// line leaves them, then the rows white across it. At most a tenth of the height may go as line
// rows: for h = 40 that is 4, so a solid stroke of the digit is not eaten away.
void TrimDigitRows(const CPageRecognizer& recognizer, TRect16& box)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int l = box.left, r = box.right, h = box.bottom - box.top;
    if (h <= 0 || r <= l)
        return;
    const int xm = (l + r) / 2;
    const int lineLimit = (h + 5) / 10;
    const auto skip = [&](int from, int step, int& skipped) {
        int y = from, lines = 0;
        skipped = 0;
        while (y >= box.top && y < box.bottom && lines < lineLimit) {
            const RowRun run = RowRun::InRow(runs, xm, y);
            if (!(run.black && run.start <= l && run.end >= r))
                break;
            ++lines;
            y += step;
        }
        while (y >= box.top && y < box.bottom) {
            const RowRun run = RowRun::InRow(runs, xm, y);
            if (run.black || run.start > l || run.end < r)
                break;
            y += step;
        }
        skipped = std::abs(y - from);
        return y;
    };
    int skippedTop = 0, skippedBottom = 0;
    const int top = skip(box.top, 1, skippedTop);
    const int bottom = skip(box.bottom - 1, -1, skippedBottom);
    // The trim is dropped as a whole when either end loses about a third of the height (14 rows of
    // 40) or the ends pass each other, as then it has most likely cut into something other than
    // margin.
    if (skippedTop >= (h + 3) / 3 || skippedBottom >= (h + 3) / 3 || bottom < top)
        return;
    box.top = std::int16_t(top);
    box.bottom = std::int16_t(bottom + 1);
}

// A column is judged by the white runs through a quarter and three quarters of the height, with an
// eighth of slack at each end. For a box of 40 rows from 0, the upper run must start before row 5
// and end after row 15, so remains of staff lines at the edges or the middle do not count as ink.
void TrimDigitColumns(const CPageRecognizer& recognizer, TRect16& box)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int t = box.top, b = box.bottom, h = b - t, w = box.right - box.left;
    if (h <= 0 || w <= 0)
        return;
    const int yU = t + h / 4, yL = b - h / 4, e = (h + 4) / 8, ym = (t + b) / 2;
    const auto whiteUpper = [&](int x) {
        const RowRun run = RowRun::InColumn(runs, x, yU);
        return !run.black && run.start < t + e && run.end > ym - e;
    };
    const auto whiteLower = [&](int x) {
        const RowRun run = RowRun::InColumn(runs, x, yL);
        return !run.black && run.start < ym + e && run.end > b - e;
    };
    const auto white = [&](int x) { return whiteUpper(x) && whiteLower(x); };
    const int width = runs.GetInfo().width;
    int counter = 0;
    int l = box.left;
    // The two inward loops test one half each, so they can step over a column with ink in the
    // other half. The outward loop then walks back over columns with ink in either half, even past
    // the old edge by up to the box's width, until one is white in both.
    while (l < box.right && whiteUpper(l))
        ++l, --counter;
    while (l < box.right && whiteLower(l))
        ++l, --counter;
    while (l > 0 && l > box.left - w && !white(l - 1))
        --l, ++counter;
    int r = box.right - 1;
    while (r > l && whiteUpper(r))
        --r, --counter;
    while (r > l && whiteLower(r))
        --r, --counter;
    while (r + 1 < width && r + 1 < box.right + w && !white(r + 1))
        ++r, ++counter;
    const int newWidth = r + 1 - l;
    if (newWidth <= 0)
        return;
    // The counter equals the new width less the old one. A change of up to a fifth of the width is
    // taken either way; beyond that only growth, and only below twice the height. With w = 20, a
    // loss of 5 is refused, while a growth to 25 passes when h is at least 13.
    if (std::abs(counter) <= (w + 2) / 5 || (counter > 0 && newWidth < 2 * h)) {
        box.left = std::int16_t(l);
        box.right = std::int16_t(r + 1);
    }
}

// Narrows a wide box to the outermost ink of its rows. Rows near the top, the bottom and the
// middle line are left out, since a remnant of a staff line there would reach the edges and
// prevent any narrowing. A box with no ink in the remaining rows stays as it is.
void TrimDigitSides(const CPageRecognizer& recognizer, TRect16& box, int middle)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int h = box.bottom - box.top;
    const int margin = (h + 5) / 10;
    int left = box.right, right = box.left;
    for (int y = box.top; y < box.bottom; ++y) {
        if (y - box.top < margin || box.bottom - 1 - y < margin || std::abs(y - middle) < margin)
            continue;
        const RowRun first = RowRun::InRow(runs, box.left, y);
        const int ink = first.black ? box.left : first.end;
        if (ink >= box.right)
            continue;
        const RowRun last = RowRun::InRow(runs, box.right - 1, y);
        const int end = last.black ? box.right : last.start;
        left = std::min(left, ink);
        right = std::max(right, end);
    }
    if (right > left) {
        box.left = std::int16_t(left);
        box.right = std::int16_t(right);
    }
}

// A box no wider than 1.15 times its height is tried as a single digit first; if that fails, or
// the box is wider, it is tried as a "1" and a second digit. The caller's box may come back
// narrowed.
int ReadDigitOrNumber(const CPageRecognizer& recognizer, TRect16& box, std::int16_t* P, int upper, int middle,
                      int lower)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    if (box.right <= box.left || box.bottom <= box.top)
        return 0;
    if ((box.right - box.left) * 100 >= 115 * (box.bottom - box.top))
        TrimDigitSides(recognizer, box, middle);
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0)
        return 0;
    if (115 * h >= 100 * w) {
        const int d = ClassifyDigit(recognizer, box, P, upper, middle, lower);
        if (d > 0)
            return d;
    }
    // Taken after the single digit attempt, which overwrites the buffer. The "1" must show as a
    // column of four fifths of the height in the first third, followed within another third by a
    // column of at most half the height, where the second digit starts. For w = 40 and h = 30 that
    // means a column of at least 24, then one of at most 15.
    const Profile columns = Projector{runs, P}.columns(box.left, box.top, box.right, box.bottom);
    int k1 = 0, k2 = 0;
    const int m1 = columns.argMax(0, (w + 1) / 3, &k1);
    if (m1 < (4 * h + 2) / 5)
        return 0;
    const int m2 = columns.argMin(k1, k1 + (w + 1) / 3, &k2);
    if (m2 > h / 2)
        return 0;
    TRect16 rest = box;
    rest.left = std::int16_t(box.left + k2);
    if (!(115 * h > 100 * (rest.right - rest.left)) || rest.right <= rest.left)
        return 0;
    const int d = ClassifyDigit(recognizer, rest, P, upper, middle, lower);
    return d > 0 ? d + 10 : 0;
}

// The tests run in a fixed order and the first match wins, so a later test may rely on the earlier
// ones having failed. No branch gives 7. The middle is a page row, turned into a row of the box as
// c.
int ClassifyDigit(const CPageRecognizer& recognizer, const TRect16& box, std::int16_t* P, int /*upper*/,
                  int middle, int /*lower*/)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const Projector project{runs, P};
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    const int w = r - l, h = b - t;
    if (w < 2 || h < 4)
        return 0;
    const int w2 = w / 2, w4 = w / 4, c = middle - t;
    const int mid = (l + r) / 2;

    // Digit 2.
    {
        // A 2 has ink at the top and bottom of its right half but a nearly empty row between,
        // where the stroke has gone over to the left. After that come a broad foot, ink in the
        // left half at both ends, and no tall upright among the columns of the lower part.
        Profile p = project.rows(mid, t, r, b);
        int minValue = p.argMin(c + h / 64, (7 * h + 4) / 8);
        const bool t1 = p.meanOf(0, (h + 2) / 4) > (w2 + 4) / 8 &&
                        p.meanOf((7 * h + 4) / 8, h - 1) > (w2 + 2) / 4 && minValue <= (3 * w2 + 4) / 8;
        bool two = t1;
        if (two) {
            p = project.rows(l, t, r, b);
            two = p.meanOf((3 * h + 2) / 4, h) >= (3 * w + 4) / 8;
        }
        if (two) {
            p = project.rows(l, t, mid, b);
            two = p.meanOf(1, (h + 2) / 4) >= (w2 + 2) / 4 &&
                  p.meanOf((3 * h + 2) / 4, h - 2) >= (w2 + 2) / 4 - 1;
        }
        if (two) {
            p = project.columns(l, (t + b) / 2, r, b);
            two = p.maximum - p.meanOf(w / 4, 3 * w / 4) <= 2 * (h / 2) / 5;
        }
        if (two) {
            // The white margin at the left edge shrinks going down the lower part.
            int previous = -1, falls = 0, rises = 0;
            bool black = false;
            for (int y = middle + 2; y < b && y < middle + 2 + 128; ++y) {
                const RowRun run = RowRun::InRow(runs, l, y);
                black = black || run.black;
                const int margin = black ? 0 : run.end - l;
                if (previous >= 0) {
                    falls += margin < previous;
                    rises += margin > previous;
                }
                previous = margin;
            }
            two = falls >= rises + 2;
        }
        if (two)
            return 2;
    }

    // Loop digits.
    {
        Profile p = project.columns(l, t, r, b);
        int full = 0;
        for (int i = 0; i < p.n; ++i)
            full += P[i] >= h;
        int k1 = 0, k2 = 0;
        const int m1 = p.argMax(0, w / 2, &k1);
        const int m2 = p.argMax(w / 2 + 1, w - 1, &k2);
        const int mv = p.argMin(std::min(k1, k2), std::max(k1, k2));
        // The sides of the loops rise over three quarters of the height: a digit that fills two staff
        // spaces (MuseScore's) has its top and bottom strokes on the lines, which the trimmed box leaves
        // out, so its round sides are a little shorter than the box.
        const bool t6 = full <= (2 * w + 2) / 4 + 1 && p.maximum >= (3 * h + 2) / 4 &&
                        p.maximum - std::min(m1, m2) <= (2 * h + 2) / 5 &&
                        std::min(m1, m2) - mv >= (3 * h + 5) / 10;
        p = project.rows(mid, t, r, b);
        const bool t7 = p.meanOf(2, c - 2) >= (w2 + 2) / 4 && p.meanOf(c + 2, h - 2) >= (w2 + 2) / 4 &&
                        p.meanOf((3 * h + 2) / 4, h - 2) > (w2 + 4) / 8;
        const bool open = p.argMin(h / 4, c) <= (w2 + 2) / 5;
        p = project.rows((mid + r) / 2, t, r, b);
        const bool t9 = w4 - p.argMin((h + 2) / 4, (3 * h + 2) / 4) <= (p.mean + 1) / 2;
        p = project.rows(mid, t, (mid + r) / 2, b);
        // Fails only for a single bulge: three or more double rises and as many double falls, with
        // no double rise after a double fall. Counts of 2, 3, 4, 5, 6, 5, 4, 3, 2 do that, and a
        // digit that fails cannot come out as 8 or 9 below.
        bool t10 = false;
        {
            int doubleRises = 0, doubleFalls = 0;
            bool fell = false;
            const int from = (h + 2) / 4, to = (3 * h + 2) / 4 - 1;
            for (int i = from; i + 2 <= to; ++i) {
                if (p.at(i) < p.at(i + 1) && p.at(i + 1) < p.at(i + 2)) {
                    ++doubleRises;
                    if (fell) {
                        t10 = true;
                        break;
                    }
                }
                if (p.at(i) > p.at(i + 1) && p.at(i + 1) > p.at(i + 2)) {
                    ++doubleFalls;
                    fell = true;
                }
            }
            if (!t10)
                t10 = doubleRises < 3 || doubleFalls < 3;
        }
        const bool even = t9 && t10;
        p = project.rows(l, t, mid, b);
        const bool solid = p.argMin((h + 2) / 4, (3 * h + 2) / 4) > (w2 + 4) / 8;
        const bool t13 =
            p.meanOf(2, (h + 2) / 4) >= (w2 + 2) / 4 && p.meanOf((3 * h + 2) / 4, h - 2) >= (w2 + 2) / 4;
        p = project.rows(l, t, (l + mid) / 2, b);
        // Set when the ink of the left quarter shrinks and later grows again, as at the waist of
        // an 8; the left side of a 6 has no such waist.
        bool notch = false;
        {
            bool fell = false;
            for (int i = (h + 2) / 4 + 1; i <= (3 * h + 2) / 4 - 1; ++i) {
                if (p.at(i) < p.at(i - 1))
                    fell = true;
                else if (fell && p.at(i) > p.at(i - 1))
                    notch = true;
            }
        }
        // The profiles correct the traced result. A 6 needs the gap at its upper right, else it is
        // taken for an 8 unless the trace found the upper loop fully open. An 8 without ink all
        // down the middle of its left half is a 3, and without the waist a 6. A result of 0 goes
        // on to the tests for 5, 4 and 1.
        if (t6 && t7 && t13) {
            bool flag = false;
            int L = ClassifyLoops(recognizer, box, flag);
            if (L == 6) {
                if (open)
                    return 6;
                L = flag ? 0 : 8;
            }
            if (L == 8) {
                if (!solid)
                    return 3;
                if (!notch)
                    return 6;
                if (!even)
                    return 8;
                L = 9;
            }
            if (L != 0 && L != 8 && L != 9)
                return L;
            if (L == 8 || L == 9)
                return even ? L : 3;
        }
    }

    // Digit 5.
    {
        // In the left half the heaviest rows must lie near the top and near the bottom, with a
        // thin row between. The right half must be nearly empty somewhere under the top bar. The
        // trace of the lower bowl then decides.
        Profile p = project.rows(l, t, mid, b);
        const int a = p.argMin(h / 4, c), bb = p.argMin(c, (3 * h + 2) / 4);
        int upperRow = 0, lowerRow = 0;
        p.argMax(h / 8, c - h / 8, &upperRow);
        p.argMax(c + h / 8, (7 * h + 4) / 8, &lowerRow);
        const bool t14 =
            std::min(a, bb) <= (3 * w2 + 4) / 8 && upperRow <= (3 * h + 4) / 8 && lowerRow >= (5 * h + 4) / 8;
        p = project.rows(mid, t, r, b);
        const bool t15 = p.argMin(h / 4, c - h / 64) <= (w2 + 2) / 4;
        if (t14 && t15 && fiveTest(runs, recognizer, box))
            return 5;
    }

    // Digits 4 and 1.
    {
        Profile p = project.rows(l, t, (l + mid) / 2, b);
        if (p.meanOf((h + 4) / 8, c / 2) <= (w / 4 + 1) / 2) {
            p = project.columns(l, t, r, b);
            if (p.maximum >= (3 * h + 2) / 4) {
                p = project.rows(l, t, r, b);
                const int e = (h + 4) / 8;
                bool t16 = true;
                if (p.meanOf(c + e, h - e - 1) < (h + 2) / 4)
                    t16 = p.meanOf(c, c + e - 1) >= (h + 1) / 2;
                int bottom = 0;
                // The range for the foot is picked so that its bounds differ, as meanOf gives 0
                // when they meet and the foot would seem missing. For h = 16 the first pair is 14
                // and 14, so 13 to 14 is used.
                if (7 * h / 8 < 11 * h / 12)
                    bottom = p.meanOf(7 * h / 8, 11 * h / 12);
                else if (5 * h / 6 < 7 * h / 8)
                    bottom = p.meanOf(5 * h / 6, 7 * h / 8);
                else
                    bottom = p.argMin(h - 5, h - 1);
                t16 = t16 && bottom > (w + 4) / 8 && bottom <= (3 * w + 2) / 4 &&
                      p.argMax(c + e, h - e - 1) >= (5 * w + 4) / 9;
                // Once the rows fit a 4, the answer of the diagonal test is final and the box is
                // not tried as a 1.
                if (t16)
                    return fourTest(runs, box, middle);
                // A 1 is thicker in its upper part, where the flag is, by more than half the page
                // unit, and even in width below. The unit is held at 1 or more, so the upper part
                // must be thicker even if the page gives 0.
                const int s = (h + 5) / 10;
                const int upperMean = p.meanOf(s, c - s), lowerMean = p.meanOf(c + s, h - s - 1);
                const int u = std::max(recognizer.GetPageUnit(), 1);
                const int spread = p.argMax(c + s, h - s - 1) - p.argMin(c + s, h - s - 1);
                if (upperMean >= (h + 4) / 8 && lowerMean >= (h + 4) / 8 && 2 * (upperMean - lowerMean) > u &&
                    spread <= w / 8)
                    return 1;
            }
        }
    }
    return 0;
}

// Follows the white cavity of one loop and grades its walls. The low two bits are for the right
// wall and bits 8 and 9 for the left: 0 sound, 2 weak, 3 open to the side. So 0 is a closed loop,
// 0x200 one with a weak left wall, and 0xFFFF no cavity at all.
int TraceDigitCavity(const CPageRecognizer& recognizer, const TRect16& half, int y0, bool lowerRows)
{
    constexpr int kNone = 0xFFFF;
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int l = half.left, t = half.top, r = half.right, b = half.bottom;
    const int h = b - t;
    if (h < 2 || r - l < 3)
        return kNone;
    // The probe column.
    const int ys = y0 - h / 2;
    const int xm = (l + r) / 2;
    // When a stroke covers the centre, the probe moves to the middle of the white on its left, if
    // that is closed off inside the half, otherwise to the white on its right.
    int probe = xm;
    const RowRun at = RowRun::InRow(runs, xm, ys);
    if (at.black) {
        if (at.start <= l + 1 && at.end >= r - 1)
            return kNone;
        const RowRun leftWhite = RowRun::InRow(runs, at.start - 1, ys);
        if (at.start > l + 1 && leftWhite.start > l) {
            probe = (leftWhite.start + leftWhite.end) / 2;
        } else if (at.end < r - 1) {
            const RowRun rightWhite = RowRun::InRow(runs, at.end, ys);
            if (rightWhite.end >= r)
                return kNone;
            probe = (rightWhite.start + rightWhite.end) / 2;
        } else {
            return 0x300;
        }
    }
    // Up to the ceiling.
    int y = y0;
    {
        // Climbs from the start row to the floor stroke, looking no further than a quarter of the
        // height, and then through it, to arrive in the white just above.
        int steps = 0;
        int yy = y0;
        while (yy > t && steps < h / 4 && !RowRun::InColumn(runs, probe, yy).black)
            --yy, ++steps;
        if (RowRun::InColumn(runs, probe, yy).black)
            y = yy;
        else if (yy <= t)
            y = t;
        else
            y = y0;
        while (y > t && RowRun::InColumn(runs, probe, y).black)
            --y;
    }
    int ceiling = t - 1;
    int traceProbe = probe;
    int topStart = -1, topEnd = -1;
    // The probe is centred again on every row, so it keeps to a slanting cavity. White that just
    // touches the box edge is still let through here; the way down treats it as open.
    for (int row = y; row >= t; --row) {
        const RowRun run = RowRun::InRow(runs, traceProbe, row);
        if (run.black) {
            ceiling = row;
            break;
        }
        if (run.start < l)
            return 0x300;
        if (run.end > r)
            return 3;
        topStart = run.start;
        topEnd = run.end;
        traceProbe = (run.start + run.end) / 2;
    }
    if (ceiling + 1 >= b)
        return kNone;
    // Down through the cavity, with the walls of every row.
    std::vector<Wall> A, B;
    traceProbe = topStart >= 0 ? (topStart + topEnd) / 2 : probe;
    int edgeHits = 0;
    for (int row = ceiling + 1; row < b && row <= ceiling + 128; ++row) {
        const RowRun run = RowRun::InRow(runs, traceProbe, row);
        if (run.black)
            break;
        if (run.start <= l)
            return 0x300;
        if (run.end >= r)
            return 3;
        Wall a, bw;
        // A wall is the black run beside the white. Where another gap inside the box follows, the
        // wall extends over it and the next black run. Ink running on past the left edge is cut
        // there and counted, and if that happens in every row the trace is given up.
        const RowRun leftBlack = RowRun::InRow(runs, run.start - 1, row);
        a.start = leftBlack.start;
        a.end = run.start;
        const RowRun beyondLeft = RowRun::InRow(runs, a.start - 1, row);
        if (!beyondLeft.black && beyondLeft.start > l)
            a.start = RowRun::InRow(runs, beyondLeft.start - 1, row).start;
        if (a.start < l) {
            a.start = l;
            ++edgeHits;
        }
        const RowRun rightBlack = RowRun::InRow(runs, run.end, row);
        bw.start = run.end;
        bw.end = rightBlack.end;
        const RowRun beyondRight = RowRun::InRow(runs, bw.end, row);
        if (!beyondRight.black && beyondRight.end < r)
            bw.end = RowRun::InRow(runs, beyondRight.end, row).end;
        bw.start = std::clamp(bw.start, l, r);
        bw.end = std::clamp(bw.end, l, r);
        A.push_back(a);
        B.push_back(bw);
        traceProbe = (run.start + run.end) / 2;
    }
    const int n = int(A.size());
    if (n < 4 || edgeHits >= n)
        return kNone;
    // Wall strength.
    const int lo = std::clamp(lowerRows ? n / 2 - 1 : 0, 0, n - 1);
    const int hi = std::clamp(lowerRows ? n - 1 : n / 2 + 1, 0, n - 1);
    int sumL = 0, sumR = 0, minL = 1 << 20, minR = 1 << 20;
    for (int i = lo; i <= hi; ++i) {
        const int wl = A[std::size_t(i)].end - A[std::size_t(i)].start;
        const int wr = B[std::size_t(i)].end - B[std::size_t(i)].start;
        sumL += wl;
        sumR += wr;
        minL = std::min(minL, wl);
        minR = std::min(minR, wr);
        if (i > lo) {
            const Wall& a0 = A[std::size_t(i - 1)];
            const Wall& a1 = A[std::size_t(i)];
            const Wall& b0 = B[std::size_t(i - 1)];
            const Wall& b1 = B[std::size_t(i)];
            // The columns that the walls of neighbouring rows share also limit the strength, so a
            // wall thick in each row but broken between two of them counts as weak.
            minL = std::min(minL, lowerRows ? a0.end - a1.start : a1.end - a0.start);
            minR = std::min(minR, lowerRows ? b1.end - b0.start : b0.end - b1.start);
        }
    }
    const int k = hi - lo + 1;
    const int mL = (sumL + k / 2) / k, mR = (sumR + k / 2) / k;
    // Mean walls of 4 and 10 give a tolerance of 2; as 4 is not above 10 - 2, the left wall is
    // weak.
    const int tol = std::max(2, ((mL + mR) / 2 + 1) / 3);
    int code = 0;
    if (minL < minR - tol || mL <= mR - tol)
        code = 0x200;
    else if (minR < minL - tol || mR <= mL - tol)
        code = 2;
    // Roundness: the walls open going down the upper half of the cavity and close in the lower half.
    int round = 0, notRound = 0;
    for (int i = 1; i < n; ++i) {
        const bool upperHalf = i <= n / 2;
        const Wall& a0 = A[std::size_t(i - 1)];
        const Wall& a1 = A[std::size_t(i)];
        const Wall& b0 = B[std::size_t(i - 1)];
        const Wall& b1 = B[std::size_t(i)];
        // Each difference is positive when that wall edge moves away from the cavity's centre. A
        // tie between round and notRound still passes.
        const int moves[4] = {a0.start - a1.start, a0.end - a1.end, b1.start - b0.start, b1.end - b0.end};
        for (const int outward : moves) {
            if (outward == 0)
                continue;
            if ((outward > 0) == upperHalf)
                ++round;
            else
                ++notRound;
        }
    }
    return notRound > round ? kNone : code;
}

// The middle row belongs to neither half. The flag marks an 8 with both loops closed, or a 3, 6 or
// 9 whose deciding side is fully open rather than weak.
int ClassifyLoops(const CPageRecognizer& recognizer, const TRect16& box, bool& flag)
{
    flag = false;
    const int m = (box.top + box.bottom) / 2;
    TRect16 upper = box, lower = box;
    upper.bottom = std::int16_t(m);
    lower.top = std::int16_t(m + 1);
    const int a = TraceDigitCavity(recognizer, upper, m - 1, true);
    const int b = TraceDigitCavity(recognizer, lower, box.bottom - 1, false);
    // Must come before the codes are taken apart, as 0xFFFF would read as open on both sides.
    if (a == 0xFFFF || b == 0xFFFF)
        return 0;
    const int ar = a & 3, al = (a >> 8) & 3, br = b & 3, bl = (b >> 8) & 3;
    if (al && bl && ar == 0 && br == 0) {
        flag = al >= 3 && bl == al;
        return 3;
    }
    if (al > 2 && bl == 0 && br == 0 && ar == 0)
        return 3;
    if (a == 0 && b == 0) {
        flag = true;
        return 8;
    }
    // Has to stand before the test for 6, which would accept the same pair of codes, 2 and 0x200.
    if (ar == 2 && bl == 2 && al == 0 && br == 0)
        return 8;
    if (ar && al < 3 && br < 3 && bl < 3) {
        flag = ar >= 3;
        return 6;
    }
    if (a == 0 && bl && br == 0) {
        flag = bl >= 3;
        return 9;
    }
    return 0;
}

namespace {

// Near a quarter of the height, a row must be white from just left of the centre to the right
// edge, yet have ink to its left: the upright of the 5 under its bar. The lower bowl must then be
// weak or open on the left with a sound right wall, so a closed loop is turned down.
bool fiveTest(const CRunLengthImage& runs, const CPageRecognizer& recognizer, const TRect16& box)
{
    const int l = box.left, t = box.top, r = box.right, b = box.bottom, h = b - t;
    bool openRight = false;
    const int column = (l + r + 1) / 2 - 1;
    for (int y = t + (h + 2) / 4 - 2; y <= t + (h + 2) / 4 + 2 && !openRight; ++y) {
        const RowRun run = RowRun::InRow(runs, column, y);
        openRight = !run.black && run.start > l && run.end >= r;
    }
    if (!openRight)
        return false;
    TRect16 lower = box;
    lower.top = std::int16_t((t + b) / 2 + 1);
    const int code = TraceDigitCavity(recognizer, lower, b - 1, false);
    return code != 0xFFFF && (code & 3) == 0 && (code & 0x300) != 0;
}

// Looks above the middle line for a stroke that runs down to the left, as the diagonal of a 4
// does. It finds the row where that stroke is clear of the top, records its edges row by row and
// weighs moves to the left against moves to the right.
int fourTest(const CRunLengthImage& runs, const TRect16& box, int ym)
{
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    const int w = r - l, h = b - t;
    // The top row: where the white at the last column reaches furthest left.
    int yT = t, leftmost = r - 1;
    for (int y = t; y <= t + (h + 5) / 10 && y < b; ++y) {
        const RowRun run = RowRun::InRow(runs, r - 1, y);
        if (run.black)
            continue;
        if (run.start < leftmost) {
            leftmost = run.start;
            yT = y;
        } else if (run.start > leftmost) {
            break;
        }
    }
    // The diagonal's row.
    const int diagonal = l + (3 * w + 4) / 8;
    int yD = -1;
    for (int y = yT; y < ym; ++y) {
        const RowRun run = RowRun::InRow(runs, r - 1, y);
        if (!run.black) {
            if (run.start > diagonal) {
                yD = y;
                break;
            }
            continue;
        }
        if (run.start > diagonal && run.end > r + (w + 2) / 4)
            continue;
        if (run.start > diagonal && RowRun::InRow(runs, run.start - 1, y).start > diagonal) {
            yD = y;
            break;
        }
    }
    if (yD < 0)
        return 0;
    int start = -1;
    for (int y = yD + 1; y < ym; ++y) {
        // Rows white or black across the whole width tell nothing about the diagonal, a staff line
        // being one such case, and are passed over.
        const RowRun run = RowRun::InRow(runs, l + (3 * w + 2) / 4, y);
        const bool whiteAcross = !run.black && run.start <= l && run.end >= r;
        const bool blackAcross =
            run.black && ((run.start <= l && run.end >= r) || run.start <= l - w / 4 || run.end >= r + w / 4);
        if (!whiteAcross && !blackAcross) {
            start = y;
            break;
        }
    }
    if (start < 0)
        return 0;
    if (start <= yD + 1)
        start = yD;
    std::vector<int> right, left;
    int probe = r - 1;
    for (int y = start; y < ym && int(right.size()) < 128; ++y) {
        const RowRun run = RowRun::InRow(runs, probe, y);
        int entry = 0;
        if (!run.black) {
            entry = run.start;
        } else {
            // A probe inside ink that runs at least a quarter of the width to both sides has met a
            // bar, so the trace ends. Otherwise the longer side tells whether to take the right
            // end of this run or the next edge to the left.
            const int dl = probe - run.start, dr = run.end - probe;
            if (std::min(dl, dr) >= (w + 2) / 4)
                break;
            entry = dl >= dr ? run.end : RowRun::InRow(runs, run.start - 1, y).start;
        }
        if (entry < l) {
            right.push_back(l);
        } else {
            right.push_back(entry);
            probe = entry;
        }
    }
    for (int y = start; y < ym && int(left.size()) < 128; ++y) {
        const RowRun run = RowRun::InRow(runs, l, y);
        left.push_back(run.black ? r : std::min(run.end, r));
    }
    if (right.size() < 4)
        return 0;
    int rises = 0, falls = 0;
    int lastOther = right[0];
    for (std::size_t i = 1; i < right.size(); ++i) {
        if (right[i] == l) {
            ++rises;
            continue;
        }
        // An unchanged edge counts as a fall in this list but as neither in the left one. An entry
        // at the box's left edge means the stroke was lost and counts as a rise.
        if (right[i] > lastOther)
            ++rises;
        else
            ++falls;
        lastOther = right[i];
    }
    for (std::size_t i = 1; i < left.size(); ++i) {
        falls += left[i] < left[i - 1];
        rises += left[i] > left[i - 1];
    }
    const int n = int(right.size() + left.size());
    // With n = 32 entries, a 4 needs at least 5 falls, fewer than 8 rises, and 2 more falls than
    // rises.
    if (falls <= (n + 4) / 8 || rises >= (n + 2) / 4)
        return 0;
    const int margin = std::max((n + 8) / 16, 2);
    return falls >= rises + margin ? 4 : 0;
}

} // namespace
