// The page result's converters: recognized symbols in page pixels become score elements of the page's
// grid. Each finds the measure under the symbol on the slot's line and stave, makes the element with a
// fresh id, places and attaches it; a symbol outside every measure makes nothing.
#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/GuitarChordChunk.h"
#include "elements/JumpChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/NoteChunk.h"
#include "elements/PedalChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TextChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/VerticalEventChunk.h"
#include "recognition/run/MarkedText.h"
#include "recognition/run/RecogPageResult.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/records/GuchLibrary.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Flag bits joined to a vertical word by OR. Position words of marks and texts take the first,
// notes and rests the second. They are different bits, so the two are not interchangeable.
constexpr std::uint32_t kOwnStaff = 0x8000000;
constexpr std::uint32_t kNoteOwnStaff = 0x80000;

// Keeps a place in a measure within 0 to 32768 before it turns unsigned. A symbol just left of the
// measure's start can come out negative, and the cast alone would make a huge number of it.
std::uint32_t clampPosition(std::int32_t position)
{
    return std::uint32_t(std::clamp(position, 0, 32768));
}

} // namespace

// Takes x in page pixels from the page's edge; the column lookups below want it from the line's
// left edge instead. `offset` returns the distance into the measure found, in units rather than
// pixels.
CMeasure* CRecogPageResult::MeasureAtPixel(int slot, int x, std::int32_t& offset) const
{
    return GetMeasureAtX(slot, ToUnits(x), offset);
}

// Without a stave entry the word falls back to 0x800400, which is 0x8800400 once the flag is in,
// so callers get a usable word and need no check.
std::uint32_t CRecogPageResult::PositionWord(int slot, int y) const
{
    const TRecogStaveEntry* entry = GetStaveEntry(slot);
    return std::uint32_t(entry ? entry->VerticalPosition(y) : 0x800400) | kOwnStaff;
}

// --- Signatures and marks --------------------------------------------------------------------------

CClefChunk* CRecogPageResult::AddClef(int slot, int left, int, int right, int, int kind)
{
    std::int32_t offset = 0;
    CMeasure* measure = MeasureAtPixel(slot, left, offset);
    if (!measure)
        return nullptr;
    const std::int32_t position = PageXToPosition(measure, offset);
    // Bit 128 of `kind` marks a clef change and is not part of the clef itself: 130 gives clef 2
    // as a change. The bit is taken off again before SetKind.
    bool change = (kind & 128) != 0;
    // On an ossia staff a clef in the measure's second half changes the clef.
    if (measure->IsOnOssiaStaff() && position >= 16385)
        change = true;
    auto* clef = new CClefChunk(NewId());
    clef->SetKind(kind & ~128);
    if (change) {
        clef->SetPosition(clampPosition(position));
    } else {
        clef->SetPosition(0);
        // `offset` belongs to the clef's left edge, so adding its width gives the right edge, from
        // where the measure's content may start. A clef change takes no such room, as it stands
        // among the notes.
        WidenContentStart(measure, offset + ToUnits(right - left));
    }
    measure->InsertChunk(clef);
    return clef;
}

CKeySignatureChunk* CRecogPageResult::AddKeySignature(int slot, int left, int, int right, int, int kind,
                                                      int count)
{
    std::int32_t offset = 0;
    // The middle of the signature picks the measure, so an edge that reaches over a barline does
    // not move it to the neighbour.
    CMeasure* measure = MeasureAtPixel(slot, (left + right) / 2, offset);
    if (!measure)
        return nullptr;
    auto* key = new CKeySignatureChunk(NewId());
    // The count is clamped before it narrows to a byte: 256 would otherwise wrap to 0.
    key->SetKey(std::uint8_t(std::clamp(count, 0, 255)), std::uint8_t(kind), 0);
    key->AddMeasure(measure);
    // `offset` is that of the middle, so half the width is added to reach the right edge. With
    // left 100 and right 140 the middle is 120 and 20 pixels are added.
    WidenContentStart(measure, offset + ToUnits(right - (left + right) / 2));
    return key;
}

CTimeSignatureChunk* CRecogPageResult::AddTimeSignature(int slot, int, int top, int right, int bottom,
                                                        int first, int second)
{
    // The group needs at least one stave, as the height of its first one is read below.
    const TRecogLineGroup* group = GetLineGroup(slot);
    if (!group || group->Count() < 1)
        return nullptr;
    (void)top, (void)bottom;
    // The right edge, measured from the line's left edge, stands for the whole signature: it finds
    // the column and decides below whether the signature is a courtesy.
    const int e = right - group->left;
    std::int32_t offset = 0;
    CSystem* column = FindColumnAt(slot, ToUnits(e), offset);
    if (!column)
        return nullptr;
    // In a column 1000 units wide on a line of 2000 pixels, a signature ending 600 units into the
    // column and 1200 pixels into the line is past both halves and is skipped. Ending within a
    // quarter of the first stave's height of the line's end is enough by itself.
    const int lineWidth = group->right - group->left;
    // A signature in the right half of its column and of the line, or reaching the line's end, announces
    // the next line's: courtesy, not made.
    if ((offset * 2 > column->GetNominalWidth() && e * 2 > lineWidth) ||
        right + group->At(0)->Height() / 4 >= group->right)
        return nullptr;
    auto* time = new CTimeSignatureChunk(NewId());
    // With `first` at 0 the signature is told by `second` alone, which then goes in as the first
    // argument.
    if (first == 0)
        time->SetValue(std::uint32_t(second), 0, 1);
    else
        time->SetValue(std::uint32_t(first), std::uint32_t(second), 1);
    time->AddSystem(column, true);
    // The signature belongs to the whole column, so the content moves in all its measures.
    // `offset` is already that of the right edge, so no width is added as for a clef or key.
    for (int s = 0; s < column->GetMeasureCount(); ++s)
        WidenContentStart(column->GetMeasureAt(s), offset);
    return time;
}

bool CRecogPageResult::SetMultiRestCount(int slot, int left, int, int right, int, int count)
{
    const TRecogLineGroup* group = GetLineGroup(slot);
    if (!group)
        return false;
    std::int32_t offset = 0;
    CSystem* column = FindColumnAt(slot, ToUnits((left + right) / 2 - group->left), offset);
    // A negative count is refused before the cast below would make it a huge one; 0 is passed on.
    if (!column || count < 0)
        return false;
    column->SetMultiRestCount(std::uint32_t(count));
    return true;
}

bool CRecogPageResult::SetMeasureRepeat(int slot, int left, int, int right, int, bool onlyIfEmpty)
{
    std::int32_t offset = 0;
    CMeasure* measure = MeasureAtPixel(slot, (left + right) / 2, offset);
    // With `onlyIfEmpty` the outcome depends on the order of calls: an element inserted into the
    // measure earlier, be it a clef or a dynamic mark, is enough to refuse the repeat.
    if (!measure || (onlyIfEmpty && !measure->GetChunks().empty()))
        return false;
    measure->SetRepeatLast(true);
    return true;
}

CDynaSymbolChunk* CRecogPageResult::AddDynamicMark(int slot, int left, int top, int, int bottom, int level)
{
    std::int32_t offset = 0;
    CMeasure* measure = MeasureAtPixel(slot, left, offset);
    if (!measure)
        return nullptr;
    // The left edge gives the place in the measure, the middle of the height gives the vertical
    // word. A tempo mark below is placed by its bottom instead.
    auto* mark = new CDynaSymbolChunk(NewId(), level);
    mark->SetPosition(clampPosition(PageXToPosition(measure, offset)));
    mark->SetPositionWord(PositionWord(slot, (top + bottom) / 2));
    measure->InsertChunk(mark);
    return mark;
}

CPedalChunk* CRecogPageResult::AddPedalMark(int slot, int left, int top, int, int bottom, int kind)
{
    std::int32_t offset = 0;
    CMeasure* measure = MeasureAtPixel(slot, left, offset);
    if (!measure)
        return nullptr;
    // Create is given the measure and the position, so no InsertChunk follows as for the other
    // marks. Kind 1 gives a Ped; other kinds give a star.
    CPedalChunk* mark =
        CPedalChunk::Create(m_transaction.get(), measure, kind == 1 ? CPedalChunk::kPed : CPedalChunk::kStar,
                            clampPosition(PageXToPosition(measure, offset)));
    if (mark)
        mark->SetPositionWord(PositionWord(slot, (top + bottom) / 2));
    return mark;
}

CTempoSymbolChunk* CRecogPageResult::AddTempoMark(int slot, int left, int, int, int bottom, int value)
{
    std::int32_t offset = 0;
    CMeasure* measure = MeasureAtPixel(slot, left, offset);
    if (!measure)
        return nullptr;
    auto* mark = new CTempoSymbolChunk(NewId(), value);
    mark->SetPosition(clampPosition(PageXToPosition(measure, offset)));
    mark->SetPositionWord(PositionWord(slot, bottom));
    measure->InsertChunk(mark);
    return mark;
}

// Picks the column's barline nearer to x, or null when x lies left of the line or past the
// column's width. In a column 1000 units wide an offset of 499 gives the start barline, and 500
// already gives the end one.
CBarlineChunk* CRecogPageResult::BarlineAt(int slot, int x) const
{
    const TRecogLineGroup* group = GetLineGroup(slot);
    if (!group)
        return nullptr;
    const std::int32_t d = ToUnits(x - group->left);
    std::int32_t offset = 0;
    const CSystem* column = d < 0 ? nullptr : FindColumnAt(slot, d, offset);
    if (!column || offset > column->GetNominalWidth())
        return nullptr;
    return offset * 2 < column->GetNominalWidth() ? column->GetStartBarline() : column->GetEndBarline();
}

CJumpChunk* CRecogPageResult::AddJumpMark(int slot, int left, int, int right, int, int kind)
{
    constexpr int kCoda = 8, kToCoda = 9;
    CBarlineChunk* barline = BarlineAt(slot, (left + right) / 2);
    // A barline takes a jump of one kind once, and a coda is not added where a to-coda stands.
    // Together with the change of kind below, a barline read as both ends with a single to-coda,
    // whichever was read first.
    if (!barline || barline->HasJump(kind) || (kind == kCoda && barline->HasJump(kToCoda)))
        return nullptr;
    if (kind == kToCoda)
        if (auto* coda = dynamic_cast<CJumpChunk*>(barline->FindJumpByKind(kCoda))) {
            // The coda already on the barline becomes the to-coda in place and keeps its id; no
            // second element is made.
            coda->SetKind(kToCoda);
            return coda;
        }
    auto* jump = new CJumpChunk(NewId(), kind);
    jump->AttachToBarline(barline);
    return jump;
}

// The two ends are looked up apart, so an ending may span several columns, and a line's piece of
// it may have just one end. True means at least one end found its barline.
bool CRecogPageResult::AddEnding(int slot, int left, int, int right, int, bool begins, bool ends, int number)
{
    bool placed = false;
    if (begins)
        if (CBarlineChunk* barline = BarlineAt(slot, left)) {
            // The low eight bits of `number` are kept as the mask. When none is set, as for 0 or
            // 256, all eight are set instead.
            const std::uint32_t mask = std::uint32_t(number) & 0xFF;
            barline->SetEndingMask(mask == 0 ? 255 : mask);
            placed = true;
        }
    if (ends)
        if (CBarlineChunk* barline = BarlineAt(slot, right)) {
            barline->SetEndingEnd(true);
            placed = true;
        }
    return placed;
}

CGuchLibrary& CRecogPageResult::GetChordLibrary()
{
    // Loaded once per page, on the page's first chord: a page without chords reads no file.
    if (!m_chordLibrary) {
        // The member is set before the load, so later chords do not load again, whatever the load
        // found.
        m_chordLibrary = std::make_unique<CGuchLibrary>();
        m_chordLibrary->LoadDefault(m_questions);
    }
    return *m_chordLibrary;
}

CGuitarChordChunk* CRecogPageResult::AddGuitarChord(int slot, int left, int top, int right, int bottom,
                                                    const CGuitarChunkData& record, bool lookUp, int value)
{
    std::int32_t offset = 0;
    CMeasure* measure = MeasureAtPixel(slot, (left + right) / 2, offset);
    if (!measure)
        return nullptr;
    auto* chord = new CGuitarChordChunk(NewId());
    chord->SetPosition(clampPosition(PageXToPosition(measure, offset)));
    chord->SetDisplayMode(value);
    measure->InsertChunk(chord);
    chord->SetPositionWord(PositionWord(slot, bottom));
    chord->SetChord(record);
    // The key in force tells whether the library's sharp or flat spelling is preferred.
    const CKeySignatureChunk* key = nullptr;
    // Walks back from the chord's own measure to the nearest one with a key signature. Where there
    // is none, neither spelling is preferred.
    for (const CMeasure* m = measure; m && !key; m = m->GetPrevMeasure())
        key = m->GetKeySignature();
    const bool flats = key && key->GetKind() == 32, sharps = key && key->GetKind() == 128;
    const CGuchLibrary& library = GetChordLibrary();
    if (lookUp) {
        // A name read without its diagram takes the library's record of that name; a name the library
        // lacks keeps no diagram.
        CGuitarChunkData named;
        // FindName's result goes straight to GetChordData, whose negative answer stands for a name
        // that was not found.
        if (library.GetChordData(library.FindName(record), named) < 0)
            chord->ClearDiagram();
        else
            chord->SetChord(named);
    }
    // A copy, not a reference: FindInLibrary may change the chord's record, and this is what it is
    // compared with and put back from.
    const CGuitarChunkData read = chord->GetChord();
    chord->FindInLibrary(library, sharps, flats);
    // A name read from the page may take the key's spelling of its diagram, never another chord that
    // shares the diagram's shape.
    if (lookUp && !CGuchLibrary::SoundSame(read, chord->GetChord()))
        chord->SetChord(read);
    // The diagram's height is shared among the gaps between its lines: 60 pixels over 5 lines is
    // 15 each. One line has no gap and would divide by zero. The sum and the count grow together,
    // so their quotient is the page's mean spacing.
    const int lines = record.GetFretCount();
    if (lines > 1) {
        ++m_chordLines;
        m_chordLineHeights += (bottom - top) / (lines - 1);
    }
    // Texts placed before this chord are checked against it here, and AddText checks a new text
    // against the chords already there, so the order of the two does not matter. The chord must
    // have its measure and position word by now.
    for (const PlacedText& text : m_placedTexts)
        if (text.line == GetLineIndex(slot) && text.staff == measure->GetStaff())
            standTextOverChords(text);
    return chord;
}

// Besides making the text, this can change the selected stave: the selection must come before the
// measure and the position words are looked up, as they follow it.
CTextChunk* CRecogPageResult::AddText(int slot, int x, int y, const CString& text, int height, bool italic)
{
    // The text goes with the staff it stands nearest to, above or below.
    if (m_layout && height > 0)
        SelectStave(slot, m_layout->StaveNumberOfText(y - height, y));
    std::int32_t offset = 0;
    CMeasure* measure = MeasureAtPixel(slot, x, offset);
    if (!measure)
        return nullptr;
    // Pixels to points: 9144 / 127 is 72, so this is height * 72 / dpi. A height of 50 at 300 dpi
    // gives 457200 / 300 = 1524, and 1524 / 127 = 12. The product is taken in 64 bits, and a dpi
    // of 0 counts as 1.
    const int size = int(std::int64_t(height) * 9144 / std::max(m_dpi, 1) / 127);
    std::string words = text.str();
    std::replace(words.begin(), words.end(), '%', 'b');
    CETextStyleMgr& styles = m_score->GetTextStyles();
    // Texts of the same size and slant share a style; one is added only when the search answers
    // with a negative number.
    int style = styles.FindStyleBySize(size, italic);
    if (style < 0)
        style = styles.AddRecognitionStyle(size, italic);
    auto* chunk = new CTextChunk(NewId());
    chunk->SetPosition(clampPosition(PageXToPosition(measure, offset)));
    measure->InsertChunk(chunk);
    chunk->SetText(CTextLines(NormalizeMarkedText(CString(words), 1), std::uint16_t(style)));
    chunk->SetPositionWord(PositionWord(slot, y));
    // Remembers the word as first placed, the foot, and that of the text's upper edge. A negative
    // height counts as 0, so the upper edge does not fall below the foot.
    m_placedTexts.push_back({measure->GetStaff(), chunk->GetId(), GetLineIndex(slot),
                             chunk->GetPositionWord(), PositionWord(slot, y - std::max(height, 0))});
    standTextOverChords(m_placedTexts.back());
    return chunk;
}

// Raises a text clear of the chord names that stand within its height on the same line and staff.
// It starts from the remembered foot, not from where the text stands now, so calling it again for
// each new chord does not push the text up step by step.
void CRecogPageResult::standTextOverChords(const PlacedText& placed) const
{
    if (placed.line < 0 || placed.line >= GetLineCount())
        return;
    CTextChunk* text = nullptr;
    std::uint32_t foot = placed.foot;
    for (const CSystem* column = m_lines[std::size_t(placed.line)]; column; column = NextColumn(column))
        for (int i = 0; i < column->GetMeasureCount(); ++i) {
            const CMeasure* measure = column->GetMeasureAt(i);
            if (!measure || measure->GetStaff() != placed.staff)
                continue;
            for (CMeasureChunk* element : measure->GetChunks())
                if (const auto* chord = dynamic_cast<const CGuitarChordChunk*>(element)) {
                    const std::uint32_t name = chord->GetPositionWord();
                    // Tested against the first foot, not the raised one, so the chords may come in
                    // any order and the highest wins. 256 is one staff step: with the foot at F,
                    // the top at F + 1000 and names at F + 200 and F + 600, the text goes to F +
                    // 856.
                    if (placed.foot <= name && name <= placed.top)
                        foot = std::max(foot, name + 256);
                } else if (element->GetId() == placed.id) {
                    text = dynamic_cast<CTextChunk*>(element);
                }
        }
    // The text is moved after the walk, as chords that matter may follow it in the line.
    if (text)
        text->SetPositionWord(foot);
}

// --- Notes, rests and beams ------------------------------------------------------------------------

CStemChunk* CRecogPageResult::AddChordStem(int slot, int x, int code, int dots, bool up, CBeamChunkData* beam)
{
    std::int32_t offset = 0;
    CMeasure* measure = MeasureAtPixel(slot, x, offset);
    if (!measure || !CDurationChunk::IsValidCode(code)) {
        // Heads that follow join nothing.
        m_currentStem = nullptr;
        return nullptr;
    }
    // An up stem is taken one unit to the left, a down stem one to the right. At the measure's
    // very start this can go below 0, which the clamp catches.
    const std::int32_t d = up ? offset - 1 : offset + 1;
    auto* event = new CVerticalEventChunk(NewId());
    event->SetPosition(clampPosition(PageXToPosition(measure, d)));
    measure->InsertChunk(event);
    auto* stem = new CStemChunk(NewId(), code, std::clamp(dots, 0, 3));
    if (!stem->SetVerticalEvent(event)) {
        delete stem;
        m_currentStem = nullptr;
        return nullptr;
    }
    m_currentStem = stem;
    if (beam)
        beam->AddStem(stem);
    return stem;
}

void CRecogPageResult::SetStemLength(int slot, CStemChunk* stem, bool up, int top, int bottom)
{
    const TRecogStaveEntry* entry = GetStaveEntry(slot);
    if (!stem || !entry)
        return;
    // The absolute difference makes the order of `top` and `bottom` irrelevant; the direction lies
    // in the sign, positive for up. The heads are placed after the length is set.
    const std::int32_t d = std::abs(entry->VerticalPosition(top) - entry->VerticalPosition(bottom));
    stem->SetStemLength(up ? d : -d);
    stem->PlaceNoteHeads();
}

// The slot is not used: the note goes to the stem AddChordStem left current, and nothing is made
// when there is none.
CNoteChunk* CRecogPageResult::AddNote(int, int code, int accidental, int staffOffset, int left, int top,
                                      int right, int bottom)
{
    if (!m_currentStem)
        return nullptr;
    // Only the sign of `staffOffset` counts, so -2 and -1 give the same bit.
    const std::uint32_t staff = staffOffset == 0 ? kNoteOwnStaff : staffOffset < 0 ? 0x200000 : 0x10000;
    const bool known =
        accidental == 8 || accidental == 32 || accidental == 48 || accidental == 128 || accidental == 192;
    // The pitch must stay within the low 16 bits, below the staff bits: a `code` above 32895 would
    // carry into 0x10000, the bit of a positive staff offset. An accidental outside the five
    // listed is stored as 0.
    auto* note =
        new CNoteChunk(NewId(), std::uint32_t(code + 32640) | staff, std::uint8_t(known ? accidental : 0));
    CRecogRect area;
    area.m_page = std::int16_t(m_pageIndex);
    area.m_left = std::uint32_t(left), area.m_top = std::uint32_t(top);
    area.m_right = std::uint32_t(right), area.m_bottom = std::uint32_t(bottom);
    note->SetRecogRect(area);
    if (!note->MoveToStem(m_currentStem)) {
        delete note;
        return nullptr;
    }
    return note;
}

// Builds event, stem and head in one call and leaves the current stem alone, so a grace note read
// in the middle of a chord does not take over the chord's remaining heads.
CStemChunk* CRecogPageResult::AddGraceNote(int slot, int left, int, int, int, int code)
{
    std::int32_t offset = 0;
    CMeasure* measure = MeasureAtPixel(slot, left, offset);
    if (!measure)
        return nullptr;
    auto* event = new CVerticalEventChunk(NewId());
    event->SetPosition(clampPosition(PageXToPosition(measure, offset)));
    event->SetGrace(1);
    measure->InsertChunk(event);
    auto* stem = new CStemChunk(NewId(), 5, 0);
    if (!stem->SetVerticalEvent(event)) {
        delete stem;
        return nullptr;
    }
    // Half the default length, positive and so pointing up, as in SetStemLength.
    stem->SetStemLength(CStemChunk::kDefaultLength / 2);
    stem->PlaceNoteHeads();
    auto* note = new CNoteChunk(NewId(), std::uint32_t(code + 32640) | kNoteOwnStaff, 0);
    // A head the stem refuses is deleted, but the stem is still returned.
    if (!note->MoveToStem(stem))
        delete note;
    return stem;
}

CRestChunk* CRecogPageResult::AddRest(int slot, int x, int code, int dots, int left, int top, int right,
                                      int bottom)
{
    std::int32_t offset = 0;
    CMeasure* measure = MeasureAtPixel(slot, x, offset);
    const TRecogStaveEntry* entry = GetStaveEntry(slot);
    if (!measure || !entry || !CDurationChunk::IsValidCode(code))
        return nullptr;
    // Whole and longer rests hang from a line: their bottom tells the line.
    const int y = code < 4 ? bottom : (top + bottom) / 2;
    // To whole staff steps of 256: adding 0x77 rounds up from a remainder of 0x89, so 0x800488
    // gives 0x8004 and 0x800489 gives 0x8005. A rest within a step of 0x8004 is then put exactly
    // there.
    std::int32_t steps = (entry->VerticalPosition(y) + 0x77) >> 8;
    if (steps >= 0x8003 && steps <= 0x8005)
        steps = 0x8004;
    // A rest may lie up to 20 steps beyond the outer lines. With five lines the top one is
    // bottomLine + 8, so bottomLine - 20 to bottomLine + 28 passes. This is tested before the
    // event is made, so a refused rest leaves nothing in the measure.
    const std::int32_t lines = measure->GetParam(4), bottomLine = measure->GetParam(5);
    if (steps - 2 * lines - bottomLine + 2 > 20 || bottomLine - steps > 20)
        return nullptr;
    auto* event = new CVerticalEventChunk(NewId());
    event->SetPosition(clampPosition(PageXToPosition(measure, offset)));
    measure->InsertChunk(event);
    auto* rest = new CRestChunk(NewId(), code, std::clamp(dots, 0, 3));
    if (!rest->SetVerticalEvent(event)) {
        delete rest;
        return nullptr;
    }
    // Shorter rests well away from the middle go one step further out: 0x8001 becomes 0x8000 and
    // 0x8007 becomes 0x8008, while 0x8002 to 0x8006 stay.
    if (code > 3) {
        if (steps < 0x8002)
            --steps;
        else if (steps > 0x8006)
            ++steps;
    }
    rest->SetBasePitch(std::uint32_t(steps) | kNoteOwnStaff);
    CRecogRect area;
    area.m_page = std::int16_t(m_pageIndex);
    area.m_left = std::uint32_t(left), area.m_top = std::uint32_t(top);
    area.m_right = std::uint32_t(right), area.m_bottom = std::uint32_t(bottom);
    rest->SetRecogRect(area);
    return rest;
}

// Makes a beam without stems and puts it in no measure; the caller hands it to AddChordStem, which
// adds each stem. The two ends have their own heights, so a beam may slope.
CBeamChunkData* CRecogPageResult::AddBeam(int slot, int beginY, int endY)
{
    CStaff* staff = GetCurrentStaff(slot);
    if (!staff)
        return nullptr;
    auto* beam = new CBeamChunkData(NewId());
    beam->SetBeginPosition(PositionWord(slot, beginY));
    beam->SetEndPosition(PositionWord(slot, endY));
    beam->SetStaff(staff);
    return beam;
}
