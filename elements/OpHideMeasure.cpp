/*
 * Hides or shows a whole measure, with an inverse that exchanges the new and old states.
 */
#include "elements/OpHideMeasure.h"

#include "score/Measure.h"

COpHideMeasure::COpHideMeasure(CMeasure* measure, bool hidden) : m_hidden(hidden), m_oldHidden(!measure->IsShown())
{
    SetTargetFromMeasure(measure);
}

bool COpHideMeasure::Apply(CMeasure* measure, bool hidden)
{
    measure->SetShown(!hidden);
    return true;
}

bool COpHideMeasure::Execute()
{
    // The measure itself is the target, so Apply is reached only after the locator has resolved.
    return ResolveMainTarget() && Apply(Target<CMeasure>(kMeasureLevel), m_hidden);
}

COperation* COpHideMeasure::CreateInverse() const
{
    auto* inverse = new COpHideMeasure();
    CopyTargetTo(*inverse);
    inverse->m_hidden = m_oldHidden;
    inverse->m_oldHidden = m_hidden;
    return inverse;
}
