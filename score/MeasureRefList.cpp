/*
 * Keeps measures in system order by binary search, and beside the list a set of the same pointers
 * that answers membership once the list is long. A non-empty set marks it as in use, so add and
 * remove must keep both in step. System indices can change while measures are listed, so a place
 * found by index is confirmed by pointer, and sort restores the order.
 */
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
    // The 17th measure fills the set with the whole list; later ones are entered singly. The set
    // stays in use when the list shrinks again, until it is empty.
    if (!m_members.empty())
        m_members.insert(measure);
    else if (m_measures.size() > kSearchedAlone)
        for (const CMeasure* listed : m_measures)
            m_members.insert(listed);
    return true;
}

bool MeasureRefList::remove(const CMeasure* measure)
{
    if (!contains(measure))
        return false;
    m_members.erase(measure);
    // The check above ensures indexOf finds the measure; otherwise it would return the list's size
    // and erase would get the end iterator.
    m_measures.erase(m_measures.begin() + static_cast<std::ptrdiff_t>(indexOf(measure)));
    return true;
}

bool MeasureRefList::contains(const CMeasure* measure) const
{
    if (!m_members.empty())
        return m_members.contains(measure);
    return std::find(m_measures.begin(), m_measures.end(), measure) != m_measures.end();
}

std::size_t MeasureRefList::indexOf(const CMeasure* measure) const
{
    const std::uint32_t index = systemIndex(measure);
    std::size_t low = 0, high = m_measures.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (systemIndex(m_measures[middle]) < index)
            low = middle + 1;
        else
            high = middle;
    }
    for (std::size_t i = low; i < m_measures.size() && systemIndex(m_measures[i]) == index; ++i)
        if (m_measures[i] == measure)
            return i;
    return static_cast<std::size_t>(std::find(m_measures.begin(), m_measures.end(), measure) - m_measures.begin());
}

void MeasureRefList::sort()
{
    std::stable_sort(m_measures.begin(), m_measures.end(), bySystem);
}

} // namespace vl
