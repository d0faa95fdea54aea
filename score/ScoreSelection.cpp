/*
 * Keeps a selection as three lists, of hit areas, chunks and measures, and derives one from the
 * other. CollectChunks turns areas into their owners, CollectMeasures turns those chunks into
 * measures, and FillMeasureBlock widens the measures to a full block, so they build on each other
 * in that order. Areas are looked up in their pool again at each use, which filters out stale
 * ones. Chunks and measures are plain pointers that are neither owned nor checked, so they must be
 * cleared before their objects go away.
 */
#include "score/ScoreSelection.h"

#include "elements/DurationChunk.h"
#include "elements/HitAreaPool.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/MeasureChunk.h"
#include "score/SelectionRect.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <climits>

namespace {

constexpr std::uint32_t kStemTag = vl::makeTag("stem");

int systemIndexOf(const CMeasure* measure)
{
    // The -1 for a measure without a system, or below without a staff, is what FillMeasureBlock
    // tests for.
    return measure && measure->GetSystem() ? static_cast<int>(measure->GetSystem()->GetIndex()) : -1;
}

int staffIndexOf(const CMeasure* measure)
{
    return measure && measure->GetStaff() ? measure->GetStaff()->GetIndex() : -1;
}

} // namespace

void CScoreSelection::Clear()
{
    // The band and its corners survive a Clear.
    m_areas.clear();
    m_chunks.clear();
    m_measures.clear();
}

void CScoreSelection::AddArea(const CLayoutArea* area)
{
    // Unlike measures, areas aren't checked for duplicates.
    if (area && area->IsLive())
        m_areas.push_back({area->m_pool, area->m_index, area->m_owner});
}

void CScoreSelection::AddMeasure(CMeasure* measure)
{
    if (measure && std::find(m_measures.begin(), m_measures.end(), measure) == m_measures.end())
        m_measures.push_back(measure);
}

CLayoutArea* CScoreSelection::resolve(const AreaRef& ref) const
{
    CLayoutArea* area = ref.pool ? ref.pool->Get(ref.index) : nullptr;
    // The stored owner is compared by address and never dereferenced, so the test works even after
    // that chunk is gone.
    return area && area->m_owner == ref.owner ? area : nullptr;
}

void CScoreSelection::DropStaleAreas()
{
    // Until this runs, GetAreaCount and IsEmpty still count stale entries that GetAreas leaves
    // out.
    std::erase_if(m_areas, [this](const AreaRef& ref) { return resolve(ref) == nullptr; });
}

std::vector<CLayoutArea*> CScoreSelection::GetAreas() const
{
    std::vector<CLayoutArea*> areas;
    for (const AreaRef& ref : m_areas)
        if (CLayoutArea* area = resolve(ref))
            areas.push_back(area);
    return areas;
}

void CScoreSelection::SetBand(const CSelectionRect* band)
{
    m_band = band;
    // The corners aren't sorted: an anchor at (50, 40) and a current point at (10, 20) give a left
    // of 50 and a right of 10.
    if (band)
        m_bandCorners = {band->GetAnchor().deviceX, band->GetAnchor().deviceY, band->GetCurrent().deviceX,
                         band->GetCurrent().deviceY};
}

void CScoreSelection::CollectChunks(DWORD filterMode, UINT activeTool)
{
    // Chunks put in through AddChunk are lost here too. An owner with two areas that pass the
    // filter is listed twice.
    m_chunks.clear();
    for (CLayoutArea* area : GetAreas())
        if (area->m_owner && area->PassesFilter(filterMode & kFilterMask, activeTool, 0))
            m_chunks.push_back(area->m_owner);
}

void CScoreSelection::CollectMeasures()
{
    std::vector<CMeasure*> kept;
    // The old measures are set aside so that they neither mix with the new ones nor count as
    // duplicates in AddMeasure.
    kept.swap(m_measures);
    for (CChunk* chunk : m_chunks) {
        CMeasure* measure = nullptr;
        // A stem finds its measure through its vertical event; the measure chunks below are asked
        // directly.
        if (chunk->GetTag() == kStemTag) {
            if (auto* stem = dynamic_cast<CDurationChunk*>(chunk); stem && stem->GetVerticalEvent())
                measure = stem->GetVerticalEvent()->GetMeasure();
        } else if (chunk->IsMeasureChunk()) {
            // A spanner's piece stands for the spanner, not for a measure.
            const auto* element = static_cast<CMeasureChunk*>(chunk);
            if (!element->IsSpannerElement())
                measure = element->GetMeasure();
        }
        // A null measure is ignored, and several chunks of one measure add it once.
        AddMeasure(measure);
    }
    // A selection of elements outside measures keeps the measures it had.
    if (m_measures.empty())
        m_measures.swap(kept);
}

// Measures on staff 1, system 4 and on staff 3, system 2 span staves 1 to 3 and systems 2 to 4, so
// up to 9 measures end up selected.
void CScoreSelection::FillMeasureBlock(const CSystemManager& manager)
{
    int minSystem = INT_MAX, maxSystem = INT_MIN, minStaff = INT_MAX, maxStaff = INT_MIN;
    for (const CMeasure* measure : m_measures) {
        const int system = systemIndexOf(measure);
        const int staff = staffIndexOf(measure);
        minSystem = std::min(minSystem, system);
        maxSystem = std::max(maxSystem, system);
        minStaff = std::min(minStaff, staff);
        maxStaff = std::max(maxStaff, staff);
    }
    m_measures.clear();
    // An untouched INT_MAX means there were no measures. A single measure without a system or
    // staff pulls a minimum down to -1, and the selection then ends up empty.
    if (minSystem == INT_MAX || minSystem < 0 || minStaff < 0)
        return;
    for (int s = minStaff; s <= maxStaff; ++s) {
        const CStaff* staff = manager.GetStaff(s);
        if (!staff)
            continue;
        for (int k = minSystem; k <= maxSystem; ++k)
            if (CMeasure* measure = staff->GetMeasureAt(k)) {
                // No duplicate check is needed, since each pair of staff and system is visited
                // once. The new order is staff by staff, then by system.
                m_measures.push_back(measure);
                measure->Highlight();
            }
    }
}

// The result carries no chunks and no band. The order of the operands matters: {1, 2} against {2,
// 3} gives {1}.
CScoreSelection CScoreSelection::Difference(const CScoreSelection& other) const
{
    CScoreSelection result;
    for (const AreaRef& ref : m_areas)
        if (std::find(other.m_areas.begin(), other.m_areas.end(), ref) == other.m_areas.end())
            result.m_areas.push_back(ref);
    for (CMeasure* measure : m_measures)
        if (std::find(other.m_measures.begin(), other.m_measures.end(), measure) == other.m_measures.end())
            result.m_measures.push_back(measure);
    return result;
}

void CScoreSelection::SelectAll()
{
    for (CChunk* chunk : m_chunks)
        chunk->Select();
    for (CMeasure* measure : m_measures)
        measure->Select();
}

int CScoreSelection::GetCommonVoice() const
{
    if (m_chunks.empty())
        return -2;
    const int voice = m_chunks.front()->GetVoice();
    for (const CChunk* chunk : m_chunks)
        if (chunk->GetVoice() != voice)
            return -1;
    return voice;
}

CMeasure* CScoreSelection::GetFirstMeasure(int staffIndex) const
{
    CMeasure* best = nullptr;
    for (CMeasure* measure : m_measures) {
        const int staff = staffIndexOf(measure);
        if (staffIndex != -1 && staff != staffIndex)
            continue;
        // The staff outranks the system: with staffIndex -1, staff 0 in system 5 wins over staff 1
        // in system 2. On a tie the measure added first stays, and null is returned when nothing
        // matches.
        if (!best || staff < staffIndexOf(best) ||
            (staff == staffIndexOf(best) && systemIndexOf(measure) < systemIndexOf(best)))
            best = measure;
    }
    return best;
}

int CScoreSelection::GetMinSystemNumber() const
{
    // Without a measure in a system this stays INT_MAX while GetMaxSystemNumber gives -1, so a
    // loop from minimum to maximum does nothing.
    int result = INT_MAX;
    for (const CMeasure* measure : m_measures)
        if (measure->GetSystem())
            result = std::min(result, systemIndexOf(measure));
    return result;
}

int CScoreSelection::GetMaxSystemNumber() const
{
    int result = -1;
    for (const CMeasure* measure : m_measures)
        if (measure->GetSystem())
            result = std::max(result, systemIndexOf(measure));
    return result;
}

void CScoreSelection::Draw(ISelectionPainter& painter, bool show)
{
    // Chunks get no mark of their own; those added without an area don't show up here.
    for (CLayoutArea* area : GetAreas())
        painter.DrawAreaHighlight(area, show, true);
    for (CMeasure* measure : m_measures)
        painter.SetObjectHighlight(measure, show);
}
