#pragma once
// Driving modal dialogs in tests: actions run on the main thread from inside the modal loop once a
// condition holds, and a watcher notes whether any window reached the screen meanwhile.

#include "platform/dlg/Dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace vl::test {

// How long a step may wait for its condition before the test gives up on it.
inline constexpr int kStepTimeoutMs = 120000;

// The modal dialog on top, once it is on the screen.
inline CDialog* shownModalDialog()
{
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->windowHandle() || !w->windowHandle()->isVisible())
        return nullptr;
    return dynamic_cast<CDialog*>(CWnd::fromWidget(w));
}

// Cancels every modal window on the screen, so that every DoModal waiting in the test returns.
inline void cancelModalWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowModality() == Qt::NonModal)
            continue;
        if (auto* dialog = dynamic_cast<CDialog*>(CWnd::fromWidget(w)))
            dialog->EndDialog(IDCANCEL);
        else
            w->close();
    }
}

inline constexpr const char* kPendingStepName = "vl.test.pendingStep";

// Polls every 10 ms (modal loops included) until `ready` holds, then runs `action` once. A condition
// that has not held after kStepTimeoutMs fails the test and cancels the modal windows instead, so that a
// step that can never come (a click on a disabled button, a box that never shows) does not hang it.
inline void whenReady(std::function<bool()> ready, std::function<void()> action,
                      int timeoutMs = kStepTimeoutMs)
{
    // Kept by the application under a name, so that cancelPendingSteps finds the steps still waiting.
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setObjectName(kPendingStepName);
    timer->setInterval(10);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(timer, &QTimer::timeout, [timer, ready, action, waited, timeoutMs] {
        if (!ready()) {
            if (waited.elapsed() < timeoutMs)
                return;
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "a test step waited " << timeoutMs
                          << " ms for its condition; modal windows cancelled";
            cancelModalWindows();
            return;
        }
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

// Drops every step still waiting: after a failed test its captures (the test's locals) are gone.
inline void cancelPendingSteps()
{
    for (QTimer* timer : QCoreApplication::instance()->findChildren<QTimer*>(kPendingStepName,
                                                                              Qt::FindDirectChildrenOnly))
        delete timer;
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
