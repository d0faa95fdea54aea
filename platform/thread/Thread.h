#pragma once
// Worker threads: CreateThread and the class library's CWinThread/AfxBeginThread, with suspended start,
// auto-delete, priorities and exit codes. A thread's handle is signalled when the thread has ended.

#include "platform/core/Types.h"

#define CREATE_SUSPENDED 0x00000004u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7fffffff

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID);
typedef UINT (*AFX_THREADPROC)(LPVOID);

HANDLE CreateThread(void* securityAttributes, size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId);
// Starts a suspended thread; returns the previous suspend count (1), 0 when it was running, or
// 0xFFFFFFFF for a bad handle.
DWORD ResumeThread(HANDLE thread);
// Priorities are applied as the thread's nice value where the system permits (lowering always works,
// raising needs privileges); the requested value is what GetThreadPriority reports.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
void Sleep(DWORD milliseconds);

// A thread object of the class library. With m_bAutoDelete (the default) the object deletes itself, and
// closes its handle, when its function returns; set it to FALSE before resuming to wait on m_hThread.
class CWinThread
{
public:
    CWinThread(AFX_THREADPROC proc, LPVOID param);
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0);
    DWORD ResumeThread();
    BOOL SetThreadPriority(int priority);
    int GetThreadPriority();
    operator HANDLE() const { return m_hThread; }

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;

private:
    static DWORD run(LPVOID self);
    AFX_THREADPROC m_proc;
    LPVOID m_param;
};

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0, void* securityAttributes = nullptr);
