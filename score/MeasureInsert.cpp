/*
 * Puts notes, tablature notes and rests into a measure at a fraction of its length, and changes
 * the measure's key signature and clefs. The three inserts take one path: the mask is decoded into
 * a duration, a column is found or made at the fraction's time, and what the voice's slot there
 * holds decides the rest. A note joins a stem of the same duration or gets a new one, while a rest
 * needs a free slot. The transaction is handed on to the elements that make the changes, and a
 * refused insert returns null.
 */
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/NoteChunk.h"
#include "elements/OpMeasureChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/TabFretAssigner.h"
#include "score/TypeTag.h"

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <vector>

using vl::makeTag;

namespace {

// The pitch word a new head starts from before its MIDI pitch places it.
constexpr std::uint32_t kNewHeadPosition = 0x88000;

struct DecodedDuration
{
    std::int32_t code = 4;
    std::int32_t dots = 0;
};

// The highest set bit from 10 down to 2 gives the code as 11 minus the bit, and the unbroken run
// of set bits right below it gives the dots. Mask 0xC0 has bits 7 and 6, so code 4 with one dot;
// 0xA0 has a gap after bit 7, so code 4 without dots. A mask with none of bits 2 to 10 keeps the
// defaults.
DecodedDuration decodeDurationMask(std::uint32_t mask)
{
    DecodedDuration result;
    for (int bit = 10; bit >= 2; --bit) {
        if ((mask & (1u << bit)) == 0)
            continue;
        result.code = 11 - bit;
        for (int below = bit - 1; below >= 0 && (mask & (1u << below)) != 0; --below)
            ++result.dots;
        break;
    }
    return result;
}

// The column at the fraction's time, searched from the end or the start, else a new one at the
// fraction's position. Null for a fraction outside 0..1 (NaN included) or when no column could be made.
CVerticalEventChunk* eventAtFraction(CMeasure* measure, CUndoTransaction* transaction, double fraction, bool fromEnd)
{
    if (!(fraction >= 0.0 && fraction <= 1.0))
        return nullptr;
    // Rounded up to a whole time: a length of 3 at fraction 0.5 gives 1.5, so time 2.
    const auto time = static_cast<std::int32_t>(std::ceil(double(measure->GetMeasureLength()) * fraction));
    if (CVerticalEventChunk* found = measure->FindVerticalEventAtTime(time, fromEnd))
        return found;
    // Positions run from 0 to 32768 over the measure, so fraction 0.5 gives 16384. The time is set
    // separately below, to the value a later insert at this fraction searches for.
    CVerticalEventChunk* event =
        InsertVerticalEvent(transaction, measure, static_cast<std::uint32_t>(fraction * 32768.0));
    if (event)
        event->SetTime(time);
    return event;
}

bool validVoice(int voice)
{
    return voice >= 0 && voice < CVerticalEventChunk::kSlots;
}

// Whether some string of the measure plays the key within the frets a pitch is put on.
bool insertTabPitchPlayable(const CMeasure& measure, int midiPitch)
{
    // The strings are taken as rising in pitch, from string 0 open to the last string at
    // kMaxPitchFret. The count is tested before strings - 1 is used, so a measure without strings
    // plays nothing.
    const int strings = std::min(measure.GetParam(4), CTabFretAssigner::kMaxStrings);
    const int pitch = midiPitch - CTabulatureNoteChunk::kSoundingOffset;
    return strings > 0 && pitch >= measure.GetTabPitch(0, 0) &&
           pitch <= measure.GetTabPitch(strings - 1, CTabulatureNoteChunk::kMaxPitchFret);
}

// The note is still one of the column's (placing the column may delete notes beyond its strings).
bool insertTabColumnHolds(const CVerticalEventChunk& event, const CTabulatureNoteChunk* note)
{
    // Compares addresses without reading through the note, since it may have been deleted by then.
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (const auto* stem = dynamic_cast<const CTabulatureStemChunk*>(event.GetVoiceElement(slot)))
            if (std::ranges::find(stem->GetNotes(), note) != stem->GetNotes().end())
                return true;
    return false;
}

} // namespace

CNoteChunk* CMeasure::InsertNoteAt(CUndoTransaction* transaction, int midiPitch, double fraction, std::uint32_t mask,
                                   int voice)
{
    if (!transaction || !validVoice(voice))
        return nullptr;
    const DecodedDuration duration = decodeDurationMask(mask);
    CVerticalEventChunk* event = eventAtFraction(this, transaction, fraction, true);
    if (!event)
        return nullptr;
    CStemChunk* stem = nullptr;
    // An occupied slot is accepted when it holds a stem with the same code and dots, and the new
    // head then joins that stem. A rest, or a stem of another duration, refuses the insert.
    if (CDurationChunk* held = event->GetVoiceElement(voice)) {
        if (held->GetTag() != makeTag("stem") || held->GetDurationCode() != duration.code ||
            held->GetDots() != duration.dots)
            return nullptr;
        stem = dynamic_cast<CStemChunk*>(held);
    } else {
        stem = CStemChunk::CreateInVoice(transaction, event, voice, duration.code);
        if (stem && duration.dots != 0)
            stem->ChangeDots(transaction, duration.dots, false);
    }
    if (!stem)
        return nullptr;
    CNoteChunk* head = CNoteChunk::CreateInStem(transaction, stem, kNewHeadPosition);
    if (head)
        head->SetMidiPitch(transaction, midiPitch);
    return head;
}

CTabulatureNoteChunk* CMeasure::InsertTabNoteAt(CUndoTransaction* transaction, int midiPitch, double fraction,
                                                std::uint32_t mask, int voice)
{
    // Playability is tested before a column or stem is made, so a pitch out of range leaves the
    // measure as it was.
    if (!transaction || !validVoice(voice) || !insertTabPitchPlayable(*this, midiPitch))
        return nullptr;
    const DecodedDuration duration = decodeDurationMask(mask);
    CVerticalEventChunk* event = eventAtFraction(this, transaction, fraction, true);
    if (!event)
        return nullptr;
    CTabulatureStemChunk* stem = nullptr;
    if (CDurationChunk* held = event->GetVoiceElement(voice)) {
        if (held->GetTag() != makeTag("tstm") || held->GetDurationCode() != duration.code ||
            held->GetDots() != duration.dots)
            return nullptr;
        stem = dynamic_cast<CTabulatureStemChunk*>(held);
    } else {
        stem = CTabulatureStemChunk::CreateInVoice(transaction, event, voice, duration.code);
        if (stem && duration.dots != 0)
            stem->ChangeDots(transaction, duration.dots, false);
    }
    if (!stem)
        return nullptr;
    CTabulatureNoteChunk* note = CTabulatureNoteChunk::CreateInStem(transaction, stem, 0);
    if (!note)
        return nullptr;
    // The pitch has to be set before the frets are assigned, because the note is created without
    // it.
    note->ChangeSoundingPitch(transaction, midiPitch);
    // The column's notes take the strings and frets a player would choose, near the column before.
    CTabFretAssigner().AssignFrets(transaction, event, -1);
    return insertTabColumnHolds(*event, note) ? note : nullptr;
}

CRestChunk* CMeasure::InsertRestAt(CUndoTransaction* transaction, double fraction, std::uint32_t mask, int voice)
{
    if (!transaction || !validVoice(voice))
        return nullptr;
    const DecodedDuration duration = decodeDurationMask(mask);
    // Searched from the start, where the note inserts search from the end. A slot that holds
    // anything, even an equal rest, refuses the new one.
    CVerticalEventChunk* event = eventAtFraction(this, transaction, fraction, false);
    if (!event || event->GetVoiceElement(voice))
        return nullptr;
    CRestChunk* rest = CRestChunk::CreateInVoice(transaction, event, voice, duration.code);
    if (rest && duration.dots != 0)
        rest->ChangeDots(transaction, duration.dots, false);
    return rest;
}

CRestChunk* CMeasure::InsertMeasureRest(CUndoTransaction* transaction)
{
    // Bit 9 decodes to code 11 - 9 = 2 without dots. The rest goes to voice 0 halfway through the
    // measure, and null comes back if that slot is taken.
    return InsertRestAt(transaction, 0.5, 1u << 9, 0);
}

bool CMeasure::ChangeKeySignature(CUndoTransaction* transaction, int count, std::uint8_t kind)
{
    if (!transaction)
        return false;
    // Any other kind means no signature. With the clamp and the zeroed kind below, an empty key
    // has one form: a count of -3 ends as count 0, kind 0.
    if (kind != CKeySignatureChunk::kSharps && kind != CKeySignatureChunk::kFlats)
        count = 0;
    count = count < 0 ? 0 : (count > CKeySignatureChunk::kMaxCount ? CKeySignatureChunk::kMaxCount : count);
    if (count == 0)
        kind = 0;
    // Having no key counts the same as a key of count 0, whose kind is ignored.
    auto same = [&](const CKeySignatureChunk* key) {
        return key ? key->GetCount() == count && (count == 0 || key->GetKind() == kind) : count == 0;
    };
    // The key in force may belong to an earlier measure, and editing it would change that measure
    // too, so only an own key is changed in place.
    CKeySignatureChunk* key = HasOwnKeySignature() ? m_keySignature : nullptr;
    if (!key) {
        // No own key is made when the one in force already matches. Asking for count 0 under a key
        // of two sharps does make one, to cancel it from here.
        if (same(m_keySignature))
            return true;
        key = CKeySignatureChunk::CreateInMeasure(transaction, transaction->NewObjectId(), this);
        if (!key || !HasOwnKeySignature())
            return false;
    }
    if (key->GetCount() == count && key->GetKind() == kind)
        return true;
    return key->ChangeKey(transaction, static_cast<std::uint32_t>(count), kind, key->GetCourtesy());
}

bool CMeasure::SetClefRange(CUndoTransaction* transaction, std::int32_t kind)
{
    if (!transaction)
        return false;
    // Read before the clefs below are deleted or changed: the kind in force as the measure ends,
    // treble if it has no clef. It is kept as a value because the clef itself may go.
    const CClefChunk* end = m_endClef ? m_endClef : m_startClef;
    const std::int32_t after = end ? end->GetKind() : CClefChunk::kTreble;
    // Walks a copy, as deleting a clef changes the measure's own list.
    for (CMeasureChunk* element : std::vector<CMeasureChunk*>(m_chunks))
        if (auto* clef = dynamic_cast<CClefChunk*>(element); clef && clef->GetPosition() > 0)
            clef->Delete(transaction, 0);
    CClefChunk* start = GetOwnStartClef();
    if (!start)
        start = CClefChunk::CreateInMeasure(transaction, this, 0, transaction->NewObjectId());
    if (!start)
        return false;
    if (start->GetKind() != kind && !start->ChangeKind(transaction, kind))
        return false;
    // The new kind would otherwise run on into the next measure. That one gets a start clef of the
    // old kind, unless it has its own or the kind at the end did not change.
    CMeasure* next = GetNextMeasure();
    if (next && after != kind && !next->GetOwnStartClef())
        if (CClefChunk* restored = CClefChunk::CreateInMeasure(transaction, next, 0, transaction->NewObjectId()))
            restored->ChangeKind(transaction, after);
    return true;
}

void CMeasure::DeleteEmptyVerticalEvents(CUndoTransaction* transaction)
{
    for (CVerticalEventChunk* event : GetVerticalEvents())
        if (!event->HasVoices())
            event->Delete(transaction, 0);
}
