/*
 * Creates a rest, stem or tablature stem from its tag and hangs it in a voice slot of a vertical
 * event. Execute resolves the event, lets Apply build and place the element, and stores the slot
 * actually obtained. The inverse deletion, and an insertion made from that in turn, therefore name
 * a definite slot even if the first request was -1.
 */
#include "elements/OpStemIns.h"

#include "elements/OpStemDel.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/VerticalEventChunk.h"
#include "score/TypeTag.h"

namespace {

// The duration element kinds that a voice slot holds, by tag; each kind enters its line here.
CDurationChunk* createElement(std::uint32_t tag, std::uint32_t id, std::int32_t code)
{
    if (tag == vl::makeTag("rest"))
        return new CRestChunk(id, code, 0);
    if (tag == vl::makeTag("stem"))
        return new CStemChunk(id, code, 0);
    if (tag == vl::makeTag("tstm"))
        return new CTabulatureStemChunk(id, code, 0);
    return nullptr;
}

} // namespace

// The element does not exist yet, so the child level gets an id without a pointer, and depth 1
// ends the locator at the event.
COpStemIns::COpStemIns(CVerticalEventChunk* event, std::int32_t slot, std::uint32_t tag, std::int32_t code,
                       std::uint32_t id)
    : m_slot(slot), m_tag(tag), m_code(code)
{
    SetTargetFromMeasure(event ? event->GetMeasure() : nullptr);
    SetTargetLevel(kElementLevel, event);
    TargetIds()[kChildLevel] = id;
    SetDepth(1);
}

bool COpStemIns::Apply(CVerticalEventChunk* event, std::int32_t slot, std::uint32_t tag, std::int32_t code,
                       std::uint32_t id, std::int32_t* taken, const CRecogRect& recogRect)
{
    // Checked before anything is allocated, so a bad code or missing event leaves nothing to
    // release.
    if (!event || !CDurationChunk::IsValidCode(code))
        return false;
    CDurationChunk* element = createElement(tag, id, code);
    if (!element)
        return false;
    element->SetRecogRect(recogRect);
    // The wanted slot has to be set before the element joins the event, which reads it when
    // placing the element.
    element->SetVoiceSlot(slot);
    // A refused element still belongs to this function and is deleted here; once accepted, it is
    // left to the event.
    if (!element->SetVerticalEvent(event)) {
        delete element;
        return false;
    }
    if (taken)
        *taken = element->GetVoiceSlot();
    return true;
}

bool COpStemIns::Execute()
{
    if (!ResolveMainTarget())
        return false;
    auto* event = dynamic_cast<CVerticalEventChunk*>(Target<CScoreObject>(kElementLevel));
    // Only now is the slot known that the inverse must delete from.
    return Apply(event, m_slot, m_tag, m_code, GetTargetIds()[kChildLevel], &m_slot, m_recogRect);
}

// The deletion needs depth 2, one level more than the insertion, because its target is the new
// element and not just the event. A slot requested as -1 and granted as 2 is passed on as 2.
COperation* COpStemIns::CreateInverse() const
{
    auto* inverse = new COpStemDel();
    CopyTargetTo(*inverse);
    inverse->TargetPointers() = {};
    inverse->Reset();
    inverse->SetDepth(2);
    inverse->m_slot = m_slot;
    inverse->m_tag = m_tag;
    inverse->m_code = m_code;
    inverse->m_recogRect = m_recogRect;
    return inverse;
}
