/*
 * Paints a child window as one solid colour, with an optional black outline and white caption; the
 * setters store the new look and request a repaint once the window exists.
 */
#include "dialogs/PreferencesSwatch.h"

#include "platform/gdi/WindowDC.h"
#include "platform/wnd/WindowMessageMap.h"

BEGIN_MESSAGE_MAP(CPreferencesSwatch, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {
const CPoint kCaptionOrigin(9, 8);
} // namespace

BOOL CPreferencesSwatch::Create(const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Created without WS_VISIBLE, so it stays hidden until shown.
    return CWnd::Create(nullptr, "", WS_CHILD, rect, pParentWnd, nID);
}

void CPreferencesSwatch::SetColour(COLORREF colour, bool outline)
{
    m_colour = colour;
    m_outline = outline;
    // No background erase is needed, since OnPaint fills the whole client area.
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CPreferencesSwatch::SetCaption(const CString& caption)
{
    m_caption = caption;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CPreferencesSwatch::OnPaint()
{
    CPaintDC dc(this);
    CRect area;
    GetClientRect(&area);
    if (m_outline) {
        dc.FillSolidRect(&area, RGB(0, 0, 0));
        // Leaves one pixel of black on each side.
        area.DeflateRect(1, 1);
    }
    dc.FillSolidRect(&area, m_colour);
    if (!m_caption.IsEmpty()) {
        dc.SetBkColor(m_colour);
        dc.SetTextColor(RGB(255, 255, 255));
        dc.TextOut(kCaptionOrigin.x, kCaptionOrigin.y, m_caption);
    }
}
