#include "platform/wnd/MessagePump.h"

#include "platform/core/Log.h"
#include "platform/msg/MessageQueue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>

#include <atomic>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vl {
namespace {

std::atomic<int> g_eventFd{-1};

void wake()
{
    const int fd = g_eventFd.load(std::memory_order_acquire);
    if (fd < 0)
        return;
    const std::uint64_t one = 1;
    // Non-blocking; the counter cannot overflow at any realistic rate.
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

void waitInQt()
{
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void deliverQueued(int fd)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd, &count, sizeof count);
    // A GetMessage loop takes its messages itself.
    if (insideGetMessage())
        return;
    MSG msg;
    size_t budget = postedMessageCount();
    while (budget-- > 0 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            QCoreApplication::exit(static_cast<int>(msg.wParam));
            break;
        }
        // The handler may run a modal loop; the messages queued behind this one must still reach it.
        if (postedMessageCount() > 0)
            wake();
        processMessage(msg);
    }
    // Messages posted by the handlers above (or left by a budget) need another round.
    if (postedMessageCount() > 0)
        wake();
}

} // namespace

void ensureMessagePump()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
        VL_LOG_ERROR("cannot create the message queue's event descriptor");
        return;
    }
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd] { deliverQueued(fd); });
    g_eventFd.store(fd, std::memory_order_release);
    setMessageWaker(&wake);
    setMessageWaitHook(&waitInQt);
    if (postedMessageCount() > 0)
        wake();
}

} // namespace vl
