/*
 * Keeps a table of live heap blocks under one mutex, so a handle is looked up before its memory is
 * touched. GlobalAlloc enters a block and GlobalFree removes it; locking returns the fixed address
 * and counts.
 */
#include "platform/clip/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct Block
{
    void* data;
    SIZE_T size;
    // Serves only the result of GlobalUnlock; GlobalFree releases a block whatever its count.
    int locks;
};

struct Blocks
{
    std::mutex mutex;
    std::unordered_map<HGLOBAL, Block> live;
};

Blocks& blocks()
{
    static Blocks b;
    return b;
}

} // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    // Zero bytes still gives a distinct block.
    void* data =
        (uFlags & GMEM_ZEROINIT) ? std::calloc(dwBytes ? dwBytes : 1, 1) : std::malloc(dwBytes ? dwBytes : 1);
    if (!data)
        return nullptr;
    // The handle is the block's address: unique while it lives.
    auto handle = static_cast<HGLOBAL>(data);
    Blocks& b = blocks();
    std::lock_guard lock(b.mutex);
    // Records the size asked for, so a zero-byte block reports 0 although one byte was allocated.
    b.live[handle] = Block{data, dwBytes, 0};
    return handle;
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    Blocks& b = blocks();
    std::lock_guard lock(b.mutex);
    auto it = b.live.find(hMem);
    if (it == b.live.end())
        return hMem;
    std::free(it->second.data);
    b.live.erase(it);
    return nullptr;
}

LPVOID GlobalLock(HGLOBAL hMem)
{
    Blocks& b = blocks();
    std::lock_guard lock(b.mutex);
    auto it = b.live.find(hMem);
    if (it == b.live.end())
        return nullptr;
    ++it->second.locks;
    return it->second.data;
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    Blocks& b = blocks();
    std::lock_guard lock(b.mutex);
    auto it = b.live.find(hMem);
    if (it == b.live.end() || it->second.locks == 0)
        return FALSE;
    // True while locks remain: after two locks the first unlock gives TRUE and the second FALSE,
    // so FALSE is not only a failure.
    return --it->second.locks > 0;
}

SIZE_T GlobalSize(HGLOBAL hMem)
{
    Blocks& b = blocks();
    std::lock_guard lock(b.mutex);
    auto it = b.live.find(hMem);
    return it == b.live.end() ? 0 : it->second.size;
}
