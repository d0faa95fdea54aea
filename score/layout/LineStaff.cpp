#include "score/layout/LineStaff.h"

#include "elements/HitAreaPool.h"
#include "score/layout/LayoutBox.h"
#include "score/layout/LayoutNode.h"

#include <algorithm>

CLineStaff::CLineStaff(CHitAreaPool* areas, CLayoutNodePool* handles, CLayoutBoxPool* boxes)
    : m_areaPool(areas), m_nodePool(handles), m_boxPool(boxes)
{
}

CLineStaff::~CLineStaff()
{
    ReleaseAll();
}

std::vector<int>& CLineStaff::AreaListFor(DWORD areaFlags)
{
    if (areaFlags & CLayoutArea::kLyricArea)
        return m_lyricAreas;
    if (areaFlags & CLayoutArea::kOncePerLineArea)
        return m_lineAreas;
    return m_areas;
}

void CLineStaff::AddArea(int index)
{
    if (CLayoutArea* area = m_areaPool->Get(index)) {
        area->m_row = this;
        AreaListFor(area->m_flags).push_back(index);
    }
}

void CLineStaff::AddHandle(int index)
{
    if (CLayoutNode* node = m_nodePool->Get(index)) {
        node->m_row = this;
        m_handles.push_back(index);
    }
}

void CLineStaff::AddBox(int index)
{
    if (CLayoutBox* box = m_boxPool->Get(index)) {
        box->m_row = this;
        m_boxes.push_back(index);
    }
}

void CLineStaff::ForgetArea(int index, DWORD areaFlags)
{
    std::erase(AreaListFor(areaFlags), index);
}

void CLineStaff::ForgetHandle(int index)
{
    std::erase(m_handles, index);
}

void CLineStaff::ForgetBox(int index)
{
    std::erase(m_boxes, index);
}

void CLineStaff::ReleaseAll()
{
    // The row word is cleared first so that no release searches the lists being emptied.
    for (auto* list : {&m_areas, &m_lineAreas, &m_lyricAreas}) {
        for (int index : *list) {
            if (CLayoutArea* area = m_areaPool->Get(index)) {
                area->SetRow(nullptr);
                area->Release();
            }
        }
        list->clear();
    }
    for (int index : m_handles) {
        if (CLayoutNode* node = m_nodePool->Get(index)) {
            node->m_row = nullptr;
            node->Release();
        }
    }
    m_handles.clear();
    for (int index : m_boxes) {
        if (CLayoutBox* box = m_boxPool->Get(index)) {
            box->m_row = nullptr;
            box->Release();
        }
    }
    m_boxes.clear();
}

CLayoutArea* CLineStaff::FindAreaAt(LONG x, LONG step, DWORD kindMask, UINT paletteId, DWORD extra) const
{
    const LONG rx = x - m_left;
    const LONG ry = step * 256;
    for (const auto* list : {&m_areas, &m_lineAreas}) {
        for (int index : *list) {
            CLayoutArea* area = m_areaPool->Get(index);
            if (area && rx >= area->m_rect.left && rx <= area->m_rect.right && ry >= area->m_rect.top &&
                ry <= area->m_rect.bottom && area->PassesFilter(kindMask, paletteId, extra))
                return area;
        }
    }
    return nullptr;
}
