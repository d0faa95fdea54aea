/*
 * Loads, stores and queries a chord's articulation bytes. A new set starts with the three default
 * percentages and zeros elsewhere; Read overwrites only the bytes its stream version holds, while
 * Write puts out the full layout, so both must keep one field order.
 */
#include "elements/ArticulationSet.h"

#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

namespace {

constexpr std::uint8_t kDefaultStaccatoPercent = 50;
constexpr std::uint8_t kDefaultTenutoPercent = 30;
constexpr std::uint8_t kDefaultAccentPercent = 25;
constexpr std::uint16_t kFirstVersionWithSforzato = 513;
constexpr std::uint16_t kFirstVersionWithOrnaments = 517;

} // namespace

CArticulationSet::CArticulationSet()
{
    m_bytes[kStaccatoPercent] = kDefaultStaccatoPercent;
    m_bytes[kTenutoPercent] = kDefaultTenutoPercent;
    m_bytes[kAccentPercent] = kDefaultAccentPercent;
}

void CArticulationSet::Read(CScoreReadStream& stream)
{
    const std::uint16_t version = stream.GetVersion();
    const int marks = version >= kFirstVersionWithSforzato ? 10 : 9;
    const bool ornaments = version >= kFirstVersionWithOrnaments;
    // The count equals the U8 calls that follow: 12 before version 513, 13 from 513 to 516, 15
    // from 517 on. Bytes the version lacks keep the value they had before the call.
    auto fields = stream.ReadFields(marks + 3 + (ornaments ? 2 : 0));
    for (int i = 0; i < marks; ++i)
        m_bytes[i] = fields.U8();
    m_bytes[kAccentPercent] = fields.U8();
    m_bytes[kStaccatoPercent] = fields.U8();
    m_bytes[kTenutoPercent] = fields.U8();
    if (ornaments) {
        m_bytes[13] = fields.U8();
        m_bytes[14] = fields.U8();
    }
}

void CArticulationSet::Write(CScoreWriteStream& stream) const
{
    for (int i = 0; i < 10; ++i)
        stream.Write(m_bytes[i]);
    stream.Write(m_bytes[kAccentPercent]);
    stream.Write(m_bytes[kStaccatoPercent]);
    stream.Write(m_bytes[kTenutoPercent]);
    stream.Write(m_bytes[13]);
    stream.Write(m_bytes[14]);
}

bool CArticulationSet::HasMarkAbove() const
{
    // The cast reads the byte as signed: 0xFF is -1 and counts as above, 0x01 counts as below, 0
    // as no mark.
    for (int i = 0; i < kMarkCount; ++i)
        if (static_cast<std::int8_t>(m_bytes[static_cast<size_t>(i)]) < 0)
            return true;
    return m_bytes[kBowing] != 0 || m_bytes[kSforzato] != 0;
}

bool CArticulationSet::HasMarkBelow() const
{
    for (int i = 0; i < kMarkCount; ++i)
        if (static_cast<std::int8_t>(m_bytes[static_cast<size_t>(i)]) > 0)
            return true;
    return false;
}
