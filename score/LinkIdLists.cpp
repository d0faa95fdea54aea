#include "score/LinkIdLists.h"

namespace vl {

void LinkIdLists::spliceOnHeap(std::uint32_t pos, std::uint32_t removed, std::uint32_t n, std::uint32_t value,
                               std::uint32_t size)
{
    const std::uint32_t grown = size - removed + n;
    const std::uint32_t tail = size - pos - removed;
    std::uint32_t* ids = data();
    if (!m_onHeap || m_heap.capacity < grown) {
        // Room for a few more at once: lists that outgrow the inline ids mostly grow by one.
        const std::uint32_t capacity = std::max({grown, 2 * kInline, m_onHeap ? 2 * m_heap.capacity : 0u});
        auto* block = new std::uint32_t[capacity];
        std::copy(ids, ids + pos, block);
        std::copy(ids + pos + removed, ids + size, block + pos + n);
        release();
        m_heap = {block, capacity};
        m_onHeap = true;
    } else if (tail) {
        std::memmove(ids + pos + n, ids + pos + removed, tail * sizeof(std::uint32_t));
    }
    std::fill(m_heap.ids + pos, m_heap.ids + pos + n, value);
}

void LinkIdLists::copyFrom(const LinkIdLists& other)
{
    const std::uint32_t size = other.size();
    // Taken before the set lets go of its own ids: a failed allocation leaves the set as it was.
    std::uint32_t* block = size > kInline ? new std::uint32_t[size] : nullptr;
    release();
    m_lists = other.m_lists;
    std::copy(std::begin(other.m_ends), std::end(other.m_ends), m_ends);
    if (block) {
        m_heap = {block, size};
        m_onHeap = true;
    }
    std::copy(other.data(), other.data() + size, data());
}

} // namespace vl
