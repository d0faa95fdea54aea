#pragma once
// A drag with the left button, as Qt delivers it to the widget under the pointer: a press, two moves and
// the release, `by` pixels away from `start` (screen coordinates).

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace vl::test {

inline void sendMouse(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons)
{
    const QPointF local = target->mapFromGlobal(QPointF(global));
    QMouseEvent event(type, local, QPointF(global), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void leftDrag(QWidget* target, const QPoint& start, const QPoint& by)
{
    sendMouse(target, QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouse(target, QEvent::MouseMove, start + by / 2, Qt::LeftButton);
    sendMouse(target, QEvent::MouseMove, start + by, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, start + by, Qt::NoButton);
}

} // namespace vl::test
