#pragma once
// stableSortSmall(first, last, less): what std::stable_sort gives, without the buffer it takes for every
// call: a chord's heads and a column's voices are sorted each time a head moves, a handful of elements at
// a time. Longer ranges go to std::stable_sort unless they are in order already (a measure's events after a
// render mostly are), which spares its buffer.

#include <algorithm>
#include <iterator>

namespace vl {

template <class It, class Less> void stableSortSmall(It first, It last, Less less)
{
    constexpr auto kInsertionLimit = 16;
    if (last - first > kInsertionLimit) {
        if (!std::is_sorted(first, last, less))
            std::stable_sort(first, last, less);
        return;
    }
    // Insertion: an element passes only those it is strictly less than, so equal ones keep their order.
    for (It i = first; i != last; ++i)
        for (It j = i; j != first && less(*j, *std::prev(j)); --j)
            std::iter_swap(j, std::prev(j));
}

} // namespace vl
