/*
 * Writes one indexed parameter of a system, with its previous value read at construction so that
 * undo can restore it.
 */
#include "elements/OpSystemFavSysParam.h"

#include "score/System.h"

COpSystemFavSysParam::COpSystemFavSysParam(CSystem* system, int index, std::int32_t value)
    : Base(index, value, system->GetParam(index))
{
    SetTargetFromSystem(system, true);
}

bool COpSystemFavSysParam::Apply(CSystem* system, int index, std::int32_t value)
{
    system->SetParam(index, value);
    return true;
}
