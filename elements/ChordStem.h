#pragma once
// vl::ChordStem: what a standard stem and a tablature stem do alike with the chord of notes they carry
// (heads on a staff, fret numbers on a tablature): the notes are saved, listed, selected, highlighted,
// found and walked in chord order, and go with the stem. The two kinds of note are defined in
// ChordStem.cpp, which makes the base for each.

#include "elements/DurationChunk.h"

#include <cstdint>
#include <vector>

class CNoteChunk;
class CTabulatureNoteChunk;
class CVerticalEventChunk;

namespace vl {

template <class Note> class ChordStem : public CDurationChunk
{
public:
    // The notes' records follow the stem's, in chord order.
    bool WriteDependents(CScoreWriteStream& stream, bool markedOnly) override;
    // The notes, then the stem.
    void AppendToList(CScoreObjectList& list) override;
    void Select() override;
    void Deselect() override;
    CChunk* FindChildById(std::uint32_t id) override;
    void ClearHighlight() override;
    CNoteBaseChunk* GetFirstNote() const override;
    CNoteBaseChunk* GetLastNote() const override;
    CNoteBaseChunk* GetNextNote(const CNoteBaseChunk* note) const override;
    void CollectNotes(std::vector<CNoteBaseChunk*>& notes) const override;

    const std::vector<Note*>& GetNotes() const { return m_notes; }

protected:
    using CDurationChunk::CDurationChunk;
    ~ChordStem() override = default;

    // A note of the kind's tag offered from the record's list 1 joins the chord, a beam offered from its
    // list 2 takes the stem, while the file links; false for any other object or list.
    bool ResolveChordLink(int list, CScoreObject* object, std::uint32_t noteTag);
    // Offered without its place, the object is resolved as from the one list its kind stands in (notes of
    // the tag in list 1, everything else in list 2), when it stands there.
    void ResolveFromItsList(CScoreObject* object, std::uint32_t noteTag);
    // A note of the file being loaded joins the chord.
    virtual void TakeLoadedNote(Note* note) = 0;
    // The element of the slot unless it is a rest (deleted first); else a new stem of the tag and code,
    // through undo when the transaction records. Null without a column.
    static CDurationChunk* CreateInVoiceOf(CUndoTransaction* transaction, CVerticalEventChunk* event, int slot,
                                           std::uint32_t tag, std::int32_t code);
    // The deletion's parts, in the deletion's step: first the beam is let go of, so that undo puts the
    // stem back on it; every note goes (from the last with `fromLast`, so that undo, which adds them back
    // in reverse, restores their order); last the stem leaves its column (false when it could not).
    void LeaveBeam(CUndoTransaction* transaction);
    void DeleteNotesIn(CUndoTransaction* transaction, bool fromLast);
    bool LeaveColumn(CUndoTransaction* transaction);
    // The notes' ids as the stem's record lists them: a count, then each id.
    void WriteNoteIds(CScoreWriteStream& stream) const;
    // The note leaves the chord and its sound; false when it was not in it.
    bool TakeOutNote(CNoteBaseChunk* note);
    // Each note is let go and deleted (the stem's destructor).
    void DeleteNotes();

    std::vector<Note*> m_notes;
};

extern template class ChordStem<CNoteChunk>;
extern template class ChordStem<CTabulatureNoteChunk>;

} // namespace vl
