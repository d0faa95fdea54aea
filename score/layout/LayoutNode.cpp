/*
 * Ties a handle's record to its owner element, its row and an optional partner handle, and turns
 * drags into calls of the owner's Move. A record goes through Init, then Place, and ends in
 * Release, which undoes those ties before the pool slot is freed. Partners are kept as pool
 * indexes and looked up each time they are followed. A move can rebuild the row's handles, so Drag
 * remembers its targets by reference and finds each one again just before moving it.
 */
#include "score/layout/LayoutNode.h"

#include "score/Chunk.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/layout/LineStaff.h"

#include <cstdlib>
#include <vector>

void CLayoutNode::Init(CLayoutNodePool* pool, int index)
{
    *this = CLayoutNode{};
    m_pool = pool;
    m_index = index;
    // The reset leaves zero here, which GetPartner would take for the handle at index 0; no
    // partner must be -1.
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
    // When the row empties its own list it clears m_row beforehand, so this does not erase from a
    // list that is being walked.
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
    // Old links go on both sides first, so that partnership stays mutual. With 3 linked to 5 and 8
    // to 9, linking 3 to 8 leaves 5 and 9 at -1 and makes 3 and 8 name each other.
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

void CLayoutNode::MoveTo(LONG x, LONG y, CUndoTransaction* transaction)
{
    if (!m_owner || !m_row)
        return;
    CChunk* owner = m_owner;
    const CLineStaff* row = m_row;
    // A spanner's pieces show unmarked while they move; the data outlives pieces the move rebuilds.
    CLongChunkData* spanner = nullptr;
    if (owner->IsMeasureChunk() && static_cast<CMeasureChunk*>(owner)->IsSpannerElement())
        spanner = static_cast<CLongChunk*>(owner)->GetOffsetsData();
    if (spanner)
        spanner->HighlightElements(false);
    // With the row's left at 1000, x 5000 gives 4000. An element in the third measure, after two
    // of width 1500, then gets 4000 - 3000 = 1000. This may be negative or exceed the width, as
    // the element keeps its own measure.
    LONG offset = x - row->GetLeft();
    bool found = (m_words[2] & kOwnerMoves) != 0;
    if (!found && owner->IsMeasureChunk()) {
        const CMeasure* own = static_cast<CMeasureChunk*>(owner)->GetMeasure();
        for (const CMeasure* measure : row->GetMeasures()) {
            if (measure == own) {
                found = true;
                break;
            }
            offset -= measure->GetSystemWidth();
        }
    } else if (!found) {
        // FindMeasureAt takes off the row's left edge itself, so it gets the plain x and
        // overwrites the offset.
        CMeasure* measure = nullptr;
        found = row->FindMeasureAt(x, measure, offset, false) && measure;
    }
    // The owner's move may free this record (pieces are rebuilt): nothing of it is read after.
    if (found)
        owner->Move(*this, offset, y, transaction);
    if (spanner)
        spanner->HighlightElements(true);
}

void CLayoutNode::Drag(LONG x, LONG y, CUndoTransaction* transaction)
{
    if (!m_owner || !m_row || !m_owner->IsSelectedAsWhole()) {
        MoveTo(x, y, transaction);
        return;
    }
    // Handles stand at row x; the drag's x is counted from the page like MoveTo's.
    const CLineStaff& row = *m_row;
    // A handle at m_x 200 in a row whose left is 1000, dragged to x 1250, gives dx 50.
    const LONG dx = x - (m_x + row.GetLeft()), dy = y - m_y;
    const std::int32_t handle = m_handle;
    // Moves rebuild the row's list: the handles are taken first, by reference.
    std::vector<Reference> moving;
    for (int index : row.GetHandles())
        if (const CLayoutNode* node = m_pool->Get(index);
            node && node->m_handle == handle && node->m_owner && node->m_owner->IsSelectedAsWhole())
            moving.push_back(node->GetReference());
    for (const Reference& reference : moving)
        if (CLayoutNode* node = FindHandleByReference(row, reference))
            node->MoveTo(node->m_x + row.GetLeft() + dx, node->m_y + dy, transaction);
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
