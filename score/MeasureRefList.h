#pragma once
// The measures that a clef, key signature or dynamics symbol is in force in, sorted by the index of each
// measure's system. Both sides of such a link are always kept: a measure is listed exactly once however
// its system index compares, so that every measure whose link points at an element is found and cleared
// when the element goes.

#include "score/PointerSet.h"

#include <cstddef>
#include <vector>

class CMeasure;

namespace vl {

class MeasureRefList
{
public:
    // Entered after the measures of equal or lower system index; false when already listed.
    bool add(CMeasure* measure);
    bool remove(const CMeasure* measure);
    bool contains(const CMeasure* measure) const;
    bool empty() const { return m_measures.empty(); }
    CMeasure* front() const { return m_measures.empty() ? nullptr : m_measures.front(); }
    const std::vector<CMeasure*>& measures() const { return m_measures; }
    // Orders by system index again (indices change when systems come and go); stable.
    void sort();

private:
    // Where the measure stands: looked for where its system index puts it, else (an index change left the
    // list out of order) through the whole list.
    std::size_t indexOf(const CMeasure* measure) const;

    // Up to this many measures are searched in the list itself: most signatures hold a few measures, and
    // a set made for each would cost more than the search.
    static constexpr std::size_t kSearchedAlone = 16;

    std::vector<CMeasure*> m_measures;
    // The same measures once the list grew past kSearchedAlone (empty before), so that asking and taking
    // out do not search a long score's list each time.
    PointerSet<CMeasure> m_members;
};

} // namespace vl
