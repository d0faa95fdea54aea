#pragma once
// vl::OwedList: the measures or columns a hold owes work to, each run once in the order it was first asked
// for. A repeat of the latest request is dropped at once, the others when the list is read: a set would
// make a node for each of thousands of items.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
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
    // in an open-addressed table, which a load of tens of thousands of columns fills without sorting.
    std::vector<T*> firsts() const
    {
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(16, m_asked.size() * 2));
        const int shift = 64 - std::countr_zero(size);
        std::vector<const T*> seen(size, nullptr);
        bool nullSeen = false;
        std::vector<T*> items;
        items.reserve(m_asked.size());
        for (T* item : m_asked) {
            if (!item) {
                if (!std::exchange(nullSeen, true))
                    items.push_back(item);
                continue;
            }
            // Fibonacci hashing spreads the addresses, whose low bits are alike, over the table.
            std::size_t slot =
                static_cast<std::size_t>((static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item)) *
                                          0x9E3779B97F4A7C15ull) >>
                                         shift);
            while (seen[slot] && seen[slot] != item)
                slot = (slot + 1) & (size - 1);
            if (!seen[slot]) {
                seen[slot] = item;
                items.push_back(item);
            }
        }
        return items;
    }

private:
    std::vector<T*> m_asked;
};

} // namespace vl
