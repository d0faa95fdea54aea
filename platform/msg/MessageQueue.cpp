/*
 * Carries messages from any thread to the main thread through a mutex-guarded ring, and delivers
 * them to window targets there. PostMessage stamps and queues a message; GetMessage or
 * pumpPostedMessages takes it out, and DispatchMessage looks up the window again and calls it.
 * SendMessage skips the queue. A sleeping reader is woken through the condition variable or the
 * installed hooks, with a counter of posts guarding against a missed wake-up.
 */
#include "platform/msg/MessageQueue.h"

#include "platform/core/Log.h"
#include "platform/msg/WindowHandles.h"
#include "platform/thread/Clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vl {
namespace {

// A fixed ring: its storage is taken once, so posting allocates nothing. The storage is left unwritten and
// an emptied queue starts again at its first place, so only as many of its pages as the longest backlog
// reaches are ever touched, not all 3 MB at the first window's making.
class Queue
{
public:
    Queue() : m_ring(std::make_unique_for_overwrite<MSG[]>(kMessageQueueCapacity)) {}

    bool push(const MSG& msg)
    {
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_count == kMessageQueueCapacity)
                return false;
            m_ring[(m_head + m_count) % kMessageQueueCapacity] = msg;
            ++m_count;
            ++m_pushes;
            // One wake covers a whole backlog: the flag stays set until take finds or leaves the
            // queue empty, so a burst of posts calls the waker once.
            if (!m_wakePending)
                wake = m_wakePending = true;
        }
        // A filtered GetMessage can wait while other messages remain queued and the flag is still
        // set, so a waiting reader is notified in any case. This runs after the lock is released,
        // so the waker may use the queue itself.
        if (wake || m_waiting.load(std::memory_order_relaxed)) {
            m_cv.notify_one();
            if (MessageWaker w = m_waker.load(std::memory_order_acquire))
                w();
        }
        return true;
    }

    bool take(MSG& out, HWND hwnd, UINT lo, UINT hi, bool remove)
    {
        std::lock_guard lock(m_mutex);
        const size_t n = kMessageQueueCapacity;
        for (size_t i = 0; i < m_count; ++i) {
            MSG& m = m_ring[(m_head + i) % n];
            if (!matches(m, hwnd, lo, hi))
                continue;
            out = m;
            // Only the messages ahead of the match move. Taking C from A B C D shifts A and B one
            // place up and advances the head to A, leaving A B D. Taking the oldest moves nothing.
            if (remove) {
                // Close the gap so that the remaining messages keep their order.
                for (size_t j = i; j > 0; --j)
                    m_ring[(m_head + j) % n] = m_ring[(m_head + j - 1) % n];
                m_head = (m_head + 1) % n;
                --m_count;
            }
            if (m_count == 0) {
                m_wakePending = false;
                m_head = 0;
            }
            return true;
        }
        if (m_count == 0)
            m_wakePending = false;
        return false;
    }

    std::uint64_t pushes()
    {
        std::lock_guard lock(m_mutex);
        return m_pushes;
    }

    // Waits until something is posted after the moment `seen` was read.
    void waitForPost(std::uint64_t seen)
    {
        // The predicate compares posts, not the queue length, because messages the caller's filter
        // rejects may still lie in the queue. If something was posted since `seen` was read, it
        // returns without sleeping.
        std::unique_lock lock(m_mutex);
        m_waiting.store(true, std::memory_order_relaxed);
        m_cv.wait(lock, [&] { return m_pushes != seen; });
        m_waiting.store(false, std::memory_order_relaxed);
    }

    size_t count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }

    std::atomic<MessageWaker> m_waker{nullptr};

private:
    // A window filter also hides messages posted with a null window, so WM_QUIT is found only when
    // `hwnd` is null.
    static bool matches(const MSG& m, HWND hwnd, UINT lo, UINT hi)
    {
        if (hwnd && m.hwnd != hwnd)
            return false;
        if ((lo || hi) && (m.message < lo || m.message > hi))
            return false;
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::unique_ptr<MSG[]> m_ring;
    size_t m_head = 0;
    size_t m_count = 0;
    std::uint64_t m_pushes = 0;
    bool m_wakePending = false;
    std::atomic<bool> m_waiting{false};
};

Queue& queue()
{
    static Queue q;
    return q;
}

std::atomic<MessageWaitHook> g_waitHook{nullptr};
std::atomic<PreTranslateHook> g_preTranslate{nullptr};
// Both coordinates share one 64-bit value, so a posting thread can't read x from one mouse
// position and y from another.
std::atomic<std::uint64_t> g_cursor{0};
// This and the depth below are plain variables without a lock, so the calls that change them
// belong on one thread.
DWORD g_messageTime = 0;
int g_getMessageDepth = 0;

} // namespace

void setMessageWaker(MessageWaker waker)
{
    queue().m_waker.store(waker, std::memory_order_release);
}
void setMessageWaitHook(MessageWaitHook hook)
{
    g_waitHook.store(hook);
}
void setPreTranslateHook(PreTranslateHook hook)
{
    g_preTranslate.store(hook);
}

// A message the hook consumes is not dispatched, so its time is not recorded for GetMessageTime
// either.
void processMessage(MSG& msg)
{
    PreTranslateHook hook = g_preTranslate.load();
    if (hook && hook(&msg))
        return;
    DispatchMessage(&msg);
}

size_t pumpPostedMessages()
{
    // The count is taken once, so handlers that keep posting can't hold the loop forever: with 3
    // queued and each posting one more, 3 are processed and 3 remain. A nested loop inside a
    // handler may empty the queue sooner, which ends this one early.
    size_t budget = queue().count();
    size_t done = 0;
    MSG msg;
    while (done < budget && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ++done;
        processMessage(msg);
    }
    return done;
}

size_t postedMessageCount()
{
    return queue().count();
}

bool insideGetMessage()
{
    return g_getMessageDepth > 0;
}

void noteCursorPos(int x, int y)
{
    // Going through uint32 keeps a negative y from spreading its sign into x: (-1, 5) becomes
    // 0xFFFFFFFF00000005.
    g_cursor.store((static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
                       static_cast<std::uint32_t>(y),
                   std::memory_order_relaxed);
}

POINT lastCursorPos()
{
    const std::uint64_t v = g_cursor.load(std::memory_order_relaxed);
    return POINT{static_cast<LONG>(static_cast<std::uint32_t>(v >> 32)),
                 static_cast<LONG>(static_cast<std::uint32_t>(v))};
}

} // namespace vl

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window posts to the main thread itself (WM_QUIT, thread messages).
    if (hwnd && !IsWindow(hwnd))
        return FALSE;
    const MSG msg{hwnd, message, wParam, lParam, GetTickCount(), vl::lastCursorPos()};
    return vl::queue().push(msg) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!vl::isMainThread()) {
        VL_LOG_ERROR("SendMessage(0x%x) from a worker thread; post the message instead", message);
        return 0;
    }
    vl::MessageTarget* target = vl::windowTarget(hwnd);
    return target ? target->handleMessage(message, wParam, lParam) : 0;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    if (!msg)
        return FALSE;
    return vl::queue().take(*msg, hwnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg)
        return -1;
    ++vl::g_getMessageDepth;
    for (;;) {
        // The counter must be read before the queue is searched. A message posted between the two
        // steps then makes waitForPost return at once; read afterwards, it would be counted as
        // seen and the loop could sleep on it.
        const std::uint64_t seen = vl::queue().pushes();
        if (PeekMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE))
            break;
        // The hook may return without a suitable message; the loop simply searches again.
        if (vl::MessageWaitHook hook = vl::g_waitHook.load())
            hook();
        else
            vl::queue().waitForPost(seen);
    }
    // The toolkit's waker stood aside while this loop ran; hand it what is left.
    if (--vl::g_getMessageDepth == 0 && vl::queue().count() > 0)
        if (vl::MessageWaker w = vl::queue().m_waker.load(std::memory_order_acquire))
            w();
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg || !msg->hwnd)
        return 0;
    // The window may have gone since the message was posted, so it is looked up again here and the
    // message is dropped if there is no target.
    vl::MessageTarget* target = vl::windowTarget(msg->hwnd);
    if (!target)
        return 0;
    // Set before the handler runs, so GetMessageTime called inside it gives the time of posting.
    vl::g_messageTime = msg->time;
    return target->handleMessage(msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode)
{
    // WM_QUIT takes its place behind messages already posted, so those are still delivered first
    // by an unfiltered loop.
    const MSG msg{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, GetTickCount(), vl::lastCursorPos()};
    vl::queue().push(msg);
}

DWORD GetMessageTime()
{
    return vl::g_messageTime;
}
