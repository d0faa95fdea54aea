#include "view/Velmora4View.h"

#include "app/MainFrame.h"
#include "app/Velmora4Doc.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "render/ScoreDrawContext.h"
#include "score/Score.h"
#include "view/ScoreCursor.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CVelmora4View, CScrollZoomView)

namespace {

constexpr COLORREF kDesk = RGB(128, 128, 128);
// Room around the pages on the desk, in device units.
constexpr int kDeskMargin = 20;

} // namespace

CVelmora4View::CVelmora4View() = default;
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

void CVelmora4View::OnDraw(CDC* pDC)
{
    const CSize canvas = prepareLayout(pDC);
    CRect clip;
    pDC->GetClipBox(&clip);
    CRect desk = clip;
    const CRect whole(0, 0, canvas.cx, canvas.cy);
    desk.UnionRect(&desk, &whole);
    pDC->FillSolidRect(&desk, kDesk);
    CVelmora4Doc* doc = GetDocument();
    CScore* score = doc ? doc->GetScore() : nullptr;
    if (!score || !m_context)
        return;
    m_context->BeginDraw(pDC, false, false);
    score->DrawPages(*m_context, m_cursor.get(), &clip);
    m_context->EndDraw();
}
