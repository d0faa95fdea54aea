#include "score/layout/LayoutNode.h"

#include "score/Chunk.h"
#include "score/LongChunk.h"
#include "score/layout/LineStaff.h"

#include <cstdlib>

void CLayoutNode::Init(CLayoutNodePool* pool, int index)
{
    *this = CLayoutNode{};
    m_pool = pool;
    m_index = index;
    m_partner = -1;
}

void CLayoutNode::Place(LONG x, LONG y, std::int32_t kind, CChunk* owner, std::int32_t handle)
{
    m_x = x;
    m_y = y;
    m_kind = kind;
    m_owner = owner;
    m_handle = handle;
    if (owner)
        owner->AddLayoutNode(m_pool, m_index);
}

void CLayoutNode::Release()
{
    if (!IsLive())
        return;
    CLayoutNodePool* pool = m_pool;
    const int index = m_index;
    if (m_owner)
        m_owner->RemoveLayoutNode(index, false);
    if (m_row)
        m_row->ForgetHandle(index);
    if (CLayoutNode* partner = GetPartner())
        partner->m_partner = -1;
    pool->Free(index);
}

CLayoutNode* CLayoutNode::GetPartner() const
{
    return m_partner >= 0 && m_pool ? m_pool->Get(m_partner) : nullptr;
}

void CLayoutNode::LinkPartner(int otherIndex)
{
    CLayoutNode* other = m_pool ? m_pool->Get(otherIndex) : nullptr;
    if (!other || other == this || m_partner == otherIndex)
        return;
    if (CLayoutNode* old = GetPartner())
        old->m_partner = -1;
    if (CLayoutNode* old = other->GetPartner())
        old->m_partner = -1;
    m_partner = otherIndex;
    other->m_partner = m_index;
}

CLayoutNode::Reference CLayoutNode::GetReference() const
{
    return {m_owner ? m_owner->GetReferenceId() : 0u, m_kind, m_handle};
}

void CLayoutNode::HighlightSpanner(bool highlight) const
{
    if (!m_owner || !m_owner->IsMeasureChunk())
        return;
    auto* element = static_cast<CMeasureChunk*>(m_owner);
    if (!element->IsSpannerElement())
        return;
    if (CLongChunkData* data = static_cast<CLongChunk*>(element)->GetOffsetsData())
        data->HighlightElements(highlight);
}

CLayoutNode* CLayoutNode::FindHandleAt(const CLineStaff& row, POINT devicePoint)
{
    for (int index : row.GetHandles()) {
        CLayoutNode* node = row.GetNodePool() ? row.GetNodePool()->Get(index) : nullptr;
        if (node && std::abs(node->m_drawn.x - devicePoint.x) < 4 && std::abs(node->m_drawn.y - devicePoint.y) < 4)
            return node;
    }
    return nullptr;
}

CLayoutNode* CLayoutNode::FindHandleByReference(const CLineStaff& row, const Reference& reference)
{
    for (int index : row.GetHandles()) {
        CLayoutNode* node = row.GetNodePool() ? row.GetNodePool()->Get(index) : nullptr;
        if (node && node->GetReference() == reference)
            return node;
    }
    return nullptr;
}
