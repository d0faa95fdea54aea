/*
 * Implements the Win32 calls on a heap-allocated recursive mutex, so InitializeCriticalSection
 * must run before a thread enters, and DeleteCriticalSection only after the last one has left.
 */
#include "platform/thread/CriticalSection.h"

void InitializeCriticalSection(LPCRITICAL_SECTION cs)
{
    if (cs)
        cs->impl = new std::recursive_mutex;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    if (cs) {
        delete cs->impl;
        cs->impl = nullptr;
    }
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) { cs->impl->lock(); }

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return cs->impl->try_lock() ? TRUE : FALSE; }

void LeaveCriticalSection(LPCRITICAL_SECTION cs) { cs->impl->unlock(); }
