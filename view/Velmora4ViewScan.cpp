// The score view's side of the Scan View window: the window's paint requests, following the mouse over
// the score, its commands, and the switches between the split screen and the Scan View after a layout
// stopped following the scanned pages.

#include "view/Velmora4View.h"

#include "dialogs/EMFSplitter.h"
#include "images/Gear.h"
#include "images/RasterImage.h"
#include "platform/core/Arithmetic.h"
#include "platform/gdi/DC.h"
#include "platform/msg/CmdUI.h"
#include "score/Part.h"
#include "score/PartImageList.h"
#include "score/Score.h"
#include "view/ScoreCursor.h"
#include "view/ZoomWnd.h"

#include <algorithm>

namespace {

// The colours of a bilevel page in the Scan View: black ink on light yellow paper.
constexpr RGBQUAD kScanInk{0, 0, 0, 0};
constexpr RGBQUAD kScanPaper{192, 255, 255, 0};

} // namespace

void CVelmora4View::OnDestroy()
{
    CScrollZoomView::OnDestroy();
    CZoomWnd& zoom = CZoomWnd::Instance();
    // The last owner gone, nothing may show its page any more.
    if (zoom.DetachOwner(this) == 0) {
        zoom.LoadPageImage(nullptr, 0);
        zoom.Refresh(nullptr, 0, true);
    }
}

LRESULT CVelmora4View::OnScanViewEraseQuery(WPARAM wParam, LPARAM)
{
    CZoomWnd& zoom = CZoomWnd::Instance();
    return wParam && zoom.IsVisible() && (zoom.GetFlags() & CZoomWnd::kOwnersPaint) && zoom.GetPageHolder()
               ? 1
               : 0;
}

LRESULT CVelmora4View::OnScanViewPaint(WPARAM wParam, LPARAM lParam)
{
    // A drag in progress paints nothing elsewhere.
    if (CWnd::GetCapture() == this)
        return 0;
    auto* dc = reinterpret_cast<CDC*>(wParam);
    CZoomWnd& zoom = CZoomWnd::Instance();
    if (!dc || !zoom.IsVisible())
        return 0;
    const int percent = zoom.GetZoomPercent();
    CRect client;
    zoom.GetClientRect(&client);
    const CPoint point = zoom.GetPoint();
    CPoint origin(MulDiv(point.x, percent, 100) - client.Width() / 2,
                  MulDiv(point.y, percent, 100) - client.Height() / 2);
    if (!m_cursor)
        return 0;
    if (!(zoom.GetFlags() & CZoomWnd::kOwnersPaint))
        return 1;
    bool changed = false;
    CString file;
    std::int32_t page = 0;
    // A key the part's images no longer have (they changed since) loads nothing.
    if (const CPart* part = m_cursor->GetPart();
        part && part->GetImages().GetImageInfo(m_hoverImageKey, file, page))
        changed = zoom.LoadPageImage(file, page + 1);
    if (CGear* holder = zoom.GetPageHolder()) {
        if (lParam == 0 || changed)
            PrepareScanViewImage(*holder, zoom, percent);
        origin.x = std::max<LONG>(origin.x, 0);
        origin.y = std::max<LONG>(origin.y, 0);
        dc->SetViewportOrg(-origin.x, -origin.y);
        holder->Paint(dc, -1, false);
        // The window was not erased: what the page leaves of it at the right and below turns grey.
        CRect page;
        holder->GetDisplayRect(&page);
        const CRect shown(origin.x, origin.y, origin.x + client.Width(), origin.y + client.Height());
        const COLORREF grey = zoom.backgroundColor();
        if (page.right < shown.right)
            dc->FillSolidRect(std::max(page.right, shown.left), shown.top,
                              shown.right - std::max(page.right, shown.left), shown.Height(), grey);
        if (page.bottom < shown.bottom)
            dc->FillSolidRect(shown.left, std::max(page.bottom, shown.top), shown.Width(),
                              shown.bottom - std::max(page.bottom, shown.top), grey);
    }
    return 1;
}

void CVelmora4View::PrepareScanViewImage(CGear& holder, CWnd& window, int percent)
{
    window.SetRedraw(FALSE);
    holder.SetExtraWord(0);
    holder.SetZoom(percent);
    CRect shown;
    holder.GetDisplayRect(&shown);
    shown.OffsetRect(-shown.left, -shown.top);
    holder.SetZoomRect(shown, 0, 0);
    if (const BITMAPINFOHEADER* header = holder.GetImageHeader(); header && header->biBitCount == 1)
        if (RGBQUAD* palette = GetImagePalette(*holder.GetImageHandle())) {
            palette[0] = kScanInk;
            palette[1] = kScanPaper;
        }
    window.SetRedraw(TRUE);
}

void CVelmora4View::FollowMouseInScanView(CPoint point)
{
    CZoomWnd& zoom = CZoomWnd::Instance();
    if (!zoom.IsVisible() || !(zoom.GetFlags() & CZoomWnd::kFollowMouse))
        return;
    zoom.BringOwnerToFront(this);
    const int old = m_hoverImageKey;
    int key = -1;
    const CPoint image = m_cursor ? m_cursor->MapPointToImage(point, key) : point;
    m_hoverImageKey = key;
    if (key != -1)
        zoom.Refresh(&image, 1, false);
    else
        zoom.LoadPageImage(nullptr, 0);
    if (key != old)
        zoom.Refresh(nullptr, 0, true);
}

void CVelmora4View::OnScanViewCommand(UINT id)
{
    if (CVelmora4View* pane = GetScorePane(); pane != this) {
        pane->OnScanViewCommand(id);
        return;
    }
    CZoomWnd& zoom = CZoomWnd::Instance();
    if (!zoom.GetSafeHwnd())
        return;
    const bool twoPanes = m_paneCount == 2;
    if (id != CZoomWnd::kShowCommand) {
        zoom.SetZoomIndex(CZoomWnd::ZoomIndexOfCommand(id));
        if (zoom.IsVisible())
            return;
    } else if (zoom.IsVisible()) {
        zoom.ShowWindow(SW_HIDE);
        // The split screen comes back in the Scan View's place.
        if (!twoPanes)
            if (CWnd* split = GetParent()) {
                CRect client;
                GetClientRect(&client);
                split->PostMessage(CEMFSplitter::WM_SPLIT_REQUEST, static_cast<WPARAM>(client.Height() / 2),
                                   0);
            }
        return;
    }
    if (twoPanes)
        CollapseSplit(GetSplitFrame());
    zoom.ShowWindow(SW_SHOW);
}

void CVelmora4View::OnUpdateScanViewCommand(CCmdUI* ui)
{
    CZoomWnd& zoom = CZoomWnd::Instance();
    if (!zoom.GetSafeHwnd()) {
        ui->Enable(FALSE);
        return;
    }
    ui->Enable(TRUE);
    if (ui->m_nID == CZoomWnd::kShowCommand)
        ui->SetCheck(zoom.IsVisible() ? 1 : 0);
    else
        ui->SetRadio(zoom.IsZoomChosen(CZoomWnd::ZoomIndexOfCommand(ui->m_nID)) != 0);
}

void CVelmora4View::HideAutoShownScanView()
{
    if (m_scanViewAutoShown && CZoomWnd::Instance().IsVisible() && m_paneCount != 2)
        OnScanViewCommand(CZoomWnd::kShowCommand);
    m_scanViewAutoShown = false;
}

void CVelmora4View::SwitchToScanViewAfterReflow()
{
    const CScore* score = m_cursor ? m_cursor->GetScore() : nullptr;
    // Only when the layout stopped following the scanned pages: the split can no longer line them up.
    if (!m_scanLayoutSnapshot || !score || score->GetParam(0) != 0)
        return;
    if (!m_savedViewState) {
        if (!CZoomWnd::Instance().IsVisible())
            OnScanViewCommand(CZoomWnd::kShowCommand);
        return;
    }
    m_savedViewState->firstPaneSize = 0;
    m_savedViewState->showScanView = true;
}
