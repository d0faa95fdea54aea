#include "elements/OpStaffBracketing.h"

#include "score/Staff.h"
#include "score/SystemManager.h"

bool COpStaffBracketing::Execute()
{
    CStaff* staff = m_grid ? m_grid->FindStaffById(m_staffId) : nullptr;
    if (!staff)
        return false;
    staff->SetGroupingFlags(m_flags);
    return true;
}
