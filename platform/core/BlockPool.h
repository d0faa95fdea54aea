#pragma once
// Blocks of one size for objects that a build makes by the hundred thousand, one heap allocation at a
// time otherwise (a score's heads, a song's notes): carved from large chunks and kept on a free list once
// deleted, for the next object of the class. Chunks are never given back: the memory of deleted objects
// stays with the pool. Once every block is back (the scores closed), the free list, in the order of the
// deletions, is dropped and the chunks are carved again from the first: the next score's objects lie
// side by side in the order they are made, as in a new process, instead of wherever the last one's were
// freed. Thread-safe: a flag is held over the few steps of a take or a give-back, cheaper
// than a mutex taken once per object. With a sanitizer's allocator every block is an allocation of its
// own, so that the sanitizer still sees each object's life.

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace vl {

class BlockPool
{
public:
    explicit BlockPool(std::size_t blockSize);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void* Allocate();
    // A block of this pool, or null.
    void Free(void* block);

    std::size_t blockSize() const { return m_blockSize; }
    // Chunks taken from the heap so far.
    std::size_t chunkCount() const;

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };
    class Hold;

    const std::size_t m_blockSize;
    mutable std::atomic_flag m_busy = ATOMIC_FLAG_INIT;
    FreeBlock* m_free = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    std::vector<char*> m_chunks;
    // The chunks carved so far (from the first again once every block came back), and the blocks out.
    std::size_t m_carved = 0;
    std::size_t m_taken = 0;
};

// The pool of the objects of class T (each made once, never destroyed: objects may be deleted at exit).
template <class T> BlockPool& blockPoolOf()
{
    static BlockPool* pool = new BlockPool(sizeof(T));
    return *pool;
}

// A base of a final class T whose objects come from T's pool.
template <class T> class PoolAllocated
{
public:
    static void* operator new(std::size_t)
    {
        static_assert(std::is_final_v<T>, "a derived class would not fit the blocks");
        return blockPoolOf<T>().Allocate();
    }
    static void operator delete(void* block) { blockPoolOf<T>().Free(block); }
};

} // namespace vl
