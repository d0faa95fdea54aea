/*
 * Ties each box to its pool slot; a second Release does nothing.
 */
#include "score/layout/StaffBox.h"

void CStaffBox::Init(CStaffBoxPool* pool, int index)
{
    *this = CStaffBox{};
    m_pool = pool;
    m_index = index;
}

void CStaffBox::Release()
{
    if (IsLive())
        m_pool->Free(m_index);
}
