#pragma once
// Waitable objects with Windows semantics: auto- and manual-reset events, counting semaphores with a
// maximum, recursive mutexes with owners, and thread handles that become signalled when the thread
// ends. All are addressed by HANDLE; handle values are never reused within a run.

#include "platform/core/Types.h"

#include <functional>
#include <memory>

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
#define STILL_ACTIVE 259u

HANDLE CreateEvent(void* securityAttributes, BOOL manualReset, BOOL initialState, LPCTSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

HANDLE CreateSemaphore(void* securityAttributes, LONG initialCount, LONG maximumCount, LPCTSTR name);
// Fails (FALSE) without change when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

HANDLE CreateMutex(void* securityAttributes, BOOL initialOwner, LPCTSTR name);
// Fails (FALSE) when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

BOOL CloseHandle(HANDLE handle);

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

namespace vl {

// The base of every waitable object. State is read and changed only under waitLock().
class KernelObject
{
public:
    virtual ~KernelObject() = default;
    // Whether a wait by the calling thread would be satisfied now.
    virtual bool isSignaled() const = 0;
    // Takes the signal for the calling thread (an auto-reset event resets, a semaphore counts down, a
    // mutex gains an owner).
    virtual void acquire() {}
};

// Registers an object and returns its new handle.
HANDLE registerHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> lookupHandle(HANDLE handle);
// Runs `change` under the lock that guards every object's state, then wakes the waiters.
void changeState(const std::function<void()>& change);

} // namespace vl
