// The MIDI side of the spanners that have a performance group: each gives its group the twins of the note
// heads it covers, so that the group renders them.

#include "elements/DynamicsChunkData.h"
#include "elements/GlissChunkData.h"
#include "elements/NoteChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TempoChunkData.h"
#include "elements/TrillChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "midi/MidiElementTwins.h"
#include "midi/MidiNoteGroup.h"

#include <vector>

namespace {

std::vector<CNoteBaseChunk*> headsOf(const std::vector<CStemChunk*>& stems)
{
    std::vector<CNoteBaseChunk*> heads;
    for (const CStemChunk* stem : stems)
        if (stem)
            heads.insert(heads.end(), stem->GetNotes().begin(), stem->GetNotes().end());
    return heads;
}

CMidiNoteGroup* groupOf(const CLongChunkData& data)
{
    return dynamic_cast<CMidiNoteGroup*>(data.GetPeer());
}

} // namespace

void CSlurChunkData::RefreshMidiTwin()
{
    RefillMidiGroup(groupOf(*this), headsOf(GetStems()));
}

void CTrillChunkData::RefreshMidiTwin()
{
    RefillMidiGroup(groupOf(*this), headsOf(GetStems()));
}

void CDynamicsChunkData::RefreshMidiTwin()
{
    RefillMidiGroup(groupOf(*this), headsOf(GetStems()));
}

void CGlissChunkData::RefreshMidiTwin()
{
    std::vector<CNoteBaseChunk*> heads;
    for (int i = 0; i < 2; ++i)
        if (CNoteChunk* note = GetNote(i))
            heads.push_back(note);
    RefillMidiGroup(groupOf(*this), heads);
}

void CTempoChunkData::RefreshMidiTwin()
{
    // Every head of the covered columns, all voices: a tempo line acts on the whole staff.
    std::vector<CNoteBaseChunk*> heads;
    for (const CVerticalEventChunk* event : GetEvents())
        for (int slot = 0; event && slot < 4; ++slot)
            if (const CDurationChunk* element = event->GetVoiceElement(slot)) {
                std::vector<CNoteBaseChunk*> notes;
                element->CollectNotes(notes);
                heads.insert(heads.end(), notes.begin(), notes.end());
            }
    RefillMidiGroup(groupOf(*this), heads);
}
