/*
 * Finds and names the time signature on a stave from ink counts per row and column, answering 0
 * for none, a code for common or cut time, or the numerator times 256 plus the denominator. One
 * search looks to the right of a given box and tries cut time, common time and then stacked
 * digits; another judges a strip at a given place; a vote then settles one value for the staves of
 * a system. The projections share the caller's buffer P, and a new projection overwrites the last,
 * so a profile must be used up, or copied into runs, before the next one is taken. Widths and gaps
 * are measured against the page unit u and the stave height H, so the thresholds scale with the
 * print.
 */
#include "recognition/symbols/TimeSignatures.h"

#include "recognition/driver/BarlineTables.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/SignProfiles.h"
#include "recognition/symbols/StaveLines.h"
#include "recognition/symbols/TimeDigits.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// A run of profile entries [start, end) (indexes); empty when start < 0.
struct ProfileRun
{
    // The defaults describe a missing run, whose width and peak both come out as 0, so callers can
    // compare the peak of a run that was not found without a separate test.
    int start = -1, end = -1, peak = 0;
    bool exists() const { return start >= 0 && end > start; }
    int width() const { return exists() ? end - start : 0; }
};

// From `from`: the first entry above t0, then on while above a threshold raised to three quarters of
// every higher entry met.
ProfileRun risingRun(const std::int16_t* P, int n, int from, int t0, bool reach = false)
{
    // With reach set, an entry equal to the threshold still counts as inside; without it the entry
    // must exceed the threshold. A run that is found holds at least one entry, since the one that
    // started it passes the same test again.
    ProfileRun r;
    int i = std::max(from, 0);
    const auto in = [&](int v, int t) { return reach ? v >= t : v > t; };
    while (i < n && !in(P[i], t0))
        ++i;
    if (i >= n)
        return r;
    r.start = i;
    int t = t0;
    while (i < n && in(P[i], t)) {
        r.peak = std::max<int>(r.peak, P[i]);
        // The threshold can rise but not fall: an entry of 40 lifts it to 30, so a following 30
        // ends the run, or continues it when reach is set. This cuts a stroke off at its shoulder
        // instead of following its faint tail down to t0.
        t = std::max(t, P[i] - P[i] / 4);
        ++i;
    }
    r.end = i;
    return r;
}

// Runs of entries above t, in order.
int runsAbove(const std::int16_t* P, int n, int t, ProfileRun* out, int capacity)
{
    // Scanning stops once capacity runs are stored, so later runs are dropped without notice.
    // PassesDoubleStrokeTest relies on this to look at the first two alone.
    int count = 0;
    int i = 0;
    while (i < n && count < capacity) {
        while (i < n && P[i] <= t)
            ++i;
        if (i >= n)
            break;
        ProfileRun r;
        r.start = i;
        while (i < n && P[i] > t)
            r.peak = std::max<int>(r.peak, P[i++]);
        r.end = i;
        out[count++] = r;
    }
    return count;
}

// The middle band of space k (0 the top space) grown by g up and down.
void spaceBand(const TFiveLines& l, int k, int g, int& top, int& bottom)
{
    // The band has 2g + 1 rows with bottom exclusive: lines at 100 and 120 with g = 5 give rows
    // 105 up to, but not including, 116. The lines that bound the space stay outside as long as g
    // is small against the space.
    const int middle = (l.y[k] + l.y[k + 1]) / 2;
    top = middle - g;
    bottom = middle + g + 1;
}

int pageRightInTimeSignatures(const CPageRecognizer& recognizer)
{
    // One unit is kept free at the right edge of the page; the lower bound of 1 covers a page unit
    // of 0.
    return int(recognizer.GetPageInfo().width) - std::max(recognizer.GetPageUnit(), 1);
}

// A band of the digits' spaces carries ink (p = 1 for spaces 1 and 3, 0 for 2 and 4; one retry moved a
// row down or up).
bool bandCarriesInk(const CRunLengthImage& runs, int l, int r, int top, int bottom, int u, int p,
                    std::int16_t* P)
{
    // With u = 8, q is 3 and e is 7: the rows must average more than 7 with one above 11, and when
    // the average is 16 or less the weakest row must also exceed 3, or 2 where p is 1.
    const int q = u / 2 - (u + 4) / 8, e = u - (u + 4) / 8;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const TProjection rows = ProjectRowsOf(runs, l, top, r, bottom, P);
        const bool inked = rows.mean > e && rows.maximum > q + u;
        if (inked && !(rows.minimum + p <= q && rows.mean <= 2 * u))
            return true;
        // A band with too little ink fails at once. The retry is for a band that has enough ink
        // but one weak row.
        if (!inked)
            return false;
        // Spaces 1 and 3 move down and spaces 2 and 4 move up, so both bands of a digit shift
        // towards the staff line between them, the middle of that digit's half.
        top += p ? 1 : -1;
        bottom += p ? 1 : -1;
    }
    return false;
}

int readDigitsIn(const CPageRecognizer& recognizer, TRect16& box, std::int16_t* P, const TStaveRecord& record,
                 const TFiveLines& lines)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    // An eighth of the width, rounded, comes off both sides, so ink at the edges of the box does
    // not reach the digit reader. A box with no columns left reads as 0.
    const int shrink = (box.right - box.left + 4) / 8;
    const int l = box.left + shrink, r = box.right - shrink;
    if (r <= l)
        return 0;
    const int height = lines.y[4] - lines.y[0];
    const TProjection p = ProjectColumnsOf(runs, l, lines.y[0], r, lines.y[4], P);
    // Columns filled on average to 15/16 of the height are a solid block, not digits: with a
    // height of 80 the limit is 75.
    if (p.mean >= height - height / 16)
        return 0;
    // The box is narrowed before the remaining tests, so it stays changed even when 0 is returned.
    // FindTimeSignatureAfter therefore passes a local box and copies it out on success.
    SetRect16(box, l, lines.y[0], r, lines.y[4]);
    if (!PassesDoubleStrokeTest(recognizer, box, P, record))
        return 0;
    int numerator = 0, denominator = 0;
    if (!ReadTimeSignatureDigits(recognizer, box, numerator, denominator, P, record))
        return 0;
    // The numerator sits in the high byte, so 6/8 becomes 6 * 256 + 8 = 1544, and any digit result
    // is at least 256. VoteSystemTimeSignature separates digits from the other codes by that
    // limit.
    return (numerator << 8) + denominator;
}

// Step 4 of the search after a box: a pair of column runs in the upper and lower half that bound a digit
// box with ink in every space and none just outside the stave.
int findDigitBox(const CPageRecognizer& recognizer, int wl, int wr, const TFiveLines& lines, TRect16& found,
                 std::int16_t* P)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int u = std::max(recognizer.GetPageUnit(), 1);
    const int H = lines.H;
    if (wr <= wl)
        return 0;
    // The runs of both halves are copied here because the second projection overwrites the profile
    // of the first.
    ProfileRun upper[64], lower[64];
    ProjectColumnsOf(runs, wl, lines.y[0], wr, lines.y[2], P);
    const int nu = runsAbove(P, wr - wl, H >> 2, upper, 64);
    ProjectColumnsOf(runs, wl, lines.y[2], wr, lines.y[4], P);
    const int nl = runsAbove(P, wr - wl, H >> 2, lower, 64);
    int iu = 0, il = 0;
    while (iu < nu && il < nl) {
        const ProfileRun& a = upper[iu];
        const ProfileRun& b = lower[il];
        // Runs pair up when their starts differ by less than H/4, so a numerator and a denominator
        // of different widths still match.
        if (std::abs(a.start - b.start) < (H >> 2)) {
            // The window reaches H/4 before the mean start and H/2 past the mean end, clipped to
            // the search range, so that a box cut short by a weak column can still be widened.
            int left = std::max(wl + (a.start + b.start) / 2 - (H >> 2), wl);
            int right = std::min(wl + (a.end + b.end) / 2 + (H >> 1), wr);
            const TProjection p = ProjectColumnsOf(runs, left, lines.y[0], right, lines.y[4], P);
            if (p.length > 0) {
                // The threshold lies halfway between the lowest and the mean column, and at least
                // half as high again as the lowest. With a minimum of 10 and a mean of 30 it is
                // 20; with 20 and 30 the second term wins and gives 30.
                const int t = std::max((p.mean + p.minimum) / 2, 3 * p.minimum / 2);
                int lo = p.length / 2, hi = p.length / 2;
                while (lo > 0 && P[lo - 1] > t)
                    --lo;
                while (hi + 1 < p.length && P[hi + 1] > t)
                    ++hi;
                // The walk stops at the gap between the digits of a number (the 1 of 12 or 16) and at the
                // open column of a 6: the box keeps the two runs that made the pair, and takes in the runs
                // of either half that lie less than H/8 beyond it, up to the width of a two-digit number.
                int boxLeft = std::min(left + lo, wl + std::min(a.start, b.start));
                int boxRight = std::max(left + hi + 1, wl + std::max(a.end, b.end));
                // The pass repeats because a run taken in can bring another within reach. It ends
                // because growth must widen the box and may not take it past H.
                for (bool grown = true; grown;) {
                    grown = false;
                    for (const auto& [list, count] : {std::pair{upper, nu}, std::pair{lower, nl}})
                        for (int k = 0; k < count; ++k) {
                            const int rl = wl + list[k].start, rr = wl + list[k].end;
                            const int l2 = std::min(boxLeft, rl), r2 = std::max(boxRight, rr);
                            if (rl < boxRight + (H >> 3) && rr > boxLeft - (H >> 3) && r2 - l2 <= H &&
                                (l2 < boxLeft || r2 > boxRight)) {
                                boxLeft = l2;
                                boxRight = r2;
                                grown = true;
                            }
                        }
                }
                // A narrow box, such as one around a lone thin stroke, gets 3u more columns on the
                // right; one still below H/8 after that is dropped.
                if (boxRight - boxLeft < (H >> 2))
                    boxRight = std::min(boxRight + 3 * u, wr);
                if (boxRight - boxLeft >= (H >> 3)) {
                    // With H = 80, g is 5 and off is 10, so the upper check covers the rows from
                    // 15 to 5 above the top line. One empty row there is enough: it shows that no
                    // stroke runs on through the band, as a barline or stem leaving the stave
                    // would.
                    const int g = (H + 8) / 16, off = (H + 4) / 8;
                    const auto emptyRow = [&](int centre) {
                        const TProjection rows =
                            ProjectRowsOf(runs, boxLeft - u, centre - g, boxRight + u, centre + g + 1, P);
                        return rows.length > 0 && rows.minimum == 0;
                    };
                    bool accepted = emptyRow(lines.y[0] - off) && emptyRow(lines.y[4] + off);
                    for (int k = 0; accepted && k < 4; ++k) {
                        int top = 0, bottom = 0;
                        spaceBand(lines, k, g, top, bottom);
                        accepted =
                            bandCarriesInk(runs, boxLeft, boxRight, top, bottom, u, k % 2 == 0 ? 1 : 0, P);
                    }
                    if (accepted) {
                        SetRect16(found, boxLeft, lines.y[0], boxRight, lines.y[4]);
                        return 1;
                    }
                }
            }
        }
        // The run that starts first gives way to its successor.
        if (b.start >= a.start)
            ++iu;
        else
            ++il;
    }
    return 0;
}

} // namespace

// Numerators and denominators are counted apart, so the result may join a numerator from one stave
// with a denominator from another. Values below 256 are counted as special codes; a 0 is counted
// too but cannot win, because the winner is sought from 1 up.
int VoteSystemTimeSignature(const std::int16_t* values, int staves)
{
    int numerators[20] = {}, denominators[20] = {}, specials[20] = {};
    for (int s = 0; s < staves; ++s) {
        const int v = values[s];
        if (v >= 256) {
            if ((v >> 8) < 20)
                ++numerators[v >> 8];
            if ((v & 0xff) < 20)
                ++denominators[v & 0xff];
        } else if (v >= 0 && (v & 0xff) < 20) {
            ++specials[v & 0xff];
        }
    }
    // The most votes among 1 .. 19, the larger index on a tie; 8 or 9 level with 3 give way to 3.
    const auto winner = [](const int* table, bool digits) {
        int best = 1;
        for (int i = 2; i < 20; ++i)
            if (table[i] >= table[best])
                best = i;
        if (digits && (best == 8 || best == 9) && table[best] == table[3])
            best = 3;
        return best;
    };
    const int n = winner(numerators, true), d = winner(denominators, true), c = winner(specials, false);
    // Digits need as many votes as the system has staves, half of them reading both: a stave of several
    // alone reads a flagged note behind its key as 4/4.
    const int t = std::max(staves, 1);
    // Digits are preferred when the best special code does not beat both digit counts. With no
    // votes at all the counts are 0, this branch is taken and the answer is 0.
    if (specials[c] <= numerators[n] && specials[c] <= denominators[d]) {
        const int sum = numerators[n] + denominators[d];
        // One stave of two reading 4/4 gives 1 + 1 = 2 and passes, while one of three gives 2
        // against 3 and fails. A numerator of 8 needs one vote more, so the same single reading of
        // two staves is refused for it.
        const bool accepted = numerators[n] > 0 && denominators[d] > 0 && (n == 8 ? sum > t : sum >= t);
        return accepted ? (n << 8) + d : 0;
    }
    // A special code needs half the staves, rounded up: 2 of 3, or 2 of 4.
    return specials[c] > 0 && specials[c] >= (staves + 1) / 2 ? c : 0;
}

int CountEmptyEntries(const TRect16& rect, const std::int16_t* profile)
{
    // The profile must hold the row counts of this very rect, one entry per row from its top. A
    // rect without height gives 0.
    int n = 0;
    for (int i = 0; i < rect.bottom - rect.top; ++i)
        n += profile[i] == 0;
    return n;
}

int PassesDoubleStrokeTest(const CPageRecognizer& recognizer, const TRect16& box, std::int16_t* P,
                           const TStaveRecord& record)
{
    const TFiveLines lines = FirstFiveLines(record);
    // Without five usable staff lines the height of the box stands in for the stave height.
    const int H = lines.ok ? lines.H : box.bottom - box.top;
    const int u = std::max(recognizer.GetPageUnit(), 1);
    const TProjection p =
        ProjectColumnsOf(recognizer.GetRunLengthImage(), box.left - u, box.top, box.right + u, box.bottom, P);
    const int M = p.maximum;
    // No column comes close to the full height, so there is no barline to reject: with H = 80 a
    // maximum of 70 or less passes straight away.
    if (M <= H - (H >> 3))
        return 1;
    ProfileRun runs[2];
    const int n = runsAbove(P, p.length, p.mean, runs, 2);
    // No column exceeds the mean when the profile is flat, so nothing stands out as a stroke.
    if (n == 0)
        return 1;
    const ProfileRun& first = runs[0];
    // A single stroke thinner than u that is nearly as high as the tallest column is a barline,
    // and the box fails.
    if (first.width() < u && n < 2 && first.peak > M - M / 4)
        return 0;
    // With two runs the box fails if both peaks exceed three quarters of the maximum and the
    // second is narrower than one and a half units, the picture of a double bar. The width of the
    // first run is not considered here.
    if (n < 2 || runs[1].width() >= u + u / 2 || first.peak <= M - M / 4 || runs[1].peak <= M - M / 4)
        return 1;
    return 0;
}

int FindTimeSignatureAfter(const CPageRecognizer& recognizer, TRect16& box, std::int16_t* P,
                           const TStaveRecord& record)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const TFiveLines stave = FirstFiveLines(record);
    if (!stave.ok || !P)
        return 0;
    const int H = stave.H;
    const int u = std::max(recognizer.GetPageUnit(), 1);
    // The search starts two units past the given box, to clear its edge, and ends two stave
    // heights on or at the page margin. The given box is replaced only when a signature is found.
    const int wl = box.right + 2 * u;
    const int wr = std::min(box.right + 2 * H, pageRightInTimeSignatures(recognizer));
    TFiveLines lines = FiveLinesAt(record, wl);
    if (!lines.ok || wr <= wl)
        return 0;

    // The symbol's start and its first run of columns.
    TProjection p = ProjectColumnsOf(runs, wl, lines.y[1], wr, lines.y[3], P);
    if (p.maximum <= 0)
        return 0;
    int start = 0;
    // The first column above three quarters of the tallest marks the symbol's left stroke, which
    // passes over fainter ink before it.
    while (start < p.length && P[start] <= 3 * p.maximum / 4)
        ++start;
    if (start >= p.length)
        return 0;
    const ProfileRun r1 = risingRun(P, p.length, start, std::min(P[start] + 1, 3 * p.maximum / 4));
    const int r1Start = wl + r1.start, r1End = wl + r1.end;
    const int cl = std::max(wl, wl + start - (H >> 2)), cr = wl + start + (H >> 1);
    // The staff lines are taken again at the symbol's own column, since their rows may differ from
    // those at the start of the search.
    lines = FiveLinesAt(record, cl);
    if (!lines.ok)
        return 0;

    // Cut time: a bar through the C.
    bool fullBar = false;
    {
        const int g = (H + 4) / 8;
        const int top = lines.y[1] - g, bottom = lines.y[3] + g, rows = bottom - top;
        const TProjection q = ProjectColumnsOf(runs, cl, top, cr, bottom, P);
        // With H = 80 and 60 rows, a column of 50 is enough to look for a cut C, while 55 counts
        // as a full bar and also rules out the common time test below.
        if (q.length > 0 && q.maximum >= rows - (H >> 3)) {
            fullBar = q.maximum >= rows - (H >> 4);
            int bar = 0;
            while (bar < q.length && P[bar] != q.maximum)
                ++bar;
            int t = q.maximum / 2;
            int le = bar, re = bar;
            while (le > 0 && P[le - 1] >= t) {
                --le;
                t = std::max(t, P[le] - P[le] / 4);
            }
            // The threshold starts again at half the maximum, so what the walk to the left met
            // does not narrow the bar on its right side.
            t = q.maximum / 2;
            while (re + 1 < q.length && P[re + 1] >= t) {
                ++re;
                t = std::max(t, P[re] - P[re] / 4);
            }
            const int leftOut = cl + le - 1, rightOut = cl + re + 1;
            // The bar must begin no earlier than the end of the first run, the back of the C. The
            // two columns just outside it must lie less than 2u apart, which for u = 4 limits the
            // bar to 6 columns.
            if (cl + le >= r1End && rightOut - leftOut < 2 * u) {
                const ProfileRun next = risingRun(P, q.length, re + 1 + u / 2, (H >> 2), true);
                if (next.exists()) {
                    const int spanL = r1Start, spanR = cl + next.end;
                    int t0 = 0, b0 = 0, t3 = 0, b3 = 0;
                    const int band = (H + 8) / 16;
                    spaceBand(lines, 0, band, t0, b0);
                    spaceBand(lines, 3, band, t3, b3);
                    const TProjection a = ProjectRowsOf(runs, spanL, t0, spanR, b0, P);
                    const TProjection b = ProjectRowsOf(runs, spanL, t3, spanR, b3, P);
                    const int thin = u + (u + 1) / 2;
                    // A C leaves the outer spaces nearly bare, so both bands there must have a
                    // lowest and a mean row below about one and a half units; digits would fill
                    // them.
                    if (a.minimum < thin && a.mean < thin && b.minimum < thin && b.mean < thin) {
                        const TFiveLines own = FirstFiveLines(record);
                        const TProjection open =
                            ProjectRowsOf(runs, rightOut, own.y[1], cl + next.end, own.y[3], P);
                        // A row without ink to the right of the bar is the opening of the C; a
                        // closed shape has none.
                        if (open.length > 0 && open.minimum == 0) {
                            SetRect16(box, spanL, lines.y[0], spanR, lines.y[4]);
                            return kCutTime;
                        }
                    }
                }
            }
        }
    }

    // Common time: a second run right after the first, closing the C.
    if (!fullBar && r1.exists()) {
        // The cut time test may have overwritten P, so the profile that r1 indexes is built again
        // before it is read.
        p = ProjectColumnsOf(runs, wl, lines.y[1], wr, lines.y[3], P);
        int i = r1.end + u / 2;
        int t = i < p.length ? P[std::max(i, 0)] : 0;
        while (i < p.length && P[i] <= t) {
            // The threshold falls to twice the lowest column passed, so the second run starts at a
            // clear rise out of the gap: after columns of 10 and 4 it is 8, and a 9 starts the
            // run.
            t = std::min(t, 2 * P[i]);
            ++i;
        }
        ProfileRun r2;
        if (i < p.length) {
            r2.start = i;
            while (i < p.length && P[i] > t)
                ++i;
            r2.end = i;
        }
        const int gap = r2.start - r1.end;
        // The two sides of a C are at most H/4 apart and span at most H/2 together, which keeps a
        // following symbol from being taken for its right side.
        if (r2.exists() && gap >= 1 && gap <= (H + 2) / 4 && (wl + r2.end) - r1Start <= (H + 1) / 2) {
            const int spanL = r1Start - u, spanR = wl + r2.end + u;
            const int band = (H + 8) / 16;
            TProjection b[4];
            int bt[4], bb[4];
            for (int k = 0; k < 4; ++k) {
                spaceBand(lines, k, band, bt[k], bb[k]);
                b[k] = ProjectRowsOf(runs, spanL, bt[k], spanR, bb[k], P);
            }
            // The C must stay within the two middle spaces: both outer bands need an empty row and
            // little ink, while in the inner bands even the weakest row must hold more than u.
            const bool outerOpen = b[0].minimum == 0 && b[0].mean < u && b[3].minimum == 0 && b[3].mean < u;
            const bool innerInked = b[1].minimum > u && b[1].mean > u && b[2].minimum > u && b[2].mean > u;
            if (outerOpen && innerInked) {
                const int half = (bb[1] - bt[1]) / 2;
                const TProjection c2 = ProjectColumnsOf(runs, spanL - u, bt[1], spanL + 2 * u, bb[1], P);
                const TProjection r3 = ProjectRowsOf(runs, spanL - 2 * u, bt[2], spanL + 3 * u, bb[2], P);
                bool common = false;
                // A solid left edge in both inner spaces is the back of a C, and an empty row at
                // the right then confirms the opening. Without it the right edge must carry less
                // ink in the third space than in the second, as a C whose upper end is the
                // heavier.
                if (c2.maximum > half && r3.maximum > half) {
                    const TProjection open =
                        ProjectRowsOf(runs, spanR - 2 * u, lines.y[1], spanR + u, lines.y[3], P);
                    common = open.length > 0 && open.minimum == 0;
                } else {
                    const TProjection s2 = ProjectRowsOf(runs, spanR - 2 * u, bt[1], spanR + u, bb[1], P);
                    const int max2 = s2.maximum, mean2 = s2.mean;
                    const TProjection s3 = ProjectRowsOf(runs, spanR - 2 * u, bt[2], spanR + u, bb[2], P);
                    common = s3.maximum < max2 && s3.mean < mean2;
                }
                if (common) {
                    SetRect16(box, spanL, lines.y[0], spanR, lines.y[4]);
                    return kCommonTime;
                }
            }
        }
    }

    // Digits.
    TRect16 digits;
    // Digits are sought over the whole window again, not just around the first stroke, because a
    // numerator and a denominator need not share the columns of r1.
    if (!findDigitBox(recognizer, wl, wr, lines, digits, P))
        return 0;
    const int value = readDigitsIn(recognizer, digits, P, record, lines);
    if (value)
        box = digits;
    return value;
}

// Tells whether a digit box could be placed between the two columns, without reading the digits;
// the box itself is dropped, so a true answer does not mean that the numbers are allowed.
bool DigitBoxAt(const CPageRecognizer& recognizer, int left, int right, std::int16_t* P,
                const TStaveRecord& record)
{
    const TFiveLines lines = FiveLinesAt(record, left);
    const int wr = std::min(right, pageRightInTimeSignatures(recognizer));
    TRect16 found;
    return lines.ok && P && findDigitBox(recognizer, std::max(left, 0), wr, lines, found, P) != 0;
}

int TimeSignatureAt(const CPageRecognizer& recognizer, TRect16& B, std::int16_t* P,
                    const TStaveRecord& record)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const TFiveLines lines = FirstFiveLines(record);
    if (!lines.ok || !P)
        return 0;
    const int H = lines.H;
    const int u = std::max(recognizer.GetPageUnit(), 1);
    const int y0 = lines.y[0], y2 = lines.y[2], y4 = lines.y[4];
    // The top and bottom of B are set one row inside the outer lines, and the caller sees this
    // change even when the answer is 0.
    B.top = std::int16_t(y0 + 1);
    B.bottom = std::int16_t(y4 - 1);
    const int L = B.left;
    // With H = 80 the strip is 15 columns wide, unless B ends earlier: enough to see the left part
    // of a symbol.
    const int XR = std::min<int>(L + (H >> 2) - (H + 8) / 16, B.right);
    if (XR <= L)
        return 0;
    const int half = (H + 2) / 4, h = 2 * half, shift = (H + 1) / 2;
    const int mt = y2 - half, mb = y2 + half;
    struct Band
    {
        int top, bottom, inked, minimum, mean;
    };
    // With H = 80 the three bands are 40 rows high and start 60 and 20 rows above and 20 rows
    // below the middle line. The outer two thus lie half inside the stave and half beyond it.
    Band bands[3] = {{mt - shift, mb - shift, 0, 0, 0}, {mt, mb, 0, 0, 0}, {mt + shift, mb + shift, 0, 0, 0}};
    for (Band& b : bands) {
        const TProjection rows = ProjectRowsOf(runs, L, b.top, XR, b.bottom, P);
        TRect16 r;
        SetRect16(r, L, b.top, XR, b.bottom);
        b.inked = rows.length > 0 ? h - CountEmptyEntries(r, P) : 0;
        const TProjection cols = ProjectColumnsOf(runs, L, b.top, XR, b.bottom, P);
        b.minimum = cols.minimum;
        b.mean = cols.mean;
    }
    const Band& up = bands[0];
    const Band& mid = bands[1];
    const Band& low = bands[2];
    const int iU = up.inked, iM = mid.inked, iL = low.inked;
    const int width = XR - L;

    // Common time: one wide stroke through the middle, little above and below.
    const int small = (H >> 2) - (H >> 4);
    if (h - iM <= u && iU < std::min(up.minimum + up.mean, small) &&
        iL < std::min(low.minimum + low.mean, small)) {
        ProjectColumnsOf(runs, L, mt, XR, mb, P);
        int theta = iM / 2 + iM / 16;
        const ProfileRun run1 = risingRun(P, width, 0, theta);
        // The width allowed for a thin first stroke follows the ink of the outer bands but is held
        // between one and a half and two units.
        int s = (up.minimum + low.minimum) / 2;
        if (s > 2 * u)
            s = 2 * u;
        if (s <= u + u / 2)
            s = u + u / 2;
        // A first stroke that is missing, wide, or still running at the strip's end is taken as
        // the curved back of a C. A thin one needs a wide second run behind it, or the later tests
        // decide.
        if (!run1.exists() || run1.width() > s || run1.end >= width)
            return kCommonTime;
        theta = std::max(theta, run1.peak - run1.peak / 4);
        const ProfileRun run2 = risingRun(P, width, run1.end, theta);
        if (run2.width() > u + u / 2)
            return kCommonTime;
    }

    // Stacked digits.
    const auto within = [&](int i) { return i >= (h - u + 1) / 2 && i <= (h + 2 * u + 1) / 2; };
    if (h - iM < u && within(iU) && within(iL)) {
        int numerator = 0, denominator = 0;
        // Once the bands look like digits the answer rests on the reading alone; the cut time
        // tests below are not tried after a failed one.
        if (!ReadTimeSignatureDigits(recognizer, B, numerator, denominator, P, record))
            return 0;
        return (numerator << 8) + denominator;
    }

    // A thin bar at the strip's right end with a second aligned stroke left of it: no time signature.
    const auto rightmostRun = [&](const Band& b, int t, int from) {
        // P is filled again on each call because the three bands take turns in it. A negative from
        // gives a missing run, which aligned then refuses.
        ProjectColumnsOf(runs, L, b.top, XR, b.bottom, P);
        ProfileRun r;
        int i = std::min(from, width - 1);
        while (i >= 0 && P[i] <= t)
            --i;
        if (i < 0)
            return r;
        r.end = i + 1;
        while (i >= 0 && P[i] > t)
            --i;
        r.start = i + 1;
        return r;
    };
    const int thin = u + (u + 1) / 2;
    const ProfileRun ru = rightmostRun(up, iU - iU / 4, width - 1);
    const ProfileRun rm = rightmostRun(mid, iM - iM / 8, width - 1);
    const ProfileRun rl = rightmostRun(low, iL - iL / 4, width - 1);
    const auto aligned = [&](const ProfileRun& a, const ProfileRun& b, const ProfileRun& c) {
        return a.exists() && b.exists() && c.exists() && a.width() < thin && b.width() < thin &&
               c.width() < thin && std::abs(a.end - b.end) < u && std::abs(b.end - c.end) < u;
    };
    if (std::abs(iU - iL) < (H >> 3) && iM >= h - u && aligned(ru, rm, rl) && ru.start > u && rl.start > u) {
        const int from = std::min(ru.start, rl.start) - u / 2;
        const ProfileRun lu = rightmostRun(up, iU - iU / 2, from);
        const ProfileRun lm = rightmostRun(mid, iM - iM / 8, from);
        const ProfileRun ll = rightmostRun(low, iL - iL / 2, from);
        // A second aligned stroke only withholds this answer; the tests further down still run.
        if (!aligned(lu, lm, ll)) {
            const int edge = L + (ru.end + rl.end + u + 1) / 2;
            // The H/4 rows beyond the stave are left out of both bands, and the bar's ink in what
            // remains must agree to within H/16, as for a bar that crosses the C evenly above and
            // below.
            const TProjection a = ProjectColumnsOf(runs, edge - 2 * u, up.top + (H >> 2), edge, up.bottom, P);
            const int upperMax = a.maximum;
            const TProjection b =
                ProjectColumnsOf(runs, edge - 2 * u, low.top, edge, low.bottom - (H >> 2), P);
            if (std::abs(upperMax - b.maximum) <= (H >> 4))
                return kCutTime;
        }
    }

    // Two strokes: a C's wide back followed by a thin bar.
    const int grow = (H + 4) / 8;
    int wl = L - grow, wr = XR + grow;
    int wt = y2 - (H + 2) / 4 - grow, wb = y2 + (H + 2) / 4 + grow;
    ClampToPage(recognizer.GetPageInfo(), wl, wt, wr, wb);
    // The height is taken after clamping, so a stave near the page edge is measured against the
    // rows really projected.
    const int wh = wb - wt;
    TProjection p = ProjectColumnsOf(runs, wl, wt, wr, wb, P);
    if (p.length <= 0)
        return 0;
    const int Mx = p.maximum;
    ProfileRun s1;
    {
        int i = 0;
        while (i < p.length && P[i] < (H >> 1))
            ++i;
        if (i < p.length) {
            s1.start = i;
            while (i < p.length && P[i] >= (H >> 1))
                s1.peak = std::max<int>(s1.peak, P[i++]);
            s1.end = i;
        }
    }
    ProfileRun s2;
    int searchEnd = s1.exists() ? s1.end + u : p.length;
    if (s1.exists()) {
        // The search for the second stroke skips u columns, so a ragged edge of the first is not
        // taken for a new stroke.
        int i = s1.end + u;
        while (i < p.length && P[i] < (H >> 1))
            ++i;
        if (i < p.length) {
            s2.start = i;
            while (i < p.length && P[i] >= (H >> 1))
                s2.peak = std::max<int>(s2.peak, P[i++]);
            s2.end = i;
        }
        searchEnd = i;
    }
    if (s1.exists() && s1.width() >= 1 && s1.width() <= 2 * u - 1 && Mx > wh - (H + 16) / 32) {
        const int m1 = s1.peak, m2 = s2.peak;
        const int tip = (H + 8) / 16;
        // Two thin strokes of nearly equal and nearly full height are a double bar and give no
        // answer here. If the second is missing, wide, shorter or clearly different in height, the
        // thin full stroke is the bar of a cut C.
        if (!s2.exists() || s2.width() >= 2 * u || std::abs(m1 - m2) >= tip || m1 <= wh - tip ||
            (s2.exists() && m2 <= wh - tip))
            return kCutTime;
    }
    int centre = 0;
    // When the strokes spread over more than 5H/16 the next window is centred on this one;
    // otherwise it is centred on the first group of tallest columns, so that a lone stroke lies in
    // its middle.
    if (s1.exists() && searchEnd - s1.start > (H >> 4) + (H >> 2)) {
        centre = wl + p.length / 2;
    } else {
        int i = 0;
        while (i < p.length && P[i] < Mx)
            ++i;
        int j = i;
        while (j < p.length && P[j] >= Mx)
            ++j;
        centre = wl + (i + j) / 2;
    }
    const int reach = (H + 16) / 32 + (H + 2) / 4;
    const int rise = (H + 8) / 16 + (H + 4) / 8;
    int l2 = centre - reach, r2 = centre + reach, t2 = y2 - rise, b2 = y2 + rise;
    ClampToPage(recognizer.GetPageInfo(), l2, t2, r2, b2);
    p = ProjectColumnsOf(runs, l2, t2, r2, b2, P);
    if (p.length <= 0)
        return 0;
    const int h2 = b2 - t2;
    // The highest of three limits is used, so a stroke must fill more than half the window's
    // height and also stand out from the average column.
    const int theta0 = std::max({h2 - h2 / 2, p.maximum - p.maximum / 2, (p.mean + p.maximum) / 2});
    // A column beyond the window counts 0.
    const auto at = [&](int i) { return i >= 0 && i < p.length ? int(P[i]) : 0; };
    const auto stroke = [&](int from) {
        ProfileRun r;
        int i = from;
        while (i < p.length && at(i) <= theta0)
            ++i;
        if (i >= p.length)
            return r;
        r.start = i;
        int theta = theta0;
        while (i < p.length && at(i) > theta) {
            // Looking four columns ahead ends a stroke before a denser one that touches it: with
            // columns of 20 and a 24 four ahead, the threshold rises to 21 and the next 20 ends
            // the run.
            const int ahead = at(i + 4);
            theta = std::max(theta, ahead - ahead / 8);
            ++i;
        }
        r.end = i;
        return r;
    };
    const ProfileRun a = stroke(0);
    if (!a.exists())
        return 0;
    const ProfileRun b = stroke(a.end + u);
    // The wide back must come first and the thin bar second, with widths at least u apart; two
    // strokes of similar width, or a single one, give 0.
    if (b.exists() && std::abs(a.width() - b.width()) >= u && a.width() > thin && b.width() <= thin &&
        b.start - a.end >= u)
        return kCutTime;
    return 0;
}
