/*
 * Polls once a second for the active modal window and steps in when the same one has been seen for
 * the whole grace. The timer also fires in the event loop a modal dialog runs, which lets the
 * check work while a test is blocked there.
 */
#include "tests/support/ModalWatchdog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

namespace vl::test {

namespace {

std::string describe(QWidget* window)
{
    std::string text = std::string(window->metaObject()->className()) + " \"" +
                       window->windowTitle().toStdString() + "\"";
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            text += " | " + label->text().toStdString();
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        text += " [" + button->text().toStdString() + "]";
    return text;
}

} // namespace

ModalWatchdog::ModalWatchdog(int graceMilliseconds) : m_grace(graceMilliseconds)
{
    connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
    m_timer.start(1000);
}

void ModalWatchdog::check()
{
    QWidget* modal = QApplication::activeModalWidget();
    // A change of window, also to none, restarts the clock.
    if (modal != m_seen) {
        m_seen = modal;
        m_since.restart();
        return;
    }
    if (!modal || m_since.elapsed() < m_grace)
        return;
    ADD_FAILURE() << "a modal window stayed open unanswered for " << m_grace / 1000
                  << " s and was closed: " << describe(modal);
    // Forgetting the window first gives it a fresh grace if it refuses to close, rather than
    // another failure each second.
    m_seen = nullptr;
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

} // namespace vl::test
