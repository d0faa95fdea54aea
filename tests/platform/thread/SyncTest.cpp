/*
 * Checks the Windows-style waiting, threading, locking and timing functions with real threads and
 * short sleeps. Events, semaphores, mutexes and threads are all waited for through the same
 * handle-based calls, and the tests look at both the result and what a wait consumed, usually by a
 * further wait with a zero timeout. Results from other threads are read after a join or a
 * successful wait. The counting tests have several threads raise one counter, so that a lost
 * update shows in the total.
 */
#include "platform/thread/Clock.h"
#include "platform/thread/CriticalSection.h"
#include "platform/thread/Interlocked.h"
#include "platform/thread/KernelObjects.h"
#include "platform/thread/Thread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Closes a handle at the end of a test.
struct Handle {
    explicit Handle(HANDLE h) : h(h) {}
    ~Handle() { CloseHandle(h); }
    // Lets the wrapper be passed directly to the wait functions and placed in HANDLE arrays. It
    // stays the owner, so the handle must not be closed separately.
    operator HANDLE() const { return h; }
    HANDLE h;
};

TEST(Events, AutoResetReleasesOneWaitAndManualResetStaysSignalled)
{
    // The second argument chooses manual reset and the third the initial state. This event resets
    // itself and starts signalled, so the first wait takes the signal and the second finds none.
    Handle autoEvent(CreateEvent(nullptr, FALSE, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);

    Handle manual(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    EXPECT_EQ(WaitForSingleObject(manual, 10), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
}

TEST(Events, TimeOutWaitsAtLeastTheRequestedTime)
{
    Handle e(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(WaitForSingleObject(e, 50), WAIT_TIMEOUT);
    // One millisecond of slack is left because the tick count moves in whole milliseconds.
    EXPECT_GE(GetTickCount64() - start, 49u);
}

TEST(Events, SetFromAnotherThreadWakesExactlyOneAutoResetWaiter)
{
    Handle e(CreateEvent(nullptr, FALSE, FALSE, nullptr));
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (WaitForSingleObject(e, 300) == WAIT_OBJECT_0)
                ++woken;
        });
    }
    // Gives the three threads time to block before the single signal. One of them takes it, and
    // the other two run into their 300 ms timeout.
    Sleep(50);
    SetEvent(e);
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken, 1);
}

TEST(Semaphores, CountDownAndRefuseReleasesPastTheMaximum)
{
    // The count starts at 2 with a maximum of 3, so two waits succeed and the third finds it at 0.
    Handle s(CreateSemaphore(nullptr, 2, 3, nullptr));
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    // Releasing 3 from a count of 0 just reaches the maximum, and the old count comes back through
    // the pointer. One more would make 4 and is refused as a whole.
    EXPECT_TRUE(ReleaseSemaphore(s, 3, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
    EXPECT_EQ(previous, 0) << "a refused release leaves the count alone";
    EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
    EXPECT_EQ(CreateSemaphore(nullptr, 4, 3, nullptr), nullptr);
}

TEST(Semaphores, WorkersSignalAndTheCollectorCountsThemAll)
{
    constexpr int kWorkers = 8;
    // The maximum equals the number of workers, so all the signals can pile up before the first
    // wait without a release being refused.
    Handle done(CreateSemaphore(nullptr, 0, kWorkers, nullptr));
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back([&] { ReleaseSemaphore(done, 1, nullptr); });
    for (int i = 0; i < kWorkers; ++i)
        EXPECT_EQ(WaitForSingleObject(done, 2000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_TIMEOUT);
    for (auto& t : workers)
        t.join();
}

TEST(Mutexes, AreRecursiveForTheOwnerAndExcludeOthers)
{
    // TRUE makes this thread the owner from the start, and the wait below adds a second level. Two
    // releases are therefore needed before another thread can get in, and a third one fails.
    Handle m(CreateMutex(nullptr, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    DWORD otherResult = 0;
    BOOL otherRelease = TRUE;
    // Joining at once makes it safe to read the two results, and shows that a thread which is not
    // the owner can neither take nor release the mutex.
    std::thread([&] {
        otherResult = WaitForSingleObject(m, 20);
        otherRelease = ReleaseMutex(m);
    }).join();
    EXPECT_EQ(otherResult, WAIT_TIMEOUT);
    EXPECT_FALSE(otherRelease);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    std::thread([&] {
        otherResult = WaitForSingleObject(m, 1000);
        ReleaseMutex(m);
    }).join();
    EXPECT_EQ(otherResult, WAIT_OBJECT_0);
}

TEST(Waits, MultipleObjectsAnyAndAll)
{
    Handle a(CreateEvent(nullptr, TRUE, FALSE, nullptr));
    Handle b(CreateEvent(nullptr, FALSE, TRUE, nullptr));
    // The first event needs a manual reset and starts unset. The second resets itself and starts
    // set, so the wait for either one reports index 1 and uses up that signal.
    const HANDLE both[] = {a, b};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    SetEvent(b);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0) << "a failed wait-all takes nothing";
    SetEvent(b);
    // The second event is already set, so the wait below cannot finish until this thread sets the
    // first one.
    std::thread setter([&] {
        Sleep(20);
        SetEvent(a);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 2000), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT) << "wait-all took the auto-reset signal";

    const HANDLE bad[] = {a, reinterpret_cast<HANDLE>(0x7)};
    EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
}

TEST(Waits, ClosedHandlesFailAndAreNotReused)
{
    HANDLE e = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    EXPECT_TRUE(CloseHandle(e));
    EXPECT_FALSE(CloseHandle(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
    // Created after the close, this event must get a different handle value, or the stale handle
    // would suddenly refer to a new object.
    Handle next(CreateEvent(nullptr, TRUE, TRUE, nullptr));
    EXPECT_NE(next.h, e);
}

// Gives the number packed into the pointer back as the exit code, so the test can see that the
// parameter reached the thread.
DWORD returnParameter(LPVOID p) { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(p)); }

TEST(Threads, SuspendedStartRunsOnlyAfterResumeAndTheHandleSignalsTheEnd)
{
    std::atomic<bool> ran{false};
    // Only a lambda without captures converts to a plain function pointer, so the thread reaches
    // the local flag through this static pointer.
    static std::atomic<bool>* flag;
    flag = &ran;
    DWORD tid = 0;
    Handle t(CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            *flag = true;
            return 42;
        },
        nullptr, CREATE_SUSPENDED, &tid));
    EXPECT_NE(tid, 0u);
    Sleep(30);
    EXPECT_FALSE(ran);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    // A suspended thread has not ended, so it has no exit code of its own yet.
    EXPECT_EQ(code, STILL_ACTIVE);
    // ResumeThread returns the suspend count from before the call, which is 1 for a thread created
    // suspended.
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, 2000), WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);

    Handle t2(CreateThread(nullptr, 0, returnParameter, reinterpret_cast<LPVOID>(7), 0, nullptr));
    EXPECT_EQ(WaitForSingleObject(t2, 2000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t2, &code));
    EXPECT_EQ(code, 7u);
}

TEST(Threads, WinThreadAutoDeletesAndKeepsItsPriority)
{
    static HANDLE finished;
    finished = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    CWinThread* t = AfxBeginThread([](LPVOID) -> UINT {
        SetEvent(finished);
        return 0;
    }, nullptr);
    ASSERT_NE(t, nullptr);
    // The wait uses a separate event and not the thread object, since that may delete itself as
    // soon as its function returns.
    EXPECT_EQ(WaitForSingleObject(finished, 2000), WAIT_OBJECT_0);
    CloseHandle(finished);

    // Without auto-delete the owner waits for the end, then deletes.
    CWinThread* kept = AfxBeginThread([](LPVOID) -> UINT { return 5; }, nullptr, THREAD_PRIORITY_BELOW_NORMAL, 0,
                                      CREATE_SUSPENDED);
    ASSERT_NE(kept, nullptr);
    // This must happen while the thread is still suspended. Once running, it could end and delete
    // itself before the flag is cleared.
    kept->m_bAutoDelete = FALSE;
    EXPECT_EQ(kept->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    kept->ResumeThread();
    EXPECT_EQ(WaitForSingleObject(kept->m_hThread, 2000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(kept->m_hThread, &code));
    EXPECT_EQ(code, 5u);
    delete kept;
}

TEST(CriticalSections, AreRecursiveAndExclusive)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // The owner may enter again, and each successful entry needs its own leave, hence the two
    // calls further down.
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    BOOL other = TRUE;
    std::thread([&] {
        other = TryEnterCriticalSection(&cs);
        if (other)
            LeaveCriticalSection(&cs);
    }).join();
    EXPECT_FALSE(other);
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);

    CCriticalSection lock;
    // A plain long, so the total of 4 times 10000 depends entirely on the lock.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < 10000; ++k) {
                CSingleLock hold(&lock, TRUE);
                ++counter;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);
}

TEST(Interlocked, OperationsReturnTheirWindowsValues)
{
    volatile LONG v = 5;
    // Increment and decrement return the new value, while the exchange functions return the value
    // from before the change.
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(v, 12);
    // The last argument is the expected value. The variable holds 12 and not 7, so nothing is
    // stored and the caller learns of the failure from the returned 12.
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 12);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);

    volatile LONG shared = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 10000; ++k)
                InterlockedIncrement(&shared);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared, 40000);
}

TEST(Clock, CountersAdvanceMonotonically)
{
    LARGE_INTEGER f, a, b;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    // At 1000000000 counts per second one count is a nanosecond, so the 20 ms sleep should give
    // about 20000000 counts. The checks below allow one millisecond less.
    EXPECT_EQ(f.QuadPart, 1000000000);
    QueryPerformanceCounter(&a);
    const DWORD t0 = timeGetTime();
    Sleep(20);
    QueryPerformanceCounter(&b);
    EXPECT_GE(b.QuadPart - a.QuadPart, 19000000);
    EXPECT_GE(timeGetTime() - t0, 19u);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    EXPECT_GT(info.dwPageSize, 0u);
}

} // namespace
