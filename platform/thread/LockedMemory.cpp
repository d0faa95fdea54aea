/*
 * Backs a few Windows virtual-memory calls with mmap, munmap, mlock and munlock. munmap needs a
 * length but VirtualFree is given only an address, so VirtualAlloc records the block's size in a
 * mutex-guarded table and VirtualFree looks it up there. Locking and unlocking do not consult the
 * table.
 */
#include "platform/thread/LockedMemory.h"

#include "platform/core/Log.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/mman.h>
#include <unordered_map>

namespace {

// Sizes of the live blocks, so that VirtualFree can release a block by its address alone.
struct Blocks {
    std::mutex mutex;
    std::unordered_map<void*, size_t> sizes;
};

Blocks& blocks()
{
    // Never deleted, so blocks can still be freed while static objects are being destroyed at
    // exit.
    static Blocks* b = new Blocks;
    return *b;
}

} // namespace

LPVOID VirtualAlloc(LPVOID address, size_t size, DWORD allocationType, DWORD protect)
{
    if (address || size == 0 || !(allocationType & MEM_COMMIT) || protect != PAGE_READWRITE)
        return nullptr;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    std::lock_guard lock(blocks().mutex);
    blocks().sizes[p] = size;
    return p;
}

BOOL VirtualFree(LPVOID address, size_t size, DWORD freeType)
{
    if (!address || size != 0 || freeType != MEM_RELEASE)
        return FALSE;
    size_t length = 0;
    {
        std::lock_guard lock(blocks().mutex);
        const auto it = blocks().sizes.find(address);
        if (it == blocks().sizes.end())
            return FALSE;
        length = it->second;
        // Erased before munmap: once unmapped, the address can come back from mmap on another
        // thread, and a late erase would drop the new block's entry.
        blocks().sizes.erase(it);
    }
    return ::munmap(address, length) == 0;
}

BOOL VirtualLock(LPVOID address, size_t size)
{
    if (::mlock(address, size) == 0)
        return TRUE;
    VL_LOG_DEBUG("memory not locked: %s", std::strerror(errno));
    return FALSE;
}

BOOL VirtualUnlock(LPVOID address, size_t size) { return ::munlock(address, size) == 0; }
