#pragma once
// vl::ScoreIdMap: loaded objects by the id their file gave them. A file saved by this program numbers its
// objects one after another, so a load sizes a table over the ids' range and finds each link by index;
// ids spread wider than the table allows (other writers, damaged files) go to a hash map.

#include <cstdint>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

class CScoreObject;

namespace vl {

class ScoreIdMap
{
public:
    ScoreIdMap() = default;
    ScoreIdMap(std::initializer_list<std::pair<std::uint32_t, CScoreObject*>> entries);

    // Makes the table for `count` ids from `first` to `last` when they lie close enough together; the map
    // is emptied.
    void reserveRange(std::uint32_t first, std::uint32_t last, std::size_t count);
    void clear();

    // The object of `id`, or null. Inline: a load looks up every link of every record.
    CScoreObject* find(std::uint32_t id) const
    {
        const std::uint32_t index = id - m_first;
        if (id >= m_first && index < m_table.size())
            return m_table[index];
        return findSpread(id);
    }
    // As find, but an id without an object throws std::out_of_range.
    CScoreObject* at(std::uint32_t id) const;
    // The place of `id`'s object, null until one is stored.
    CScoreObject*& operator[](std::uint32_t id)
    {
        const std::uint32_t index = id - m_first;
        if (id >= m_first && index < m_table.size())
            return m_table[index];
        return m_spread[id];
    }

private:
    CScoreObject* findSpread(std::uint32_t id) const;

    std::uint32_t m_first = 0;
    std::vector<CScoreObject*> m_table; // ids m_first, m_first + 1, ...
    std::unordered_map<std::uint32_t, CScoreObject*> m_spread;
};

} // namespace vl
