#pragma once
// CStaffBox: where one staff of the part stands in a layout line, shown there or not: the vertical centre
// of the staff measured from the top line of the line's first row, and the device rectangle by which the
// view picks a staff. Boxes live in the score's CStaffBoxPool and are named by index.

#include "platform/core/Geometry.h"
#include "score/layout/RecordPool.h"

class CLayoutLine;
class CLineStaff;
class CStaff;
class CStaffBoxPool;

class CStaffBox
{
public:
    void Init(CStaffBoxPool* pool, int index);
    bool IsLive() const { return m_pool != nullptr; }
    // Goes back to the pool.
    void Release();

    CStaff* m_staff;
    CLineStaff* m_row; // null when the staff is hidden in the line
    CLayoutLine* m_line;
    CStaffBoxPool* m_pool;
    int m_index;
    LONG m_x;
    LONG m_y;
    RECT m_device;
};

class CStaffBoxPool : public CRecordPool<CStaffBoxPool, CStaffBox>
{
public:
    using CRecordPool::CRecordPool;
};
