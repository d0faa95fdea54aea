/*
 * Finds open oval heads in a blob of ink by cutting it into equal horizontal bands, fitting each
 * band to its ink and testing the ring inside. FindStemlessHeads runs the search: PrepareBlob must
 * load the stave first, then TryHead fits a band with PrepareBand and judges it with ClassifyHead,
 * and a hit in a band leads to a search beside it. The measuring methods hand results on through
 * members, so their order counts: crossing bar before ring, position and row runs, position before
 * ledger lines. Found heads last until the next blob, while the mean head size carries on across
 * blobs.
 */
#include "recognition/symbols/WholeHeads.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/symbols/PixelRun.h"
#include "recognition/symbols/ShapeMoments.h"
#include "recognition/symbols/SignProfiles.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The length is that of the run at the pixel whatever its colour, so callers have to look at black
// before they take it for ink.
int TWholeHeadFinder::columnRunLength(int x, int y, bool& black) const
{
    const TPixelRun r = TPixelRun::InColumn(m_runs, x, y);
    black = r.black;
    return r.length();
}

bool TWholeHeadFinder::PrepareBlob(const TRect16& blob, int stave)
{
    if (stave < 0 || stave >= kMaxStaves)
        return false;
    m_stave = m_block.records[stave];
    const int ld = m_stave.lineDistance;
    // A stave whose lines have no distance, or too few slices to place a head, holds no head.
    if (ld <= 0 || TStaveRecord::ValidLineCount(m_stave.slices[0]) < 5)
        return false;
    // Truncated: with a line distance of 20, a blob 60 rows tall gives 60 / 18 = 3 bands, and one
    // under 18 rows gives none, which FindStemlessHeads turns down.
    m_bands = int((blob.bottom - blob.top) / (0.9 * ld));
    return true;
}

bool TWholeHeadFinder::FindStemlessHeads(TRect16& blob, int stave)
{
    // Reset before any test, so that a refused blob does not leave the heads of the one before it
    // on show.
    m_found = 0;
    if (!PrepareBlob(blob, stave) || blob.right <= blob.left)
        return false;
    const int x0 = blob.left, x1 = blob.right;
    int y = blob.top;
    // Rows white over the whole width are passed, so that the first band starts at ink. In a blob
    // with no ink y reaches the bottom, the band height becomes 0 and no band is tried.
    while (y < blob.bottom) {
        const TPixelRun r = TPixelRun::InRow(m_runs, x0, y);
        if (r.black || r.start > x0 || r.end < x1)
            break;
        ++y;
    }
    if (m_bands <= 0)
        return false;
    const int bandHeight = (blob.bottom - y) / m_bands;
    std::vector<std::int16_t> profile(std::size_t(std::max(x1 - x0, 1)));
    for (int i = 0; i < m_bands && bandHeight > 0; ++i) {
        TRect16 band;
        SetRect16(band, x0, y + i * bandHeight, x1, y + (i + 1) * bandHeight);
        bool found = TryHead(band);
        if (!found && x1 - x0 > 2) {
            // TryHead has trimmed the band in place, so it is set up afresh. The second try starts
            // just right of the column with the smallest profile value, the leftmost among equals,
            // which parts the head from something joined to its left.
            SetRect16(band, x0, y + i * bandHeight, x1, y + (i + 1) * bandHeight);
            const TProjection p = ProjectColumnsOf(m_runs, x0, band.top, x1, band.bottom, profile.data());
            int k = 0;
            for (int j = 1; j < p.length; ++j)
                if (profile[std::size_t(j)] < profile[std::size_t(k)])
                    k = j;
            band.left = std::int16_t(x0 + k + 1);
            found = band.left < band.right && TryHead(band);
        }
        if (found)
            TryHeadAround(band);
    }
    return m_found > 0;
}

// The band is an in-out value: it comes back fitted to the ink even when the head is refused. Once
// kMaxBlobHeads heads are stored, a further one still returns true but is not kept.
bool TWholeHeadFinder::TryHead(TRect16& band)
{
    if (!PrepareBand(band) || !ClassifyHead(band))
        return false;
    if (m_found < kMaxBlobHeads) {
        m_heads[m_found] = band;
        m_positions[m_found] = m_position;
        ++m_found;
    }
    return true;
}

// Looks for heads one staff step away, half a band up or down, on either side of a found one. For
// a band at columns 100 to 130 and rows 40 to 60, the first try is columns 70 to 100 at rows 50 to
// 70, then the band itself slid left by 21 to columns 79 to 109. A ring met again at a position
// already stored is refused by ClassifyHead.
bool TWholeHeadFinder::TryHeadAround(const TRect16& band)
{
    const int x0 = band.left, x1 = band.right, y0 = band.top, y1 = band.bottom;
    const int w = x1 - x0, d = (y1 - y0) / 2;
    const int shift = int(0.7 * w);
    const auto attempt = [&](int l, int r, int dy, int slide) {
        TRect16 b;
        SetRect16(b, l, y0 + dy, r, y1 + dy);
        if (TryHead(b))
            return true;
        SetRect16(b, x0 + slide, y0 + dy, x1 + slide, y1 + dy);
        return TryHead(b);
    };
    attempt(2 * x0 - x1, x0, d, -shift);
    attempt(x1, 2 * x1 - x0, d, shift);
    // The upper left side is tried only after a head was found at the upper right; the two lower
    // tries run whatever their outcome.
    if (!attempt(x1, 2 * x1 - x0, -d, shift))
        return false;
    return attempt(2 * x0 - x1, x0, -d, -shift);
}

bool TWholeHeadFinder::PrepareBand(TRect16& band)
{
    const double ld = m_stave.lineDistance;
    // A band too narrow for a head is widened to the right only, to the mean width of the heads
    // accepted so far, or to two line distances before there are any.
    if (band.right - band.left < 1.3 * ld)
        band.right = std::int16_t(m_meanCount > 0 ? band.left + int(m_meanWidth) : int(band.left + 2 * ld));
    // Each trim depends on the other's edges: the row trim measures white against the band's
    // width, and the column trim looks along the band's middle row. They are therefore repeated
    // after the columns change and after the band grows.
    TrimBandRows(band);
    TrimBandColumns(band);
    TrimBandRows(band);
    ExtendShortBand(band);
    TrimBandColumns(band);
    return band.bottom - band.top > 0.5 * ld && band.right - band.left > 0.5 * ld;
}

// Takes off rows at the top and then the bottom that are white from one side to beyond half the
// width, up to half the height at each end. In a band 30 wide a white run of 16 from the left edge
// is enough, one of 15 is not.
void TWholeHeadFinder::TrimBandRows(TRect16& band) const
{
    const int x0 = band.left, x1 = band.right;
    const int w = x1 - x0;
    const auto trim = [&](int h, auto rowOf) {
        int k = 0;
        for (int i = 0; i < h / 2; ++i) {
            const TPixelRun r = TPixelRun::InRow(m_runs, x0, rowOf(i));
            if (r.black || r.end - x0 <= w / 2)
                break;
            k = i + 1;
        }
        // The right side is looked at only when the left side gave no row to remove; the two
        // counts are not added.
        if (k == 0)
            for (int i = 0; i < h / 2; ++i) {
                const TPixelRun r = TPixelRun::InRow(m_runs, x1 - 1, rowOf(i));
                if (r.black || x1 - r.start <= w / 2)
                    break;
                k = i + 1;
            }
        return k;
    };
    int h = band.bottom - band.top;
    band.top = std::int16_t(band.top + trim(h, [&](int i) { return band.top + i; }));
    h = band.bottom - band.top;
    band.bottom = std::int16_t(band.bottom - trim(h, [&](int i) { return band.bottom - 1 - i; }));
}

// Moves both sides out along the ink of the middle row while its columns do not grow longer, then
// back in over white and over thin columns such as a staff line leaves. The rows stay as they are.
void TWholeHeadFinder::TrimBandColumns(TRect16& band) const
{
    const int ld = m_stave.lineDistance;
    const int ym = (band.top + band.bottom) / 2;
    const int t = std::max(2, int(0.1 * ld));
    const int thin = int(std::ceil(0.4 * ld));
    const int width = m_runs.GetInfo().width;
    int x0 = band.left, x1 = band.right;
    bool black = false;
    const auto run = [&](int x) { return columnRunLength(x, ym, black) * (black ? 1 : 0); };
    // Left edge outward while the columns stay no longer.
    int P = x1 - x0;
    for (int guard = 0; x0 > 0 && guard < 4 * ld; ++guard) {
        const int L = run(x0);
        if (!black || L > P)
            break;
        // Equal lengths go on only if the column after is shorter, so a staff line of even
        // thickness stops the walk instead of leading it away from the head.
        if (L == P) {
            const int next = run(x0 - 1);
            if (next >= P)
                break;
            P = next;
        } else {
            P = L;
        }
        --x0;
    }
    // The run is measured here only for the colour it sets; its length is dropped.
    while (x0 < x1 && (run(x0), !black))
        ++x0;
    while (x0 < x1) {
        const int L = run(x0);
        if (!black || L > thin)
            break;
        // A thin column is kept where the ring's wall starts to swell, that is, where two steps in
        // a row each grow by more than t. With a line distance of 20, t is 2 and thin is 8:
        // lengths 3, 6, 9 stop the trim, lengths 3, 4, 9 do not.
        const int a = run(x0 + 1), b = run(x0 + 2);
        if (a > L + t && b > a + t)
            break;
        ++x0;
    }
    // Right edge outward.
    const int top = band.top, bottom = band.bottom;
    // Unlike on the left, lengths are cut to the band's rows, so ink joined above or below does
    // not count. A white run also yields a length, hence the tests of black.
    const auto clipped = [&](int x) {
        const TPixelRun r = TPixelRun::InColumn(m_runs, x, ym);
        black = r.black;
        return std::min(r.end, bottom) - std::max(r.start, top);
    };
    P = bottom - top;
    int c = 0;
    for (int guard = 0; x1 + 1 < width && guard < 4 * ld; ++guard) {
        const int L = clipped(x1 + 1);
        if (!black || L > P)
            break;
        if (L == P && L < 0.5 * ld) {
            ++c;
            // Up to three short columns of equal length pass as part of the head. The fourth shows
            // a line running on: x1 goes back by 4 and the increment after the loop returns 1,
            // which undoes the three steps taken.
            if (c > 3) {
                x1 -= c;
                break;
            }
            const int next = clipped(x1 + 2);
            if (next > P)
                break;
            ++x1;
            P = next;
        } else {
            ++x1;
            c = 0;
            P = L;
        }
    }
    ++x1;
    while (x1 > x0 + 1 && (run(x1), !black))
        --x1;
    while (x1 > x0) {
        const int L = run(x1);
        if (!black || L >= 0.4 * ld)
            break;
        const int a = run(x1 - 1), b = run(x1 - 2);
        if (a > L + t && b > a + t)
            break;
        --x1;
    }
    // When nothing is left between the sides, the band keeps the columns it came with.
    if (x1 > x0) {
        band.left = std::int16_t(x0);
        band.right = std::int16_t(x1);
    }
}

// Grows a band less than one line distance tall, as happens when its edge cut through the opening.
// It follows white rows only while their run is closed in by ink within the band's sides, so it
// cannot leak out of an open shape.
void TWholeHeadFinder::ExtendShortBand(TRect16& band) const
{
    const int ld = m_stave.lineDistance;
    const int height = m_runs.GetInfo().height;
    if ((band.bottom - band.top) / ld >= 1)
        return;
    const auto inside = [&](const TPixelRun& r) { return r.start > band.left && r.end < band.right; };
    int probe = (band.left + band.right) / 2;
    int added = 0;
    while (band.bottom < height) {
        const TPixelRun r = TPixelRun::InRow(m_runs, probe, band.bottom);
        if (r.black || !inside(r))
            break;
        ++band.bottom;
        ++added;
        probe = r.middle();
    }
    // Having crossed white, the band goes on down through the ring's lower wall, until a row is
    // white or its ink reaches a side of the band.
    if (added > 0) {
        probe = TPixelRun::InRow(m_runs, probe, band.bottom).middle();
        while (band.bottom + 1 < height) {
            const TPixelRun r = TPixelRun::InRow(m_runs, probe, band.bottom + 1);
            if (!r.black || !inside(r))
                break;
            ++band.bottom;
            probe = r.middle();
        }
    }
    if ((band.bottom - band.top) / ld >= 1)
        return;
    // Upward the walk crosses white only and stops at the first black row, without following the
    // wall.
    probe = (band.left + band.right) / 2;
    while (band.top > 0) {
        const TPixelRun r = TPixelRun::InRow(m_runs, probe, band.top);
        if (r.black || !inside(r))
            break;
        --band.top;
        probe = r.middle();
    }
}

// Looks for a line through the head, from the middle row outward to a quarter of the height. The
// first row black over the whole width decides: its neighbours are joined to it and their centre
// must lie no farther from the middle than from either edge. In rows 40 to 60, black rows 52 to 54
// give centre 53, 3 from the middle and 7 from the bottom: a bar. Rows 54 to 58 give centre 56, 6
// from the middle and 4 from the bottom: none.
int TWholeHeadFinder::FindCrossingBar(const TRect16& band)
{
    m_bar = false;
    const int ym = (band.top + band.bottom) / 2, h = band.bottom - band.top;
    const int xm = (band.left + band.right) / 2;
    const auto across = [&](int y) {
        const TPixelRun r = TPixelRun::InRow(m_runs, xm, y);
        return r.black && r.start <= band.left && r.end >= band.right;
    };
    for (int d = 0; d <= h / 4; ++d)
        for (const int y : {ym - d, ym + d}) {
            if (!across(y))
                continue;
            int a = y, b = y;
            while (a > band.top && across(a - 1))
                --a;
            while (b + 1 < band.bottom && across(b + 1))
                ++b;
            const int centre = (a + b) / 2;
            const int fromMiddle = std::abs(centre - ym);
            if (centre - band.top >= fromMiddle && band.bottom - centre >= fromMiddle) {
                m_bar = true;
                m_barRow = centre;
                return 1;
            }
            return 0;
        }
    return 0;
}

// Gives the widest white run through the middle column, and the mean over the rows in
// m_meanOpenWidth. The rows to measure come from the wall right of the middle, so each call
// replaces the mean of the last. The outputs left and right are written only when a white row is
// found.
int TWholeHeadFinder::MeasureOpeningWidth(const TRect16& rect, int& left, int& right)
{
    const int xm = (rect.left + rect.right) / 2, ym = (rect.top + rect.bottom) / 2;
    int spanTop = 0, spanBottom = 0;
    bool started = false;
    for (int x = xm; x < rect.right; ++x) {
        const TPixelRun r = TPixelRun::InColumn(m_runs, x, ym);
        if (!r.black)
            continue;
        if (!started) {
            spanTop = std::max(r.start, rect.top + 1);
            spanBottom = std::min(r.end, rect.bottom - 1);
            if (spanBottom <= spanTop) {
                spanTop = rect.top;
                spanBottom = rect.bottom;
            }
            started = true;
            continue;
        }
        // A run wholly inside the span means that the wall has begun to taper, so its full height
        // is already known.
        if (r.start > spanTop && r.end < spanBottom)
            break;
        spanTop = std::max(std::min(spanTop, r.start), int(rect.top));
        spanBottom = std::min(std::max(spanBottom, r.end), int(rect.bottom));
    }
    if (!started || spanBottom <= spanTop) {
        m_meanOpenWidth = 0;
        return 0;
    }
    int widest = 0, sum = 0, thinRows = 0;
    for (int y = spanTop; y < spanBottom; ++y) {
        const TPixelRun r = TPixelRun::InRow(m_runs, xm, y);
        if (r.black)
            continue;
        const int width = r.length();
        sum += width;
        // An opening with more than five rows whose left wall is under 5 pixels thick is refused
        // as a whole.
        if (TPixelRun::InRow(m_runs, r.start - 1, y).length() < 5)
            ++thinRows;
        if (width > widest) {
            widest = width;
            left = r.start;
            right = r.end;
        }
    }
    if (thinRows > 5) {
        m_meanOpenWidth = 0;
        return 0;
    }
    // Black rows add nothing to the sum but count in the divisor, so they pull the mean down.
    m_meanOpenWidth = double(sum) / (spanBottom - spanTop);
    return widest;
}

// Gives the tallest white column of the opening, and in rise the share of columns whose top is
// higher than that of the column to their left: 5 such columns out of 20 give 0.25. With ink at
// the middle, the measuring row moves down to the first white one; if there is none, both results
// are 0.
int TWholeHeadFinder::MeasureOpeningHeight(const TRect16& rect, int& top, int& bottom, double& rise) const
{
    const int xm = (rect.left + rect.right) / 2;
    int ym = (rect.top + rect.bottom) / 2;
    TPixelRun row = TPixelRun::InRow(m_runs, xm, ym);
    while (row.black) {
        if (++ym >= rect.bottom) {
            rise = 0;
            return 0;
        }
        row = TPixelRun::InRow(m_runs, xm, ym);
    }
    int tallest = 0, rises = 0;
    int previousTop = rect.top;
    const int from = std::max(row.start, int(rect.left)), to = std::min(row.end, int(rect.right));
    for (int x = from; x < to; ++x) {
        const TPixelRun c = TPixelRun::InColumn(m_runs, x, ym);
        const int t = std::max(c.start, int(rect.top)), b = std::min(c.end, int(rect.bottom));
        if (t < previousTop)
            ++rises;
        previousTop = t;
        if (b - t > tallest) {
            tallest = b - t;
            top = t;
            bottom = b;
        }
    }
    rise = to > from ? double(rises) / (to - from) : 0;
    return tallest;
}

int TWholeHeadFinder::MeasureRing(const TRect16& band)
{
    const int x0 = band.left, x1 = band.right, y0 = band.top, y1 = band.bottom;
    const int ld = m_stave.lineDistance;
    m_openWidth = m_openHeight = 0;
    m_rise = 0;
    int l = 0, r = 0, t = 0, b = 0;
    if (!m_bar) {
        m_openWidth = MeasureOpeningWidth(band, l, r);
        m_openHeight = MeasureOpeningHeight(band, t, b, m_rise);
        const int xm = (x0 + x1) / 2;
        // An opening that still shows just inside the top or bottom edge, closed at the sides and
        // over 0.4 of the width, means that the band cuts the ring. The width 65535 then fails the
        // limit in ClassifyHead.
        for (const int y : {y0 + 1, y1 - 1}) {
            const TPixelRun run = TPixelRun::InRow(m_runs, xm, y);
            if (!run.black && run.start > x0 && run.end < x1 && run.length() > 0.4 * (x1 - x0)) {
                m_openWidth = 65535;
                return 0;
            }
        }
        return 1;
    }
    // The thickest piece of bar accepted: 9 until lineThickness reaches 40, where 40 / 5 + 2 = 10
    // takes over.
    const int largest = std::max(9, m_stave.lineThickness / 5 + 2);
    const int xm = (x0 + x1) / 2;
    int limitL = x0, limitR = x1;
    bool upper = false, lower = false;
    int upperBottom = 0, lowerTop = 0;
    double riseU = 0, riseL = 0;
    const auto measurePart = [&](int pl, int pt, int pr, int pb, double& partRise) {
        TRect16 part;
        SetRect16(part, pl, pt, pr, pb);
        m_openWidth = std::max(m_openWidth, MeasureOpeningWidth(part, l, r));
        const int height = MeasureOpeningHeight(part, t, b, partRise);
        if (height < 0.3 * ld)
            partRise = 0;
        // A half with no opening, or one taller than 0.8 line distances, refuses the whole ring,
        // because the caller then leaves m_openHeight at 0.
        if (height == 0 || height > 0.8 * ld)
            return false;
        m_openHeight += height;
        return true;
    };
    // Columns are tried from the middle outward, right and left in turn (xm, xm - 1, xm + 1, xm -
    // 2), until both halves are measured or the right limit is reached.
    for (int k = 0; !(upper && lower); ++k) {
        const bool rightSide = k % 2 == 0;
        const int x = rightSide ? xm + k / 2 : xm - 1 - k / 2;
        if (rightSide && x >= limitR)
            break;
        if (x < limitL)
            continue;
        TPixelRun piece = TPixelRun::InColumn(m_runs, x, m_barRow);
        // Right of the middle a bar may have drifted off its row: the ink below the white is
        // tried, then the ink above. On the left such a column is passed over.
        if (rightSide && !piece.black) {
            piece = TPixelRun::InColumn(m_runs, x, piece.end);
            if (!piece.black)
                piece = TPixelRun::InColumn(m_runs, x, TPixelRun::InColumn(m_runs, x, m_barRow).start - 1);
        }
        if (!piece.black || piece.length() > largest || piece.start <= y0 || piece.end >= y1)
            continue;
        // The measuring methods probe the middle column of their rectangle, so the limits are made
        // even about x for the other half. With limits 100 and 130 and x at 112, the reach is 12
        // and the limits become 100 and 124, whose middle is 112.
        const auto narrow = [&] {
            const int reach = std::min(x - limitL, limitR - x);
            limitL = x - reach;
            limitR = x + reach;
        };
        if (!upper) {
            const TPixelRun above = TPixelRun::InColumn(m_runs, x, piece.start - 1);
            if (above.start >= y0) {
                if (!measurePart(limitL, above.start, limitR, piece.start, riseU)) {
                    m_openHeight = 0;
                    return 0;
                }
                upper = true;
                upperBottom = piece.start;
                narrow();
            }
        }
        if (!lower) {
            const TPixelRun below = TPixelRun::InColumn(m_runs, x, piece.end);
            if (below.end <= y1) {
                if (!measurePart(limitL, piece.end, limitR, below.end, riseL)) {
                    m_openHeight = 0;
                    return 0;
                }
                lower = true;
                lowerTop = piece.end;
                narrow();
            }
        }
    }
    // The bar's own rows are added, so that a ring on a line meets the same height limit as an
    // uncut one: halves of 7 and 6 with a bar of 3 give 16.
    if (upper && lower)
        m_openHeight += lowerTop - upperBottom;
    m_rise = std::max(riseU, riseL);
    return 1;
}

// Codes count staff steps upward, 128 on the bottom line and 136 on the top one. The result 0, for
// a slice without five lines, lies outside the range ClassifyHead accepts.
int TWholeHeadFinder::PositionCode(const TRect16& band) const
{
    TStaveSlice slice;
    slice.x = (band.left + band.right) / 2;
    GetStaveSliceAtX(slice, m_stave);
    if (TStaveRecord::ValidLineCount(slice) < 5)
        return 0;
    // The slice's own line distance, from the nearer outer line: the record's distance is the stave's
    // rounded mean, and a head on ledger lines multiplies its error by its steps from the stave.
    const double ld = (slice.lineY[4] - slice.lineY[0]) / 4.0;
    if (ld <= 0)
        return 0;
    const int yc = (band.top + band.bottom) / 2;
    const double q =
        yc < slice.lineY[0] ? 8 + (slice.lineY[0] - yc) / (ld / 2) : (slice.lineY[4] - yc) / (ld / 2);
    // Above the bottom line the step is rounded, below it truncated toward zero, and the parity
    // rule then settles it. With lines at 100 to 180, a barred head at 199 has q = -1.9 and code
    // 127, which becomes 126.
    int steps = int(q);
    if (q > 0 && q - steps > 0.5)
        ++steps;
    int code = 128 + steps;
    const auto near = [&](int k) { return std::abs(yc - slice.lineY[k]) < ld / 2; };
    // A head without a bar must sit in a space, an odd code, and one with a bar on a line, an even
    // code. With the same lines, an unbarred head at 143 rounds to 132; it lies between the lines
    // at 140 and 160, so k = 2 gives 131.
    if (!m_bar) {
        if ((steps & 1) == 0) {
            int k = -1;
            for (int i = 0; i < 4; ++i)
                if (yc > slice.lineY[i] && yc < slice.lineY[i + 1])
                    k = i;
            code = k >= 0 ? 135 - 2 * k : code - 1;
        }
    } else if (steps & 1) {
        int k = -1;
        for (int i = 0; i < 5 && k < 0; ++i)
            if (near(i))
                k = i;
        code = k >= 0 ? 136 - 2 * k : code - 1;
    }
    return code;
}

// Gives the largest number of ink runs on three rows of the band, or 9 when the middle row is not
// hollow. A ring shows two walls; ClassifyHead refuses 3 or more, so counting stops there.
int TWholeHeadFinder::CountRowRuns(const TRect16& band) const
{
    const int h = band.bottom - band.top;
    const int xm = (band.left + band.right) / 2;
    const int tall = int(0.2 * m_stave.lineDistance);
    int largest = 0;
    for (const int y : {band.top + h / 4, band.top + h / 2, band.top + 3 * h / 4}) {
        const bool middleRow = y == band.top + h / 2;
        int count = 0;
        int x = band.left;
        while (x < band.right && count < 3) {
            const TPixelRun r = TPixelRun::InRow(m_runs, x, y);
            // Taking at least x + 1 keeps the scan moving forward whatever run comes back.
            const int end = std::min(std::max(r.end, x + 1), int(band.right));
            if (r.black) {
                const int s = std::max(r.start, int(band.left));
                const int columnInk = TPixelRun::InColumn(m_runs, (s + end) / 2, y).length();
                const bool skip =
                    (end - s < 3 && columnInk <= tall) || (middleRow && m_bar && columnInk <= tall);
                if (!skip) {
                    // The inside of the ring must be white. A wall, a run from one side, may be thicker
                    // than half the opening (the music font's whole notes are) but must stop short of the
                    // middle column; ink clear of both sides must keep nearer to a side than to the middle.
                    if (middleRow) {
                        const bool fromLeft = s <= band.left, fromRight = end >= band.right;
                        const int inner = s > xm ? s : end;
                        const bool nine =
                            fromLeft != fromRight
                                ? s <= xm && end > xm
                                : !fromLeft &&
                                      std::abs(inner - xm) < std::min(inner - band.left, band.right - inner);
                        if (nine)
                            return 9;
                    }
                    ++count;
                }
            }
            x = end;
        }
        largest = std::max(largest, count);
    }
    return largest;
}

// Positions on or within the stave need no ledger lines and give 0. Elsewhere the search reaches
// half a line distance toward the stave and 0.3 away from it. It reads m_position, so PositionCode
// has to run first.
int TWholeHeadFinder::CountLedgerLines(const TRect16& band) const
{
    if (m_position >= 128 && m_position <= 136)
        return 0;
    const int ld = m_stave.lineDistance;
    const int w = band.right - band.left;
    TRect16 search = band;
    search.left = std::int16_t(band.left - w / 10);
    search.right = std::int16_t(band.right + w / 10);
    const int distance = m_position < 128 ? 128 - m_position : m_position - 136;
    if (m_position < 128) {
        search.top = std::int16_t(band.top - ld / 2);
        search.bottom = std::int16_t(band.bottom + int(0.3 * ld));
    } else {
        search.top = std::int16_t(band.top - int(0.3 * ld));
        search.bottom = std::int16_t(band.bottom + ld / 2);
    }
    // The search toward the stave stops short of its outer line, which is no ledger line.
    TStaveSlice slice;
    slice.x = (band.left + band.right) / 2;
    GetStaveSliceAtX(slice, m_stave);
    const int lines = TStaveRecord::ValidLineCount(slice);
    if (lines >= 2) {
        // The outer line is left out with the same margin on both sides: at thickness 4 the halo
        // is 3, so below a line at 180 the search starts at row 184, and above a line at 100 it
        // ends with row 96.
        const int halo = std::max(m_stave.lineThickness / 2, 1) + 1;
        if (m_position < 128)
            search.top = std::int16_t(std::max<int>(search.top, slice.lineY[lines - 1] + halo + 1));
        else
            search.bottom = std::int16_t(std::min<int>(search.bottom, slice.lineY[0] - halo));
    }
    // Ledger lines reach past the head on both sides: rows black at the widened edges. The band may be
    // narrower than the ring (its thin outer columns trimmed), so that the ring's walls reach those edges
    // too: a ledger line also crosses the middle column, which a wall's rows leave white.
    const int limit = std::min(distance / 2 + 2, 20);
    const int xm = (band.left + band.right) / 2;
    int count = 0;
    bool inLine = false;
    // Neighbouring rows that qualify form one line, so a thick ledger line counts once.
    for (int y = std::max<int>(search.top, 0); y < search.bottom && count < limit; ++y) {
        const TPixelRun a = TPixelRun::InRow(m_runs, search.left + 1, y),
                        b = TPixelRun::InRow(m_runs, search.right - 2, y);
        const bool line = a.black && b.black && a.length() >= w / 4 && b.length() >= w / 4 &&
                          TPixelRun::InRow(m_runs, xm, y).black;
        if (line && !inLine)
            ++count;
        inLine = line;
    }
    return count;
}

// The spaces next to the stave, 127 and 137, need no ledger line. Farther out the count must match
// exactly: 126 and 125 need one, 124 needs two.
bool TWholeHeadFinder::CheckLedgerLines(const TRect16& band) const
{
    if (m_position >= 127 && m_position <= 137)
        return true;
    const int found = CountLedgerLines(band);
    const int needed = m_position < 128 ? (128 - m_position) / 2 : (m_position - 136) / 2;
    return found > 0 && found == needed;
}

bool TWholeHeadFinder::ClassifyHead(const TRect16& band)
{
    const double ld = m_stave.lineDistance;
    FindCrossingBar(band);
    {
        std::vector<std::int16_t> rows(std::size_t(std::max(band.bottom - band.top, 1)));
        const TProjection p =
            ProjectRowsOf(m_runs, band.left, band.top + 1, band.right, band.bottom - 1, rows.data());
        // The outermost rows are left out, and an empty row among the rest shows ink in separate
        // pieces, which is no ring.
        if (p.length <= 0 || p.minimum == 0)
            return false;
    }
    // Its return value is not needed: a refusal shows as an opening width of 65535 or a height of
    // 0, and the limits below turn both down.
    MeasureRing(band);
    m_position = PositionCode(band);
    // One blob holds one head for each position, which also keeps overlapping bands and the search
    // around a head from storing the same ring twice.
    for (int i = 0; i < m_found; ++i)
        if (m_positions[i] == m_position)
            return false;
    const int width = band.right - band.left, height = band.bottom - band.top;
    m_runsCount = CountRowRuns(band);
    // The range runs from eleven steps below the bottom line to nine above the top one.
    if (m_position < 117 || m_position >= 146 || m_runsCount >= 3)
        return false;
    const auto between = [](double v, double lo, double hi) { return v > lo && v < hi; };
    if (!between(m_openHeight / ld, 0.49, 1.01))
        return false;
    // With a bar, the mean covers only the half measured last, so it is tested for uncut rings
    // alone.
    if (!m_bar && m_meanOpenWidth < 4)
        return false;
    if (m_rise >= 0.4 || !between(m_openWidth / ld, 0.24, 0.91))
        return false;
    // At a line distance of 20, an unbarred head must be 27 to 50 columns wide and 10 to 30 rows
    // tall; a bar lets the width start at 26.
    if (!between(width / ld, m_bar ? 1.29 : 1.32, 2.51) || !between(height / ld, 0.49, 1.51))
        return false;
    TShapeMoments moments(m_runs);
    moments.Compute(band.left, band.top, band.right, band.bottom);
    m_spread = moments.Spread();
    m_elongation = moments.Elongation();
    // A ring on a line spreads its ink less than one in a space, the line's ink lying along its middle row;
    // a thick-walled one (Gonville's) spreads it nearly as far.
    const double widestOnLine = 0.41;
    if (!m_bar) {
        // A head below or above one already found in the blob takes in the edge of the head it touches.
        const double widest = m_found > 0 ? 0.44 : 0.43;
        if (!between(m_spread, 0.31, widest) || !between(m_elongation, 0.02, 0.236))
            return false;
    } else if (!between(m_spread, 0.24, widestOnLine) ||
               // A rounder head (MuseScore's) on a line is as elongated as one between lines.
               !between(m_elongation, 0.06, 0.236)) {
        return false;
    }
    if (!CheckLedgerLines(band))
        return false;
    m_ledgers = CountLedgerLines(band);
    // Only accepted heads enter the mean, so refused bands do not distort the width that
    // PrepareBand falls back on.
    UpdateMeanSize(band);
    return true;
}

// The old mean weighs k parts and the new head one: a mean width of 30 over two heads and a new
// head of 36 give 20 + 12 = 32. The count goes up last, as both lines use its old value.
void TWholeHeadFinder::UpdateMeanSize(const TRect16& band)
{
    const double k = m_meanCount;
    m_meanHeight = m_meanHeight * k / (k + 1) + double(band.bottom - band.top) / (k + 1);
    m_meanWidth = m_meanWidth * k / (k + 1) + double(band.right - band.left) / (k + 1);
    ++m_meanCount;
}
