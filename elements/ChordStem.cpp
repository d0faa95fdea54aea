/*
 * Does the work a stem shares with its chord: saving, listing, selecting and finding notes,
 * linking notes and beam while a file loads, and taking the stem apart. Creating a stem and
 * removing it from its column run as an undo operation when the transaction keeps undo, and
 * otherwise through the same operation's static Apply. Deletion through a transaction uses
 * LeaveBeam, DeleteNotesIn and LeaveColumn in that order, whereas DeleteNotes destroys the notes
 * directly and records nothing.
 */
#include "elements/ChordStem.h"

#include "elements/BeamChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/OpStemDel.h"
#include "elements/OpStemIns.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "midi/MidiElementTwins.h"
#include "platform/core/ExactCast.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"

#include <algorithm>

namespace vl {

template <class Note> bool ChordStem<Note>::WriteDependents(CScoreWriteStream& stream, bool markedOnly)
{
    // The first note that fails to write stops the loop, and the notes after it are not written.
    for (Note* note : m_notes)
        if (!note->WriteRecord(stream, markedOnly))
            return false;
    return true;
}

template <class Note> void ChordStem<Note>::AppendToList(CScoreObjectList& list)
{
    for (Note* note : m_notes)
        note->AppendToList(list);
    CDurationChunk::AppendToList(list);
}

template <class Note> void ChordStem<Note>::Select()
{
    CDurationChunk::Select();
    for (Note* note : m_notes)
        note->Select();
}

template <class Note> void ChordStem<Note>::Deselect()
{
    CDurationChunk::Deselect();
    for (Note* note : m_notes)
        note->Deselect();
}

template <class Note> CChunk* ChordStem<Note>::FindChildById(std::uint32_t id)
{
    for (Note* note : m_notes)
        if (note->GetId() == id)
            return note;
    return nullptr;
}

template <class Note> void ChordStem<Note>::ClearHighlight()
{
    Unhighlight();
    for (Note* note : m_notes)
        note->Unhighlight();
}

template <class Note> CNoteBaseChunk* ChordStem<Note>::GetFirstNote() const
{
    return m_notes.empty() ? nullptr : m_notes.front();
}

template <class Note> CNoteBaseChunk* ChordStem<Note>::GetLastNote() const
{
    return m_notes.empty() ? nullptr : m_notes.back();
}

template <class Note> CNoteBaseChunk* ChordStem<Note>::GetNextNote(const CNoteBaseChunk* note) const
{
    auto found = std::find(m_notes.begin(), m_notes.end(), note);
    // Null for the last note and also for a note that is not in this chord.
    return found == m_notes.end() || found + 1 == m_notes.end() ? nullptr : *(found + 1);
}

template <class Note> void ChordStem<Note>::CollectNotes(std::vector<CNoteBaseChunk*>& notes) const
{
    notes.insert(notes.end(), m_notes.begin(), m_notes.end());
}

template <class Note>
bool ChordStem<Note>::ResolveChordLink(int list, CScoreObject* object, std::uint32_t noteTag)
{
    if (list == 1 && object->GetTag() == noteTag) {
        // A note that another stem already holds (a damaged file lists it twice) stays there.
        auto* note = vl::exactCast<Note>(object);
        if (note && (!note->GetStem() || note->GetStem() == this))
            TakeLoadedNote(note);
        // True means that the link was of this kind, even when the note was turned away above.
        return true;
    }
    if (list == 2 && object->GetTag() == makeTag("bea-")) {
        if (auto* beam = vl::exactCast<CBeamChunkData>(object))
            beam->TakeLoadedStem(this);
        return true;
    }
    return false;
}

template <class Note> void ChordStem<Note>::ResolveFromItsList(CScoreObject* object, std::uint32_t noteTag)
{
    const int list = object->GetTag() == noteTag ? 1 : 2;
    // The object's index in the id list is the link's place, which ResolveLinkAt needs; an object
    // whose id is not listed is ignored.
    const auto ids = GetLinkList(list);
    const auto found = std::find(ids.begin(), ids.end(), object->GetId());
    if (found != ids.end())
        ResolveLinkAt(list, static_cast<size_t>(found - ids.begin()), object);
}

template <class Note>
CDurationChunk* ChordStem<Note>::CreateInVoiceOf(CUndoTransaction* transaction, CVerticalEventChunk* event,
                                                 int slot, std::uint32_t tag, std::int32_t code)
{
    if (!event)
        return nullptr;
    // A slot outside 0 to kSlots - 1 skips the search for a present element and goes straight to
    // creation.
    if (slot >= 0 && slot < CVerticalEventChunk::kSlots) {
        if (CDurationChunk* held = event->GetVoiceElement(slot)) {
            // Anything but a rest is handed back as it stands, and the tag and code asked for are
            // then not used.
            if (held->GetTag() != makeTag("rest"))
                return held;
            held->Delete(transaction, 0);
        }
    }
    // The id is fixed before the stem exists, because neither way of creating it returns a pointer
    // that is used here; the stem is looked up by this id afterwards.
    const std::uint32_t id = transaction->NewObjectId();
    if (transaction->KeepsUndo())
        transaction->Execute(new COpStemIns(event, slot, tag, code, id));
    else
        COpStemIns::Apply(event, slot, tag, code, id);
    return dynamic_cast<CDurationChunk*>(event->FindChildById(id));
}

template <class Note> void ChordStem<Note>::LeaveBeam(CUndoTransaction* transaction)
{
    if (CBeamChunkData* beam = GetBeam())
        beam->DeassociateChunk(transaction, this);
}

// Relies on each note's Delete taking it out of m_notes, so the end of the list is read afresh
// every turn. With notes A, B, C and fromLast, C goes first and A last, and undo then adds A, B, C
// in chord order.
template <class Note> void ChordStem<Note>::DeleteNotesIn(CUndoTransaction* transaction, bool fromLast)
{
    while (!m_notes.empty()) {
        Note* note = fromLast ? m_notes.back() : m_notes.front();
        note->Delete(transaction, 0);
        // A note that could not go would otherwise be offered again for ever.
        if (!m_notes.empty() && (fromLast ? m_notes.back() : m_notes.front()) == note)
            break;
    }
}

template <class Note> bool ChordStem<Note>::LeaveColumn(CUndoTransaction* transaction)
{
    // Only the recorded way can report failure; the direct one counts as done.
    if (transaction->KeepsUndo())
        return transaction->Execute(new COpStemDel(this));
    COpStemDel::Apply(this);
    return true;
}

template <class Note> void ChordStem<Note>::WriteNoteIds(CScoreWriteStream& stream) const
{
    stream.Write(static_cast<std::uint16_t>(m_notes.size()));
    for (const Note* note : m_notes)
        stream.Write(note->GetId());
}

template <class Note> bool ChordStem<Note>::TakeOutNote(CNoteBaseChunk* note)
{
    auto found = std::find(m_notes.begin(), m_notes.end(), note);
    if (found == m_notes.end())
        return false;
    m_notes.erase(found);
    DropMidiTwin(note);
    // The cast holds because the note was found in m_notes, which has only Note pointers. The note
    // is unlinked but not deleted, so it outlives this call.
    static_cast<Note*>(note)->SetStem(nullptr);
    return true;
}

template <class Note> void ChordStem<Note>::DeleteNotes()
{
    // The chord is emptied before any note is destroyed, and each note loses its stem link first,
    // so a note's destructor cannot lead back into the list being walked.
    const std::vector<Note*> notes = std::move(m_notes);
    m_notes.clear();
    for (Note* note : notes) {
        note->SetStem(nullptr);
        delete note;
    }
}

// The member bodies are visible only in this file, so each kind of note needs its instantiation
// here, matching the extern declarations in the header.
template class ChordStem<CNoteChunk>;
template class ChordStem<CTabulatureNoteChunk>;

} // namespace vl
