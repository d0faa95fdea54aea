#include "view/ScoreHighlights.h"

#include "platform/gdi/DC.h"
#include "render/ScoreDrawContext.h"
#include "score/Chunk.h"
#include "score/Measure.h"
#include "score/layout/LayoutArea.h"
#include "view/NoteEntryPreview.h"
#include "view/Velmora4View.h"

namespace vl::view {

void ScoreHighlights::togglePreview(CDC* dc, const CLineStaff* row)
{
    // Inverted drawing: the same call erases and draws again.
    m_preview.DrawFirstOnly(dc, 0, row, false);
}

void ScoreHighlights::drawArea(CLayoutArea* area, bool show, const CLineStaff* previewRow)
{
    CChunk* owner = area ? area->m_owner : nullptr;
    if (!owner)
        return;
    if (show)
        owner->Highlight();
    else
        owner->Unhighlight();
    std::unique_ptr<CDC> dc = m_view ? m_view->GetDrawingDC() : nullptr;
    if (!dc || !area->m_row)
        return;
    togglePreview(dc.get(), previewRow);
    m_context.BeginDraw(dc.get(), false, false);
    m_context.SelectStaff(area->m_row);
    m_context.UpdateStaffGeometry();
    const DWORD state =
        8 | (owner->IsSelected() ? 1 : 0) | (owner->IsHighlighted() ? 2 : 0) | (owner->IsHidden() ? 16 : 0);
    if (!show) {
        // Anti-aliased edges need several passes in the page colour to go.
        for (int i = 0; i < 10; ++i)
            owner->Draw(m_context, area, CScoreDrawContext::kStateBackground);
    }
    owner->Draw(m_context, area, state);
    m_context.EndDraw();
    togglePreview(dc.get(), previewRow);
}

void ScoreHighlights::markMeasure(CMeasure* measure, bool show, const CLineStaff* previewRow)
{
    if (!measure)
        return;
    std::unique_ptr<CDC> dc = m_view ? m_view->GetDrawingDC() : nullptr;
    if (dc) {
        togglePreview(dc.get(), previewRow);
        // The erased preview is not on the screen: its next update must not erase it again.
        m_preview.SetSkipCount(0, 1);
        m_context.BeginDraw(dc.get(), false, false);
    }
    if (show)
        measure->Highlight();
    else
        measure->Unhighlight();
    if (dc)
        m_context.EndDraw();
}

} // namespace vl::view
