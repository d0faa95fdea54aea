#include "recognition/symbols/SignatureChanges.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/KeySignatures.h"
#include "recognition/symbols/MeasureZones.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/PixelRun.h"
#include "recognition/symbols/SignProfiles.h"
#include "recognition/symbols/StaveLines.h"
#include "recognition/symbols/TimeSignatures.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

int keyCount(int v)
{
    return v > 0 ? (v & 0xff) : 0;
}

int keyKind(int v)
{
    return v > 0 ? (v & 0xff00) : 0;
}

TRect16 rectOf(int left, int top, int right, int bottom)
{
    TRect16 r;
    SetRect16(r, left, top, right, bottom);
    return r;
}

// A blob list entry (x, width, height, centre row) as the rectangle it covers.
TRect16 strokeRect(const std::int16_t* entry)
{
    const int h = std::max<int>(entry[2], 0);
    return rectOf(entry[0], entry[3] - h / 2, entry[0] + std::max<int>(entry[1], 0), entry[3] - h / 2 + h);
}

// The row of a staff position: on the stave from the slice, beyond it half a line distance per step.
int positionRow(const TStaveSlice& slice, const TFiveLines& l, int position)
{
    if (position >= 128 && position <= 136)
        return PositionRow(slice, position);
    if (position < 128)
        return l.y[4] + (128 - position) * (l.y[4] - l.y[3]) / 2;
    return l.y[0] - (position - 136) * (l.y[1] - l.y[0]) / 2;
}

// One stroke of a natural in a column profile from `from`: first entry above t0, then on while the
// entries stay above a threshold that rises to three quarters of the highest entry met. [start, end).
struct SignatureChangesStroke
{
    int start = -1, end = -1, threshold = 0;
    bool exists() const { return start >= 0 && end > start; }
};

SignatureChangesStroke strokeFrom(const std::int16_t* P, int n, int from, int t0)
{
    SignatureChangesStroke s;
    int i = std::max(from, 0);
    while (i < n && P[i] <= t0)
        ++i;
    if (i >= n)
        return s;
    s.start = i;
    int t = t0, highest = 0;
    while (i < n && P[i] > t) {
        highest = std::max<int>(highest, P[i]);
        t = std::max(t, 3 * highest / 4);
        ++i;
    }
    s.end = i;
    s.threshold = t;
    return s;
}

// Staves of five lines that read no digits where the reference stave did and show no digit box in its
// columns either, less those that read or show one: above zero the reading is the odd one out. Every stave
// of a line prints the time signature, so its digits stand in the columns of each; a note head over its
// flag that reads as two digits has other notes or rests beside it on the other staves. A stave of other
// lines (tablature) has no say.
int digitsDenied(const CPageRecognizer& recognizer, const TStaveBlock& block, int first, int last,
                 const std::int16_t* values, const TRect16& ref, std::int16_t* P)
{
    const int u = std::max(recognizer.GetPageUnit(), 1);
    int balance = 0;
    for (int s = first; s < last; ++s) {
        const TStaveRecord& record = block.records[s];
        if (values[s - first] != 0)
            --balance;
        else if (TStaveRecord::ValidLineCount(record.slices[0]) == 5)
            balance += DigitBoxAt(recognizer, ref.left - 2 * u, ref.right + 2 * u, P, record) ? -1 : 1;
    }
    return balance;
}

// A key's sign ends within two spaces of its position, above and below: a stroke that runs on through the
// band beyond in the sign's columns is a note's stem, whose head or chord the sign scorers took for the sign.
bool stemRunsOn(const CRunLengthImage& image, const TRect16& sign, int H, std::int16_t* P)
{
    const int space = H / 4, centre = (sign.top + sign.bottom) / 2;
    const int inner = 2 * space + space / 4, outer = 3 * space;
    const int band = outer - inner;
    if (band < 2 || IsRect16Empty(sign))
        return false;
    const auto runsThrough = [&](int top) {
        return 4 * ProjectColumnsOf(image, sign.left, top, sign.right, top + band, P).maximum >= 3 * band;
    };
    return runsThrough(centre - outer) || runsThrough(centre + inner);
}

// Rows of [top, bottom) whose ink in columns [left, right), from its first to its last pixel there, spans
// `span` columns or more; a row with a stave line across all the columns counts for none.
int rowsSpanning(const CRunLengthImage& image, int left, int right, int top, int bottom, int span)
{
    int rows = 0;
    for (int y = top; y < bottom; ++y) {
        int first = -1, last = -1;
        for (int x = left; x < right;) {
            const TPixelRun run = TPixelRun::InRow(image, x, y);
            if (run.end <= x)
                break;
            if (run.black) {
                if (run.start <= left && run.end >= right) // a stave line
                    break;
                first = first < 0 ? std::max(run.start, left) : first;
                last = std::min(run.end, right);
            }
            x = run.end;
        }
        rows += first >= 0 && last - first >= span;
    }
    return rows;
}

// Whether a note head, as wide as a space, stands in columns [left, right) over half a space of rows in
// [top, bottom).
bool headInBand(const CRunLengthImage& image, int left, int right, int top, int bottom, int space)
{
    return right - left >= space && 2 * rowsSpanning(image, left, right, top, bottom, space) >= space;
}

// A lone sign after a barline has nothing but the barline and dust to its left, nor a head right of its
// stroke above it: a note head in the rows around the sign's foot, left of it, makes the sign the head's
// stem up, and one over the rows above the sign, right of its stroke, the head's stem down (a half note's,
// read as a flat either way).
bool headBesideSign(const CRunLengthImage& image, int barline, const TRect16& sign, int H)
{
    const int space = std::max(H / 4, 2);
    return headInBand(image, std::max(barline + 2, sign.left - 2 * space), sign.left, sign.bottom - space / 2,
                      sign.bottom + 3 * space / 2, space) ||
           headInBand(image, sign.left + space / 4, sign.left + 7 * space / 4, sign.top - 2 * space,
                      sign.top - space / 2, space);
}

// A flat's stem rises thin over the half space above its bowl; a quarter rest whose lower hook reads as the
// bowl has its thick zigzag there.
bool thickAboveFlat(const CRunLengthImage& image, const TRect16& sign, int H)
{
    const int space = std::max(H / 4, 2);
    return 4 * rowsSpanning(image, sign.left, sign.right, sign.top - space / 2, sign.top, space / 2) >= space;
}

// Whether the one sign of a key read after a barline is a note's or a rest's ink.
bool loneSignIsNoteOrRest(const CRunLengthImage& image, int barline, const TRect16& sign, int key, int H)
{
    return headBesideSign(image, barline, sign, H) ||
           ((key & kKeyFlats) != 0 && thickAboveFlat(image, sign, H));
}

} // namespace

void AddToTrashManager(CLocMgrTrash& trash, int stave, const TRect16& rect)
{
    trash.AddRecord(stave, TRect32{rect.left, rect.top, rect.right, rect.bottom}, 0);
}

int FindCancellingNaturals(const CPageRecognizer& recognizer, int clefKind, int key, TRect16& box,
                           const TStaveRecord& record, const std::int16_t* strokes, std::int16_t* P)
{
    const int startLeft = box.left;
    const auto nothing = [&] {
        const int middle = (box.left + startLeft) / 2;
        box.left = box.right = std::int16_t(middle);
        return 0;
    };
    const int xr = box.right;
    TStaveSlice slice;
    const TFiveLines l = FiveLinesAt(record, xr, &slice);
    const int count = keyCount(key);
    if (!l.ok || !strokes || !P || count < 1)
        return nothing();
    const int H = l.H;
    const int u = std::max(recognizer.GetPageUnit(), 1);

    // The first two strokes right of xr. A blob of the list covers a whole sign: its thin vertical
    // strokes are cut out of it by its column profile, each with its rows around the blob's centre.
    const CRunLengthImage& image = recognizer.GetRunLengthImage();
    const int end = std::min<int>(strokes[0], kSegmentListWords);
    TRect16 pieces[2];
    int n = 0;
    for (int w = 4; w + 4 <= end && n < 2; w += 4) {
        const TRect16 blob = strokeRect(strokes + w);
        if (blob.left <= xr || IsRect16Empty(blob))
            continue;
        const TProjection columns = ProjectColumnsOf(image, blob.left, blob.top, blob.right, blob.bottom, P);
        for (int from = 0; n < 2;) {
            const SignatureChangesStroke st = strokeFrom(P, columns.length, from, H / 4);
            if (!st.exists())
                break;
            from = st.end;
            const TProjection rows =
                ProjectRowsOf(image, blob.left + st.start, blob.top, blob.left + st.end, blob.bottom, P);
            const int centre = std::clamp<int>(strokes[w + 3] - blob.top, 0, std::max(rows.length - 1, 0));
            int top = centre, bottom = centre;
            while (top > 0 && P[top - 1] > 0)
                --top;
            while (bottom < rows.length && P[bottom] > 0)
                ++bottom;
            SetRect16(pieces[n++], blob.left + st.start, blob.top + top, blob.left + st.end,
                      blob.top + bottom);
            // The row projection overwrote the column profile: measure the blob again for the next stroke.
            ProjectColumnsOf(image, blob.left, blob.top, blob.right, blob.bottom, P);
        }
    }
    if (n < 2)
        return nothing();
    const TRect16 s1 = pieces[0], s2 = pieces[1];
    if (s1.left > xr + 2 * (l.y[4] - l.y[1]))
        return nothing();
    const int thin = 2 * (u + (u + 1) / 2);
    const int overlap = std::abs(s1.bottom - s2.top);
    const bool natural =
        ((s1.top >= s2.top && s1.top < s2.bottom) || (s1.bottom >= s2.top && s1.bottom < s2.bottom)) &&
        std::abs(s1.left - xr) < H / 2 && std::abs(s2.left - s1.right) < H / 4 &&
        s1.right - s1.left <= thin && s2.right - s2.left <= thin && overlap > H / 4 &&
        overlap < H / 16 + H / 2 && std::abs(s1.top - s2.top) >= u && std::abs(s1.bottom - s2.bottom) >= u;
    if (!natural)
        return nothing();
    const int c = (s1.bottom + s2.top) / 2;
    if (c < l.y[0] - (H + (H + 4) / 8))
        return nothing();

    // The staff position of the centre, the first closest in this order.
    const int positions[13] = {138, 137, 136, 134, 132, 130, 135, 133, 131, 129, 128, 127, 126};
    const int rows[13] = {l.y[0] - (l.y[1] - l.y[0]),
                          l.y[0] - (l.y[1] - l.y[0]) / 2,
                          l.y[0],
                          l.y[1],
                          l.y[2],
                          l.y[3],
                          (l.y[0] + l.y[1]) / 2,
                          (l.y[1] + l.y[2]) / 2,
                          (l.y[2] + l.y[3]) / 2,
                          (l.y[3] + l.y[4]) / 2,
                          l.y[4],
                          l.y[4] + (l.y[4] - l.y[3]) / 2,
                          2 * l.y[4] - l.y[3]};
    int best = 0;
    for (int i = 1; i < 13; ++i)
        if (std::abs(rows[i] - c) < std::abs(rows[best] - c))
            best = i;
    if (std::abs(rows[best] - c) >= (H >> 3))
        return nothing();
    const std::uint8_t* row = KeyPositions(clefKind, (key & kKeySharps) == 0);
    if (!row)
        return nothing();
    int j = -1;
    for (int i = 0; i < std::min(count, 7); ++i)
        if (row[i] == positions[best]) {
            j = i;
            break;
        }
    if (j < 0)
        return nothing();

    SetRect16(box, s1.left, s1.top, s2.right, s2.bottom);
    int found = 1;
    const CRunLengthImage& runs = image;
    const int pageHeight = recognizer.GetPageInfo().height;
    // Further naturals at the key's later positions, measured into locals.
    for (int k = j + 1; k < std::min(count, 7); ++k) {
        const int y = positionRow(slice, l, row[k]);
        const int grow = H / 2 - (H + 8) / 16;
        const int top = std::clamp(y - grow, 0, pageHeight), bottom = std::clamp(y + grow, 0, pageHeight);
        const int left = box.right + 1, right = left + H / 2;
        if (bottom <= top)
            continue;
        const TProjection p = ProjectColumnsOf(runs, left, top, right, bottom, P);
        const SignatureChangesStroke a = strokeFrom(P, p.length, 0, H / 4);
        if (!a.exists())
            continue;
        const int second = std::max(a.threshold - a.threshold / 8, H / 4);
        const SignatureChangesStroke b = strokeFrom(P, p.length, a.end + u / 2, second);
        if (!b.exists())
            continue;
        // Tops from the upper half, bottoms from the lower half.
        const int middle = (top + bottom) / 2;
        const auto extent = [&](const SignatureChangesStroke& s, int& sTop, int& sBottom) {
            const TProjection up = ProjectColumnsOf(runs, left + s.start, top, left + s.end, middle, P);
            const int upper = up.maximum;
            const TProjection down = ProjectColumnsOf(runs, left + s.start, middle, left + s.end, bottom, P);
            sTop = middle - upper;
            sBottom = middle + down.maximum;
        };
        int t1 = 0, b1 = 0, t2 = 0, b2 = 0;
        extent(a, t1, b1);
        extent(b, t2, b2);
        const int l1 = left + a.start, r1 = left + a.end, l2 = left + b.start, r2 = left + b.end;
        const bool further = l1 - box.right < H / 2 && l2 - r1 < H / 4 && r1 - l1 < second &&
                             r2 - l2 < second && b1 - t2 > H / 4 &&
                             b1 - t2 < H / 2 + record.lineThickness / 2 && (t2 - t1) + (b2 - b1) > 2 * u &&
                             t2 >= t1 + u && b2 >= b1 + u;
        if (!further)
            continue;
        SetRect16(box, l1, t1, r2, b2);
        ++found;
    }
    box.left = std::int16_t(startLeft);
    const int cancelled = count - j;
    return 2 * found > cancelled ? cancelled : 0;
}

int FindSignatureChangeAtBarline(const CPageRecognizer& recognizer, CPageLocalizer& localizer, int s, int x,
                                 TSignSection& section, const TStaveRecord& record,
                                 const std::int16_t* strokes, std::int16_t* P)
{
    if (s < 0 || s >= kSignStaves)
        return 0;
    TRect16* slots = section.records[s].r;
    const int clef = section.clef[s];
    const int inForce = std::max<int>(section.key[s], 0);
    const int u = std::max(recognizer.GetPageUnit(), 1);
    TStaveSlice slice;
    slice.x = x;
    GetStaveSliceAtX(slice, record);
    const int lines = TStaveRecord::ValidLineCount(slice);
    if (lines < 2) {
        section.key[s] = 0;
        section.time[s] = 0;
        return 0;
    }
    const int y0 = slice.lineY[0], y4 = slice.lineY[lines - 1];
    slots[0] = rectOf(x, y0, x, y4);
    slots[1] = slots[0];

    TRect16 naturals;
    const int N = FindCancellingNaturals(recognizer, clef, inForce, slots[1], record, strokes, P);
    if (N > 0) {
        naturals = rectOf(slots[1].left, y0, slots[1].right, y4);
        slots[0] = slots[1];
        slots[1].right = slots[0].right = std::int16_t(slots[1].right + u);
    }
    int K = FindKeySignature(recognizer, 0, clef, slots + 1, record, P);
    const CRunLengthImage& image = recognizer.GetRunLengthImage();
    if (K > 0 && (stemRunsOn(image, slots[1], y4 - y0, P) ||
                  (N == 0 && keyCount(K) == 1 && loneSignIsNoteOrRest(image, x, slots[1], K, y4 - y0))))
        K = 0;

    bool change = false;
    int M = 0;
    const auto check = [&](int m) {
        M = m;
        if (keyKind(K) == keyKind(inForce))
            return m <= keyCount(inForce);
        return m == keyCount(inForce);
    };
    if (K == 0 && N > 0) {
        change = check(N);
    } else if (K > 0 && N > 0) {
        change = check(N);
    } else if (K > 0) {
        if (keyKind(K) != keyKind(inForce) && inForce != 0) {
            change = false;
        } else if (keyCount(K) > keyCount(inForce)) {
            change = true;
        } else if (keyCount(K) < keyCount(inForce)) {
            TRect16 after = slots[std::clamp(keyCount(K), 0, 8)];
            const int N2 = FindCancellingNaturals(recognizer, clef, inForce, after, record, strokes, P);
            if (N2 > 0) {
                naturals = rectOf(after.left, y0, after.right, y4);
                change = check(N2);
            }
        }
    }
    const bool naturalsFound = !IsRect16Empty(naturals);
    if (change) {
        section.key[s] = std::int16_t(K > 0 ? K : -M);
        slots[8] = slots[std::clamp(keyCount(K), 0, 8)];
        localizer.keys.AddKey(s, (K & kKeyFlats) != 0, keyCount(K), slots + 1);
        if (naturalsFound)
            AddToTrashManager(localizer.trash, s, naturals);
    } else {
        slots[8] = slots[0];
        section.key[s] = 0;
    }
    TRect16 box = slots[8];
    const int T = FindTimeSignatureAfter(recognizer, box, P, record);
    section.time[s] = std::int16_t(T);
    if (T != 0)
        slots[8] = box;
    else
        slots[8] = change && keyCount(K) < 8 ? slots[keyCount(K)] : slots[0];
    if (N > 0)
        slots[1].left = slots[0].left;
    return change || T != 0 ? 1 : 0;
}

int ConfirmCutTime(const CPageRecognizer& recognizer, const TRect16& box, const TStaveSlice& slice,
                   std::int16_t* P)
{
    const TFiveLines l = FiveLinesOf(slice);
    if (!l.ok || !P || IsRect16Empty(box))
        return 0;
    const int H = l.H;
    const int u = std::max(recognizer.GetPageUnit(), 1);
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const TProjection p = ProjectColumnsOf(runs, box.left, box.top, box.right, box.bottom, P);
    if (p.length <= 0 || p.maximum < l.y[3] - l.y[0])
        return 0;
    int barStart = 0;
    while (barStart < p.length && P[barStart] != p.maximum)
        ++barStart;
    int barEnd = barStart;
    while (barEnd < p.length && P[barEnd] == p.maximum)
        ++barEnd;
    if (barStart == 0)
        return 0;
    int left = 0;
    for (int i = 0; i < barStart; ++i)
        left = std::max<int>(left, P[i]);
    if (left < (H + 4) / 4)
        return 0;
    const int barWidth = barEnd - barStart;
    const int low = (H + 8) / 16, high = (H + 1) / 2 + (H + 8) / 16;
    const int bands[2][2] = {{l.y[0] - (H + 4) / 8, l.y[2]}, {l.y[2], l.y[4] + (H + 4) / 8}};
    for (const auto& band : bands) {
        const TProjection q = ProjectColumnsOf(runs, box.left, band[0], box.right, band[1], P);
        if (q.length <= 0 || q.maximum < low || q.maximum > high)
            return 0;
        int start = 0;
        while (start < q.length && P[start] != q.maximum)
            ++start;
        int end = start;
        while (end < q.length && P[end] == q.maximum)
            ++end;
        const int reach = std::max(std::max(barWidth, end - start), (u + 1) / 2);
        if (std::abs(start - barStart) > reach)
            return 0;
    }
    return 1;
}

int ConfirmCommonTime(const CPageRecognizer& recognizer, const TRect16& box, const TStaveSlice& slice,
                      std::int16_t* P)
{
    const TFiveLines l = FiveLinesOf(slice);
    if (!l.ok || !P || IsRect16Empty(box))
        return 0;
    const int H = l.H;
    const int u = std::max(recognizer.GetPageUnit(), 1);
    const int e = (H + 8) / 16;
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int L = box.left, R = box.right;
    // Dots of dust, each at most half a space across and clear of the band's top or its bottom (one may sit
    // on a line), ink nothing: the strokes of a key, a clef or a digit run on or are wider. A noisy scan
    // leaves several in a band, and the box's sides may cut one, so it is seen whole half a space wider.
    const auto inked = [&](int top, int bottom) {
        if (bottom <= top)
            return false;
        const int w = H / 8, left = std::max(L - w, 0);
        const TProjection columns = ProjectColumnsOf(runs, left, top, R + w, bottom, P);
        const std::vector<std::int16_t> counts(P, P + std::max(columns.length, 0));
        for (int a = 0; a < columns.length;) {
            int b = a;
            while (b < columns.length && counts[std::size_t(b)] > 0)
                ++b;
            if (b == a || left + b <= L || left + a >= R) {
                a = std::max(b, a + 1);
                continue;
            }
            if (a == 0 || b == columns.length || 8 * (b - a) > H)
                return true;
            const TProjection rows = ProjectRowsOf(runs, left + a, top, left + b, bottom, P);
            int first = 0, last = rows.length - 1;
            while (first < rows.length && P[first] == 0)
                ++first;
            while (last > first && P[last] == 0)
                --last;
            if ((first == 0 && last == rows.length - 1) || 8 * (last - first + 1) > H)
                return true;
            a = b;
        }
        return false;
    };
    if (inked(l.y[0] + e, l.y[1] - e)) {
        const int raise = (u + 2) / 4;
        if (inked(l.y[0] + e - raise, l.y[1] - e - raise))
            return 0;
    }
    const TProjection upper = ProjectColumnsOf(runs, L, l.y[0] + (H + 4) / 8, R, l.y[1], P);
    if (upper.maximum > upper.mean + 4)
        return 0;
    if (inked(l.y[3] + e, l.y[4] - e))
        return 0;
    const TProjection lower = ProjectColumnsOf(runs, L, l.y[3], R, l.y[4] - (H + 4) / 8, P);
    if (lower.maximum > lower.mean + 4) {
        // A dot of dust hanging under the fourth line, clear of the fifth, is no stroke either.
        int a = 0, b = lower.length;
        while (a < b && P[a] <= lower.mean + 4)
            ++a;
        while (b > a && P[b - 1] <= lower.mean + 4)
            --b;
        if (8 * (b - a) > H)
            return 0;
        const TProjection dot = ProjectRowsOf(runs, L + a, l.y[3], L + b, l.y[4] - e, P);
        if (dot.length <= 0 || P[dot.length - 1] > 0)
            return 0;
    }
    const TProjection middle = ProjectRowsOf(runs, L, l.y[1] + e, R, l.y[3] - e, P);
    if (middle.length <= 0 || middle.mean < e)
        return 0;
    const int half = (L + R) / 2;
    const TProjection right = ProjectColumnsOf(runs, half, l.y[2] + e, R, l.y[3], P);
    if (right.length <= 0 || right.maximum < right.mean + 2)
        return 0;
    // The left bow inks every row of the two middle spaces; a small C (Gonville's) may stop a little short
    // of the second and the fourth line.
    const TProjection a = ProjectRowsOf(runs, L, l.y[1] + e, half, l.y[2], P);
    const TProjection b = ProjectRowsOf(runs, L, l.y[2], half, l.y[3] - e, P);
    if (a.length <= 0 || b.length <= 0 || a.minimum == 0 || b.minimum == 0)
        return 0;
    return 1;
}

int DecideSystemTimeSignatures(const CPageRecognizer& recognizer, CPageLocalizer& localizer,
                               const std::vector<TSystemStaves>& systems, TSignSection& section,
                               const TStaveBlock& block, std::int16_t* P,
                               const std::vector<bool>& unannounced)
{
    const int u = std::max(recognizer.GetPageUnit(), 1);
    const int staves = std::min({block.ValidCount(), kMaxStaves, kSignStaves});
    for (const TSystemStaves& system : systems) {
        const int first = std::max(system.first, 0);
        const int last = std::min(system.first + system.count, staves);
        if (last <= first)
            continue;
        const int S = last - first;
        std::int16_t values[kSignStaves] = {};
        for (int s = first; s < last; ++s) {
            TRect16* slots = section.records[s].r;
            section.time[s] = 0;
            // A stave that no measure start reached has nothing to read.
            if (slots[0].bottom <= slots[0].top)
                continue;
            const int count = keyCount(section.key[s]);
            const TRect16 saved = slots[8];
            slots[8] = slots[count < 8 ? count : 0];
            const int T = FindTimeSignatureAfter(recognizer, slots[8], P, block.records[s]);
            if (T == 0)
                slots[8] = saved;
            section.time[s] = std::int16_t(T);
            values[s - first] = std::int16_t(T);
        }
        const int winner = VoteSystemTimeSignature(values, S);
        if (winner == kCutTime || winner == kCommonTime) {
            TRect16 joined;
            for (int s = first; s < last; ++s)
                if (section.time[s] != 0) {
                    const TRect16& r = section.records[s].r[8];
                    if (IsRect16Empty(joined))
                        joined = r;
                    else
                        UnionRect16(joined, joined, r);
                }
            joined.left = std::int16_t(joined.left - 2 * u);
            joined.right = std::int16_t(joined.right + 2 * u);
            for (int s = first; s < last; ++s) {
                TStaveSlice slice;
                slice.x = joined.left;
                GetStaveSliceAtX(slice, block.records[s]);
                const TFiveLines l = FiveLinesOf(slice);
                // The margin stops short of the key or clef before the sign: MuseScore sets the sign close
                // behind them, and their strokes in the outer spaces are no part of a C.
                const TRect16* slots = section.records[s].r;
                const int count = keyCount(section.key[s]);
                const int before = count > 0 ? slots[std::min(count, 8)].right : slots[0].right;
                const int left = std::max<int>(joined.left, std::min<int>(before + 1, joined.left + 2 * u));
                bool holds = false;
                if (l.ok) {
                    const TRect16 box = rectOf(left, l.y[0] - 2 * u, joined.right, l.y[4] + 2 * u);
                    holds = winner == kCutTime ? ConfirmCutTime(recognizer, box, slice, P) != 0
                                               : ConfirmCommonTime(recognizer, box, slice, P) != 0;
                }
                section.time[s] = std::int16_t(holds ? winner : 0);
            }
        }
        int found = 0, reference = -1;
        for (int s = first; s < last; ++s)
            if (section.time[s] != 0) {
                ++found;
                if (reference < 0 && values[s - first] != 0)
                    reference = s;
            }
        // Only a stave that read the sign itself and holds it vouches for the system: one that merely
        // confirms a C in the columns of another stave's sign has no box of its own to lend. A sign the
        // vote refused keeps no box either, which would clear the notes it was read from.
        // A line shows a time signature at its start only where the time changes, and the line before
        // announces the change past its last barline.
        const bool refused = first < int(unannounced.size()) && unannounced[std::size_t(first)];
        if (winner == 0 || 4 * found < S || reference < 0 || refused ||
            (winner >= 256 &&
             digitsDenied(recognizer, block, first, last, values, section.records[reference].r[8], P) > 0)) {
            for (int s = first; s < last; ++s) {
                TRect16* slots = section.records[s].r;
                const int count = keyCount(section.key[s]);
                const int edge = count > 0 ? slots[std::min(count, 8)].right : -slots[0].right;
                slots[8].left = slots[8].right = std::int16_t(edge);
                section.time[s] = 0;
            }
            continue;
        }
        const TRect16 ref = section.records[reference].r[8];
        const int numerator = winner >= 256 ? winner >> 8 : 0;
        const int denominator = winner >= 256 ? winner & 0xff : winner;
        for (int s = first; s < last; ++s) {
            TRect16& slot8 = section.records[s].r[8];
            // A stave that takes the reference's columns keeps its own rows: the system's record joins the
            // boxes, and a box without rows would reach up the page and clear the stems there.
            if (values[s - first] == 0) {
                TStaveSlice slice;
                slice.x = ref.left;
                GetStaveSliceAtX(slice, block.records[s]);
                const TFiveLines l = FiveLinesOf(slice);
                slot8 = ref;
                if (l.ok) {
                    slot8.top = std::int16_t(l.y[0]);
                    slot8.bottom = std::int16_t(l.y[4]);
                }
            }
            section.time[s] = std::int16_t(winner);
            localizer.times.Add(s == first, s, TRect32{slot8.left, slot8.top, slot8.right, slot8.bottom},
                                numerator, denominator);
        }
    }
    return 1;
}

std::vector<bool> UnannouncedLineStarts(const std::vector<TSystemStaves>& systems,
                                        const std::vector<bool>& runsOn)
{
    std::vector<bool> unannounced(runsOn.size());
    for (std::size_t k = 1; k < systems.size(); ++k) {
        bool announced = false;
        for (int s = std::max(systems[k - 1].first, 0);
             s < systems[k - 1].first + systems[k - 1].count && s < int(runsOn.size()); ++s)
            announced = announced || runsOn[std::size_t(s)];
        for (int s = std::max(systems[k].first, 0);
             s < systems[k].first + systems[k].count && s < int(runsOn.size()); ++s)
            unannounced[std::size_t(s)] = !announced;
    }
    return unannounced;
}

void SettleLineStartKeys(const std::vector<TSystemStaves>& systems, const std::vector<bool>& unannounced,
                         std::vector<int>& keys)
{
    const int staves = int(std::min(keys.size(), unannounced.size()));
    const auto inside = [&](const TSystemStaves& system) {
        return system.first >= 0 && system.count > 0 && system.first + system.count <= staves;
    };
    const std::vector<int> read = keys;
    for (std::size_t k = 0; k < systems.size();) {
        std::size_t end = k + 1;
        if (inside(systems[k]))
            while (end < systems.size() && inside(systems[end]) && systems[end].count == systems[k].count &&
                   unannounced[std::size_t(systems[end].first)])
                ++end;
        for (int position = 0; end > k + 1 && position < systems[k].count; ++position) {
            int best = 0, bestVotes = 0;
            for (std::size_t i = k; i < end; ++i) {
                const int key = read[std::size_t(systems[i].first + position)];
                int votes = 0;
                for (std::size_t j = k; j < end; ++j)
                    votes += read[std::size_t(systems[j].first + position)] == key;
                if (key > 0 &&
                    (votes > bestVotes || (votes == bestVotes && keyCount(key) > keyCount(best)))) {
                    best = key;
                    bestVotes = votes;
                }
            }
            // One sign read on a few lines where far more read none is dirt or a note's ledger line taken for
            // an accidental: a key lost whole on most lines of a page is rarer still.
            int none = 0;
            for (std::size_t i = k; i < end; ++i)
                none += read[std::size_t(systems[i].first + position)] == 0;
            const int settled = keyCount(best) == 1 && none >= 3 && none > 2 * bestVotes ? 0 : best;
            for (std::size_t i = k; i < end; ++i) {
                int& key = keys[std::size_t(systems[i].first + position)];
                if (key > 0 && best > 0)
                    key = settled;
            }
        }
        k = end;
    }
}
