// The NIFF importer's walk for the marks of one staff, after its notes: dynamics, repeat and jump signs,
// hairpins, octave lines, fingerings, pedal marks, breath marks, tempo marks, texts and staff names,
// guitar grids and chord symbols; and the ornaments and trills that the note walk hands over.

#include "interchange/niff/NiffImport.h"

#include "elements/All8ChunkData.h"
#include "elements/BarlineChunk.h"
#include "elements/BreathChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/GuitarChordChunk.h"
#include "elements/JumpChunk.h"
#include "elements/PedalChunk.h"
#include "elements/RehearsalChunk.h"
#include "elements/StemChunk.h"
#include "elements/TempoChunkData.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TextChunk.h"
#include "elements/TrillChunkData.h"
#include "elements/UndoTransaction.h"
#include "interchange/niff/NiffChordName.h"
#include "interchange/niff/NiffScoreBuilder.h"
#include "interchange/niff/NiffTags.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/records/InstrumentTemplateTable.h"
#include "score/records/TextLines.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Score values of NIFF repeat types 0-21 (10: the measure repeats the one before; others jump kinds).
constexpr int kRepeatValues[22] = {0, 6, 8, 0, 0, 0, 0, 10, 0, 0, 0, 11, 3, 4, 0, 12, 7, 5, 8, 9, 1, 2};
// File type 7 is the one entry of the table above that gives this value. importRepeat turns it
// into a flag on the measure, while the other nonzero values become jump chunks.
constexpr int kRepeatLast = 10;
// Score values of NIFF dynamics codes 0-19 (1, 2 crescendo lines; 3-10, 13, 14 marks).
constexpr int kDynamicValues[20] = {0, 13, 3, 4, 5, 6, 7, 8, 9, 10, 14, 0, 11, 12, 0, 15, 1, 1, 2, 2};

// The order carries meaning: importTempo passes the index plus one as the symbol's value, so
// "Allegro" at index 4 becomes 5. The loop there runs to a fixed 9, which has to change together
// with the length of this list.
constexpr const char* kTempoWords[] = {"Lento",      "Largo",  "Adagio",      "Andante", "Allegro",
                                       "Allegretto", "Presto", "Prestissimo", "a tempo"};
struct TempoLine
{
    // Compared with the whole trimmed text, ignoring case: "rit." matches, while "rit" without the
    // dot or "rit. molto" does not.
    const char* word;
    int kind;
};
constexpr TempoLine kTempoLines[] = {
    {"Rit.", 9}, {"Ritenuto", 9}, {"Accel.", 3}, {"Accelerando", 3}, {"Decel.", 4}};

// Compares byte by byte. The lengths are checked first, so b[i] stays inside b for every i.
bool equalNoCase(const CString& a, const char* b)
{
    const std::string s = a.str();
    if (s.size() != std::strlen(b))
        return false;
    // The casts to unsigned char matter: std::tolower is undefined for negative arguments, which a
    // plain char above 127 can be.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

CString trimmed(const CString& text)
{
    CString out = text;
    out.Trim();
    return out;
}

// Metronome beat units: (numerator, denominator) to duration code and dot.
bool beatCode(int numerator, int denominator, int& code, int& dots)
{
    // The dot count is reset even when the result is false, while the code is then left as it was.
    // The fraction is not reduced: 3/8 gives code 4 with one dot, but 2/8 is refused.
    dots = 0;
    if (numerator == 1 && denominator == 8)
        code = 5;
    else if (numerator == 1 && denominator == 4)
        code = 4;
    else if (numerator == 1 && denominator == 2)
        code = 3;
    else if (numerator == 3 && denominator == 8)
        code = 4, dots = 1;
    else
        return false;
    return true;
}

} // namespace

// Runs after the staff's notes and hands each mark chunk to its handler together with a position
// prepared here. A handler returns the chunk it made when the hidden state should be set here, and
// null when nothing was made or when the result is not to be hidden by this walk.
void CNiffImport::importMarks(int cursor)
{
    const CNiffRead& r = m_reader;
    const StaffWalk walk = staffWalk(cursor);
    // The latest guitar grid of this staff, which a later chord symbol may name as its anchor. It
    // becomes null again when a grid could not be made, so a symbol does not end up on an older
    // grid.
    CGuitarChordChunk* lastGrid = nullptr;
    walkSlices(cursor, [&](NiffPos c, std::int64_t slice) {
        MarkAt at;
        at.chunk = c;
        at.hidden = r.FindTag(c, kNiffTagHidden) != kNiffNone;
        std::int32_t px = 0, py = 0;
        at.placed = r.GetChunkPlacement(c, px, py);
        // A placement is an offset from the time-slice, both in file units, so the sum is scaled
        // as a whole. With a staff 1000 wide in the file and 2000 in the score, slice 300 plus
        // offset 50 gives 700. Without a placement the mark stands at the slice itself.
        at.x = walk.scale(at.placed ? slice + px : slice);
        // Kept unscaled so that importLine can add a width in file units before scaling.
        at.fileX = at.placed ? slice + px : slice;
        at.walk = walk;
        CChunk* made = nullptr;
        if (r.IsId(c, "rest"))
            made = importBreath(at);
        else if (r.IsId(c, "rept"))
            made = importRepeat(at);
        else if (r.IsId(c, "dynm"))
            made = importDynamic(at);
        else if (r.IsId(c, "hrpn") || r.IsId(c, "octv"))
            importLine(at);
        else if (r.IsId(c, "fing"))
            made = importFingering(at);
        else if (r.IsId(c, "pdlp"))
            made = importPedal(at);
        else if (r.IsId(c, "tmpo"))
            made = importTempo(at);
        else if (r.IsId(c, "text"))
            made = importText(at);
        else if (r.IsId(c, "gtgr"))
            made = lastGrid = importGuitarGrid(at);
        else if (r.IsId(c, "chrd"))
            made = importChordSymbol(at, lastGrid);
        // importLine sets the hidden state itself, because the lines it makes are not returned as
        // chunks.
        if (made && at.hidden)
            made->SetHidden(true);
    });
}

// Breath marks arrive as rest chunks of shape 14. The note walk accepts just shapes 1 to 9 and 12,
// so a chunk used here has not also become a rest there.
CChunk* CNiffImport::importBreath(const MarkAt& at)
{
    std::uint8_t shape = 0;
    if (!at.placed || !m_reader.ChunkU8(at.chunk, 0, shape) || shape != 14)
        return nullptr;
    return m_builder->PlaceChunk(new CBreathChunk(m_builder->NewId()), at.x);
}

// Makes a jump sign on one of the column's two barlines, or flags the measure as a repeat of the
// one before. Types outside the table, and those whose entry is 0, are passed over.
CChunk* CNiffImport::importRepeat(const MarkAt& at)
{
    std::uint16_t type = 0;
    if (!m_reader.ChunkU16(at.chunk, 0, type) || type >= 22 || kRepeatValues[type] == 0)
        return nullptr;
    const int value = kRepeatValues[type];
    std::int32_t position = 0;
    CMeasure* measure = m_builder->PositionAt(at.x, position);
    CSystem* system = measure ? measure->GetSystem() : nullptr;
    if (!system)
        return nullptr;
    // The flag belongs to the measure, so there is no chunk to return and a hidden tag on the
    // file's sign has no effect.
    if (value == kRepeatLast) {
        measure->SetRepeatLast(true);
        return nullptr;
    }
    // Positions run to 32768 at the end of the measure, so 16384 is the middle: a sign at 10000
    // goes to the start barline and one at 16384 to the end barline.
    CBarlineChunk* barline = position < 16384 ? system->GetStartBarline() : system->GetEndBarline();
    if (!barline)
        return nullptr;
    // Created after the barline is known, so the early returns above leave nothing allocated.
    auto* jump = new CJumpChunk(m_builder->NewId(), value);
    jump->AttachToBarline(barline);
    return jump;
}

// Looks the file's code up in the table and makes either a crescendo line or a dynamic mark. Code
// 16, for example, gives value 1 and so a line, while code 2 gives value 3 and so a mark.
CChunk* CNiffImport::importDynamic(const MarkAt& at)
{
    std::uint8_t code = 0;
    if (!m_reader.ChunkU8(at.chunk, 0, code) || code >= 20)
        return nullptr;
    const int value = kDynamicValues[code];
    std::int32_t position = 0;
    CMeasure* measure = m_builder->PositionAt(at.x, position);
    if (!measure)
        return nullptr;
    CUndoTransaction* transaction = &m_builder->GetTransaction();
    if (value == 1 || value == 2) {
        // A crescendo word runs to the end of its measure; it is never hidden.
        CCrescendoChunkData::CreateInStaff(transaction, measure, static_cast<std::uint32_t>(position),
                                           measure, 32768, value);
        return nullptr;
    }
    // Values 0, 11, 12 and 15 also occur in the table but pass neither test, so codes such as 12
    // and 13 add nothing to the score.
    if ((value >= 3 && value <= 10) || value == 13 || value == 14)
        return CDynaSymbolChunk::Create(transaction, measure, value, static_cast<std::uint32_t>(position));
    return nullptr;
}

// Hairpins and octave lines both run from the mark's x over the width in their tag, so without a
// placement or a width there is no span to build. A hairpin must carry a height as well.
void CNiffImport::importLine(const MarkAt& at)
{
    const bool hairpin = m_reader.IsId(at.chunk, "hrpn");
    std::int16_t width = 0, height = 0;
    const NiffPos widthTag = m_reader.FindTag(at.chunk, kNiffTagWidth);
    const NiffPos heightTag = m_reader.FindTag(at.chunk, kNiffTagHeight);
    if (!at.placed || widthTag == kNiffNone || !m_reader.TagI16(widthTag, 0, width))
        return;
    if (hairpin && (heightTag == kNiffNone || !m_reader.TagI16(heightTag, 0, height)))
        return;
    std::uint8_t type = 0, direction = 0;
    m_reader.ChunkU8(at.chunk, 0, type);
    m_reader.ChunkU8(at.chunk, 1, direction);
    // An octave line of type 0 is passed over; the same type on a hairpin is accepted.
    if (!hairpin && type == 0)
        return;
    CMeasure *begin = nullptr, *end = nullptr;
    std::int32_t p = 0, q = 0;
    // The end is worked out in file units and scaled once. With a scale of 2, a start at 350 and a
    // width of 100 give a line from 700 to 900. The two ends may fall in different measures.
    if (!m_builder->SpanAt(at.x, at.walk.scale(at.fileX + width), begin, p, end, q))
        return;
    CUndoTransaction* transaction = &m_builder->GetTransaction();
    CLongChunkData* line = nullptr;
    // A hairpin of type 1 becomes kind 2 and any other type kind 1; an octave line with direction
    // 1 becomes kind 5 and any other direction kind 6.
    if (hairpin)
        line = CHairpinChunkData::CreateInStaff(transaction, begin, std::uint32_t(p), end, std::uint32_t(q),
                                                type == 1 ? 2 : 1);
    else
        line = CAll8ChunkData::CreateInStaff(transaction, begin, std::uint32_t(p), end, std::uint32_t(q),
                                             direction == 1 ? 5 : 6);
    if (line)
        line->SetHidden(at.hidden);
}

// Accepts a fingering that is anchored to a time-slice and has a number from 1 to 10. The chunk
// counts from 0, so finger 3 is passed as 2.
CChunk* CNiffImport::importFingering(const MarkAt& at)
{
    const NiffPos anchor = m_reader.FindTag(at.chunk, kNiffTagAnchorOverride);
    std::uint8_t value = 0;
    // The tag's data begins two bytes after its start. The size test must come before memcmp,
    // which reads four bytes there.
    if (!at.placed || anchor == kNiffNone || m_reader.TagSize(anchor) < 4 ||
        std::memcmp(m_reader.Data(anchor + 2), "tmsl", 4) != 0 || !m_reader.ChunkU8(at.chunk, 0, value) ||
        value < 1 || value > 10)
        return nullptr;
    return m_builder->PlaceChunk(new CRehearsalChunk(m_builder->NewId(), value - 1), at.x);
}

// Type 1 is passed on as 1 and type 2 as 0; other types are refused before the measure is looked
// up.
CChunk* CNiffImport::importPedal(const MarkAt& at)
{
    std::uint8_t type = 0;
    m_reader.ChunkU8(at.chunk, 0, type);
    if (type != 1 && type != 2)
        return nullptr;
    std::int32_t position = 0;
    CMeasure* measure = m_builder->PositionAt(at.x, position);
    return measure ? CPedalChunk::Create(&m_builder->GetTransaction(), measure, type == 1 ? 1 : 0,
                                         static_cast<std::uint32_t>(position))
                   : nullptr;
}

// A tempo chunk is read either as a text or as a metronome mark. The string offset at its start
// decides: when it points to a text, the metronome numbers after it are not read.
CChunk* CNiffImport::importTempo(const MarkAt& at)
{
    const std::int64_t offset = m_reader.ChunkStringOffset(at.chunk, 0);
    // Size of the offset field, and so the place of the first number: numerator, denominator and
    // beats lie at 2, 4 and 6 with short offsets, and at 4, 6 and 8 with long ones.
    const std::uint32_t after = m_reader.HasLongOffsets() ? 4 : 2;
    std::int32_t position = 0;
    CMeasure* measure = m_builder->PositionAt(at.x, position);
    if (!measure)
        return nullptr;
    CUndoTransaction* transaction = &m_builder->GetTransaction();
    // String offsets are signed in the file: a negative one means no text.
    const std::int64_t signBit = m_reader.HasLongOffsets() ? 0x80000000LL : 0x8000;
    // The offset is tested as an unsigned value: 0xFFFF in a file with short offsets lies above
    // 0x8000 and therefore counts as negative.
    if (offset < 0 || offset >= signBit) {
        std::int16_t numerator = 0, denominator = 0, bpm = 0;
        m_reader.ChunkI16(at.chunk, after, numerator);
        m_reader.ChunkI16(at.chunk, after + 2, denominator);
        m_reader.ChunkI16(at.chunk, after + 4, bpm);
        int code = 0, dots = 0;
        // A mark needs a known beat unit and 30 to 200 beats. A 1/4 at 120 becomes code 4, no
        // dots, 120; the same unit at 240 is dropped.
        if (!numerator || !denominator || bpm < 30 || bpm > 200 ||
            !beatCode(numerator, denominator, code, dots))
            return nullptr;
        CTempoMarkChunk* mark = CTempoMarkChunk::Create(
            transaction, measure, static_cast<std::uint32_t>(position), m_builder->NewId());
        if (mark)
            mark->SetData(code, dots, bpm, true);
        return mark;
    }
    const CString text = trimmed(m_reader.GetString(offset));
    if (text.IsEmpty())
        return nullptr;
    for (int k = 0; k < 9; ++k)
        if (equalNoCase(text, kTempoWords[k]))
            return m_builder->PlaceChunk(new CTempoSymbolChunk(m_builder->NewId(), k + 1), at.x);
    // These words become a line with a length instead of a symbol. A text found in neither list
    // adds nothing.
    for (const TempoLine& line : kTempoLines) {
        if (!equalNoCase(text, line.word))
            continue;
        CMeasure *begin = nullptr, *end = nullptr;
        std::int32_t p = 0, q = 0;
        // The word brings no width of its own, so the line's length is taken as six times a
        // parameter of the measure, already in score units and therefore not scaled.
        if (m_builder->SpanAt(at.x, at.x + 6 * std::int64_t(measure->GetParam(2)), begin, p, end, q))
            CAccelerandoChunkData::CreateInStaff(transaction, begin, std::uint32_t(p), end, std::uint32_t(q),
                                                 line.kind);
        return nullptr;
    }
    return nullptr;
}

// Text tagged as a staff name changes the staff itself and is not placed on the page; any other
// text becomes a text element at its x.
CChunk* CNiffImport::importText(const MarkAt& at)
{
    const CString text = m_reader.GetString(m_reader.ChunkStringOffset(at.chunk, 0));
    CUndoTransaction* transaction = &m_builder->GetTransaction();
    if (m_reader.FindTag(at.chunk, kNiffTagStaffName) != kNiffNone) {
        CStaff* staff = m_builder->GetCurrentStaffObject();
        if (!staff || text.IsEmpty())
            return nullptr;
        const CInstrumentTemplateTable& templates = m_score.GetInstrumentTemplates();
        // The first template with exactly this name wins, case included. When none matches, the
        // text serves as both the name and the abbreviation.
        for (int i = 0; i < templates.GetCount(); ++i)
            if (templates.GetName(i) == text) {
                staff->ChangeTemplate(transaction, i);
                return nullptr;
            }
        staff->ChangeNameAndAbbreviation(transaction, text, text);
        return nullptr;
    }
    // A hidden text with a placement is still made, and importMarks then hides it; a hidden one
    // without a placement is dropped.
    if ((at.hidden && !at.placed) || text.IsEmpty())
        return nullptr;
    std::int16_t font = -1;
    const NiffPos fontTag = m_reader.FindTag(at.chunk, kNiffTagFont);
    int style = 0;
    // The file's font number is an index into m_fontMap. A missing, negative or too large number
    // leaves style 0.
    if (fontTag != kNiffNone && m_reader.TagI16(fontTag, 0, font) && font >= 0 &&
        font < static_cast<int>(m_fontMap.size()))
        style = m_fontMap[static_cast<std::size_t>(font)];
    std::int32_t position = 0;
    CMeasure* measure = m_builder->PositionAt(at.x, position);
    CTextChunk* element =
        measure ? CTextChunk::Create(transaction, measure, static_cast<std::uint32_t>(position)) : nullptr;
    if (!element)
        return nullptr;
    element->SetText(CTextLines(text, static_cast<std::uint16_t>(style)));
    element->SetStyle(transaction, static_cast<std::uint16_t>(style));
    return element;
}

// Builds a chord diagram from its size and a text with one letter per string. The grid is also
// remembered by importMarks, so that a chord symbol after it can give it a name.
CGuitarChordChunk* CNiffImport::importGuitarGrid(const MarkAt& at)
{
    std::uint8_t frets = 0, strings = 0;
    m_reader.ChunkU8(at.chunk, 0, frets);
    m_reader.ChunkU8(at.chunk, 1, strings);
    // The diagram keeps strings and fret rows in four bits each.
    strings = std::min<std::uint8_t>(strings, 15);
    frets = std::min<std::uint8_t>(frets, 15);
    const CString text = m_reader.GetString(m_reader.ChunkStringOffset(at.chunk, 2));
    // The grid stands at its x like every other mark: adding the staff's page offset would put it an
    // indent's width to the right, or past the line.
    std::int32_t position = 0;
    CMeasure* measure = m_builder->PositionAt(at.x, position);
    CGuitarChordChunk* grid = measure
                                  ? CGuitarChordChunk::CreateInMeasure(&m_builder->GetTransaction(), measure,
                                                                       static_cast<std::uint32_t>(position))
                                  : nullptr;
    if (!grid)
        return nullptr;
    CGuitarChunkData chord = grid->GetChord();
    // Strings go in the upper four bits and frets in the lower: 6 strings with 5 frets give 101.
    // The limits of 15 above keep the result within one byte, at most 255.
    chord.diagramSize = static_cast<std::uint8_t>(strings * 16 + frets);
    chord.position = 0;
    const std::string letters = text.str();
    // Stops at the shorter of the two: letters beyond the string count are ignored, and strings
    // without a letter keep the values the new grid came with, as does a string marked '0'.
    for (std::size_t i = 0; i < strings && i < letters.size(); ++i) {
        const char c = letters[i];
        if (c == '0')
            continue;
        // Must stay a separate case: '9' is stored as plain 16, without the played mark that the
        // digits 1 to 8 get.
        if (c == '9')
            chord.strings[i] = 16;
        else if (c >= '1' && c <= '8')
            chord.strings[i] = static_cast<std::uint16_t>(((c - '0') & 0xFF) | CGuitarChunkData::kMarkPlayed);
        else // 'x' and any other letter: a string not played
            chord.strings[i] = CGuitarChunkData::kMarkMuted;
    }
    // The changes were made on a local record and reach the grid with this call.
    grid->SetChord(chord);
    return grid;
}

// Names a chord either on the latest guitar grid or, when anchored to a time-slice, on a new
// element without a diagram from the file. Any other anchor, or none, drops the symbol.
CChunk* CNiffImport::importChordSymbol(const MarkAt& at, CGuitarChordChunk* lastGrid)
{
    const CNiffChordName name(m_reader.GetString(m_reader.ChunkStringOffset(at.chunk, 0)).str());
    const NiffPos anchor = m_reader.FindTag(at.chunk, kNiffTagAnchorOverride);
    if (anchor == kNiffNone || m_reader.TagSize(anchor) < 4)
        return nullptr;
    const char* kind = reinterpret_cast<const char*>(m_reader.Data(anchor + 2));
    CGuitarChordChunk* symbol = nullptr;
    CChunk* made = nullptr;
    if (std::memcmp(kind, "gtgr", 4) == 0) {
        // Here "made" stays null, so a hidden chord symbol does not hide the grid it names. The
        // grid may also be null, which the test before SetChordName covers.
        symbol = lastGrid;
    } else if (std::memcmp(kind, "tmsl", 4) == 0) {
        std::int32_t position = 0;
        CMeasure* measure = m_builder->PositionAt(at.x, position);
        symbol = measure ? CGuitarChordChunk::CreateInMeasure(&m_builder->GetTransaction(), measure,
                                                              static_cast<std::uint32_t>(position))
                         : nullptr;
        made = symbol;
    }
    if (symbol)
        symbol->SetChordName(name.root, name.bass, name.quality.c_str(), name.extension.c_str(),
                             name.alteration.c_str());
    return made;
}

// Called by the note walk once the element exists. Trills are recorded for flushTrills, because
// their end may come later in the staff; the other known ornaments become marks on the stem at
// once.
void CNiffImport::importOrnament(NiffPos chunk, NiffPos next, CDurationChunk* element)
{
    std::uint16_t kind = 0;
    m_reader.ChunkU16(chunk, 0, kind);
    auto* stem = dynamic_cast<CStemChunk*>(element);
    // Without a direction in the file the mark goes opposite the stem, or above for codes below 3,
    // the values longer than a half note. A direction of 1 or 2 overrides this; other values do
    // not.
    bool above = stem && (stem->IsStemDown() || stem->GetDurationCode() < 3);
    const NiffPos direction = m_reader.FindTag(chunk, kNiffTagDirection);
    std::uint8_t side = 0;
    if (direction != kNiffNone && m_reader.TagU8(direction, 1, side) && (side == 1 || side == 2))
        above = side == 1;
    // An accidental right after the ornament that names an ornament as its anchor belongs to it.
    std::uint8_t accidental = 0;
    if (next != kNiffNone && m_reader.IsId(next, "acdl")) {
        const NiffPos anchor = m_reader.FindTag(next, kNiffTagAnchorOverride);
        std::uint8_t code = 0;
        if (anchor != kNiffNone && m_reader.TagSize(anchor) >= 4 &&
            std::memcmp(m_reader.Data(anchor + 2), "ornm", 4) == 0 && m_reader.ChunkU8(next, 0, code))
            accidental = code == 2 ? 32 : code == 3 ? 8 : code == 4 ? 128 : 0;
    }
    const bool hidden = m_reader.FindTag(chunk, kNiffTagHidden) != kNiffNone;
    // Trills are taken before the test below, so they may be hidden or stand on an element that is
    // not a stem. The other ornaments are dropped in both cases.
    if (kind == 7 || kind == 10) {
        recordTrill(chunk, element, accidental, hidden);
        return;
    }
    if (hidden || !stem)
        return;
    // Mark bytes of the articulation record: turn 3, mordent 5, inverted mordent 6; the mordents' accidentals
    // go to the lower (13) and upper (14) ornament values.
    int mark = -1, value = -1;
    if (kind == 1)
        mark = 6, value = 14;
    else if (kind == 2)
        mark = 5, value = 13;
    else if (kind == 5)
        mark = 3;
    if (mark < 0)
        return;
    CArticulationSet marks = stem->GetArticulations();
    // The side is kept as a signed byte: -1 above, stored as 255, and 1 below.
    marks.Set(mark, static_cast<std::uint8_t>(above ? -1 : 1));
    if (value >= 0 && accidental)
        marks.Set(value, accidental);
    stem->ChangeArticulations(&m_builder->GetTransaction(), marks);
}

// Turns a trill node into a record in one of four ways: a first node with a width is complete, a
// first node with an id stays open with end -1, a node with neither node count nor id starts and
// ends at the same x, and a later node with a known id supplies the end.
void CNiffImport::recordTrill(NiffPos chunk, CDurationChunk* element, std::uint8_t accidental, bool hidden)
{
    // Taken from the element already built, so it is in score units; a file width has to be scaled
    // before it is added.
    const std::int64_t x = element ? std::int64_t(element->GetRecogRect().m_left) : 0;
    std::int16_t id = -1, width = 0;
    const NiffPos idTag = m_reader.FindTag(chunk, kNiffTagId);
    const bool hasId = idTag != kNiffNone && m_reader.TagI16(idTag, 0, id);
    const NiffPos widthTag = m_reader.FindTag(chunk, kNiffTagWidth);
    if (m_reader.FindTag(chunk, kNiffTagNodes) != kNiffNone) {
        if (widthTag != kNiffNone && m_reader.TagI16(widthTag, 0, width))
            m_trills.Add({x, 0, x + staffWalk(m_cursor).scale(width), 1, accidental, -1, hidden});
        else if (hasId)
            m_trills.Add({x, 0, -1, -1, accidental, id, hidden});
        return;
    }
    if (!hasId) {
        m_trills.Add({x, 0, x, 0, accidental, -1, hidden});
        return;
    }
    // The start and the hidden state come from the open record, the accidental from the closing
    // node. The new record is complete before Add runs, so the pointer is not used after the list
    // changes.
    if (const CTrilData::data* open = m_trills.FindById(id))
        m_trills.Add({open->beginX, open->beginY, x, open->beginY + 1, accidental, id, open->hidden});
}

// Builds the trill lines once the whole staff has been walked and both ends can be known.
void CNiffImport::flushTrills()
{
    for (const CTrilData::data& trill : m_trills.Records()) {
        // A trill that was opened but not closed still has -1 as its end and is skipped.
        if (trill.beginX <= -1 || trill.endX <= -1)
            continue;
        CMeasure *begin = nullptr, *end = nullptr;
        std::int32_t p = 0, q = 0;
        if (!m_builder->SpanAt(trill.beginX, trill.endX, begin, p, end, q))
            continue;
        CTrillChunkData* line = CTrillChunkData::CreateInStaff(&m_builder->GetTransaction(), begin,
                                                               std::uint32_t(p), end, std::uint32_t(q));
        if (!line)
            continue;
        line->SetAccidental(trill.accidental);
        if (trill.hidden)
            line->SetHidden(true);
    }
    // Ids must not carry over: a node in the next staff could otherwise find an open trill of this
    // one.
    m_trills.Clear();
}
