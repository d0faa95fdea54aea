/*
 * Turns the Qt events of one widget into WM_* messages for the CWnd it hosts, and keeps the
 * invalid region, backing image, scroll bars and timers of a self-drawn window. Events enter
 * through eventFilter, which has the shared key and cursor state updated, and leave through
 * deliver. Painting runs the other way: invalidate gathers a region, paintNow lets the window draw
 * it into the image, and copyToScreen puts the image on the widget. Resizing and showing or hiding
 * a scroll bar both end in resized, which renews the image before the window hears WM_SIZE. Once
 * m_wnd is null, deliver drops messages, since the widget may live on.
 */
#include "platform/wnd/WndHost.h"

#include "platform/msg/KeyState.h"
#include "platform/msg/MessageQueue.h"
#include "platform/shell/DropFiles.h"
#include "platform/thread/Clock.h"
#include "platform/wnd/Cursor.h"
#include "platform/wnd/SystemMetrics.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>

namespace vl {
namespace {

// Shared by all hosts and set on each mouse event. As a QPointer it turns null when the widget is
// deleted, so cursorWidget never hands out a dangling pointer.
QPointer<QWidget> g_cursorWidget;

// One Qt key and the virtual key it is reported as; several Qt keys may share a virtual key.
struct KeyMap
{
    int qt;
    int vk;
};

// Qt names a key after the character it produced, so both characters of a punctuation key are
// listed: Key_Semicolon and Key_Colon give VK_OEM_1. Letters, digits, function keys and most
// keypad keys are worked out in virtualKeyFromQt before this table is searched.
constexpr KeyMap kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Help, VK_HELP},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},
};

// Qt's button set already includes the button of a press and no longer includes that of a release,
// so the mask describes the state after the event.
WPARAM mouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    WPARAM flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// Called on each mouse, wheel and key event, so that a modifier pressed or released while another
// program had the keyboard is put right by the next input.
void noteModifiers(Qt::KeyboardModifiers modifiers)
{
    setKeyDown(VK_SHIFT, modifiers & Qt::ShiftModifier);
    setKeyDown(VK_CONTROL, modifiers & Qt::ControlModifier);
    setKeyDown(VK_MENU, modifiers & Qt::AltModifier);
}

void noteButtons(Qt::MouseButtons buttons)
{
    setKeyDown(VK_LBUTTON, buttons & Qt::LeftButton);
    setKeyDown(VK_RBUTTON, buttons & Qt::RightButton);
    setKeyDown(VK_MBUTTON, buttons & Qt::MiddleButton);
}

// Each coordinate keeps its sign in 16 bits: x = -5 is stored as 0xFFFB, so the receiver must read
// it back as a signed short. Negative values occur when a held mouse moves left of or above the
// window.
LPARAM packPoint(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
}

} // namespace

// Returns 0 for a key with no counterpart; callers then skip the key message but still handle the
// character it types.
int virtualKeyFromQt(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers & Qt::KeypadModifier;
    // Has to come first, because the keypad keys share their Qt codes with the main keyboard:
    // Key_7 gives VK_NUMPAD0 + 7 here, but plain '7' further down.
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return VK_NUMPAD0 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Plus:
            return VK_ADD;
        case Qt::Key_Minus:
            return VK_SUBTRACT;
        case Qt::Key_Asterisk:
            return VK_MULTIPLY;
        case Qt::Key_Slash:
            return VK_DIVIDE;
        case Qt::Key_Period:
            return VK_DECIMAL;
        // Keypad keys without a code of their own, such as Enter, fall through to the common table
        // and give VK_RETURN.
        default:
            break;
        }
    }
    // For these ranges Qt's key codes and the virtual keys are both the ASCII codes, so no
    // conversion is needed.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    for (const KeyMap& k : kKeys)
        if (k.qt == key)
            return k.vk;
    return 0;
}

// The host is a QObject child of the widget, so Qt deletes it together with the widget. As an
// event filter it sees the widget's events before the widget does.
WndHost::WndHost(CWnd* wnd, QWidget* widget, bool selfDrawn, UINT classStyle, HCURSOR classCursor)
    : QObject(widget), m_wnd(wnd), m_widget(widget), m_selfDrawn(selfDrawn), m_classStyle(classStyle),
      m_classCursor(classCursor)
{
    widget->installEventFilter(this);
    if (selfDrawn) {
        // Without tracking Qt reports moves only while a button is held, and the window would miss
        // plain WM_MOUSEMOVE.
        widget->setMouseTracking(true);
        widget->setFocusPolicy(Qt::ClickFocus);
        // The image and the scroll bars cover the whole widget, so Qt need not clear it before
        // each paint, which would flicker.
        widget->setAttribute(Qt::WA_OpaquePaintEvent);
        // Both bars start with the range 0 to 100, no page and position 0, so a window that sets
        // only a position already has a range.
        for (int bar = 0; bar < 2; ++bar)
            m_scroll[bar] = SCROLLINFO{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 0, 0, 0};
    }
}

WndHost::~WndHost()
{
    // Qt is deleting the widget without the window having been destroyed first.
    if (m_wnd)
        m_wnd->hostDestroyed();
}

QWidget* WndHost::cursorWidget()
{
    return g_cursorWidget.data();
}

// The widget's area less the scroll bars at its right and bottom edges. With a widget 200 wide and
// a bar of 16, the right edge goes from 199 to 183 and the width is 184. isVisibleTo also counts a
// bar whose window is still hidden, so the size is right before the first show.
QRect WndHost::clientRect() const
{
    QRect r(QPoint(0, 0), m_widget->size());
    if (m_bars[SB_VERT] && m_bars[SB_VERT]->isVisibleTo(m_widget))
        r.setRight(r.right() - GetSystemMetrics(SM_CXVSCROLL));
    if (m_bars[SB_HORZ] && m_bars[SB_HORZ]->isVisibleTo(m_widget))
        r.setBottom(r.bottom() - GetSystemMetrics(SM_CYHSCROLL));
    // A widget smaller than its scroll bar would give a negative size; it counts as an empty
    // client area instead.
    if (r.width() < 0)
        r.setWidth(0);
    if (r.height() < 0)
        r.setHeight(0);
    return r;
}

// Only sent messages bring back the window's answer; for queued ones the result is 0 whatever the
// handler returned.
LRESULT WndHost::deliver(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_wnd)
        return 0;
    // Input, timers and drops are queued messages on the desktop and so pass the pre-translation
    // (accelerators, the application's routing); the others are sent straight to the window.
    const bool queued = (message >= WM_KEYDOWN && message <= WM_SYSCHAR) ||
                        (message >= WM_MOUSEMOVE && message <= WM_MOUSEHWHEEL) || message == WM_TIMER ||
                        message == WM_DROPFILES || message == WM_MOUSELEAVE;
    if (!queued)
        return ::SendMessage(m_wnd->m_hWnd, message, wParam, lParam);
    MSG msg{m_wnd->m_hWnd, message, wParam, lParam, GetTickCount(), lastCursorPos()};
    processMessage(msg);
    return 0;
}

// Requests add up until the area is validated. Erasing is sticky: a later call without it does not
// withdraw an earlier one. update only schedules the widget's paint, so many small calls can end
// in one WM_PAINT.
void WndHost::invalidate(const QRect& rect, bool erase)
{
    const QRect r = rect.intersected(clientRect());
    if (r.isEmpty())
        return;
    m_invalid += r;
    m_erase = m_erase || erase;
    m_widget->update(r);
}

// Only the window's own redrawing is cancelled; a paint already scheduled with Qt still comes and
// copies the image as it is.
void WndHost::validate(const QRect& rect)
{
    m_invalid -= rect;
}

// Has the window draw its invalid area into the backing image now. The widget itself is only
// scheduled for copying, so this may run inside or outside a Qt paint event.
void WndHost::paintNow()
{
    if (!m_wnd || !m_selfDrawn || m_invalid.isEmpty())
        return;
    // Taken before WM_PAINT, because handling the message empties m_invalid and the area to copy
    // would be lost.
    const QRect bounds = m_invalid.boundingRect();
    ::SendMessage(m_wnd->m_hWnd, WM_PAINT, 0, 0);
    // A window without a paint handler still gets its area validated (and erased).
    if (m_wnd && !m_invalid.isEmpty()) {
        // Without this the area would stay invalid and each later repaint would send WM_PAINT
        // again.
        PAINTSTRUCT ps{};
        m_wnd->BeginPaint(&ps);
        m_wnd->EndPaint(&ps);
    }
    // When called from copyToScreen this schedules one more paint. That one finds nothing invalid
    // and only copies, so the two do not chase each other.
    m_widget->update(bounds);
}

void WndHost::copyToScreen(const QRegion& region)
{
    // Must precede the painter: WM_PAINT changes m_image, and the copy below has to show the
    // result.
    paintNow();
    QPainter painter(m_widget);
    painter.setClipRegion(region);
    painter.drawImage(QPoint(0, 0), m_image);
    // With a client area of 184 by 84 in a widget of 200 by 100, the corner starts at (184, 84).
    // The rectangle filled is larger than the corner, but the painter cuts it at the widget's
    // edge.
    const QRect client = clientRect();
    // The corner between two scroll bars.
    if (client.width() < m_widget->width() && client.height() < m_widget->height())
        painter.fillRect(
            QRect(client.right() + 1, client.bottom() + 1, m_widget->width(), m_widget->height()),
            m_widget->palette().window());
}

void WndWidget::paintEvent(QPaintEvent* event)
{
    if (host)
        host->copyToScreen(event->region());
}

// Returns Qt's timer id, which stopWindowTimer needs, or 0 if no timer could be started. The
// window's own id and procedure are kept under it for timerEvent.
int WndHost::startWindowTimer(UINT_PTR id, UINT elapse, LPARAM proc)
{
    // An interval of 0 is raised to 1, as Qt would fire a zero timer whenever the event loop is
    // idle. Below 50 ms the precise timer is used, since the coarse one may be off by about 5
    // percent.
    const int qtId = startTimer(std::max<UINT>(elapse, 1), elapse < 50 ? Qt::PreciseTimer : Qt::CoarseTimer);
    if (qtId)
        m_timers[qtId] = {id, proc};
    return qtId;
}

void WndHost::stopWindowTimer(int qtId)
{
    killTimer(qtId);
    m_timers.erase(qtId);
}

// The procedure travels in lParam, as WM_TIMER defines it. The entry is not touched after deliver,
// because the handler may stop this very timer and erase it.
void WndHost::timerEvent(QTimerEvent* event)
{
    auto it = m_timers.find(event->timerId());
    if (it != m_timers.end())
        deliver(WM_TIMER, it->second.first, it->second.second);
}

// Runs on Qt's resize event and when a scroll bar appears or goes, since both change the client
// area.
void WndHost::resized()
{
    // A widget can outlive its window (a floating bar's frame closing later): nothing to draw then.
    if (!m_wnd)
        return;
    layoutScrollBars();
    const QRect client = clientRect();
    if (m_selfDrawn && m_image.size() != client.size()) {
        QImage next(client.size(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels; the class background fills whatever the old content
        // does not cover.
        next.fill(QColor(GetRValue(m_wnd->backgroundColor()), GetGValue(m_wnd->backgroundColor()),
                         GetBValue(m_wnd->backgroundColor())));
        // The old content stays at the top left until the window redraws, so growing a window does
        // not blank it.
        if (!m_image.isNull()) {
            QPainter p(&next);
            p.drawImage(QPoint(0, 0), m_image);
        }
        m_image = next;
        // The old region may reach outside a client area that has shrunk. Nothing is lost by
        // dropping it, as the whole new area is invalidated next.
        m_invalid = QRegion();
        invalidate(client, true);
    }
    UINT type = SIZE_RESTORED;
    if (m_widget->isWindow() && m_widget->isMaximized())
        type = SIZE_MAXIMIZED;
    else if (m_widget->isWindow() && m_widget->isMinimized())
        type = SIZE_MINIMIZED;
    // Sent last, so that a handler drawing at once finds an image of the new size. It carries the
    // client size without the scroll bars, and goes out even if the image did not change.
    deliver(WM_SIZE, type, packPoint(client.width(), client.height()));
}

// When both bars show, each stops short of the corner. For a widget of 200 by 100 and bars of 16,
// the vertical one gets (184, 0) with size 16 by 84 and the horizontal one (0, 84) with size 184
// by 16.
void WndHost::layoutScrollBars()
{
    const int w = m_widget->width(), h = m_widget->height();
    const bool vert = m_bars[SB_VERT] && m_bars[SB_VERT]->isVisibleTo(m_widget);
    const bool horz = m_bars[SB_HORZ] && m_bars[SB_HORZ]->isVisibleTo(m_widget);
    const int vw = GetSystemMetrics(SM_CXVSCROLL), hh = GetSystemMetrics(SM_CYHSCROLL);
    if (vert)
        m_bars[SB_VERT]->setGeometry(w - vw, 0, vw, h - (horz ? hh : 0));
    if (horz)
        m_bars[SB_HORZ]->setGeometry(0, h - hh, w - (vert ? vw : 0), hh);
}

// A bar is created the first time it is shown and only hidden afterwards; hiding one that was
// never made does nothing.
void WndHost::showScrollBar(int bar, bool show)
{
    if (bar < 0 || bar > 1 || !m_selfDrawn)
        return;
    if (!m_bars[bar]) {
        if (!show)
            return;
        auto* sb = new QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, m_widget);
        // Clicking the bar must not take the keyboard focus from the window.
        sb->setFocusPolicy(Qt::NoFocus);
        connect(sb, &QAbstractSlider::actionTriggered, this,
                [this, bar](int action) { scrollAction(bar, action); });
        // Letting go of the thumb gives two messages, the final position and then the end of
        // scrolling.
        connect(sb, &QAbstractSlider::sliderReleased, this, [this, bar] {
            const UINT msg = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
            deliver(msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(m_bars[bar]->sliderPosition())), 0);
            deliver(msg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
        });
        m_bars[bar] = sb;
    }
    // This test also ends a recursion: resized sends WM_SIZE, and a window that sets its scroll
    // range there comes back here with nothing left to change.
    if (m_bars[bar]->isVisibleTo(m_widget) == show)
        return;
    m_bars[bar]->setVisible(show);
    resized();
}

// Brings the Qt bar in line with m_scroll[bar]. The bar must be SB_HORZ or SB_VERT, as it is used
// as an index at once.
void WndHost::applyScrollInfo(int bar, bool disableNoScroll)
{
    const SCROLLINFO& si = m_scroll[bar];
    const int page = static_cast<int>(si.nPage);
    // nMax is the last unit shown, not the last position. With a range of 0 to 99 and a page of 10
    // the highest position is 99 - 9 = 90, where units 90 to 99 are in view.
    const int maxPos = std::max(si.nMin, si.nMax - std::max(page - 1, 0));
    // Scrolling makes sense only if the page is smaller than the range. For 0 to 99 a page of 99
    // still leaves one step, while a page of 100 shows everything. The bar is then hidden, or kept
    // but disabled if the window asked for that.
    const bool useful = si.nMax > si.nMin && (page == 0 || page <= si.nMax - si.nMin);
    if (useful || disableNoScroll)
        showScrollBar(bar, true);
    else
        showScrollBar(bar, false);
    if (QScrollBar* sb = m_bars[bar]) {
        // Setting the slider position would otherwise raise a move action, and the window would
        // get SB_THUMBTRACK for a position it has just set itself.
        QSignalBlocker block(sb);
        sb->setRange(si.nMin, maxPos);
        sb->setPageStep(std::max(page, 1));
        sb->setSliderPosition(si.nPos);
        sb->setValue(si.nPos);
        sb->setEnabled(useful);
    }
}

// Qt raises the action after moving its slider position but before taking it as the value, so the
// position can still be replaced here. The vertical codes serve both bars, as SB_LINEDOWN and
// SB_LINERIGHT are the same number. While the thumb is dragged it stays with the mouse.
void WndHost::scrollAction(int bar, int action)
{
    QScrollBar* sb = m_bars[bar];
    UINT code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        break;
    default:
        return;
    }
    // Stored before the message goes out, because the message holds only 16 bits: position 70000
    // arrives there as 4464, while nTrackPos keeps the full value.
    m_scroll[bar].nTrackPos = sb->sliderPosition();
    const WORD pos = code == SB_THUMBTRACK ? static_cast<WORD>(sb->sliderPosition()) : 0;
    deliver(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, pos), 0);
    // The bar shows what the window decided, not where Qt would have moved it.
    if (code != SB_THUMBTRACK && m_bars[bar])
        m_bars[bar]->setSliderPosition(m_scroll[bar].nPos);
}

// Returns true when the event is used up. The key state and cursor position are recorded before
// anything is delivered, so handlers asking for them see the state of this event.
bool WndHost::mouseEvent(QEvent* event)
{
    auto* me = static_cast<QMouseEvent*>(event);
    noteModifiers(me->modifiers());
    noteButtons(me->buttons());
    const QPoint global = me->globalPosition().toPoint();
    noteCursorPos(global.x(), global.y());
    g_cursorWidget = m_widget;
    // Needs no shift to client coordinates, as the scroll bars lie at the right and bottom and the
    // client area starts at the widget's origin.
    const QPoint p = me->position().toPoint();
    const LPARAM lParam = packPoint(p.x(), p.y());
    const WPARAM keys = mouseKeys(me->buttons(), me->modifiers());
    UINT message = 0;
    const Qt::MouseButton b = me->button();
    // Index into the three message tables below; other buttons give -1 and are left to Qt.
    const int column = b == Qt::LeftButton ? 0 : b == Qt::RightButton ? 1 : b == Qt::MiddleButton ? 2 : -1;
    static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static constexpr UINT kDbl[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    switch (event->type()) {
    case QEvent::MouseMove:
        message = WM_MOUSEMOVE;
        break;
    case QEvent::MouseButtonPress:
        if (column < 0)
            return false;
        message = kDown[column];
        break;
    case QEvent::MouseButtonDblClick:
        if (column < 0)
            return false;
        // A window class without CS_DBLCLKS gets a second ordinary press, so two quick clicks
        // reach it as two full clicks.
        message = (m_classStyle & CS_DBLCLKS) ? kDbl[column] : kDown[column];
        break;
    case QEvent::MouseButtonRelease:
        if (column < 0)
            return false;
        message = kUp[column];
        break;
    default:
        return false;
    }
    if (!m_wnd)
        return true;
    // The cursor is chosen before the mouse message, unless a window holds the capture.
    if (!::GetCapture())
        ::SendMessage(m_wnd->m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m_wnd->m_hWnd),
                      MAKELPARAM(HTCLIENT, message));
    deliver(message, keys, lParam);
    return true;
}

// Sends the key message first and then the character the key types, if there is one. The event is
// used up even if neither goes out, so the key does not travel on to a parent widget.
bool WndHost::keyEvent(QEvent* event)
{
    auto* ke = static_cast<QKeyEvent*>(event);
    // X11 sends a release before every auto-repeated press while the key is held; the key stays down and
    // no key-up goes out, so a held key gives one key-up when it is let go.
    if (event->type() == QEvent::KeyRelease && ke->isAutoRepeat())
        return true;
    // Has to come before the key's own state is set: for a press of Shift this may record Shift as
    // up, and setKeyDown below then corrects it.
    noteModifiers(ke->modifiers());
    const int vk = virtualKeyFromQt(ke->key(), ke->modifiers());
    const bool down = event->type() == QEvent::KeyPress;
    const bool alt = ke->modifiers() & Qt::AltModifier;
    // A modifier key's own event reports the modifiers from before it; its key state follows the event.
    if (vk)
        setKeyDown(vk, down);
    // Packs the standard key data: repeat count 1, scan code in bits 16 to 23, Alt in bit 29, key
    // already down before in bit 30, release in bit 31. Releasing a key with scan code 0x1E
    // without Alt gives 0xC01E0001.
    DWORD flags = 1 | ((ke->nativeScanCode() & 0xFF) << 16);
    if (alt)
        flags |= 1u << 29;
    if (!down || ke->isAutoRepeat())
        flags |= 1u << 30;
    if (!down)
        flags |= 1u << 31;
    const LPARAM lParam = static_cast<LPARAM>(flags);
    if (vk)
        deliver(down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP),
                static_cast<WPARAM>(vk), lParam);
    // The key message may have destroyed the window, hence the second look at m_wnd.
    if (down && m_wnd) {
        const QString text = ke->text();
        if (!text.isEmpty()) {
            const char32_t ch = text.toUcs4().value(0);
            // Leaves out the delete character and the private use range, which are not typed text.
            // Control characters such as Backspace (8) and Enter (13) do pass.
            if (ch != 0x7F && (ch < 0xE000 || ch > 0xF8FF))
                deliver(alt ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(ch), lParam);
        }
    }
    return true;
}

// Offers a key to the control and its parents without delivering it. True means one of them took
// it, and the control's widget does not get to see it.
bool WndHost::preTranslateControlKey(QKeyEvent* event)
{
    const int vk = virtualKeyFromQt(event->key(), event->modifiers());
    if (!m_wnd)
        return false;
    auto offer = [this](UINT message, WPARAM wParam) {
        MSG msg{m_wnd->m_hWnd, message, wParam, 1, GetTickCount(), lastCursorPos()};
        // Stops below the first window that translates keys itself. A key the control leaves
        // unused reaches that window's widget through Qt and becomes a message there, so offering
        // it here too would handle it twice.
        for (CWnd* w = m_wnd; w && !w->translatesKeys(); w = w->GetParent())
            if (w->PreTranslateMessage(&msg))
                return true;
        return false;
    };
    if (vk && offer(WM_KEYDOWN, static_cast<WPARAM>(vk)))
        return true;
    // The character the key types comes next, as a message loop would take it from the queue, so that a
    // control can refuse it before its widget inserts it.
    const QString text = event->text();
    const char32_t ch = text.isEmpty() ? 0 : text.toUcs4().value(0);
    return ch && ch != 0x7F && (ch < 0xE000 || ch > 0xF8FF) && !(event->modifiers() & Qt::AltModifier) &&
           offer(WM_CHAR, static_cast<WPARAM>(ch));
}

// Returning true keeps the event from the widget. Notifications such as focus, size and visibility
// return false, so the widget still does its own part.
bool WndHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press on a dialog's own area (or on a text lying on it) may move the dialog.
        if (!m_selfDrawn)
            return m_widget->isWindow() &&
                   m_captionDrag.press(m_wnd, m_widget, static_cast<QMouseEvent*>(event));
        return mouseEvent(event);
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return m_selfDrawn && mouseEvent(event);
    case QEvent::Wheel: {
        if (!m_selfDrawn)
            return false;
        auto* we = static_cast<QWheelEvent*>(event);
        noteModifiers(we->modifiers());
        // Wheel messages carry screen coordinates, unlike the other mouse messages, which use
        // client coordinates.
        const QPoint global = we->globalPosition().toPoint();
        const QPoint delta = we->angleDelta();
        const WPARAM keys = mouseKeys(we->buttons(), we->modifiers());
        // Qt counts 120 for one notch, the same unit as the wheel messages, so the value passes
        // unchanged; one notch towards the user is -120, or 0xFF88 in the high word. If both
        // directions moved, only the vertical one is reported.
        if (delta.y())
            deliver(WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(static_cast<SHORT>(delta.y()))),
                    packPoint(global.x(), global.y()));
        else if (delta.x())
            deliver(WM_MOUSEHWHEEL, MAKEWPARAM(keys, static_cast<WORD>(static_cast<SHORT>(delta.x()))),
                    packPoint(global.x(), global.y()));
        return true;
    }
    case QEvent::Leave:
        // Each request is good for one message. The flag is cleared first, so that a handler
        // asking again during WM_MOUSELEAVE is not undone.
        if (m_trackLeave) {
            m_trackLeave = false;
            deliver(WM_MOUSELEAVE, 0, 0);
        }
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (m_selfDrawn || (m_wnd && m_wnd->translatesKeys()))
            return keyEvent(event);
        // The control's own widget handles the key unless a dialog takes it first, as a dialog sees its
        // controls' keys before they do.
        return event->type() == QEvent::KeyPress && preTranslateControlKey(static_cast<QKeyEvent*>(event));
    case QEvent::FocusIn:
        deliver(WM_SETFOCUS, 0, 0);
        return false;
    case QEvent::FocusOut:
        // Keys let go after the focus has left are reported elsewhere, and would otherwise stay
        // recorded as held down.
        releaseAllKeys();
        deliver(WM_KILLFOCUS, 0, 0);
        return false;
    case QEvent::Resize:
        resized();
        return false;
    case QEvent::Move:
        deliver(WM_MOVE, 0, packPoint(m_widget->x(), m_widget->y()));
        return false;
    case QEvent::Show:
        deliver(WM_SHOWWINDOW, TRUE, 0);
        return false;
    case QEvent::Hide:
        deliver(WM_SHOWWINDOW, FALSE, 0);
        return false;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Qt also tells child widgets of the activation; only the top-level one passes it on.
        if (m_widget->isWindow())
            deliver(WM_ACTIVATE, event->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE, 0);
        return false;
    case QEvent::Close:
        if (m_wnd) {
            // The window decides: WM_CLOSE's default destroys it.
            event->ignore();
            // The event is already marked as ignored, so nothing in it has to be touched after the
            // handler, which may have destroyed the window.
            deliver(WM_CLOSE, 0, 0);
            return true;
        }
        return false;
    case QEvent::DragEnter: {
        auto* de = static_cast<QDragEnterEvent*>(event);
        // Qt sends the drop only if the drag was accepted on entry. Any URL is enough here;
        // whether there are local files is settled at the drop.
        if (m_wnd && (m_wnd->GetExStyle() & WS_EX_ACCEPTFILES) && de->mimeData()->hasUrls()) {
            de->acceptProposedAction();
            return true;
        }
        return false;
    }
    case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(event);
        if (!m_wnd || !(m_wnd->GetExStyle() & WS_EX_ACCEPTFILES))
            return false;
        std::vector<std::string> files;
        for (const QUrl& url : de->mimeData()->urls())
            if (url.isLocalFile())
                files.push_back(url.toLocalFile().toStdString());
        // A drop of web links alone ends here without a message.
        if (files.empty())
            return false;
        de->acceptProposedAction();
        const QPoint p = de->position().toPoint();
        deliver(WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop(files, POINT{p.x(), p.y()})), 0);
        return true;
    }
    default:
        return false;
    }
}

} // namespace vl
