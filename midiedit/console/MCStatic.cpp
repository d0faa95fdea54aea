/*
 * Draws a one-line text field from a string, alignment, brush and font that the object keeps
 * itself. The setters change this state and then ask for a repaint once a window exists, so they
 * can also be called before Create. OnPaint is the only place that reads the state for drawing,
 * and a click goes to the parent as WM_COMMAND when the style has SS_NOTIFY.
 */
#include "midiedit/console/MCStatic.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"

IMPLEMENT_DYNAMIC(CMCStatic, CStatic)

BEGIN_MESSAGE_MAP(CMCStatic, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_SETFONT, OnSetFont)
END_MESSAGE_MAP()

CMCStatic::~CMCStatic()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CMCStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    m_text = lpszText ? lpszText : "";
    m_alignment = dwStyle & (SS_CENTER | SS_RIGHT);
    return CWnd::Create(nullptr, lpszText, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

void CMCStatic::SetWindowText(LPCTSTR lpszString)
{
    m_text = lpszString ? lpszString : "";
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CMCStatic::GetWindowText(CString& rString) const
{
    rString = m_text;
}

void CMCStatic::SetFieldBrush(CBrush* brush)
{
    m_brush = brush;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CMCStatic::SetAlignment(DWORD alignment)
{
    m_alignment = alignment;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

BOOL CMCStatic::OnEraseBkgnd(CDC*)
{
    // OnPaint fills the whole client area, so erasing first would only add flicker.
    return TRUE;
}

void CMCStatic::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (m_brush)
        dc.FillRect(&client, m_brush);
    else
        dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    if (m_font.GetSafeHandle())
        dc.SelectObject(&m_font);
    // SS_CENTER is 1 and SS_RIGHT is 2, so a value of 3 fails the first test and is drawn to the
    // right.
    const UINT align = m_alignment == SS_CENTER ? DT_CENTER : m_alignment & SS_RIGHT ? DT_RIGHT : DT_LEFT;
    CRect text = client;
    text.DeflateRect(2, 0);
    dc.DrawText(m_text, &text, align | DT_VCENTER | DT_SINGLELINE);
}

LRESULT CMCStatic::OnSetFont(WPARAM wParam, LPARAM lParam)
{
    // A copy: the giver may delete its font while the field still draws.
    m_font.DeleteObject();
    CFont given;
    LOGFONT lf{};
    if (given.Attach(reinterpret_cast<HGDIOBJ>(wParam)) && given.GetObject(sizeof lf, &lf))
        m_font.CreateFontIndirect(&lf);
    // The handle belongs to the sender; without Detach the local CFont would delete it on leaving.
    given.Detach();
    if (LOWORD(lParam))
        Invalidate(FALSE);
    return 0;
}

void CMCStatic::OnLButtonDown(UINT, CPoint)
{
    if (GetStyle() & SS_NOTIFY)
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), kClicked),
                                reinterpret_cast<LPARAM>(m_hWnd));
}
