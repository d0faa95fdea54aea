/*
 * Carries ties across the replacement of a staff's stems by recording where each tie stood and not
 * which notes it joined. The constructor walks measures, columns, voice slots and notes and
 * records the matching outgoing ties. TakeOff then deletes them through the old notes, so it must
 * run while those notes exist, and Restore, run after the conversion, looks the new notes up by
 * column, slot and pitch. The columns are held as plain pointers, so they have to outlive the
 * conversion.
 */
#include "score/CarriedTies.h"

#include "elements/DurationChunk.h"
#include "elements/NoteBaseChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TieChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/SpannerRebuildHold.h"
#include "score/Staff.h"

namespace {

std::vector<CNoteBaseChunk*> carriedTiesNotesOf(const CDurationChunk* element)
{
    // An empty voice slot gives an empty list, so callers can loop without a null check.
    std::vector<CNoteBaseChunk*> notes;
    if (element)
        element->CollectNotes(notes);
    return notes;
}

// The note of the column's slot sounding the pitch that has no tie on the side yet.
CNoteBaseChunk* carriedTiesFind(CVerticalEventChunk* column, int slot, int pitch, int side)
{
    // The tie test separates notes of equal pitch: once one unison head has its tie on this side,
    // the next lookup passes over it and finds the other.
    for (CNoteBaseChunk* note : carriedTiesNotesOf(column->GetVoiceElement(slot)))
        if (note->GetSoundingPitch() == pitch && !note->GetTie(side))
            return note;
    return nullptr;
}

// Moves the tablature note string by string (each move keeps its pitch and exchanges strings with a note in
// the way) until it ties from the other; false when it cannot.
bool carriedTiesOntoOneString(CUndoTransaction* transaction, const CNoteBaseChunk& from, CNoteBaseChunk& to)
{
    const auto* source = dynamic_cast<const CTabulatureNoteChunk*>(&from);
    auto* target = dynamic_cast<CTabulatureNoteChunk*>(&to);
    // Strings matter only between two tablature notes; any other pair can be tied as it stands.
    if (!source || !target)
        return true;
    // One string per step towards the source: from string 2 to string 5 takes three moves of +1,
    // from 5 to 2 three of -1. A refused move ends the attempt.
    while (target->GetString() != source->GetString())
        if (!target->MoveToString(transaction, source->GetString() > target->GetString() ? 1 : -1))
            return false;
    return source->TiesTo(*target);
}

} // namespace

CCarriedTies::CCarriedTies(const CStaff& staff, bool toTablature)
{
    for (int index = 0; index < staff.GetMeasureCount(); ++index)
        if (const CMeasure* measure = staff.GetMeasureAt(index))
            for (CVerticalEventChunk* column : measure->GetVerticalEvents())
                for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                    for (CNoteBaseChunk* note : carriedTiesNotesOf(column->GetVoiceElement(slot))) {
                        // Side 1 is the outgoing side, so a tie is met once, at its first head,
                        // and not again at its second.
                        const auto* tie = dynamic_cast<const CTieChunkData*>(note->GetTie(1));
                        const CNoteBaseChunk* next = tie ? tie->GetHead(1) : nullptr;
                        const CDurationChunk* owner = next ? next->GetOwner() : nullptr;
                        // True when the note is of the kind about to go: with toTablature set, a
                        // note that is not tablature; with it clear, a tablature note.
                        const bool replaced =
                            (dynamic_cast<CTabulatureNoteChunk*>(note) != nullptr) != toTablature;
                        // A second head without an owner in a column has no place to be found by
                        // later, so its tie is not recorded.
                        if (!replaced || !owner || !owner->GetVerticalEvent())
                            continue;
                        // The hidden state is asked of CArcChunkData by qualified name, which
                        // bypasses virtual dispatch and so any override of IsHidden in a class
                        // below it.
                        m_ties.push_back({note,
                                          {{column, slot, note->GetCachedSoundingPitch()},
                                           {owner->GetVerticalEvent(), owner->GetVoiceSlot(),
                                            next->GetCachedSoundingPitch()}},
                                          tie->CArcChunkData::IsHidden() != 0,
                                          tie->IsBelow()});
                    }
}

void CCarriedTies::TakeOff(CUndoTransaction* transaction) const
{
    // This is the last use of the first pointers; Restore works from the two ends alone.
    for (const TTie& tie : m_ties)
        tie.first->DeleteOutgoingTie(transaction);
}

void CCarriedTies::Restore(CUndoTransaction* transaction, CStaff& staff) const
{
    // One rebuild of the staff's spanners for all the ties, not one per tie.
    CSpannerRebuildHold::Hold(&staff);
    // The recorded order matters for chains. With A tied to B and B to C, B is moved onto A's
    // string first, and C then follows B to its final string.
    for (const TTie& tie : m_ties) {
        CNoteBaseChunk* first = carriedTiesFind(tie.ends[0].column, tie.ends[0].slot, tie.ends[0].pitch, 1);
        // The first note needs a free outgoing side (1) and the second a free incoming side (0),
        // so the middle note of a chain can serve as the end of one tie and the start of the next.
        CNoteBaseChunk* second = carriedTiesFind(tie.ends[1].column, tie.ends[1].slot, tie.ends[1].pitch, 0);
        if (first && second && carriedTiesOntoOneString(transaction, *first, *second))
            first->CreateTie(transaction, second, tie.hidden, tie.below ? 1 : 0);
    }
    CSpannerRebuildHold::Release(&staff);
}
