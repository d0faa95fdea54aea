// Posting messages: the cost of PostMessage on a worker thread while the main thread drains the queue
// (median and 99th percentile per post, and heap allocations per post), and the time from a post to its
// handler on an idle Qt main loop. BM_ConditionVariablePingPong (SyncBench) is the mutex round trip to
// compare with.

#include "bench/BenchApplication.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/WindowHandles.h"
#include "platform/wnd/Wnd.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace {

thread_local bool t_countAllocations = false;
std::atomic<long> g_allocations{0};

} // namespace

void* operator new(std::size_t size)
{
    if (t_countAllocations)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Library code (stable sorts' buffers) allocates through the nothrow form: it must pair with the delete
// above too.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (t_countAllocations)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

double nanos(Clock::duration d)
{
    return std::chrono::duration<double, std::nano>(d).count();
}

void report(benchmark::State& state, std::vector<double>& samples)
{
    std::sort(samples.begin(), samples.end());
    state.counters["median_ns"] = samples[samples.size() / 2];
    state.counters["p99_ns"] = samples[samples.size() * 99 / 100];
}

struct Sink final : vl::MessageTarget
{
    LRESULT handleMessage(UINT, WPARAM, LPARAM) override { return 0; }
};

void BM_PostMessageFromWorker(benchmark::State& state)
{
    Sink sink;
    HWND hwnd = vl::registerWindow(&sink);
    std::atomic<bool> stop{false};
    // The consumer keeps the queue short, as the main thread would.
    std::thread consumer([&] {
        MSG msg;
        while (!stop.load(std::memory_order_relaxed))
            if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                std::this_thread::yield();
    });
    std::vector<double> samples;
    samples.reserve(1 << 20);
    long allocations = 0;
    long posts = 0;
    for (auto _ : state) {
        g_allocations.store(0);
        t_countAllocations = true;
        const auto start = Clock::now();
        const BOOL ok = PostMessage(hwnd, WM_USER, 1, 2);
        const auto end = Clock::now();
        t_countAllocations = false;
        allocations += g_allocations.load();
        benchmark::DoNotOptimize(ok);
        if (samples.size() < samples.capacity())
            samples.push_back(nanos(end - start));
        ++posts;
    }
    stop = true;
    consumer.join();
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    vl::unregisterWindow(hwnd);
    report(state, samples);
    state.counters["allocs_per_post"] =
        posts ? static_cast<double>(allocations) / static_cast<double>(posts) : 0;
}
BENCHMARK(BM_PostMessageFromWorker)->UseRealTime();

class LatencyWindow : public CWnd
{
public:
    std::atomic<long long> postedAt{0};
    std::atomic<bool> handled{false};
    std::vector<double> samples;

protected:
    LRESULT OnPing(WPARAM, LPARAM)
    {
        samples.push_back(static_cast<double>(Clock::now().time_since_epoch().count() - postedAt.load()));
        handled.store(true, std::memory_order_release);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(LatencyWindow, CWnd)
ON_MESSAGE(WM_USER + 7, OnPing)
END_MESSAGE_MAP()

void BM_PostToHandlerLatencyIdleLoop(benchmark::State& state)
{
    vl::bench::Application();
    LatencyWindow window;
    window.Create(nullptr, "latency", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0);
    constexpr int kSamples = 2000;
    for (auto _ : state) {
        window.samples.clear();
        QEventLoop loop;
        std::thread worker([&] {
            for (int i = 0; i < kSamples; ++i) {
                // Let the main loop fall idle in its poll before each post.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                window.handled.store(false);
                window.postedAt.store(Clock::now().time_since_epoch().count());
                ::PostMessage(window.m_hWnd, WM_USER + 7, 0, 0);
                while (!window.handled.load(std::memory_order_acquire))
                    std::this_thread::yield();
            }
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
    }
    report(state, window.samples);
}
BENCHMARK(BM_PostToHandlerLatencyIdleLoop)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
