#include "score/MeasureRefList.h"

#include "score/Measure.h"
#include "score/System.h"

#include <algorithm>

namespace {

std::uint32_t systemIndex(const CMeasure* measure)
{
    return measure->GetSystem() ? measure->GetSystem()->GetIndex() : CSystem::kNoIndex;
}

bool bySystem(const CMeasure* a, const CMeasure* b)
{
    return systemIndex(a) < systemIndex(b);
}

} // namespace

namespace vl {

bool MeasureRefList::add(CMeasure* measure)
{
    if (!measure || contains(measure))
        return false;
    m_measures.insert(std::upper_bound(m_measures.begin(), m_measures.end(), measure, bySystem), measure);
    return true;
}

bool MeasureRefList::remove(const CMeasure* measure)
{
    return std::erase(m_measures, measure) != 0;
}

bool MeasureRefList::contains(const CMeasure* measure) const
{
    return std::find(m_measures.begin(), m_measures.end(), measure) != m_measures.end();
}

void MeasureRefList::sort()
{
    std::stable_sort(m_measures.begin(), m_measures.end(), bySystem);
}

} // namespace vl
