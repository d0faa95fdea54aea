#pragma once
// CLineStaff: one staff's row through the systems of a layout line. It lists the pooled records that its
// elements placed in it: hit areas (ordinary, once per line, lyric), edit handles and boxes.

#include "platform/core/Types.h"

#include <vector>

class CHitAreaPool;
class CLayoutArea;
class CLayoutBoxPool;
class CLayoutNodePool;

class CLineStaff
{
public:
    CLineStaff(CHitAreaPool* areas, CLayoutNodePool* handles, CLayoutBoxPool* boxes);
    CLineStaff(const CLineStaff&) = delete;
    CLineStaff& operator=(const CLineStaff&) = delete;
    ~CLineStaff();

    // Adds a record of the pools to the row's lists; the record remembers the row.
    void AddArea(int index);
    void AddHandle(int index);
    void AddBox(int index);
    // Drop an index from the lists (the record leaves on its own release).
    void ForgetArea(int index, DWORD areaFlags);
    void ForgetHandle(int index);
    void ForgetBox(int index);
    // Gives every listed record back to its pool at once.
    void ReleaseAll();

    // The first area under (x, staff step), x from the page; ordinary areas before once-per-line ones,
    // bounds included, and only where the owner passes the filter.
    CLayoutArea* FindAreaAt(LONG x, LONG step, DWORD kindMask, UINT paletteId, DWORD extra) const;

    CHitAreaPool* GetAreaPool() const { return m_areaPool; }
    CLayoutNodePool* GetNodePool() const { return m_nodePool; }
    const std::vector<int>& GetAreas() const { return m_areas; }
    const std::vector<int>& GetLineAreas() const { return m_lineAreas; }
    const std::vector<int>& GetLyricAreas() const { return m_lyricAreas; }
    const std::vector<int>& GetHandles() const { return m_handles; }
    const std::vector<int>& GetBoxes() const { return m_boxes; }
    LONG GetLeft() const { return m_left; }
    void SetLeft(LONG left) { m_left = left; }
    int GetLineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(int spacing) { m_lineSpacing = spacing < 1 ? 1 : spacing; }

private:
    std::vector<int>& AreaListFor(DWORD areaFlags);

    CHitAreaPool* m_areaPool;
    CLayoutNodePool* m_nodePool;
    CLayoutBoxPool* m_boxPool;
    LONG m_left = 0;
    int m_lineSpacing = 609;
    std::vector<int> m_areas;
    std::vector<int> m_lineAreas;
    std::vector<int> m_lyricAreas;
    std::vector<int> m_handles;
    std::vector<int> m_boxes;
};
