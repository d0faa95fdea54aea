#include "view/ScoreCursor.h"

#include "elements/HitAreaPool.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/gdi/DC.h"
#include "score/Chunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LayoutPools.h"
#include "score/layout/LineStaff.h"
#include "view/Velmora4View.h"

#include <algorithm>
#include <cmath>

namespace {

bool programPref(UINT id)
{
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    return program && program->GetPrefBool(id);
}

} // namespace

CScoreCursor::CScoreCursor(CScore* score, CUndoTransaction* transaction, CVelmora4View* view)
    : m_score(score), m_transaction(transaction), m_view(view),
      m_context(score ? &score->GetTextStyles() : nullptr), m_selection(std::make_unique<CScoreSelection>())
{
    m_context.SetProgramSettings(IPropertiesOwner::GetProgramSettings());
}

CScoreCursor::~CScoreCursor()
{
    DestroyPartImageWindows();
}

void CScoreCursor::clearResolved()
{
    m_part = nullptr;
    m_page = nullptr;
    m_line = nullptr;
    m_row = nullptr;
}

void CScoreCursor::SetIndices(int page, int line, int row)
{
    m_pageIndex = page;
    m_lineIndex = line;
    m_rowIndex = row;
    m_generation = 0;
}

bool CScoreCursor::Refresh()
{
    // Nothing found must leave nothing behind: the old pointers may name a layout that is gone.
    clearResolved();
    const int pages = m_score ? m_score->GetPageCount() : 0;
    m_pageIndex = std::clamp(m_pageIndex, 0, std::max(pages - 1, 0));
    if (pages == 0)
        return false;
    CLayoutPage* page = m_score->GetPage(m_pageIndex);
    if (!page || page->GetLineCount() == 0)
        return false;
    m_lineIndex = std::clamp(m_lineIndex, 0, page->GetLineCount() - 1);
    CLayoutLine* line = page->GetLine(m_lineIndex);
    if (!line)
        return false;
    const int rows = line->GetRowCount();
    if (m_rowIndex >= rows)
        m_rowIndex = rows - 1;
    m_page = page;
    m_part = page->GetPart();
    m_partIndex = m_part ? static_cast<int>(m_part->GetIndex()) : 0;
    m_line = line;
    m_row = m_rowIndex >= 0 && m_rowIndex < rows ? line->GetRow(m_rowIndex) : nullptr;
    m_score->RegisterGeometry(m_context);
    m_generation = m_score->GetLayoutGeneration();
    m_touchedIndex = -1;
    m_touchedOwner = nullptr;
    return true;
}

bool CScoreCursor::ResetPosition()
{
    if (m_score && m_generation != 0 && m_generation == m_score->GetLayoutGeneration())
        return true;
    return Refresh();
}

void CScoreCursor::SyncWithScore()
{
    if (m_part)
        m_part->Repaginate();
    ResetPosition();
}

void CScoreCursor::RelayoutPageRows()
{
    if (!ResetPosition() || !m_page)
        return;
    for (int i = 0; i < m_page->GetLineCount(); ++i)
        if (CLayoutLine* line = m_page->GetLine(i))
            line->RelayoutRows();
}

const CLayoutLine* CScoreCursor::GetCurrentLine()
{
    ResetPosition();
    return m_line;
}

CString CScoreCursor::GetPageLabel()
{
    ResetPosition();
    return m_page ? m_page->m_name : CString();
}

CSize CScoreCursor::GetPageSizePixels() const
{
    return CSize(DocToDevice(m_context.GetCanvasWidth(), m_context.GetZoom()),
                 DocToDevice(m_context.GetCanvasHeight(), m_context.GetZoom()));
}

CSize CScoreCursor::GetPageSize()
{
    ResetPosition();
    return m_page ? m_page->GetPageSize() : CSize(0, 0);
}

CPoint CScoreCursor::GetPageOrigin(int flag)
{
    if (!ResetPosition() || !m_page)
        return CPoint(0, 0);
    const int index = m_context.IndexOfPage(m_page);
    return flag == 1 ? m_context.GetPageOriginScaled(index) : m_context.GetPageOriginUnscaled(index);
}

int CScoreCursor::GetPageNumber()
{
    ResetPosition();
    return m_page ? m_page->GetPageNumber() : 0;
}

int CScoreCursor::GetPartPageCount()
{
    ResetPosition();
    return m_part ? m_part->GetPageCount() : 0;
}

void CScoreCursor::SetZoom(double percent)
{
    if (std::isfinite(percent) && percent > 0)
        m_context.SetZoom(percent);
    // Every zoom re-resolves, even to the same value.
    m_generation = 0;
    RebuildPartImageWindows();
}

void CScoreCursor::RebuildPartImageWindows()
{
    DestroyPartImageWindows();
    if (!m_view || !m_view->IsImagePane() || !m_score)
        return;
    for (int i = 0; i < m_score->GetPartCount(); ++i) {
        const CPart* part = m_score->GetPart(i);
        m_partImageWindows.emplace_back(static_cast<size_t>(part ? part->GetImages().GetCount() : 0),
                                        nullptr);
    }
}

void CScoreCursor::DestroyPartImageWindows()
{
    for (auto& slots : m_partImageWindows)
        for (CWnd*& window : slots) {
            if (window) {
                window->DestroyWindow();
                delete window;
            }
            window = nullptr;
        }
    m_partImageWindows.clear();
}

void CScoreCursor::Draw(CDC* dc, const CRect* clip)
{
    if (!dc || !m_score)
        return;
    ResetPosition();
    const bool printingLike = dc->IsPrinting() || HasSavedViewState() || m_renderingForExport;
    const bool monochrome = programPref(kPrefPrintColours) ? false : printingLike;
    m_context.BeginDraw(dc, monochrome, printingLike);
    m_score->DrawPages(m_context, this, clip);
    m_context.EndDraw();
}

void CScoreCursor::DrawPageImages(CDC* dc, const CRect* clip)
{
    if (!dc || !m_score)
        return;
    (void)clip;
    ResetPosition();
    m_context.BeginDraw(dc, false, false);
    // The parts' page pictures are not laid into the pane yet: the pane shows the desk.
    m_context.EndDraw();
}

void CScoreCursor::RepaintView()
{
    if (!m_view)
        return;
    if (!m_view->IsImagePane())
        m_view->UpdateRulerGuides();
    m_view->Invalidate(TRUE);
}

bool CScoreCursor::HasSavedViewState() const
{
    return m_view && m_view->HasSavedViewState();
}

std::unique_ptr<CScoreSelection> CScoreCursor::CopySelection() const
{
    return m_selection ? std::make_unique<CScoreSelection>(*m_selection) : nullptr;
}

void CScoreCursor::OnMouseLeave()
{
    ResetPosition();
    if (CLayoutArea* touched = GetTouchedArea())
        DrawAreaHighlight(touched, false, true);
    SetTouchedArea(nullptr);
}

void CScoreCursor::SetTouchedArea(const CLayoutArea* area)
{
    m_touchedIndex = area && area->IsLive() ? area->m_index : -1;
    m_touchedOwner = area ? area->m_owner : nullptr;
}

CLayoutArea* CScoreCursor::GetTouchedArea() const
{
    if (m_touchedIndex < 0 || !m_score)
        return nullptr;
    CLayoutArea* area = m_score->GetLayoutPools().areas.Get(m_touchedIndex);
    return area && area->m_owner == m_touchedOwner ? area : nullptr;
}

void CScoreCursor::RedrawTouchedArea()
{
    if (CLayoutArea* touched = GetTouchedArea())
        DrawAreaHighlight(touched, true, true);
}

void CScoreCursor::DrawAreaHighlight(CLayoutArea* area, bool show, bool useActiveStaff)
{
    CChunk* owner = area ? area->m_owner : nullptr;
    if (!owner)
        return;
    (void)(useActiveStaff && programPref(kPrefShowActiveStaff));
    if (show)
        owner->Highlight();
    else
        owner->Unhighlight();
    std::unique_ptr<CDC> dc = m_view ? m_view->GetDrawingDC() : nullptr;
    if (!dc || !area->m_row)
        return;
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
}

void CScoreCursor::SetObjectHighlight(CMeasure* measure, bool show)
{
    if (!measure)
        return;
    std::unique_ptr<CDC> dc = m_view ? m_view->GetDrawingDC() : nullptr;
    if (dc)
        m_context.BeginDraw(dc.get(), false, false);
    if (show)
        measure->Highlight();
    else
        measure->Unhighlight();
    if (dc)
        m_context.EndDraw();
}

CSelectionRect& CScoreCursor::BeginSelectionRect(const ViewPoint& point)
{
    if (!m_selectionRect)
        m_selectionRect = std::make_unique<CSelectionRect>();
    m_selectionRect->SetAnchor(point);
    m_dragPoint = point;
    return *m_selectionRect;
}

void CScoreCursor::ArmSelectionRect(bool show)
{
    if (m_selectionRect)
        m_selectionRect->Arm(show);
}

void CScoreCursor::DrawSelectionRect()
{
    if (!m_selectionRect || !m_view)
        return;
    std::unique_ptr<CDC> dc = m_view->GetDrawingDC();
    if (!dc)
        return;
    CRect client;
    m_view->GetClientRect(&client);
    const CPoint scroll = m_view->GetScrollPosition();
    m_context.BeginDraw(dc.get(), false, false);
    DrawSelectionFrames(client, scroll.x, scroll.y);
    m_context.EndDraw();
}

void CScoreCursor::DrawSelectionFrames(const CRect& client, int scrollX, int scrollY)
{
    if (!m_selectionRect)
        return;
    const CSelectionRect::Frames frames = m_selectionRect->PrepareFrames(client, scrollX, scrollY);
    m_context.DrawDragFrame(frames.current, 2, 2, frames.hasOld ? &frames.old : nullptr, 2, 2, client,
                            &frames.shiftedClient);
}

void CScoreCursor::MoveSelectionRect(int wx, int wy, ViewPoint& dragPoint, const CRect& client)
{
    const double zoom = m_context.GetZoom();
    // The band's corner stays inside the visible area.
    if (wx < client.left + 1)
        OffsetViewPoint(dragPoint, client.left - wx + 1, 0, zoom);
    if (wx > client.right - 2)
        OffsetViewPoint(dragPoint, client.right - wx - 2, 0, zoom);
    if (wy < client.top + 1)
        OffsetViewPoint(dragPoint, 0, client.top - wy + 1, zoom);
    if (wy > client.bottom - 2)
        OffsetViewPoint(dragPoint, 0, client.bottom - wy - 2, zoom);
    if (!m_selectionRect)
        return;
    m_selectionRect->SetCurrent(dragPoint);
    if (!m_view)
        return;
    std::unique_ptr<CDC> dc = m_view->GetDrawingDC();
    if (!dc)
        return;
    const CPoint scroll = m_view->GetScrollPosition();
    m_context.BeginDraw(dc.get(), false, false);
    DrawSelectionFrames(client, scroll.x, scroll.y);
    m_context.EndDraw();
}

void CScoreCursor::OnTimer(UINT_PTR id)
{
    if (id != kAutoScrollTimer || !m_view)
        return;
    CRect r;
    m_view->GetClientRect(&r);
    const double zoom = m_context.GetZoom();
    bool scrolled = false;
    // Half the distance by which the mouse is outside the window, per tick.
    auto scrollBar = [&](int bar, int d) {
        const CPoint pos = m_view->GetScrollPosition();
        const int from = bar == SB_HORZ ? pos.x : pos.y;
        m_view->SetScrollPositionPixels(bar, SB_THUMBPOSITION, from + d);
        if (CScrollZoomView* partner = m_view->GetPartnerPane())
            partner->SetScrollPositionPixels(bar, SB_THUMBPOSITION, from + d);
        OffsetViewPoint(m_dragPoint, bar == SB_HORZ ? d : 0, bar == SB_VERT ? d : 0, zoom);
        scrolled = true;
    };
    CPoint pos = m_view->GetScrollPosition();
    int wx = m_dragPoint.deviceX - pos.x;
    int wy = m_dragPoint.deviceY - pos.y;
    if (wx < r.left && pos.x != 0)
        scrollBar(SB_HORZ, (wx - r.left) / 2);
    else if (wx > r.right && pos.x < m_view->GetScrollLimitPixels(SB_HORZ))
        scrollBar(SB_HORZ, (wx - r.right) / 2);
    if (wy < r.top && pos.y != 0)
        scrollBar(SB_VERT, (wy - r.top) / 2);
    else if (wy > r.bottom && pos.y < m_view->GetScrollLimitPixels(SB_VERT))
        scrollBar(SB_VERT, (wy - r.bottom) / 2);
    if (!scrolled)
        return;
    m_view->SetSkipOverlays(true);
    m_view->UpdateWindow();
    pos = m_view->GetScrollPosition();
    wx = m_dragPoint.deviceX - pos.x;
    wy = m_dragPoint.deviceY - pos.y;
    // The band follows a copy: the drag point itself stays outside, so the next tick scrolls again.
    ViewPoint moved = m_dragPoint;
    MoveSelectionRect(wx, wy, moved, r);
}
