#pragma once
// Handles of open multimedia devices: numbers, not pointers, so that callers may keep them in 32-bit
// fields. They start far above any device index (calls that take "a device id or an open handle" tell
// them apart by that) and are never reused within a run.

#include "platform/core/Types.h"

#include <map>
#include <memory>
#include <mutex>

namespace vl {

constexpr UINT_PTR kFirstMmHandle = 0x10000;

template <class T> class MmHandles
{
public:
    UINT_PTR add(std::shared_ptr<T> object)
    {
        std::lock_guard lock(m_mutex);
        const UINT_PTR handle = m_next++;
        m_objects.emplace(handle, std::move(object));
        return handle;
    }
    std::shared_ptr<T> find(UINT_PTR handle) const
    {
        std::lock_guard lock(m_mutex);
        auto it = m_objects.find(handle);
        return it == m_objects.end() ? nullptr : it->second;
    }
    std::shared_ptr<T> remove(UINT_PTR handle)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_objects.find(handle);
        if (it == m_objects.end())
            return nullptr;
        auto object = std::move(it->second);
        m_objects.erase(it);
        return object;
    }
    // Whether any open object satisfies `pred` (for example: is this device open already).
    template <class Pred> bool any(Pred pred) const
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [handle, object] : m_objects) {
            if (pred(*object))
                return true;
        }
        return false;
    }

private:
    mutable std::mutex m_mutex;
    std::map<UINT_PTR, std::shared_ptr<T>> m_objects;
    UINT_PTR m_next = kFirstMmHandle;
};

} // namespace vl
