#pragma once
// Driving modal dialogs in tests: actions run on the main thread from inside the modal loop once a
// condition holds, and a watcher notes whether any window reached the screen meanwhile.

#include "platform/dlg/Dialog.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace vl::test {

// Polls every 10 ms (modal loops included) until `ready` holds, then runs `action` once.
inline void whenReady(std::function<bool()> ready, std::function<void()> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, ready, action] {
        if (!ready())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

// The modal dialog on top, once it is on the screen.
inline CDialog* shownModalDialog()
{
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->windowHandle() || !w->windowHandle()->isVisible())
        return nullptr;
    return dynamic_cast<CDialog*>(CWnd::fromWidget(w));
}

// Runs `action` on the modal dialog as soon as it is on the screen.
inline void whenDialogShown(std::function<void(CDialog&)> action)
{
    whenReady([] { return shownModalDialog() != nullptr; }, [action] { action(*shownModalDialog()); });
}

// Notes, every 5 ms while it lives, whether any top-level window is on the screen.
class ScreenWatch
{
public:
    ScreenWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->windowHandle() && w->windowHandle()->isVisible())
                    m_seen = true;
        });
        m_timer.start(5);
    }
    bool seen() const { return m_seen; }

private:
    QTimer m_timer;
    bool m_seen = false;
};

} // namespace vl::test
