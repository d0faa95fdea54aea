/*
 * Creates a measure in the cell where a system and a staff cross, and removes it again. The
 * measure's id links the two operations: the create keeps it in a field, the delete in its
 * locator, and each inverse carries it from one place to the other.
 */
#include "elements/OpMeasureCreate.h"

#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

COpMeasureCreate::COpMeasureCreate(CStaff* staff, CSystem* system, std::uint32_t measureId) : m_measureId(measureId)
{
    SetTargetFromSystem(system, false);
    SetTargetFromStaff(staff);
}

bool COpMeasureCreate::Apply(CSystem* system, CStaff* staff, std::uint32_t measureId)
{
    CSystemManager* grid = system->GetManager();
    const int row = staff->GetIndex();
    // The staff must belong to the system's own grid, and its row must be known before
    // GetMeasureAt is asked with it.
    if (!grid || staff->GetSystemManager() != grid || row == CStaff::kNotFound || system->GetMeasureAt(row) ||
        grid->FindMeasureById(measureId))
        return false;
    auto* measure = new CMeasure(measureId);
    measure->AttachToGrid(system, staff);
    return true;
}

bool COpMeasureCreate::Execute()
{
    return ResolveMainTarget() &&
           Apply(Target<CSystem>(kSystemLevel), Target<CStaff>(kStaffLevel), m_measureId);
}

COperation* COpMeasureCreate::CreateInverse() const
{
    auto* inverse = new COpMeasureDel();
    CopyTargetTo(*inverse);
    // The create's locator names only system and staff, so the delete needs the id added.
    inverse->TargetIds()[kMeasureLevel] = m_measureId;
    inverse->Reset();
    return inverse;
}

COpMeasureDel::COpMeasureDel(CMeasure* measure)
{
    SetTargetFromMeasure(measure);
}

bool COpMeasureDel::Apply(CMeasure* measure)
{
    measure->DetachFromGrid(nullptr);
    return true;
}

bool COpMeasureDel::Execute()
{
    return ResolveMainTarget() && Apply(Target<CMeasure>(kMeasureLevel));
}

COperation* COpMeasureDel::CreateInverse() const
{
    auto* inverse = new COpMeasureCreate();
    CopyTargetTo(*inverse);
    inverse->m_measureId = GetTargetIds()[kMeasureLevel];
    // The measure does not exist when the create runs, so its level is cleared.
    inverse->TargetIds()[kMeasureLevel] = 0;
    inverse->TargetPointers()[kMeasureLevel] = nullptr;
    inverse->Reset();
    return inverse;
}
