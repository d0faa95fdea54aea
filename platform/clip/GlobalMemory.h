#pragma once
// Global-memory style blocks: handles to movable memory that the clipboard and picture code pass around.
// Handles are checked, so a stale or foreign handle gives null or zero instead of a crash.

#include "platform/core/Types.h"

#include <cstddef>

typedef std::size_t SIZE_T;

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
// Null on success, the handle when it was not a live block.
HGLOBAL GlobalFree(HGLOBAL hMem);
LPVOID GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
SIZE_T GlobalSize(HGLOBAL hMem);
