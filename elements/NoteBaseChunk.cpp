#include "elements/NoteBaseChunk.h"

#include "elements/DurationChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/OpNoteParam.h"
#include "elements/UndoTransaction.h"
#include "midi/MidiElementTwins.h"
#include "midi/TrackEvent.h"
#include "platform/core/ExactCast.h"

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
    return vl::exactCast<CMidiNote>(GetPeer());
}

void CNoteBaseChunk::SetVelocity(std::int32_t velocity)
{
    // The file keeps a byte and MIDI a 7-bit value.
    m_velocity = std::clamp(velocity, 0, 127);
    UpdateMidiVelocityOfNote(this);
}

namespace {

// The volume that scales a head's velocity; 0 when nothing scales it.
std::int32_t scalingVolumeOf(const CNoteBaseChunk& head)
{
    const CDurationChunk* owner = head.GetOwner();
    const CDynaSymbolChunk* mark = owner ? owner->GetDynamicsSource() : nullptr;
    return mark ? mark->GetVolume() : 0;
}

} // namespace

std::int32_t CNoteBaseChunk::GetSoundingVelocity() const
{
    const std::int32_t volume = scalingVolumeOf(*this);
    if (volume <= 0)
        return m_velocity;
    // A note-on of velocity 0 would be a note-off: a scaled note always sounds.
    return std::clamp(m_velocity * volume / 100, 1, 127);
}

std::int32_t CNoteBaseChunk::StoredVelocityFor(std::int32_t sounding) const
{
    const std::int32_t volume = scalingVolumeOf(*this);
    if (volume <= 0)
        return std::clamp(sounding, 0, 127);
    return std::clamp((std::clamp(sounding, 1, 127) * 100 + volume - 1) / volume, 0, 127);
}

int CNoteBaseChunk::RefreshMidiPitch()
{
    const CMidiNote* twin = GetMidiNote();
    m_midiPitch = twin ? twin->GetKey() - GetSoundingOffset() : GetMidiPitch(false);
    return m_midiPitch;
}
