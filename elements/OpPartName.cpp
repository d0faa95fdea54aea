/*
 * Sets a part's name, passing the base the new name together with the one it replaces.
 */
#include "elements/OpPartName.h"

#include "score/Part.h"

COpPartName::COpPartName(CPart* part, const CString& name) : Base(0, name, part->GetName())
{
    SetTargetFromPart(part, TargetIds(), TargetPointers());
}

bool COpPartName::Apply(CPart* part, int, const CString& name)
{
    part->SetName(name);
    return true;
}
