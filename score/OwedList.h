#pragma once
// vl::OwedList: the measures or columns a hold owes work to, each run once in the order it was first asked
// for. A repeat of the latest request is dropped at once, the others when the list is read: a set would
// make a node for each of thousands of items.

#include "score/PointerSet.h"

#include <utility>
#include <vector>

namespace vl {

template <class T> class OwedList
{
public:
    void add(T* item)
    {
        if (m_asked.empty() || m_asked.back() != item)
            m_asked.push_back(item);
    }

    // Each item once, in the order in which it was first asked for: one pass that notes the items seen
    // in an open-addressed set, which a load of tens of thousands of columns fills without sorting.
    std::vector<T*> firsts() const
    {
        PointerSet<T> seen;
        seen.reserve(m_asked.size());
        bool nullSeen = false;
        std::vector<T*> items;
        items.reserve(m_asked.size());
        for (T* item : m_asked)
            if (item ? seen.insert(item) : !std::exchange(nullSeen, true))
                items.push_back(item);
        return items;
    }

private:
    std::vector<T*> m_asked;
};

} // namespace vl
