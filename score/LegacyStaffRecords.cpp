// CLegacyScoreReader: the symbol records of one staff of one line of an older file become elements.

#include "elements/All8ChunkData.h"
#include "elements/ArpeggioChunk.h"
#include "elements/BarlineChunk.h"
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/DurationChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/GuitarChordChunk.h"
#include "elements/JumpChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/LongPedalChunkData.h"
#include "elements/LyricEntry.h"
#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TempoChunkData.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TextChunk.h"
#include "elements/TieChunkData.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TrillChunkData.h"
#include "elements/TupletChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "platform/core/Log.h"
#include "platform/core/TextCodec.h"
#include "score/ChunkFactory.h"
#include "score/LegacyScoreReader.h"
#include "score/Measure.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTag.h"
#include "score/records/TextLines.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>

using vl::makeTag;

namespace {

// Lies above the 24 bits that VerticalWord can fill, so it can be joined to such a word with OR
// and leave the height untouched.
constexpr std::uint32_t kOwnStaff = 0x08000000;
// Bit 19, above the 16 bits of a pitch step, so a step of 0x8004 is stored as 0x88004.
constexpr std::uint32_t kPitchStaff = 0x80000;
// A 'fing' record is kept when its kind less one lies from 0 to 9; ConvertMark drops the others.
constexpr int kRehearsalMarks = 10;

// Moves a position by a few units and holds it within the measure. The sum is taken in 64 bits:
// position 0 with delta -1 gives 0, where unsigned arithmetic would wrap to a huge value.
std::uint32_t nearPosition(std::uint32_t position, int delta)
{
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(std::int64_t{position} + delta, 0, CLegacyScoreReader::kPositionEnd));
}

} // namespace

// Makes an element by its tag and puts it in the object list at once, so a caller that gives up
// afterwards has nothing to delete. An unknown tag gives null and a warning, which is why callers
// test the result of their cast before using it.
CScoreObject* CLegacyScoreReader::Create(std::uint32_t tag)
{
    CScoreObject* object = CChunkFactory::Standard().Create(tag, NextId());
    if (object)
        m_list.Append(object);
    else
        VL_LOG_WARNING("older score file: no element of kind '%s'", vl::tagText(tag).c_str());
    return object;
}

// Ties element and measure in both directions: the element stores the measure's id, the measure
// notes the element's id as pending for the link pass. The position is stored as given, so callers
// pass one that Locate or nearPosition has produced.
void CLegacyScoreReader::PutInMeasure(CMeasureChunk* element, CMeasure* measure, std::uint32_t position)
{
    element->SetMeasureLinkId(measure->GetId());
    measure->AddPendingChunkId(element->GetId());
    element->SetPosition(position);
}

// Makes the staff being converted the owner of a spanner, again with an id on both sides. It
// relies on m_staffIndex, so it may run only once ConvertStaffRecords has set that.
void CLegacyScoreReader::PutInStaff(CLongChunkData* data)
{
    CStaff* staff = m_staves[static_cast<size_t>(m_staffIndex)];
    data->SetLinkId0(staff->GetId());
    staff->AddPendingSpannerId(data->GetId());
}

bool CLegacyScoreReader::Locate(std::int32_t x, CMeasure*& measure, std::uint32_t& position) const
{
    return LocateX(m_staffIndex, x, measure, position);
}

// Turns a pixel height into the 24-bit vertical scale, where y 0 is 0x800800 and one staff space
// is 512 units. Pixels grow downwards and words upwards, hence the subtraction: with a space of
// 16, y 32 gives 0x800800 - 0x400 = 0x800400. The divisor m_space must not be 0.
std::uint32_t CLegacyScoreReader::VerticalWord(std::int32_t y) const
{
    const std::int64_t word = 0x800800 - std::int64_t{y} * 512 / m_space;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(word, 0, 0xFFFFFF));
}

// The same conversion in whole pitch steps, two to a staff space: with a space of 16, y 32 gives
// 0x8008 - 4 = 0x8004. The clamp to 16 bits keeps an extreme y from running into the kPitchStaff
// bit.
std::uint32_t CLegacyScoreReader::PitchWord(std::int32_t y) const
{
    const std::int64_t word = 0x8008 - std::int64_t{y} * 2 / m_space;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(word, 0, 0xFFFF)) | kPitchStaff;
}

// Gives a spanner its two end anchors. Both ends are located before an anchor is created, so a
// line without columns adds no anchor that lacks a measure.
bool CLegacyScoreReader::Anchor(CLongChunkData* data, std::int32_t beginX, std::int32_t endX)
{
    CMeasure *beginMeasure = nullptr, *endMeasure = nullptr;
    std::uint32_t beginPosition = 0, endPosition = 0;
    if (!Locate(beginX, beginMeasure, beginPosition) || !Locate(endX, endMeasure, endPosition))
        return false;
    // The anchors' tags are the data's with '[' and ']'.
    const std::uint32_t stem = data->GetTag() & 0xFFFFFF00u;
    auto* begin = dynamic_cast<CLongChunkEnd*>(Create(stem | '['));
    auto* end = dynamic_cast<CLongChunkEnd*>(Create(stem | ']'));
    if (!begin || !end)
        return false;
    // Each anchor is tied to its own measure, which may differ between the ends, and points back
    // to the one data object they share.
    for (auto [anchor, measure, position] :
         {std::tuple{begin, beginMeasure, beginPosition}, std::tuple{end, endMeasure, endPosition}}) {
        anchor->ResetLinkLists();
        PutInMeasure(anchor, measure, position);
        anchor->SetLinkId1(data->GetId());
    }
    data->SetAnchorLinkIds(begin->GetId(), end->GetId());
    return true;
}

// Converts the records in file order, because an event, stem or note record sets the context that
// the following records attach to. The staves and columns of the line must exist already. The
// block is held in a member since the converters look up texts in its extra bytes and m_stemRecord
// points at one of its records.
void CLegacyScoreReader::ConvertStaffRecords(int staffIndex, std::int32_t space, int resolution)
{
    m_block = Block();
    if (!ReadBlock(resolution, m_block))
        return;
    m_staffIndex = staffIndex;
    // A missing or negative spacing is replaced here, which keeps the divisions in VerticalWord
    // and PitchWord from dividing by zero.
    m_space = space > 0 ? space : CMeasure::kDefaultSpacing;
    m_resolution = resolution;
    // What the records of a staff attach to never reaches into another staff.
    m_event = nullptr;
    m_stem = nullptr;
    m_stemRecord = nullptr;
    m_note = nullptr;
    for (const auto& record : m_block.records) {
        // A text or lyric entry outside its block marks the file as damaged; nothing after it is
        // converted.
        if (Failed())
            break;
        ConvertRecord(*record);
    }
    // This pointer refers to a record owned by m_block, so it is cleared before the block is
    // emptied.
    m_stemRecord = nullptr;
    m_block = Block();
}

// Sends a record to its converter by tag. A converter that serves several tags reads the tag again
// to tell them apart, and some take their last case as the one remaining tag, so a tag added here
// needs a look at the converter's own branches.
void CLegacyScoreReader::ConvertRecord(const CLegacyRecord& record)
{
    const std::uint32_t tag = record.GetTag();
    switch (tag) {
    case makeTag("clef"):
    case makeTag("kysg"):
    case makeTag("tmsg"):
        ConvertSignature(record);
        break;
    case makeTag("vrte"):
    case makeTag("grcn"):
        ConvertEvent(record);
        break;
    case makeTag("stem"):
        ConvertStem(record);
        break;
    case makeTag("not~"):
        ConvertNote(record);
        break;
    case makeTag("tieb"):
    case makeTag("tie-"):
        ConvertTie(record);
        break;
    case makeTag("slur"):
        ConvertSlur(record);
        break;
    case makeTag("dyna"):
    case makeTag("cres"):
    case makeTag("all8"):
    case makeTag("acct"):
    case makeTag("ritt"):
    case makeTag("tril"):
        ConvertLine(record);
        break;
    case makeTag("beam"):
    case makeTag("bea~"):
        ConvertBeam(record);
        break;
    case makeTag("tupl"):
    case makeTag("tup~"):
        ConvertTuplet(record);
        break;
    case makeTag("pedd"):
    case makeTag("ped^"):
        ConvertPedal(record);
        break;
    case makeTag("pedl"):
    case makeTag("dyns"):
    case makeTag("temp"):
    case makeTag("brth"):
    case makeTag("fing"):
    case makeTag("temk"):
    case makeTag("guch"):
        ConvertMark(record);
        break;
    case makeTag("repe"):
        ConvertJump(record);
        break;
    case makeTag("arpg"):
        ConvertArpeggio(record);
        break;
    case makeTag("text"):
        ConvertText(record);
        break;
    default:
        // Barlines served the columns; the other kinds carry nothing the score keeps.
        break;
    }
}

// Places a clef, key or time signature by the column its left edge falls in. A clef or key goes to
// the measure of this staff, a time signature to the column as a whole. Signatures at the start of
// a measure also widen the cell's leading, the width they take up before the music.
void CLegacyScoreReader::ConvertSignature(const CLegacyRecord& record)
{
    std::int32_t offset = 0;
    const int column = ColumnAt(record.GetX() + record.GetLeft(), offset);
    if (column < 0)
        return;
    Cell& cell = m_grid[static_cast<size_t>(m_staffIndex)][static_cast<size_t>(column)];
    CMeasure* measure = cell.measure;
    // Adds up the widths of the columns before this one to get its left edge: with widths 300 and
    // 280, column 1 starts at 300, and a clef ending at 340 needs a leading of 40.
    std::int32_t columnLeft = 0;
    for (int j = 0; j < column; ++j)
        columnLeft += m_widths[static_cast<size_t>(j)];
    std::int32_t rightOffset = 0;
    ColumnAt(record.GetRight(), rightOffset);

    switch (record.GetTag()) {
    case makeTag("clef"): {
        const int kind = record.GetClefKind();
        if (kind < CClefChunk::kTreble || kind > CClefChunk::kTablature) {
            VL_LOG_WARNING("older score file: clef kind %d passed over", kind);
            return;
        }
        std::uint32_t position = 0;
        // A clef change keeps the place where it stands within the measure. Any other clef sits at
        // position 0 and counts towards the leading.
        if (record.IsClefChange()) {
            CMeasure* at = nullptr;
            if (!Locate(record.GetX() + record.GetLeft(), at, position))
                return;
        } else {
            cell.leading = std::max(cell.leading, record.GetRight() - columnLeft);
        }
        auto* clef = dynamic_cast<CClefChunk*>(Create(makeTag("clef")));
        if (!clef)
            return;
        clef->ResetLinkLists();
        clef->SetKind(kind);
        clef->SetHidden(record.IsHidden());
        PutInMeasure(clef, measure, position);
        break;
    }
    case makeTag("kysg"): {
        // The leading grows before the count is checked, so a key signature that is passed over
        // still reserves its width.
        cell.leading = std::max(cell.leading, rightOffset);
        const int count = record.GetCount();
        if (count > CKeySignatureChunk::kMaxCount) {
            VL_LOG_WARNING("older score file: key signature of %d accidentals passed over", count);
            return;
        }
        auto* key = dynamic_cast<CKeySignatureChunk*>(Create(makeTag("kysg")));
        if (!key)
            return;
        key->ResetLinkLists();
        key->SetKey(static_cast<std::uint8_t>(count),
                    record.GetAccidental() == 16 ? CKeySignatureChunk::kSharps : CKeySignatureChunk::kFlats,
                    1);
        key->SetHidden(record.IsHidden());
        // A key signature has a slot of its own in the measure, so it gets no position and does
        // not go through PutInMeasure.
        measure->SetPendingKeySignatureId(key->GetId());
        break;
    }
    default: {
        cell.leading = std::max(cell.leading, rightOffset);
        // The column shares one time signature among its staves. The first staff with a usable one
        // supplies it; later ones add to the leading of their own cell and stop here.
        if (m_columnHasTime[static_cast<size_t>(column)])
            return;
        std::uint32_t numerator = 0, denominator = 0;
        record.GetTimeSignature(numerator, denominator);
        // A refused value leaves m_columnHasTime unset, so the record of another staff can still
        // supply the signature.
        if (numerator == 0 || numerator > CTimeSignatureChunk::kMaxNumerator ||
            denominator > CTimeSignatureChunk::kMaxDenominator) {
            VL_LOG_WARNING("older score file: time signature %u/%u passed over", numerator, denominator);
            return;
        }
        auto* time = dynamic_cast<CTimeSignatureChunk*>(Create(makeTag("tmsg")));
        if (!time)
            return;
        time->ResetLinkLists();
        time->SetValue(numerator, denominator, 0);
        time->SetHidden(record.IsHidden());
        m_columns[static_cast<size_t>(column)]->SetPendingTimeSignatureId(time->GetId());
        m_columnHasTime[static_cast<size_t>(column)] = 1;
        break;
    }
    }
}

// Opens a new vertical event, to which the following stem, tuplet and arpeggio records attach. The
// old context is cleared before anything can fail: if this event cannot be placed, its stems and
// notes are dropped instead of joining the event before it.
void CLegacyScoreReader::ConvertEvent(const CLegacyRecord& record)
{
    m_event = nullptr;
    m_stem = nullptr;
    m_stemRecord = nullptr;
    m_note = nullptr;
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (!Locate(record.GetX() + record.GetLeft(), measure, position))
        return;
    auto* event = dynamic_cast<CVerticalEventChunk*>(Create(makeTag("vert")));
    if (!event)
        return;
    // The slot numbered kSlots comes after those of the voices and holds the arpeggio; it starts
    // at 0 until ConvertArpeggio fills it.
    event->SetPendingSlotId(CVerticalEventChunk::kSlots, 0);
    PutInMeasure(event, measure, position);
    event->SetGrace(record.GetTag() == makeTag("grcn") ? 1 : 0);
    m_event = event;
    m_eventMeasure = measure;
    m_eventPosition = position;
    m_eventSlots.fill(false);
    // Text index 0 means the event has no lyrics. ExtraEntry would treat it as damage, so it must
    // not be passed on.
    if (record.GetTextIndex() != 0)
        SetLyrics(event, record.GetTextIndex());
}

// Adds a stem or a rest to the current event, in the slot given by its voice. A stem then becomes
// the chord that note, beam and tuplet records refer to; a rest never does.
void CLegacyScoreReader::ConvertStem(const CLegacyRecord& record)
{
    if (!m_event)
        return;
    const int slot = record.GetVoice() % 4;
    if (record.IsRest()) {
        // A rest clears the chord the following heads would join.
        m_stem = nullptr;
        m_stemRecord = nullptr;
        m_note = nullptr;
        // A rest code above 9 stands for a rest of several measures. Its low seven bits are the
        // count, so 132 gives 4; the count goes to the column and no rest element is made.
        if (record.GetDuration() > 9) {
            if (const int column = ColumnOf(m_eventMeasure); column >= 0)
                m_columns[static_cast<size_t>(column)]->SetMultiRestCount(
                    static_cast<std::uint32_t>(record.GetDuration() & 127));
            return;
        }
    }
    if (!CDurationChunk::IsValidCode(record.GetDuration()) || record.GetDots() > CDurationChunk::kMaxDots) {
        VL_LOG_WARNING("older score file: duration %d with %d dots passed over", record.GetDuration(),
                       record.GetDots());
        return;
    }
    // A slot holds one element, and the first record to claim it keeps it.
    if (m_eventSlots[static_cast<size_t>(slot)])
        return;
    auto* element =
        dynamic_cast<CDurationChunk*>(Create(record.IsRest() ? makeTag("rest") : makeTag("stem")));
    if (!element)
        return;
    element->ResetLinkLists();
    element->SetLinkId0(m_event->GetId());
    m_event->SetPendingSlotId(slot, element->GetId());
    m_eventSlots[static_cast<size_t>(slot)] = true;
    element->SetDurationCode(record.GetDuration());
    element->SetDots(record.GetDots());
    element->SetFermata(record.GetFermata());
    element->SetHidden(record.IsHidden());
    if (auto* rest = dynamic_cast<CRestChunk*>(element)) {
        // Rests with a code up to 3 are placed by the bottom of their box, shorter or other codes
        // by its middle.
        const std::int32_t y =
            record.GetDuration() <= 3 ? record.GetBottom() : (record.GetTop() + record.GetBottom()) / 2;
        // Dividing by 256 turns a vertical word into a pitch step, and the 0x77 added first rounds
        // it to a near step. With a space of 16, y 36 gives 0x800380, then 0x8003F7, so step
        // 0x8003. One step either side of 0x8004 is snapped to it, which absorbs small shifts in
        // the scanned position.
        std::uint32_t step = (VerticalWord(y) + 0x77) / 256;
        if (step >= 0x8003 && step <= 0x8005)
            step = 0x8004;
        rest->SetBasePitch(step | kPitchStaff);
        return;
    }
    // The cast needs no check: a rest has returned above, and any other element here was created
    // with the 'stem' tag.
    auto* stem = static_cast<CStemChunk*>(element);
    stem->SetArticulations(record.GetArticulations());
    std::int32_t length = stem->GetStemLength();
    // A grace stem has three quarters of the usual length. The sign carries the direction, so a
    // default of 100 becomes 75 for a grace stem pointing up and -75 for one pointing down.
    if (m_event->GetGrace())
        length = length * 3 / 4;
    if (!record.IsStemUp())
        length = -length;
    stem->SetStemLength(length);
    m_stem = stem;
    // Kept because ConvertBeam needs the pixel box of the stem, which the new element does not
    // hold.
    m_stemRecord = &record;
    m_stemSlot = slot;
    // A new chord has no head yet; without this, a tie record could attach to the last note of the
    // previous chord.
    m_note = nullptr;
}

// Adds a head to the current chord and makes it the note that following tie records attach to.
// Heads without a chord, such as those after a rest, are dropped.
void CLegacyScoreReader::ConvertNote(const CLegacyRecord& record)
{
    if (!m_stem)
        return;
    auto* note = dynamic_cast<CNoteChunk*>(Create(makeTag("note")));
    if (!note)
        return;
    note->ResetLinkLists();
    note->SetLinkId0(m_stem->GetId());
    m_stem->AddPendingNoteId(note->GetId());
    // The record's step carries eight fraction bits, dropped here: 0x800480 becomes 0x8004 and is
    // stored with the staff bit as 0x88004.
    note->SetPosition((record.GetNoteStep() / 256) | kPitchStaff, false);
    note->SetAccidental(static_cast<std::uint8_t>(record.GetAccidental()));
    m_note = note;
}

// A 'tieb' record starts a tie at the current note and files it under its key; a 'tie-' record
// looks the key up and ends the tie at the current note. The map outlives the line, so a tie may
// end on a later one. An end without a beginning is ignored. As an element tag, 'tie-' names the
// whole tie, not its end.
void CLegacyScoreReader::ConvertTie(const CLegacyRecord& record)
{
    if (!m_note)
        return;
    if (record.GetTag() == makeTag("tie-")) {
        auto found = m_ties.find(record.GetKey());
        if (found == m_ties.end())
            return;
        found->second->SetNoteLinkId(false, m_note->GetId());
        m_note->SetPendingTieId(found->second->GetId(), true);
        return;
    }
    auto* tie = dynamic_cast<CTieChunkData*>(Create(makeTag("tie-")));
    if (!tie)
        return;
    tie->ResetLinkLists();
    PutInStaff(tie);
    // Pixels grow downwards, so a second point with the larger y means the curve hangs below: y 40
    // followed by 52 sets the property to 1.
    tie->SetProperty(CTieChunkData::kPropertyBelow, record.GetPoint(0).y < record.GetPoint(1).y ? 1 : 0);
    tie->SetHidden(record.IsHidden());
    // The flags are opposite on the two sides: true on the tie names its first note, while on the
    // note true marks a tie that ends there.
    tie->SetNoteLinkId(true, m_note->GetId());
    m_note->SetPendingTieId(tie->GetId(), false);
    m_ties[record.GetKey()] = tie;
}

// Converts a slur from its four curve points. It is anchored by x alone and needs no current event
// or note.
void CLegacyScoreReader::ConvertSlur(const CLegacyRecord& record)
{
    auto* slur = dynamic_cast<CSlurChunkData*>(Create(makeTag("slu-")));
    if (!slur)
        return;
    slur->ResetLinkLists();
    PutInStaff(slur);
    // A negative voice means the record names none, and the slur keeps what it was created with.
    if (record.GetVoice() >= 0)
        slur->SetVoice(record.GetVoice());
    slur->SetHidden(record.IsHidden());
    const auto word = [this](std::int32_t y) { return static_cast<std::int32_t>(VerticalWord(y)); };
    const CLegacyRecord::Point p1 = record.GetPoint(0), p2 = record.GetPoint(1), p3 = record.GetPoint(2),
                               p4 = record.GetPoint(3);
    // The outer points hold absolute heights, with x 0 because the anchors give the horizontal
    // place. The inner points are offsets from the nearer end: x runs inwards from both sides, so
    // p3.x 180 and p4.x 200 give 20, and heights are differences of vertical words, 512 to a staff
    // space.
    slur->SetPoint(0, {0, static_cast<std::int32_t>(VerticalWord(p1.y) | kOwnStaff)});
    slur->SetPoint(1, {p2.x - p1.x, word(p2.y) - word(p1.y)});
    slur->SetPoint(2, {p4.x - p3.x, word(p3.y) - word(p4.y)});
    slur->SetPoint(3, {0, static_cast<std::int32_t>(VerticalWord(p4.y) | kOwnStaff)});
    // The slur is anchored one staff space before its left edge: with left 100 and a space of 16,
    // its beginning is looked up at x 84.
    Anchor(slur, record.GetLeft() - m_space, record.GetRight());
}

// Handles the spanners that consist of a variant, one height and two ends. The switch creates the
// element and picks its variant; the part after it is the same for each kind. Placing is by x
// alone, so the current event plays no role.
void CLegacyScoreReader::ConvertLine(const CLegacyRecord& record)
{
    const std::uint32_t tag = record.GetTag();
    const int kind = record.GetKind();
    CLongChunkData* data = nullptr;
    std::int32_t y = record.GetBottom();
    switch (tag) {
    case makeTag("dyna"):
        data = dynamic_cast<CLongChunkData*>(Create(makeTag("dyn-")));
        if (data)
            data->SetVariant(kind == 1 ? CDynamicsChunkData::kCrescendo : CDynamicsChunkData::kDecrescendo);
        // A 'dyna' line is placed by the middle of its box, the other kinds by the bottom.
        y = (record.GetTop() + record.GetBottom()) / 2;
        break;
    case makeTag("cres"):
        data = dynamic_cast<CLongChunkData*>(Create(makeTag("cre-")));
        if (data)
            data->SetVariant(kind == 1 ? CDynamicsChunkData::kCrescendo : CDynamicsChunkData::kDecrescendo);
        break;
    case makeTag("all8"):
        data = dynamic_cast<CLongChunkData*>(Create(makeTag("al8-")));
        if (data)
            data->SetVariant(kind == 0x1000 ? CAll8ChunkData::kAlta : CAll8ChunkData::kBassa);
        break;
    case makeTag("acct"):
    case makeTag("ritt"):
        // Both tags become the same kind of element. The 'ritt' tag alone decides on ritenuto; the
        // record's kind matters just for 'acct'.
        data = dynamic_cast<CLongChunkData*>(Create(makeTag("acc-")));
        if (data)
            data->SetVariant(tag == makeTag("ritt") ? CAccelerandoChunkData::kRitenuto
                             : kind == 4            ? CAccelerandoChunkData::kAccelerando
                                                    : CAccelerandoChunkData::kDecelerando);
        break;
    // ConvertRecord sends one further tag here, 'tril'. Kinds other than 2, 4 and 6 give a trill
    // without an accidental.
    default: {
        auto* trill = dynamic_cast<CTrillChunkData*>(Create(makeTag("tri-")));
        data = trill;
        if (trill) {
            std::uint8_t accidental = 0;
            switch (kind) {
            case 2:
                accidental = 128;
                break;
            case 4:
                accidental = 32;
                break;
            case 6:
                accidental = 8;
                break;
            default:
                break;
            }
            trill->SetAccidental(accidental);
        }
        break;
    }
    }
    if (!data)
        return;
    data->ResetLinkLists();
    PutInStaff(data);
    if (record.GetVoice() >= 0)
        data->SetVoice(record.GetVoice());
    data->SetBasePitchEx(VerticalWord(y) | kOwnStaff);
    data->SetHidden(record.IsHidden());
    Anchor(data, record.GetLeft(), record.GetRight());
}

// A 'beam' record creates the beam and then goes on to add the current stem as its first member; a
// 'bea~' record with the same key adds one more stem. The beam must therefore be in the map before
// the lookup.
void CLegacyScoreReader::ConvertBeam(const CLegacyRecord& record)
{
    if (record.GetTag() == makeTag("beam")) {
        auto* beam = dynamic_cast<CBeamChunkData*>(Create(makeTag("bea-")));
        if (!beam)
            return;
        beam->ResetLinkLists();
        PutInStaff(beam);
        m_beams[record.GetKey()] = beam;
    }
    auto found = m_beams.find(record.GetKey());
    if (!m_stem || !m_stemRecord || found == m_beams.end())
        return;
    CBeamChunkData* beam = found->second;
    // The beam lies at the free end of the stem: the top of the box for a stem pointing up, the
    // bottom for one pointing down.
    const std::int32_t y = m_stemRecord->IsStemUp() ? m_stemRecord->GetTop() : m_stemRecord->GetBottom();
    const std::uint32_t word = VerticalWord(y) | kOwnStaff;
    // The first stem sets the beginning, and each later one overwrites the end, so after three
    // stems the height of the third remains. The count has to be read before the stem is added
    // below.
    if (beam->GetLinkId2Count() == 0)
        beam->SetBeginPosition(word);
    else
        beam->SetEndPosition(word);
    beam->AddLinkId2(m_stem->GetId());
    m_stem->AddPendingLinkId(beam->GetId());
}

// A 'tupl' record builds the tuplet with both anchors at the current event; each 'tup~' record
// with its key then moves the end anchor to a later event, and the last one decides.
void CLegacyScoreReader::ConvertTuplet(const CLegacyRecord& record)
{
    if (!m_event || !m_eventMeasure)
        return;
    if (record.GetTag() == makeTag("tup~")) {
        auto found = m_tupletEnds.find(record.GetKey());
        if (found == m_tupletEnds.end())
            return;
        CLongChunkEnd* anchor = found->second;
        // The anchor's own link and the pair in m_tupletEndMeasures must name the same measure,
        // since the measure in the pair is the one that will take the anchor.
        anchor->SetMeasureLinkId(m_eventMeasure->GetId());
        anchor->SetPosition(nearPosition(m_eventPosition, 1));
        for (auto& entry : m_tupletEndMeasures)
            if (entry.first == anchor)
                entry.second = m_eventMeasure;
        return;
    }
    const int actual = record.GetA(), normal = record.GetB();
    if (!CTupletChunkData::IsValidCount(actual) || !CTupletChunkData::IsValidCount(normal)) {
        VL_LOG_WARNING("older score file: tuplet %d:%d passed over", actual, normal);
        return;
    }
    auto* tuplet = dynamic_cast<CTupletChunkData*>(Create(makeTag("tup-")));
    auto* begin = dynamic_cast<CLongChunkEnd*>(Create(makeTag("tup[")));
    auto* end = dynamic_cast<CLongChunkEnd*>(Create(makeTag("tup]")));
    if (!tuplet || !begin || !end)
        return;
    tuplet->ResetLinkLists();
    PutInStaff(tuplet);
    const std::uint32_t word = VerticalWord((record.GetTop() + record.GetBottom()) / 2) | kOwnStaff;
    // The old record gives one box and no slope, so both bracket ends get the height of its
    // middle.
    tuplet->SetBracketPosition(0, word);
    tuplet->SetBracketPosition(1, word);
    tuplet->SetData(actual, normal, CLegacyRecord::GetTupletText(actual, normal));
    // After a rest there is no current stem, so m_stemSlot would still name the slot of an earlier
    // one.
    if (m_stem)
        tuplet->SetVoice(m_stemSlot);
    tuplet->SetHidden(record.IsHidden());
    begin->ResetLinkLists();
    // The anchors sit one unit outside the event, so that it lies between them: an event at 1000
    // gives 999 and 1001. At the edges of the measure nearPosition holds them at 0 and 32768.
    PutInMeasure(begin, m_eventMeasure, nearPosition(m_eventPosition, -1));
    begin->SetLinkId1(tuplet->GetId());
    // The end anchor joins its measure once the file is read: a later record may move it.
    end->ResetLinkLists();
    end->SetMeasureLinkId(m_eventMeasure->GetId());
    end->SetPosition(nearPosition(m_eventPosition, 1));
    end->SetLinkId1(tuplet->GetId());
    m_tupletEndMeasures.emplace_back(end, m_eventMeasure);
    tuplet->SetAnchorLinkIds(begin->GetId(), end->GetId());
    m_tupletEnds[record.GetKey()] = end;
}

// A 'pedd' record creates the pedal with a step at each end; 'ped^' records with the same key add
// steps in between. Each step is an element of the measure it falls in, while the pedal belongs to
// the staff.
void CLegacyScoreReader::ConvertPedal(const CLegacyRecord& record)
{
    const auto addStep = [this](CLongPedalChunkData* data, std::int32_t x) {
        CMeasure* measure = nullptr;
        std::uint32_t position = 0;
        if (!Locate(x, measure, position))
            return;
        auto* step = dynamic_cast<CLongPedalStepChunk*>(Create(makeTag("ped^")));
        if (!step)
            return;
        step->ResetLinkLists();
        PutInMeasure(step, measure, position);
        data->AddLinkId2(step->GetId());
    };
    if (record.GetTag() == makeTag("ped^")) {
        auto found = m_pedals.find(record.GetKey());
        // Accepts an inner step while its number is below the stored step count less one: with 4
        // steps, numbers 0 to 2 pass and 3 is ignored.
        if (record.GetKind() != 16 || found == m_pedals.end() || found->second.steps - 1 <= record.GetB())
            return;
        // The step's x is relative to the left edge of the pedal, which is why the map keeps that
        // edge: left 120 and a value of 60 give 180.
        addStep(found->second.data, found->second.left + record.GetA());
        return;
    }
    auto* data = dynamic_cast<CLongPedalChunkData*>(Create(makeTag("ped-")));
    if (!data)
        return;
    data->ResetLinkLists();
    PutInStaff(data);
    data->SetVariant(record.GetKind() == 16 ? CLongPedalChunkData::kBracket : CLongPedalChunkData::kLine);
    const std::uint32_t base = VerticalWord(record.GetBottom()) | kOwnStaff;
    data->SetBasePitchEx(base);
    // Stores the height of the box as a difference of words: with a space of 16, top 0 and bottom
    // 16 give 0x800800 - 0x800600 = 512.
    data->SetProperty0(
        static_cast<std::int32_t>(VerticalWord(record.GetTop()) - VerticalWord(record.GetBottom())));
    data->SetHidden(record.IsHidden());
    m_pedals[record.GetKey()] = PedalEntry{data, record.GetSecondValue(), record.GetLeft()};
    addStep(data, record.GetLeft());
    addStep(data, record.GetRight());
}

// Converts the marks that stand at a single place. They share position, height and visibility;
// what differs is the x they are located by and the extra data their class takes.
void CLegacyScoreReader::ConvertMark(const CLegacyRecord& record)
{
    const std::uint32_t tag = record.GetTag();
    std::int32_t x = record.GetX() + record.GetLeft();
    if (tag == makeTag("temk"))
        x = record.GetLeft();
    else if (tag == makeTag("guch"))
        x = (record.GetLeft() + record.GetRight()) / 2;
    int kind = record.GetKind();
    if (tag == makeTag("fing")) {
        kind = record.GetKindMinusOne();
        if (kind < 0 || kind >= kRehearsalMarks)
            return;
    }
    // The low byte is a duration code and is checked before the mark is created, so a refused
    // tempo mark leaves nothing in the list.
    if (tag == makeTag("temk") && !CDurationChunk::IsValidCode(record.GetA() & 0xFF))
        return;
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (!Locate(x, measure, position))
        return;
    // These records have the same tag as their elements, so the tag is used unchanged.
    auto* mark = dynamic_cast<CMeasureSimplePosChunk*>(Create(tag));
    if (!mark)
        return;
    mark->ResetLinkLists();
    PutInMeasure(mark, measure, position);
    // Marks of the own staff carry its bit, as every reader of current files gives them.
    mark->SetPositionWord(VerticalWord(record.GetBottom()) | kOwnStaff);
    mark->SetHidden(record.IsHidden());
    if (auto* simple = dynamic_cast<CSimpleMeasureChunk*>(mark))
        simple->SetKindCode(static_cast<std::uint16_t>(kind));
    // The first value is packed: its low byte is the duration code and the bits above form the
    // second argument, so 0x103 is passed as 3 and 1.
    if (auto* tempo = dynamic_cast<CTempoMarkChunk*>(mark))
        tempo->SetData(record.GetA() & 0xFF, record.GetA() >> 8, record.GetB(), true);
    if (auto* chord = dynamic_cast<CGuitarChordChunk*>(mark))
        chord->SetChord(record.GetChord());
}

// Attaches a repeat or jump sign to a barline of the measure under its middle. A sign for which
// the column has no barline on the chosen side is dropped.
void CLegacyScoreReader::ConvertJump(const CLegacyRecord& record)
{
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (!Locate((record.GetLeft() + record.GetRight()) / 2, measure, position))
        return;
    // Kind 10 is a property of the measure and makes no object, so it is handled before the range
    // check.
    if (record.GetKind() == 10) {
        measure->SetRepeatLast(true);
        return;
    }
    if (record.GetKind() < 0 || record.GetKind() >= CJumpChunk::kKindCount)
        return;
    const int column = ColumnOf(measure);
    if (column < 0)
        return;
    // 0x4000 is half of the measure's 32768 positions: a sign in the first half goes to the
    // starting barline, one from the middle on to the ending barline.
    CBarlineChunk* barline = position < 0x4000 ? m_columnStart[static_cast<size_t>(column)]
                                               : m_columnEnd[static_cast<size_t>(column)];
    if (!barline)
        return;
    // Built directly, not through Create, so it has to be appended here for the list to own it.
    auto* jump = new CJumpChunk(NextId(), record.GetKind());
    m_list.Append(jump);
    jump->SetHidden(record.IsHidden());
    jump->SetBarlineLinkId(barline->GetId());
    barline->AddJumpLinkId(jump->GetId());
}

// Adds an arpeggio to the current event. Records with the same key are linked in a chain: each
// takes the one before it as its upper partner and then replaces it in the map, so a third record
// is joined to the second, not to the first.
void CLegacyScoreReader::ConvertArpeggio(const CLegacyRecord& record)
{
    if (!m_event)
        return;
    auto* arpeggio = new CArpeggioChunk(NextId(), record.GetC() != 0 ? 1 : 0);
    m_list.Append(arpeggio);
    arpeggio->ResetLinkLists();
    arpeggio->SetLinkId0(m_event->GetId());
    m_event->SetPendingSlotId(CVerticalEventChunk::kSlots, arpeggio->GetId());
    arpeggio->SetPitchRange(static_cast<std::int32_t>(PitchWord(record.GetTop())),
                            static_cast<std::int32_t>(PitchWord(record.GetBottom())));
    auto kept = m_arpeggios.find(record.GetKey());
    if (kept != m_arpeggios.end() && kept->second != arpeggio)
        arpeggio->SetUpperPartner(kept->second, true);
    m_arpeggios[record.GetKey()] = arpeggio;
}

// Finds a text in the extra bytes of the block. The index counts back from the end and leads to
// four bytes, two little-endian 16-bit values: a distance and the style. With 40 bytes, index 10
// and distance 12, the entry is at 30, the text at 30 + 5 - 12 = 23 and its joiner code at 22. The
// returned pointer is valid as long as m_block is unchanged.
bool CLegacyScoreReader::ExtraEntry(int index, int& style, const BYTE*& text, int& length, int& joinerAt)
{
    const auto& extra = m_block.extra;
    const int size = static_cast<int>(extra.size());
    const int entry = size - index;
    if (index <= 0 || entry < 0 || entry + 4 > size) {
        Fail(IDS_OLD_EXTRA_OUTSIDE);
        return false;
    }
    const auto n = static_cast<std::int16_t>(extra[static_cast<size_t>(entry)] |
                                             extra[static_cast<size_t>(entry) + 1] << 8);
    style = static_cast<std::int16_t>(extra[static_cast<size_t>(entry) + 2] |
                                      extra[static_cast<size_t>(entry) + 3] << 8);
    const int start = entry + 5 - n;
    joinerAt = start - 1;
    // The distance is signed and comes from the file, so the start may fall on either side of the
    // block; both are refused before the bytes are read.
    if (start < 0 || start >= size) {
        Fail(IDS_OLD_EXTRA_OUTSIDE);
        return false;
    }
    const BYTE* begin = extra.data() + start;
    // The search is limited to the bytes left in the block, so a text without a closing zero is
    // refused instead of being read past the end.
    const BYTE* zero = static_cast<const BYTE*>(std::memchr(begin, 0, static_cast<size_t>(size - start)));
    if (!zero) {
        Fail(IDS_OLD_EXTRA_OUTSIDE);
        return false;
    }
    text = begin;
    length = static_cast<int>(zero - begin);
    return true;
}

// Reads the syllables of an event, one per verse. Each is preceded by a joiner code; a 4 ends a
// syllable and a 0 ends the list. The bytes 14, 'l', 'a', 4, 0, 'm', 'i', 0 give verse 0 'la' with
// a hyphen and verse 1 'mi' with a space.
void CLegacyScoreReader::SetLyrics(CVerticalEventChunk* event, int textIndex)
{
    int style = 0, length = 0, joinerAt = 0;
    const BYTE* text = nullptr;
    if (!ExtraEntry(textIndex, style, text, length, joinerAt))
        return;
    // A text that starts at the first byte of the block leaves no room for the joiner code before
    // it.
    if (joinerAt < 0) {
        Fail(IDS_OLD_EXTRA_OUTSIDE);
        return;
    }
    const auto& extra = m_block.extra;
    int code = extra[static_cast<size_t>(joinerAt)];
    std::string syllable;
    int verse = 0;
    for (size_t i = static_cast<size_t>(joinerAt) + 1; i < extra.size(); ++i) {
        const BYTE byte = extra[i];
        if (byte != 0 && byte != 4) {
            syllable.push_back(static_cast<char>(byte));
            continue;
        }
        char joiner = ' ';
        // The low four bits choose the joiner. An empty syllable becomes a visible sign for codes
        // 12 and 15, but stays empty for 14 and the rest; it still takes up its verse number.
        switch (code & 0x0F) {
        case 12:
        case 14:
            joiner = '-';
            if (syllable.empty() && (code & 0x0F) == 12)
                syllable = "-";
            break;
        case 15:
            joiner = '_';
            if (syllable.empty())
                syllable = "_";
            break;
        default:
            break;
        }
        const CString converted(vl::windows1252ToUtf8(syllable).c_str());
        event->SetLyric(CLyricEntry(converted, joiner, verse), verse);
        ++verse;
        syllable.clear();
        if (byte == 0)
            return;
        // A 4 is followed by the next syllable's joiner code.
        if (++i >= extra.size())
            break;
        code = extra[i];
    }
    // Reached when the bytes end before a closing zero. ExtraEntry has found a zero, but it may
    // have been taken as a joiner code after a 4.
    Fail(IDS_OLD_EXTRA_OUTSIDE);
}

// Converts a free text. Its entry is read before the place is looked up, so a damaged entry is
// reported even when the line has no columns.
void CLegacyScoreReader::ConvertText(const CLegacyRecord& record)
{
    int style = 0, length = 0, joinerAt = 0;
    const BYTE* bytes = nullptr;
    if (!ExtraEntry(record.GetTextIndex(), style, bytes, length, joinerAt))
        return;
    CMeasure* measure = nullptr;
    std::uint32_t position = 0;
    if (!Locate(record.GetLeft(), measure, position))
        return;
    // Before 298 the three standard styles inserted after the first two move every later style on.
    if (m_stream.GetVersion() < 298 && style >= 2)
        style += 3;
    auto* element = dynamic_cast<CTextChunk*>(Create(makeTag("text")));
    if (!element)
        return;
    element->ResetLinkLists();
    PutInMeasure(element, measure, position);
    // Text is placed by the top of its box, unlike the marks, which use the bottom.
    element->SetPositionWord(VerticalWord(record.GetTop()) | kOwnStaff);
    element->SetHidden(record.IsHidden());
    const std::string text = vl::windows1252ToUtf8(
        std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)));
    CTextLines lines;
    lines.GetLines().clear();
    size_t begin = 0;
    // The comparison includes the end of the text, so an empty text gives one empty line and a
    // closing line break gives an empty last line. A carriage return before the break is removed:
    // 'a', CR, LF, 'b' gives 'a' and 'b'.
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.GetLines().push_back(CString(line.c_str()));
        begin = end + 1;
    }
    // A negative style becomes 0; the cast alone would turn it into a large number.
    lines.SetAttribute(static_cast<std::uint16_t>(std::max(style, 0)));
    element->SetText(lines);
}
