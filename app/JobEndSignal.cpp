#include "app/JobEndSignal.h"

#include "platform/msg/MessageQueue.h"

namespace vl {

void JobEndSignal::reset()
{
    m_window.store(nullptr);
    m_ended.store(false);
}

void JobEndSignal::signal()
{
    m_ended.store(true);
    // A window that has gone meanwhile refuses the post.
    if (HWND window = m_window.load())
        PostMessage(window, WM_TIMER, m_tick.load(), 0);
}

void JobEndSignal::watch(HWND window, UINT_PTR tick)
{
    m_tick.store(tick);
    m_window.store(window);
    if (m_ended.load())
        PostMessage(window, WM_TIMER, tick, 0);
}

} // namespace vl
