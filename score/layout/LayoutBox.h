#pragma once
// CLayoutBox: an auxiliary box of the layout (vertical-event boxes, tempo-curve points); it belongs to a
// row but is not registered with its owner. Boxes live in a CLayoutBoxPool and are named by index.

#include "platform/core/Geometry.h"
#include "score/layout/RecordPool.h"

#include <cstdint>

class CChunk;
class CLayoutBoxPool;
class CLineStaff;

class CLayoutBox
{
public:
    void Init(CLayoutBoxPool* pool, int index);
    bool IsLive() const { return m_pool != nullptr; }
    void Set(CChunk* owner, LONG x1, LONG y1, LONG x2, LONG y2, std::int32_t value);
    // Leaves its row (when set) and goes back to the pool.
    void Release();

    RECT m_rect;
    CLineStaff* m_row;
    CChunk* m_owner;
    CLayoutBoxPool* m_pool;
    std::int32_t m_index;
    std::int32_t m_value;
    std::int32_t m_words[2];
};

class CLayoutBoxPool : public CRecordPool<CLayoutBoxPool, CLayoutBox>
{
public:
    using CRecordPool::CRecordPool;
};
