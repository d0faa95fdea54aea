#include "recognition/symbols/KeySignatures.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/AccidentalScores.h"
#include "recognition/symbols/SignProfiles.h"
#include "recognition/symbols/TimeSignatures.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

const std::uint8_t kTreble[2][8] = {{136, 133, 137, 134, 131, 135, 132, 0},
                                    {132, 135, 131, 134, 130, 133, 136, 0}};
const std::uint8_t kBass[2][8] = {{134, 131, 135, 132, 129, 133, 130, 0},
                                  {130, 133, 129, 132, 128, 131, 134, 0}};
const std::uint8_t kCSecond[2][8] = {{133, 130, 134, 131, 135, 132, 136, 0},
                                     {129, 132, 128, 131, 134, 137, 133, 0}};
const std::uint8_t kAlto[2][8] = {{135, 132, 136, 133, 137, 134, 131, 0},
                                  {131, 134, 130, 133, 129, 132, 128, 0}};
const std::uint8_t kTenor[2][8] = {{130, 134, 131, 135, 132, 136, 133, 0},
                                   {133, 136, 132, 135, 131, 134, 130, 0}};

struct Lines
{
    TStaveSlice slice;
    int top = 0, bottom = 0, H = 0;
    bool ok = false;
};

Lines sliceAt(const TStaveRecord& record, int x)
{
    Lines l;
    l.slice.x = x;
    GetStaveSliceAtX(l.slice, record);
    const int n = TStaveRecord::ValidLineCount(l.slice);
    if (n < 2)
        return l;
    l.top = l.slice.lineY[0];
    l.bottom = l.slice.lineY[n - 1];
    l.H = l.bottom - l.top;
    l.ok = l.H > 0;
    return l;
}

int firstSliceHeight(const TStaveRecord& record)
{
    const int n = TStaveRecord::ValidLineCount(record.slices[0]);
    return n < 2 ? 0 : record.slices[0].lineY[n - 1] - record.slices[0].lineY[0];
}

int pageRightInKeySignatures(const CPageRecognizer& recognizer)
{
    return int(recognizer.GetPageInfo().width) - std::max(recognizer.GetPageUnit(), 1);
}

// A search at a position, with the octave retry of the C clefs; the entry is restored before a retry.
int searchAt(const CPageRecognizer& recognizer, int kind, TRect16& entry, int position, bool retry,
             std::int16_t* P, const TStaveRecord& record)
{
    const TRect16 window = entry;
    if (FindKeyAccidentalAt(recognizer, kind, entry, position, P, record))
        return 1;
    entry = window;
    if (retry && (position <= 130 || position >= 134)) {
        if (FindKeyAccidentalAt(recognizer, kind, entry, position <= 130 ? position + 7 : position - 7, P,
                                record))
            return 1;
        entry = window;
    }
    return 0;
}

bool timeSignatureAt(const CPageRecognizer& recognizer, const TRect16& rect, std::int16_t* P,
                     const TStaveRecord& record)
{
    TRect16 copy = rect;
    return TimeSignatureAt(recognizer, copy, P, record) != 0;
}

// Ink wider than a stem in the middle of both the top and the bottom space within half a stave height
// after the sign: the two digits of a time signature set close to the key. A note head there fills one
// space only, its stem no more than a stroke of the other. At a barline, where a key seldom changes, the
// two must share their columns, one digit over the other: the beam a head's stem leads to runs on right of
// the head's columns.
bool digitsBehind(const CPageRecognizer& recognizer, const TRect16& sign, std::int16_t* P,
                  const TStaveRecord& record, bool barline)
{
    const Lines lines = sliceAt(record, sign.right);
    if (!lines.ok || TStaveRecord::ValidLineCount(lines.slice) != 5)
        return false;
    const int u = std::max(recognizer.GetPageUnit(), 1);
    const int left = sign.right + 1, right = left + lines.H / 2;
    const CRunLengthImage& image = recognizer.GetRunLengthImage();
    // The first and the last column inked in the middle of a space where it holds ink wider than a stem;
    // none (last before first) otherwise.
    const auto wideInSpace = [&](int above, int below) {
        const int quarter = std::max(1, (below - above) / 4), centre = (above + below) / 2;
        const int top = centre - quarter, bottom = centre + quarter + 1;
        const TProjection rows = ProjectRowsOf(image, left, top, right, bottom, P);
        std::pair<int, int> columns{0, -1};
        if (rows.length <= 0 || rows.maximum <= 2 * u)
            return columns;
        const TProjection inked = ProjectColumnsOf(image, left, top, right, bottom, P);
        for (int i = 0; i < inked.length; ++i)
            if (P[i] > 0) {
                columns.first = columns.second < 0 ? i : columns.first;
                columns.second = i;
            }
        return columns;
    };
    const int* y = lines.slice.lineY;
    const auto [topFirst, topLast] = wideInSpace(y[0], y[1]);
    const auto [bottomFirst, bottomLast] = wideInSpace(y[3], y[4]);
    const int shared = std::min(topLast, bottomLast) - std::max(topFirst, bottomFirst) + 1;
    const int narrower = std::min(topLast - topFirst, bottomLast - bottomFirst) + 1;
    return narrower > 0 && (!barline || 2 * shared >= narrower);
}

// A column within a sixth of the stave height after the sign holding most of a space's height of ink over
// the sign's rows (the staff lines there hold much less): a note head, unless a time signature stands
// there.
bool headBehind(const CPageRecognizer& recognizer, const TRect16& sign, int H, std::int16_t* P,
                const TStaveRecord& record, bool barline)
{
    TRect16 behind;
    SetRect16(behind, sign.right + 1, sign.top, sign.right + 1 + std::max(2, H / 6), sign.bottom);
    int minimum = 0, maximum = 0, mean = 0;
    recognizer.GetRunLengthImage().ProjectColumns(behind, minimum, maximum, mean, P);
    if (maximum < H / 5 || digitsBehind(recognizer, sign, P, record, barline))
        return false;
    TRect16 before = sign;
    return FindTimeSignatureAfter(recognizer, before, P, record) == 0;
}

} // namespace

const std::uint8_t* KeyPositions(int clefKind, bool flats)
{
    const int f = flats ? 1 : 0;
    switch (clefKind) {
    case 1:
    case 7:
        return kTreble[f];
    case 2:
    case 8:
        return kBass[f];
    case 3:
        return kCSecond[f];
    case 4:
        return kAlto[f];
    case 5:
        return kTenor[f];
    default:
        return nullptr;
    }
}

int PositionRow(const TStaveSlice& slice, int p)
{
    const int n = TStaveRecord::ValidLineCount(slice);
    if (n < 1)
        return 0;
    const auto y = [&](int i) { return slice.lineY[std::clamp(i, 0, n - 1)]; };
    const int H = y(n - 1) - y(0);
    if (p >= 128 && p <= 136)
        return (y((137 - p) / 2) + y((136 - p) / 2)) / 2;
    if (p < 128)
        return (y((129 - p) / 2) + y((128 - p) / 2)) / 2 + H;
    return (y((145 - p) / 2) + y((144 - p) / 2)) / 2 - H;
}

int FindKeySignature(const CPageRecognizer& recognizer, int mode, int clefKind, TRect16* entries,
                     const TStaveRecord& record, std::int16_t* P)
{
    const std::uint8_t* sharpsRow = KeyPositions(clefKind, false);
    const std::uint8_t* flatsRow = KeyPositions(clefKind, true);
    if (!sharpsRow || !flatsRow || !entries || !P)
        return 0;
    const int u = std::max(recognizer.GetPageUnit(), 1);
    const int x = entries[0].right, bottom = entries[0].bottom;
    TRect16 sharps[kKeyEntries] = {}, flats[kKeyEntries] = {};
    SetRect16(sharps[0], x, kSharpKind, x, bottom);
    SetRect16(flats[0], x, kFlatKind, x, bottom);
    if (mode == 1) {
        if (clefKind == 1)
            sharps[0].left = std::int16_t(x - u);
        if (clefKind == 1 || clefKind == 4 || clefKind == 5 || clefKind == 7)
            flats[0].left = std::int16_t(x + u);
    }
    const bool retry = clefKind >= 3 && clefKind <= 5;
    int nSharps = WalkKeySignature(recognizer, sharps, kSharpKind, sharpsRow, retry, P, record, mode == 0);
    int nFlats = WalkKeySignature(recognizer, flats, kFlatKind, flatsRow, retry, P, record, mode == 0);
    if (nSharps > 0 && nFlats > 0) {
        if (flats[0].left + u > sharps[0].left)
            nFlats = 0;
        else
            nSharps = 0;
    }
    if (nSharps == nFlats)
        return 0;
    const bool sharp = nSharps > nFlats;
    std::copy(sharp ? sharps : flats, (sharp ? sharps : flats) + kKeyEntries, entries);
    return sharp ? nSharps + kKeySharps : nFlats + kKeyFlats;
}

int WalkKeySignature(const CPageRecognizer& recognizer, TRect16* entries, int kind, const std::uint8_t* row,
                     bool retry, std::int16_t* P, const TStaveRecord& record, bool barline)
{
    const int H = firstSliceHeight(record);
    if (H <= 0)
        return 0;
    const int u = std::max(recognizer.GetPageUnit(), 1);
    const int limit = pageRightInKeySignatures(recognizer);
    TRect16& first = entries[0];
    const int startX = first.left;
    const int reach = barline ? (H + 2) / 4 + (H + 1) / 2 : H;
    first.right = std::int16_t(std::min(first.left + reach, limit));
    if (!searchAt(recognizer, kind, first, row[0], retry, P, record))
        return 0;
    if (!barline && timeSignatureAt(recognizer, first, P, record))
        return 0;
    first.left = std::int16_t(first.left - u);
    first.right = first.left;
    int previousLeft = startX;
    int count = 0;
    for (int i = 0; i < 7; ++i) {
        TRect16& entry = entries[i];
        entry.right = std::int16_t(std::min(entry.right + (H + 4) / 8 + (H + 2) / 4, limit));
        if (!searchAt(recognizer, kind, entry, row[i], retry, P, record))
            break;
        // A sign past more than the key's own spacing may be the time signature: the walk ends before it,
        // and a first sign that is one leaves no key.
        if (entry.left - previousLeft > (H >> 2) + (H >> 4) && !barline &&
            timeSignatureAt(recognizer, entry, P, record)) {
            if (i == 0)
                return 0;
            break;
        }
        previousLeft = entry.left;
        count = i + 1;
        entries[i + 1].left = entry.right;
        entries[i + 1].right = entry.right;
    }
    // A key signature ends in a gap; an accidental with a head right behind it is the first note's own,
    // though it stands at a position of the key's row. Only the last one can be: behind each other one
    // stands the key's next accidental.
    if (count > 0 && headBehind(recognizer, entries[count - 1], H, P, record, barline))
        --count;
    return count;
}

int FindKeyAccidentalAt(const CPageRecognizer& recognizer, int kind, TRect16& entry, int position,
                        std::int16_t* P, const TStaveRecord& record)
{
    if (kind == kFlatKind)
        return FindKeyFlatAt(recognizer, entry, position, P, record);
    if (kind == kSharpKind)
        return FindKeySharpAt(recognizer, entry, position, P, record);
    return 0;
}

int FindKeySharpAt(const CPageRecognizer& recognizer, TRect16& entry, int position, std::int16_t* P,
                   const TStaveRecord& record)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int x0 = entry.left;
    int right = entry.right;
    if (right <= x0)
        return 0;
    const Lines lines = sliceAt(record, (x0 + right) / 2);
    if (!lines.ok)
        return 0;
    const int H = lines.H;
    const int y = PositionRow(lines.slice, position);
    const int c = 2 * H / 5;
    if (c < 1)
        return 0;
    int cut = 0;
    bool cutMade = false;
    TProjection p = ProjectColumnsOf(runs, x0, lines.top, right, lines.bottom, P);
    if (p.length > 0 && p.minimum == 0) {
        int k = 0;
        while (k < p.length && P[k] != 0)
            ++k;
        cut = x0 + k - 2;
        if (cut > 0) {
            right = cut;
            cutMade = true;
        }
    } else if (p.maximum > H - 3) {
        const int k = FindPeakIndex(P, p.maximum, 4, p.length);
        if (k >= 3) {
            cut = x0 + k - 2;
            if (cut > 0) {
                right = cut;
                cutMade = true;
            }
        }
    }
    p = ProjectColumnsOf(runs, x0, y - c, right, y + c, P);
    if (p.length <= 0 || p.minimum >= p.mean - 2 || p.maximum <= p.mean + 2)
        return 0;
    const int pk = x0 + FindPeakIndex(P, p.maximum, 7, p.length);
    const int boxLeft = pk - c, boxRight = cutMade ? cut : pk + c;
    if (boxRight <= boxLeft)
        return 0;

    // Upper half: the left edge by the columns left of the peak that exceed the threshold, the right edge
    // by the walk right of it.
    const auto edges = [&](int top, int bottom, bool reach, int& left, int& rightEdge) {
        const TProjection q = ProjectColumnsOf(runs, boxLeft, top, boxRight, bottom, P);
        if (q.length <= 0 || (q.minimum >= q.mean - 1 && q.maximum <= q.mean + 1))
            return false;
        const int n = q.length;
        const int cc = std::min(c, n - 1);
        const int t = (MinOfRange(P, 0, cc) + q.mean) / 2;
        int count = 0;
        for (int i = cc; i >= 0 && count < c && P[i] > t; --i)
            ++count;
        left = pk - count;
        const int m2 = MinOfRange(P, cc, std::min(2 * c, n));
        int t2 = (position & 1) == 0 ? (m2 + q.mean) / 2 : (q.mean + 3 * m2) / 4;
        t2 = std::max(t2, 1);
        int steps = 0;
        for (int i = cc; i + 1 < n && (reach ? P[i] >= t2 : P[i] > t2); ++i)
            ++steps;
        rightEdge = pk + steps;
        return true;
    };
    int upperLeft = 0, upperRight = 0, lowerLeft = 0, lowerRight = 0;
    if (!edges(y - (H >> 2), y, false, upperLeft, upperRight))
        return 0;
    if (!edges(y, y + (H >> 2), true, lowerLeft, lowerRight))
        return 0;
    const int left = std::max(lowerLeft, upperLeft);
    int r = std::min(upperRight, lowerRight);
    int d = 0;
    if (std::abs(upperRight - lowerRight) < 3) {
        d = std::abs(upperRight - lowerRight);
        r = std::max(upperRight, lowerRight);
    }
    const int width = r - left;
    if (width < c / 16 + c / 8 + c / 4 || width > 2 * c || (left + r) / 2 < x0)
        return 0;
    // Nothing long above or below the box.
    const auto longStroke = [&](int top, int bottom) {
        const int L = bottom - top;
        if (L < (H >> 3))
            return false;
        const TProjection q = ProjectColumnsOf(runs, left, top, r, bottom, P);
        return q.maximum >= L / 2 + L / 4;
    };
    if (longStroke(y + c, lines.bottom) || longStroke(lines.top, y - c))
        return 0;
    p = ProjectColumnsOf(runs, left, y - c, r, y + c, P);
    if (IsSinglePeaked(P, std::min(width - d, p.length)) || 4 * width < 2 * c)
        return 0;
    TRect16 box;
    const int score = ScoreSharpSign(runs, left, y - c, r, y + c, box, y, width / 2, c, H, P);
    if (score > 0)
        entry = box;
    return score;
}

int FindKeyFlatAt(const CPageRecognizer& recognizer, TRect16& entry, int position, std::int16_t* P,
                  const TStaveRecord& record)
{
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    const int u = std::max(recognizer.GetPageUnit(), 1);
    int x0 = entry.left;
    int right = entry.right;
    if (right <= x0)
        return 0;
    const Lines lines = sliceAt(record, (x0 + right) / 2);
    if (!lines.ok)
        return 0;
    const int H = lines.H;
    x0 -= u;
    const int y = PositionRow(lines.slice, position);
    const int q = H >> 2, e = H >> 3;
    if (q < 1 || e < 1)
        return 0;
    int cut = 0;
    bool cutMade = false;
    TProjection p = ProjectColumnsOf(runs, x0, lines.top, right, lines.bottom, P);
    // A barline the search starts from lies in the unit the window was moved left by: the window starts
    // after its columns (cutting before it would leave no window); a barline further on cuts it.
    if (p.length > 0 && p.maximum > H - 3) {
        int k = FindPeakIndex(P, p.maximum, 4, p.length);
        if (k <= u) {
            while (k < p.length && P[k] > H - 3)
                ++k;
            x0 += k;
            p = ProjectColumnsOf(runs, x0, lines.top, right, lines.bottom, P);
        }
    }
    if (p.length > 0 && p.maximum > H - 3) {
        cut = x0 - 2 + FindPeakIndex(P, p.maximum, 4, p.length);
        if (cut > 0) {
            right = cut;
            cutMade = true;
        }
    }
    p = ProjectColumnsOf(runs, x0, y - q, right, y + q, P);
    if (p.length <= 0)
        return 0;
    const int k = FindPeakIndex(P, p.maximum, e, p.length);
    int i = k;
    while (i > 0 && P[i - 1] >= p.mean)
        --i;
    int left = x0 + i;
    right = left + (H >> 1) + e;
    if (cutMade)
        right = std::min(right, cut);
    p = ProjectColumnsOf(runs, left, y - e, right, y + e, P);
    if (p.length <= e || p.minimum + 1 >= p.mean || p.maximum - 1 <= p.mean)
        return 0;
    const int t = (p.minimum + 2 * p.mean) / 3;
    // Inside the bowl only its thin upper and lower strokes cross these rows (with a staff line there, about
    // the threshold): the bowl's right side must follow within as many columns again.
    int stop = e;
    while (stop < std::min(p.length, 2 * e) && P[stop] <= t)
        ++stop;
    if (stop == std::min(p.length, 2 * e))
        return 0;
    while (stop < p.length && P[stop] > t)
        ++stop;
    right = left + stop;
    const int width = right - left;
    if (width < (H >> 4) || width > (H >> 2) + (H >> 3))
        return 0;
    p = ProjectColumnsOf(runs, left, y - q, right, y + q, P);
    if (p.maximum <= q)
        return 0;
    const int mid = (left + right) / 2;
    const auto longStroke = [&](int top, int bottom) {
        const int L = bottom - top;
        if (L < (H >> 2) || mid <= left)
            return false;
        const TProjection s = ProjectColumnsOf(runs, left, top, mid, bottom, P);
        return s.maximum >= L / 2 + L / 4;
    };
    // Below a flat low on the stave the rows reach past the bottom line: a note's stem down from its head is
    // no flat.
    if (longStroke(y + q, std::max(int(lines.bottom), y + q + (H >> 2))) || longStroke(lines.top, y - (H >> 1)))
        return 0;
    TRect16 box;
    const int score = ScoreFlatSign(runs, left, y - q, right, y + q, box, y, H, P);
    if (score > 0)
        entry = box;
    return score;
}
