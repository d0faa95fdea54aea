/*
 * Ties a pooled rectangle to the element it stands for and to the row it lies in. Init has to come
 * first, since setting an owner registers the area under the pool and index stored there. Release
 * undoes the links in order, owner, then row, then pool, so that neither still names the index
 * when it is freed.
 */
#include "score/layout/LayoutArea.h"

#include "elements/HitAreaPool.h"
#include "score/Chunk.h"
#include "score/layout/LineStaff.h"

#include <algorithm>

void CLayoutArea::Init(CHitAreaPool* pool, int index)
{
    *this = CLayoutArea{};
    m_pool = pool;
    m_index = index;
}

void CLayoutArea::Set(CChunk* owner, LONG x1, LONG y1, LONG x2, LONG y2, std::int32_t kind)
{
    m_rect = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    m_kind = kind;
    SetOwner(owner);
}

void CLayoutArea::SetOwner(CChunk* owner)
{
    m_owner = owner;
    if (owner)
        owner->AddLayoutArea(m_pool, m_index);
}

void CLayoutArea::Release()
{
    if (!IsLive())
        return;
    // Copied first, so that Free gets them whatever the owner and row do to this area.
    CHitAreaPool* pool = m_pool;
    const int index = m_index;
    if (m_owner)
        m_owner->RemoveLayoutArea(index, false);
    if (m_row)
        m_row->ForgetArea(index, m_flags);
    pool->Free(index);
}

bool CLayoutArea::PassesFilter(DWORD kindMask, UINT paletteId, DWORD extra) const
{
    return m_owner && m_owner->PassesFilter(this, kindMask, paletteId, extra);
}

void CLayoutArea::HighlightOwner() const
{
    if (m_owner)
        m_owner->Highlight();
}

void CLayoutArea::UnhighlightOwner() const
{
    if (m_owner)
        m_owner->Unhighlight();
}

int CLayoutArea::GetRowLineSpacing() const
{
    return m_row ? m_row->GetLineSpacing() : 0;
}

bool CLayoutArea::Overlaps(const RECT& selection) const
{
    // The selection's middle lies in the area widened by half the selection on every side.
    const LONG halfWidth = (selection.right - selection.left) / 2;
    const LONG halfHeight = (selection.bottom - selection.top) / 2;
    // A selection from 10 to 20 has half width 5 and middle 15: an area starting at 20 is touched
    // (15 >= 15), one starting at 22 is not.
    const LONG midX = selection.left + halfWidth;
    const LONG midY = selection.top + halfHeight;
    return midX >= m_rect.left - halfWidth && midX <= m_rect.right + halfWidth &&
           midY >= m_rect.top - halfHeight && midY <= m_rect.bottom + halfHeight;
}
