// Tuplets in the spanner pass: numbers over or under beamed groups, which also keep arcs from being taken
// where they stand, and the commit of the tuplets found.
#include "recognition/symbols/SpannerLocalizer.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/TupletNumber.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

bool isEmpty(const TRect32& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// A number with its middle inside the stem's heads' box, or holding the middle of one of its heads.
bool numberOnHead(const TRect32& number, const CLocStem& stem)
{
    const int x = (number.left + number.right) / 2, y = (number.top + number.bottom) / 2;
    const TRect32& heads = stem.headBox;
    if (x >= heads.left && x <= heads.right && y >= heads.top && y <= heads.bottom)
        return true;
    // A head under a staff line reads with the line as a digit whose middle lies above the head.
    for (int h = 0; h < std::clamp(stem.headCount, 0, kMaxStemHeads); ++h) {
        const TRect32& head = stem.heads[h].rect;
        const int hx = (head.left + head.right) / 2, hy = (head.top + head.bottom) / 2;
        if (hx >= number.left && hx <= number.right && hy >= number.top && hy <= number.bottom)
            return true;
    }
    return false;
}

} // namespace

int CSpannerLocalizer::ReadTupletNumber(TRect32& number, const TRect32& box,
                                        const TStaveContext* context) const
{
    if (!m_bitmap || !context)
        return -1;
    TTupletNumberReader reader(m_runs, m_bitmap, *context);
    reader.SetPageWords(m_pageWords);
    int value = reader.Read(number, box, false);
    // Two groups' numbers set side by side (another voice's group, or the neighbour's) join into a number
    // no tuplet has, such as 33: the digit in the box's middle alone is this group's.
    if (value > 10)
        value = reader.Read(number, box, true);
    return value >= 2 && value <= 10 ? value : -1;
}

bool CSpannerLocalizer::IsInsideTuplet(const TRect32& r) const
{
    return std::any_of(m_tuplets.begin(), m_tuplets.end(), [&](const CTuplet& t) { return t.IsNear(r); });
}

bool CSpannerLocalizer::touchesCompleteTuplet(const TRect32& r) const
{
    return std::any_of(m_tuplets.begin(), m_tuplets.end(),
                       [&](const CTuplet& t) { return t.IsComplete() && t.Touches(r); });
}

// The rows above (or below) the stems of a group: those standing in the box's columns, else all.
void CSpannerLocalizer::BoxFromStems(TRect32& box, int group) const
{
    const CLocBeamPage& beam = m_localizer->beams.Beam(group);
    int insideTop = INT_MAX, insideBottom = INT_MIN, allTop = INT_MAX, allBottom = INT_MIN;
    int stave = 0, stem = 0, side = 0;
    for (int i = 0; i < beam.Count(); ++i) {
        const TRect32& r = beam.StemRecordAt(i).stem;
        allTop = std::min(allTop, r.top);
        allBottom = std::max(allBottom, r.bottom);
        if ((r.left >= box.left && r.left < box.right) || (r.right > box.left && r.right <= box.right)) {
            insideTop = std::min(insideTop, r.top);
            insideBottom = std::max(insideBottom, r.bottom);
        }
    }
    beam.GetStem(beam.Count() - 1, stave, stem, side);
    const TStaveContext* context = contextOf(stave);
    const int e = 2 * (context ? context->stave->lineDistance : 0);
    if (side == 1) {
        box.bottom = insideTop != INT_MAX ? insideTop : allTop;
        box.top = box.bottom - e;
    } else {
        box.top = insideBottom != INT_MIN ? insideBottom : allBottom;
        box.bottom = box.top + e;
    }
}

bool CSpannerLocalizer::NumberOnGroupHead(const TRect32& number, int group) const
{
    const CLocBeamPage& beam = m_localizer->beams.Beam(group);
    for (int i = 0; i < beam.Count(); ++i)
        if (numberOnHead(number, beam.StemRecordAt(i)))
            return true;
    return false;
}

bool CSpannerLocalizer::NumberOnStaveHead(const TRect32& number, int stave) const
{
    CLocStemStore* store = m_localizer ? m_localizer->FindStemStore(stave) : nullptr;
    for (int i = 0; store && i < store->Count(); ++i)
        if (numberOnHead(number, store->At(i)))
            return true;
    return false;
}

void CSpannerLocalizer::FindBeamTuplets()
{
    if (!m_localizer)
        return;
    const CLocMgrBeam& beams = m_localizer->beams;
    // Every group's number is looked for beside its beam first; a group without one comes again at the end
    // to look past the stave's edge and on its heads' side, where a number printed between two staves may
    // be the other stave's group's and is taken only when no group owns it.
    std::vector<std::pair<int, bool>> order;
    for (int g = 0; g < beams.BeamCount(); ++g)
        order.emplace_back(g, false);
    // The numbers kept here, each with its distance from its group's beam and the tuplet holding it: a
    // number that two groups read goes to the nearer beam.
    struct TClaim
    {
        TRect32 number;
        int gap;
        std::size_t tuplet;
    };
    std::vector<TClaim> claims;
    const auto claimOf = [&claims](const TRect32& number) {
        return std::find_if(claims.begin(), claims.end(),
                            [&](const TClaim& c) { return Rect32MeetsClosed(c.number, number); });
    };
    for (std::size_t k = 0; k < order.size() && m_tuplets.size() < kMaxTuplets; ++k) {
        const auto [g, again] = order[k];
        const CLocBeamPage& beam = beams.Beam(g);
        if (beam.Count() < 2)
            continue;
        int stave = 0, stem = 0, side = 0;
        beam.GetStem(0, stave, stem, side);
        const TStaveContext* context = contextOf(stave);
        if (!context || !context->stave)
            continue;
        const TStaveRecord& record = *context->stave;
        const int d = record.lineDistance, b = context->second.mean;
        const int lines = std::max(TStaveRecord::ValidLineCount(record.slices[0]), 1);
        int xf = INT_MAX, xe = INT_MIN;
        for (int i = 0; i < beam.Count(); ++i) {
            xf = std::min(xf, beam.StemRecordAt(i).stem.left);
            xe = std::max(xe, beam.StemRecordAt(i).stem.right);
        }
        const int q = (xe - xf) / 4, xl = xf + q, xr = xe - q;
        const TBeamGeometry& line = beam.geometry;
        // The beam's outer edges at its two ends (the other edge lies at y + thickness).
        const int lowest = std::max({line.leftY, line.rightY, line.leftY + line.thickness, line.rightY + line.thickness});
        const int highest = std::min({line.leftY, line.rightY, line.leftY + line.thickness, line.rightY + line.thickness});
        int direction = side == 1 ? 1 : 0;
        const int shift = record.lineThickness / lines;
        TRect32 box = direction == 1 ? TRect32{xl, lowest + shift, xr, lowest + 2 * d + shift}
                                     : TRect32{xl, highest - 2 * d - shift, xr, highest - shift};
        // How far a number lies from the beam, and whether a group with a beam as near or nearer holds it.
        const auto gapTo = [&line](const TRect32& r) {
            const int y = line.leftY + int(std::lround(((r.left + r.right) / 2 - line.left) * line.slope));
            const int top = std::min(y, y + line.thickness), bottom = std::max(y, y + line.thickness);
            return std::max({0, r.top - bottom, top - r.bottom});
        };
        const auto heldNearer = [&](const TRect32& r) {
            const auto c = claimOf(r);
            return c != claims.end() && c->gap <= gapTo(r);
        };
        TRect32 number;
        int value = again ? -1 : ReadTupletNumber(number, box, context);
        if (value >= 0 && heldNearer(number))
            value = -1;
        if (value < 0 && !again) {
            order.emplace_back(g, true);
            continue;
        }
        const int xm = (box.left + box.right) / 2;
        if (value < 0 && direction == 1 && box.top < StaveBottomLineY(*context, xm)) {
            const int y = StaveBottomLineY(*context, xm) + d / 2;
            value = ReadTupletNumber(number, {xl, y, xr, y + 2 * d}, context);
        } else if (value < 0 && direction != 1 && box.bottom > StaveTopLineY(*context, xm)) {
            const int y = StaveTopLineY(*context, xm) - d / 2;
            value = ReadTupletNumber(number, {xl, y - 2 * d, xr, y}, context);
        }
        if (value >= 0 && heldNearer(number))
            value = -1;
        if (value < 0) {
            const int inset = int(1.25 * context->first.mean);
            TRect32 stems{xl + inset, box.top, xr - inset, box.bottom};
            BoxFromStems(stems, g);
            const int least = int(1.5 * d), w = stems.right - stems.left;
            if (w < least) {
                stems.left -= (least - w) / 2;
                stems.right += (least - w) / 2;
            }
            value = ReadTupletNumber(number, stems, context);
            if (value < 0 || NumberOnGroupHead(number, g) || heldNearer(number))
                continue;
            box = stems;
            direction = direction == 0 ? 1 : 0;
        }
        CTuplet tuplet(m_localizer);
        tuplet.placement = direction == 1 ? 1 : -1;
        tuplet.SetStave(stave);
        const int start = line.left - (direction != 1 ? b / 2 : 0);
        const int end = line.right - (direction == 0 ? b / 2 : 0);
        tuplet.SetLeftHook({start, box.top, std::max(xl, start + 1), box.bottom});
        tuplet.SetRightHook({xr, box.top, std::max(end, xr + 1), box.bottom});
        tuplet.number = value;
        tuplet.numberRect = number;
        tuplet.tag = 2;
        const auto held = claimOf(number);
        if (held != claims.end()) {
            m_tuplets[held->tuplet] = tuplet;
            held->gap = gapTo(number);
        } else if (!touchesCompleteTuplet(tuplet.rect)) {
            const std::size_t kept = m_tuplets.size();
            KeepTuplet(tuplet);
            if (m_tuplets.size() > kept)
                claims.push_back({number, gapTo(number), kept});
        }
    }
}

bool CSpannerLocalizer::TryTupletSeed(const TRect32& seed)
{
    const int xm = (seed.left + seed.right) / 2;
    if (seed.top >= StaveTopLineY(m_context, xm) && seed.top <= StaveBottomLineY(m_context, xm))
        return false;
    return FindBracketTuplet(seed);
}

// A line with a short hook at one or both ends and no stem crossing it between them. A line with hooks
// at both ends carries its number beside it; a line with one hook is half of a bracket broken by its
// number, joined with the other half when that was found before, else completed after the scan.
bool CSpannerLocalizer::FindBracketTuplet(TRect32 seed)
{
    const int b = this->b(), d = lineDistance();
    if (seed.right - seed.left < 1.5 * b || m_tuplets.size() >= kMaxTuplets)
        return false;
    RefineLineEnds(seed, false);
    const int x0 = seed.left, x1 = seed.right, y = seed.top, y1 = seed.bottom;
    const int edge = int(0.3 * b);
    int leftLength = 0, leftDirection = 0, rightLength = 0, rightDirection = 0;
    CTuplet::FindHookColumn(m_runs, x0, x0 + edge, y, leftLength, leftDirection);
    for (int x = x0 + edge; x < x1 - 0.3 * b; ++x) {
        int s = 0, e = 0;
        if (inkInColumn(x, y, s, e) && e - s > 0.6 * d)
            return false;
    }
    CTuplet::FindHookColumn(m_runs, int(x1 - 0.3 * b), x1, y, rightLength, rightDirection);
    const int longest = std::max(leftLength, rightLength);
    if (longest > 1.5 * d || longest < 9)
        return false;
    CTuplet tuplet(m_localizer);
    tuplet.SetSpannerLocalizer(this);
    if (leftLength > 2 * rightLength || rightLength > 2 * leftLength) {
        const bool left = leftLength > 2 * rightLength;
        tuplet.placement = left ? leftDirection : rightDirection;
        const TRect32 hook = tuplet.placement == 1 ? TRect32{x0, y - longest, x1, y} : TRect32{x0, y, x1, y + longest};
        if (left)
            tuplet.SetLeftHook(hook);
        else
            tuplet.SetRightHook(hook);
        tuplet.SetStave(ChooseArcStave(m_stave, tuplet.placement, x0, (y + y1) / 2));
        return keepHalfBracket(tuplet);
    }
    if (leftDirection != rightDirection)
        return false;
    tuplet.placement = leftDirection;
    const int mid = (x0 + x1) / 2, gap = lineThickness() / 5 + 2;
    const int top = tuplet.placement == -1 ? y : y - longest, bottom = tuplet.placement == -1 ? y1 + longest : y1;
    const TRect32 box = tuplet.placement == -1 ? TRect32{mid - b / 2, y + gap, mid + b / 2, bottom}
                                               : TRect32{mid - b / 2, top, mid + b / 2, y1 + gap};
    TRect32 number;
    const int value = ReadTupletNumber(number, box, &m_context);
    if (value < 0)
        return false;
    tuplet.SetLeftHook({x0, top, mid - b / 2, bottom});
    tuplet.SetRightHook({mid + b / 2, top, x1, bottom});
    if (touchesCompleteTuplet(tuplet.rect))
        return false;
    int stave = m_stave;
    if (tuplet.placement > 0 && StaveTopLineY(m_context, x0) > y)
        stave = m_stave - 1;
    else if (tuplet.placement < 0 && StaveBottomLineY(m_context, x0) < y1)
        stave = m_stave + 1;
    tuplet.SetStave(stave);
    tuplet.number = value;
    tuplet.numberRect = number;
    tuplet.tag = 1;
    KeepTuplet(tuplet);
    return true;
}

// A half bracket is dropped where a kept tuplet has it already, joins a kept half with the number
// between them, or is kept alone (it still keeps arcs from being taken there).
bool CSpannerLocalizer::keepHalfBracket(const CTuplet& half)
{
    for (CTuplet& kept : m_tuplets) {
        if (kept.Touches(half.rect))
            return false;
        int value = 0;
        if (kept.MergeWith(half, m_context, value)) {
            kept.number = value < 2 ? 3 : value;
            kept.tag = 1;
            return true;
        }
    }
    KeepTuplet(half);
    return true;
}

bool CSpannerLocalizer::FindTupletOverArc(const CArcheInfo& arc, const CTuplet& tuplet, bool& within) const
{
    for (const CTuplet& kept : m_tuplets) {
        if (!kept.IsComplete() || !kept.Touches(tuplet.rect))
            continue;
        within = arc.span.left >= kept.rect.left && arc.span.right <= kept.rect.right;
        return true;
    }
    within = false;
    return false;
}

// An arc with a number on its inner side, or in the middle of its span, is a tuplet's mark.
bool CSpannerLocalizer::IsTupletArc(const CArcheInfo& arc)
{
    const TStaveContext* context = contextOf(arc.stave);
    if (!context || !context->stave)
        return false;
    const int b = context->second.mean, d = context->stave->lineDistance;
    const TRect32 &core = arc.core, &span = arc.span;
    CTuplet tuplet(m_localizer);
    tuplet.SetSpannerLocalizer(this);
    tuplet.SetLeftHook({span.left - b, span.top, core.left, span.bottom});
    tuplet.SetRightHook({core.right, span.top, span.right + b, span.bottom});
    bool within = false;
    if (FindTupletOverArc(arc, tuplet, within))
        return within;
    tuplet.placement = arc.orientation == 0 ? -1 : 1;
    TRect32 box = arc.orientation == 0 ? TRect32{core.left, core.bottom, core.right, core.bottom + 2 * d}
                                       : TRect32{core.left, core.top - 2 * d, core.right, core.top};
    TRect32 number;
    int value = ReadTupletNumber(number, box, context);
    if (value < 0) {
        const int mid = (span.left + span.right) / 2, w = span.right - span.left, h = span.bottom - span.top;
        box = {mid - w / 8, span.top + h / 4, mid + w / 8, span.bottom - h / 4};
        value = ReadTupletNumber(number, box, context);
    }
    if (value < 0 || arc.stave < 0 || !m_localizer || arc.stave >= m_localizer->StemStoreCount() ||
        NumberOnStaveHead(number, arc.stave))
        return false;
    tuplet.SetStave(ChooseArcStave(arc.stave, tuplet.placement, box.left, (box.top + box.bottom) / 2));
    tuplet.number = value;
    tuplet.numberRect = number;
    tuplet.tag = 0;
    KeepTuplet(tuplet);
    return true;
}

// Brackets of which one hook was found are followed along their row, each with its own stave's scale; a
// bracket completed so is committed with the brackets.
void CSpannerLocalizer::CompleteTuplets()
{
    for (CTuplet& tuplet : m_tuplets) {
        if (tuplet.IsComplete() || !SelectStave(tuplet.stave, m_count))
            continue;
        tuplet.CompleteBracket(m_runs, m_context);
        if (tuplet.IsComplete())
            tuplet.tag = 1;
    }
}

void CSpannerLocalizer::KeepTuplet(const CTuplet& tuplet)
{
    if (m_tuplets.size() < kMaxTuplets)
        m_tuplets.push_back(tuplet);
}

// Of tuplets on one stave and side whose numbers (or, without a number box, rectangles) meet, brackets go
// first, then beamed groups, then slur-shaped marks; among equals the first.
bool CSpannerLocalizer::IsDuplicateTuplet(int i) const
{
    if (i < 0 || i >= int(m_tuplets.size()))
        throw CLocExc_BadNum(i);
    const CTuplet& t = m_tuplets[std::size_t(i)];
    for (int j = 0; j < int(m_tuplets.size()); ++j) {
        const CTuplet& o = m_tuplets[std::size_t(j)];
        if (j == i || (t.tag == 2 && o.tag == 0) || (t.tag == 1 && o.tag != 1) || (o.tag == t.tag && j > i))
            continue;
        if (o.stave != t.stave || o.placement != t.placement)
            continue;
        const bool numbers = !isEmpty(t.numberRect) && !isEmpty(o.numberRect);
        if (numbers ? Rect32MeetsClosed(t.numberRect, o.numberRect) : Rect32MeetsClosed(t.rect, o.rect))
            return true;
    }
    return false;
}

void CSpannerLocalizer::CommitTuplets(CRecogPageResult& result, int slot, int tag)
{
    for (int i = 0; i < int(m_tuplets.size()); ++i) {
        const CTuplet& t = m_tuplets[std::size_t(i)];
        if (!t.IsComplete() || t.tag != tag || IsDuplicateTuplet(i))
            continue;
        if (m_localizer && m_localizer->longPedals.IsHit(t.rect))
            continue;
        t.Commit(result, slot);
    }
}
