/*
 * Keeps two separate tables under an object's old id: one gives a single object, the other a list
 * of values sorted by position and searched by bisection. The object pointers are borrowed, so
 * clearing drops entries and deletes no object.
 */
#include "score/PasteAssociationsMap.h"

#include "score/ScoreObject.h"
#include "score/TypeTag.h"

#include <algorithm>

void CPasteAssociationsMap::Clear()
{
    m_objects.clear();
    m_positioned.clear();
}

CScoreObject* CPasteAssociationsMap::AddObject(std::uint32_t oldId, CScoreObject* object)
{
    // A second object for the same old id replaces the first.
    if (object && object->GetTag() != vl::makeTag("meas"))
        m_objects[oldId] = object;
    return object;
}

CScoreObject* CPasteAssociationsMap::FindObject(std::uint32_t oldId) const
{
    auto found = m_objects.find(oldId);
    return found != m_objects.end() ? found->second : nullptr;
}

void CPasteAssociationsMap::AddPositioned(std::uint32_t oldId, std::int32_t position, std::uintptr_t value)
{
    auto& list = m_positioned[oldId];
    auto at = std::upper_bound(list.begin(), list.end(), position,
                               [](std::int32_t p, const auto& entry) { return p < entry.first; });
    list.insert(at, {position, value});
}

std::uintptr_t CPasteAssociationsMap::FindAssociation(std::uint32_t oldId, std::int32_t position) const
{
    auto found = m_positioned.find(oldId);
    if (found == m_positioned.end())
        return 0;
    const auto& list = found->second;
    // With entries at 0 and 480, position 479 finds the first and 480 the second; -1 lies before
    // both and gives 0.
    auto after = std::upper_bound(list.begin(), list.end(), position,
                                  [](std::int32_t p, const auto& entry) { return p < entry.first; });
    return after == list.begin() ? 0 : std::prev(after)->second;
}
