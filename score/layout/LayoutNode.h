#pragma once
// CLayoutNode: an edit handle that an element places when its line is laid out, a point the user drags
// to change the element's shape. Handles live in the score's CLayoutNodePool and are named by index.

#include "platform/core/Geometry.h"
#include "score/layout/RecordPool.h"

#include <cstdint>
#include <tuple>

class CChunk;
class CLayoutNodePool;
class CLineStaff;
class CUndoTransaction;

class CLayoutNode
{
public:
    // What the view keeps of a handle across re-layouts: owner reference id, kind, handle number.
    using Reference = std::tuple<std::uint32_t, std::int32_t, std::int32_t>;
    static constexpr std::uint32_t kOwnerMoves = 2; // flag word: the owner moves the handle itself

    void Init(CLayoutNodePool* pool, int index);
    bool IsLive() const { return m_pool != nullptr; }
    // Stores the placement and registers the handle with its owner.
    void Place(LONG x, LONG y, std::int32_t kind, CChunk* owner, std::int32_t handle);
    // Detaches the handle from its owner, its row and its partner and gives it back to the pool.
    void Release();
    CLayoutNode* GetPartner() const;
    // Makes the two handles partners; earlier partners of either are unlinked first.
    void LinkPartner(int otherIndex);
    Reference GetReference() const;
    // Asks a spanner owner's data to highlight (or unhighlight) all its pieces; the view calls it when a
    // drag starts.
    void HighlightSpanner(bool highlight) const;
    // Moves the handle to a row x and a packed vertical position through its owner's Move: owners that
    // move their handles themselves get the x from the row's left edge, the others the x inside the
    // measure under it (their own measure for measure elements). Nothing without a row or a measure there.
    void MoveTo(LONG x, LONG y, CUndoTransaction* transaction);
    // What a nudge drag calls: a handle of a selected owner takes every handle of its row with the same
    // number and a selected owner along by the same distance; any other handle moves alone.
    void Drag(LONG x, LONG y, CUndoTransaction* transaction);

    // The first handle of the row drawn less than 4 device units away in both axes, or null.
    static CLayoutNode* FindHandleAt(const CLineStaff& row, POINT devicePoint);
    static CLayoutNode* FindHandleByReference(const CLineStaff& row, const Reference& reference);

    CLayoutNodePool* m_pool;
    std::int32_t m_index;
    CLineStaff* m_row;
    CChunk* m_owner;
    std::int32_t m_handle;
    std::int32_t m_kind;
    std::int32_t m_partner;
    LONG m_x;
    LONG m_y;
    std::uint32_t m_words[3]; // the owner's; the last is the flag word
    POINT m_drawn;            // device point where the handle was last drawn
};

class CLayoutNodePool : public CRecordPool<CLayoutNodePool, CLayoutNode>
{
public:
    using CRecordPool::CRecordPool;
};
