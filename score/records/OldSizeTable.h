#pragma once
// COldSizeTable: the size table in the header of old score files (before version 512): up to 21 entries of
// three 16-bit values, of which the file fills the first two. The old-file reader turns an entry's second
// value into the measure length of the staves that name it.

#include <array>
#include <cstdint>

class CScoreReadStream;

class COldSizeTable
{
public:
    static constexpr int kEntries = 21;
    using Entry = std::array<std::int16_t, 3>;

    // A signed count, then that many pairs; pairs beyond the table's entries are read past.
    void Read(CScoreReadStream& stream);

    int GetCount() const { return m_count; }
    // Entry i; a zero entry for an index outside the table.
    const Entry& GetAt(int i) const;
    // The entry's second value as a length in 1/9144 inch at the file's resolution; 0 when the
    // resolution is not positive.
    std::int32_t GetLength(int i, int resolution) const;

private:
    std::array<Entry, kEntries> m_entries{};
    int m_count = 0;
};
