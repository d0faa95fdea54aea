#pragma once
// Page-aligned memory that can be locked into RAM, for buffers a real-time thread reads. Locking is
// best effort: VirtualLock reports FALSE when the system refuses (a limit on locked memory), and the
// memory stays usable either way.

#include "platform/core/Types.h"

#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_RELEASE 0x00008000u
#define PAGE_READWRITE 0x04u

// Zero-filled memory; only MEM_COMMIT/MEM_RESERVE with PAGE_READWRITE and a null address are offered.
LPVOID VirtualAlloc(LPVOID address, size_t size, DWORD allocationType, DWORD protect);
// Frees a whole block from VirtualAlloc (MEM_RELEASE with size 0).
BOOL VirtualFree(LPVOID address, size_t size, DWORD freeType);
BOOL VirtualLock(LPVOID address, size_t size);
BOOL VirtualUnlock(LPVOID address, size_t size);
