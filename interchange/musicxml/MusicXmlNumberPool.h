#pragma once
// CMusicXmlNumberPool: the "number" attribute values of spanners of one kind that are open at the same
// time. Six slots keyed by the spanner's object id (never 0); a slot's number is its position + 1.

#include <array>
#include <cstdint>

class CMusicXmlNumberPool
{
public:
    static constexpr int kSlots = 6;

    // The first free slot takes the key: its number, or 0 when all six are in use.
    int Acquire(std::uint32_t key)
    {
        if (key == 0)
            return 0;
        for (int i = 0; i < kSlots; ++i)
            if (m_keys[std::size_t(i)] == 0) {
                m_keys[std::size_t(i)] = key;
                return i + 1;
            }
        return 0;
    }
    // The number of the slot holding the key, 0 when none does.
    int Find(std::uint32_t key) const
    {
        if (key == 0)
            return 0;
        for (int i = 0; i < kSlots; ++i)
            if (m_keys[std::size_t(i)] == key)
                return i + 1;
        return 0;
    }
    // Frees the slot holding the key: its number, 0 when none held it.
    int Release(std::uint32_t key)
    {
        const int number = Find(key);
        if (number > 0)
            m_keys[std::size_t(number - 1)] = 0;
        return number;
    }

private:
    std::array<std::uint32_t, kSlots> m_keys{};
};
