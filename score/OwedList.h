#pragma once
// vl::OwedList: the measures or columns a hold owes work to, each run once in the order it was first asked
// for. A repeat of the latest request is dropped at once, the others when the list is read: a set would
// make a node for each of thousands of items.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <numeric>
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

    // Each item once, in the order in which it was first asked for.
    std::vector<T*> firsts() const
    {
        std::vector<std::size_t> byItem(m_asked.size());
        std::iota(byItem.begin(), byItem.end(), std::size_t{0});
        std::sort(byItem.begin(), byItem.end(), [this](std::size_t a, std::size_t b) {
            return std::less<const T*>()(m_asked[a], m_asked[b]) || (m_asked[a] == m_asked[b] && a < b);
        });
        std::vector<std::size_t> first;
        first.reserve(byItem.size());
        for (std::size_t i = 0; i < byItem.size(); ++i)
            if (i == 0 || m_asked[byItem[i]] != m_asked[byItem[i - 1]])
                first.push_back(byItem[i]);
        std::sort(first.begin(), first.end());
        std::vector<T*> items;
        items.reserve(first.size());
        for (std::size_t index : first)
            items.push_back(m_asked[index]);
        return items;
    }

private:
    std::vector<T*> m_asked;
};

} // namespace vl
