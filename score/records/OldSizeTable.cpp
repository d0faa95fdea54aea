/*
 * Loads the count-prefixed pairs of an old score header into a fixed table, dropping what it held
 * before, and converts an entry's second value to a length through GetAt, which guards the index.
 */
#include "score/records/OldSizeTable.h"

#include "score/ScoreReadStream.h"

void COldSizeTable::Read(CScoreReadStream& stream)
{
    m_entries = {};
    m_count = 0;
    const int count = static_cast<std::int16_t>(stream.ReadU16());
    for (int i = 0; i < count && !stream.HasFailed(); ++i) {
        const auto first = static_cast<std::int16_t>(stream.ReadU16());
        const auto second = static_cast<std::int16_t>(stream.ReadU16());
        if (i < kEntries && !stream.HasFailed()) {
            m_entries[static_cast<size_t>(i)][0] = first;
            m_entries[static_cast<size_t>(i)][1] = second;
            m_count = i + 1;
        }
    }
}

const COldSizeTable::Entry& COldSizeTable::GetAt(int i) const
{
    static const Entry kZero{};
    return i >= 0 && i < kEntries ? m_entries[static_cast<size_t>(i)] : kZero;
}

std::int32_t COldSizeTable::GetLength(int i, int resolution) const
{
    if (resolution <= 0)
        return 0;
    // The division by 4 comes first and drops its remainder: 1200 and 1203 at resolution 300 both
    // give 300 * 9144 / 300 = 9144.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(GetAt(i)[1] / 4) * 9144 / resolution);
}
