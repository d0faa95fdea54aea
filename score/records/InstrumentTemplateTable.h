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
    // Template file lines are cut to this many characters.
    static constexpr int kMaxLineLength = 1024;

    struct LoadDefaults
    {
    };
    // An empty table.
    CInstrumentTemplateTable() = default;
    // The user's template file, else the program's; empty when neither reads.
    explicit CInstrumentTemplateTable(LoadDefaults);

    int GetCount() const { return m_count; }
    std::int16_t GetInstrumentNameSet() const { return m_instrumentNameSet; }
    std::int16_t GetDrumNameSet() const { return m_drumNameSet; }
    // Instrument sets run 0..5 and drum sets 6..11; other numbers are refused.
    void SetInstrumentNameSet(int set)
    {
        if (set >= 0 && set <= 5)
            m_instrumentNameSet = static_cast<std::int16_t>(set);
    }
    void SetDrumNameSet(int set)
    {
        if (set >= 6 && set <= 11)
            m_drumNameSet = static_cast<std::int16_t>(set);
    }
    const CInstrumentTemplate& GetAt(int i) const { return m_records[static_cast<size_t>(i)]; }
    CInstrumentTemplate& GetAt(int i) { return m_records[static_cast<size_t>(i)]; }
    CString GetName(int i) const;
    CString GetAbbreviation(int i) const;
    void SetName(int i, const CString& text);
    void SetAbbreviation(int i, const CString& text);
    // A new last record named after the standard instrument; -1 when the table is full.
    int AddNew();
    void InitTemplate(int i);

    // The program's name in the table's instrument name set, the drum kit's in its drum name set.
    CString GetProgramName(int i) const;
    CString GetDrumKitName(int i) const;
    // The first record equal to the other table's record at `index` in everything but the index field;
    // -1 when none.
    int FindEqual(const CInstrumentTemplateTable& other, int index) const;
    // FindEqual, else a copy of the record added at the end; -1 when it is not found and the table is full.
    int AddFrom(const CInstrumentTemplateTable& other, int index);
    int FindByName(const CString& name) const;
    int FindByNameAndProgram(const CString& name, int program) const;

    // Template text files (one header line, then one line per record). A file that does not read as one
    // fails: a bad header leaves the table unchanged, a bad record line keeps the records before it.
    bool ParseText(const CString& path);
    // Written beside the old file and renamed over it.
    bool WriteText(const CString& path) const;
    // "instemp.def" in the user's data folder and "instemp.dat" in the program's data folder.
    bool LoadUserFile();
    bool LoadProgramFile();
    bool SaveUserFile() const;
    static CString GetUserFilePath();
    static CString GetProgramFilePath();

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
