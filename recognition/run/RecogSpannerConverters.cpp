// The page result's converters for what spans or joins other elements: line spanners (hairpins, crescendo
// words, accelerandos, trills, ottava lines), tuplets, ties and slurs, arpeggios, and the tablature stems
// and notes. The heads, stems and events they look for were made before them.
#include "elements/All8ChunkData.h"
#include "elements/ArpeggioChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/LongPedalChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpLongChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TempoChunkData.h"
#include "elements/TieChunkData.h"
#include "elements/TrillChunkData.h"
#include "elements/TupletChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "recognition/run/RecogPageResult.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::uint32_t kRecogSpannerConvertersOwnStaff = 0x8000000;

// Brings a position into 0 to 32768, the range used here for a place in a measure. The clamp comes
// before the cast, because a negative value would turn into a huge unsigned one: -20 gives 0,
// 40000 gives 32768.
std::uint32_t clampPositionInRecogSpannerConverters(std::int32_t position)
{
    return std::uint32_t(std::clamp(position, 0, 32768));
}

CRecogRect pageArea(std::int32_t page, int left, int top, int right, int bottom)
{
    // The edges are cast to unsigned, so they are expected to be zero or more, and the page index
    // is cut to 16 bits.
    CRecogRect area;
    area.m_page = std::int16_t(page);
    area.m_left = std::uint32_t(left), area.m_top = std::uint32_t(top);
    area.m_right = std::uint32_t(right), area.m_bottom = std::uint32_t(bottom);
    return area;
}

// The head of the measure's chords whose page rectangle lies nearest to the point, within reach.
CNoteChunk* nearestHead(const CMeasure* measure, const CPoint& point, bool leftward, bool downward,
                        std::int64_t& best)
{
    // `best` comes in as the limit and goes out as the new shortest distance. The test is strict,
    // so of two equally near heads the first one found stays, and null means that no head beat the
    // limit.
    CNoteChunk* found = nullptr;
    if (!measure)
        return nullptr;
    for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
            // The cast gives null for an empty slot and for an element that is no stem; both are
            // passed over.
            const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceElement(slot));
            if (!stem)
                continue;
            std::int64_t distance = 0;
            CNoteChunk* head = stem->FindNoteNearPoint(point, leftward, downward, distance);
            if (head && distance < best) {
                best = distance;
                found = head;
            }
        }
    return found;
}

// The head nearest to a tie's end: the end lies right of the head (`leftOfEnd`) for the tie's first
// head, left of it for its second. A tie crossing a barline may begin in the column before (or end in
// the column after), so that measure is searched too.
CNoteChunk* findTieHead(const CMeasure* measure, const CPoint& point, bool leftOfEnd, bool below)
{
    // One `best` serves both searches, so a head in the neighbour measure wins only when it is
    // strictly nearer. With a distance of 50 here and 30 next door the neighbour's head is taken;
    // at 50 and 50 the first one stays.
    std::int64_t best = 0x7FFFFFFF;
    CNoteChunk* head = nearestHead(measure, point, !leftOfEnd, below, best);
    const CStaff* staff = measure ? measure->GetStaff() : nullptr;
    if (staff) {
        const int index = staff->IndexOfMeasure(measure);
        const CMeasure* neighbour = staff->GetMeasureAt(leftOfEnd ? index - 1 : index + 1);
        if (CNoteChunk* other = nearestHead(neighbour, point, !leftOfEnd, below, best))
            head = other;
    }
    return head;
}

} // namespace

// Turns two pixel columns of a stave into the measure and position pairs that the spanner
// factories take. Both ends must hit a measure, and both measures must belong to the same staff.
// On false, `begin` and `end` may already be set while the positions are untouched, so a caller
// has to give up on all four.
bool CRecogPageResult::SpanAt(int slot, int left, int right, CMeasure*& begin, std::uint32_t& beginPosition,
                              CMeasure*& end, std::uint32_t& endPosition) const
{
    std::int32_t beginOffset = 0, endOffset = 0;
    begin = MeasureAtPixel(slot, left, beginOffset);
    end = MeasureAtPixel(slot, right, endOffset);
    if (!begin || !end || begin->GetStaff() != end->GetStaff())
        return false;
    beginPosition = clampPositionInRecogSpannerConverters(PageXToPosition(begin, beginOffset));
    endPosition = clampPositionInRecogSpannerConverters(PageXToPosition(end, endOffset));
    return true;
}

// --- Line spanners ---------------------------------------------------------------------------------

namespace {

// Lets a factory's null pass through, so that the Add methods can return its result directly; the
// height is set only on a spanner that was really made.
template <class Data> Data* finishLine(Data* data, std::uint32_t basePitch)
{
    if (data)
        data->SetBasePitchEx(basePitch);
    return data;
}

} // namespace

// The height is taken at the middle of the rectangle: a box from row 200 to 220 is placed by row
// 210. The other line spanners do the same, except the long pedal, which is placed by its bottom
// edge.
CHairpinChunkData* CRecogPageResult::AddHairpin(int slot, int left, int top, int right, int bottom,
                                                bool crescendo)
{
    CMeasure *begin = nullptr, *end = nullptr;
    std::uint32_t p1 = 0, p2 = 0;
    if (!SpanAt(slot, left, right, begin, p1, end, p2))
        return nullptr;
    return finishLine(CHairpinChunkData::CreateInStaff(m_transaction.get(), begin, p1, end, p2,
                                                       crescendo ? CDynamicsChunkData::kCrescendo
                                                                 : CDynamicsChunkData::kDecrescendo),
                      PositionWord(slot, (top + bottom) / 2));
}

CCrescendoChunkData* CRecogPageResult::AddCrescendoWord(int slot, int left, int top, int right, int bottom,
                                                        int value)
{
    CMeasure *begin = nullptr, *end = nullptr;
    std::uint32_t p1 = 0, p2 = 0;
    if (!SpanAt(slot, left, right, begin, p1, end, p2))
        return nullptr;
    return finishLine(CCrescendoChunkData::CreateInStaff(m_transaction.get(), begin, p1, end, p2, value),
                      PositionWord(slot, (top + bottom) / 2));
}

CAccelerandoChunkData* CRecogPageResult::AddAccelerando(int slot, int left, int top, int right, int bottom,
                                                        int value)
{
    CMeasure *begin = nullptr, *end = nullptr;
    std::uint32_t p1 = 0, p2 = 0;
    if (!SpanAt(slot, left, right, begin, p1, end, p2))
        return nullptr;
    // A tempo change read inside one measure lasts to its end.
    if (begin == end)
        p2 = 32767;
    return finishLine(CAccelerandoChunkData::CreateInStaff(m_transaction.get(), begin, p1, end, p2, value),
                      PositionWord(slot, (top + bottom) / 2));
}

CTrillChunkData* CRecogPageResult::AddTrill(int slot, int left, int top, int right, int bottom)
{
    CMeasure *begin = nullptr, *end = nullptr;
    std::uint32_t p1 = 0, p2 = 0;
    if (!SpanAt(slot, left, right, begin, p1, end, p2))
        return nullptr;
    return finishLine(CTrillChunkData::CreateInStaff(m_transaction.get(), begin, p1, end, p2),
                      PositionWord(slot, (top + bottom) / 2));
}

CAll8ChunkData* CRecogPageResult::AddOttavaLine(int slot, int left, int top, int right, int bottom)
{
    CMeasure *begin = nullptr, *end = nullptr;
    std::uint32_t p1 = 0, p2 = 0;
    if (!SpanAt(slot, left, right, begin, p1, end, p2))
        return nullptr;
    // Kept in a variable because it decides the kind and is also the line's height. The kind test
    // masks off the own-staff bit, which would lift any word over the limit: 0x8800300 becomes
    // 0x800300 and gives a bassa. The middle line itself, 0x800400, gives a bassa as well.
    const std::uint32_t word = PositionWord(slot, (top + bottom) / 2);
    // Above the middle line an ottava alta, else a bassa.
    const int kind = (word & ~kRecogSpannerConvertersOwnStaff) >= 0x800401 ? CAll8ChunkData::kAlta
                                                                           : CAll8ChunkData::kBassa;
    return finishLine(CAll8ChunkData::CreateInStaff(m_transaction.get(), begin, p1, end, p2, kind), word);
}

CLongPedalChunkData* CRecogPageResult::AddLongPedal(int slot, int left, int top, int right, int bottom,
                                                    const std::vector<int>& steps)
{
    CMeasure *begin = nullptr, *end = nullptr;
    std::uint32_t p1 = 0, p2 = 0;
    if (!SpanAt(slot, left, right, begin, p1, end, p2))
        return nullptr;
    CLongPedalChunkData* data =
        CLongPedalChunkData::Create(m_transaction.get(), CLongPedalChunkData::kBracket, begin, p1, end, p2);
    if (!data)
        return nullptr;
    // The pedal is anchored at its bottom edge, and the property holds the distance from there to
    // `top`. The difference is cast back to signed, so a top that lies lower than the base comes
    // out negative instead of huge.
    const std::uint32_t base = PositionWord(slot, bottom);
    data->SetBasePitchEx(base);
    data->SetProperty0(std::int32_t(PositionWord(slot, top) - base));
    // Steps are pixel columns that get tied to the pedal just made. The first one that hits no
    // measure ends the loop, so the steps after it are left out too, while the pedal and the
    // earlier steps stay.
    for (const int x : steps) {
        std::int32_t offset = 0;
        CMeasure* measure = MeasureAtPixel(slot, x, offset);
        if (!measure)
            break;
        CLongPedalStepChunk::Create(m_transaction.get(), measure,
                                    clampPositionInRecogSpannerConverters(PageXToPosition(measure, offset)),
                                    data);
    }
    return data;
}

// --- Tuplets ---------------------------------------------------------------------------------------

CTupletChunkData* CRecogPageResult::AddTuplet(int slot, int left, int top, int right, int bottom, int number)
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    // With the setting on, a number other than 3 is refused before anything is created. Without
    // program settings there is no such limit.
    if (number != 3 && settings && settings->GetSettingBool(kLimitToTripletsSetting))
        return nullptr;
    CMeasure *begin = nullptr, *end = nullptr;
    std::uint32_t p1 = 0, p2 = 0;
    if (!SpanAt(slot, left, right, begin, p1, end, p2))
        return nullptr;
    // A bracket over a barline belongs to the measure that holds most of it.
    if (begin != end) {
        // 32768 - p1 is the bracket's share in the first measure and p2 its share in the second.
        // With p1 = 30000 and p2 = 8000 that is 2768 against 8000, so the tuplet moves into the
        // second measure and starts at 1. With p1 = 20000 and p2 = 8000 it is 12768 against 8000,
        // so it stays in the first and runs to 32767.
        if (p2 >= 32768 - p1) {
            begin = end;
            p1 = 1;
        } else {
            end = begin;
            p2 = 32767;
        }
    }
    // Both ends snap to an event and then step one unit outside it, so that the events themselves
    // lie inside the span: an event at 8192 gives 8191 as the start, one at 24576 gives 24577 as
    // the end. The limits 0 and 32768 still hold, and where no event is found the measured
    // position stays.
    if (const CVerticalEventChunk* first = begin->FindNearestVerticalEvent(p1, 1))
        p1 = first->GetPosition() > 0 ? first->GetPosition() - 1 : 0;
    if (const CVerticalEventChunk* last = end->FindNearestVerticalEvent(p2, -1))
        p2 = std::min<std::uint32_t>(last->GetPosition() + 1, 32768);
    CTupletChunkData* tuplet = CTupletChunkData::CreateSpan(m_transaction.get(), begin, p1, end, p2);
    if (!tuplet)
        return nullptr;
    tuplet->SetFromCount(number);
    // A caller can pass `top` greater than `bottom` to have both bracket ends set to a fixed
    // position. With an ordinary rectangle they stay as CreateSpan left them.
    if (top > bottom) {
        tuplet->SetBracketPosition(0, 0x8800000);
        tuplet->SetBracketPosition(1, 0x8800000);
    }
    return tuplet;
}

// --- Ties and slurs --------------------------------------------------------------------------------

bool CRecogPageResult::AddSlurOrTie(int slot, int x1, int y1, int x2, int y2, bool below, const RECT& core,
                                    const RECT& span, bool allowSlur, int& kind)
{
    // The tie is tried first because its tests are the stricter ones: level ends, a flat arc and
    // fitting heads. A slur asks for no heads, so tried first it would take ties as well. `kind`
    // is written only on success.
    if (AddTie(slot, x1, y1, x2, y2, below, span)) {
        kind = kTieCommand;
        return true;
    }
    if (allowSlur && AddSlur(slot, x1, y1, x2, y2, below, core, span)) {
        kind = kLegatoCommand;
        return true;
    }
    return false;
}

CTieChunkData* CRecogPageResult::AddTie(int slot, int x1, int y1, int x2, int y2, bool below,
                                        const RECT& span)
{
    const TRecogStaveEntry* entry = GetStaveEntry(slot);
    if (!entry)
        return nullptr;
    // A tie runs level and flat: ends within three quarter-staves of each other, at most 5/4 staff high.
    const int h = entry->Height() / 4;
    // For a staff 40 pixels high h is 10, so the ends may differ by up to 30 pixels and the arc
    // may be up to 50 high.
    if (std::abs(y1 - y2) > 3 * h || span.bottom - span.top > 5 * h)
        return nullptr;
    // Both calls write to this one variable, since only the measures are needed here and the
    // offsets are not read.
    std::int32_t offset = 0;
    CMeasure* first = MeasureAtPixel(slot, x1, offset);
    CMeasure* second = MeasureAtPixel(slot, x2, offset);
    if (!first || !second)
        return nullptr;
    CNoteChunk* a = findTieHead(first, CPoint(x1, y1), true, below);
    CNoteChunk* b = findTieHead(second, CPoint(x2, y2), false, below);
    // A head that already has a tie on the side needed here counts as not found. The tie can still
    // be made from the other head alone, if that one stands at the end or start of a line.
    if (a && a->GetTie(1))
        a = nullptr;
    if (b && b->GetTie(0))
        b = nullptr;
    if (a && a == b) {
        // Both ends met one head: it keeps the end the arc does not come from.
        const CRecogRect& area = a->GetRecogRect();
        // An arc from 100 to 140 has its middle at 120, and a head from 150 to 162 has its middle
        // at 156: the arc comes from the left, so the head stays as the tie's second one and `a`
        // is dropped.
        if ((std::int64_t(x1) + x2) / 2 < (std::int64_t(area.m_left) + area.m_right) / 2)
            a = nullptr;
        else
            b = nullptr;
    }
    if (a && b) {
        // Two heads are joined only at equal height. The comparison keeps the low 16 bits, so a
        // difference in the higher bits does not matter.
        if ((a->GetPosition() & 0xFFFF) != (b->GetPosition() & 0xFFFF))
            return nullptr;
    } else if (a) {
        // A first head without a partner is accepted only at the end of a line, where the tie runs
        // on into the next one; a second head alone is accepted only at the start of a line. For a
        // head without a stem the test gets null.
        if (!IsAtLineEnd(a->GetStem() ? a->GetStem()->GetVerticalEvent() : nullptr))
            return nullptr;
    } else if (b) {
        if (!IsAtLineStart(b->GetStem() ? b->GetStem()->GetVerticalEvent() : nullptr))
            return nullptr;
    } else {
        return nullptr;
    }
    CStaff* staff = first->GetStaff();
    // The id is drawn beforehand because it is the key by which the new tie is found on the staff
    // after the operation has run. The staff is tested first, so no operation is created without
    // one.
    const std::uint32_t id = NewId();
    if (!staff ||
        !vl::RunOperation(m_transaction.get(), new COpLongChunkCreate(staff, vl::makeTag("tie-"), id, 0)))
        return nullptr;
    auto* tie = dynamic_cast<CTieChunkData*>(staff->FindSpannerById(id));
    if (!tie)
        return nullptr;
    // One of the two heads may be null here, for a tie over a line break; that end is then left
    // without a note.
    if (a)
        tie->SetNote(0, a);
    if (b)
        tie->SetNote(1, b);
    tie->SetProperty(CTieChunkData::kPropertyBelow, below ? 1 : 0);
    return tie;
}

CSlurChunkData* CRecogPageResult::AddSlur(int slot, int x1, int y1, int x2, int y2, bool below,
                                          const RECT& core, const RECT& span)
{
    const TRecogStaveEntry* entry = GetStaveEntry(slot);
    if (!entry)
        return nullptr;
    // Here h is the full staff height, unlike in AddTie: at 40 pixels the left end moves out by 10
    // and the right end by 2. The widened ends serve both for finding the measures and for the
    // curve's widths.
    const int h = entry->Height();
    // The arc reaches a little beyond the heads it joins.
    const int left = x1 - h / 4, right = x2 + h / 16;
    CMeasure *begin = nullptr, *end = nullptr;
    std::uint32_t p1 = 0, p2 = 0;
    if (!SpanAt(slot, left, right, begin, p1, end, p2))
        return nullptr;
    CSlurChunkData* slur = CSlurChunkData::CreateInStaff(m_transaction.get(), begin, p1, end, p2);
    if (!slur)
        return nullptr;
    // The horizontal middle comes from `core`, while the height of the apex comes from `span`, on
    // the side that `below` selects.
    const std::int32_t u1 = ToUnits(left), u2 = ToUnits(right), um = ToUnits((core.left + core.right) / 2);
    const auto b = std::int32_t(PositionWord(slot, y1));
    const auto e = std::int32_t(PositionWord(slot, y2));
    const auto apex = std::int32_t(PositionWord(slot, below ? span.bottom : span.top));
    // The end points keep the x that the factory gave them and get only a new height. The inner
    // points take heights relative to an end point: with b at 0x800400 and the apex at 0x800A00,
    // point 1 gets 0x600.
    slur->SetPoint(0, {slur->GetPoint(0).x, b});
    slur->SetPoint(1, {(u2 - um) / 3, apex - b});
    slur->SetPoint(2, {(um - u1) / 3, apex - e});
    slur->SetPoint(3, {slur->GetPoint(3).x, e});
    return slur;
}

// --- Arpeggios and tablature -----------------------------------------------------------------------

CArpeggioChunk* CRecogPageResult::AddArpeggio(int slot, CVerticalEventChunk* event, int, int top, int,
                                              int bottom, CArpeggioChunk* partner)
{
    // An event that already has an arpeggio is refused before a new one is made, so the existing
    // one is not replaced.
    if (!event || event->GetArpeggio() || !GetStaveEntry(slot))
        return nullptr;
    auto* arpeggio = new CArpeggioChunk(NewId(), 0);
    arpeggio->AttachToVe(event);
    // The shift drops the low eight bits, the fraction of a staff step, since 256 units make one
    // step: 0x800400 becomes 0x8004.
    arpeggio->SetPitchRange(std::int32_t(PositionWord(slot, top) >> 8),
                            std::int32_t(PositionWord(slot, bottom) >> 8));
    if (partner)
        partner->Connect(arpeggio, true);
    return arpeggio;
}

CTabulatureStemChunk* CRecogPageResult::AddTabStem(int slot, int left, int top, int right, int bottom,
                                                   int code, int dots)
{
    std::int32_t offset = 0;
    CMeasure* measure = MeasureAtPixel(slot, left, offset);
    // Both tests come before the first `new`, so a stem outside the measures or with an invalid
    // duration code leaves the measure unchanged.
    if (!measure || !CDurationChunk::IsValidCode(code))
        return nullptr;
    auto* event = new CVerticalEventChunk(NewId());
    // The position is set before the insertion, so that the measure receives the event with its
    // place already known.
    event->SetPosition(clampPositionInRecogSpannerConverters(PageXToPosition(measure, offset)));
    measure->InsertChunk(event);
    // Dots outside 0 to 3 are brought into range rather than refused, so 5 becomes 3. An invalid
    // duration code, in contrast, has already ended the call.
    auto* stem = new CTabulatureStemChunk(NewId(), code, std::clamp(dots, 0, 3));
    // A stem that the event refuses still belongs to this method and has to be deleted here.
    if (!stem->SetVerticalEvent(event)) {
        delete stem;
        return nullptr;
    }
    stem->SetRecogRect(pageArea(m_pageIndex, left, top, right, bottom));
    return stem;
}

CTabulatureNoteChunk* CRecogPageResult::AddTabNote(int, CTabulatureStemChunk* stem, int string, int fret,
                                                   int left, int top, int right, int bottom)
{
    if (!stem)
        return nullptr;
    auto* note = new CTabulatureNoteChunk(NewId());
    note->SetRecogRect(pageArea(m_pageIndex, left, top, right, bottom));
    // A note that the stem refuses is still owned here and is deleted. String and fret are set
    // once the note has joined its stem.
    if (!stem->AddNote(note)) {
        delete note;
        return nullptr;
    }
    note->SetParam(CTabulatureNoteChunk::kParamString, string);
    note->SetParam(CTabulatureNoteChunk::kParamFret, fret);
    return note;
}
