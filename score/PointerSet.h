#pragma once
// vl::PointerSet: a set of non-null pointers in one open-addressed table, for the sets a load fills by the
// ten thousand (the measures a clef or key is in force in, the items a hold owes work to), where a node for
// each item would cost more than the search it saves. Linear probing; a removal shifts the run after it
// back instead of leaving a marker, so the table never fills with dead slots.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vl {

template <class T> class PointerSet
{
public:
    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }

    // Room for this many items without growing the table.
    void reserve(std::size_t count)
    {
        if (count * 2 > m_slots.size())
            rehash(std::bit_ceil(std::max<std::size_t>(16, count * 2)));
    }

    // False for null and for an item already in the set.
    bool insert(const T* item)
    {
        if (!item)
            return false;
        reserve(m_count + 1);
        std::size_t slot = home(item);
        for (; m_slots[slot]; slot = next(slot))
            if (m_slots[slot] == item)
                return false;
        m_slots[slot] = item;
        ++m_count;
        return true;
    }

    bool contains(const T* item) const { return item && find(item) != kAbsent; }

    bool erase(const T* item)
    {
        std::size_t hole = item ? find(item) : kAbsent;
        if (hole == kAbsent)
            return false;
        // Each later item of the run moves into the hole unless its home lies cyclically after the hole.
        for (std::size_t slot = next(hole); m_slots[slot]; slot = next(slot)) {
            const std::size_t wanted = home(m_slots[slot]);
            if (((slot - wanted) & mask()) >= ((slot - hole) & mask())) {
                m_slots[hole] = m_slots[slot];
                hole = slot;
            }
        }
        m_slots[hole] = nullptr;
        --m_count;
        return true;
    }

    void clear()
    {
        m_slots.clear();
        m_count = 0;
    }

private:
    static constexpr std::size_t kAbsent = SIZE_MAX;

    std::size_t mask() const { return m_slots.size() - 1; }
    std::size_t next(std::size_t slot) const { return (slot + 1) & mask(); }

    // Fibonacci hashing spreads the addresses, whose low bits are alike, over the table.
    std::size_t home(const T* item) const
    {
        const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item));
        return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    std::size_t find(const T* item) const
    {
        if (m_slots.empty())
            return kAbsent;
        for (std::size_t slot = home(item); m_slots[slot]; slot = next(slot))
            if (m_slots[slot] == item)
                return slot;
        return kAbsent;
    }

    void rehash(std::size_t size)
    {
        std::vector<const T*> old(size, nullptr);
        old.swap(m_slots);
        m_shift = 64 - std::countr_zero(size);
        for (const T* item : old) {
            if (!item)
                continue;
            std::size_t slot = home(item);
            while (m_slots[slot])
                slot = next(slot);
            m_slots[slot] = item;
        }
    }

    std::vector<const T*> m_slots;
    std::size_t m_count = 0;
    int m_shift = 64;
};

} // namespace vl
