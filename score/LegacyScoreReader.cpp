/*
 * Rebuilds a score from the older nested layout: file header, then parts, pages, lines and one
 * symbol block per staff. The reads run along one stream, so each method has to leave it exactly
 * at the next section, which is why unneeded fields are skipped. The first block of a line sets
 * its columns, the measures in m_grid and the widths in m_widths, against which LocateX places an
 * x. New objects go to the list at once and refer to each other by pending ids. The first failure
 * is kept in m_failure, and the part, page and line loops stop on it.
 */
#include "score/LegacyScoreReader.h"

#include "elements/BarlineChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/StemChunk.h"
#include "platform/core/Log.h"
#include "platform/core/StringTable.h"
#include "platform/core/TextCodec.h"
#include "score/ChunkFactory.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "score/records/ETextStyleMgr.h"
#include "score/records/PageTemplate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using vl::makeTag;

namespace {

constexpr UINT IDS_OLD_SCORE_DAMAGED = 62940;
constexpr UINT IDS_OLD_NO_RESOLUTION = 62941;
constexpr UINT IDS_OLD_STAFF_INDEX = 62942;
constexpr UINT IDS_OLD_BLOCK_OVERRUN = 62943;
constexpr UINT IDS_OLD_SHORT_FILE = 62945;
constexpr UINT IDS_DEFAULT_STYLE = 24580;
constexpr UINT IDS_LYRIC_STYLE = 24581;

// 64 bytes of name, 20 of font numbers, 8 of font flags, 32 of face name, then 4 for the colour
// and 4 reserved.
constexpr int kStyleRecordBytes = 132;

std::int32_t littleEndian32(const BYTE* bytes)
{
    return static_cast<std::int32_t>(std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                     std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
}

// Windows paths of older files: drive letters go, backslashes become slashes.
CString normalisedPath(const CString& stored)
{
    std::string path = stored.str();
    // C:\scans\p1.tif comes out as /scans/p1.tif, and a path without a drive keeps its start.
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        path.erase(0, 2);
    std::replace(path.begin(), path.end(), '\\', '/');
    return CString(path.c_str());
}

} // namespace

CLegacyScoreReader::CLegacyScoreReader(CScoreReadStream& stream, CScore& score, CScoreObjectList& list,
                                       std::vector<std::uint32_t>& partIds)
    : m_stream(stream), m_score(score), m_list(list), m_partIds(partIds)
{
    // The folder keeps its closing separator; a bare file name leaves m_folder unset.
    const std::string& path = stream.GetFileName().str();
    const size_t cut = path.find_last_of("/\\");
    if (cut != std::string::npos)
        m_folder = CString(path.substr(0, cut + 1).c_str());
}

CLegacyScoreReader::~CLegacyScoreReader() = default;

// Only the first reason is kept and logged, as later ones may just follow from it. The reason
// doubles as the failure flag, so it must not be 0.
void CLegacyScoreReader::Fail(UINT reason)
{
    if (!m_failure) {
        VL_LOG_WARNING("older score file %s: damaged (%u) near byte %d", m_stream.GetFileName().c_str(),
                       reason, m_stream.GetPosition());
        m_failure = reason;
    }
}

// Also answers false for a failure noted earlier, so callers can use it as a general stop test.
bool CLegacyScoreReader::CheckStream(UINT reason)
{
    if (m_stream.HasFailed())
        Fail(reason);
    return !Failed();
}

// 0 is never handed out, because SetLink uses it for a barline without a neighbour on that side.
std::uint32_t CLegacyScoreReader::NextId()
{
    // Ids here only link the objects of this file; the loader gives them the document's ids afterwards.
    if (++m_idCounter == 0)
        ++m_idCounter;
    return m_idCounter;
}

void CLegacyScoreReader::Skip(int n)
{
    for (int i = 0; i < n; ++i)
        m_stream.ReadU8();
}

// Reads a fixed-width text field: the stream moves past the whole field, while the text ends at
// its first zero byte, or at the field's end when it has none. A title of 5 letters still takes
// its 48 bytes. The bytes are Windows-1252 and become UTF-8.
CString CLegacyScoreReader::ReadCounted(int field)
{
    std::vector<char> bytes(static_cast<size_t>(field) + 1, 0);
    const int copied = m_stream.ReadBytes(bytes.data(), field);
    const size_t length = strnlen(bytes.data(), static_cast<size_t>(copied));
    return CString(vl::windows1252ToUtf8(std::string_view(bytes.data(), length)).c_str());
}

std::int32_t CLegacyScoreReader::Scaled(std::int64_t pixels, int resolution) const
{
    return LegacyPixelsToUnits(pixels, resolution);
}

bool CLegacyScoreReader::Read(CString& message)
{
    ReadFileHeader();
    const int parts = Failed() ? 0 : m_stream.ReadU16();
    // A part takes at least some 30 bytes: a count beyond the file is damage, not a long loop.
    if (!Failed() && parts > (m_stream.GetLimit() - m_stream.GetPosition()) / 30 + 1)
        Fail(IDS_OLD_SHORT_FILE);
    if (!Failed()) {
        m_score.SetTitle(ReadCounted(48));
        m_score.SetComposer(ReadCounted(48));
        const int version = m_stream.GetVersion();
        if (version >= 286)
            Skip(2);
        Skip(2);
        if (version >= 265)
            Skip(2);
        // This block carries its own length in the word before it; the others have fixed sizes.
        if (version >= 271)
            Skip(m_stream.ReadU16());
        if (version >= 276)
            Skip(518);
        if (version >= 287)
            Skip(33);
        CheckStream(IDS_OLD_SHORT_FILE);
    }
    for (int i = 0; i < parts && !Failed(); ++i)
        ReadPart();
    for (const auto& [anchor, measure] : m_tupletEndMeasures)
        measure->AddPendingChunkId(anchor->GetId());
    if (Failed()) {
        // The reason is itself a string id, formatted first and then set into the general message
        // after the version.
        const CString detail = vl::formatString(m_failure, {});
        message = vl::formatString(IDS_OLD_SCORE_DAMAGED,
                                   {std::to_string(m_stream.GetVersion()).c_str(), detail.c_str()});
        return false;
    }
    return true;
}

void CLegacyScoreReader::ReadFileHeader()
{
    const int version = m_stream.GetVersion();
    ReadTextStyles();
    ReadStaffSizes();
    // Stops before the template table, which would otherwise be filled from a wrong place.
    if (!CheckStream(IDS_OLD_SHORT_FILE))
        return;
    // The instrument template table has the record form of current files (with the older entry gap).
    m_score.GetInstrumentTemplates().Read(m_stream);
    if (version >= 292)
        m_score.GetDrumAssignments().Read(m_stream);
    Skip(22);
    if (version < 276) {
        Skip(4);
        const int n = m_stream.ReadU16();
        Skip(n * (version < 273 ? 15 : 11));
    }
    CheckStream(IDS_OLD_SHORT_FILE);
}

void CLegacyScoreReader::ReadTextStyles()
{
    const int version = m_stream.GetVersion();
    CETextStyleMgr& table = m_score.GetTextStyles();
    // Files before 267 hold no styles here, so the score's own table stays and only its fonts are
    // adjusted below.
    if (version >= 267) {
        const int count = m_stream.ReadU16();
        // Checked before the vector is made, so a damaged count cannot ask for more records than
        // the file has bytes for.
        if (count > (m_stream.GetLimit() - m_stream.GetPosition()) / kStyleRecordBytes) {
            Fail(IDS_OLD_SHORT_FILE);
            return;
        }
        std::vector<tagETextStyle> read(static_cast<size_t>(count));
        for (tagETextStyle& style : read) {
            BYTE raw[kStyleRecordBytes];
            m_stream.ReadRaw(raw, kStyleRecordBytes);
            CETextStyleMgr::StoredToField(style.name, sizeof style.name, reinterpret_cast<const char*>(raw),
                                          64);
            LOGFONT& f = style.font;
            f.lfHeight = littleEndian32(raw + 64);
            f.lfWidth = littleEndian32(raw + 68);
            f.lfEscapement = littleEndian32(raw + 72);
            f.lfOrientation = littleEndian32(raw + 76);
            f.lfWeight = littleEndian32(raw + 80);
            f.lfItalic = raw[84];
            f.lfUnderline = raw[85];
            f.lfStrikeOut = raw[86];
            f.lfCharSet = raw[87];
            f.lfOutPrecision = raw[88];
            f.lfClipPrecision = raw[89];
            f.lfQuality = raw[90];
            f.lfPitchAndFamily = raw[91];
            // Ends a face name that fills its 32 bytes; it has to happen before the copy.
            raw[92 + LF_FACESIZE - 1] = 0;
            CETextStyleMgr::StoredToField(f.lfFaceName, sizeof f.lfFaceName,
                                          reinterpret_cast<const char*>(raw + 92), LF_FACESIZE);
            style.colour = static_cast<COLORREF>(littleEndian32(raw + 124));
            style.reserved = static_cast<std::uint32_t>(littleEndian32(raw + 128));
        }
        if (!CheckStream(IDS_OLD_SHORT_FILE))
            return;
        const CETextStyleMgr standard;
        CETextStyleMgr styles;
        if (version >= 298) {
            styles.RemoveAll();
            for (const tagETextStyle& style : read)
                styles.Add(style);
            // Texts keep referring to the standard places, so a short table gets the missing ones.
            for (int i = styles.GetCount(); i < CETextStyleMgr::kStandardCount; ++i)
                styles.Add(standard.GetAt(i));
        } else {
            // Before 298 the file holds the default and lyric styles, then its own; the three standard
            // styles between them are the program's.
            for (int i = 0; i < count && i < 2; ++i)
                styles.SetAt(i, read[static_cast<size_t>(i)]);
            // The file's names for these two give way to the program's own strings; their fonts
            // and colours stay.
            CString name;
            name.LoadString(IDS_DEFAULT_STYLE);
            CETextStyleMgr::SetName(styles.GetAt(0), name);
            name.LoadString(IDS_LYRIC_STYLE);
            CETextStyleMgr::SetName(styles.GetAt(1), name);
            for (int i = 2; i < count; ++i)
                styles.Add(read[static_cast<size_t>(i)]);
        }
        // Replaced only now, so a table that failed to read leaves the score's styles as they
        // were.
        table = styles;
    }
    for (int i = 0; i < table.GetCount(); ++i) {
        LOGFONT& font = table.GetAt(i).font;
        // A negative LOGFONT height means character height, without the internal leading, and
        // width 0 lets the system pick the matching width.
        font.lfHeight = -std::abs(font.lfHeight);
        font.lfWidth = 0;
    }
}

void CLegacyScoreReader::ReadStaffSizes()
{
    // Signed, so a count of 0xFFFF is -1 and passes as an empty table.
    const int count = static_cast<std::int16_t>(m_stream.ReadU16());
    if (count > (m_stream.GetLimit() - m_stream.GetPosition()) / 4) {
        Fail(IDS_OLD_SHORT_FILE);
        return;
    }
    // The table holds at most sixteen sizes; the rest are read past.
    for (int i = 0; i < count; ++i) {
        m_stream.ReadU16();
        const auto height = static_cast<std::int16_t>(m_stream.ReadU16());
        if (i < kMaxStaffSizes)
            m_staffSizes.push_back(height);
    }
}

// Creates the part and its staves, then reads its pages. The staves take two passes, as the file
// lists all their settings first and all their names afterwards. m_staffSizes belongs to the whole
// file and is left alone here.
void CLegacyScoreReader::ReadPart()
{
    const int version = m_stream.GetVersion();
    m_part = new CPart(NextId());
    m_list.Append(m_part);
    m_partIds.push_back(m_part->GetId());
    // The part's first line then starts with a barline of its own instead of one from the previous
    // part.
    m_barline = nullptr;
    m_staves.clear();

    Skip(4 + 22);
    if (version < 276) {
        Skip(4);
        const int n = m_stream.ReadU16();
        Skip(n * (version < 273 ? 15 : 11));
    }
    Skip(4);
    const int staves = m_stream.ReadU16();
    if (!CheckStream(IDS_OLD_SHORT_FILE))
        return;
    // Counts 11 bytes for a staff, so that a count beyond the file makes no objects.
    if (staves > (m_stream.GetLimit() - m_stream.GetPosition()) / 11) {
        Fail(IDS_OLD_SHORT_FILE);
        return;
    }
    for (int i = 0; i < staves; ++i) {
        auto* staff = new CStaff(NextId());
        m_list.Append(staff);
        staff->SetIndexWord(i);
        staff->SetPendingPartId(m_part->GetId());
        m_part->AddPendingStaffId(staff->GetId());
        m_staves.push_back(staff);
        Skip(3);
        for (int voice = 0; voice < CStaff::kVoices; ++voice)
            staff->SetVoiceProgram(voice, m_stream.ReadU8());
        if (version < 273)
            Skip(4);
        Skip(2);
        staff->SetGroupingFlags(m_stream.ReadU16());
    }
    for (CStaff* staff : m_staves) {
        // With a template the names are still read, to get past them, but not used; -1 means the
        // staff has names of its own.
        const int templateIndex = version >= 276 ? static_cast<std::int16_t>(m_stream.ReadU16()) : -1;
        const CString name = ReadCounted(128);
        const CString abbreviation = ReadCounted(16);
        if (templateIndex == -1) {
            staff->SetName(name);
            staff->SetAbbreviation(abbreviation);
        } else {
            staff->SetTemplateIndex(templateIndex);
        }
    }
    if (version >= 276)
        Skip(40 * (version >= 288 ? 36 : 32));
    if (version >= 282)
        Skip(3);
    if (version >= 283)
        Skip(1);
    m_part->SetName(ReadCounted(128));
    ReadCounted(16);
    const int pages = m_stream.ReadU16();
    if (!CheckStream(IDS_OLD_SHORT_FILE))
        return;
    for (int p = 0; p < pages && !Failed(); ++p)
        ReadPage(p);
}

void CLegacyScoreReader::ReadPage(int pageIndex)
{
    Skip(2);
    std::uint16_t words[12];
    for (std::uint16_t& word : words)
        word = m_stream.ReadU16();
    if (!CheckStream(IDS_OLD_SHORT_FILE))
        return;
    // Page lengths are divided by this; with 0 they would all come out as 0.
    const int resolution = words[3];
    if (resolution == 0) {
        Fail(IDS_OLD_NO_RESOLUTION);
        return;
    }
    CPageTemplate page;
    page.m_orientation = words[1] <= CPageTemplate::kNoOrientation ? words[1] : CPageTemplate::kNoOrientation;
    page.m_width = Scaled(words[6], resolution);
    page.m_height = Scaled(words[7], resolution);
    page.m_top = Scaled(words[8], resolution);
    page.m_bottom = Scaled(words[9], resolution);
    page.m_left = Scaled(words[10], resolution);
    page.m_right = Scaled(words[11], resolution);
    m_part->GetPageTemplates().AddRecognizedPage(page);

    const CString path = ReadCounted(256);
    const int pageInFile = m_stream.ReadU16();
    if (!CheckStream(IDS_OLD_SHORT_FILE))
        return;
    // Text without a backslash sets no image. The stored page number is lowered by one, so 1
    // becomes 0.
    if (path.str().find('\\') != std::string::npos)
        m_part->GetImages().SetImage(pageIndex, normalisedPath(path), pageInFile - 1, m_folder);

    const int lines = m_stream.ReadU16();
    // CheckStream is false after any failure, so a bad line also ends the loop.
    for (int i = 0; i < lines && CheckStream(IDS_OLD_SHORT_FILE); ++i)
        ReadLine(resolution);
}

// Reads one line of music: its staff entries, its columns, then each staff's symbols. The column
// tables are rebuilt here, so LocateX and ColumnOf only know the line being read.
void CLegacyScoreReader::ReadLine(int resolution)
{
    const int version = m_stream.GetVersion();
    Skip(6);
    struct Entry
    {
        int staff = 0;
        int size = 0;
        std::int32_t distance = 0;
    };
    const int count = m_stream.ReadU16();
    // 1 + 1 + 1 + 8 + 2 + 2 = 15 bytes, or 11 with 4 in place of the 8.
    const int entryBytes = version < 273 ? 15 : 11;
    if (!CheckStream(IDS_OLD_SHORT_FILE))
        return;
    if (count > (m_stream.GetLimit() - m_stream.GetPosition()) / entryBytes) {
        Fail(IDS_OLD_SHORT_FILE);
        return;
    }
    std::vector<Entry> entries(static_cast<size_t>(count));
    for (Entry& entry : entries) {
        entry.staff = m_stream.ReadU8();
        Skip(1);
        entry.size = m_stream.ReadU8();
        Skip(version < 273 ? 8 : 4);
        entry.distance = Scaled(m_stream.ReadU16(), resolution);
        Skip(2);
        // The index later picks a row of m_grid, which has one per staff of the part.
        if (entry.staff >= static_cast<int>(m_staves.size())) {
            Fail(IDS_OLD_STAFF_INDEX);
            return;
        }
    }
    Skip(10);
    if (!CheckStream(IDS_OLD_SHORT_FILE))
        return;

    m_columns.clear();
    m_widths.clear();
    m_grid.assign(m_staves.size(), {});
    m_columnHasTime.clear();
    m_columnStart.clear();
    m_columnEnd.clear();
    // The first staff's block also holds the line's barlines; it is read once for them and once more for
    // its symbols.
    if (!entries.empty()) {
        const int start = m_stream.GetPosition();
        Block block;
        if (!ReadBlock(resolution, block))
            return;
        BuildColumns(block);
        // Back to the block's start, so that the loop below meets it as the first staff's symbols.
        m_stream.SetPosition(start);
    }
    for (size_t e = 0; e < entries.size() && !Failed(); ++e) {
        const Entry& entry = entries[e];
        std::int32_t space = 0;
        // Four spaces make the staff's height: 80 pixels at 300 per inch give 20 * 9144 / 300 =
        // 609 units.
        if (entry.size >= 0 && entry.size < static_cast<int>(m_staffSizes.size()))
            space = Scaled(m_staffSizes[static_cast<size_t>(entry.size)] / 4, resolution);
        // The gap between two staves is split: a distance of 1000 gives 500 below the upper one
        // and 500 above the next.
        const std::int32_t above = e == 0 ? 0 : entries[e - 1].distance / 2;
        const std::int32_t below = entry.distance / 2;
        for (Cell& cell : m_grid[static_cast<size_t>(entry.staff)]) {
            // BuildColumns made the measures hidden; only staves listed in this line get shown.
            cell.measure->SetShown(true);
            if (space > 0)
                cell.measure->SetParam(2, std::min<std::int32_t>(space, 0xFFFF));
            cell.measure->SetParam(0, above);
            cell.measure->SetParam(1, below);
        }
        // Without a usable size the staff keeps its default line distance, for placing as for drawing.
        ConvertStaffRecords(entry.staff,
                            space > 0 ? std::min<std::int32_t>(space, 0xFFFF) : CMeasure::kDefaultSpacing,
                            resolution);
    }
}

// Reads one staff's block, keeping the records up to and including "send" and the extra bytes that
// close the block. A false return means a failure is noted and the block is incomplete.
bool CLegacyScoreReader::ReadBlock(int resolution, Block& block)
{
    const int version = m_stream.GetVersion();
    Skip(2);
    block.left = Scaled(m_stream.ReadU16(), resolution);
    block.top = Scaled(m_stream.ReadU16(), resolution);
    block.right = Scaled(m_stream.ReadU16(), resolution);
    block.bottom = Scaled(m_stream.ReadU16(), resolution);
    Skip((version >= 279 ? 2 : 0) + 4 + 6);
    const int total = m_stream.ReadU16();
    const int extraLength = version >= 266 ? m_stream.ReadU16() : 0;
    if (!CheckStream(IDS_OLD_BLOCK_OVERRUN))
        return false;
    int sum = 0;
    for (;;) {
        auto record = std::make_unique<CLegacyRecord>(m_stream);
        sum += record->Read(resolution);
        // Also what ends the loop when no "send" comes and the data runs out.
        if (!CheckStream(IDS_OLD_BLOCK_OVERRUN))
            return false;
        const bool end = record->GetTag() == makeTag("send");
        block.records.push_back(std::move(record));
        if (end)
            break;
    }
    // The block's total bounds the size bytes; while it is not passed one more record follows.
    while (sum <= total) {
        CLegacyRecord trailing(m_stream);
        sum += trailing.Read(resolution);
        if (!CheckStream(IDS_OLD_BLOCK_OVERRUN))
            return false;
    }
    if (extraLength > m_stream.GetLimit() - m_stream.GetPosition()) {
        Fail(IDS_OLD_BLOCK_OVERRUN);
        return false;
    }
    block.extra.resize(static_cast<size_t>(extraLength));
    if (extraLength > 0)
        m_stream.ReadRaw(block.extra.data(), extraLength);
    return CheckStream(IDS_OLD_BLOCK_OVERRUN);
}

// Numbers the line's edges, then makes a system for each column and a measure for each staff in
// it. For sbeg, clef, not~, barl, not~, barl, send the numbers are 0, 0, 0, 1, 1, 2, -1: sbeg is
// edge 0, the barlines are edges 1 and 2, and two columns result.
void CLegacyScoreReader::BuildColumns(const Block& block)
{
    const std::uint32_t barl = makeTag("barl"), sbeg = makeTag("sbeg"), send = makeTag("send");
    // Measure numbers in record order: -1 until the first symbol, one more at each barline.
    std::vector<int> numbers(block.records.size(), -1);
    int counter = -1;
    bool afterBarline = false;
    for (size_t i = 0; i < block.records.size(); ++i) {
        const std::uint32_t tag = block.records[i]->GetTag();
        if (tag == barl) {
            ++counter;
        } else if (tag == send) {
            // The barline has already closed the last measure; without one, send closes it.
            if (afterBarline) {
                numbers[i] = -1;
                break;
            }
            ++counter;
        } else if (tag == sbeg) {
            counter = -1;
        } else if (counter == -1) {
            counter = 0;
            // A symbol before any barline makes the opening record the line's left edge.
            numbers[0] = 0;
        }
        numbers[i] = counter;
        afterBarline = tag == barl;
    }
    const int columns = std::max(counter, 0);

    for (int j = 0; j < columns; ++j) {
        auto* system = new CSystem(NextId());
        m_list.Append(system);
        m_part->AddPendingSystemId(system->GetId());
        m_columns.push_back(system);
        m_widths.push_back(0);
        m_columnHasTime.push_back(0);
        m_columnStart.push_back(nullptr);
        m_columnEnd.push_back(nullptr);
    }
    m_runningX = 0;
    for (size_t i = 0; i < block.records.size(); ++i) {
        const CLegacyRecord& record = *block.records[i];
        const std::uint32_t tag = record.GetTag();
        const int k = numbers[i];
        if ((tag != barl && tag != sbeg && tag != send) || k < 0)
            continue;
        // Edge 0 takes over the last barline of the line before, if the part has one; later edges
        // get new ones.
        if (!m_barline || k > 0) {
            m_barline = new CBarlineChunk(NextId(), tag == barl ? record.GetBarlineKind() : 1);
            m_list.Append(m_barline);
            m_barline->SetEndingEnd(record.HasEndingEnd());
            m_barline->SetEndingMask(record.GetEndingMask());
        }
        const std::int32_t x = tag == send ? block.right - block.left : record.GetX() + record.GetLeft();
        SetLink(m_barline, k, columns, x);
    }
    // Staves that the line leaves out get measures too, so that every row of m_grid has one cell
    // per column.
    for (int j = 0; j < columns; ++j) {
        for (size_t s = 0; s < m_staves.size(); ++s) {
            auto* measure = new CMeasure(NextId());
            m_list.Append(measure);
            measure->SetShown(false);
            measure->SetPendingGrid(m_staves[s]->GetId(), m_columns[static_cast<size_t>(j)]->GetId());
            m_staves[s]->AddPendingMeasureId(measure->GetId());
            m_columns[static_cast<size_t>(j)]->AddPendingMeasureId(measure->GetId());
            m_grid[s].push_back(Cell{measure, 0});
        }
    }
}

// Edge k closes column k - 1 and opens column k. Edges at 0, 3000 and 7000 make widths of 3000 and
// 4000; they must come in rising k, since m_runningX holds the edge before.
void CLegacyScoreReader::SetLink(CBarlineChunk* barline, int k, int columns, std::int32_t x)
{
    std::uint32_t before = 0, after = 0;
    if (k == 0)
        m_runningX = 0;
    if (k > 0 && k - 1 < columns) {
        CSystem* system = m_columns[static_cast<size_t>(k - 1)];
        system->SetPendingBarlineId(CSystem::kEndBarline, barline->GetId());
        m_columnEnd[static_cast<size_t>(k - 1)] = barline;
        system->SetWidth(x - m_runningX);
        // Never below 1, so the sums in ColumnAt keep rising even when barlines coincide or run
        // backwards.
        m_widths[static_cast<size_t>(k - 1)] = std::max<std::int32_t>(x - m_runningX, 1);
        m_runningX = x;
        before = system->GetId();
    }
    if (k < columns) {
        CSystem* system = m_columns[static_cast<size_t>(k)];
        system->SetPendingBarlineId(CSystem::kStartBarline, barline->GetId());
        m_columnStart[static_cast<size_t>(k)] = barline;
        after = system->GetId();
    }
    barline->SetLinkIds(m_part->GetId(), before, after);
}

// Turns an x on the line into a measure and a place in it from 0 to kPositionEnd. With a width of
// 4000 and 1000 of leading, offset 2500 gives 1500 / 3000, half of kPositionEnd. When it returns
// false the outputs are untouched.
bool CLegacyScoreReader::LocateX(int staffIndex, std::int32_t x, CMeasure*& measure,
                                 std::uint32_t& position) const
{
    if (staffIndex < 0 || staffIndex >= static_cast<int>(m_grid.size()))
        return false;
    std::int32_t offset = 0;
    const int column = ColumnAt(x, offset);
    if (column < 0)
        return false;
    const Cell& cell = m_grid[static_cast<size_t>(staffIndex)][static_cast<size_t>(column)];
    measure = cell.measure;
    const std::int64_t inner = std::int64_t{m_widths[static_cast<size_t>(column)]} - cell.leading;
    // A column no wider than its leading part places everything at its start.
    std::int64_t value = inner > 0 ? (std::int64_t{offset} - cell.leading) * kPositionEnd / inner : 0;
    position = static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, kPositionEnd));
    return true;
}

// Widths 3000 and 4000 put x 3500 in column 1 at offset 500, and x 3000 in column 1 at 0. An x
// before the line stays in column 0 with a negative offset, one beyond it in the last column.
int CLegacyScoreReader::ColumnAt(std::int32_t x, std::int32_t& offset) const
{
    if (m_widths.empty())
        return -1;
    std::int64_t sum = 0;
    for (size_t j = 0; j < m_widths.size(); ++j) {
        if (sum + m_widths[j] > x || j + 1 == m_widths.size()) {
            offset = static_cast<std::int32_t>(std::clamp<std::int64_t>(x - sum, INT32_MIN, INT32_MAX));
            return static_cast<int>(j);
        }
        sum += m_widths[j];
    }
    return -1;
}

int CLegacyScoreReader::ColumnOf(const CMeasure* measure) const
{
    for (const auto& row : m_grid)
        for (size_t j = 0; j < row.size(); ++j)
            if (row[j].measure == measure)
                return static_cast<int>(j);
    return -1;
}

// Calls FinishLoading on the stems of a list; the tag is tested first, so the cast runs only on
// objects tagged as stems.
void FinishLegacyStems(const CScoreObjectList& list)
{
    for (CScoreObject* object : list)
        if (object->GetTag() == makeTag("stem"))
            if (auto* stem = dynamic_cast<CStemChunk*>(object))
                stem->FinishLoading();
}
