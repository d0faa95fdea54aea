/*
 * Implements windows with Win32 behaviour on top of Qt widgets. Creation registers a handle, ties
 * the CWnd to its widget and a host object, then sends WM_CREATE; destruction undoes this in a
 * fixed order in destroyTree, whichever side goes first. A message enters at handleMessage, passes
 * through WindowProc and OnWndMsg to a message-map handler, and falls to DefWindowProc if none
 * takes it. A self-drawn window paints into an image kept by its host, which also collects the
 * invalid region until BeginPaint takes it. The widget-to-window map and the capture owner are
 * shared by all windows.
 */
#include "platform/wnd/Wnd.h"

#include "platform/gdi/GdiData.h"
#include "platform/wnd/Cursor.h"
#include "platform/wnd/HitTest.h"
#include "platform/wnd/Icon.h"
#include "platform/wnd/MessagePump.h"
#include "platform/wnd/WindowClass.h"
#include "platform/wnd/WndHost.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <unordered_map>

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace {

// Filled by attachWidget and emptied by destroyTree or hostDestroyed, so no entry outlasts the tie
// between widget and window.
std::unordered_map<const QWidget*, CWnd*> g_byWidget;
// The window that owns the mouse, or null. destroyTree releases it first, so it does not point to
// a destroyed window.
CWnd* g_capture = nullptr;

// A RECT excludes its right and bottom edges while QRect's corner points are inclusive. {10, 20,
// 30, 50} becomes the corners (10, 20) and (29, 49), which is 20 by 30.
QRect toQRect(const RECT& r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}
// Adds the width to the left edge because QRect::right() is one less than the RECT edge: left 10
// and width 20 give right 30.
CRect toCRect(const QRect& r)
{
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

// Walks up from the widget to the nearest one tied to a CWnd, since focus or a click may be in an
// inner Qt widget that has no window of its own. Null when no ancestor has one.
CWnd* wndForWidget(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        auto it = g_byWidget.find(w);
        if (it != g_byWidget.end())
            return it->second;
    }
    return nullptr;
}

// The form in which DefWindowProc calls a timer callback that SetTimer packed into the lParam of
// WM_TIMER.
typedef void (*TimerProc)(HWND, UINT, UINT_PTR, DWORD);

} // namespace

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // By now the derived parts are gone, so virtual calls made during this teardown reach only
    // CWnd's versions. A class that needs its own WM_DESTROY handling must destroy the window
    // earlier.
    if (m_hWnd || m_pWidget)
        destroyTree(false);
    // Tells a handleMessage call still running for this window that it must not touch the object
    // again.
    if (m_pDeleted)
        *m_pDeleted = true;
}

CWnd* CWnd::fromWidget(const QWidget* widget)
{
    return wndForWidget(widget);
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    // Gives null for an unknown handle and also for a handle whose target is not a CWnd.
    return dynamic_cast<CWnd*>(vl::windowTarget(hwnd));
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // One object holds one window at a time; a second creation is refused until the first is
    // destroyed.
    if (m_hWnd)
        return FALSE;
    // The fields follow the Win32 order, in which height comes before width and y before x.
    CREATESTRUCT cs{lpParam,
                    nullptr,
                    nullptr,
                    pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    rect.bottom - rect.top,
                    rect.right - rect.left,
                    rect.top,
                    rect.left,
                    static_cast<LONG>(dwStyle),
                    lpszWindowName,
                    lpszClassName,
                    dwExStyle};
    // The hook may change the structure, so everything below reads class, style, place and name
    // from cs and not from the arguments.
    if (!PreCreateWindow(cs))
        return FALSE;
    const vl::WindowClassInfo info = vl::windowClassInfo(cs.lpszClass);
    m_classStyle = info.style;
    m_classCursor = info.cursor;
    m_background = info.background;
    const DWORD style = static_cast<DWORD>(cs.style);
    // A child needs both the style and a parent that has a widget. With a parent but without
    // WS_CHILD the window is owned: it keeps its Qt parent but stands on the desktop by itself.
    const bool child = (style & WS_CHILD) && pParentWnd && pParentWnd->m_pWidget;
    auto* w = new vl::WndWidget(pParentWnd ? pParentWnd->m_pWidget : nullptr);
    if (!child && pParentWnd)
        w->setWindowFlag(Qt::Window);
    vl::setWindowIcon(w, info.icon);
    // Negative sizes are raised to 0.
    w->setGeometry(cs.x, cs.y, std::max(cs.cx, 0), std::max(cs.cy, 0));
    return attachWidget(w, pParentWnd, nID, style, cs.dwExStyle, cs.lpszName, &cs);
}

// Ties a ready widget to this object; CreateEx ends here with a WndWidget, other widget types stay
// drawn by Qt. It takes over the widget and deletes it if no handle can be registered. For a
// WndWidget a non-null lpParam must point to a CREATESTRUCT.
BOOL CWnd::attachWidget(QWidget* widget, CWnd* pParentWnd, UINT nID, DWORD dwStyle, DWORD dwExStyle,
                        LPCTSTR lpszWindowName, LPVOID lpParam)
{
    vl::ensureMessagePump();
    m_hWnd = vl::registerWindow(this);
    if (!m_hWnd) {
        delete widget;
        return FALSE;
    }
    m_pWidget = widget;
    m_pParent = pParentWnd;
    if (pParentWnd)
        pParentWnd->m_children.push_back(this);
    m_nID = nID;
    m_dwStyle = dwStyle;
    m_dwExStyle = dwExStyle;
    // The map, the host and the members have to be in place before WM_CREATE, because its handler
    // may already use the window or create children.
    g_byWidget[widget] = this;
    auto* self = dynamic_cast<vl::WndWidget*>(widget);
    // The third argument records whether the window draws itself. Painting, erasing and scrolling
    // later depend on it.
    m_pHost = new vl::WndHost(this, widget, self != nullptr, m_classStyle, m_classCursor);
    if (self) {
        self->host = m_pHost;
        const QRect client = m_pHost->clientRect();
        // The image starts in the background colour, so nothing undefined shows before the first
        // paint.
        m_pHost->image() = QImage(client.size(), QImage::Format_RGB32);
        m_pHost->image().fill(
            QColor(GetRValue(m_background), GetGValue(m_background), GetBValue(m_background)));
        if (dwStyle & WS_HSCROLL)
            m_pHost->showScrollBar(SB_HORZ, true);
        if (dwStyle & WS_VSCROLL)
            m_pHost->showScrollBar(SB_VERT, true);
    }
    if (lpszWindowName)
        SetWindowText(lpszWindowName);
    if (dwExStyle & WS_EX_ACCEPTFILES)
        widget->setAcceptDrops(true);
    if (dwStyle & WS_DISABLED)
        widget->setEnabled(false);
    CREATESTRUCT fallback{lpParam,
                          nullptr,
                          nullptr,
                          pParentWnd ? pParentWnd->m_hWnd : nullptr,
                          widget->height(),
                          widget->width(),
                          widget->y(),
                          widget->x(),
                          static_cast<LONG>(dwStyle),
                          lpszWindowName,
                          nullptr,
                          dwExStyle};
    // A WndWidget's handler gets the structure CreateEx filled in, including the caller's own
    // parameter. Other widgets get one built from their present geometry.
    auto* cs =
        dynamic_cast<vl::WndWidget*>(widget) && lpParam ? static_cast<LPCREATESTRUCT>(lpParam) : &fallback;
    if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    // The create handler may have returned success after destroying the window, which clears the
    // handle.
    if (!m_hWnd)
        return FALSE;
    // Placing and showing come after WM_CREATE, so the window appears only once its handler has
    // set it up.
    if (pParentWnd)
        pParentWnd->placeChildWidget(this);
    if (dwStyle & WS_VISIBLE)
        widget->show();
    return TRUE;
}

// Called on the parent for each new child before it is shown; here the child stays where its
// creation put it.
void CWnd::placeChildWidget(CWnd*) {}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    destroyTree(false);
    return TRUE;
}

// Entered when Qt deletes the widget first. The pointers are cleared before destroyTree runs, so
// the teardown does not reach into the dying widget.
void CWnd::hostDestroyed()
{
    m_pHost = nullptr;
    g_byWidget.erase(m_pWidget);
    m_pWidget = nullptr;
    if (m_hWnd)
        destroyTree(true);
}

// The single teardown path for DestroyWindow, the destructor and a vanished widget. WM_DESTROY
// goes out while handle, widget and children still exist; children follow, then timers, modal loop
// and the links to parent and Qt.
void CWnd::destroyTree(bool widgetGone)
{
    // Handlers called below may ask for destruction again, for instance with DestroyWindow in
    // WM_DESTROY; the inner call then does nothing.
    if (m_inDestroy)
        return;
    m_inDestroy = true;
    if (g_capture == this)
        ReleaseCapture();
    if (m_hWnd)
        SendMessage(WM_DESTROY);
    // Works on a copy because each child removes itself from m_children while it is destroyed.
    const std::vector<CWnd*> children = m_children;
    for (CWnd* child : children)
        child->DestroyWindow();
    if (m_pHost)
        for (const auto& [id, qtId] : m_timers)
            m_pHost->stopWindowTimer(qtId);
    m_timers.clear();
    // Lets RunModalLoop return when its window is destroyed without EndModalLoop.
    if (m_pModalLoop)
        m_pModalLoop->exit();
    if (m_pParent) {
        auto& siblings = m_pParent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // Cuts the host off before the widget goes, as the widget itself lives on until deleteLater
    // takes effect.
    if (m_pHost)
        m_pHost->detach();
    if (m_pWidget) {
        g_byWidget.erase(m_pWidget);
        if (!widgetGone) {
            // Out of its parent at once (an MDI area forgets the sub-window), deleted when Qt is ready.
            m_pWidget->hide();
            if (m_pWidget->parentWidget())
                m_pWidget->setParent(nullptr);
            m_pWidget->deleteLater();
        }
    }
    m_pWidget = nullptr;
    m_pHost = nullptr;
    const HWND hwnd = m_hWnd;
    // Goes straight to WindowProc as the last message. The handle is still registered at this
    // point and is given up right after.
    if (hwnd)
        WindowProc(WM_NCDESTROY, 0, 0);
    vl::unregisterWindow(hwnd);
    m_hWnd = nullptr;
    m_pParent = nullptr;
    m_inDestroy = false;
    // Has to stay the last step, since an override may delete the object. It is skipped for an
    // object that never had a handle.
    if (hwnd)
        PostNcDestroy();
}

void CWnd::PostNcDestroy() {}

// ---- messages

LRESULT CWnd::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Default() resends m_current, so it must describe the message being handled. A handler that
    // sends this window another message overwrites it for a while; saving and restoring gives the
    // outer handler its own parameters back.
    const MSG saved = m_current;
    m_current = MSG{m_hWnd, message, wParam, lParam, GetMessageTime(), vl::lastCursorPos()};
    // The handler may destroy and delete this window (WM_CLOSE); then nothing of it may be touched.
    bool deleted = false;
    // Calls can nest on one window, each with a flag on its own stack. The innermost flag is the
    // one the destructor sets, and it is passed outward so that every waiting call learns of the
    // deletion.
    bool* outer = m_pDeleted;
    m_pDeleted = &deleted;
    const LRESULT result = WindowProc(message, wParam, lParam);
    if (deleted) {
        if (outer)
            *outer = true;
        return result;
    }
    m_pDeleted = outer;
    m_current = saved;
    return result;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A handler counts as having dealt with the message even if its result is 0; only an unhandled
    // one reaches DefWindowProc.
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT result = 0;
    BOOL handled = FALSE;
    // Commands and notifications are routed by control id and code through OnCmdMsg; other
    // messages are looked up by number alone.
    if (message == WM_COMMAND) {
        handled = OnCommand(wParam, lParam);
        result = handled ? 1 : 0;
    } else if (message == WM_NOTIFY)
        handled = OnNotify(wParam, lParam, &result);
    else if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message)) {
        result = e->pfn(this, vl::MsgCall{message, wParam, lParam, 0, nullptr});
        handled = TRUE;
    }
    if (pResult)
        *pResult = result;
    return handled;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word is the command or control id. The high word is 0 for a menu, 1 for an
    // accelerator, or a control's notification code, in which case lParam is normally the
    // control's handle.
    const UINT nID = LOWORD(wParam);
    const int nCode = HIWORD(wParam);
    // A menu or accelerator command whose update handler disables it does nothing.
    if (lParam == 0 && (nCode == 0 || nCode == 1)) {
        CCmdUI state;
        state.m_nID = nID;
        // Asks the update handler first. TRUE for a disabled command marks it as handled, so the
        // search for a handler ends here.
        if (OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr) && !state.m_bEnabled)
            return TRUE;
        // CN_COMMAND replaces the code, so that an accelerator (code 1) reaches the same handler
        // as the menu item.
        return OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr)
        return FALSE;
    // Gives the handler somewhere to write its result when the caller wants none.
    LRESULT ignored = 0;
    AFX_NOTIFY notify{pResult ? pResult : &ignored, hdr};
    // WM_NOTIFY in the high word keeps these codes apart from command codes: code -2 is sent as
    // 0x004EFFFE.
    return OnCmdMsg(static_cast<UINT>(hdr->idFrom), static_cast<int>(MAKELONG(LOWORD(hdr->code), WM_NOTIFY)),
                    &notify, nullptr);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_PAINT: {
        // Even without a paint handler the invalid region must be taken and the background erased,
        // which BeginPaint does.
        PAINTSTRUCT ps{};
        BeginPaint(&ps);
        EndPaint(&ps);
        return 0;
    }
    case WM_ERASEBKGND:
        if (m_pHost && m_pHost->selfDrawn()) {
            QPainter p(&m_pHost->image());
            // Fills only the region BeginPaint took, so valid parts of the image keep their
            // drawing.
            p.setClipRegion(m_pHost->paintRegion());
            p.fillRect(m_pHost->image().rect(),
                       QColor(GetRValue(m_background), GetGValue(m_background), GetBValue(m_background)));
            return 1;
        }
        return 0;
    case WM_NCHITTEST:
        return vl::defaultHitTest(this, lParam);
    case WM_SETCURSOR:
        // The parent is asked first and can settle the cursor for its children; the class cursor
        // applies only in the client area.
        if (m_pParent && (m_dwStyle & WS_CHILD) && m_pParent->SendMessage(WM_SETCURSOR, wParam, lParam))
            return TRUE;
        if (m_classCursor && LOWORD(lParam) == HTCLIENT)
            ::SetCursor(m_classCursor);
        return FALSE;
    case WM_MOUSEWHEEL:
    case WM_CONTEXTMENU:
        // A child passes the message on to its parent, and so on up, until a window handles it or
        // one without WS_CHILD is reached.
        if (m_pParent && (m_dwStyle & WS_CHILD))
            return m_pParent->SendMessage(message, wParam, lParam);
        return 0;
    case WM_TIMER:
        // A nonzero lParam is the callback given to SetTimer.
        if (lParam)
            reinterpret_cast<TimerProc>(lParam)(m_hWnd, WM_TIMER, static_cast<UINT_PTR>(wParam),
                                                GetMessageTime());
        return 0;
    default:
        return 0;
    }
}

LRESULT CWnd::Default()
{
    // Uses the parameters as they arrived; values a handler changed in its own arguments are not
    // seen here.
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep)
{
    // A handler may create or destroy children, which would upset a walk over m_children itself.
    const std::vector<CWnd*> children = m_children;
    for (CWnd* child : children) {
        if (!IsWindow(child->m_hWnd))
            continue;
        child->SendMessage(message, wParam, lParam);
        // The message just sent may have destroyed the child, so its handle is tested again before
        // going deeper.
        if (bDeep && IsWindow(child->m_hWnd))
            child->SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}

// ---- tree

CWnd* CWnd::GetTopLevelParent() const
{
    const CWnd* w = this;
    // Stops at the first window without WS_CHILD, so an owned popup is its own top level even
    // though it has a parent.
    while (w->m_pParent && (w->m_dwStyle & WS_CHILD))
        w = w->m_pParent;
    return const_cast<CWnd*>(w);
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    // With duplicate ids the child created first wins.
    for (CWnd* child : m_children)
        if (child->GetDlgCtrlID() == nID)
            return child;
    return nullptr;
}

CWnd* CWnd::GetDescendantWindow(int nID, BOOL) const
{
    // Direct children come before deeper ones, so a near control is not hidden by one with the
    // same id inside a sibling.
    if (CWnd* direct = GetDlgItem(nID))
        return direct;
    for (CWnd* child : m_children)
        if (CWnd* found = child->GetDescendantWindow(nID))
            return found;
    return nullptr;
}

int CWnd::SetDlgCtrlID(int nID)
{
    const int old = static_cast<int>(m_nID);
    m_nID = static_cast<UINT>(nID);
    return old;
}

// ---- state and geometry

BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (!m_pWidget)
        return FALSE;
    // Read before the change, because the result tells whether the window was visible earlier.
    const BOOL wasVisible = m_pWidget->isVisible();
    switch (nCmdShow) {
    case SW_HIDE:
        m_pWidget->hide();
        break;
    case SW_SHOWMAXIMIZED:
        m_pWidget->showMaximized();
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        m_pWidget->showMinimized();
        break;
    case SW_RESTORE:
        m_pWidget->showNormal();
        break;
    default:
        m_pWidget->show();
        break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    return m_pWidget && m_pWidget->isVisible();
}
BOOL CWnd::IsWindowEnabled() const
{
    return m_pWidget && m_pWidget->isEnabled();
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    if (!m_pWidget)
        return FALSE;
    // The state changes when the old "disabled" equals the new "enabled": disabled and TRUE (1 ==
    // 1), or enabled and FALSE (0 == 0). WM_ENABLE is sent only then.
    const BOOL wasDisabled = !m_pWidget->isEnabled();
    m_pWidget->setEnabled(bEnable);
    // As on the desktop the window hears of a change of its own state (a press in progress ends).
    if (m_hWnd && wasDisabled == static_cast<BOOL>(bEnable != FALSE))
        SendMessage(WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return wasDisabled;
}

int CWnd::SetWindowRgn(HRGN hRgn, BOOL bRedraw)
{
    if (!m_pWidget)
        return 0;
    const HGDIOBJ handle = reinterpret_cast<HGDIOBJ>(hRgn);
    // The window takes the region over: the widget keeps its own copy and the handle is freed, so
    // the caller must not use it again. A null or unknown handle removes the shape.
    if (auto region = vl::lookupAs<vl::RegionData>(handle, vl::GdiKind::Region)) {
        m_pWidget->setMask(region->region);
        vl::unregisterObject(handle);
    } else {
        m_pWidget->clearMask();
    }
    if (bRedraw)
        m_pWidget->update();
    return 1;
}

BOOL CWnd::IsIconic() const
{
    return m_pWidget && m_pWidget->isMinimized();
}
BOOL CWnd::IsZoomed() const
{
    return m_pWidget && m_pWidget->isMaximized();
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL)
{
    if (!m_pWidget)
        return;
    // A child has no desktop frame, so the rectangle applies to it directly.
    if (!m_pWidget->isWindow()) {
        m_pWidget->setGeometry(x, y, std::max(nWidth, 0), std::max(nHeight, 0));
        return;
    }
    // A window's rectangle holds its frame, as GetWindowRect gives it; Qt places and sizes the inside.
    const QRect frame = m_pWidget->frameGeometry(), inside = m_pWidget->geometry();
    const int width = std::max(nWidth - (frame.width() - inside.width()), 0);
    const int height = std::max(nHeight - (frame.height() - inside.height()), 0);
    // A dialog the user cannot resize still takes the size the program gives it.
    if (m_pWidget->minimumSize() == m_pWidget->maximumSize())
        m_pWidget->setFixedSize(width, height);
    m_pWidget->resize(width, height);
    // For a top-level widget move() places the frame's corner, which matches the frame-based
    // rectangle; setGeometry would place the inside.
    m_pWidget->move(x, y);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    if (lpRect)
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
                   bRepaint);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    // Client coordinates start at (0, 0), so only the size of the host's client area counts.
    if (m_pHost)
        *lpRect = toCRect(QRect(QPoint(0, 0), m_pHost->clientRect().size()));
    else
        *lpRect = CRect();
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    if (!m_pWidget)
        *lpRect = CRect();
    else if (m_pWidget->isWindow())
        *lpRect = toCRect(m_pWidget->frameGeometry());
    else
        *lpRect = toCRect(QRect(m_pWidget->mapToGlobal(QPoint(0, 0)), m_pWidget->size()));
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const
{
    if (!lpPoint || !m_pWidget)
        return;
    const QPoint p = m_pWidget->mapToGlobal(QPoint(lpPoint->x, lpPoint->y));
    *lpPoint = POINT{p.x(), p.y()};
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    // Treats left/top and then right/bottom as a POINT, which relies on the order of the fields in
    // RECT.
    ClientToScreen(reinterpret_cast<LPPOINT>(&lpRect->left));
    ClientToScreen(reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const
{
    if (!lpPoint || !m_pWidget)
        return;
    const QPoint p = m_pWidget->mapFromGlobal(QPoint(lpPoint->x, lpPoint->y));
    *lpPoint = POINT{p.x(), p.y()};
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    ScreenToClient(reinterpret_cast<LPPOINT>(&lpRect->left));
    ScreenToClient(reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    // The text is kept here even without a widget or title bar, and GetWindowText reads it from
    // here.
    m_strText = lpszString;
    // Document windows inside the main frame show a title bar too.
    if (m_pWidget && (m_pWidget->isWindow() || m_pWidget->inherits("QMdiSubWindow")))
        m_pWidget->setWindowTitle(QString::fromUtf8(m_strText.c_str()));
}

void CWnd::GetWindowText(CString& rString) const
{
    rString = m_strText;
}
int CWnd::GetWindowTextLength() const
{
    CString text;
    GetWindowText(text);
    return text.GetLength();
}

void CWnd::BringWindowToTop()
{
    if (m_pWidget)
        m_pWidget->raise();
}

void CWnd::SetForegroundWindow()
{
    if (m_pWidget) {
        m_pWidget->raise();
        m_pWidget->activateWindow();
    }
}

void CWnd::SetActiveWindow()
{
    SetForegroundWindow();
}

// ---- focus, capture, mouse

CWnd* CWnd::SetFocus()
{
    CWnd* previous = GetFocus();
    if (m_pWidget) {
        // The widget keeps this policy afterwards, so it also takes the focus by mouse click from
        // now on.
        if (m_pWidget->focusPolicy() == Qt::NoFocus)
            m_pWidget->setFocusPolicy(Qt::ClickFocus);
        m_pWidget->setFocus(Qt::OtherFocusReason);
    }
    return previous;
}

CWnd* CWnd::GetFocus()
{
    return wndForWidget(QApplication::focusWidget());
}

CWnd* CWnd::SetCapture()
{
    return takeCapture(true);
}

CWnd* CWnd::SetCaptureForPress()
{
    // Records the owner without a Qt grab: while a button is held, Qt already sends the mouse to
    // the pressed widget.
    return takeCapture(false);
}

CWnd* CWnd::takeCapture(bool grab)
{
    CWnd* previous = g_capture;
    if (previous == this)
        return previous;
    if (previous && previous->m_pWidget)
        previous->m_pWidget->releaseMouse();
    // The new owner is set before the old one is told, so GetCapture gives the new window inside
    // the WM_CAPTURECHANGED handler.
    g_capture = this;
    if (grab && m_pWidget)
        m_pWidget->grabMouse();
    if (previous)
        previous->SendMessage(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(m_hWnd));
    return previous;
}

CWnd* CWnd::GetCapture()
{
    return g_capture;
}

void CWnd::DragAcceptFiles(BOOL bAccept)
{
    if (bAccept)
        m_dwExStyle |= WS_EX_ACCEPTFILES;
    else
        m_dwExStyle &= ~static_cast<DWORD>(WS_EX_ACCEPTFILES);
    if (m_pWidget)
        m_pWidget->setAcceptDrops(bAccept);
}

HWND GetFocus()
{
    return CWnd::GetFocus() ? CWnd::GetFocus()->m_hWnd : nullptr;
}
HWND GetCapture()
{
    return g_capture ? g_capture->m_hWnd : nullptr;
}

BOOL ReleaseCapture()
{
    CWnd* previous = g_capture;
    if (!previous)
        return TRUE;
    // Cleared before the message goes out, so a handler that calls ReleaseCapture again finds
    // nothing to release and does not recurse.
    g_capture = nullptr;
    if (previous->widget())
        previous->widget()->releaseMouse();
    if (IsWindow(previous->m_hWnd))
        previous->SendMessage(WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

BOOL GetCursorPos(LPPOINT lpPoint)
{
    if (!lpPoint)
        return FALSE;
    *lpPoint = vl::lastCursorPos();
    return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT track)
{
    if (!track)
        return FALSE;
    // TME_CANCEL wins over TME_LEAVE. For a window with another widget type the call succeeds
    // without any tracking.
    CWnd* w = CWnd::FromHandle(track->hwndTrack);
    if (!w || !w->widget())
        return FALSE;
    // The host is reached through the widget's window record.
    if (vl::WndWidget* ww = dynamic_cast<vl::WndWidget*>(w->widget()); ww && ww->host)
        ww->host->trackLeave(!(track->dwFlags & TME_CANCEL) && (track->dwFlags & TME_LEAVE));
    return TRUE;
}

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT track)
{
    return TrackMouseEvent(track);
}

// ---- painting

void CWnd::Invalidate(BOOL bErase)
{
    InvalidateRect(nullptr, bErase);
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase)
{
    // Qt draws such a widget itself, so it is simply asked to repaint as a whole.
    if (!m_pHost || !m_pHost->selfDrawn()) {
        if (m_pWidget)
            m_pWidget->update();
        return;
    }
    const QRect r = lpRect ? toQRect(*lpRect) : m_pHost->clientRect();
    // With redraw off the region and the erase wish are only collected; SetRedraw(TRUE) schedules
    // the painting later. An erase wish stays set until BeginPaint takes it.
    if (!m_redraw) {
        m_pHost->invalid() += r.intersected(m_pHost->clientRect());
        m_pHost->erasePending() = m_pHost->erasePending() || bErase;
        return;
    }
    m_pHost->invalidate(r, bErase);
}

void CWnd::ValidateRect(LPCRECT lpRect)
{
    if (m_pHost)
        m_pHost->validate(lpRect ? toQRect(*lpRect) : m_pHost->clientRect());
}

void CWnd::UpdateWindow()
{
    if (m_pHost)
        m_pHost->paintNow();
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, void*, UINT flags)
{
    if (flags & RDW_INVALIDATE)
        InvalidateRect(lpRectUpdate, (flags & RDW_ERASE) != 0);
    if (flags & RDW_VALIDATE)
        ValidateRect(lpRectUpdate);
    // Children are invalidated whole, without the paint-now flags, so that everything is marked
    // before painting starts and the parent paints ahead of its direct children.
    if (flags & RDW_ALLCHILDREN)
        for (CWnd* child : m_children)
            child->RedrawWindow(nullptr, nullptr, flags & ~static_cast<UINT>(RDW_UPDATENOW | RDW_ERASENOW));
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        UpdateWindow();
        if (flags & RDW_ALLCHILDREN)
            for (CWnd* child : m_children)
                child->UpdateWindow();
    }
    return TRUE;
}

BOOL CWnd::GetUpdateRect(LPRECT lpRect, BOOL)
{
    // Only looks at the pending region; BeginPaint or ValidateRect takes it away.
    const QRect r = m_pHost ? m_pHost->invalid().boundingRect() : QRect();
    if (lpRect)
        *lpRect = r.isEmpty() ? CRect() : toCRect(r);
    return !r.isEmpty();
}

HDC CWnd::BeginPaint(LPPAINTSTRUCT ps)
{
    if (!ps)
        return nullptr;
    ps->fErase = FALSE;
    ps->rcPaint = CRect();
    if (!m_pHost)
        return ps->hdc;
    // Takes the pending state over and clears it before handlers run, so anything invalidated
    // during painting is kept for the next paint.
    const QRegion region = m_pHost->invalid();
    const bool erase = m_pHost->erasePending();
    m_pHost->invalid() = QRegion();
    m_pHost->erasePending() = false;
    m_pHost->paintRegion() = region;
    if (!region.isEmpty())
        ps->rcPaint = toCRect(region.boundingRect());
    // fErase stays TRUE when the erase handler returned 0, which tells the painter to draw the
    // background itself.
    if (erase && !region.isEmpty())
        ps->fErase = SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc)) ? FALSE : TRUE;
    return ps->hdc;
}

void CWnd::EndPaint(LPPAINTSTRUCT)
{
    if (m_pHost)
        m_pHost->paintRegion() = QRegion();
}

void CWnd::ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect, LPCRECT lpClipRect)
{
    if (!m_pHost || !m_pHost->selfDrawn())
        return;
    QRect area = lpRect ? toQRect(*lpRect) : m_pHost->clientRect();
    if (lpClipRect)
        area &= toQRect(*lpClipRect);
    area &= m_pHost->clientRect();
    if (area.isEmpty())
        return;
    QImage& image = m_pHost->image();
    // Source and target overlap in one image, so the pixels are copied out first.
    const QImage before = image.copy(area);
    {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setClipRect(area);
        p.drawImage(area.topLeft() + QPoint(xAmount, yAmount), before);
    }
    // Pending invalid parts move with the contents; what scrolled in must be drawn.
    QRegion& invalid = m_pHost->invalid();
    invalid = (invalid.translated(xAmount, yAmount) & QRegion(area)) + (invalid - QRegion(area));
    // The strip the moved contents no longer cover: scrolling a 100 by 100 area by yAmount -10
    // leaves rows 90 to 99 to be drawn.
    const QRegion exposed = QRegion(area) - QRegion(area.translated(xAmount, yAmount));
    for (const QRect& r : exposed)
        m_pHost->invalidate(r, true);
    m_pWidget->update(area);
}

void CWnd::SetRedraw(BOOL bRedraw)
{
    m_redraw = bRedraw;
    // Schedules what InvalidateRect collected while redraw was off.
    if (bRedraw && m_pHost && !m_pHost->invalid().isEmpty())
        m_pWidget->update(m_pHost->invalid().boundingRect());
}

QImage* CWnd::backingImage()
{
    return m_pHost && m_pHost->selfDrawn() ? &m_pHost->image() : nullptr;
}

void CWnd::backingChanged(const RECT& rect)
{
    // Brings pixels already drawn into the image to the screen; nothing is marked invalid.
    if (m_pWidget && m_redraw)
        m_pWidget->update(toQRect(rect));
}

// ---- scroll bars

BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL)
{
    if (!m_pHost || !lpScrollInfo || nBar < SB_HORZ || nBar > SB_VERT)
        return FALSE;
    SCROLLINFO& si = m_pHost->scrollInfo(nBar);
    if (lpScrollInfo->fMask & SIF_RANGE) {
        // A reversed range collapses to nMin, so nMax is never below it.
        si.nMin = lpScrollInfo->nMin;
        si.nMax = std::max(lpScrollInfo->nMin, lpScrollInfo->nMax);
    }
    // The page cannot exceed the range: for 0 to 99 a page of 200 becomes 100.
    if (lpScrollInfo->fMask & SIF_PAGE)
        si.nPage = std::min<UINT>(lpScrollInfo->nPage, static_cast<UINT>(si.nMax - si.nMin + 1));
    if (lpScrollInfo->fMask & SIF_POS)
        si.nPos = lpScrollInfo->nPos;
    // Runs on every call, so a new range or page also pulls the position in. With range 0 to 99
    // and page 10 the limit is 90, and position 95 becomes 90. The inner max keeps the bounds in
    // order, as std::clamp requires.
    si.nPos = std::clamp(si.nPos, si.nMin, std::max(si.nMin, GetScrollLimit(nBar)));
    m_pHost->applyScrollInfo(nBar, (lpScrollInfo->fMask & SIF_DISABLENOSCROLL) != 0);
    return TRUE;
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) const
{
    if (!m_pHost || !lpScrollInfo || nBar < SB_HORZ || nBar > SB_VERT)
        return FALSE;
    const SCROLLINFO& si = m_pHost->scrollInfo(nBar);
    // Only the fields named by nMask are written; the mask already in the structure is ignored and
    // then replaced.
    if (nMask & SIF_RANGE) {
        lpScrollInfo->nMin = si.nMin;
        lpScrollInfo->nMax = si.nMax;
    }
    if (nMask & SIF_PAGE)
        lpScrollInfo->nPage = si.nPage;
    if (nMask & SIF_POS)
        lpScrollInfo->nPos = si.nPos;
    if (nMask & SIF_TRACKPOS)
        lpScrollInfo->nTrackPos = si.nTrackPos;
    lpScrollInfo->fMask = nMask;
    return TRUE;
}

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw)
{
    const int old = GetScrollPos(nBar);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0};
    SetScrollInfo(nBar, &si, bRedraw);
    return old;
}

int CWnd::GetScrollPos(int nBar) const
{
    SCROLLINFO si{};
    return GetScrollInfo(nBar, &si, SIF_POS) ? si.nPos : 0;
}

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    SetScrollInfo(nBar, &si, bRedraw);
}

void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const
{
    // Zeroed first, so a window without a host reports the range 0 to 0.
    SCROLLINFO si{};
    GetScrollInfo(nBar, &si, SIF_RANGE);
    if (lpMinPos)
        *lpMinPos = si.nMin;
    if (lpMaxPos)
        *lpMaxPos = si.nMax;
}

void CWnd::ShowScrollBar(UINT nBar, BOOL bShow)
{
    if (!m_pHost)
        return;
    if (nBar == SB_HORZ || nBar == SB_BOTH)
        m_pHost->showScrollBar(SB_HORZ, bShow);
    if (nBar == SB_VERT || nBar == SB_BOTH)
        m_pHost->showScrollBar(SB_VERT, bShow);
}

int CWnd::GetScrollLimit(int nBar) const
{
    SCROLLINFO si{};
    if (!GetScrollInfo(nBar, &si, SIF_RANGE | SIF_PAGE))
        return 0;
    // The last position that still shows a full page. Pages of 0 and 1 both leave nMax as the
    // limit.
    return std::max(si.nMin, si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0));
}

// ---- timers and modal loops

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void (*lpfnTimer)(HWND, UINT, UINT_PTR, DWORD))
{
    if (!m_pHost)
        return 0;
    // Setting a timer under an id in use replaces the old one.
    KillTimer(nIDEvent);
    // As on the desktop the shortest period is 10 ms: a period of 0 must not become a busy 1 ms tick.
    nElapse = std::max<UINT>(nElapse, 10);
    const int qtId = m_pHost->startWindowTimer(nIDEvent, nElapse, reinterpret_cast<LPARAM>(lpfnTimer));
    if (!qtId)
        return 0;
    m_timers[nIDEvent] = qtId;
    return nIDEvent ? nIDEvent : 1;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end())
        return FALSE;
    if (m_pHost)
        m_pHost->stopWindowTimer(it->second);
    m_timers.erase(it);
    return TRUE;
}

int CWnd::RunModalLoop(DWORD)
{
    // Refuses a window without a widget and a second loop on the same window.
    if (!m_pWidget || m_pModalLoop)
        return -1;
    QEventLoop loop;
    m_pModalLoop = &loop;
    if (m_pWidget->isWindow()) {
        m_pWidget->setWindowModality(Qt::ApplicationModal);
        m_pWidget->show();
    }
    loop.exec();
    // The object must outlive the loop, since its members are used after exec returns. If
    // destruction ended the loop, the result is the last one stored.
    m_pModalLoop = nullptr;
    return m_nModalResult;
}

void CWnd::EndModalLoop(int nResult)
{
    // Stored before the loop is told to stop. exit() only makes exec return once control is back
    // in the loop, so the caller's remaining code still runs.
    m_nModalResult = nResult;
    if (m_pModalLoop)
        m_pModalLoop->exit();
}

// ---- default handlers

int CWnd::OnCreate(LPCREATESTRUCT)
{
    // Gives 0 for WM_CREATE, so creation goes on. Like the handlers below it ignores its
    // arguments, because Default() works from the recorded message.
    return static_cast<int>(Default());
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnClose()
{
    // Ends in DestroyWindow, after which the object may already be deleted; an override should do
    // nothing with it after this call.
    Default();
}
void CWnd::OnPaint()
{
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnTimer(UINT_PTR)
{
    // Runs the callback given to SetTimer, if there is one.
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint)
{
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint)
{
    // For a child window this hands the wheel to the parent and returns the parent's answer.
    return static_cast<BOOL>(Default());
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    return static_cast<BOOL>(Default());
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*)
{
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*)
{
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}
void CWnd::OnDropFiles(HDROP)
{
    Default();
}
