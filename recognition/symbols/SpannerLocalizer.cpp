/*
 * Drives the search for arcs, hairpins, endings and tuplets over a page and hands what is left to
 * the page result. Run takes the staves in turn: SelectStave copies the stave's context into
 * m_context, on which the measuring helpers depend, ScanStaveRegion turns long black runs into
 * one-row seeds, and TrySeed offers them to the finders. Finds from all staves gather in shared
 * lists, so RemovePairedArcs and CompleteTuplets run after the last stave. CommitAll comes after
 * Run and filters once more before adding anything. Clear empties the lists, while Run itself
 * begins by forgetting only the stave.
 */
#include "recognition/symbols/SpannerLocalizer.h"

#include "host/PaletteModeHold.h"
#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/PedalBracket.h"

#include <algorithm>
#include <cmath>

CSpannerLocalizer::CSpannerLocalizer(const CRunLengthImage& runs, CPageLocalizer* localizer)
    : m_runs(runs), m_localizer(localizer)
{
    m_context.Clear();
}

// m_buffers and m_bitmap stay set until the next Run replaces them.
void CSpannerLocalizer::Clear()
{
    m_arcs.clear();
    m_endings.clear();
    m_tuplets.clear();
    m_pageWords = nullptr;
    forgetStave();
}

// With m_context empty, contextOf can answer only from the localizer's stores, and lineDistance
// and lineThickness fall to 0.
void CSpannerLocalizer::forgetStave()
{
    m_context = TStaveContext{};
    m_stave = -1;
    m_count = 0;
}

int CSpannerLocalizer::lineDistance() const
{
    return m_context.stave ? m_context.stave->lineDistance : 0;
}

int CSpannerLocalizer::lineThickness() const
{
    return m_context.stave ? m_context.stave->lineThickness : 0;
}

int CSpannerLocalizer::pageWidth() const
{
    return m_runs.GetInfo().width;
}

int CSpannerLocalizer::pageHeight() const
{
    return m_runs.GetInfo().height;
}

// The run bounds matter on a white pixel too: s and e then enclose the gap, e exclusive, which
// lets callers jump over it.
bool CSpannerLocalizer::ink(int x, int y, int& s, int& e) const
{
    return m_runs.FindRunInRow(x, y, s, e) == 0;
}

bool CSpannerLocalizer::inkInColumn(int x, int y, int& s, int& e) const
{
    return m_runs.FindRunInColumn(x, y, s, e) == 0;
}

// The current stave answers with m_context itself, so that pointer shows another stave after the
// next SelectStave; others come from the stem stores. Null means no usable stave.
const TStaveContext* CSpannerLocalizer::contextOf(int stave) const
{
    if (stave == m_stave && m_context.stave)
        return &m_context;
    const CLocStemStore* store = m_localizer ? m_localizer->FindStemStore(stave) : nullptr;
    return store && store->Context().stave ? &store->Context() : nullptr;
}

// The checks all come before the first assignment, so on failure the earlier selection stays in
// force.
bool CSpannerLocalizer::SelectStave(int s, int count)
{
    if (!m_localizer)
        return false;
    const TStaveContext& context = m_localizer->GetStemStore(s).Context();
    if (!context.setup || !context.stave || context.stave->ValidSliceCount() < 1)
        return false;
    m_context = context;
    if (!m_context.workBuffers)
        m_context.workBuffers = m_buffers;
    m_stave = s;
    m_count = count;
    return true;
}

void CSpannerLocalizer::Run(int staveCount, std::int16_t* const* buffers, const BITMAPINFOHEADER* bitmap,
                            bool tuplets)
{
    m_buffers = buffers;
    m_bitmap = bitmap;
    m_tupletsOn = tuplets;
    // The current stave's context points into the page's stave block: the last page's is gone, and the
    // searches before the stave scan (the beamed groups' numbers) must not find it.
    forgetStave();
    const int n = std::clamp(staveCount, 0, kMaxStaves);
    m_count = n;
    if (m_tupletsOn)
        FindBeamTuplets();
    for (int s = 0; s < n; ++s) {
        if (!SelectStave(s, n))
            continue;
        const TStaveRecord& record = *m_context.stave;
        const int x0 = record.left, x1 = record.right;
        const TStaveContext* above = s > 0 ? contextOf(s - 1) : nullptr;
        const TStaveContext* below = s < n - 1 ? contextOf(s + 1) : nullptr;
        // The region reaches two stave heights out, or to the midpoint between neighbours: lines
        // at 400 and 600 meet at 500. In both directions the splitFlags tested are those of the
        // lower stave of the pair, and a nonzero value keeps the full reach.
        int top = std::max(StaveTopLineY(m_context, x0) - 2 * m_context.height, 0);
        if (s > 0 && record.splitFlags == 0 && above)
            top = (StaveBottomLineY(*above, x0) + StaveTopLineY(m_context, x0)) / 2;
        int bottom = std::min(StaveBottomLineY(m_context, x0) + 2 * m_context.height, pageHeight());
        if (below && below->stave->splitFlags == 0)
            bottom = (StaveBottomLineY(m_context, x0) + StaveTopLineY(*below, x0)) / 2;
        ScanStaveRegion(x0, top, x1, bottom);
    }
    RemovePairedArcs();
    if (m_tupletsOn)
        CompleteTuplets();
}

// Scans the clamped region twice, downward and then upward; the downward pass alone also feeds
// endings and tuplets.
void CSpannerLocalizer::ScanStaveRegion(int x0, int top, int x1, int bottom)
{
    x0 = std::clamp(x0, 0, pageWidth());
    x1 = std::clamp(x1, x0, pageWidth());
    top = std::clamp(top, 0, pageHeight());
    bottom = std::clamp(bottom, top, pageHeight());
    if (x1 <= x0 || bottom <= top)
        return;
    std::vector<std::int16_t> counts(std::size_t(bottom - top) + 1, 0);
    TRect16 region;
    SetRect16(region, x0, top, x1, bottom);
    int minimum = 0, maximum = 0, mean = 0;
    m_runs.ProjectRows(region, minimum, maximum, mean, counts.data());
    auto scanRow = [&](int y, bool fromTop) {
        // A row with no more than b() black pixels in total cannot hold a run longer than b(), so
        // it is skipped unread.
        if (counts[std::size_t(y - top)] <= b())
            return;
        int s = 0, e = 0;
        for (int x = x0; x < x1; x = e) {
            const bool black = ink(x, y, s, e);
            if (e <= x)
                break;
            if (black && e - s > b()) {
                if (fromTop)
                    m_reach = b() / 2;
                TrySeed(TRect32{s, y, e, y}, fromTop);
            }
        }
    };
    for (int y = top; y < bottom; ++y)
        scanRow(y, true);
    for (int y = bottom - 1; y > top; --y)
        scanRow(y, false);
}

bool CSpannerLocalizer::TrySeed(const TRect32& seed, bool fromTop)
{
    const int y = seed.top;
    TStaveSlice slice;
    slice.x = (seed.left + seed.right) / 2;
    GetStaveSliceAtX(slice, *m_context.stave);
    // Seeds on a staff line are dropped: a lineThickness() of 20 gives (4 + 2) / 2 = 3 rows either
    // side.
    const int tolerance = (lineThickness() / 5 + 2) / 2;
    for (int l = 0; l < std::min(TStaveRecord::ValidLineCount(slice), 5); ++l)
        if (std::abs(y - slice.lineY[l]) <= tolerance)
            return true;
    // A seed touching the core of an arc already found is skipped, or the arc's other rows could
    // yield it again.
    for (const auto& arc : m_arcs)
        if (y >= arc->core.top && y <= arc->core.bottom && seed.left <= arc->core.right && seed.right >= arc->core.left)
            return true;
    // An ending does not use the seed up.
    if (fromTop) {
        FindEnding(seed);
        if (m_tupletsOn)
            TryTupletSeed(seed);
    }
    // The hairpin finders get a copy, so TryArc still sees the seed as it was scanned.
    TRect32 s = seed;
    if (!FindCrescendo(s) && !FindDecrescendo(s))
        TryArc(seed, fromTop);
    return true;
}

// Drops arcs of opposite orientation whose ends nearly meet, and the arcs over the first stave
// that isMarked picks out, along with later opposite ones lying above them and between their ends.
// Hairpins are left alone.
bool CSpannerLocalizer::RemovePairedArcs()
{
    bool removed = false;
    const TStaveContext* first = contextOf(0);
    auto isMarked = [&](const CArcheInfo& a) {
        return a.stave == 0 && a.orientation == 1 && first && a.core.bottom < StaveTopLineY(*first, a.core.left);
    };
    std::size_t i = 0;
    while (i < m_arcs.size()) {
        if (m_arcs[i]->IsHairpin()) {
            ++i;
            continue;
        }
        bool marked = isMarked(*m_arcs[i]);
        for (std::size_t j = i + 1; j < m_arcs.size() && i < m_arcs.size();) {
            const CArcheInfo& a = *m_arcs[i];
            const CArcheInfo& other = *m_arcs[j];
            if (other.IsHairpin() || other.orientation == a.orientation) {
                ++j;
                continue;
            }
            if (marked) {
                if (other.core.bottom < a.core.bottom && other.core.left > a.leftEnd.x &&
                    other.core.right < a.rightEnd.x) {
                    m_arcs.erase(m_arcs.begin() + std::ptrdiff_t(j));
                    removed = true;
                    continue;
                }
                ++j;
                continue;
            }
            if (ArcheDistance(a.leftEnd, other.leftEnd) < 10 ||
                ArcheDistance(a.rightEnd, other.rightEnd) < 10) {
                // A closed outline is not a slur: both go, and the walk goes on with the next arc as A.
                m_arcs.erase(m_arcs.begin() + std::ptrdiff_t(j));
                // j was erased first because it is the higher index; i still names the same arc.
                m_arcs.erase(m_arcs.begin() + std::ptrdiff_t(i));
                removed = true;
                ++i;
                j = std::max(j, i + 1);
                if (i < m_arcs.size())
                    marked = isMarked(*m_arcs[i]);
                continue;
            }
            ++j;
        }
        if (i >= m_arcs.size())
            break;
        if (marked) {
            // i is not advanced, since the next arc has moved into this place.
            m_arcs.erase(m_arcs.begin() + std::ptrdiff_t(i));
            removed = true;
            continue;
        }
        ++i;
    }
    return removed;
}

// True means the line is covered by a stored pedal: one already hit, one widened to take it in, or
// a new one.
bool CSpannerLocalizer::AddPedalLine(const TRect32& rect, int stave)
{
    if (m_localizer && m_localizer->longPedals.IsHit(rect))
        return true;
    const TStaveContext* context = contextOf(stave);
    if (!m_localizer || !context)
        return false;
    TPedalBracketTest test(m_runs, *context);
    if (!test.TestBox(rect))
        return false;
    CLocMgrLongPedal& pedals = m_localizer->longPedals;
    const TRect32& line = test.LineBox();
    for (int i = 0; i < pedals.Count(); ++i) {
        const TLongPedalRecord entry = pedals.At(i);
        // line is the box the test found, not rect, so it can meet an entry that rect missed.
        if (!Rect32Meets(entry.rect, line))
            continue;
        pedals.RemoveAt(i);
        std::vector<int> marks = entry.marks;
        for (int x : test.Junctions())
            if (std::find(marks.begin(), marks.end(), x) == marks.end())
                marks.push_back(x);
        // The old and new boxes become one: 100 to 300 and 280 to 500 give 100 to 500. Junctions
        // already among the entry's marks were not added again.
        const TRect32 joined{std::min(entry.rect.left, line.left), std::min(entry.rect.top, line.top),
                             std::max(entry.rect.right, line.right), std::max(entry.rect.bottom, line.bottom)};
        pedals.Add(stave, joined, marks);
        return true;
    }
    pedals.Add(stave, line, test.Junctions());
    return true;
}

// Of two hairpins of one kind covering half or more of each other's core, the smaller is left out; of two
// of equal size the first is kept.
bool CSpannerLocalizer::IsHairpinDuplicate(int index) const
{
    if (index < 0 || index >= int(m_arcs.size()))
        throw CLocExc_BadNum(index);
    const CArcheInfo& h = *m_arcs[std::size_t(index)];
    if (!h.IsHairpin())
        return false;
    auto area = [](const TRect32& r) { return double(r.right - r.left) * double(r.bottom - r.top); };
    for (int i = 0; i < int(m_arcs.size()); ++i) {
        const CArcheInfo& other = *m_arcs[std::size_t(i)];
        if (i == index || other.kind != h.kind)
            continue;
        const int w = std::min(h.core.right, other.core.right) - std::max(h.core.left, other.core.left);
        const int ht = std::min(h.core.bottom, other.core.bottom) - std::max(h.core.top, other.core.top);
        if (w <= 0 || ht <= 0)
            continue;
        const double common = double(w) * double(ht);
        const double mine = area(h.core), theirs = area(other.core);
        // Both cores must share at least half their area: 2000 and 1200 with 1000 in common pass,
        // and the one of 1200 is left out.
        if (mine > 2 * common || theirs > 2 * common)
            continue;
        if (mine < theirs || (mine == theirs && i < index))
            return true;
    }
    return false;
}

// index must be valid, as m_arcs is read here before IsHairpinDuplicate checks it. Hairpins are
// tested by core, other arcs by span.
bool CSpannerLocalizer::isCommittable(int index) const
{
    const CArcheInfo& arc = *m_arcs[std::size_t(index)];
    const TRect32& span = arc.IsHairpin() ? arc.core : arc.span;
    return !IsInsideTuplet(span) && !(m_localizer && m_localizer->IsInHeadZoneOrRest(span)) &&
           !IsHairpinDuplicate(index);
}

// The elements are made as the palette's insert tool makes them: the exclusive modes are off meanwhile.
void CSpannerLocalizer::commitArcsAndTuplets(CRecogPageResult& result, int slot)
{
    const CPaletteModeHold insert(kExclusivePaletteModes, kPaletteInsertMode);
    // The first pass commits with false; the second takes up only arcs still not committed and may
    // pass true.
    for (int i = 0; i < int(m_arcs.size()); ++i)
        if (isCommittable(i))
            m_arcs[std::size_t(i)]->Commit(result, slot, false);
    for (int i = 0; i < int(m_arcs.size()); ++i) {
        CArcheInfo& arc = *m_arcs[std::size_t(i)];
        const TRect32& span = arc.IsHairpin() ? arc.core : arc.span;
        if (arc.committed || (m_localizer && m_localizer->longPedals.IsHit(span)))
            continue;
        // An arc between a tie above and a tie below (a chord's ties) is a tie or nothing.
        bool above = false, below = false;
        for (const auto& other : m_arcs) {
            if (other.get() == &arc || other->kind != CArcheInfo::kTie || other->stave != arc.stave ||
                other->span.left > span.right || other->span.right < span.left)
                continue;
            above = above || other->core.top < arc.core.top;
            below = below || other->core.bottom > arc.core.bottom;
        }
        // Commit gets true unless ties lie on both sides; a tie counts only on the same stave and
        // where the spans meet horizontally.
        if (isCommittable(i))
            arc.Commit(result, slot, !(above && below));
    }
    for (int tag : {1, 2, 0})
        CommitTuplets(result, slot, tag);
}

// Endings go in last. Any guitars hit drops one here, where FindEnding also asked that the query
// box cover it, and a stave the result cannot select skips its endings.
void CSpannerLocalizer::CommitAll(CRecogPageResult& result, int slot)
{
    commitArcsAndTuplets(result, slot);
    for (const CEnding& ending : m_endings) {
        if (!result.SelectStave(slot, ending.stave))
            continue;
        TRect32 query = ending.rect;
        if (m_localizer && m_localizer->guitars.IsHit(query))
            continue;
        result.AddEnding(slot, ending.rect.left, ending.rect.top, ending.rect.right, ending.rect.bottom, ending.leftHook,
                         ending.rightHook, ending.numbers);
    }
}
