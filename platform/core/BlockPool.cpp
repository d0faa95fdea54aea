#include "platform/core/BlockPool.h"

#include <algorithm>
#include <new>
#include <thread>

namespace vl {
namespace {

constexpr std::size_t kBlockPoolAlignment = alignof(std::max_align_t);
// Below the C library's least mapping threshold, so that chunks come from the heap that a reservation
// grew (platform/core/HeapReservation) instead of being mapped one by one.
constexpr std::size_t kBlockPoolChunkBytes = std::size_t{64} << 10;

std::size_t blockPoolSize(std::size_t size)
{
    const std::size_t atLeast = std::max(size, sizeof(void*));
    return (atLeast + kBlockPoolAlignment - 1) / kBlockPoolAlignment * kBlockPoolAlignment;
}

} // namespace

// The pool's flag held for as long as it lives; a thread that finds it held lets others run meanwhile.
class BlockPool::Hold
{
public:
    explicit Hold(std::atomic_flag& busy) : m_held(busy)
    {
        while (m_held.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~Hold() { m_held.clear(std::memory_order_release); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    std::atomic_flag& m_held;
};

BlockPool::BlockPool(std::size_t blockSize) : m_blockSize(blockPoolSize(blockSize)) {}

void* BlockPool::Allocate()
{
#if defined(__SANITIZE_ADDRESS__)
    return ::operator new(m_blockSize);
#else
    const Hold hold(m_busy);
    ++m_taken;
    if (FreeBlock* block = m_free) {
        m_free = block->next;
        return block;
    }
    if (m_next == m_end) {
        const std::size_t bytes = std::max(kBlockPoolChunkBytes / m_blockSize, std::size_t{1}) * m_blockSize;
        if (m_carved == m_chunks.size())
            m_chunks.push_back(static_cast<char*>(::operator new(bytes)));
        m_next = m_chunks[m_carved++];
        m_end = m_next + bytes;
    }
    void* block = m_next;
    m_next += m_blockSize;
    return block;
#endif
}

void BlockPool::Free(void* block)
{
    if (!block)
        return;
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete(block);
#else
    const Hold hold(m_busy);
    if (--m_taken == 0) {
        m_free = nullptr;
        m_next = m_end = nullptr;
        m_carved = 0;
        return;
    }
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = m_free;
    m_free = freed;
#endif
}

std::size_t BlockPool::chunkCount() const
{
    const Hold hold(m_busy);
    return m_chunks.size();
}

} // namespace vl
