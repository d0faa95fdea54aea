#pragma once
// CThread: a worker thread object whose work is a virtual. It is not deleted when its work ends, so
// that its owner can wait on it and delete it.

#include "platform/thread/Thread.h"

class CThread : public CWinThread
{
public:
    CThread();
    ~CThread() override;

    // Creates the thread (suspended when asked); true when it was created.
    bool Start(bool suspended, UINT stackSize);
    // 0 after the object's Work; 1 for a null object.
    static UINT ThreadProc(LPVOID object);
    virtual void Work() = 0;
    // Waits until the work has ended (nothing for a thread never started).
    void Join();
};
