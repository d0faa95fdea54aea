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

namespace {

bool meetsClosed(const TRect32& a, const TRect32& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool isEmpty(const TRect32& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace

int CSpannerLocalizer::ReadTupletNumber(TRect32& number, const TRect32& box, const TStaveContext* context) const
{
    if (!m_bitmap || !context)
        return -1;
    const int value = TTupletNumberReader(m_runs, m_bitmap, *context).Read(number, box, false);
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

void CSpannerLocalizer::FindBeamTuplets()
{
    if (!m_localizer)
        return;
    const CLocMgrBeam& beams = m_localizer->beams;
    for (int g = 0; g < beams.BeamCount() && m_tuplets.size() < kMaxTuplets; ++g) {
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
        TRect32 number;
        int value = ReadTupletNumber(number, box, context);
        const int xm = (box.left + box.right) / 2;
        if (value < 0 && direction == 1 && box.top < StaveBottomLineY(*context, xm)) {
            const int y = StaveBottomLineY(*context, xm) + d / 2;
            value = ReadTupletNumber(number, {xl, y, xr, y + 2 * d}, context);
        } else if (value < 0 && direction != 1 && box.bottom > StaveTopLineY(*context, xm)) {
            const int y = StaveTopLineY(*context, xm) - d / 2;
            value = ReadTupletNumber(number, {xl, y - 2 * d, xr, y}, context);
        }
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
            if (value < 0)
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
        if (!touchesCompleteTuplet(tuplet.rect))
            KeepTuplet(tuplet);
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
        if (numbers ? meetsClosed(t.numberRect, o.numberRect) : meetsClosed(t.rect, o.rect))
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
