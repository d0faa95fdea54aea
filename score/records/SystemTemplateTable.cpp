/*
 * Loads templates from whitespace-separated text and copies one into a staff layout. ReadFile
 * checks the size, takes the whole file into memory and hands it to Read, which takes a count and
 * then record after record through readTemplate and readStaff. The words carry no field names, so
 * the order of the extractions is the file format. CopySystemTemplateStaves later chooses between
 * the two paper sizes held in the table.
 */
#include "score/records/SystemTemplateTable.h"

#include "host/Paths.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// The file is a short list; anything larger is not a template file.
constexpr std::streamoff kMaxFileSize = 1 << 20;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

bool readStaff(std::istream& in, CSystemTemplateStaff& staff)
{
    std::string hex;
    in >> staff.letterSize >> staff.a4Size >> staff.staffIndex >> staff.letterDistance >> staff.a4Distance >>
        hex >> staff.value1 >> staff.value2;
    staff.hexWord = CSystemTemplateTable::ParseHexWord(hex);
    // A failed extraction makes the following ones fail too, so one test covers all eight words.
    return static_cast<bool>(in);
}

bool readTemplate(std::istream& in, CSystemTemplate& t)
{
    std::string name, file, flagT, flagP;
    in >> name >> file >> t.letterSystems >> t.a4Systems >> t.staffCount >> t.measuresPerSystem >> flagT >>
        flagP;
    if (!in || t.staffCount < 0)
        return false;
    t.name = name;
    t.templateFile = file;
    t.flagT = flagT == "T";
    t.flagP = flagP == "P";
    // Staves beyond the array are still read, or the next record would start at the wrong word: of
    // 40 staves 32 are stored and 8 dropped.
    for (std::int32_t i = 0; i < t.staffCount; ++i) {
        CSystemTemplateStaff staff;
        if (!readStaff(in, staff))
            return false;
        if (i < CSystemTemplate::kMaxStaves)
            t.staves[static_cast<size_t>(i)] = staff;
    }
    // Cut down only after the loop, which needs the count from the file.
    t.staffCount = std::min(t.staffCount, static_cast<std::int32_t>(CSystemTemplate::kMaxStaves));
    return true;
}

} // namespace

CSystemTemplateTable::CSystemTemplateTable()
{
    ReadFile(GetProgramFolderPath(CString("resources/data/") + kFileName));
}

bool CSystemTemplateTable::ReadFile(const CString& path)
{
    // Emptied first, so a failure below does not leave the old templates countable.
    m_count = 0;
    std::ifstream file(path.str(), std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // A failed tellg gives -1; both bounds are tested before the size is used to allocate the
    // buffer.
    if (size < 0 || size > kMaxFileSize) {
        VL_LOG_WARNING("%s is not a system template file", path.c_str());
        return false;
    }
    file.seekg(0);
    std::string bytes(static_cast<size_t>(size), '\0');
    file.read(bytes.data(), size);
    std::istringstream in(bytes);
    Read(in);
    return true;
}

void CSystemTemplateTable::Read(std::istream& in)
{
    m_templates = {};
    m_count = 0;
    int count = 0;
    if (!(in >> count))
        return;
    // A negative count passes through std::min and the loop does not run, which leaves the table
    // empty.
    count = std::min(count, kMaxTemplates);
    for (int i = 0; i < count; ++i) {
        CSystemTemplate t;
        if (!readTemplate(in, t)) {
            VL_LOG_WARNING("system templates: record %d is damaged; %d kept", i + 1, m_count);
            return;
        }
        // The count rises only for a complete record, so the kept templates lie at 0 to m_count -
        // 1 without gaps.
        m_templates[static_cast<size_t>(m_count++)] = t;
    }
}

int CSystemTemplateTable::FindByName(const CString& name) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_templates[static_cast<size_t>(i)].name == name)
            return i;
    return -1;
}

std::uint32_t CSystemTemplateTable::ParseHexWord(const std::string& word)
{
    if (word.size() != 6)
        return 0;
    std::uint32_t value = 0;
    // For "0x1A2f" the value goes 1, 26, 418, 6703, which is 0x1A2F; the first two characters are
    // not looked at.
    for (size_t i = 2; i < 6; ++i)
        value = value * 16 + static_cast<std::uint32_t>(hexDigit(word[i]));
    return value;
}

bool CopySystemTemplateStaves(CSystemStaffLayout& layout, const CSystemTemplateTable& table, int index,
                              int paper)
{
    if (index < 0 || index >= table.GetCount())
        return false;
    const CSystemTemplate& t = table.GetTemplate(index);
    const bool a4 = paper == 1;
    layout.systems = static_cast<std::uint16_t>(a4 ? t.a4Systems : t.letterSystems);
    layout.staffCount = static_cast<std::uint16_t>(t.staffCount);
    layout.measuresPerSystem = static_cast<std::uint16_t>(t.measuresPerSystem);
    for (int i = 0; i < CSystemStaffLayout::kRecords; ++i) {
        CSystemStaffLayout::Record& r = layout.records[static_cast<size_t>(i)];
        // Tested before t.staves is indexed: i runs to 99, but a template holds 32 staves at most.
        if (i >= t.staffCount) {
            r = CSystemStaffLayout::Record{};
            continue;
        }
        const CSystemTemplateStaff& s = t.staves[static_cast<size_t>(i)];
        r.sizeByte = static_cast<BYTE>(a4 ? s.a4Size : s.letterSize);
        r.staffIndex = static_cast<BYTE>(s.staffIndex);
        r.distance = static_cast<std::uint16_t>(a4 ? s.a4Distance : s.letterDistance);
        r.hexWord = s.hexWord;
        r.value1 = s.value1;
        r.value2 = s.value2;
    }
    return true;
}
