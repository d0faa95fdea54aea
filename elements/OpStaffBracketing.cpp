/*
 * Sets a staff's grouping flags through the shared value operation, handing it the replaced flags
 * at construction.
 */
#include "elements/OpStaffBracketing.h"

#include "score/Staff.h"

COpStaffBracketing::COpStaffBracketing(CStaff* staff, std::uint32_t flags)
    : Base(0, flags, staff->GetGroupingFlags())
{
    SetTargetFromStaff(staff);
}

bool COpStaffBracketing::Apply(CStaff* staff, int, std::uint32_t flags)
{
    staff->SetGroupingFlags(flags);
    return true;
}
