// Event hand-over between two threads through the Windows-style events, against the same ping-pong
// on a bare std::condition_variable in the same run.

#include "platform/thread/KernelObjects.h"

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

void BM_EventPingPong(benchmark::State& state)
{
    // Both events are auto-reset and start unsignalled, so each SetEvent lets one wait through and
    // no ResetEvent is needed between rounds.
    HANDLE ping = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE pong = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    bool stop = false;
    std::thread peer([&] {
        for (;;) {
            WaitForSingleObject(ping, INFINITE);
            if (stop)
                break;
            SetEvent(pong);
        }
    });
    for (auto _ : state) {
        SetEvent(ping);
        WaitForSingleObject(pong, INFINITE);
    }
    // The flag is a plain bool, set before the last ping and read by the peer only after its wait
    // returns, so the event orders the two accesses. The peer then leaves without answering on
    // pong.
    stop = true;
    SetEvent(ping);
    peer.join();
    CloseHandle(ping);
    CloseHandle(pong);
}
BENCHMARK(BM_EventPingPong)->UseRealTime();

void BM_ConditionVariablePingPong(benchmark::State& state)
{
    std::mutex m;
    std::condition_variable cv;
    int turn = 0;
    bool stop = false;
    std::thread peer([&] {
        std::unique_lock lock(m);
        for (;;) {
            // The mutex is released while this waits, which lets the main thread take it and set
            // turn. Testing turn also covers a spurious wake-up or a notify sent before the wait
            // began.
            cv.wait(lock, [&] { return turn == 1 || stop; });
            if (stop)
                break;
            turn = 0;
            cv.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock lock(m);
        turn = 1;
        cv.notify_all();
        cv.wait(lock, [&] { return turn == 0; });
    }
    {
        std::lock_guard lock(m);
        stop = true;
    }
    cv.notify_all();
    peer.join();
}
BENCHMARK(BM_ConditionVariablePingPong)->UseRealTime();

} // namespace
