#pragma once
// CPasteAssociationsMap: during one paste, what each pasted object's old id became. Objects that refer
// to others by id (spanners to their anchors, ties, beams) find their new partners here; positioned
// entries serve material that is pasted more than once or runs on across measures, keyed by the old id
// and a time position.

#include <cstdint>
#include <map>
#include <vector>

class CScoreObject;

class CPasteAssociationsMap
{
public:
    CPasteAssociationsMap() = default;
    CPasteAssociationsMap(const CPasteAssociationsMap&) = delete;
    CPasteAssociationsMap& operator=(const CPasteAssociationsMap&) = delete;
    virtual ~CPasteAssociationsMap() = default;

    void Clear();
    // Records which object the old id became; measures are not recorded. Returns the object.
    CScoreObject* AddObject(std::uint32_t oldId, CScoreObject* object);
    CScoreObject* FindObject(std::uint32_t oldId) const;
    // Adds (position, value) to the id's list, kept ordered by position (equal positions in arrival order).
    void AddPositioned(std::uint32_t oldId, std::int32_t position, std::uintptr_t value);
    // The value of the last entry at or before the position; 0 without one.
    std::uintptr_t FindAssociation(std::uint32_t oldId, std::int32_t position) const;
    bool IsEmpty() const { return m_objects.empty() && m_positioned.empty(); }

private:
    std::map<std::uint32_t, CScoreObject*> m_objects;
    std::map<std::uint32_t, std::vector<std::pair<std::int32_t, std::uintptr_t>>> m_positioned;
};
