/*
 * Runs a picture button with three states. Mouse messages change m_state through setState, which
 * invalidates the window so that OnPaint draws the matching picture. Windows reports the mouse
 * leaving only once per request, so OnSetCursor renews that request while the mouse moves over the
 * button.
 */
#include "app/TaskButton.h"

#include "app/TransparentBitmap.h"
#include "app/toolbars/VLToolBoxCtrl.h"
#include "platform/dlg/ControlStyles.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/Cursor.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"

BEGIN_MESSAGE_MAP(CTaskButton, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CTaskButton::~CTaskButton()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CTaskButton::Create(const RECT& rect, CWnd* parent, UINT id, const std::array<UINT, 3>& bitmaps)
{
    for (size_t i = 0; i < bitmaps.size(); ++i)
        m_loaded[i] = vl::loadToolBitmap(m_bitmaps[i], bitmaps[i]);
    if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent, id))
        return FALSE;
    Invalidate(FALSE);
    return TRUE;
}

void CTaskButton::setState(int state)
{
    m_state = state;
    Invalidate(FALSE);
}

BOOL CTaskButton::OnEraseBkgnd(CDC*)
{
    // Claims the background is erased: OnPaint fills the whole picture square itself, and a
    // separate erase would flicker.
    return TRUE;
}

void CTaskButton::OnPaint()
{
    CPaintDC dc(this);
    CDC memory;
    CBitmap picture;
    if (!memory.CreateCompatibleDC(&dc) || !picture.CreateCompatibleBitmap(&dc, kSize, kSize))
        return;
    CBitmap* old = memory.SelectObject(&picture);
    memory.FillSolidRect(0, 0, kSize, kSize, GetSysColor(COLOR_BTNFACE));
    const auto state = static_cast<size_t>(m_state);
    if (m_loaded[state])
        DrawTransparentBitmap(&memory, &m_bitmaps[state], 0, 0, kSize, kSize, RGB(255, 0, 255), 0, 0);
    dc.BitBlt(0, 0, kSize, kSize, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

void CTaskButton::OnMouseMove(UINT nFlags, CPoint)
{
    // Only the step out of normal tells the parent, so further moves over the button send no
    // repeats.
    if (m_state == kNormal)
        GetParent()->SendMessage(kHoverMessage, 0, static_cast<LPARAM>(GetDlgCtrlID()));
    setState((nFlags & MK_LBUTTON) ? kPressed : kHot);
}

void CTaskButton::OnMouseLeave()
{
    if (m_state == kHot)
        GetParent()->SendMessage(kHoverMessage, 1, static_cast<LPARAM>(GetDlgCtrlID()));
    setState(kNormal);
}

void CTaskButton::OnLButtonDown(UINT, CPoint)
{
    setState(kPressed);
}

void CTaskButton::OnLButtonUp(UINT, CPoint)
{
    setState(kHot);
    // Posted, not sent: this handler returns before the parent acts on the click and perhaps
    // closes the window that holds the button.
    GetParent()->PostMessage(WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

BOOL CTaskButton::OnSetCursor(CWnd*, UINT, UINT)
{
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetSafeHwnd(), 0};
    TrackMouseEvent(&track);
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}
