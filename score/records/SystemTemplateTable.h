#pragma once
// The system templates of new scores, read from "SysTempl.dat" (whitespace-separated words): each names
// a score template file and describes the staves of one system, with values for Letter and for A4 paper.
// The new-score dialog copies one of them into a staff layout that the score creation builds from.

#include "platform/core/String.h"

#include <array>
#include <cstdint>
#include <istream>

// One staff of a template: its size (the line spacing) and its distance to the next staff for Letter and
// for A4 paper, its index in the system, a hexadecimal word and two plain values.
struct CSystemTemplateStaff
{
    std::int32_t letterSize = 0;
    std::int32_t a4Size = 0;
    std::int32_t staffIndex = 0;
    std::int32_t letterDistance = 0;
    std::int32_t a4Distance = 0;
    std::uint32_t hexWord = 0;
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
};

struct CSystemTemplate
{
    static constexpr int kMaxStaves = 32;

    CString name;
    CString templateFile;
    // Number of systems on a Letter and on an A4 page.
    std::int32_t letterSystems = 0;
    std::int32_t a4Systems = 0;
    std::int32_t staffCount = 0;
    std::int32_t measuresPerSystem = 0;
    bool flagT = false;
    bool flagP = false;
    std::array<CSystemTemplateStaff, kMaxStaves> staves{};
};

// What the score creation builds one system from: a header and exactly 100 staff records.
struct CSystemStaffLayout
{
    static constexpr int kRecords = 100;

    struct Record
    {
        // The staff's line spacing.
        BYTE sizeByte = 100;
        BYTE staffIndex = 0;
        // To the next staff; the last staff's is the space to the next system.
        std::uint16_t distance = 200;
        std::uint32_t hexWord = 0;
        std::int32_t value1 = 1;
        std::int32_t value2 = 0;
    };

    std::uint16_t systems = 0;
    std::uint16_t staffCount = 1;
    std::uint16_t measuresPerSystem = 3;
    std::array<Record, kRecords> records{};
};

class CSystemTemplateTable
{
public:
    static constexpr int kMaxTemplates = 20;
    static constexpr const char* kFileName = "SysTempl.dat";

    // Reads the program's "SysTempl.dat"; a missing file leaves the table empty.
    CSystemTemplateTable();
    // An empty table, for reading another source.
    explicit CSystemTemplateTable(std::nullptr_t) {}

    // Replaces the table with what the stream holds. Reading stops at the first word that is missing or
    // not a number where one is expected; the records read completely before it are kept. A template
    // with more than 32 staves keeps its first 32; a negative staff count ends the reading.
    void Read(std::istream& in);
    bool ReadFile(const CString& path);

    int GetCount() const { return m_count; }
    const CSystemTemplate& GetTemplate(int index) const { return m_templates[static_cast<size_t>(index)]; }
    // The first template with exactly this name (case matters), or -1.
    int FindByName(const CString& name) const;

    // The six-character word "0x1A2f": its last four characters as hexadecimal digits, any other
    // character counting as 0. A word of another length gives 0.
    static std::uint32_t ParseHexWord(const std::string& word);

private:
    std::array<CSystemTemplate, kMaxTemplates> m_templates{};
    int m_count = 0;
};

// Fills the layout from template `index`: A4 values for paper 1, Letter values otherwise; the records
// after the template's staves get their defaults. False, and the layout unchanged, for an index that the
// table does not hold.
bool CopySystemTemplateStaves(CSystemStaffLayout& layout, const CSystemTemplateTable& table, int index,
                              int paper);
