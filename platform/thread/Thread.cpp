/*
 * Runs Windows-style threads on detached std::threads, each paired with a shared ThreadObject that
 * handles refer to. A new thread publishes its id, waits at a gate while suspended, applies its
 * priority, runs the function and then records the exit code. CreateThread returns only after the
 * id is published. CWinThread builds on these calls and starts its threads suspended, because an
 * auto-deleting object may vanish as soon as it is resumed.
 */
#include "platform/thread/Thread.h"

#include "platform/core/Log.h"
#include "platform/thread/KernelObjects.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vl {
namespace {

// The kernel's thread id, which setpriority accepts; a pthread handle would not do.
DWORD linuxThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

// Nice values for the Windows priority levels.
int niceFor(int priority)
{
    static const struct {
        int priority;
        int nice;
    } kLevels[] = {{THREAD_PRIORITY_IDLE, 19},         {THREAD_PRIORITY_LOWEST, 10},
                   {THREAD_PRIORITY_BELOW_NORMAL, 5},  {THREAD_PRIORITY_NORMAL, 0},
                   {THREAD_PRIORITY_ABOVE_NORMAL, -5}, {THREAD_PRIORITY_HIGHEST, -10},
                   {THREAD_PRIORITY_TIME_CRITICAL, -20}};
    for (const auto& l : kLevels) {
        if (l.priority == priority)
            return l.nice;
    }
    // A value outside the table counts as normal priority.
    return 0;
}

class ThreadObject : public KernelObject
{
public:
    bool isSignaled() const override { return m_finished; }

    // Changed under changeState().
    bool m_finished = false;
    DWORD m_exitCode = STILL_ACTIVE;

    // Zero until the thread has started; CreateThread waits for it to change.
    std::atomic<DWORD> m_tid{0};
    std::atomic<int> m_priority{THREAD_PRIORITY_NORMAL};

    // The start gate of a suspended thread.
    std::mutex m_gateMutex;
    std::condition_variable m_gate;
    bool m_suspended = false;
};

// Stays null on threads that CreateThread did not start, such as the main thread.
thread_local HANDLE t_currentHandle = nullptr;

void applyPriority(ThreadObject& t)
{
    const DWORD tid = t.m_tid;
    // Id 0 would make setpriority act on the calling thread, so nothing is applied before the id
    // is known.
    if (tid && ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), niceFor(t.m_priority)) != 0)
        VL_LOG_DEBUG("thread priority %d not applied (not permitted)", t.m_priority.load());
}

// Null when the handle refers to another kind of kernel object, which callers treat as a bad
// handle.
std::shared_ptr<ThreadObject> threadObject(HANDLE h) { return std::dynamic_pointer_cast<ThreadObject>(lookupHandle(h)); }

void threadMain(std::shared_ptr<ThreadObject> object, HANDLE handle, LPTHREAD_START_ROUTINE start, LPVOID parameter)
{
    t_currentHandle = handle;
    {
        std::unique_lock lock(object->m_gateMutex);
        object->m_tid = linuxThreadId();
        // Wakes CreateThread, which waits on this same condition variable for the id. The wait
        // below then releases the mutex so that CreateThread can go on.
        object->m_gate.notify_all();
        object->m_gate.wait(lock, [&] { return !object->m_suspended; });
    }
    // Linux threads inherit the creator's nice value, so even normal priority has to be requested
    // explicitly.
    applyPriority(*object);
    const DWORD code = start(parameter);
    // The code and the finished flag change in one step, so a thread seen as finished already has
    // its exit code.
    changeState([&] {
        object->m_exitCode = code;
        object->m_finished = true;
    });
}

} // namespace
} // namespace vl

HANDLE CreateThread(void*, size_t, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId)
{
    if (!start)
        return nullptr;
    auto object = std::make_shared<vl::ThreadObject>();
    object->m_suspended = (creationFlags & CREATE_SUSPENDED) != 0;
    HANDLE handle = vl::registerHandle(object);
    try {
        // The thread gets its own shared_ptr, so the object outlives a handle that is closed while
        // the thread runs.
        std::thread(vl::threadMain, object, handle, start, parameter).detach();
    } catch (const std::system_error&) {
        CloseHandle(handle);
        return nullptr;
    }
    std::unique_lock lock(object->m_gateMutex);
    // With the id known, SetThreadPriority works even on a thread still held at the gate.
    object->m_gate.wait(lock, [&] { return object->m_tid != 0; });
    if (threadId)
        *threadId = object->m_tid;
    return handle;
}

DWORD ResumeThread(HANDLE thread)
{
    auto object = vl::threadObject(thread);
    if (!object)
        return 0xFFFFFFFFu;
    std::lock_guard lock(object->m_gateMutex);
    // Suspension is a flag, not a nesting count: the first resume of a suspended thread returns 1,
    // a second one 0.
    const DWORD previous = object->m_suspended ? 1 : 0;
    object->m_suspended = false;
    object->m_gate.notify_all();
    return previous;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    auto object = vl::threadObject(thread);
    if (!object)
        return FALSE;
    object->m_priority = priority;
    vl::applyPriority(*object);
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    auto object = vl::threadObject(thread);
    return object ? object->m_priority.load() : THREAD_PRIORITY_ERROR_RETURN;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    auto object = vl::threadObject(thread);
    if (!object || !exitCode)
        return FALSE;
    // Read through changeState, as threadMain writes it; a thread that has not finished yields
    // STILL_ACTIVE.
    vl::changeState([&] { *exitCode = object->m_exitCode; });
    return TRUE;
}

HANDLE GetCurrentThread() { return vl::t_currentHandle; }

DWORD GetCurrentThreadId() { return vl::linuxThreadId(); }

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param) : m_proc(proc), m_param(param) {}

CWinThread::~CWinThread()
{
    if (m_hThread)
        CloseHandle(m_hThread);
}

DWORD CWinThread::run(LPVOID self)
{
    auto* t = static_cast<CWinThread*>(self);
    const DWORD code = t->m_proc(t->m_param);
    // The exit code is already in a local, since nothing of t may be touched after the delete,
    // which also closes the handle.
    if (t->m_bAutoDelete)
        delete t;
    return code;
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize)
{
    // Start suspended so that m_hThread is set before the function can run (and delete this object).
    m_hThread = ::CreateThread(nullptr, stackSize, &CWinThread::run, this, CREATE_SUSPENDED, &m_nThreadID);
    if (!m_hThread)
        return FALSE;
    // After this resume an auto-deleting object may already be gone, so no member is used below.
    if (!(createFlags & CREATE_SUSPENDED))
        ::ResumeThread(m_hThread);
    return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

BOOL CWinThread::SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }

int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize, DWORD createFlags,
                           void*)
{
    auto* t = new CWinThread(proc, param);
    // Suspension is forced whatever the caller asked, so the priority is set before the function
    // runs and while t certainly exists.
    if (!t->CreateThread(createFlags | CREATE_SUSPENDED, stackSize)) {
        delete t;
        return nullptr;
    }
    t->SetThreadPriority(priority);
    if (!(createFlags & CREATE_SUSPENDED))
        t->ResumeThread();
    return t;
}
