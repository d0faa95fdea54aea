/*
 * Runs a virtual Work on its own thread by passing the object as the thread argument; auto-delete
 * is off, so the handle Join waits on outlives the work.
 */
#include "recognition/run/Thread.h"

#include "platform/thread/KernelObjects.h"

CThread::CThread() : CWinThread(&CThread::ThreadProc, static_cast<LPVOID>(this))
{
    m_bAutoDelete = FALSE;
}

CThread::~CThread() = default;

bool CThread::Start(bool suspended, UINT stackSize)
{
    return CreateThread(suspended ? CREATE_SUSPENDED : 0, stackSize) != FALSE;
}

UINT CThread::ThreadProc(LPVOID object)
{
    if (!object)
        return 1;
    static_cast<CThread*>(object)->Work();
    return 0;
}

void CThread::Join()
{
    if (m_hThread)
        WaitForSingleObject(m_hThread, INFINITE);
}
