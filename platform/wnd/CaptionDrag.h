#pragma once
// Moving a window by its client area: a dialog whose hit test answers HTCAPTION for a press (HitTest.h)
// follows the mouse until the button comes up, as dragging its caption would move it.

#include "platform/wnd/HitTest.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class CWnd;
class QMouseEvent;

namespace vl {

class CaptionDrag : public QObject
{
public:
    ~CaptionDrag() override;
    // A left press that reached the window's own widget; true when it begins a move.
    bool press(CWnd* wnd, QWidget* widget, QMouseEvent* event);
    bool moving() const { return m_widget != nullptr; }

protected:
    // While moving, every mouse move and the release come here, whichever widget they were sent to.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stop();

    QPointer<QWidget> m_widget;
    QPoint m_grab; // the pointer's place on the window frame when the move began
};

} // namespace vl
