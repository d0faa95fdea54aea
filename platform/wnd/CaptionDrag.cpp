/*
 * Lets a window be dragged by any point that its WM_NCHITTEST answer calls a caption. press() asks
 * the window, then tries the system's own move; failing that, it stores the grab offset and
 * filters the application's events until the left button is released.
 */
#include "platform/wnd/CaptionDrag.h"

#include "platform/msg/Messages.h"
#include "platform/wnd/Wnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace vl {

CaptionDrag::~CaptionDrag()
{
    stop();
}

bool CaptionDrag::press(CWnd* wnd, QWidget* widget, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !wnd || !wnd->GetSafeHwnd() || moving())
        return false;
    const QPoint global = event->globalPosition().toPoint();
    // Each coordinate is packed as a signed 16-bit value, so points left of or above the primary
    // screen survive: -5 travels as 0xFFFB and defaultHitTest reads it back as -5.
    const LPARAM where = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(global.x())),
                                    static_cast<WORD>(static_cast<SHORT>(global.y())));
    if (wnd->SendMessage(WM_NCHITTEST, 0, where) != HTCAPTION)
        return false;
    // The window manager moves the window where it can; elsewhere the window follows the mouse.
    if (QWindow* window = widget->windowHandle(); window && window->startSystemMove())
        return true;
    m_widget = widget;
    m_grab = global - widget->pos();
    QApplication::instance()->installEventFilter(this);
    return true;
}

bool CaptionDrag::eventFilter(QObject*, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    // The QPointer becomes null if the widget is destroyed during the drag. A move without the
    // left button means its release was missed, so the drag ends there too.
    if (!m_widget || (type == QEvent::MouseMove && !(me->buttons() & Qt::LeftButton))) {
        stop();
        return false;
    }
    if (type == QEvent::MouseButtonRelease && me->button() != Qt::LeftButton)
        return true;
    m_widget->move(me->globalPosition().toPoint() - m_grab);
    if (type == QEvent::MouseButtonRelease)
        stop();
    return true;
}

void CaptionDrag::stop()
{
    // The application object may already be gone when the destructor calls this.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    m_widget = nullptr;
}

LRESULT defaultHitTest(const CWnd* wnd, LPARAM lParam)
{
    CRect window;
    wnd->GetWindowRect(&window);
    const POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    return window.PtInRect(p) ? HTCLIENT : HTNOWHERE;
}

} // namespace vl
