#pragma once
// What the marks of a measure share when they draw: the area they draw for (their first when the walk
// names none), their state bits and their colours around the painter's call.

#include "render/ScoreDrawContext.h"
#include "score/Chunk.h"
#include "score/layout/LayoutArea.h"

#include <cstdint>

namespace vl {

// The walk's state bits with the element's own selection and visibility.
inline int MarkState(const CChunk& element, DWORD flags)
{
    return static_cast<int>(flags) | (element.IsSelected() ? CScoreDrawContext::kStateSelected : 0) |
           (element.IsHidden() ? CScoreDrawContext::kStateHidden : 0);
}

// The x that the element's hit area keeps as its reference (layout units from the row's origin).
inline int MarkReferenceX(const CLayoutArea& area)
{
    return static_cast<std::int32_t>(area.m_words[0]);
}

// Runs paint(area) between the element's colours pushed and popped; nothing without an area.
template <class Paint>
void DrawMark(CScoreDrawContext& context, const CChunk& element, const CLayoutArea* area, DWORD flags,
              Paint paint, int extraState = 0, COLORREF ownColour = 0)
{
    if (!area)
        area = element.GetFirstLayoutArea();
    if (!area)
        return;
    context.PushElementColors(static_cast<signed char>(MarkState(element, flags) | extraState), -1,
                              ownColour);
    paint(*area);
    context.PopElementColors(1);
}

} // namespace vl
