#pragma once
// CWnd: a window of the program, hosted by a Qt widget. Qt's input, focus, size, show and close events
// become WM_* messages that go through the application's pre-translation and the window's message map;
// window timers, capture, scrolling and invalidation behave as the program expects.
//
// Self-drawn windows (those created with Create/CreateEx) keep a backing image the size of their client
// area. Every drawing context of such a window draws into it, inside or outside WM_PAINT; after drawing
// outside WM_PAINT the context calls backingChanged(rect), and the widget's own painting only copies the
// image. So XOR feedback drawn twice leaves the window exactly as it was.

#include "platform/core/Color.h"
#include "platform/core/Geometry.h"
#include "platform/core/String.h"
#include "platform/msg/CmdTarget.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/WindowHandles.h"
#include "platform/wnd/WindowMessageMap.h"

#include <map>
#include <vector>

class QImage;
class QWidget;
class CFrameWnd;
struct CCreateContext;

struct PAINTSTRUCT
{
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

struct SCROLLINFO
{
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
typedef SCROLLINFO* LPSCROLLINFO;

#define RDW_INVALIDATE 0x0001
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOERASE 0x0020
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200

#define TME_LEAVE 0x00000002
#define TME_CANCEL 0x80000000
struct TRACKMOUSEEVENT
{
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
typedef TRACKMOUSEEVENT* LPTRACKMOUSEEVENT;
// Asks for WM_MOUSELEAVE once the mouse leaves the window.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track);
BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT track);

// The id of a frame's main view.
#define AFX_IDW_PANE_FIRST 0xE900

typedef int* LPINT;

namespace vl {
class WndHost;
}

class CWnd : public CCmdTarget, public vl::MessageTarget
{
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The program's window for a handle, or null.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd) { return FromHandle(hwnd); }
    // The window a widget (or its nearest ancestor) belongs to.
    static CWnd* fromWidget(const QWidget* widget);

    // Creation. The class name selects a registered window class (cursor, background, double clicks);
    // null or unknown means the default class.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                  const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Called when a control of a dialog template has been made again as this window (SubclassDlgItem,
    // DDX_Control), so that a derived control can set itself up as its own Create would.
    virtual void PreSubclassWindow() {}
    virtual BOOL DestroyWindow();
    // Called last, after the handle is gone; windows that own themselves delete themselves here.
    virtual void PostNcDestroy();

    // Messages.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // The default processing of the message being handled now.
    LRESULT Default();
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);

    // Tree.
    CWnd* GetParent() const { return m_pParent; }
    CWnd* GetOwner() const { return m_pOwner ? m_pOwner : m_pParent; }
    void SetOwner(CWnd* pOwner) { m_pOwner = pOwner; }
    CWnd* GetTopLevelParent() const;
    CFrameWnd* GetParentFrame() const;
    CFrameWnd* GetTopLevelFrame() const;
    const std::vector<CWnd*>& children() const { return m_children; }
    CWnd* GetDlgItem(int nID) const;
    // Takes over the dialog control nID made from the parent dialog's template (defined with dialogs).
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
    int GetDlgCtrlID() const { return static_cast<int>(m_nID); }
    int SetDlgCtrlID(int nID);
    DWORD GetStyle() const { return m_dwStyle; }
    DWORD GetExStyle() const { return m_dwExStyle; }

    // State and geometry. Client coordinates start at the top left of the client area.
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL IsWindowEnabled() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    // Limits the window to a region of its own coordinates (null: the whole window again). The window
    // owns the region from then on: the caller detaches it.
    int SetWindowRgn(HRGN hRgn, BOOL bRedraw);
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    void GetClientRect(LPRECT lpRect) const;
    void GetWindowRect(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    // Controls keep their text in their widget and override both.
    virtual void SetWindowText(LPCTSTR lpszString);
    virtual void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    void BringWindowToTop();
    void SetForegroundWindow();
    void SetActiveWindow();

    // Focus, capture, mouse.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    // The capture for the span of a mouse press: the press already holds the mouse for its window until
    // the release (the display server and Qt grab it implicitly), so only the window layer takes note; an
    // explicit grab would cost a round trip to the display server, or a warning where the platform has none.
    CWnd* SetCaptureForPress();
    static CWnd* GetCapture();
    void DragAcceptFiles(BOOL bAccept = TRUE);

    // Painting.
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void ValidateRect(LPCRECT lpRect);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, void* prgnUpdate = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE);
    // Takes the invalid area (ps->rcPaint, ps->fErase) and validates it. The caller puts its drawing
    // context's handle in ps->hdc first; it travels with WM_ERASEBKGND when the area is to be erased.
    HDC BeginPaint(LPPAINTSTRUCT ps);
    void EndPaint(LPPAINTSTRUCT ps);
    void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr, LPCRECT lpClipRect = nullptr);
    void SetRedraw(BOOL bRedraw = TRUE);

    // Scroll bars of WS_HSCROLL/WS_VSCROLL windows (SB_HORZ, SB_VERT); they send WM_HSCROLL/WM_VSCROLL and
    // move only when the window sets the new position.
    BOOL SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) const;
    int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
    int GetScrollPos(int nBar) const;
    void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
    void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const;
    void ShowScrollBar(UINT nBar, BOOL bShow = TRUE);
    int GetScrollLimit(int nBar) const;

    // Timers: WM_TIMER with the id every nElapse milliseconds until KillTimer.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse,
                      void (*lpfnTimer)(HWND, UINT, UINT_PTR, DWORD) = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // Modal loop: runs until EndModalLoop; posted messages keep reaching every window meanwhile.
    int RunModalLoop(DWORD dwFlags = 0);
    void EndModalLoop(int nResult);
    BOOL ContinueModal() const { return m_pModalLoop != nullptr; }

    // The backing image of a self-drawn window (null for frames and hosts of Qt widgets).
    QImage* backingImage();
    // Schedules the copy of `rect` (client coordinates) of the backing image to the screen.
    void backingChanged(const RECT& rect);
    QWidget* widget() const { return m_pWidget; }
    // Background colour of the window class (erasing fills with it).
    COLORREF backgroundColor() const { return m_background; }

    // Message handlers whose default processing derived classes call as the base behaviour.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnClose();
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSize(UINT nType, int cx, int cy);
    void OnTimer(UINT_PTR nIDEvent);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnRButtonDblClk(UINT nFlags, CPoint point);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnDropFiles(HDROP hDropInfo);

    // The message being handled (for Default).
    const MSG* currentMessage() const { return &m_current; }

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Frames and hosts of Qt widgets attach their own widget instead of a self-drawn one; `child` widgets of
    // windows with this one as parent are placed through placeChildWidget.
    BOOL attachWidget(QWidget* widget, CWnd* pParentWnd, UINT nID, DWORD dwStyle, DWORD dwExStyle,
                      LPCTSTR lpszWindowName, LPVOID lpParam);
    virtual void placeChildWidget(CWnd* child);
    // Keys reaching a window that is not self-drawn become key messages only where this says so (frames,
    // so that their accelerators work while no view has the focus).
    virtual bool translatesKeys() const { return false; }
    void setBackground(COLORREF color) { m_background = color; }

private:
    friend class vl::WndHost;
    void destroyTree(bool widgetGone);
    void hostDestroyed();
    // The capture moves to this window; Qt grabs the mouse for it when asked.
    CWnd* takeCapture(bool grab);

    QWidget* m_pWidget = nullptr;
    vl::WndHost* m_pHost = nullptr;
    CWnd* m_pParent = nullptr;
    CWnd* m_pOwner = nullptr;
    std::vector<CWnd*> m_children;
    UINT m_nID = 0;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    COLORREF m_background = RGB(255, 255, 255);
    UINT m_classStyle = CS_DBLCLKS;
    HCURSOR m_classCursor = nullptr;
    CString m_strText;
    MSG m_current{};
    std::map<UINT_PTR, int> m_timers;
    bool m_redraw = true;
    class QEventLoop* m_pModalLoop = nullptr;
    int m_nModalResult = 0;
    bool m_inDestroy = false;
    bool* m_pDeleted = nullptr;
};

// The window that has the keyboard focus / the mouse capture, as handles.
HWND GetFocus();
HWND GetCapture();
BOOL ReleaseCapture();
BOOL GetCursorPos(LPPOINT lpPoint);
