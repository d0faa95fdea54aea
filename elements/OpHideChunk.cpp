/*
 * Shows or hides one element of a measure and keeps the former state for undo.
 */
#include "elements/OpHideChunk.h"

#include "score/Measure.h"
#include "score/MeasureChunk.h"

#include <utility>

COpHideChunk::COpHideChunk(CMeasureChunk* element, bool hidden)
    : m_hidden(hidden ? 1 : 0), m_oldHidden(element->IsHidden() ? 1 : 0)
{
    SetTargetFromMeasure(element->GetMeasure());
    SetTargetLevel(kElementLevel, element);
    SetDepth(1);
}

// This is not a plain copy: the new and old states change places, so hiding a shown element (1, 0)
// gives the inverse (0, 1).
COpHideChunk::COpHideChunk(const COpHideChunk& other)
    : CScoreAtomOperation(), m_hidden(other.m_oldHidden), m_oldHidden(other.m_hidden)
{
    other.CopyTargetTo(*this);
}

bool COpHideChunk::Execute()
{
    if (!ResolveMainTarget())
        return false;
    auto* element = dynamic_cast<CMeasureChunk*>(Target<CScoreObject>(kElementLevel));
    if (!element)
        return false;
    element->SetHidden(m_hidden);
    return true;
}

COperation* COpHideChunk::CreateInverse() const
{
    return new COpHideChunk(*this);
}
