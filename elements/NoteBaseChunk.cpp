/*
 * Holds what the heads of an element have in common: state taken from the owning element, velocity
 * and pitch kept in line with the MIDI twin, and ties to neighbouring heads. A head stores its own
 * velocity, while the sounding one is worked out on demand from the volume of the owner's dynamics
 * source. Each head has two tie slots, m_ties[0] for the tie that arrives and m_ties[1] for the
 * one that leaves. Tying to the next head first searches the staff for a target and then creates
 * the tie inside one transaction step.
 */
#include "elements/NoteBaseChunk.h"

#include "elements/DurationChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/NoteChunk.h"
#include "elements/OpDurationChunk.h"
#include "elements/OpLongChunk.h"
#include "elements/OpLongChunkValues.h"
#include "elements/OpNoteParam.h"
#include "elements/TieChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "midi/MidiElementTwins.h"
#include "midi/TrackEvent.h"
#include "platform/core/ExactCast.h"
#include "score/Measure.h"
#include "score/SpannerRebuildHold.h"
#include "score/Staff.h"
#include "score/TypeTag.h"

#include <algorithm>
#include <vector>

namespace {

constexpr UINT kNoteBaseChunkInsertTieText = 44050;

} // namespace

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

// Hiding belongs to the owner alone; a head without an owner counts as shown.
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
    // The owner must forget the head before it is freed, or it would keep a dangling pointer.
    // Nothing is recorded for undo here.
    if (CDurationChunk* owner = GetOwner())
        owner->RemoveNote(this);
    delete this;
}

std::int32_t CNoteBaseChunk::GetParam(int index) const
{
    // Velocity is the one parameter handled here; another index reads as 0 and is ignored when
    // set.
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
    // The twin is updated after the clamp, so this has to be the way to change the velocity: a
    // direct write to the member would leave playback behind.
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

// The reverse of GetSoundingVelocity, rounding up because that one truncates. For 50 at volume 80
// it stores 63, which sounds as 50 again, where 62 would sound as 49. The stored limit of 127
// still holds, so at volume 50 nothing above 63 can be reached.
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
    // The twin's key includes the sounding offset, so it is taken off again: key 58 with offset -2
    // gives 60. Without a twin the pitch comes from the head itself.
    m_midiPitch = twin ? twin->GetKey() - GetSoundingOffset() : GetMidiPitch(false);
    return m_midiPitch;
}

void CNoteBaseChunk::ReleaseTies()
{
    // Empty slots and spanners that are not ties fail the cast and are passed over.
    for (CLongChunkData* link : m_ties)
        if (auto* tie = dynamic_cast<CTieChunkData*>(link))
            tie->RemoveNote(this);
}

// Side 0 follows the arriving tie back to its first head, any other side follows the leaving tie
// on to its second. The result is null when there is no tie or its far end is open.
CNoteBaseChunk* CNoteBaseChunk::GetTiedHead(int side) const
{
    const auto* tie = dynamic_cast<const CTieChunkData*>(GetTie(side));
    return tie ? tie->GetHead(side ? 1 : 0) : nullptr;
}

bool CNoteBaseChunk::TiesBelowByDefault() const
{
    constexpr std::uint32_t kAboveMiddle = 32773;
    // The staff bits are masked out so that the limit means the same on every staff. A masked
    // position of 32772 ties below, 32773 does not.
    return (GetTiePosition() & ~vl::kNoteStaffMask) < kAboveMiddle;
}

CTieChunkData* CNoteBaseChunk::CreateTie(CUndoTransaction* transaction, CNoteBaseChunk* other, bool hidden,
                                         int direction)
{
    const CDurationChunk* owner = GetOwner();
    CMeasure* measure = owner ? owner->GetMeasure() : nullptr;
    CStaff* staff = measure ? measure->GetStaff() : nullptr;
    const auto* outgoing = dynamic_cast<const CTieChunkData*>(m_ties[1]);
    const auto* incoming = other ? dynamic_cast<const CTieChunkData*>(other->m_ties[0]) : nullptr;
    // A tie whose far end is still open does not stand in the way; only one that already joins two
    // heads does. All refusals come before Begin, so they leave no step behind.
    if (!staff || !other || other == this || (outgoing && outgoing->GetHead(1)) ||
        (incoming && incoming->GetHead(0)))
        return nullptr;
    transaction->Begin(kNoteBaseChunkInsertTieText);
    const std::uint32_t id = transaction->NewObjectId();
    CTieChunkData* tie = nullptr;
    // The operation makes the tie on the staff, so it is fetched back by its id; null here means
    // the creation failed, and the step is still closed below.
    if (vl::RunOperation(transaction, new COpLongChunkCreate(staff, vl::makeTag("tie-"), id, 0)))
        tie = dynamic_cast<CTieChunkData*>(staff->FindSpannerById(id));
    if (tie) {
        tie->AssociateChunk(transaction, this);
        tie->AssociateChunk(transaction, other);
        if (transaction->KeepsUndo())
            transaction->Execute(new COpHideLongChunk(tie, hidden ? 1 : 0));
        else
            tie->SetHidden(hidden);
        tie->ChangeProperty(transaction, CTieChunkData::kPropertyBelow, direction != 0 ? 1 : 0);
    }
    transaction->End();
    if (tie && CSpannerRebuildHold::IsHeld(staff)) {
        // The staff's rebuild is owed: the new tie gets its pieces now.
        staff->RebuildSpanners();
        tie->Rebuild();
        tie->Arrange();
    } else if (tie) {
        // Without a hold every spanner of the staff is arranged again, so the new tie needs no
        // call of its own.
        staff->RebuildSpanners();
        for (CLongChunkData* spanner : staff->GetSpanners())
            spanner->Arrange();
    }
    return tie;
}

CTieChunkData* CNoteBaseChunk::CreateTieToNext(CUndoTransaction* transaction, bool hidden, bool below)
{
    CNoteBaseChunk* target = FindTieTarget();
    return target ? CreateTie(transaction, target, hidden, below ? 1 : 0) : nullptr;
}

bool CNoteBaseChunk::DeleteOutgoingTie(CUndoTransaction* transaction)
{
    return m_ties[1] && m_ties[1]->Delete(transaction, 0);
}

void CNoteBaseChunk::DeleteTies(CUndoTransaction* transaction)
{
    for (CLongChunkData* tie : m_ties)
        if (tie)
            tie->Delete(transaction, 0);
}

// Looks through the rest of the owner's measure, then through the following measures until one has
// an element in the voice. There is no distance limit here; FindTieTarget applies it.
const CDurationChunk* CNoteBaseChunk::NextElementAlongStaff(int voice) const
{
    const CDurationChunk* owner = GetOwner();
    const CMeasure* measure = owner ? owner->GetMeasure() : nullptr;
    const CStaff* staff = measure ? measure->GetStaff() : nullptr;
    if (!staff)
        return nullptr;
    const CDurationChunk* next = measure->FindNextVoiceElement(owner, voice);
    for (const CMeasure* following = staff->GetNextMeasure(measure); !next && following;
         following = staff->GetNextMeasure(following)) {
        for (const CVerticalEventChunk* event : following->GetVerticalEvents()) {
            next = event->GetVoiceElement(voice);
            if (next)
                break;
        }
    }
    return next;
}

CNoteBaseChunk* CNoteBaseChunk::FindTieTarget() const
{
    // A head further than this in score order (two systems) is not a neighbour to tie to.
    constexpr std::uint64_t kFarthest = std::uint64_t{1} << 33;
    const CDurationChunk* owner = GetOwner();
    const CVerticalEventChunk* event = owner ? owner->GetVerticalEvent() : nullptr;
    if (!event || !event->GetNextVe(false, false))
        return nullptr;
    const std::uint64_t own = event->GetOrderKey();
    CNoteBaseChunk* best = nullptr;
    std::uint64_t bestKey = 0;
    // The owner's voice comes first and a later one must be strictly nearer to win, so at equal
    // order keys the head in the same voice is kept. Its second visit in the list changes nothing.
    const int voices[] = {owner->GetVoice(), 0, 1, 2, 3};
    std::vector<CNoteBaseChunk*> heads;
    for (const int voice : voices) {
        // A head ties to a head of its own kind: a stem's to a stem's, a string's to a string's.
        const CDurationChunk* next = NextElementAlongStaff(voice);
        // An element of another tag is not searched past: it rules its voice out.
        if (!next || next->GetTag() != owner->GetTag() || !next->GetVerticalEvent())
            continue;
        const std::uint64_t key = next->GetVerticalEvent()->GetOrderKey();
        heads.clear();
        next->CollectNotes(heads);
        for (CNoteBaseChunk* head : heads)
            if (TiesTo(*head) && (!best || key < bestKey)) {
                best = head;
                bestKey = key;
            }
    }
    // The nearest match is final, with no fallback to a farther one when its arriving slot is
    // taken, even by a tie with an open start. The keys are unsigned, so the order is tested
    // before the subtraction, which would otherwise wrap to a huge distance.
    if (!best || best->m_ties[0] || bestKey < own || bestKey - own > kFarthest)
        return nullptr;
    return best;
}
