/*
 * Holds the geometry of one arc or wedge and the decisions taken on it before it becomes a page
 * element. Wedges are tested by walking columns of the page image between two fitted lines, then
 * given to a stave by the gap they lie in. Arcs are compared with one already kept, which may be
 * replaced or extended, and are refused by proportions and by the ink beside their core. Commit
 * hands the survivor to the page result for the stave chosen earlier, so that stave must be set
 * first.
 */
#include "recognition/symbols/ArcheInfo.h"

#include "platform/core/Geometry.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StemCopies.h"
#include "recognition/symbols/StemStore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

int StaveTopLineY(const TStaveContext& context, int x)
{
    return context.stave ? StaveTopAt(context, x) : 0;
}

// Without a stave the top counts as 0 and the result is context.height alone.
int StaveBottomLineY(const TStaveContext& context, int x)
{
    return StaveTopLineY(context, x) + context.height;
}

namespace {

// Extends the line past its two points, and a vertical one gives the second point's row instead of
// dividing by zero. Through (0, 10) and (20, 20), x = 10 gives 20 - 5 = 15.
int lineY(const TArchePoint (&line)[2], int x)
{
    if (line[0].x == line[1].x)
        return line[1].y;
    return line[1].y + int(double(line[0].y - line[1].y) / double(line[0].x - line[1].x) * double(x - line[1].x));
}

double areaInArcheInfo(const TRect32& r)
{
    return double(std::max(r.right - r.left, 0)) * double(std::max(r.bottom - r.top, 0));
}

double intersection(const TRect32& a, const TRect32& b)
{
    const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? double(w) * double(h) : 0.0;
}

double ratio(double part, double whole)
{
    return whole > 0 ? part / whole : 0.0;
}

int nearerRowDistance(int y, const TRect32& r)
{
    return std::min(std::abs(y - r.top), std::abs(y - r.bottom));
}

int fartherRowDistance(int y, const TRect32& r)
{
    return std::max(std::abs(y - r.top), std::abs(y - r.bottom));
}

RECT toRect(const TRect32& r)
{
    return RECT{r.left, r.top, r.right, r.bottom};
}

} // namespace

// The whole-object copy would also take the source's page image, so this object's own is put back
// afterwards; the localizer is copied.
void CArcheInfo::Assign(const CArcheInfo& source)
{
    const CRunLengthImage* page = m_page;
    *this = source;
    m_page = page;
}

int CArcheInfo::FirstLineY(int x) const
{
    return lineY(first, x);
}

int CArcheInfo::SecondLineY(int x) const
{
    return lineY(second, x);
}

// With orientation 0 the ends hang below the core, so the lower end sets the bottom; otherwise
// they stand above it and the higher end sets the top. Must be run again after an end or the core
// changes.
void CArcheInfo::UpdateSpanRect()
{
    span.left = leftEnd.x;
    span.right = rightEnd.x;
    if (orientation == 0) {
        span.top = core.top;
        span.bottom = std::max(leftEnd.y, rightEnd.y);
    } else {
        span.top = std::min(leftEnd.y, rightEnd.y);
        span.bottom = core.bottom;
    }
}

bool CArcheInfo::CheckWedgeFromRight(const TStaveContext& context) const
{
    return checkWedge(context, -1);
}

bool CArcheInfo::CheckWedgeFromLeft(const TStaveContext& context) const
{
    return checkWedge(context, 1);
}

// Walks from the open end toward the tip (direction -1: leftward, a crescendo): the middle of the wedge
// must be white between its two lines, with short streaks of ink (crossing stems) or of white reaching
// past the lines; then the two lines must stay apart almost to the tip.
bool CArcheInfo::checkWedge(const TStaveContext& context, int direction) const
{
    if (!m_page)
        return false;
    const int xl = core.left, xr = core.right;
    if (xr <= xl)
        return false;
    const int b = context.second.mean, c = context.third.mean;
    const bool isLong = 3.0 * b < double(xr - xl);
    const int from = direction < 0 ? xr : xl, to = direction < 0 ? xl : xr;
    bool hollow = false;
    int inkStreak = 0, gapStreak = 0, inkTotal = 0, gapTotal = 0;
    // One column past the far end, kept when no tip is met, so that the whole width then counts as
    // walked.
    int xs = to + direction;
    for (int x = from; direction < 0 ? x >= to : x <= to; x += direction) {
        const int y1 = upperY(x, direction), y2 = lowerY(x, direction), mid = (y1 + y2) / 2;
        int s = 0, e = 0;
        const bool ink = m_page->FindRunInColumn(x, mid, s, e) == 0;
        // Near the tip the lines close in and ink in the middle is normal. Only a long wedge
        // already seen hollow may stop here; otherwise the column counts as an ink streak.
        const bool tip = isLong && hollow && double(y2 - y1) <= 2.0 / 3.0 * c;
        if (tip && ink) {
            xs = x;
            break;
        }
        if (ink) {
            gapTotal += gapStreak;
            gapStreak = 0;
            if (++inkStreak > b)
                return false;
        } else {
            inkTotal += inkStreak;
            inkStreak = 0;
            if (s >= y1 - c / 2 && e <= y2 + c / 2) {
                hollow = true;
            } else if (++gapStreak > b) {
                return false;
            }
        }
    }
    const int walked = direction < 0 ? xr - xs : xs - xl;
    if (walked <= 0)
        return false;
    // Stray columns are measured against the columns walked, including streaks still open at the
    // end. Over 100 columns, 40 strays pass leftward but fail rightward.
    const double limit = direction < 0 ? 0.45 : 0.25;
    if (double(inkTotal + gapTotal + inkStreak + gapStreak) / double(walked) > limit)
        return false;
    // Goes on from the stop to where the two lines meet. The part left over must be small: for a
    // crescendo 80 wide, lines meeting 20 columns before the left edge just pass.
    while ((direction < 0 ? xs >= xl : xs <= xr) && lowerY(xs, direction) > upperY(xs, direction))
        xs += direction;
    const double open = direction < 0 ? double(xs - xl) : double(xr - xs);
    return open / double(xr - xl) <= (direction < 0 ? 0.25 : 0.35);
}

// A wedge must lie strictly inside one gap, with a tenth of the line distance kept free at either
// stave. The nearer stave gets it and a tie goes to the lower one in both branches, so a gap gives
// the same answer from either side. With the gap 100..140 and a core of 110..126, the centre 118
// is nearer the upper stave. Above the first stave and below the last there is no neighbour to
// compare.
bool CArcheInfo::AssignStave(const TStaveContext& context, const TStaveContext* above, const TStaveContext* below,
                             int s, int n)
{
    const int x = (core.left + core.right) / 2;
    const int m = int(0.1 * (context.stave ? context.stave->lineDistance : 0));
    const double centre = (core.top + core.bottom) / 2.0;
    if (StaveBottomLineY(context, x) >= core.bottom) {
        if (s > 0) {
            if (!above)
                return true;
            const int p = StaveBottomLineY(*above, x) + m, q = StaveTopLineY(context, x) - m;
            if (core.top > p && core.bottom < q) {
                stave = centre - p < q - centre ? s - 1 : s;
                return false;
            }
            return true;
        }
        if (core.bottom < StaveTopLineY(context, x) - m) {
            stave = 0;
            return false;
        }
        return true;
    }
    const int p = StaveBottomLineY(context, x) + m;
    if (s < n - 1) {
        if (!below)
            return true;
        const int q = StaveTopLineY(*below, x) - m;
        if (core.top > p && core.bottom < q) {
            stave = centre - p >= q - centre ? s + 1 : s;
            return false;
        }
        return true;
    }
    if (s == n - 1 && core.top > p) {
        stave = s;
        return false;
    }
    return true;
}

// The order matters: duplicates and arcs lacking a leg are settled first, so that only two full
// arcs reach the overlap and joining tests. True means the caller should not keep this arc
// separately, even when its data has just replaced the kept one's.
bool CArcheInfo::AbsorbInto(CArcheInfo& kept) const
{
    if (!Rect32MeetsClosed(span, kept.span))
        return false;
    if (leftEnd == kept.leftEnd || rightEnd == kept.rightEnd)
        return true;
    if (std::abs(leftEnd.x - core.left) < 2 || std::abs(rightEnd.x - core.right) < 2)
        return true;
    if (std::abs(kept.leftEnd.x - kept.core.left) < 2 || std::abs(kept.rightEnd.x - kept.core.right) < 2) {
        kept.Assign(*this);
        return true;
    }
    if (orientation != kept.orientation) {
        const double common = intersection(span, kept.span);
        const double rKept = ratio(common, areaInArcheInfo(kept.span)),
                     rNew = ratio(common, areaInArcheInfo(span));
        // Arcs bending opposite ways over the same ink cannot both stay, and the larger span wins:
        // a common area of 600 is 0.75 of a kept 800 and 0.6 of a new 1000, so the new one
        // replaces it.
        if (std::max(rKept, rNew) > 0.5) {
            if (rKept > rNew)
                kept.Assign(*this);
            return true;
        }
    }
    const double keptHeight = kept.core.bottom - kept.core.top;
    // Pieces of one broken arc are joined when level and close. For a kept core 20 high, the
    // centres must differ by less than 4 and the gap be 1 to 5 columns.
    if (std::abs((core.top + core.bottom) / 2.0 - (kept.core.top + kept.core.bottom) / 2.0) >= 0.2 * keptHeight)
        return false;
    const int gapRight = core.left - kept.core.right;
    if (gapRight > 0 && gapRight < 0.3 * keptHeight) {
        kept.core.right = core.right;
        kept.rightEnd = rightEnd;
        kept.span.right = span.right;
        return true;
    }
    const int gapLeft = kept.core.left - core.right;
    if (gapLeft > 0 && gapLeft < 0.3 * keptHeight) {
        kept.core.left = core.left;
        kept.leftEnd = leftEnd;
        kept.UpdateSpanRect();
        return true;
    }
    return false;
}

// Widths are compared with b and heights with c, so the limits scale with the stave. The tests are
// independent reasons to refuse; the ink count, the costliest, comes last and only for cores wider
// than their two legs together.
bool CArcheInfo::IsImplausible(const TStaveContext& context) const
{
    const int b = context.second.mean, c = context.third.mean;
    const TRect32& k = core;
    const TArchePoint &l = leftEnd, &r = rightEnd;
    if (span.right - span.left > 10 * b && span.bottom - span.top <= 1.2 * c)
        return true;
    const bool leftBeyond = k.left - l.x >= 1, rightBeyond = r.x - k.right >= 1;
    // With one leg only, that leg must be steep enough: for b = 10, dx = 8 and dy = 5 fail at
    // 0.625, while dx = 12 and dy = 6 pass at 0.5. An end inside the core gives a negative dx and
    // is refused.
    if (!(leftBeyond && rightBeyond)) {
        const int dx = leftBeyond ? k.left - l.x : r.x - k.right;
        const int dy = leftBeyond ? nearerRowDistance(l.y, k) : nearerRowDistance(r.y, k);
        if (dx < 0)
            return true;
        if (dx > 0) {
            const double slope = double(dy) / double(dx);
            if ((dx < b && slope < 0.75) || slope < 0.4)
                return true;
        }
    }
    if (r.x - k.right > 2 * b && fartherRowDistance(r.y, k) < c)
        return true;
    if (k.left - l.x > 2 * b && fartherRowDistance(l.y, k) < c)
        return true;
    if (k.right - k.left > 3 * b && (r.x - k.right) + (k.left - l.x) < b)
        return true;
    if (m_localizer) {
        TRect32 query = k;
        if (m_localizer->guitars.IsHit(query))
            return true;
    }
    const int width = k.right - k.left;
    if (width <= (r.x - l.x) - width)
        return false;
    return LegDensity() > 0.9;
}

// An empty window, or no page, counts as fully inked, so a missing leg pushes toward refusal: the
// other leg must then stay at 0.8 or less for the mean not to pass 0.9.
double CArcheInfo::LegDensity() const
{
    auto density = [this](int x0, int x1, int y0, int y1) {
        const double size = double(x1 - x0) * double(y1 - y0);
        if (size < 1 || !m_page)
            return 1.0;
        TRect16 window;
        SetRect16(window, x0, y0, x1, y1);
        std::vector<std::int16_t> counts(std::size_t(x1 - x0) + 1, 0);
        int minimum = 0, maximum = 0, mean = 0;
        m_page->ProjectColumns(window, minimum, maximum, mean, counts.data());
        double ink = 0;
        for (int i = 0; i < x1 - x0; ++i)
            ink += counts[std::size_t(i)];
        return ink / size;
    };
    const double left = density(leftEnd.x, core.left, std::min(leftEnd.y, core.top), std::max(leftEnd.y, core.bottom));
    const double right =
        density(core.right, rightEnd.x, std::min(rightEnd.y, core.top), std::max(rightEnd.y, core.bottom));
    return (left + right) / 2;
}

// Returns 1 on every path, so success is read from `committed`, which stays unchanged when the
// stave cannot be selected. An arc's kind is updated only if the page result accepted it.
int CArcheInfo::Commit(CRecogPageResult& result, int slot, bool allowSlur)
{
    if (!result.SelectStave(slot, stave))
        return 1;
    if (IsHairpin()) {
        result.AddHairpin(slot, core.left, core.top, core.right, core.bottom, kind == kCrescendo);
        committed = 1;
    } else if (IsArc()) {
        int made = kind;
        const bool done = result.AddSlurOrTie(slot, leftEnd.x, leftEnd.y, rightEnd.x, rightEnd.y, orientation != 0,
                                              toRect(core), toRect(span), allowSlur, made);
        if (done)
            kind = made;
        committed = done ? 1 : 0;
    }
    return 1;
}

// Ends, span and orientation are not compared.
bool CArcheInfo::IsSameShape(const CArcheInfo& other) const
{
    return core.left == other.core.left && core.top == other.core.top && core.right == other.core.right &&
           core.bottom == other.core.bottom && kind == other.kind && stave == other.stave;
}
