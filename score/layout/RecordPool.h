#pragma once
// CRecordPool: fixed-size layout records that are handed out and taken back in large numbers at every
// re-layout. Owners keep record indices, never addresses: growth moves the records. A record is live
// while its pool word is set; a freed record is reset to zero.

#include "platform/core/Log.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

template <class Pool, class Record> class CRecordPool
{
public:
    static constexpr int kGrowth = 1000;

    explicit CRecordPool(int capacity = kGrowth) { Grow(capacity); }
    CRecordPool(const CRecordPool&) = delete;
    CRecordPool& operator=(const CRecordPool&) = delete;

    // Makes room for newCapacity records; the new indices are pushed in ascending order, so the highest
    // is handed out first. A smaller capacity changes nothing.
    void Grow(int newCapacity)
    {
        static_assert(std::is_trivially_copyable_v<Record>);
        if (newCapacity < m_capacity)
            return;
        auto records = std::make_unique<Record[]>(static_cast<size_t>(newCapacity));
        auto free = std::make_unique<std::int32_t[]>(static_cast<size_t>(newCapacity));
        if (m_capacity > 0) {
            std::memcpy(records.get(), m_records.get(), sizeof(Record) * static_cast<size_t>(m_capacity));
            std::memcpy(free.get(), m_free.get(), sizeof(std::int32_t) * static_cast<size_t>(m_freeCount));
        }
        for (int index = m_capacity; index < newCapacity; ++index)
            free[static_cast<size_t>(m_freeCount++)] = index;
        m_records = std::move(records);
        m_free = std::move(free);
        m_capacity = newCapacity;
    }

    // An initialised record's index; grows by 1000 records, or by half the capacity once that is more, when
    // none is free: a fixed step would copy the whole pool again every thousand records, and the first
    // layout of a large score would take time growing with the square of its size.
    int Allocate()
    {
        if (m_freeCount == 0)
            Grow(m_capacity + std::max(kGrowth, m_capacity / 2));
        const int index = m_free[static_cast<size_t>(--m_freeCount)];
        m_records[static_cast<size_t>(index)].Init(static_cast<Pool*>(this), index);
        return index;
    }

    // Resets a live record and puts its index back on the free stack.
    void Free(int index)
    {
        Record* record = Get(index);
        if (!record || m_freeCount >= m_capacity) {
            VL_LOG_ERROR("layout pool: record %d is not in use", index);
            return;
        }
        *record = Record{};
        m_free[static_cast<size_t>(m_freeCount++)] = index;
    }

    // The live record of an index, or null.
    Record* Get(int index)
    {
        if (index < 0 || index >= m_capacity)
            return nullptr;
        Record* record = &m_records[static_cast<size_t>(index)];
        return record->IsLive() ? record : nullptr;
    }
    const Record* Get(int index) const { return const_cast<CRecordPool*>(this)->Get(index); }

    int GetCapacity() const { return m_capacity; }
    int GetFreeCount() const { return m_freeCount; }

private:
    std::unique_ptr<Record[]> m_records;
    std::unique_ptr<std::int32_t[]> m_free;
    int m_capacity = 0;
    int m_freeCount = 0;
};
