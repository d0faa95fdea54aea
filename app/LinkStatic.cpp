/*
 * Replaces a dialog's placeholder control with a self-drawn link that opens an address when
 * clicked. SubclassDlgItem builds the window from the placeholder's rectangle and text; the
 * painting handlers then draw it, and the mouse handlers share m_pressed to pair a press with its
 * release. Target is worked out at the click, so a later SetAddress or text change takes effect.
 */
#include "app/LinkStatic.h"

#include "platform/dlg/Dialog.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/WindowDC.h"
#include "platform/shell/Shell.h"
#include "platform/wnd/Cursor.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"

#include <cstring>

BEGIN_MESSAGE_MAP(CLinkStatic, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CLinkStatic::~CLinkStatic()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CLinkStatic::SubclassDlgItem(UINT nID, CDialog* dialog)
{
    // A null dialog, an unknown id or a link that already has a window fails here, before the
    // placeholder is touched.
    CWnd* old = dialog ? dialog->GetDlgItem(static_cast<int>(nID)) : nullptr;
    if (!old || GetSafeHwnd())
        return FALSE;
    CRect rect;
    old->GetWindowRect(&rect);
    dialog->ScreenToClient(&rect);
    CString text;
    old->GetWindowText(text);
    old->DestroyWindow();
    // Drawn by itself, so that the text is underlined and the clicks come here.
    if (!CWnd::Create(nullptr, text, WS_CHILD | WS_VISIBLE, rect, dialog, nID))
        return FALSE;
    Invalidate(FALSE);
    return TRUE;
}

CString CLinkStatic::Target() const
{
    if (!m_address.IsEmpty())
        return m_address;
    CString text;
    GetWindowText(text);
    return std::strchr(text.c_str(), '@') ? CString("mailto:") + text : text;
}

BOOL CLinkStatic::OnEraseBkgnd(CDC*)
{
    // OnPaint fills the whole client area itself, so a separate erase would only flicker.
    return TRUE;
}

void CLinkStatic::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    LOGFONT lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    lf.lfUnderline = TRUE;
    std::strncpy(lf.lfFaceName, "Sans Serif", LF_FACESIZE - 1);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    dc.SetTextColor(RGB(0, 0, 255));
    dc.SetBkMode(TRANSPARENT);
    CString text;
    GetWindowText(text);
    dc.DrawText(text, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(old);
}

BOOL CLinkStatic::OnSetCursor(CWnd*, UINT, UINT)
{
    HCURSOR hand = vl::loadCursorResource(kHandCursor);
    ::SetCursor(hand ? hand : ::LoadCursor(nullptr, IDC_HAND));
    return TRUE;
}

void CLinkStatic::OnLButtonDown(UINT, CPoint)
{
    // With the mouse captured, a release outside the link still arrives here and clears the press
    // without opening anything.
    SetCapture();
    m_pressed = true;
}

void CLinkStatic::OnLButtonUp(UINT, CPoint point)
{
    if (!m_pressed)
        return;
    ReleaseCapture();
    m_pressed = false;
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point))
        ShellExecute(GetSafeHwnd(), "open", Target(), nullptr, nullptr, SW_SHOWNORMAL);
}
