/*
 * Keeps a pooled rectangle with ordered corners. Release makes the row forget the index before the
 * pool gets it back, and does nothing on a box that is not live.
 */
#include "score/layout/LayoutBox.h"

#include "score/layout/LineStaff.h"

#include <algorithm>

void CLayoutBox::Init(CLayoutBoxPool* pool, int index)
{
    *this = CLayoutBox{};
    m_pool = pool;
    m_index = index;
}

void CLayoutBox::Set(CChunk* owner, LONG x1, LONG y1, LONG x2, LONG y2, std::int32_t value)
{
    m_rect = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    m_value = value;
    m_owner = owner;
}

void CLayoutBox::Release()
{
    if (!IsLive())
        return;
    CLayoutBoxPool* pool = m_pool;
    if (m_row)
        m_row->ForgetBox(m_index);
    pool->Free(m_index);
}
