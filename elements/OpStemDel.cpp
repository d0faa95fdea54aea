/*
 * Deletes the duration element in a voice slot of a vertical event, after noting what is needed to
 * build an equal one again. Slot, tag, duration code and recognition rectangle are read in the
 * constructor, because Execute leaves no element to ask.
 */
#include "elements/OpStemDel.h"

#include "elements/DurationChunk.h"
#include "elements/OpStemIns.h"
#include "elements/VerticalEventChunk.h"

// A null element leaves slot -1, tag 0 and code 0 with a null target.
COpStemDel::COpStemDel(CDurationChunk* element)
    : m_slot(element ? element->GetVoiceSlot() : -1), m_tag(element ? element->GetTag() : 0),
      m_code(element ? element->GetDurationCode() : 0)
{
    CVerticalEventChunk* event = element ? element->GetVerticalEvent() : nullptr;
    SetTargetFromMeasure(event ? event->GetMeasure() : nullptr);
    SetTargetLevel(kElementLevel, event);
    SetTargetLevel(kChildLevel, element);
    SetDepth(2);
    if (element)
        m_recogRect = element->GetRecogRect();
}

bool COpStemDel::Apply(CDurationChunk* element)
{
    if (!element)
        return false;
    element->DetachFromVerticalEvent(true);
    return true;
}

bool COpStemDel::Execute()
{
    if (!ResolveMainTarget())
        return false;
    return Apply(dynamic_cast<CDurationChunk*>(Target<CScoreObject>(kChildLevel)));
}

// The cached pointers are cleared because they would lead to the deleted element, while its id
// stays in the locator for reuse. Depth drops from 2 to 1, since only the event exists when the
// insertion runs.
COperation* COpStemDel::CreateInverse() const
{
    auto* inverse = new COpStemIns();
    CopyTargetTo(*inverse);
    inverse->TargetPointers() = {};
    inverse->Reset();
    inverse->SetDepth(1);
    inverse->m_slot = m_slot;
    inverse->m_tag = m_tag;
    inverse->m_code = m_code;
    inverse->m_recogRect = m_recogRect;
    return inverse;
}
