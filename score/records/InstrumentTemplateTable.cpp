#include "score/records/InstrumentTemplateTable.h"

#include "platform/core/Log.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT IDS_PIANO = 24737;

template <size_t N> void copyText(char (&field)[N], const CString& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.c_str(), std::min(N - 1, static_cast<size_t>(text.GetLength())));
}

template <size_t N> CString textOf(const char (&field)[N])
{
    return CString(field, static_cast<int>(strnlen(field, N)));
}

} // namespace

CString CInstrumentTemplateTable::GetName(int i) const
{
    return textOf(GetAt(i).name);
}

CString CInstrumentTemplateTable::GetAbbreviation(int i) const
{
    return textOf(GetAt(i).abbreviation);
}

void CInstrumentTemplateTable::SetName(int i, const CString& text)
{
    copyText(GetAt(i).name, text);
}

void CInstrumentTemplateTable::SetAbbreviation(int i, const CString& text)
{
    copyText(GetAt(i).abbreviation, text);
}

void CInstrumentTemplateTable::InitTemplate(int i)
{
    CInstrumentTemplate& record = GetAt(i);
    record.index = static_cast<std::uint16_t>(i);
    CString piano;
    piano.LoadString(IDS_PIANO);
    SetAbbreviation(i, piano);
    SetName(i, GetAbbreviation(i));
    record.program = 0;
    record.transposition = 0;
    record.percussion = 0;
}

int CInstrumentTemplateTable::AddNew()
{
    if (m_count >= kMaxTemplates)
        return -1;
    InitTemplate(m_count++);
    return m_count - 1;
}

void CInstrumentTemplateTable::Read(CScoreReadStream& stream)
{
    const std::uint16_t count = stream.ReadU16();
    const std::uint16_t nameSet = stream.ReadU16();
    if (count > kMaxTemplates) {
        VL_LOG_WARNING("instrument templates: %u records, at most %d fit", count, kMaxTemplates);
        stream.SetFailed();
        return;
    }
    const bool withGap = stream.GetVersion() < 276;
    std::array<CInstrumentTemplate, kMaxTemplates> records = m_records;
    for (int i = 0; i < count && !stream.HasFailed(); ++i) {
        CInstrumentTemplate& record = records[static_cast<size_t>(i)];
        const std::uint16_t word = stream.ReadU16();
        record.index = word & 0x7FFF;
        record.percussion = (word & 0x8000) ? 1 : 0;
        stream.ReadFixedText(record.name, sizeof record.name);
        stream.ReadFixedText(record.abbreviation, sizeof record.abbreviation);
        record.program = stream.ReadU16();
        if (withGap)
            stream.ReadU32();
        record.transposition = static_cast<std::int16_t>(stream.ReadU16());
        record.colour = stream.ReadU32();
    }
    if (stream.HasFailed())
        return;
    m_records = records;
    m_count = static_cast<std::int16_t>(count);
    m_instrumentNameSet = static_cast<std::int16_t>(nameSet);
}

void CInstrumentTemplateTable::Write(CScoreWriteStream& stream) const
{
    stream.Write(static_cast<std::uint16_t>(m_count));
    stream.Write(static_cast<std::uint16_t>(m_instrumentNameSet));
    for (int i = 0; i < m_count; ++i) {
        const CInstrumentTemplate& record = GetAt(i);
        stream.Write(static_cast<std::uint16_t>((record.index & 0x7FFF) | (record.percussion ? 0x8000 : 0)));
        stream.WriteBytes(record.name, static_cast<int>(strnlen(record.name, sizeof record.name)));
        stream.WriteBytes(record.abbreviation,
                          static_cast<int>(strnlen(record.abbreviation, sizeof record.abbreviation)));
        stream.Write(record.program);
        stream.Write(static_cast<std::uint16_t>(record.transposition));
        stream.Write(record.colour);
    }
}

bool CInstrumentTemplateTable::operator==(const CInstrumentTemplateTable& other) const
{
    return m_count == other.m_count && m_instrumentNameSet == other.m_instrumentNameSet &&
           m_drumNameSet == other.m_drumNameSet &&
           std::equal(m_records.begin(), m_records.begin() + m_count, other.m_records.begin());
}
