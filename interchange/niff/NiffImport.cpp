/*
 * Imports a NIFF file into a score as one new part. The reader loads the file, validate() refuses
 * unsuitable page, system and staff counts before the score's contents are filled in, and run()
 * then adds instruments, title, fonts and the part. convert() goes through the file twice with one
 * cursor: first it lays out pages, systems and staves, then it walks the built systems again to
 * split them at barlines and fill the staves. The page scale set by readPage() serves all later
 * layout steps of that page, and the builder is finished when the importer is destroyed.
 */
#include "interchange/niff/NiffImport.h"

#include "elements/BarlineChunk.h"
#include "elements/UndoTransaction.h"
#include "host/QuestionSink.h"
#include "host/ScoreHost.h"
#include "interchange/niff/NiffScoreBuilder.h"
#include "interchange/niff/NiffTags.h"
#include "platform/core/StdIds.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/records/ETextStyleMgr.h"
#include "score/records/InstrumentTemplateTable.h"
#include "score/records/PageTemplate.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Text styles the import may add to a score, so that a file with many fonts cannot overfill it.
constexpr int kMaxTextStyles = 64;

// Zeroes the whole field, then copies at most room - 1 bytes, so the result is always terminated:
// a field of 8 keeps 7 bytes of a longer text. The room must be at least 1.
void copyCut(char* out, std::size_t room, const CString& text)
{
    std::memset(out, 0, room);
    std::memcpy(out, text.c_str(), std::min(room - 1, static_cast<std::size_t>(text.GetLength())));
}

// A file x (or y) scaled from the NIFF staff's extent to the builder's: unchanged when they are equal.
std::int64_t scaleBy(std::int64_t v, std::int64_t to, std::int64_t from)
{
    // An extent of 0 also returns v unchanged, which avoids a division by zero. Otherwise 250 on a
    // staff 1000 wide becomes 1750 on one 7000 wide.
    return from == to || from == 0 ? v : v * to / from;
}

// Barline kinds by the code of barlines and repeat dots met at one x.
std::int32_t barlineKind(int code)
{
    // The code is a sum built in importBarlines: 1 for dots before the lines, 128 for dots after
    // them, and a thin or thick value for each of the first three lines. Thin then thick is 2 + 16
    // = 18, a final barline; with dots before it is 19, a right repeat. Thick, thin, dots is 4 + 8
    // + 128 = 140, a left repeat. A sum not listed becomes a single barline.
    switch (code) {
    case 10:
    case 12:
    case 20:
    case 42:
        return CBarlineChunk::kDouble;
    case 18:
        return CBarlineChunk::kFinal;
    case 138:
    case 140:
    case 148:
        return CBarlineChunk::kLeftRepeat;
    case 11:
    case 19:
    case 21:
    case 149:
        return CBarlineChunk::kRightRepeat;
    case 133:
    case 139:
    case 179:
        return CBarlineChunk::kDoubleRepeat;
    default:
        return CBarlineChunk::kSingle;
    }
}

} // namespace

bool CNiffImport::ImportFile(CScore& score, IScoreHost* document, const CString& path,
                             IQuestionSink* questions)
{
    score.SetDocument(document);
    // The transaction is declared outside the inner block because the importer's builder works
    // with it and is finished in the importer's destructor. That also puts the finishing before
    // the repagination below.
    CUndoTransaction transaction(document, nullptr, document ? document->GetIdCounter() : nullptr);
    bool imported = false;
    {
        // The importer finishes the new part when it goes.
        CNiffImport importer(score, questions);
        imported = importer.Import(transaction, path);
    }
    if (imported)
        for (int i = 0; i < 2; ++i) {
            score.Repaginate(nullptr);
            score.AdvanceLayoutGeneration();
        }
    return imported;
}

CNiffImport::CNiffImport(CScore& score, IQuestionSink* questions) : m_score(score), m_questions(questions) {}

CNiffImport::~CNiffImport()
{
    // There is no builder when reading or validation failed.
    if (m_builder)
        m_builder->Finish();
}

// Gives the whole number of score units, 9144 to the inch, for one file unit. The file's units are
// first converted to units per inch: 100 per centimetre is 254 per inch, and 9144 / 254 gives 36.
int CNiffImport::PageScale(int standardUnit, int absoluteUnits)
{
    int perInch = absoluteUnits;
    if (standardUnit == 2)
        perInch = static_cast<std::int16_t>(static_cast<int>(absoluteUnits * 2.54));
    else if (standardUnit == 3)
        perInch = static_cast<std::int16_t>(absoluteUnits * 72);
    // A file without a unit is taken as inches; no units per inch gives the smallest scale.
    if (perInch <= 0)
        return 1;
    // The division drops the fraction, and a unit finer than 1/9144 inch would give 0, which would
    // collapse all coordinates; the result is therefore at least 1.
    const int scale = 9144 / perInch;
    return scale < 2 ? 1 : scale;
}

void CNiffImport::report(int code)
{
    if (m_questions)
        m_questions->AskQuestion(CNiffRead::FormatError(code, m_path, CString()), CString(),
                                 MB_OK | MB_ICONINFORMATION);
}

bool CNiffImport::Import(CUndoTransaction& transaction, const CString& path)
{
    // Kept before reading because report() names this path in its messages.
    m_path = path;
    if (!m_reader.ReadFile(path, m_questions))
        return false;
    return run(transaction);
}

bool CNiffImport::ImportBytes(CUndoTransaction& transaction, const std::vector<BYTE>& bytes,
                              const CString& path)
{
    m_path = path;
    if (!m_reader.ReadBytes(bytes, path, m_questions))
        return false;
    return run(transaction);
}

bool CNiffImport::run(CUndoTransaction& transaction)
{
    // Must come first: a refused file leaves the score without new instruments, styles or part.
    if (!validate()) {
        report(CNiffRead::kBadCounts);
        return false;
    }
    readPartsAndInfo();
    m_part = new CPart(transaction.NewObjectId());
    CSystemManager& grid = m_part->GetSystemManager();
    const std::uint32_t systemId = transaction.NewObjectId();
    grid.InsertSystem(systemId, transaction.NewObjectId(), 0, false);
    m_part->GetPageTemplates().SetLayoutMode(0);
    m_score.AddPart(m_part);
    // The builder needs the part and its first system, and convert() relies on the builder, so
    // this order has to stay. convert() returns no result: a conversion that stops early still
    // counts as an import and keeps what was built.
    m_builder = std::make_unique<CNiffScoreBuilder>(m_part, transaction);
    importFonts();
    convert();
    return true;
}

// Requires at least one page, one system on each page and one staff in each system, with an upper
// limit on systems and staves. A single staff without exactly five lines refuses the whole file.
bool CNiffImport::validate()
{
    const int pages = m_reader.GetPageCount();
    if (pages < 1)
        return false;
    for (int p = 0; p < pages; ++p) {
        const int systems = m_reader.GetSystemCount(p);
        if (systems < 1 || systems > CNiffRead::kMaxPerLevel)
            return false;
        for (int s = 0; s < systems; ++s) {
            const int staves = m_reader.GetStaffCount(p, s);
            if (staves < 1 || staves > CNiffRead::kMaxPerLevel)
                return false;
            for (int t = 0; t < staves; ++t)
                if (m_reader.GetStaffLines(p, s, t) != 5)
                    return false;
        }
    }
    return true;
}

void CNiffImport::readPartsAndInfo()
{
    const bool wide = m_reader.HasLongOffsets();
    CInstrumentTemplateTable& templates = m_score.GetInstrumentTemplates();
    for (const NiffPos part : m_reader.GetParts()) {
        const int index = templates.AddNew();
        // A negative index means that no further template could be added, so the remaining parts
        // get none.
        if (index < 0)
            break;
        CInstrumentTemplate& record = templates.GetAt(index);
        copyCut(record.name, sizeof record.name, m_reader.GetString(m_reader.ChunkStringOffset(part, 2)));
        // Long offsets make each string offset two bytes wider. The abbreviation follows one of
        // them and moves from 4 to 6; the transposition follows two and moves from 9 to 13.
        copyCut(record.abbreviation, sizeof record.abbreviation,
                m_reader.GetString(m_reader.ChunkStringOffset(part, wide ? 6 : 4)));
        std::uint8_t transposition = 0;
        m_reader.ChunkU8(part, wide ? 13 : 9, transposition);
        // The byte is read unsigned and holds a signed value: 254 means -2.
        record.transposition = static_cast<std::int8_t>(transposition);
    }
    const NiffPos info = m_reader.GetInfoList();
    for (NiffPos c = m_reader.NextInList(info, kNiffNone); c != kNiffNone; c = m_reader.NextInList(info, c)) {
        const bool title = m_reader.IsId(c, "INAM");
        if (!title && !m_reader.IsId(c, "IART"))
            continue;
        const char* text = reinterpret_cast<const char*>(m_reader.Data(c + 8));
        // The data starts after the eight bytes of chunk id and size. The length is bounded by the
        // chunk size because the text may have no terminating zero.
        const CString value(std::string(text, strnlen(text, m_reader.ChunkSize(c))));
        if (title)
            m_score.SetTitle(value);
        else
            m_score.SetComposer(value);
    }
}

// Appends one m_fontMap entry for each font in the file, in file order, so a font's position there
// finds its style in the score. An equal style already in the score is reused before a new one is
// added.
void CNiffImport::importFonts()
{
    const bool wide = m_reader.HasLongOffsets();
    CETextStyleMgr& styles = m_score.GetTextStyles();
    for (const NiffPos font : m_reader.GetFonts()) {
        const CString name = m_reader.GetString(m_reader.ChunkStringOffset(font, 0));
        std::int16_t size = 0;
        std::uint8_t style = 0;
        m_reader.ChunkI16(font, wide ? 4 : 2, size);
        m_reader.ChunkU8(font, wide ? 10 : 8, style);
        // A negative LOGFONT height asks for a character height rather than a cell height; a size
        // of 240 gives -12.
        const LONG height = static_cast<LONG>(size * -0.05);
        const LONG weight = (style & 1) ? 700 : 0;
        const BYTE italic = (style & 2) ? 1 : 0, underline = (style & 4) ? 1 : 0;
        int match = -1;
        for (int i = 0; i < styles.GetCount() && match < 0; ++i) {
            const LOGFONT& f = styles.GetAt(i).font;
            // Weights are compared only as bold or not bold, so a style of weight 400 matches a
            // font that is written here with weight 0.
            if (f.lfHeight == height && (f.lfWeight == 700) == (weight == 700) && f.lfItalic == italic &&
                f.lfUnderline == underline &&
                std::strncmp(f.lfFaceName, name.c_str(), sizeof f.lfFaceName) == 0)
                match = i;
        }
        if (match < 0 && styles.GetCount() < kMaxTextStyles) {
            tagETextStyle added;
            copyCut(added.name, sizeof added.name, name);
            added.font.lfHeight = height;
            added.font.lfCharSet = 1;
            added.font.lfWeight = weight;
            added.font.lfItalic = italic;
            added.font.lfUnderline = underline;
            copyCut(added.font.lfFaceName, sizeof added.font.lfFaceName, name);
            match = styles.Add(added);
        }
        // A font that found no style and could not add one falls back to style 0, which keeps the
        // map aligned with the file's fonts.
        m_fontMap.push_back(std::max(match, 0));
    }
}

NiffRect CNiffImport::scaled(const NiffRect& r) const
{
    const std::int64_t s = m_pageScale;
    // The products are formed in 64 bits and then clamped, so a huge coordinate ends at the 32-bit
    // limit instead of overflowing.
    return {NiffClamp32(r.left * s), NiffClamp32(r.top * s), NiffClamp32(r.right * s),
            NiffClamp32(r.bottom * s)};
}

void CNiffImport::convert()
{
    const int cursor = m_reader.OpenCursor();
    if (cursor < 0)
        return;
    // First pass, layout only. A seek of -2 steps to the next item and gives a negative result
    // when there is none. Each page must be read before its systems and each system before its
    // staves, since the inner steps look up the last page and the last system added.
    while (m_reader.SeekPage(cursor, -2) >= 0) {
        readPage(cursor);
        while (m_reader.SeekSystem(cursor, -2) >= 0) {
            readSystemLayout(cursor);
            while (m_reader.SeekStaff(cursor, -2) >= 0)
                readStaffLayout(cursor);
        }
    }
    m_builder->ResetSystem();
    // Rewinds the file to match ResetSystem(), so that the second pass meets the same systems in
    // the same order as the first.
    m_reader.SeekPage(cursor, -4);
    bool complete = true;
    while (complete && m_reader.SeekPage(cursor, -2) >= 0) {
        while (m_reader.SeekSystem(cursor, -2) >= 0) {
            if (!m_builder->NextSystem() || !importBarlines(cursor)) {
                // Ends both loops: the inner one by the break, the outer one by its condition. The
                // ties are then not flushed, but their list is still cleared and the cursor
                // closed.
                complete = false;
                break;
            }
            // NIFF staves pair, in file order, with the staves shown in this line.
            m_builder->ResetStaff();
            m_reader.SeekStaff(cursor, -4);
            while (m_builder->NextStaff() && m_reader.SeekStaff(cursor, -2) >= 0)
                convertStaff(cursor);
        }
    }
    // Ties wait for the whole score: a tie may end in the next line.
    if (complete)
        flushTies();
    m_tieBegs.Clear();
    m_reader.CloseCursor(cursor);
}

void CNiffImport::readPage(int cursor)
{
    m_pageScale = PageScale(m_reader.GetStandardUnit(), m_reader.GetAbsoluteUnits());
    std::int32_t width = 0, height = 0;
    m_reader.GetPageSize(cursor, width, height);
    CPageTemplate page;
    page.m_width = NiffClamp32(std::int64_t(width) * m_pageScale);
    page.m_height = NiffClamp32(std::int64_t(height) * m_pageScale);
    // Margins from the systems: the smallest left edge and the smallest room on the right.
    const int probe = m_reader.CloneCursor(cursor);
    std::int64_t left = std::numeric_limits<std::int32_t>::max(), right = left;
    if (probe >= 0) {
        // Runs on a cloned cursor, so the caller's cursor still stands before the page's first
        // system when its own loop begins.
        while (m_reader.SeekSystem(probe, -2) >= 0) {
            const NiffRect r = scaled(m_reader.GetSystemRect(probe));
            left = std::min<std::int64_t>(left, r.left);
            right = std::min<std::int64_t>(right, std::int64_t(page.m_width) - r.right);
        }
        m_reader.CloseCursor(probe);
    }
    page.m_top = page.m_bottom = 0;
    // The left margin is never larger than the right one. Smallest rooms of 900 on the left and
    // 700 on the right give 700 for both, and readSystemLayout() then turns the remaining 200 into
    // an indent.
    page.m_left = NiffClamp32(std::min(left, right));
    page.m_right = NiffClamp32(right);
    m_part->GetPageTemplates().AddRecognizedPage(page);
}

void CNiffImport::readSystemLayout(int cursor)
{
    CSystem* system = m_builder->AppendSystem();
    const NiffRect r = scaled(m_reader.GetSystemRect(cursor));
    std::int32_t width = 0, height = 0;
    m_reader.GetPageSize(cursor, width, height);
    const CPageTemplate page = m_part->GetPageTemplates().GetLastRecognizedPage();
    // Both parameters are distances inward from the page margins. With a left margin of 500, a
    // system starting at 800 gets 300.
    system->SetParam(1, NiffClamp32(std::int64_t(r.left) - page.m_left));
    system->SetParam(2, NiffClamp32(std::int64_t(width) * m_pageScale - page.m_right - r.right));
}

void CNiffImport::readStaffLayout(int cursor)
{
    const NiffRect rect = scaled(m_reader.GetStaffRect(cursor));
    const int number = m_reader.GetStaffNumber(cursor);
    // A negative staff number means that the file gives none; the staff's position in its system
    // is used instead.
    const int index = number >= 0 ? number : m_reader.GetStaffIndex(cursor);
    m_builder->SetMeasureGeometry(index, rect);

    // Room below: half the gap to the next staff or system, else to the page's bottom.
    std::int64_t below = 0, above = 0;
    const int probe = m_reader.CloneCursor(cursor);
    if (probe >= 0) {
        if (m_reader.SeekStaff(probe, -2) >= 0) {
            // Neighbours each take half of the gap: a staff ending at 1000 above one starting at
            // 1400 gets 200 below, and the other gets 200 above.
            below = (std::int64_t(scaled(m_reader.GetStaffRect(probe)).top) - rect.bottom) / 2;
        } else if (m_reader.SeekSystem(probe, -2) >= 0) {
            below = (std::int64_t(scaled(m_reader.GetSystemRect(probe)).top) - rect.bottom) / 2;
        } else {
            std::int32_t width = 0, height = 0;
            m_reader.GetPageSize(probe, width, height);
            below = std::int64_t(height) * m_pageScale - rect.bottom - 1;
        }
        m_reader.CloseCursor(probe);
    }
    const int back = m_reader.CloneCursor(cursor);
    if (back >= 0) {
        // The index comparison rejects a seek that succeeds without moving to another staff; the
        // previous system is tried next, and the page's top edge comes last.
        if (m_reader.SeekStaff(back, -3) >= 0 &&
            m_reader.GetStaffIndex(back) != m_reader.GetStaffIndex(cursor)) {
            above = (std::int64_t(rect.top) - scaled(m_reader.GetStaffRect(back)).bottom) / 2;
        } else if (m_reader.SeekSystem(back, -3) >= 0 &&
                   m_reader.GetSystemIndex(back) != m_reader.GetSystemIndex(cursor)) {
            above = (std::int64_t(rect.top) - scaled(m_reader.GetSystemRect(back)).bottom) / 2;
        } else {
            above = rect.top;
        }
        m_reader.CloseCursor(back);
    }
    // The last system is the one readSystemLayout() has just appended, which is why a staff's
    // layout has to follow its own system's directly.
    CSystem* system = m_part->GetSystemManager().GetLastSystem();
    if (CMeasure* m = system ? system->GetMeasureAt(index) : nullptr) {
        m->SetParam(0, NiffClamp32(above));
        m->SetParam(1, NiffClamp32(below));
    }
}

// Reads the barlines of the system's first staff, groups those at one x into a record with a code,
// and splits the built system at each record. Returns false, which stops the conversion, when a
// time slice has no placement.
bool CNiffImport::importBarlines(int cursor)
{
    struct Record
    {
        std::int64_t x = 0;
        int code = 0;
    };
    std::vector<Record> records;
    std::int64_t measureStart = 0, current = 0;
    int n = 0, dotsBefore = 0;
    bool previousWasMeasureStart = false, early = false;
    m_reader.SeekStaff(cursor, 0);
    for (NiffPos c = m_reader.NextChunkInStaff(cursor, 0); c != kNiffNone;
         c = m_reader.NextChunkInStaff(cursor, 0)) {
        if (m_reader.IsId(c, "tmsl")) {
            std::int32_t x = 0, y = 0;
            if (!m_reader.GetChunkPlacement(c, x, y)) {
                report(CNiffRead::kNoGraphics);
                return false;
            }
            std::uint8_t type = 0;
            m_reader.ChunkU8(c, 0, type);
            if (type == 1) {
                // A measure start is placed relative to the previous one, other slices relative to
                // their measure. Starts of 0, 500 and 480 lie at 0, 500 and 980, and a slice at
                // 100 after the last lies at 1080.
                measureStart += x;
                current = measureStart;
            } else {
                current = measureStart + x;
                // A new slice that is not a measure start begins a new group, so later barlines
                // open a record of their own.
                n = 0;
                dotsBefore = 0;
                early = early || (previousWasMeasureStart && x == 0);
            }
            previousWasMeasureStart = type == 1;
        } else if (m_reader.IsId(c, "barl")) {
            // Only the first barline of a group opens a record, taking along any dots met before
            // it; the next ones add to its code. This also guarantees that records.back() exists
            // below.
            if (n == 0)
                records.push_back({current, dotsBefore});
            std::uint8_t type = 0;
            m_reader.ChunkU8(c, 0, type);
            static constexpr int kThin[3] = {2, 8, 32}, kThick[3] = {4, 16, 64};
            // The tables have values for three lines; a fourth is counted but adds nothing to the
            // code.
            if (n < 3)
                records.back().code += type == 2 ? kThick[n] : kThin[n];
            ++n;
        } else if (m_reader.IsId(c, "rept")) {
            std::uint16_t type = 0;
            if (m_reader.ChunkU16(c, 0, type) && type == 10) {
                if (n > 0)
                    records.back().code += 128;
                else
                    dotsBefore = 1;
            }
        }
    }
    // A writer that puts a measure's first event at its start leaves the barlines between the measures
    // unplaced: they go midway between the last event before and the next measure's start.
    if (records.size() > 1 && early) {
        std::vector<std::int64_t> xs = adjustBarlines(cursor, records.size());
        // The last barline keeps its own x because no measure start follows it to measure against.
        for (std::size_t i = 0; i + 1 < records.size(); ++i)
            records[i].x = xs[i];
    }
    m_builder->ResetStaff();
    const NiffRect niff = m_reader.GetStaffRect(cursor);
    const NiffRect* built = m_builder->GetStaffRect(0);
    const std::int64_t to = built ? std::int64_t(built->right) - built->left : 0;
    // Record positions are in file units, counted from the start of the staff, so the ratio of the
    // two staff widths carries them into the builder's units.
    const std::int64_t from = std::int64_t(niff.right) - niff.left;
    for (const Record& record : records) {
        if (CBarlineChunk* barline = m_builder->SplitAtBarline(scaleBy(record.x, to, from)))
            barline->SetParamDirect(CBarlineChunk::kParamKind, barlineKind(record.code));
    }
    m_reader.SeekStaff(cursor, -4);
    return true;
}

// Finds a common x for each inner barline by looking at all staves of the system, since their last
// events may differ. The count must be at least 1, because one pair fewer than that is allocated.
std::vector<std::int64_t> CNiffImport::adjustBarlines(int cursor, std::size_t count)
{
    // For each barline but the last: the largest last-event x before it and the smallest next start.
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs(count - 1,
                                                             {0, std::numeric_limits<std::int32_t>::max()});
    const int probe = m_reader.CloneCursor(cursor);
    if (probe >= 0) {
        m_reader.SeekStaff(probe, -4);
        while (m_reader.SeekStaff(probe, -2) >= 0) {
            std::int64_t measureStart = 0, slice = 0, lastEvent = 0;
            std::size_t starts = 0;
            m_reader.NextChunkInStaff(probe, -4);
            for (NiffPos c = m_reader.NextChunkInStaff(probe, 0); c != kNiffNone;
                 c = m_reader.NextChunkInStaff(probe, 0)) {
                if (m_reader.IsId(c, "tmsl")) {
                    std::int32_t x = 0, y = 0;
                    m_reader.GetChunkPlacement(c, x, y);
                    std::uint8_t type = 0;
                    m_reader.ChunkU8(c, 0, type);
                    if (type != 1) {
                        slice = measureStart + x;
                        continue;
                    }
                    measureStart += x;
                    slice = measureStart;
                    // The first start has no barline before it; the second one completes pair 0.
                    // Starts beyond the number of pairs are ignored.
                    if (starts > 0 && starts - 1 < pairs.size()) {
                        auto& pair = pairs[starts - 1];
                        pair.first = std::max(pair.first, lastEvent);
                        pair.second = std::min(pair.second, measureStart);
                    }
                    ++starts;
                } else if (m_reader.IsId(c, "stem") || m_reader.IsId(c, "rest")) {
                    // Only stems and rests count as events, so a slice that holds just a barline
                    // does not move the last event.
                    lastEvent = slice;
                }
            }
        }
        m_reader.CloseCursor(probe);
    }
    std::vector<std::int64_t> xs;
    // With last events at 420 and 450 in two staves and the next measure at 500, the barline goes
    // to (450 + 500) / 2 = 475.
    for (const auto& [last, next] : pairs)
        xs.push_back((last + next) >> 1);
    return xs;
}
