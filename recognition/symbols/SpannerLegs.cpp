// The tracers of the spanner pass: hairpin lines, the legs of arcs outside and inside the staves, and the
// crossers that carry a leg over a head, a stem or a staff line. Every trace moves one row at a time and
// every crossing moves at least two rows, so all of them are loops bounded by the page height.
#include "recognition/symbols/SpannerLocalizer.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"

#include <cmath>
#include <cstdlib>

namespace {

// The stall rule of the hairpin lines: a row whose edges stay within t of where they stalled.
struct TWedgeStall
{
    int count = 0, originStart = 0, originEnd = 0;
    // False when the line has turned into a thin vertical stroke or stalled too long.
    bool step(int s, int e, int x0, int e0, int t, double limit)
    {
        if (std::abs(e0 - e) >= t && std::abs(x0 - s) >= t) {
            count = 0;
        } else if (count == 0) {
            originStart = x0;
            originEnd = e0;
            count = 1;
        } else if (std::abs(s - originStart) >= t && std::abs(e - originEnd) >= t) {
            count = 0;
        } else {
            ++count;
            const bool near = std::abs(s - originStart) < t && std::abs(e - originEnd) < t;
            if ((e - s < 2 * t && near) || count > limit)
                return false;
        }
        return true;
    }
};

// The stall rule of the legs: true when the leg has stood still (a stem) for more than `limit` rows.
struct TLegStall
{
    bool hasOrigin = false;
    int count = 0, originStart = 0, originEnd = 0;
    bool step(int s, int e, int ps, int pe, double limit)
    {
        if (std::abs(s - ps) >= 2 && std::abs(e - pe) >= 2)
            return false;
        if (!hasOrigin || (std::abs(s - originStart) >= 2 && std::abs(e - originEnd) >= 2)) {
            hasOrigin = true;
            originStart = ps;
            originEnd = pe;
            count = 1;
            return false;
        }
        return ++count > limit;
    }
    // Where the leg stood still: the origin's edge on the leg's side, the row where the stall began.
    TArchePoint origin(int dx, int dy, int y) const
    {
        return {dx < 0 ? originStart : originEnd - 1, y - count * dy};
    }
};

} // namespace

bool CSpannerLocalizer::TraceWedgeLineLeft(TArchePoint& p, TArchePoint q) const
{
    const int t = int(0.2 * b());
    int x0 = p.x, e0 = q.x, s = 0, e = 0;
    if (ink(p.x, p.y, s, e)) {
        x0 = s;
        e0 = e;
    }
    TWedgeStall stall;
    while (p.y + 1 < pageHeight()) {
        const int y = p.y + 1;
        if (!ink(x0, y, s, e)) {
            if (e - x0 >= t || !ink(e, y, s, e))
                break;
        } else if (s > 0) {
            int gs = 0, ge = 0, js = 0, je = 0;
            if (!ink(s - 1, y, gs, ge) && ge - gs < t && gs > 0 && ink(gs - 1, y, js, je))
                s = js;
        }
        if (e <= s || !stall.step(s, e, x0, e0, t, 0.6 * c()))
            return false;
        p = {s, y};
        x0 = s;
        e0 = e;
    }
    return p.y != q.y;
}

bool CSpannerLocalizer::TraceWedgeLineRight(TArchePoint a, TArchePoint& p) const
{
    const int t = int(0.2 * b());
    int x0 = a.x, e0 = p.x, s = 0, e = 0;
    TWedgeStall stall;
    while (p.y + 1 < pageHeight()) {
        const int y = p.y + 1;
        if (!ink(e0 - 1, y, s, e)) {
            if (e0 - s + 1 >= t || s <= 0 || !ink(s - 1, y, s, e))
                break;
        } else if (e < pageWidth()) {
            int gs = 0, ge = 0, js = 0, je = 0;
            if (!ink(e, y, gs, ge) && ge - gs < t && ge < pageWidth() && ink(ge, y, js, je))
                e = je;
        }
        if (e <= s || !stall.step(s, e, x0, e0, t, c() / 2.0))
            return false;
        p = {e - 1, y};
        x0 = s;
        e0 = e;
    }
    return p.y != a.y;
}

void CSpannerLocalizer::GetInterStaveBand(int x, int y, int& top, int& bottom) const
{
    const int m = int(0.1 * lineDistance());
    if (StaveBottomLineY(m_context, x) >= y) {
        bottom = StaveTopLineY(m_context, x) - m;
        const TStaveContext* above = m_stave > 0 ? contextOf(m_stave - 1) : nullptr;
        top = above ? StaveBottomLineY(*above, x) + m : 0;
    } else {
        top = StaveBottomLineY(m_context, x) + m;
        const TStaveContext* below = m_stave < m_count - 1 ? contextOf(m_stave + 1) : nullptr;
        bottom = below ? StaveTopLineY(*below, x) - m : pageHeight();
    }
}

bool CSpannerLocalizer::TraceLeg(TArchePoint start, TArchePoint& end, bool flag, int dx, int dy) const
{
    const double widening = dy > 0 ? 1.5 * b() : double(b());
    const int t5 = lineThickness() / 5;
    TArchePoint from = start;
    for (;;) {
        int bandTop = 0, bandBottom = 0;
        GetInterStaveBand(from.x, from.y, bandTop, bandBottom);
        const int limit = dy > 0 ? bandBottom : bandTop;
        int ps = 0, pe = 0, s = 0, e = 0;
        if (!ink(from.x, from.y, ps, pe))
            return from.x != start.x || from.y != start.y; // a resumed trace keeps the crossed point
        end = from;
        TLegStall stall;
        Cross cross = Cross::Fail;
        bool handed = false;
        for (int y = from.y; y >= 0 && y < pageHeight(); y += dy) {
            if (!ink(dx < 0 ? ps : pe - 1, y, s, e)) {
                const bool ended = dx < 0 ? e - ps >= 4 : pe - s >= 4;
                if (ended || !ink(dx < 0 ? e : s - 1, y, s, e))
                    return true;
            }
            if (e <= s)
                return true;
            if (y != from.y) {
                const int w = e - s, pw = pe - ps;
                const bool beyond = dy > 0 ? y > limit : y < limit;
                const bool atLimit = w > 3 * b() && (std::abs(limit - y) < t5 || beyond);
                const bool widens = (pw < widening || std::abs(limit - y) < 2) && w > 2 * pw;
                if (atLimit || widens) {
                    cross = crossJunction(ps, y - dy, end, start, flag, dx, dy, false);
                    handed = true;
                    break;
                }
            }
            if (stall.step(s, e, ps, pe, c() / 2.0)) {
                end = stall.origin(dx, dy, y);
                return true;
            }
            end = {dx < 0 ? s : e - 1, y};
            ps = s;
            pe = e;
        }
        if (!handed)
            return true;
        if (cross != Cross::Resume)
            return cross == Cross::Done;
        from = end;
    }
}

bool CSpannerLocalizer::TraceStaveLeg(TArchePoint start, TArchePoint& end, int dx, int dy) const
{
    int ps = 0, pe = 0, s = 0, e = 0;
    if (!ink(start.x, start.y, ps, pe))
        return false;
    end = start;
    TLegStall stall;
    for (int y = start.y; y >= 0 && y < pageHeight(); y += dy) {
        if (!ink(end.x, y, s, e))
            return true;
        if (y != start.y) {
            const int w = e - s, pw = pe - ps;
            const bool widens = dx > 0 && dy < 0 ? w >= 2 * pw : w > 2 * pw;
            if (widens)
                return crossJunction(ps, y - dy, end, start, false, dx, dy, true) == Cross::Done;
        }
        if (stall.step(s, e, ps, pe, c() / 2.0)) {
            end = stall.origin(dx, dy, y);
            return true;
        }
        end = {dx < 0 ? s : e - 1, y};
        ps = s;
        pe = e;
    }
    return true;
}

// Finds where the leg comes from above the junction (below it for legs going up), and carries the line
// from there through the leg's last thin run across the obstacle, as far as it stays on ink.
CSpannerLocalizer::Cross CSpannerLocalizer::crossJunction(int xs, int y, TArchePoint& end, TArchePoint start,
                                                          bool flag, int dx, int dy, bool stave) const
{
    int s = 0, e = 0;
    if (!ink(xs, y, s, e))
        return Cross::Fail;
    if (stave && !ink(xs, y + dy, s, e))
        return Cross::Fail;
    const int mid = (s + e) / 2;
    int xc = dx < 0 ? e - 1 : s, yc = 0;
    bool found = false;
    for (; dx < 0 ? xc >= mid : xc <= mid; xc += dx) {
        int cs = 0, ce = 0;
        if (!inkInColumn(xc, y, cs, ce))
            continue;
        if (dy > 0 ? cs < y : ce - 1 > y) {
            yc = dy > 0 ? cs : ce - 1;
            found = true;
            break;
        }
    }
    if (!found)
        return Cross::Fail;
    int rs = 0, re = 0;
    ink(xc, yc, rs, re);
    int u = (rs + re) / 2;
    int qs = 0, qe = 0;
    if (flag && (u - start.x) * dx < 0 && ink(start.x, yc, qs, qe))
        u = start.x;
    if (u == mid)
        return Cross::Fail;
    const int away = mid > u ? 1 : -1;
    const double slope = double(y - yc) / double(mid - u);
    TArchePoint kept{mid, y};
    for (int x = mid; x >= 0 && x < pageWidth(); x += away) {
        const int row = y + int(double(x - mid) * slope);
        int ks = 0, ke = 0;
        if (row < 0 || row >= pageHeight() || !ink(x, row, ks, ke) || ke <= ks)
            break;
        kept = {x, row};
    }
    if ((kept.y - y) * dy < 2 || std::abs(kept.x - mid) < 2)
        return Cross::Fail;
    end = kept;
    if (stave)
        return Cross::Done;
    int ks = 0, ke = 0;
    ink(kept.x, kept.y, ks, ke);
    return ke - ks >= b() ? Cross::Done : Cross::Resume;
}
