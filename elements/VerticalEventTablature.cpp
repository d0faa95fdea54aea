// A column between standard and tablature notation: stems and tablature stems replace each other in their
// slots, keeping code, dots, beam and the cached pitches of their heads (the staff's conversions refresh
// them before the clef and lines change).

#include "elements/BeamChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/TabFretAssigner.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kNewHeadPosition = 0x88000;

// What a replaced element hands to its successor.
struct Replaced
{
    std::int32_t code = 4;
    std::int32_t dots = 0;
    std::vector<int> pitches;
    CBeamChunkData* beam = nullptr;
};

// The element leaves its beam (recorded, so that undo puts it back) and is deleted.
Replaced takeOut(CUndoTransaction* transaction, CDurationChunk* element)
{
    Replaced old{element->GetDurationCode(), element->GetDots(), {}, element->GetBeam()};
    std::vector<CNoteBaseChunk*> notes;
    element->CollectNotes(notes);
    // The pitch the head sounded before the staff changed its kind.
    for (const CNoteBaseChunk* note : notes)
        old.pitches.push_back(note->GetCachedSoundingPitch());
    if (old.beam)
        old.beam->DeassociateChunk(transaction, element);
    element->Delete(transaction, 0);
    return old;
}

} // namespace

void CVerticalEventChunk::ConvertTablature(CUndoTransaction* transaction, bool toTablature)
{
    const CMeasure* measure = GetMeasure();
    if (!measure)
        return;
    if (!toTablature) {
        for (int slot = 0; slot < kSlots; ++slot) {
            auto* tab = dynamic_cast<CTabulatureStemChunk*>(GetVoiceElement(slot));
            if (!tab)
                continue;
            const Replaced old = takeOut(transaction, tab);
            CStemChunk* stem = CStemChunk::CreateInVoice(transaction, this, slot, old.code);
            if (!stem)
                continue;
            if (old.dots != 0)
                stem->ChangeDots(transaction, old.dots, false);
            for (int pitch : old.pitches)
                if (CNoteChunk* head = CNoteChunk::CreateInStem(transaction, stem, kNewHeadPosition))
                    head->SetMidiPitch(transaction, pitch);
            if (old.beam)
                old.beam->AssociateChunk(transaction, stem);
        }
        return;
    }
    for (int slot : {2, 3})
        if (CDurationChunk* element = GetVoiceElement(slot))
            element->Delete(transaction, 0);
    const int strings = std::clamp(measure->GetParam(4), 0, CTabFretAssigner::kMaxStrings);
    const int open = measure->GetTabPitch(0, 0) + CTabulatureNoteChunk::kSoundingOffset;
    bool placed = false;
    for (int slot : {0, 1}) {
        auto* stem = dynamic_cast<CStemChunk*>(GetVoiceElement(slot));
        if (!stem)
            continue;
        const Replaced old = takeOut(transaction, stem);
        CTabulatureStemChunk* tab = CTabulatureStemChunk::CreateInVoice(transaction, this, slot, old.code);
        if (!tab)
            continue;
        if (old.dots != 0)
            tab->ChangeDots(transaction, old.dots, false);
        const size_t count = std::min(old.pitches.size(), static_cast<size_t>(strings));
        for (size_t i = 0; i < count; ++i)
            if (CTabulatureNoteChunk* note = CTabulatureNoteChunk::CreateInStem(transaction, tab, 0)) {
                // On the lowest string first; the assigner then spreads the column over the strings.
                note->ChangeParam(transaction, CTabulatureNoteChunk::kParamFret,
                                  std::clamp(old.pitches[i] - open, 0, CTabulatureNoteChunk::kMaxFret));
                placed = true;
            }
        if (old.beam)
            old.beam->AssociateChunk(transaction, tab);
    }
    if (placed)
        CTabFretAssigner().AssignFrets(transaction, this, -1);
}
