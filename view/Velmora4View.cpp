#include "view/Velmora4View.h"

#include "app/MainFrame.h"
#include "app/Velmora4Doc.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/dlg/PrintDialog.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/WindowMessageMap.h"
#include "render/ScoreDrawContext.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LayoutPage.h"
#include "view/ScoreCursor.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CVelmora4View, CScrollZoomView)

namespace {

// Room around the pages on the desk, in device units.
constexpr int kDeskMargin = 20;
constexpr UINT IDS_PLEASE_WAIT = 63056;
constexpr UINT ID_FILE_PRINT_CMD = 57607;

} // namespace

BEGIN_MESSAGE_MAP(CVelmora4View, CScrollZoomView)
ON_WM_TIMER()
ON_COMMAND(ID_FILE_PRINT_CMD, OnFilePrint)
END_MESSAGE_MAP()

CVelmora4View::CVelmora4View()
{
    SetBands(Ruler::kBand, Ruler::kBand);
    m_horizontalRuler.SetView(this);
    m_verticalRuler.SetView(this);
}

CVelmora4View::~CVelmora4View() = default;

CVelmora4Doc* CVelmora4View::GetDocument() const
{
    return dynamic_cast<CVelmora4Doc*>(m_pDocument);
}

void CVelmora4View::SetZoomFactor(double factor)
{
    m_zoomFactor = std::clamp(factor, 0.2160763888888889, 14.11111111111111);
    // The next layout takes the zoom from the factor at the screen's resolution.
    m_zoom = 0.0;
    OnUpdate(nullptr, 0, nullptr);
    Invalidate();
}

CSize CVelmora4View::prepareLayout(CDC* dc)
{
    CVelmora4Doc* doc = GetDocument();
    CScore* score = doc ? doc->GetScore() : nullptr;
    if (!score)
        return CSize(0, 0);
    if (!m_cursor || m_cursor->GetScore() != score) {
        m_cursor = std::make_unique<CScoreCursor>(score, nullptr, this);
        m_context = &m_cursor->GetDrawContext();
    }
    score->EnsurePages();
    const int dpi = dc ? std::min(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY)) : 96;
    // The first layout starts at the factor's zoom; the zoom commands change it from then on.
    if (!(GetZoom() > 0))
        CScrollZoomView::SetZoom(CScoreDrawContext::PrinterZoom(dpi > 0 ? dpi : 96) * m_zoomFactor);
    if (m_cursor->GetZoom() != GetZoom())
        m_cursor->SetZoom(GetZoom());
    // A score without a line to stand on still shows its pages.
    if (!m_cursor->ResetPosition())
        score->RegisterGeometry(*m_context);
    const CSize canvas = m_cursor->GetPageSizePixels();
    return CSize(canvas.cx + kDeskMargin, canvas.cy + kDeskMargin);
}

std::unique_ptr<CDC> CVelmora4View::GetDrawingDC()
{
    if (!m_hWnd)
        return nullptr;
    auto dc = std::make_unique<CClientDC>(this);
    OnPrepareDC(dc.get());
    return dc;
}

void CVelmora4View::OnInitialUpdate()
{
    CClientDC dc(this);
    const CSize size = prepareLayout(&dc);
    // A line step is a centimetre of the page at the zoom.
    SetScrollSizes(size.cx, size.cy, static_cast<int>(GetZoom() * 36.0), static_cast<int>(GetZoom() * 36.0));
    CScrollZoomView::OnInitialUpdate();
}

void CVelmora4View::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    CClientDC dc(this);
    const CSize size = prepareLayout(&dc);
    SetScrollSizes(size.cx, size.cy, static_cast<int>(GetZoom() * 36.0), static_cast<int>(GetZoom() * 36.0));
    CScrollZoomView::OnUpdate(pSender, lHint, pHint);
}

void CVelmora4View::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CScrollZoomView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (bActivate)
        CMainFrame::ActivateFrameToolsForView(CMainFrame::kViewScore, false);
}

void CVelmora4View::GetPageSize(CSize& size) const
{
    size = m_cursor ? m_cursor->GetPageSize() : CSize(0, 0);
}

void CVelmora4View::GetPageOrigin(int flag, CPoint& origin) const
{
    origin = m_cursor ? m_cursor->GetPageOrigin(flag) : CPoint(0, 0);
}

void CVelmora4View::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    CScrollZoomView::OnPrepareDC(pDC, pInfo);
    // A page past the score's list ends the job.
    if (pInfo && pDC && pDC->IsPrinting()) {
        CVelmora4Doc* doc = GetDocument();
        CScore* score = doc ? doc->GetScore() : nullptr;
        const int pages = score ? score->GetPageCount() : 0;
        if (pInfo->m_nCurPage < 1 || static_cast<int>(pInfo->m_nCurPage) > pages)
            pInfo->m_bContinuePrinting = FALSE;
    }
}

void CVelmora4View::OnDraw(CDC* pDC)
{
    if (!m_cursor || !pDC)
        return;
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    CRect paint = client;
    paint.OffsetRect(scroll.x, scroll.y);
    const int w = paint.Width(), h = paint.Height();
    // Nothing to paint, or no bitmap to paint into: the window keeps what it shows.
    if (w <= 0 || h <= 0)
        return;
    CBitmap bitmap;
    CDC memory;
    if (!bitmap.CreateCompatibleBitmap(pDC, w, h) || !memory.CreateCompatibleDC(pDC))
        return;
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    memory.FillSolidRect(0, 0, w, h, kDeskColour);
    CVelmora4Doc* doc = GetDocument();
    const bool busy = doc && doc->IsBusy();
    if (busy) {
        CString text;
        text.LoadString(IDS_PLEASE_WAIT);
        memory.SetBkMode(TRANSPARENT);
        memory.TextOut(0, 0, text);
        SetTimer(kBusyRepaintTimer, kBusyRepaintMs, nullptr);
    } else {
        memory.SetViewportOrg(-paint.left, -paint.top);
        if (IsImagePane())
            m_cursor->DrawPageImages(&memory, &paint);
        else
            m_cursor->Draw(&memory, &paint);
        memory.SetViewportOrg(0, 0);
    }
    pDC->BitBlt(paint.left, paint.top, w, h, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(oldBitmap);
    if (!busy)
        drawRulersAndOverlays(pDC);
}

void CVelmora4View::drawRulersAndOverlays(CDC* dc)
{
    const CPoint origin = dc->SetViewportOrg(0, 0);
    m_horizontalRuler.DrawRuler(dc);
    m_verticalRuler.DrawRuler(dc);
    dc->SetViewportOrg(origin);
    if (m_skipOverlays) {
        m_skipOverlays = false;
        return;
    }
    if (IsImagePane() || !m_cursor)
        return;
    m_cursor->RedrawTouchedArea();
    m_cursor->ResetPosition();
    m_cursor->ArmSelectionRect(true);
    m_cursor->DrawSelectionRect();
    if (CScoreSelection* selection = m_cursor->GetSelection())
        selection->Draw(*m_cursor, true);
}

void CVelmora4View::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kBusyRepaintTimer) {
        // The paint that finds the work still running starts the timer again.
        KillTimer(kBusyRepaintTimer);
        Invalidate(FALSE);
        return;
    }
    if (m_cursor)
        m_cursor->OnTimer(nIDEvent);
}

// --- Printing --------------------------------------------------------------------------------------

BOOL CVelmora4View::OnPreparePrinting(CPrintInfo* info)
{
    CVelmora4Doc* doc = GetDocument();
    CScore* score = doc ? doc->GetScore() : nullptr;
    if (!info || !score)
        return FALSE;
    score->EnsurePages();
    const int pages = score->GetPageCount();
    if (pages < 1)
        return FALSE;
    info->SetMinPage(1);
    info->SetMaxPage(static_cast<UINT>(pages));
    return TRUE;
}

void CVelmora4View::OnBeginPrinting(CDC* dc, CPrintInfo*)
{
    CVelmora4Doc* doc = GetDocument();
    CScore* score = doc ? doc->GetScore() : nullptr;
    m_printContext.reset();
    if (!score || !dc)
        return;
    const int dpi = std::min(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY));
    m_printContext = std::make_unique<CScoreDrawContext>(&score->GetTextStyles());
    m_printContext->SetProgramSettings(IPropertiesOwner::GetProgramSettings());
    m_printContext->SetZoom(CScoreDrawContext::PrinterZoom(dpi > 0 ? dpi : 600));
    // Printing lays every page at the origin.
    m_printContext->Reset(4);
    for (int i = 0; i < score->GetPartCount(); ++i)
        if (CPart* part = score->GetPart(i))
            part->RegisterGeometry(*m_printContext);
}

void CVelmora4View::OnPrint(CDC* dc, CPrintInfo* info)
{
    CVelmora4Doc* doc = GetDocument();
    CScore* score = doc ? doc->GetScore() : nullptr;
    if (!score || !dc || !info || !m_printContext)
        return;
    CLayoutPage* page =
        info->m_nCurPage >= 1 ? score->GetPage(static_cast<int>(info->m_nCurPage) - 1) : nullptr;
    if (!page) {
        info->m_bContinuePrinting = FALSE;
        return;
    }
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    const bool colours = program && program->GetPrefBool(CScoreCursor::kPrefPrintColours);
    m_printContext->BeginDraw(dc, !colours, true);
    m_printContext->SetRehearsalMarkStyle(doc->GetPrefInt(kSettingRehearsalLetters) == 1);
    page->Draw(*m_printContext, nullptr, 0);
    m_printContext->EndDraw();
}

void CVelmora4View::OnEndPrinting(CDC*, CPrintInfo*)
{
    m_printContext.reset();
}

bool CVelmora4View::PrintPages(const char* printerName, const char* output)
{
    const CString title = GetDocument() ? GetDocument()->GetTitle() : CString();
    return vl::printViewPages(*this, title, printerName, output);
}

void CVelmora4View::OnFilePrint()
{
    vl::printViewWithDialog(this, *this, GetDocument() ? GetDocument()->GetTitle() : CString());
}
