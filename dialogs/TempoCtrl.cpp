/*
 * Paints a metronome mark from three stored values. SetTempo stores them and invalidates; OnPaint
 * then goes through Draw, either into a bitmap or, if that cannot be made, straight to the window.
 * Because OnEraseBkgnd returns FALSE, the paint structure's fErase stays set, and OnPaint passes
 * it to Draw as the order to fill the background.
 */
#include "dialogs/TempoCtrl.h"

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"
#include "render/ScoreFontSet.h"

IMPLEMENT_DYNAMIC(CTempoCtrl, CStatic)

BEGIN_MESSAGE_MAP(CTempoCtrl, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

// The font set's staff space for the dialog's mark.
constexpr int kMarkScale = 12;
constexpr int kMarkLeft = 10;
constexpr int kMarkBaselineAboveBottom = 20;

} // namespace

CTempoCtrl::~CTempoCtrl()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CTempoCtrl::Create(const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, pParentWnd, nID);
}

void CTempoCtrl::SetTempo(int beat, int dots, int tempo)
{
    m_beat = beat;
    m_dots = dots;
    m_tempo = tempo;
    // Values set before the window exists are only kept; the first paint shows them.
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

BOOL CTempoCtrl::OnEraseBkgnd(CDC*)
{
    // The paint fills the background itself, off-screen.
    return FALSE;
}

void CTempoCtrl::Draw(CDC& dc, const CRect& area, bool erase) const
{
    if (erase)
        dc.FillSolidRect(&area, GetSysColor(COLOR_WINDOW));
    // The fonts die with this call: the DC gets its own state back before they go.
    const int saved = dc.SaveDC();
    CScoreFontSet fonts;
    fonts.Attach(&dc, kMarkScale);
    fonts.DrawMetronomeMark(area.left + kMarkLeft, area.bottom - kMarkBaselineAboveBottom, m_beat, m_dots,
                            m_tempo);
    dc.RestoreDC(saved);
}

void CTempoCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect area;
    GetClientRect(&area);
    // Leaves a one-pixel edge of the client area undrawn.
    area.DeflateRect(1, 1);
    if (area.IsRectEmpty())
        return;
    const bool erase = dc.m_ps.fErase != FALSE;
    CDC memDC;
    CBitmap bitmap;
    if (!memDC.CreateCompatibleDC(&dc) || !bitmap.CreateCompatibleBitmap(&dc, area.Width(), area.Height())) {
        Draw(dc, area, erase);
        return;
    }
    CBitmap* old = memDC.SelectObject(&bitmap);
    // A new bitmap has undefined pixels. Without a fill, the present screen content must be copied
    // in first, or the final copy would show garbage around the mark.
    if (!erase)
        memDC.BitBlt(0, 0, area.Width(), area.Height(), &dc, area.left, area.top, SRCCOPY);
    Draw(memDC, CRect(0, 0, area.Width(), area.Height()), erase);
    dc.BitBlt(area.left, area.top, area.Width(), area.Height(), &memDC, 0, 0, SRCCOPY);
    // GDI cannot delete a bitmap still selected into a DC, so the old one goes back before both
    // are destroyed.
    memDC.SelectObject(old);
}
