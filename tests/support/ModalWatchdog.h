#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace vl::test {

// A modal window that no test answers would hang the whole run: after a long grace the watchdog names
// the window, fails the running test and closes the window, so that the run goes on and says why.
class ModalWatchdog : public QObject
{
public:
    explicit ModalWatchdog(int graceMilliseconds);

private:
    void check();

    int m_grace;
    QTimer m_timer;
    QPointer<QWidget> m_seen;
    QElapsedTimer m_since;
};

} // namespace vl::test
