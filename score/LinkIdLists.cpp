#include "score/LinkIdLists.h"

namespace vl {

void LinkIdLists::insertOnHeap(std::uint32_t pos, std::uint32_t n, std::uint32_t value)
{
    if (!m_onHeap) {
        // Room for a few more at once: lists that outgrow the inline ids mostly grow by one.
        m_heap.reserve(std::max<std::size_t>(m_size + n, 2 * kInline));
        m_heap.assign(m_inline, m_inline + m_size);
        m_onHeap = true;
    }
    m_heap.insert(m_heap.begin() + pos, n, value);
    m_size += n;
}

} // namespace vl
