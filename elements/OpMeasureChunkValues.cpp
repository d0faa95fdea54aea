/*
 * Two value operations on a measure element, one for its packed position word and one for its
 * name. Each constructor reads the current value before the change and hands it to the base beside
 * the new one; FindTarget supplies the element that Apply writes to.
 */
#include "elements/OpMeasureChunkValues.h"

#include "score/MeasureChunk.h"

COpMeasureChunkSimplePosPitch::COpMeasureChunkSimplePosPitch(CMeasureSimplePosChunk* element,
                                                             std::uint32_t word)
    : Base(0, word, element->GetPositionWord())
{
    SetMergeKind(kMergeKind);
    SetTargetFromMeasure(element->GetMeasure());
    SetTargetLevel(kElementLevel, element);
    SetDepth(1);
}

bool COpMeasureChunkSimplePosPitch::Apply(CMeasureSimplePosChunk* element, int, std::uint32_t word)
{
    element->SetPositionWord(word);
    return true;
}

bool COpMeasureChunkSimplePosPitch::CanMerge(const COperation& other) const
{
    const auto* later = dynamic_cast<const COpMeasureChunkSimplePosPitch*>(&other);
    // Only an unbroken chain joins: a change from 3 to 5 takes in one from 5 to 8, giving 3 to 8.
    return later && IsSameTarget(*later) && later->m_oldValue == m_value;
}

void COpMeasureChunkSimplePosPitch::Merge(COperation* other)
{
    // The old value stays for undo, and the other operation is deleted here.
    m_value = static_cast<COpMeasureChunkSimplePosPitch*>(other)->m_value;
    delete other;
}

CMeasureSimplePosChunk* COpMeasureChunkSimplePosPitch::FindTarget()
{
    // Null when the resolved object is not of this class.
    return dynamic_cast<CMeasureSimplePosChunk*>(Target<CScoreObject>(kElementLevel));
}

COpMeasureChunkSetUncommonName::COpMeasureChunkSetUncommonName(CMeasureChunk* element, const CString& name)
    : Base(0, name, element->GetName())
{
    SetTargetFromMeasure(element->GetMeasure());
    SetTargetLevel(kElementLevel, element);
    SetDepth(1);
}

bool COpMeasureChunkSetUncommonName::Apply(CMeasureChunk* element, int, const CString& name)
{
    element->SetName(name);
    return true;
}

CMeasureChunk* COpMeasureChunkSetUncommonName::FindTarget()
{
    return dynamic_cast<CMeasureChunk*>(Target<CScoreObject>(kElementLevel));
}
