#pragma once
// The pending link ids of a score object: a few short lists of u32 ids that a record reader fills and
// that are resolved once a whole file is loaded. Held flat, and inline while they are short, because a
// load makes one set per record.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace vl {

class LinkIdLists
{
public:
    static constexpr int kMaxLists = 4;

    LinkIdLists() = default;
    LinkIdLists(const LinkIdLists& other) { copyFrom(other); }
    LinkIdLists& operator=(const LinkIdLists& other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }
    ~LinkIdLists() { release(); }

    // Sizes the set to `lists` empty lists.
    void reset(int lists)
    {
        release();
        m_lists = static_cast<std::uint8_t>(std::clamp(lists, 0, kMaxLists));
        std::fill(std::begin(m_ends), std::end(m_ends), 0u);
    }
    int count() const { return m_lists; }
    bool empty() const { return m_lists == 0; }

    // The ids of a list; empty for a list that does not exist.
    std::span<const std::uint32_t> get(int list) const
    {
        if (list < 0 || list >= m_lists)
            return {};
        const std::uint32_t begin = list ? m_ends[list - 1] : 0;
        return {data() + begin, m_ends[list] - begin};
    }
    // Replaces a list with n copies of value.
    void assign(int list, std::uint32_t n, std::uint32_t value)
    {
        if (list < 0 || list >= m_lists)
            return;
        const std::uint32_t begin = list ? m_ends[list - 1] : 0;
        const std::uint32_t removed = m_ends[list] - begin;
        splice(begin, removed, n, value);
        shiftEnds(list, static_cast<std::int64_t>(n) - removed);
    }
    void set(int list, std::uint32_t i, std::uint32_t value)
    {
        auto ids = get(list);
        if (i < ids.size())
            data()[(list ? m_ends[list - 1] : 0) + i] = value;
    }
    void append(int list, std::uint32_t value)
    {
        if (list < 0 || list >= m_lists)
            return;
        splice(m_ends[list], 0, 1, value);
        shiftEnds(list, 1);
    }
    // Appends n ids to a list, each taken from next() in order: a record's whole id list goes in at once
    // instead of moving the lists after it, and growing the set, at each id.
    template <class Next> void appendEach(int list, std::uint32_t n, Next&& next)
    {
        if (list < 0 || list >= m_lists || n == 0)
            return;
        const std::uint32_t pos = m_ends[list];
        splice(pos, 0, n, 0);
        std::uint32_t* ids = data() + pos;
        for (std::uint32_t i = 0; i < n; ++i)
            ids[i] = next();
        shiftEnds(list, n);
    }
    void appendAll(int list, std::span<const std::uint32_t> values)
    {
        auto next = values.begin();
        appendEach(list, static_cast<std::uint32_t>(values.size()), [&next] { return *next++; });
    }

private:
    // A column's (its measure and its five slots) and a note's (its stem and four tie links) fit.
    static constexpr std::uint32_t kInline = 6;

    // Every score object carries a set, so the ids that outgrow the inline room share its bytes with a
    // bare block and its capacity, and the count of ids is the last list's end.
    struct Heap
    {
        std::uint32_t* ids;
        std::uint32_t capacity;
    };

    std::uint32_t size() const { return m_lists ? m_ends[m_lists - 1] : 0; }
    const std::uint32_t* data() const { return m_onHeap ? m_heap.ids : m_inline; }
    std::uint32_t* data() { return m_onHeap ? m_heap.ids : m_inline; }
    void shiftEnds(int list, std::int64_t delta)
    {
        for (int i = list; i < m_lists; ++i)
            m_ends[i] = static_cast<std::uint32_t>(m_ends[i] + delta);
    }
    // Takes `removed` ids out at pos and puts n copies of value there; the ends are the caller's to move.
    void splice(std::uint32_t pos, std::uint32_t removed, std::uint32_t n, std::uint32_t value)
    {
        // Mostly ids go at the end of short lists (every record read, every reset): nothing moves, and
        // this part is inlined where a record's lists are made.
        const std::uint32_t size = this->size();
        if (!m_onHeap && size - removed + n <= kInline) {
            if (pos + removed < size)
                std::memmove(m_inline + pos + n, m_inline + pos + removed,
                             (size - pos - removed) * sizeof(std::uint32_t));
            std::fill(m_inline + pos, m_inline + pos + n, value);
            return;
        }
        spliceOnHeap(pos, removed, n, value, size);
    }
    void spliceOnHeap(std::uint32_t pos, std::uint32_t removed, std::uint32_t n, std::uint32_t value,
                      std::uint32_t size);
    // Takes copies of the lists of other in place of its own.
    void copyFrom(const LinkIdLists& other);
    void release()
    {
        if (m_onHeap)
            delete[] m_heap.ids;
        m_onHeap = false;
    }

    union
    {
        std::uint32_t m_inline[kInline] = {};
        Heap m_heap;
    };
    std::uint32_t m_ends[kMaxLists] = {};
    std::uint8_t m_lists = 0;
    bool m_onHeap = false;
};

} // namespace vl
