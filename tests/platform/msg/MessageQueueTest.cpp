/*
 * Exercises the posted message queue from one and several threads, and direct sending beside it. A
 * `Recorder` stands in for a window and keeps what reaches its handler, so a test can compare what
 * was posted with what was delivered. The queue outlives a single test, so those that depend on
 * its content call `drain()` first.
 */
#include "platform/msg/MessageQueue.h"
#include "platform/core/Log.h"
#include "platform/msg/WindowHandles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Registers its own address, so it must not be copied or moved while registered. The destructor
// withdraws the handle, which is how a test makes a window disappear.
struct Recorder final : vl::MessageTarget
{
    std::vector<MSG> seen;
    HWND hwnd = nullptr;
    Recorder() { hwnd = vl::registerWindow(this); }
    ~Recorder()
    {
        if (hwnd)
            vl::unregisterWindow(hwnd);
    }
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        seen.push_back(MSG{hwnd, message, wParam, lParam, 0, {0, 0}});
        // One more than it was given, so a sender can tell the handler's answer from the 0 of a
        // refused call.
        return static_cast<LRESULT>(wParam + 1);
    }
};

// Takes messages out without dispatching them, so leftovers of an earlier test reach no handler.
void drain()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(MessageQueue, FourPostingThreadsArriveCompleteAndInOrderPerSender)
{
    drain();
    Recorder target;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 10000;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            // Posting fails while the queue is full, so each sender retries until its message is
            // accepted; otherwise the totals would not add up.
            for (int i = 0; i < kPerThread; ++i)
                while (!PostMessage(target.hwnd, WM_USER + 1, static_cast<WPARAM>(t), i))
                    std::this_thread::yield();
        });
    int received = 0;
    MSG msg;
    // The receiving loop must run before the joins: senders facing a full queue finish only if
    // someone empties it.
    while (received < kThreads * kPerThread && GetMessage(&msg, nullptr, 0, 0)) {
        DispatchMessage(&msg);
        ++received;
    }
    for (auto& s : senders)
        s.join();
    ASSERT_EQ(target.seen.size(), static_cast<size_t>(kThreads * kPerThread));
    std::vector<LPARAM> next(kThreads, 0);
    for (const MSG& m : target.seen) {
        ASSERT_LT(m.wParam, static_cast<WPARAM>(kThreads));
        // Messages of different senders may mix freely. Each sender numbers its own from 0, so its
        // next message must carry exactly the number counted so far.
        ASSERT_EQ(m.lParam, next[m.wParam]) << "sender " << m.wParam;
        ++next[m.wParam];
    }
}

TEST(MessageQueue, PostToDestroyedWindowFailsAndItsHandleIsNotReused)
{
    drain();
    HWND old;
    {
        // The inner scope ends the window's life while its message is still queued.
        Recorder gone;
        old = gone.hwnd;
        ASSERT_TRUE(PostMessage(old, WM_USER, 7, 0));
    }
    EXPECT_FALSE(IsWindow(old));
    EXPECT_FALSE(PostMessage(old, WM_USER, 8, 0));
    // What was queued before the window went is dropped at dispatch, not delivered to a newcomer.
    Recorder fresh;
    EXPECT_NE(fresh.hwnd, old);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    EXPECT_TRUE(fresh.seen.empty());
}

TEST(MessageQueue, PeekWithoutRemovalFromAnotherThreadSeesQueuedMessage)
{
    drain();
    Recorder target;
    ASSERT_TRUE(PostMessage(target.hwnd, WM_USER + 5, 42, 43));
    MSG seen{};
    BOOL found = FALSE;
    std::thread([&] { found = PeekMessage(&seen, nullptr, 0, 0, PM_NOREMOVE); }).join();
    ASSERT_TRUE(found);
    EXPECT_EQ(seen.message, static_cast<UINT>(WM_USER + 5));
    EXPECT_EQ(seen.wParam, 42u);
    // The peek left the message in place, so the count is still 1.
    EXPECT_EQ(vl::postedMessageCount(), 1u);
    drain();
}

TEST(MessageQueue, FilteredPeekTakesMatchAndKeepsTheRestInOrder)
{
    drain();
    Recorder a, b;
    PostMessage(a.hwnd, WM_USER, 1, 0);
    PostMessage(b.hwnd, WM_TIMER, 2, 0);
    PostMessage(a.hwnd, WM_USER, 3, 0);
    MSG msg;
    // The queue holds 1, 2, 3 and the filter takes 2 from the middle. Nothing is then left for
    // `b`, and 1 and 3 follow in their old order.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    ASSERT_TRUE(PeekMessage(&msg, b.hwnd, 0, 0, PM_NOREMOVE) == FALSE);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, FullQueueRefusesAndGetMessageEndsOnQuit)
{
    drain();
    Recorder target;
    size_t posted = 0;
    // Starting from an empty queue, the number of accepted posts is its capacity.
    while (PostMessage(target.hwnd, WM_USER, posted, 0))
        ++posted;
    EXPECT_EQ(posted, vl::kMessageQueueCapacity);
    // Makes room again; on a full queue the next post would be refused.
    drain();
    PostMessage(target.hwnd, WM_USER, 1, 0);
    PostQuitMessage(3);
    MSG msg;
    // The message posted before the quit is still delivered. Only then does GetMessage return
    // FALSE, with the exit code 3 in `wParam`.
    EXPECT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST(MessageQueue, SendMessageRunsHandlerOnMainThreadOnly)
{
    Recorder target;
    EXPECT_EQ(SendMessage(target.hwnd, WM_USER, 9, 0), 10);
    // Starts at -1 so that the expected 0 can only come from the call.
    LRESULT fromWorker = -1;
    int errors = 0;
    vl::setLogSink([&](vl::LogLevel level, const std::string&) { errors += level == vl::LogLevel::Error; });
    std::thread([&] { fromWorker = SendMessage(target.hwnd, WM_USER, 9, 0); }).join();
    // The sink refers to the local `errors`, so it must be removed before this test returns.
    vl::setLogSink({});
    EXPECT_EQ(fromWorker, 0);
    EXPECT_EQ(errors, 1);
    // Only the main thread's call reached the handler; the worker's was refused with one logged
    // error.
    EXPECT_EQ(target.seen.size(), 1u);
}

TEST(MessageQueue, GetMessageWakesWhenAnotherThreadPosts)
{
    drain();
    Recorder target;
    std::thread poster([&] {
        // The delay makes it likely that the main thread is already waiting when the post comes,
        // which is the case to test. A missed wake-up would show as a hang.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessage(target.hwnd, WM_USER + 9, 1, 2);
    });
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, target.hwnd, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 9));
    poster.join();
}

} // namespace
