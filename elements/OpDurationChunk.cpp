/*
 * Runs and reverses the edits of one value of a duration element, and the move of an element to
 * another vertical event. The locator leads from the measure to the event and on to the element.
 * The value classes supply a static Read, which takes the old value while the operation is being
 * built, and a static Apply, which writes a value into the element that was found. The move keeps
 * a second locator for its destination, and its inverse exchanges the two.
 */
#include "elements/OpDurationChunk.h"

#include "elements/RestChunk.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/TypeTag.h"

#include <memory>

namespace vl {

bool RunOperation(CUndoTransaction* transaction, COperation* operation)
{
    if (transaction && transaction->KeepsUndo())
        return transaction->Execute(operation);
    // Without undo the operation is run once and destroyed here, whether it succeeds or not, so
    // the caller must not use the pointer afterwards.
    const std::unique_ptr<COperation> owned(operation);
    return owned->Execute();
}

void DurationElementOperation::SetTargetFrom(CDurationChunk* element)
{
    CVerticalEventChunk* event = element ? element->GetVerticalEvent() : nullptr;
    SetTargetFromMeasure(event ? event->GetMeasure() : nullptr);
    SetTargetLevel(kElementLevel, event);
    SetTargetLevel(kChildLevel, element);
    // Two levels below the measure have to be found: the event, then the element inside it.
    SetDepth(2);
}

CDurationChunk* DurationElementOperation::Resolve()
{
    // FindElement only reads the locator, so the levels must be resolved before it is called.
    return ResolveMainTarget() ? FindElement() : nullptr;
}

CDurationChunk* DurationElementOperation::FindElement() const
{
    // Only the kinds that a vertical event holds answer its find-by-id.
    return dynamic_cast<CDurationChunk*>(Target<CScoreObject>(kChildLevel));
}

} // namespace vl

bool COpStemParamChg::Apply(CDurationChunk* element, int index, std::int32_t value)
{
    element->SetParam(index, value);
    return true;
}

std::int32_t COpStemParamChg::Read(const CDurationChunk& element, int index)
{
    return element.GetParam(index);
}

bool COpHideDurationChunk::Apply(CDurationChunk* element, int, BYTE hidden)
{
    element->SetHidden(hidden);
    return true;
}

BYTE COpHideDurationChunk::Read(const CDurationChunk& element, int)
{
    return element.IsHidden() ? 1 : 0;
}

bool COpDurationChunkPermanentVoice::Apply(CDurationChunk* element, int, std::int32_t voice)
{
    element->SetPermanentVoice(voice);
    return true;
}

std::int32_t COpDurationChunkPermanentVoice::Read(const CDurationChunk& element, int)
{
    return element.GetPermanentVoice();
}

bool COpDurationChunkVoice::Apply(CDurationChunk* element, int, std::int32_t slot)
{
    // An element outside an event has no slots to move between, so the change fails. The current
    // slot goes along for an element that must give way: moving from slot 0 to an occupied slot 2
    // sends the other element to 0.
    CVerticalEventChunk* event = element->GetVerticalEvent();
    return event && event->PlaceVoiceElement(element, slot, element->GetVoiceSlot());
}

std::int32_t COpDurationChunkVoice::Read(const CDurationChunk& element, int)
{
    return element.GetVoiceSlot();
}

COpRestBasePitch::COpRestBasePitch(CRestChunk* rest, std::uint32_t basePitch) : Base(rest, 0, basePitch)
{
    SetMergeKind(kMergeKind);
}

bool COpRestBasePitch::Apply(CDurationChunk* element, int, std::uint32_t basePitch)
{
    // The tag check is what makes the static cast below valid; other duration elements are refused
    // unchanged.
    if (element->GetTag() != vl::makeTag("rest"))
        return false;
    static_cast<CRestChunk*>(element)->SetBasePitch(basePitch);
    return true;
}

std::uint32_t COpRestBasePitch::Read(const CDurationChunk& element, int)
{
    // An element that is not a rest reads as the default pitch and is never cast.
    return element.GetTag() == vl::makeTag("rest") ? static_cast<const CRestChunk&>(element).GetBasePitch()
                                                   : CRestChunk::kDefaultBasePitch;
}

bool COpRestBasePitch::CanMerge(const COperation& other) const
{
    // The later change must begin at the value where this one ends: 60 to 62 accepts 62 to 65, but
    // not a change that begins at 64.
    const auto* later = dynamic_cast<const COpRestBasePitch*>(&other);
    return later && IsSameTarget(*later) && later->m_oldValue == m_value;
}

void COpRestBasePitch::Merge(COperation* other)
{
    // Only the new value is taken over. 60 to 62 followed by 62 to 65 becomes 60 to 65, and one
    // undo returns to 60. The other operation is consumed here in either case.
    if (const auto* later = dynamic_cast<const COpRestBasePitch*>(other))
        m_value = later->m_value;
    delete other;
}

COpDurationChunkChangeVe::COpDurationChunkChangeVe(CDurationChunk* element, CVerticalEventChunk* destination,
                                                   std::int32_t slot)
    : m_newSlot(slot), m_oldSlot(element ? element->GetVoiceSlot() : -1)
{
    SetTargetFrom(element);
    SetTargetFromMeasure(destination ? destination->GetMeasure() : nullptr, m_destIds, m_destPointers);
    // The destination is an event, so its ids end at the element level and the child level stays
    // zero.
    m_destIds[kElementLevel] = destination ? destination->GetId() : 0;
    m_destPointers[kElementLevel] = destination;
    m_destResolved = destination != nullptr;
}

void COpDurationChunkChangeVe::Reset()
{
    DurationElementOperation::Reset();
    // Makes the next run search for the destination by its ids again, without relying on a pointer
    // from an earlier run.
    m_destResolved = false;
}

bool COpDurationChunkChangeVe::Execute()
{
    CDurationChunk* element = Resolve();
    if (!element)
        return false;
    if (!m_destResolved) {
        m_destPointers = {};
        // Depth 1 ends at the event. If the search fails the flag stays false, so a later run
        // searches again.
        m_destResolved = ResolveTarget(GetScore(), m_destIds, m_destPointers, 1);
    }
    auto* destination = dynamic_cast<CVerticalEventChunk*>(m_destPointers[kElementLevel]);
    if (!m_destResolved || !destination)
        return false;
    // The event and slot are noted before the element is detached, because a refusal has to
    // restore both.
    CVerticalEventChunk* origin = element->GetVerticalEvent();
    const std::int32_t originSlot = element->GetVoiceSlot();
    element->DetachFromVerticalEvent(false);
    // The new slot is set before attaching, so the destination receives the element with the slot
    // it is meant to have.
    element->SetVoiceSlot(m_newSlot);
    if (element->SetVerticalEvent(destination))
        return true;
    element->SetVoiceSlot(originSlot);
    if (origin)
        element->SetVerticalEvent(origin);
    return false;
}

COperation* COpDurationChunkChangeVe::CreateInverse() const
{
    auto* inverse = new COpDurationChunkChangeVe();
    CopyTargetTo(*inverse);
    // The element now lies in the destination: the inverse finds it there and sends it back.
    Ids& ids = inverse->TargetIds();
    // The reference is to the inverse's own locator, so the element's id is saved before the ids
    // are overwritten. If element 9 went from event 3 to event 7, the inverse looks for 9 in event
    // 7 and has event 3 as its destination.
    const std::uint32_t elementId = ids[kChildLevel];
    inverse->m_destIds = ids;
    inverse->m_destIds[kChildLevel] = 0;
    ids = m_destIds;
    ids[kChildLevel] = elementId;
    // The copied pointers describe the place the element came from, which no longer matches the
    // exchanged ids, so they are dropped and found anew.
    inverse->TargetPointers() = {};
    inverse->Reset();
    inverse->m_newSlot = m_oldSlot;
    inverse->m_oldSlot = m_newSlot;
    return inverse;
}
