// The arc finders and hairpin detectors of the spanner pass: a seed is taken as the top (or bottom) of an
// arc whose legs are traced down (or up), or as a piece of one line of a hairpin that is followed to the
// tip, where the other line leaves.
#include "recognition/symbols/SpannerLocalizer.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/PageLocalizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A noisy page gives thousands of seeds: the kept records are held to this many.
constexpr std::size_t kMaxArcs = 2000;

// The two lines of a hairpin are of about the same length.
bool balanced(double a, double b, int space)
{
    // The allowed difference is 40% of the shorter line, but never less than `space`. With a space
    // of 10, lengths 100 and 130 pass (30 against 40), 100 and 145 do not, and 10 and 20 pass only
    // through the floor of 10.
    return std::abs(a - b) <= std::max(double(space), 0.4 * std::min(a, b));
}

} // namespace

// Stores a copy on the heap, so pointers to kept records stay good while the vector grows. False
// means only that the list is full.
bool CSpannerLocalizer::Keep(const CArcheInfo& arc)
{
    if (m_arcs.size() >= kMaxArcs)
        return false;
    m_arcs.push_back(std::make_unique<CArcheInfo>(arc));
    return true;
}

// Sorts a seed by where its bottom lies. Between the outer stave lines it goes to the stave
// finders, which test its thinness themselves; elsewhere that test is made here. The seed is taken
// by value, so the caller's rectangle never changes.
bool CSpannerLocalizer::TryArc(TRect32 seed, bool fromTop)
{
    if (IsInsideTuplet(seed))
        return false;
    const int xm = (seed.left + seed.right) / 2;
    if (seed.bottom >= StaveTopLineY(m_context, xm) && seed.bottom <= StaveBottomLineY(m_context, xm)) {
        TRect32 query = seed;
        if (m_localizer && m_localizer->FindClefAt(query))
            return false;
        return fromTop ? FindStaveArcFromTop(seed) : FindStaveArcFromBottom(seed);
    }
    if (!IsThinRun(seed.left, seed.top, seed.right))
        return false;
    return fromTop ? FindArcFromTop(seed) : FindArcFromBottom(seed);
}

// Each column thicker than 0.8 of `c()` adds its share of the width, and more than 40% makes the
// run thick. Of 10 columns, three thick ones give 0.3 and pass, five give 0.5 and fail. Columns
// without ink count as thin, and so does an empty run.
bool CSpannerLocalizer::IsThinRun(int x0, int y, int x1) const
{
    if (x0 >= x1)
        return true;
    const int thick = int(0.8 * c());
    double score = 0;
    for (int x = x0; x < x1; ++x) {
        int s = 0, e = 0;
        if (inkInColumn(x, y, s, e) && e - s > thick) {
            score += 1.0 / (x1 - x0);
            if (score > 0.4)
                return false;
        }
    }
    return true;
}

// 0 when the legs make an arc, 1 for a flat shape, 2 when rejected otherwise; the seed's far edge (its
// bottom for an arc seen from its top) moves to where its thin columns end.
int CSpannerLocalizer::measureArc(TRect32& seed, TArchePoint& left, TArchePoint& right, int dy, bool moveRows) const
{
    const int x0 = seed.left, x1 = seed.right, y = seed.top;
    // A leg that got no further than the seed's own edge is put back on that edge. With `moveRows`
    // its row is reset too, so such a leg has no drop on the left; without it the traced row is
    // kept. Either way both ends now lie at or beyond the seed's edges, which the reach test below
    // relies on.
    if (moveRows) {
        if (x0 <= left.x)
            left = {x0, y};
        if (x1 - 1 >= right.x)
            right = {x1 - 1, seed.bottom};
    } else {
        left.x = std::min(left.x, x0);
        right.x = std::max(right.x, x1 - 1);
    }
    // Multiplying by `dy` makes the drop positive for either direction: with legs going up from
    // row 200 to row 180, (180 - 200) * -1 gives 20.
    const int hl = (left.y - y) * dy, hr = (right.y - y) * dy;
    // One leg that drops far enough is sufficient here, since a slur may have one nearly level
    // side.
    if (std::max(hl, hr) < 0.6 * c())
        return 1;
    // Beyond half the page width a single dropping leg is no longer enough: both must drop by at
    // least `c()`.
    if (right.x - left.x > pageWidth() / 2 && std::min(hl, hr) < c())
        return 2;
    // Adds what the legs gain on both sides. A seed over columns 100 to 140 with ends at 90 and
    // 155 gains 10 + 15 = 25, which must reach `m_reach`.
    if ((x0 - left.x) + (right.x - (x1 - 1)) < m_reach)
        return 2;
    bool found = false;
    // One pass comes from the left and one from the right, each stopping at its first column
    // thinner than `c()`, so thick columns at the edges do not set the core's height. The further
    // of the two results wins; if no column qualifies, the seed keeps its edge.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < x1 - x0; ++i) {
            int s = 0, e = 0;
            if (!inkInColumn(pass == 0 ? x0 + i : x1 - 1 - i, y, s, e) || e - s >= c())
                continue;
            if (dy > 0)
                seed.bottom = found ? std::max(seed.bottom, e) : e;
            else
                seed.top = found ? std::min(seed.top, s) : s;
            found = true;
            break;
        }
    }
    return 0;
}

CArcheInfo CSpannerLocalizer::makeArc(const TRect32& seed, TArchePoint left, TArchePoint right, int dy) const
{
    CArcheInfo arc(&m_runs, m_localizer);
    arc.core = seed;
    // Ends at nearly the same height make a tie; a difference of `c()` or more makes a slur.
    arc.kind = std::abs(left.y - right.y) >= c() ? CArcheInfo::kSlur : CArcheInfo::kTie;
    arc.leftEnd = left;
    arc.rightEnd = right;
    // 0 stands for legs going down from the core, 1 for legs going up. The later shape tests read
    // it to know which edge of the core is the outer one.
    arc.orientation = dy > 0 ? 0 : 1;
    // The span is brought up to date once both ends are set, as the pedal and solidity tests read
    // it.
    arc.UpdateSpanRect();
    arc.stave = m_stave;
    return arc;
}

bool CSpannerLocalizer::FindArcFromTop(TRect32 seed)
{
    TArchePoint left, right;
    if (!TraceLegDownLeft({seed.left, seed.top}, left, true) ||
        !TraceLegDownRight({seed.right - 1, seed.bottom}, right, true))
        return false;
    // This has to come before `makeArc`, because it corrects the ends and moves the seed's bottom,
    // and both go into the record.
    if (measureArc(seed, left, right, 1, true) != 0)
        return false;
    CArcheInfo arc = makeArc(seed, left, right, 1);
    arc.stave = ChooseArcStave(m_stave, -1, seed.left, (seed.top + seed.bottom) / 2);
    if (HasMatchingArc(arc) || arc.IsImplausible(m_context) || IsBlobArc(arc) || (m_tupletsOn && IsTupletArc(arc)))
        return false;
    return Keep(arc);
}

bool CSpannerLocalizer::FindArcFromBottom(TRect32 seed)
{
    TArchePoint left, right;
    if (!TraceLegUpLeft({seed.left, seed.top}, left, true) ||
        !TraceLegUpRight({seed.right - 1, seed.bottom}, right, true))
        return false;
    const int x0 = seed.left, x1 = seed.right;
    const int shape = measureArc(seed, left, right, -1, false);
    // Flatness is a result of its own here because a flat stroke still has a use, while for an arc
    // seen from its top it is just a rejection.
    if (shape == 1) {
        // A flat stroke: perhaps a pedal line, at least a line distance tall.
        TRect32 pedal{x0, std::min(left.y, right.y), x1 - 1, std::max(left.y, right.y)};
        if (pedal.bottom - pedal.top < lineDistance())
            pedal.top = pedal.bottom - lineDistance();
        // Shifts the box down as a whole so it keeps its height. With a bottom of 5 and a line
        // distance of 12 the top is -7, and the box becomes 0 to 12.
        if (pedal.top < 0) {
            pedal.bottom -= pedal.top;
            pedal.top = 0;
        }
        AddPedalLine(pedal, m_stave);
        return false;
    }
    if (shape != 0)
        return false;
    CArcheInfo arc = makeArc(seed, left, right, -1);
    arc.stave = ChooseArcStave(m_stave, 1, x0, (seed.top + seed.bottom) / 2);
    // The pedal test comes before the arc is compared with the kept ones, so a stroke taken as a
    // pedal line can't also be matched or stored as an arc.
    if (AddPedalLine(arc.span, arc.stave))
        return false;
    if (HasMatchingArc(arc) || arc.IsImplausible(m_context) || IsBlobArc(arc) || (m_tupletsOn && IsTupletArc(arc)))
        return false;
    return Keep(arc);
}

// Inside the stave the legs are followed by `TraceStaveLeg`, whose last two arguments are the
// horizontal and vertical direction. The arc stays with the current stave, as there is no gap
// between staves to divide.
bool CSpannerLocalizer::FindStaveArcFromTop(TRect32 seed)
{
    if (!IsThinRun(seed.left, seed.top, seed.right))
        return false;
    TArchePoint left, right;
    if (!TraceStaveLeg({seed.left, seed.top}, left, -1, 1) || !TraceStaveLeg({seed.right - 1, seed.bottom}, right, 1, 1))
        return false;
    if (measureArc(seed, left, right, 1, true) != 0)
        return false;
    const CArcheInfo arc = makeArc(seed, left, right, 1);
    // Merging goes first: a fragment may look solid by itself and still complete a kept arc. False
    // therefore also covers a piece that has just extended another record.
    if (MergeStaveArc(arc) || IsSolidStaveArc(arc))
        return false;
    return Keep(arc);
}

bool CSpannerLocalizer::FindStaveArcFromBottom(TRect32 seed)
{
    if (!IsThinRun(seed.left, seed.top, seed.right))
        return false;
    TArchePoint left, right;
    if (!TraceStaveLeg({seed.left, seed.top}, left, -1, -1) ||
        !TraceStaveLeg({seed.right - 1, seed.bottom}, right, 1, -1))
        return false;
    if (measureArc(seed, left, right, -1, false) != 0)
        return false;
    const CArcheInfo arc = makeArc(seed, left, right, -1);
    if (MergeStaveArc(arc) || IsSolidStaveArc(arc))
        return false;
    return Keep(arc);
}

// Looks for a thick blob taken for an arc. Arcs that extend far enough on both sides are let
// through before any column is measured; only the rest are weighed.
bool CSpannerLocalizer::IsBlobArc(const CArcheInfo& arc) const
{
    const TRect32& k = arc.core;
    const TArchePoint &l = arc.leftEnd, &r = arc.rightEnd;
    if (r.x - k.left >= 2 * b() && k.right - l.x >= 2 * b())
        return false;
    if (r.x - k.right >= 3 && k.left - l.x >= 3)
        return false;
    const int w = k.right - k.left;
    if (w <= 0)
        return false;
    // Columns are probed from the outer edge of the curve: its top when the legs go down, its
    // bottom when they go up.
    const int row = arc.orientation == 0 ? k.top : k.bottom;
    double score = 0;
    for (int x = k.left; x < k.right; ++x) {
        int s = 0, e = 0;
        if (!inkInColumn(x, row, s, e) || e - s <= int(0.8 * c()))
            continue;
        // A column over `2 * c()` counts five times. In a core 20 wide, two such columns give 0.5
        // and settle it, while merely thick ones need nine (0.45).
        score += 1.0 / w;
        if (e - s > 2 * c())
            score += 4.0 / w;
        if (score > 0.4)
            return true;
    }
    return false;
}

bool CSpannerLocalizer::IsSolidStaveArc(const CArcheInfo& arc) const
{
    const TRect32 &k = arc.core, &p = arc.span;
    const TArchePoint &l = arc.leftEnd, &r = arc.rightEnd;
    if (p.right - p.left > 10 * b() && p.bottom - p.top <= 1.2 * c())
        return true;
    const int height = k.bottom - k.top;
    // Measured from the core's outer edge to the leg end furthest from it, so it includes the
    // core's own height.
    const int rise = arc.orientation == 0 ? std::max(l.y, r.y) - k.top : std::max(k.bottom - l.y, k.bottom - r.y);
    if (rise < 2 * height && r.x - l.x > 10 * b())
        return true;
    const int width = k.right - k.left;
    // True when the core takes more than half of the whole width, say 60 of 100 (60 > 40), and the
    // legs are nearly all ink.
    return width > (r.x - l.x) - width && arc.LegDensity() > 0.9;
}

// Moves an arc to the neighbouring stave when it lies in the gap towards it and clearly away from
// its own. `sign` 1 looks at the stave above, -1 at the one below.
int CSpannerLocalizer::ChooseArcStave(int s, int sign, int x, int y) const
{
    int chosen = s;
    const TStaveContext* above = s >= 1 ? contextOf(s - 1) : nullptr;
    const TStaveContext* below = s < m_count - 1 ? contextOf(s + 1) : nullptr;
    if (sign >= 1 && above && y < StaveTopLineY(m_context, x)) {
        const int a = StaveTopLineY(m_context, x) - y, other = y - StaveBottomLineY(*above, x);
        // The gap is split about one to four in favour of the neighbour. In a gap of 50, an arc 11
        // rows off its own stave moves (11 > 39 / 4 = 9), one 9 rows off stays (9 against 41 / 4 =
        // 10).
        if (a >= 1 && a > other / 4)
            chosen = s - 1;
    } else if (sign < 0 && below && y > StaveBottomLineY(m_context, x)) {
        const int a = y - StaveBottomLineY(m_context, x), other = StaveTopLineY(*below, x) - y;
        if (a > 0 && a > other / 4)
            chosen = s + 1;
    }
    return std::clamp(chosen, 0, std::max(m_count - 1, 0));
}

bool CSpannerLocalizer::HasMatchingArc(const CArcheInfo& arc)
{
    // Hairpins share this list, so they are skipped. The search ends at the first kept arc that
    // accepts the new one.
    for (const auto& kept : m_arcs)
        if (kept->IsArc() && arc.AbsorbInto(*kept))
            return true;
    return false;
}

// A stave arc cut by a head or a line into pieces: a piece that reaches beyond its core on one side only
// is joined to a kept arc whose end it meets, or whose core it runs into.
bool CSpannerLocalizer::MergeStaveArc(const CArcheInfo& n)
{
    if (HasMatchingArc(n))
        return true;
    const TRect32& k = n.core;
    // `k.right` is one past the last column, so a right end that never left the core already
    // differs by 1; hence the threshold of 2.
    const bool rightBeyond = std::abs(n.rightEnd.x - k.right) >= 2, leftBeyond = std::abs(n.leftEnd.x - k.left) >= 2;
    if (rightBeyond && leftBeyond)
        return false;
    const int ym = (k.top + k.bottom) / 2;
    int s = 0, e = 0, probe = 0;
    // Looks across the obstacle on the side where no leg was found: `probe` is the column just
    // past the run met there, and a kept core at that column is taken as the arc's continuation.
    if (rightBeyond) {
        m_runs.FindRunInRow(n.leftEnd.x - 1, ym, s, e);
        probe = s - 1;
    } else {
        m_runs.FindRunInRow(n.rightEnd.x, ym, s, e);
        probe = e;
    }
    const double reach = 1.5 * b();
    for (const auto& kept : m_arcs) {
        CArcheInfo& e2 = *kept;
        if (!e2.IsArc())
            continue;
        // The new piece lies to the left of the kept arc and meets its left end, so the kept arc
        // takes over the far end. The next case is the mirror image.
        if (std::abs(e2.leftEnd.y - n.rightEnd.y) < c() && std::abs(e2.leftEnd.x - n.rightEnd.x) <= reach) {
            e2.leftEnd = n.leftEnd;
        } else if (std::abs(e2.rightEnd.y - n.leftEnd.y) < c() && std::abs(e2.rightEnd.x - n.leftEnd.x) <= reach) {
            e2.rightEnd = n.rightEnd;
        } else if (probe >= e2.core.left && probe <= e2.core.right && ym >= e2.core.top && ym <= e2.core.bottom) {
            e2.core.left = std::min(e2.core.left, k.left);
            e2.core.right = std::max(e2.core.right, k.right);
            // The kept arc holds on to its own outer end and takes the piece's end on the other
            // side.
            if (e2.leftEnd.x <= n.leftEnd.x)
                e2.rightEnd = n.rightEnd;
            else
                e2.leftEnd = n.leftEnd;
        } else {
            continue;
        }
        e2.UpdateSpanRect();
        return true;
    }
    return false;
}

bool CSpannerLocalizer::assignHairpinStave(CArcheInfo& arc) const
{
    return arc.AssignStave(m_context, m_stave > 0 ? contextOf(m_stave - 1) : nullptr,
                           m_stave < m_count - 1 ? contextOf(m_stave + 1) : nullptr, m_stave, m_count);
}

// Takes the seed as the right part of the upper line, follows it left and down to the tip, then
// looks for the lower line leaving from there. On success the seed becomes the hairpin's core; on
// failure it is unchanged.
bool CSpannerLocalizer::FindCrescendo(TRect32& seed)
{
    const int x0 = seed.left, x1 = seed.right, y = seed.top, xm = (x0 + x1) / 2;
    if (y > StaveTopLineY(m_context, xm) && y < StaveBottomLineY(m_context, xm))
        return false;
    TArchePoint tip{x0, y};
    if (!TraceWedgeLineLeft(tip, {x1, y}))
        return false;
    if (tip.y - y < 1 || x1 - tip.x < 2 * b())
        return false;
    int ys = 0, ye = 0, s = 0, e = 0;
    if (!inkInColumn(tip.x, tip.y, ys, ye))
        return false;
    TArchePoint lowTip, lowEnd;
    bool found = false;
    // Tries each row of the ink at the tip as the start of the lower line and keeps the trace that
    // gets furthest right, since several rows may lead into the same stroke.
    for (int y2 = ys; y2 < ye && std::abs(tip.y - y2) <= 0.8 * c(); ++y2) {
        if (!ink(tip.x, y2, s, e))
            continue;
        TArchePoint p{e, y2};
        if (TraceWedgeLineRight({tip.x, y2}, p) && (!found || p.x > lowEnd.x)) {
            lowTip = {tip.x, y2};
            lowEnd = p;
            found = true;
        }
    }
    if (!found) {
        // The lines may not touch at the tip. For a long enough upper line the lower one is sought
        // two rows down, starting at most `b()` to the right; when that pixel is white, the second
        // `ink` call moves on to the run behind the gap.
        if (ye - tip.y >= 2 || x1 - tip.x <= 3 * b())
            return false;
        const int y2 = tip.y + 2;
        const bool black = ink(tip.x, y2, s, e);
        if (e > tip.x + b() || (!black && !ink(e, y2, s, e)))
            return false;
        TArchePoint p{e, y2};
        if (!TraceWedgeLineRight({s, y2}, p))
            return false;
        lowTip = {s, y2};
        lowEnd = p;
    }
    CArcheInfo arc(&m_runs, m_localizer);
    arc.kind = CArcheInfo::kCrescendo;
    arc.first[0] = tip;
    arc.first[1] = {x1, y};
    arc.firstLength = ArcheDistance(tip, {x1, y});
    arc.second[0] = lowTip;
    arc.second[1] = lowEnd;
    arc.secondLength = ArcheDistance(lowTip, lowEnd);
    // The opening is measured where both lines still exist: with ends at 300 and 280 it is taken
    // at 280. Too small an opening there means one thick line, not two.
    const int xr = std::min(x1, lowEnd.x);
    const int upper = arc.FirstLineY(xr), lower = arc.SecondLineY(xr);
    if (xr - tip.x < 2 * b() || lower - upper < 0.6 * lineThickness())
        return false;
    arc.core = {tip.x, upper, xr, lower};
    if (assignHairpinStave(arc))
        return false;
    if (!balanced(arc.firstLength, arc.secondLength, b()) || !arc.CheckWedgeFromRight(m_context))
        return false;
    Keep(arc);
    seed = arc.core;
    return true;
}

// The mirror of `FindCrescendo`: the seed's line is followed right and down to the tip, and the
// lower line is traced back to the left.
bool CSpannerLocalizer::FindDecrescendo(TRect32& seed)
{
    const int x0 = seed.left, x1 = seed.right, y = seed.top, xm = (x0 + x1) / 2;
    if (y > StaveTopLineY(m_context, xm) && y < StaveBottomLineY(m_context, xm))
        return false;
    TArchePoint tip{x1, y};
    if (!TraceWedgeLineRight({x0, y}, tip))
        return false;
    if (tip.y - y < 1 || tip.x - x0 < 2 * b())
        return false;
    int ys = 0, ye = 0, s = 0, e = 0;
    if (!inkInColumn(tip.x, tip.y, ys, ye))
        return false;
    TArchePoint lowTip, lowEnd;
    bool found = false;
    for (int y2 = ys; y2 < ye && std::abs(tip.y - y2) <= 0.8 * c(); ++y2) {
        if (!ink(tip.x, y2, s, e))
            continue;
        TArchePoint p{s, y2};
        if (TraceWedgeLineLeft(p, {e, y2}) && (!found || p.x < lowEnd.x)) {
            lowTip = {tip.x, y2};
            lowEnd = p;
            found = true;
        }
    }
    if (!found) {
        if (ye - tip.y >= 2)
            return false;
        const int y2 = tip.y + 2;
        const bool black = ink(tip.x, y2, s, e);
        // A white pixel here means the stroke ends further left, at `s - 1`, which exists only
        // when `s` is above 0.
        if (s < tip.x - b() || (!black && (s <= 0 || !ink(s - 1, y2, s, e))))
            return false;
        TArchePoint p{s, y2};
        if (!TraceWedgeLineLeft(p, {e, y2}))
            return false;
        lowTip = {e - 1, y2};
        lowEnd = p;
    }
    CArcheInfo arc(&m_runs, m_localizer);
    arc.kind = CArcheInfo::kDecrescendo;
    // The upper line is stored as `second` here, but as `first` in a crescendo. In both kinds,
    // index 0 is the left point of a line and index 1 the right one.
    arc.second[0] = {x0, y};
    arc.second[1] = tip;
    arc.secondLength = ArcheDistance({x0, y}, tip);
    arc.first[0] = lowEnd;
    arc.first[1] = lowTip;
    arc.firstLength = ArcheDistance(lowEnd, lowTip);
    const int xl = std::max(x0, lowEnd.x);
    const int upper = arc.SecondLineY(xl), lower = arc.FirstLineY(xl);
    if (tip.x - xl < 2 * b() || lower - upper < 0.6 * lineThickness())
        return false;
    arc.core = {xl, upper, tip.x, lower};
    if (assignHairpinStave(arc))
        return false;
    if (!balanced(arc.firstLength, arc.secondLength, b()) || !arc.CheckWedgeFromLeft(m_context))
        return false;
    // A hairpin of the same shape is not stored twice, but the seed still gets its core and the
    // result is still true.
    const bool seen = std::any_of(m_arcs.begin(), m_arcs.end(), [&](const auto& kept) { return kept->IsSameShape(arc); });
    if (!seen)
        Keep(arc);
    seed = arc.core;
    return true;
}
