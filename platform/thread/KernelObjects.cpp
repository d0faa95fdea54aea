/*
 * Implements events, semaphores, mutexes and the waits on them with one process-wide mutex and
 * condition variable, plus a handle table that has its own lock. A call first turns its handle
 * into a shared pointer under the table lock, then tests or changes the object under the wait
 * lock. changeState wakes all the waiters, and each tests its own objects again. Because the call
 * holds the pointer, closing the handle meanwhile does not destroy the object.
 */
#include "platform/thread/KernelObjects.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vl {
namespace {

// One lock and one condition for all waitable objects: waits on several objects at once (and "wait
// all") stay simple and atomic. The program waits rarely and on few objects, so contention is low.
struct WaitState {
    std::mutex mutex;
    std::condition_variable changed;
};

WaitState& waitState()
{
    // Never destroyed, so threads that still wait or signal while statics are torn down at exit
    // find a live mutex and condition.
    static WaitState* s = new WaitState;
    return *s;
}

struct HandleTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    std::uintptr_t next = 0x1000;
};

HandleTable& handleTable()
{
    static HandleTable* t = new HandleTable;
    return *t;
}

class Event : public KernelObject
{
public:
    Event(bool manual, bool initial) : m_manual(manual), m_signaled(initial) {}
    bool isSignaled() const override { return m_signaled; }
    void acquire() override
    {
        // An auto-reset event lets one wait through for each signal: all waiters wake, the first
        // to get the lock clears the flag, and the others go back to sleep.
        if (!m_manual)
            m_signaled = false;
    }
    void set(bool on) { m_signaled = on; }
    bool manual() const { return m_manual; }

private:
    const bool m_manual;
    bool m_signaled;
};

class Semaphore : public KernelObject
{
public:
    Semaphore(LONG count, LONG maximum) : m_count(count), m_maximum(maximum) {}
    bool isSignaled() const override { return m_count > 0; }
    void acquire() override { --m_count; }
    bool release(LONG n, LONG* previous)
    {
        // Comparing with the room left avoids the overflow that m_count + n could cause. With
        // count 3 and maximum 5, releasing 2 succeeds and releasing 3 fails with nothing changed.
        if (n <= 0 || n > m_maximum - m_count)
            return false;
        if (previous)
            *previous = m_count;
        m_count += n;
        return true;
    }

private:
    LONG m_count;
    const LONG m_maximum;
};

class Mutex : public KernelObject
{
public:
    // The owner sees its own mutex as signalled, so it can take it again without blocking; m_depth
    // then counts the releases needed before another thread can have it.
    bool isSignaled() const override { return m_depth == 0 || m_owner == std::this_thread::get_id(); }
    void acquire() override
    {
        m_owner = std::this_thread::get_id();
        ++m_depth;
    }
    bool release()
    {
        if (m_depth == 0 || m_owner != std::this_thread::get_id())
            return false;
        if (--m_depth == 0)
            m_owner = std::thread::id();
        return true;
    }

private:
    std::thread::id m_owner;
    unsigned m_depth = 0;
};

// A handle to another kind of object gives null just as an unknown one does, so SetEvent on a
// semaphore returns FALSE.
template <class T> std::shared_ptr<T> lookupAs(HANDLE h) { return std::dynamic_pointer_cast<T>(lookupHandle(h)); }

// Index of the first object a wait can take now, -1 if none (or, for wait-all, 0 when all can).
int readyIndex(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll)
{
    if (waitAll) {
        return std::all_of(objects.begin(), objects.end(), [](const auto& o) { return o->isSignaled(); }) ? 0
                                                                                                          : -1;
    }
    // The lowest index wins when several objects are ready, so the order of the handles sets their
    // priority.
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->isSignaled())
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

HANDLE registerHandle(std::shared_ptr<KernelObject> object)
{
    HandleTable& t = handleTable();
    std::lock_guard lock(t.mutex);
    const std::uintptr_t id = t.next;
    // Ids only go up, 0x1000, then 0x1004 and so on, so a closed handle does not come to name a
    // newer object.
    t.next += 4;
    t.objects.emplace(id, std::move(object));
    return reinterpret_cast<HANDLE>(id);
}

std::shared_ptr<KernelObject> lookupHandle(HANDLE handle)
{
    HandleTable& t = handleTable();
    std::lock_guard lock(t.mutex);
    const auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

void changeState(const std::function<void()>& change)
{
    WaitState& w = waitState();
    {
        std::lock_guard lock(w.mutex);
        change();
    }
    // One condition serves all objects, so notify_one could wake a thread waiting for something
    // else and leave the right one asleep.
    w.changed.notify_all();
}

} // namespace vl

using vl::changeState;
using vl::lookupAs;

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, LPCTSTR)
{
    return vl::registerHandle(std::make_shared<vl::Event>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event)
{
    auto e = lookupAs<vl::Event>(event);
    if (!e)
        return FALSE;
    changeState([&] { e->set(true); });
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    auto e = lookupAs<vl::Event>(event);
    if (!e)
        return FALSE;
    changeState([&] { e->set(false); });
    return TRUE;
}

HANDLE CreateSemaphore(void*, LONG initialCount, LONG maximumCount, LPCTSTR)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount)
        return nullptr;
    return vl::registerHandle(std::make_shared<vl::Semaphore>(initialCount, maximumCount));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount)
{
    auto s = lookupAs<vl::Semaphore>(semaphore);
    if (!s)
        return FALSE;
    bool ok = false;
    changeState([&] { ok = s->release(releaseCount, previousCount); });
    return ok;
}

HANDLE CreateMutex(void*, BOOL initialOwner, LPCTSTR)
{
    auto m = std::make_shared<vl::Mutex>();
    // Ownership is taken before the handle is registered, so no other thread can get the mutex
    // first.
    if (initialOwner)
        changeState([&] { m->acquire(); });
    return vl::registerHandle(m);
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto m = lookupAs<vl::Mutex>(mutex);
    if (!m)
        return FALSE;
    bool ok = false;
    changeState([&] { ok = m->release(); });
    return ok;
}

BOOL CloseHandle(HANDLE handle)
{
    vl::HandleTable& t = vl::handleTable();
    std::lock_guard lock(t.mutex);
    // Drops only the table's reference. Closing the same handle again finds no entry and returns
    // FALSE.
    return t.objects.erase(reinterpret_cast<std::uintptr_t>(handle)) ? TRUE : FALSE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles)
        return WAIT_FAILED;
    // Each handle is resolved before the wait starts, so one bad handle fails the call with no
    // object acquired.
    std::vector<std::shared_ptr<vl::KernelObject>> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto o = vl::lookupHandle(handles[i]);
        if (!o)
            return WAIT_FAILED;
        objects.push_back(std::move(o));
    }
    // A fixed deadline keeps wake-ups for other objects from stretching the timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    vl::WaitState& w = vl::waitState();
    // Held from the readiness test through acquire, so no other thread can take the signal in
    // between; the condition releases it only while sleeping.
    std::unique_lock lock(w.mutex);
    for (;;) {
        const int ready = vl::readyIndex(objects, waitAll != FALSE);
        if (ready >= 0) {
            // Wait-all acquires nothing until all the objects are ready together, so it never sits
            // on some while waiting for the rest. Its ready value is 0, giving WAIT_OBJECT_0.
            if (waitAll) {
                for (auto& o : objects)
                    o->acquire();
            } else {
                objects[static_cast<size_t>(ready)]->acquire();
            }
            return WAIT_OBJECT_0 + static_cast<DWORD>(ready);
        }
        if (milliseconds == 0)
            return WAIT_TIMEOUT;
        if (milliseconds == INFINITE) {
            w.changed.wait(lock);
        } else if (w.changed.wait_until(lock, deadline) == std::cv_status::timeout &&
                   vl::readyIndex(objects, waitAll != FALSE) < 0) {
            // Reached only if a last test after the deadline finds nothing ready; a signal that
            // arrived just in time sends the loop round to acquire it.
            return WAIT_TIMEOUT;
        }
    }
}
