/*
 * Sets a column's multi-rest count; the key 0 is a mere filler, since there is one count per
 * system.
 */
#include "elements/OpSystemSetMultiRest.h"

#include "score/System.h"

COpSystemSetMultiRest::COpSystemSetMultiRest(CSystem* system, std::uint32_t count)
    : Base(0, count, system->GetMultiRestCount())
{
    SetTargetFromSystem(system, true);
}

bool COpSystemSetMultiRest::Apply(CSystem* system, int, std::uint32_t count)
{
    system->SetMultiRestCount(count);
    return true;
}
