/*
 * Keeps an element's link to the layout pools as two lists of indices, each with one pool pointer,
 * and writes the element as a record. Layout adds and removes indices during the element's life,
 * and the destructor releases what is still listed, so the pools must outlive the elements listed
 * in them.
 */
#include "score/Chunk.h"

#include "elements/HitAreaPool.h"
#include "score/ScoreWriteStream.h"
#include "score/layout/LayoutNode.h"

#include <algorithm>

CChunk::CChunk(std::uint32_t tag, std::uint32_t id) : CScoreObject(tag, id) {}

CChunk::~CChunk()
{
    // Each release also takes the record out of its row and its partner, so no row lists a freed index.
    const std::vector<int> areas = std::move(m_areas);
    const std::vector<int> nodes = std::move(m_nodes);
    // The loops below run over the local copies, so a removal that reaches this element during a
    // release finds empty lists and disturbs no iteration.
    m_areas.clear();
    m_nodes.clear();
    // The owner test leaves alone a record that now belongs to another element.
    for (int index : areas)
        if (CLayoutArea* area = m_areaPool ? m_areaPool->Get(index) : nullptr; area && area->m_owner == this)
            area->Release();
    for (int index : nodes)
        if (CLayoutNode* node = m_nodePool ? m_nodePool->Get(index) : nullptr; node && node->m_owner == this)
            node->Release();
}

void CChunk::Read(CScoreReadStream&)
{
    ResetLinkLists();
}

void CChunk::ResetLinkLists()
{
    m_linkIds.reset(3);
}

void CChunk::AddLayoutNode(CLayoutNodePool* pool, int index)
{
    // One pool serves the whole list: a call with a different pool redirects the lookup of the
    // indices already stored.
    m_nodePool = pool;
    m_nodes.push_back(index);
}

void CChunk::RemoveLayoutNode(int index, bool release)
{
    // An index that was not listed is never released, even when release is asked for.
    if (std::erase(m_nodes, index) == 0 || !release || !m_nodePool)
        return;
    if (CLayoutNode* node = m_nodePool->Get(index))
        node->Release();
}

void CChunk::AddLayoutArea(CHitAreaPool* pool, int index)
{
    m_areaPool = pool;
    m_areas.push_back(index);
}

void CChunk::RemoveLayoutArea(int index, bool release)
{
    if (std::erase(m_areas, index) == 0 || !release || !m_areaPool)
        return;
    if (CLayoutArea* area = m_areaPool->Get(index))
        area->Release();
}

CLayoutArea* CChunk::GetFirstLayoutArea() const
{
    return m_areas.empty() || !m_areaPool ? nullptr : m_areaPool->Get(m_areas.front());
}

bool CChunk::WriteRecord(CScoreWriteStream& stream, bool markedOnly)
{
    stream.BeginRecord(GetTag(), GetId());
    WriteBody(stream, markedOnly);
    // Dependents follow the closed record as records of their own, and a refused record stops them
    // from being written.
    if (!stream.EndRecord())
        return false;
    return WriteDependents(stream, markedOnly);
}
