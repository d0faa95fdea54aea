#include "elements/NoteBaseChunk.h"

#include "elements/DurationChunk.h"
#include "elements/OpNoteParam.h"
#include "elements/UndoTransaction.h"
#include "midi/MidiElementTwins.h"
#include "midi/TrackEvent.h"

#include <algorithm>

CNoteBaseChunk::CNoteBaseChunk(std::uint32_t tag, std::uint32_t id) : CChunk(tag, id) {}

CNoteBaseChunk::~CNoteBaseChunk()
{
    // A head deleted with its element stops playing.
    DropMidiTwin(this);
}

BOOL CNoteBaseChunk::IsHighlighted() const
{
    if (CChunk::IsHighlighted())
        return TRUE;
    const CDurationChunk* owner = GetOwner();
    return owner ? owner->IsHighlighted() : FALSE;
}

BOOL CNoteBaseChunk::IsHidden() const
{
    const CDurationChunk* owner = GetOwner();
    return owner ? owner->IsHidden() : FALSE;
}

int CNoteBaseChunk::GetVoice() const
{
    const CDurationChunk* owner = GetOwner();
    return owner ? owner->GetVoiceSlot() : -1;
}

void CNoteBaseChunk::DeleteDirect()
{
    if (CDurationChunk* owner = GetOwner())
        owner->RemoveNote(this);
    delete this;
}

std::int32_t CNoteBaseChunk::GetParam(int index) const
{
    return index == kParamVelocity ? m_velocity : 0;
}

void CNoteBaseChunk::SetParam(int index, std::int32_t value)
{
    if (index == kParamVelocity)
        SetVelocity(value);
}

bool CNoteBaseChunk::IsGrace() const
{
    const CDurationChunk* owner = GetOwner();
    return owner && owner->IsGrace();
}

void CNoteBaseChunk::ChangeParam(CUndoTransaction* transaction, int index, std::int32_t value)
{
    if (transaction->KeepsUndo())
        transaction->Execute(new COpNoteParam(this, index, value));
    else
        COpNoteParam::Apply(this, index, value);
}

void CNoteBaseChunk::ChangeVelocity(CUndoTransaction* transaction, std::int32_t velocity)
{
    ChangeParam(transaction, kParamVelocity, velocity);
}

CMidiNote* CNoteBaseChunk::GetMidiNote() const
{
    return dynamic_cast<CMidiNote*>(GetPeer());
}

void CNoteBaseChunk::SetVelocity(std::int32_t velocity)
{
    // The file keeps a byte and MIDI a 7-bit value.
    m_velocity = std::clamp(velocity, 0, 127);
    UpdateMidiVelocityOfNote(this);
}

int CNoteBaseChunk::RefreshMidiPitch()
{
    const CMidiNote* twin = GetMidiNote();
    m_midiPitch = twin ? twin->GetKey() : GetMidiPitch(false);
    return m_midiPitch;
}
