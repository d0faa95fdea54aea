#include "score/ScoreIdMap.h"

#include <stdexcept>

namespace vl {
namespace {

// The table may hold up to this many places per id (and a few more) before the ids count as spread.
constexpr std::uint64_t kScoreIdMapSlack = 2;
constexpr std::uint64_t kScoreIdMapFewPlaces = 64;

} // namespace

ScoreIdMap::ScoreIdMap(std::initializer_list<std::pair<std::uint32_t, CScoreObject*>> entries)
{
    for (const auto& [id, object] : entries)
        (*this)[id] = object;
}

void ScoreIdMap::reserveRange(std::uint32_t first, std::uint32_t last, std::size_t count)
{
    clear();
    if (last < first)
        return;
    const std::uint64_t places = std::uint64_t{last} - first + 1;
    if (places > kScoreIdMapSlack * count + kScoreIdMapFewPlaces)
        return;
    m_first = first;
    m_table.assign(static_cast<std::size_t>(places), nullptr);
}

void ScoreIdMap::clear()
{
    m_first = 0;
    m_table.clear();
    m_spread.clear();
}

CScoreObject* ScoreIdMap::findSpread(std::uint32_t id) const
{
    const auto found = m_spread.find(id);
    return found != m_spread.end() ? found->second : nullptr;
}

CScoreObject* ScoreIdMap::at(std::uint32_t id) const
{
    CScoreObject* object = find(id);
    if (!object)
        throw std::out_of_range("no object has this id");
    return object;
}

} // namespace vl
