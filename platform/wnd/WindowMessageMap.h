/*
 * Builds message-map entries that turn a raw window message into a typed handler call. Each entry
 * holds a captureless lambda; CWnd::OnWndMsg looks the entry up by message number and calls that
 * lambda with the packed wParam and lParam. The lambda unpacks them, calls the handler on
 * VL_SELF(t) and returns the message result: the handler's own value where the sender uses it,
 * otherwise 0. An entry replaces the default treatment of its message, so a handler that still
 * wants it must call the CWnd version or Default().
 */
#pragma once
// Message-map entries for window messages, each calling its handler with the unpacked parameters.
// Handlers keep the usual names and signatures (OnLButtonDown(UINT nFlags, CPoint point), ...).
// WM_ERASEBKGND's wParam carries the address of the drawing context (our HDCs are CDC addresses).

#include "platform/msg/CmdTarget.h"

// Only pointers to these classes are converted here, so declarations are enough. CWnd must be
// complete wherever a map uses an entry that calls CWnd::FromHandle.
class CDC;
class CScrollBar;

// clang-format off
#define VL_WM_ENTRY(message, body)                                                                           \
    {static_cast<UINT>(message), 0, 0, 0, [](CCmdTarget* t, const vl::MsgCall& c) -> LRESULT { body }},
// A scroll message's lParam is the handle of the control that sent it (null for a window's own bars).
#define VL_WM_SCROLLBAR(l) reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(l)))
// The cast through SHORT keeps the sign, since a point can lie left of or above the origin. An
// lParam of 0x0014FFFB gives (-5, 20); without the cast x would be 65531.
#define VL_WM_POINT(l)                                                                                       \
    CPoint(static_cast<int>(static_cast<SHORT>(LOWORD(l))), static_cast<int>(static_cast<SHORT>(HIWORD(l))))

// A result of -1 makes attachWidget destroy the window again and report failure. The structure
// belongs to the creating call, so the handler must not keep the pointer.
#define ON_WM_CREATE()                                                                                       \
    VL_WM_ENTRY(WM_CREATE, return VL_SELF(t)->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c.lParam));)
// The message carries no parameters, hence the void cast of c. destroyTree sends it before it
// destroys the children, so the handler can still reach them.
#define ON_WM_DESTROY() VL_WM_ENTRY(WM_DESTROY, (void)c; VL_SELF(t)->OnDestroy(); return 0;)
// The window stays open unless the handler destroys it or calls CWnd::OnClose.
#define ON_WM_CLOSE() VL_WM_ENTRY(WM_CLOSE, (void)c; VL_SELF(t)->OnClose(); return 0;)
// The handler has to go through BeginPaint, which is what empties the invalid region.
#define ON_WM_PAINT() VL_WM_ENTRY(WM_PAINT, (void)c; VL_SELF(t)->OnPaint(); return 0;)
// The result goes back to BeginPaint: nonzero means the background is done and fErase becomes
// FALSE.
#define ON_WM_ERASEBKGND()                                                                                   \
    VL_WM_ENTRY(WM_ERASEBKGND, return VL_SELF(t)->OnEraseBkgnd(reinterpret_cast<CDC*>(c.wParam));)
// Only static controls ask; a null brush leaves them as they are.
#define ON_WM_CTLCOLOR()                                                                                     \
    VL_WM_ENTRY(WM_CTLCOLORSTATIC,                                                                           \
                return reinterpret_cast<LRESULT>(VL_SELF(t)->OnCtlColor(                                     \
                    reinterpret_cast<CDC*>(c.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)),   \
                    CTLCOLOR_STATIC));)
// The low word is the client width and the high word the height.
#define ON_WM_SIZE()                                                                                         \
    VL_WM_ENTRY(WM_SIZE, VL_SELF(t)->OnSize(static_cast<UINT>(c.wParam), static_cast<SHORT>(LOWORD(c.lParam)),  \
                                            static_cast<SHORT>(HIWORD(c.lParam)));                          \
                return 0;)
// The words are signed, because a window may stand left of or above its origin: a low word of
// 0xFFF6 is x = -10.
#define ON_WM_MOVE()                                                                                         \
    VL_WM_ENTRY(WM_MOVE, VL_SELF(t)->OnMove(static_cast<SHORT>(LOWORD(c.lParam)), static_cast<SHORT>(HIWORD(c.lParam))); \
                return 0;)
#define ON_WM_SHOWWINDOW()                                                                                   \
    VL_WM_ENTRY(WM_SHOWWINDOW, VL_SELF(t)->OnShowWindow(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam)); \
                return 0;)
// Only the timer id is handed over. A callback given to SetTimer travels in lParam and runs when
// the handler calls Default().
#define ON_WM_TIMER() VL_WM_ENTRY(WM_TIMER, VL_SELF(t)->OnTimer(static_cast<UINT_PTR>(c.wParam)); return 0;)

// Shared form for the button and move messages: wParam holds the key and button flags, lParam the
// point. The fn argument is the bare handler name.
#define VL_ON_MOUSE(message, fn)                                                                             \
    VL_WM_ENTRY(message, VL_SELF(t)->fn(static_cast<UINT>(c.wParam), VL_WM_POINT(c.lParam)); return 0;)
#define ON_WM_MOUSEMOVE() VL_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() VL_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() VL_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() VL_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() VL_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() VL_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() VL_ON_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() VL_ON_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() VL_ON_MOUSE(WM_MBUTTONUP, OnMButtonUp)
// The wheel step is the signed high word of wParam: 0xFF880000 gives -120, one notch towards the
// user. The point is in screen coordinates, unlike that of the other mouse messages.
#define ON_WM_MOUSEWHEEL()                                                                                   \
    VL_WM_ENTRY(WM_MOUSEWHEEL, return VL_SELF(t)->OnMouseWheel(GET_KEYSTATE_WPARAM(c.wParam),                \
                                                               GET_WHEEL_DELTA_WPARAM(c.wParam),             \
                                                               VL_WM_POINT(c.lParam));)
#define ON_WM_MOUSELEAVE() VL_WM_ENTRY(WM_MOUSELEAVE, (void)c; VL_SELF(t)->OnMouseLeave(); return 0;)

// Splits lParam into the repeat count (low word) and the scan code with its flags (high word):
// 0x001E0001 gives count 1 and flags 0x1E.
#define VL_ON_KEY(message, fn)                                                                               \
    VL_WM_ENTRY(message, VL_SELF(t)->fn(static_cast<UINT>(c.wParam), static_cast<UINT>(LOWORD(c.lParam)),   \
                                        static_cast<UINT>(HIWORD(c.lParam)));                                \
                return 0;)
#define ON_WM_KEYDOWN() VL_ON_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() VL_ON_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() VL_ON_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() VL_ON_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() VL_ON_KEY(WM_SYSKEYUP, OnSysKeyUp)

// The low word of lParam is the hit-test code, the high word the mouse message. Returning TRUE to
// a child that asked its parent stops the child from setting its class cursor.
#define ON_WM_SETCURSOR()                                                                                    \
    VL_WM_ENTRY(WM_SETCURSOR, return VL_SELF(t)->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)), \
                                                             LOWORD(c.lParam), HIWORD(c.lParam));)
// The window passed is the one losing the focus; it is null when the handle belongs to no CWnd.
#define ON_WM_SETFOCUS()                                                                                     \
    VL_WM_ENTRY(WM_SETFOCUS, VL_SELF(t)->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))); return 0;)
// Here wParam names the window that gains the focus.
#define ON_WM_KILLFOCUS()                                                                                    \
    VL_WM_ENTRY(WM_KILLFOCUS, VL_SELF(t)->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam))); return 0;)
// The window passed is the new owner; after ReleaseCapture it is null.
#define ON_WM_CAPTURECHANGED()                                                                               \
    VL_WM_ENTRY(WM_CAPTURECHANGED, VL_SELF(t)->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam))); \
                return 0;)
// The position is only 16 bits wide, so 70000 arrives as 4464. A window with a longer range should
// read the position with GetScrollInfo.
#define ON_WM_HSCROLL()                                                                                      \
    VL_WM_ENTRY(WM_HSCROLL, VL_SELF(t)->OnHScroll(LOWORD(c.wParam), HIWORD(c.wParam),                        \
                                                  VL_WM_SCROLLBAR(c.lParam));                  \
                return 0;)
#define ON_WM_VSCROLL()                                                                                      \
    VL_WM_ENTRY(WM_VSCROLL, VL_SELF(t)->OnVScroll(LOWORD(c.wParam), HIWORD(c.wParam),                        \
                                                  VL_WM_SCROLLBAR(c.lParam));                  \
                return 0;)
// The low word of wParam is the activation state and the high word is nonzero for a minimized
// window.
#define ON_WM_ACTIVATE()                                                                                     \
    VL_WM_ENTRY(WM_ACTIVATE, VL_SELF(t)->OnActivate(LOWORD(c.wParam),                                        \
                                                    CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)),      \
                                                    HIWORD(c.wParam) != 0);                                  \
                return 0;)
// Both the window coming up and the one going down can receive this message, so the first argument
// tells the handler whether it is the activated one.
#define ON_WM_MDIACTIVATE()                                                                                  \
    VL_WM_ENTRY(WM_MDIACTIVATE, {                                                                            \
        CWnd* activated = CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam));                                \
        CWnd* deactivated = CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam));                              \
        VL_SELF(t)->OnMDIActivate(activated == static_cast<CWnd*>(VL_SELF(t)), activated, deactivated);      \
        return 0;                                                                                            \
    })
#define ON_WM_DROPFILES()                                                                                    \
    VL_WM_ENTRY(WM_DROPFILES, VL_SELF(t)->OnDropFiles(reinterpret_cast<HDROP>(c.wParam)); return 0;)
// The point is in screen coordinates. A menu asked for by keyboard has an lParam of -1, which
// unpacks to (-1, -1).
#define ON_WM_CONTEXTMENU()                                                                                  \
    VL_WM_ENTRY(WM_CONTEXTMENU, VL_SELF(t)->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)), \
                                                         VL_WM_POINT(c.lParam));                             \
                return 0;)
#define ON_WM_SYSCOMMAND()                                                                                   \
    VL_WM_ENTRY(WM_SYSCOMMAND, VL_SELF(t)->OnSysCommand(static_cast<UINT>(c.wParam), c.lParam); return 0;)
// clang-format on
