#pragma once
// CInstrumentTemplateTable: the score's table of instrument templates, named presets (name, abbreviation,
// MIDI program, transposition, colour, percussion flag) that staves refer to by index. A fixed block of at
// most 256 records, copied as a whole.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <array>
#include <cstdint>

class CScoreReadStream;
class CScoreWriteStream;

struct CInstrumentTemplate
{
    std::uint16_t index = 0;
    char name[26] = {};
    char abbreviation[12] = {};
    std::uint16_t program = 0;
    std::int16_t transposition = 0;
    std::uint32_t colour = 0;
    std::uint8_t percussion = 0;

    bool operator==(const CInstrumentTemplate&) const = default;
};

class CInstrumentTemplateTable
{
public:
    static constexpr int kMaxTemplates = 256;

    int GetCount() const { return m_count; }
    std::int16_t GetInstrumentNameSet() const { return m_instrumentNameSet; }
    std::int16_t GetDrumNameSet() const { return m_drumNameSet; }
    const CInstrumentTemplate& GetAt(int i) const { return m_records[static_cast<size_t>(i)]; }
    CInstrumentTemplate& GetAt(int i) { return m_records[static_cast<size_t>(i)]; }
    CString GetName(int i) const;
    CString GetAbbreviation(int i) const;
    void SetName(int i, const CString& text);
    void SetAbbreviation(int i, const CString& text);
    // A new last record named after the standard instrument; -1 when the table is full.
    int AddNew();
    void InitTemplate(int i);

    // The table as the score record carries it; the drum name set is not stored. A count above 256 marks
    // the stream damaged and leaves the table as it was.
    void Read(CScoreReadStream& stream);
    void Write(CScoreWriteStream& stream) const;

    // The records in use, the count and both name sets.
    bool operator==(const CInstrumentTemplateTable& other) const;

private:
    std::int16_t m_count = 0;
    std::int16_t m_instrumentNameSet = 0;
    std::int16_t m_drumNameSet = 6;
    std::array<CInstrumentTemplate, kMaxTemplates> m_records{};
};
