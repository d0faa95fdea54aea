#pragma once
// CLayoutArea: a hit area, the rectangle by which the view finds an element under the pointer and marks
// a selection. x is in layout units from the row's left edge, y in vertical position words (staff step
// times 256). Areas live in the score's CHitAreaPool and are named by index.

#include "platform/core/Geometry.h"

#include <cstdint>

class CChunk;
class CHitAreaPool;
class CLineStaff;

class CLayoutArea
{
public:
    static constexpr std::uint32_t kLyricArea = 16;
    static constexpr std::uint32_t kOncePerLineArea = 32;

    void Init(CHitAreaPool* pool, int index);
    bool IsLive() const { return m_pool != nullptr; }
    // Stores the rectangle with ordered corners, the kind and the owner, and registers with the owner.
    void Set(CChunk* owner, LONG x1, LONG y1, LONG x2, LONG y2, std::int32_t kind);
    void SetOwner(CChunk* owner);
    // Detaches the area from its owner and its row and gives it back to the pool.
    void Release();
    bool PassesFilter(DWORD kindMask, UINT paletteId, DWORD extra) const;
    void HighlightOwner() const;
    void UnhighlightOwner() const;
    bool IsBelowMiddle(LONG y) const { return (m_rect.top + m_rect.bottom) / 2 < y; }
    int GetRowLineSpacing() const;
    // Whether the selection rectangle touches or overlaps the area.
    bool Overlaps(const RECT& selection) const;
    void SetRow(CLineStaff* row) { m_row = row; }

    RECT m_rect;
    CLineStaff* m_row;
    CChunk* m_owner;
    CHitAreaPool* m_pool;
    std::int32_t m_index;
    std::int32_t m_kind;
    std::uint32_t m_flags;
    std::uint32_t m_words[3]; // the owner's
};
