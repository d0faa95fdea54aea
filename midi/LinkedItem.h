#pragma once
// ILinkedItem: the intrusive item that chains the measures of a track and the systems of a part. The
// chain head (first, last, count) lives in the owner of the chain; CLinkedItemChain is that head. An item
// is in at most one chain; its links are null while it is in none.

#include <cstdint>

class ILinkedItem
{
public:
    ILinkedItem() = default;
    ILinkedItem(const ILinkedItem&) = delete;
    ILinkedItem& operator=(const ILinkedItem&) = delete;

    ILinkedItem* GetNextItem() const { return m_next; }
    ILinkedItem* GetPrevItem() const { return m_prev; }

protected:
    ~ILinkedItem() = default;

private:
    template <class T> friend class CLinkedItemChain;
    ILinkedItem* m_next = nullptr;
    ILinkedItem* m_prev = nullptr;
};

// The head of a chain of T, where T derives from ILinkedItem. The chain does not own its items unless
// Clear is asked to delete them.
template <class T> class CLinkedItemChain
{
public:
    CLinkedItemChain() = default;
    CLinkedItemChain(const CLinkedItemChain&) = delete;
    CLinkedItemChain& operator=(const CLinkedItemChain&) = delete;

    static T* owner(ILinkedItem* item) { return item ? static_cast<T*>(item) : nullptr; }
    static T* next(const T* item) { return item ? owner(item->GetNextItem()) : nullptr; }
    static T* prev(const T* item) { return item ? owner(item->GetPrevItem()) : nullptr; }

    T* first() const { return owner(m_first); }
    T* last() const { return owner(m_last); }
    std::int32_t count() const { return m_count; }

    bool contains(const T* item) const
    {
        for (ILinkedItem* at = m_first; at; at = at->m_next)
            if (at == static_cast<const ILinkedItem*>(item))
                return true;
        return false;
    }

    // Inserts a free item before `before`, or appends it when `before` is null or not in this chain.
    void insertBefore(T* item, T* before)
    {
        ILinkedItem* node = item;
        if (node->m_next || node->m_prev || node == m_first)
            return; // already chained somewhere: a second insertion would corrupt both chains
        ILinkedItem* at = before && contains(before) ? static_cast<ILinkedItem*>(before) : nullptr;
        if (!at) {
            node->m_prev = m_last;
            if (m_last)
                m_last->m_next = node;
            else
                m_first = node;
            m_last = node;
        } else {
            node->m_next = at;
            node->m_prev = at->m_prev;
            if (at->m_prev)
                at->m_prev->m_next = node;
            else
                m_first = node;
            at->m_prev = node;
        }
        ++m_count;
    }

    // Takes the item out of the chain and answers the item that followed it.
    T* unlink(T* item)
    {
        if (!item || !contains(item))
            return nullptr;
        ILinkedItem* node = item;
        ILinkedItem* after = node->m_next;
        if (node->m_prev)
            node->m_prev->m_next = node->m_next;
        else
            m_first = node->m_next;
        if (node->m_next)
            node->m_next->m_prev = node->m_prev;
        else
            m_last = node->m_prev;
        node->m_next = node->m_prev = nullptr;
        --m_count;
        return owner(after);
    }

    void clear(bool deleteOwners)
    {
        while (T* item = first()) {
            unlink(item);
            if (deleteOwners)
                delete item;
        }
    }

    // The item at a 0-based index, walking from the first; null outside the chain.
    T* at(std::int32_t index) const
    {
        if (index < 0 || index >= m_count)
            return nullptr;
        ILinkedItem* node = m_first;
        while (index-- > 0 && node)
            node = node->m_next;
        return owner(node);
    }

private:
    ILinkedItem* m_first = nullptr;
    ILinkedItem* m_last = nullptr;
    std::int32_t m_count = 0;
};
