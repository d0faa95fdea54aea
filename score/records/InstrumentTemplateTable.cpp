/*
 * Keeps instrument templates in a fixed array whose first m_count records are in use, and moves
 * them between memory, a score stream and a comma-separated text file. The constructor tries the
 * user's text file, then the program's. ParseText gets its lines from readLines and walks each
 * with a LineReader, whose calls have to follow the field order WriteText produces; Read and Write
 * are a matching pair for the binary form. AddFrom brings in a template from another table unless
 * FindEqual already finds it here.
 */
#include "score/records/InstrumentTemplateTable.h"

#include "host/Paths.h"
#include "midi/InstrumentNames.h"
#include "platform/core/Log.h"
#include "platform/core/ReplacingFile.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

namespace {

constexpr UINT IDS_PIANO = 24737;

// Longer text is cut to N - 1 bytes. Clearing the whole field first guarantees the closing zero
// and leaves no remains of a longer old text.
template <size_t N> void copyText(char (&field)[N], const CString& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.c_str(), std::min(N - 1, static_cast<size_t>(text.GetLength())));
}

template <size_t N> CString textOf(const char (&field)[N])
{
    return CString(field, static_cast<int>(strnlen(field, N)));
}

// Reads a template file by position: each step consumes what it read.
class LineReader
{
public:
    explicit LineReader(std::string_view text) : m_rest(text) {}

    // A decimal number: blanks skipped, an optional sign, digits up to the first other character (none
    // give 0); saturated to the int range.
    int Number() const
    {
        size_t i = m_rest.find_first_not_of(" \t");
        if (i == std::string_view::npos)
            return 0;
        const bool negative = m_rest[i] == '-';
        if (m_rest[i] == '-' || m_rest[i] == '+')
            ++i;
        long long value = 0;
        // The cap of 4294967296 stops a long run of digits from overflowing, yet lies outside the
        // int range, so the clamp below still gives INT_MAX or INT_MIN.
        for (; i < m_rest.size() && m_rest[i] >= '0' && m_rest[i] <= '9'; ++i)
            value = std::min<long long>(value * 10 + (m_rest[i] - '0'), 1LL << 32);
        value = negative ? -value : value;
        return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    }
    // The number before the next comma, then past that comma.
    int NumberField()
    {
        const int value = Number();
        SkipPastComma();
        return value;
    }
    // Without a further comma the rest becomes empty, so later number fields read as 0 instead of
    // failing.
    void SkipPastComma()
    {
        const size_t comma = m_rest.find(',');
        m_rest = comma == std::string_view::npos ? std::string_view() : m_rest.substr(comma + 1);
    }
    // A quoted field written as the text, a backslash, "0" and dots up to `size` characters: of the
    // characters after the next double quote, `size` + 2 are taken and cut before their last backslash;
    // at most `size` are kept. Reading goes on after that backslash (or after the characters taken).
    std::string_view QuotedField(size_t size)
    {
        const size_t quote = m_rest.find('"');
        if (quote == std::string_view::npos) {
            m_rest = {};
            return {};
        }
        // The field is measured by width, not by its closing quote, so commas and quotes inside a
        // name survive. With size 5, seven characters are taken: Oboe, a backslash, 0 and one dot;
        // the cut at the backslash leaves Oboe.
        std::string_view taken = m_rest.substr(quote + 1, size + 2);
        const size_t slash = taken.rfind('\\');
        m_rest = m_rest.substr(quote + 1 + (slash == std::string_view::npos ? taken.size() : slash + 1));
        if (slash != std::string_view::npos)
            taken = taken.substr(0, slash);
        return taken.substr(0, size);
    }

private:
    std::string_view m_rest;
};

// Pads with dots so that width + 2 characters stand between the quotes, which is the number
// QuotedField takes. For a width of 5, Oboe gets a backslash, 0 and one dot.
template <size_t N> CString quotedField(const char (&field)[N])
{
    constexpr size_t width = N - 1;
    const size_t length = strnlen(field, N);
    return "\"" + CString(field, static_cast<int>(std::min(length, width))) + "\\0" +
           CString(std::string(width - std::min(length, width), '.')) + "\"";
}

// Comparison ends at the first zero, so leftover bytes behind it do not matter.
template <size_t N> bool sameText(const char (&a)[N], const char (&b)[N])
{
    return std::strncmp(a, b, N) == 0;
}

// A file that cannot be opened and an empty one both give no lines, which ParseText reports as
// failure.
std::vector<std::string> readLines(const CString& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path.c_str());
    if (!in)
        return lines;
    // A template file holds at most a header and 256 records.
    std::string line;
    while (lines.size() <= CInstrumentTemplateTable::kMaxTemplates && std::getline(in, line)) {
        if (line.size() > CInstrumentTemplateTable::kMaxLineLength)
            line.resize(CInstrumentTemplateTable::kMaxLineLength);
        // Files with CR LF line ends may keep the CR where the platform does not translate it.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

} // namespace

CInstrumentTemplateTable::CInstrumentTemplateTable(LoadDefaults)
{
    if (!LoadUserFile())
        LoadProgramFile();
}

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

// The name is copied back from the stored abbreviation, so it carries the text as cut to that
// field's width.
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
    // The count is raised before InitTemplate runs, while the call still gets the old value: with
    // 5 templates, slot 5 is set up, the count becomes 6 and 5 is returned.
    InitTemplate(m_count++);
    return m_count - 1;
}

// Fills a copy of the records and takes it over only after the last one has been read, so a failed
// stream leaves the table as it was. The drum name set is not part of this form and keeps its
// value.
void CInstrumentTemplateTable::Read(CScoreReadStream& stream)
{
    const std::uint16_t count = stream.ReadU16();
    const std::uint16_t nameSet = stream.ReadU16();
    // The count comes from the stream and must be checked before it indexes the fixed array.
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
        // One word carries two values: 0x8003 means index 3 with the percussion flag set.
        record.index = word & 0x7FFF;
        record.percussion = (word & 0x8000) ? 1 : 0;
        stream.ReadFixedText(record.name, sizeof record.name);
        stream.ReadFixedText(record.abbreviation, sizeof record.abbreviation);
        record.program = stream.ReadU16();
        // Streams before version 276 have four more bytes here; they must be consumed or the
        // fields after them would be read from the wrong place.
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

// The order has to match Read, without the four extra bytes of older streams.
void CInstrumentTemplateTable::Write(CScoreWriteStream& stream) const
{
    stream.Write(static_cast<std::uint16_t>(m_count));
    stream.Write(static_cast<std::uint16_t>(m_instrumentNameSet));
    for (int i = 0; i < m_count; ++i) {
        const CInstrumentTemplate& record = GetAt(i);
        // Masking the index to 15 bits keeps a large value from setting the percussion bit.
        stream.Write(static_cast<std::uint16_t>((record.index & 0x7FFF) | (record.percussion ? 0x8000 : 0)));
        stream.WriteBytes(record.name, static_cast<int>(strnlen(record.name, sizeof record.name)));
        stream.WriteBytes(record.abbreviation,
                          static_cast<int>(strnlen(record.abbreviation, sizeof record.abbreviation)));
        stream.Write(record.program);
        stream.Write(static_cast<std::uint16_t>(record.transposition));
        stream.Write(record.colour);
    }
}

// Records past m_count are leftovers and do not count. The counts are compared first, so the range
// taken from this table also fits the other.
bool CInstrumentTemplateTable::operator==(const CInstrumentTemplateTable& other) const
{
    return m_count == other.m_count && m_instrumentNameSet == other.m_instrumentNameSet &&
           m_drumNameSet == other.m_drumNameSet &&
           std::equal(m_records.begin(), m_records.begin() + m_count, other.m_records.begin());
}

CString CInstrumentTemplateTable::GetProgramName(int i) const
{
    return GetInstrumentName(GetAt(i).program, m_instrumentNameSet);
}

// The same program number is looked up in the drum name set here, and in the instrument name set
// by GetProgramName.
CString CInstrumentTemplateTable::GetDrumKitName(int i) const
{
    return GetDrumName(GetAt(i).program, m_drumNameSet);
}

// The index field is left out of the comparison, because the same template can sit at different
// places in two tables.
int CInstrumentTemplateTable::FindEqual(const CInstrumentTemplateTable& other, int index) const
{
    if (index < 0 || index >= other.m_count)
        return -1;
    const CInstrumentTemplate& wanted = other.GetAt(index);
    for (int i = 0; i < m_count; ++i) {
        const CInstrumentTemplate& record = GetAt(i);
        if (sameText(record.name, wanted.name) && sameText(record.abbreviation, wanted.abbreviation) &&
            record.program == wanted.program && record.transposition == wanted.transposition &&
            record.colour == wanted.colour && record.percussion == wanted.percussion)
            return i;
    }
    return -1;
}

// Returns the place of an equal template if there is one, so repeated calls add no duplicates. A
// bad index or a full table gives -1.
int CInstrumentTemplateTable::AddFrom(const CInstrumentTemplateTable& other, int index)
{
    const int found = FindEqual(other, index);
    if (found >= 0 || index < 0 || index >= other.m_count || m_count >= kMaxTemplates)
        return found;
    CInstrumentTemplate& record = GetAt(m_count);
    record = other.GetAt(index);
    // The copy brings the other table's index along, so it is renumbered to its place here.
    record.index = static_cast<std::uint16_t>(m_count);
    return m_count++;
}

int CInstrumentTemplateTable::FindByName(const CString& name) const
{
    for (int i = 0; i < m_count; ++i)
        if (GetName(i) == name)
            return i;
    return -1;
}

int CInstrumentTemplateTable::FindByNameAndProgram(const CString& name, int program) const
{
    // The program is compared first, so a name string is built only for records whose program
    // matches.
    for (int i = 0; i < m_count; ++i)
        if (GetAt(i).program == program && GetName(i) == name)
            return i;
    return -1;
}

// Works directly on the table. A failure partway leaves the records already parsed in place, while
// the name sets change only on success.
bool CInstrumentTemplateTable::ParseText(const CString& path)
{
    const std::vector<std::string> lines = readLines(path);
    if (lines.empty())
        return false;
    LineReader header(lines[0]);
    const int count = header.NumberField();
    const int instrumentSet = header.NumberField();
    // The drum name set is the rest without its trailing comma: a number reads up to that comma anyway.
    const int drumSet = header.Number();
    if (count < 1 || count > kMaxTemplates) {
        VL_LOG_WARNING("instrument templates '%s': %d records, 1 to %d fit", path.c_str(), count,
                       kMaxTemplates);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (i >= m_count && m_count >= kMaxTemplates)
            return false;
        if (static_cast<size_t>(i) + 1 >= lines.size())
            return false;
        LineReader line(lines[static_cast<size_t>(i) + 1]);
        // Record i stands on line i + 1 and must carry its own number, so a missing or swapped
        // line is caught here.
        if (line.NumberField() != i) {
            VL_LOG_WARNING("instrument templates '%s': record %d out of order", path.c_str(), i);
            return false;
        }
        const CString name(std::string(line.QuotedField(sizeof(CInstrumentTemplate::name) - 1)));
        // Passes the padding, the closing quote and the comma. Without it the next QuotedField
        // would take this closing quote for its opening one.
        line.SkipPastComma();
        const CString abbreviation(
            std::string(line.QuotedField(sizeof(CInstrumentTemplate::abbreviation) - 1)));
        // Otherwise the 0 of the padding would be read as the program and each later field would
        // slip by one.
        line.SkipPastComma();
        const int program = line.NumberField();
        const int transposition = line.NumberField();
        // WriteText puts a constant 0 between transposition and colour, and this steps over it.
        // The fields after the colour are not read.
        line.SkipPastComma();
        const int colour = line.NumberField();
        // A slot past the present end gets defaults first, which clears its percussion value; the
        // fields parsed here do not set one.
        if (i >= m_count)
            InitTemplate(m_count++);
        SetName(i, name);
        SetAbbreviation(i, abbreviation);
        CInstrumentTemplate& record = GetAt(i);
        record.index = static_cast<std::uint16_t>(i);
        record.program = static_cast<std::uint16_t>(program);
        record.transposition = static_cast<std::int16_t>(transposition);
        // Colours travel as signed numbers: 0xFF000000 is written as -16777216, and this cast
        // brings back the same bits.
        record.colour = static_cast<std::uint32_t>(colour);
    }
    // A file with fewer records than the table held shortens it here.
    m_count = static_cast<std::int16_t>(count);
    // Name sets other than the table's own kinds would show the wrong kind of names.
    m_instrumentNameSet =
        static_cast<std::int16_t>(instrumentSet >= 0 && instrumentSet <= 5 ? instrumentSet : 0);
    m_drumNameSet = static_cast<std::int16_t>(drumSet >= 6 && drumSet <= 11 ? drumSet : 6);
    return true;
}

// The header line holds the record count and both name sets, and each number ends in a comma
// because ParseText moves from comma to comma.
bool CInstrumentTemplateTable::WriteText(const CString& path) const
{
    CString text;
    text.Format("%d, %d, %d,\n", m_count, m_instrumentNameSet, m_drumNameSet);
    for (int i = 0; i < m_count; ++i) {
        const CInstrumentTemplate& record = GetAt(i);
        text.AppendFormat("        %3d, %s, %s, %3d, %3d, 0, %3d, \"\\000\", \"\\000\", 0,\n", i,
                          quotedField(record.name).c_str(), quotedField(record.abbreviation).c_str(),
                          record.program, record.transposition, static_cast<std::int32_t>(record.colour));
    }
    return vl::ReplacingFile::write(path.c_str(), text.c_str(), static_cast<size_t>(text.GetLength()));
}

CString CInstrumentTemplateTable::GetUserFilePath()
{
    return GetUserDataPath("instemp.def");
}

CString CInstrumentTemplateTable::GetProgramFilePath()
{
    return GetProgramFolderPath("resources/data/instemp.dat");
}

bool CInstrumentTemplateTable::LoadUserFile()
{
    return ParseText(GetUserFilePath());
}

bool CInstrumentTemplateTable::LoadProgramFile()
{
    return ParseText(GetProgramFilePath());
}

// The file written here is the one the constructor tries first, so saved templates take precedence
// over the program's at the next default load.
bool CInstrumentTemplateTable::SaveUserFile() const
{
    return WriteText(GetUserFilePath());
}
