/*
 * Hands out window handles as numbers packed from a serial and a slot index, and checks them
 * against a fixed table. registerWindow and unregisterWindow change the table under one mutex.
 * windowTarget and IsWindow take no lock: they find the slot from the low bits and compare the
 * whole value with the slot's atomic handle, where 0 marks a slot with no window.
 */
#include "platform/msg/WindowHandles.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace vl {
namespace {

constexpr unsigned kSlotBits = 16;
constexpr std::uint64_t kSlotCount = std::uint64_t{1} << kSlotBits;
constexpr std::uint64_t kSlotMask = kSlotCount - 1;

struct Slot
{
    std::atomic<std::uint64_t> handle{0};
    MessageTarget* target = nullptr;
};

Slot g_slots[kSlotCount];

struct Allocator
{
    std::mutex mutex;
    std::uint64_t nextSerial = 1;
    std::uint64_t neverUsed = 0;
    // Freed slots are reused oldest first, and a reused slot gets a new serial, so a stale handle never
    // matches again.
    std::deque<std::uint32_t> freed;
};

Allocator& allocator()
{
    static Allocator a;
    return a;
}

const std::thread::id g_mainThread = std::this_thread::get_id();

std::uint64_t handleValue(HWND hwnd)
{
    return reinterpret_cast<std::uintptr_t>(hwnd);
}

} // namespace

HWND registerWindow(MessageTarget* target)
{
    Allocator& a = allocator();
    std::lock_guard lock(a.mutex);
    std::uint64_t slot;
    // Untouched slots go first; freed ones come into use only after all 65536 have been given out
    // once.
    if (a.neverUsed < kSlotCount)
        slot = a.neverUsed++;
    else if (!a.freed.empty()) {
        slot = a.freed.front();
        a.freed.pop_front();
    } else
        return nullptr;
    // The serial starts at 1, so the first handle is 0x10000 (serial 1, slot 0) rather than null.
    const std::uint64_t value = (a.nextSerial++ << kSlotBits) | slot;
    g_slots[slot].target = target;
    // Stored after the target, so a thread that loads this value with acquire also sees the
    // target.
    g_slots[slot].handle.store(value, std::memory_order_release);
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value));
}

void unregisterWindow(HWND hwnd)
{
    const std::uint64_t value = handleValue(hwnd);
    const std::uint64_t slot = value & kSlotMask;
    Allocator& a = allocator();
    std::lock_guard lock(a.mutex);
    // A null, stale or already unregistered handle stops here, so a slot is not queued twice.
    if (value == 0 || g_slots[slot].handle.load(std::memory_order_relaxed) != value)
        return;
    g_slots[slot].handle.store(0, std::memory_order_release);
    g_slots[slot].target = nullptr;
    a.freed.push_back(static_cast<std::uint32_t>(slot));
}

MessageTarget* windowTarget(HWND hwnd)
{
    const std::uint64_t value = handleValue(hwnd);
    const Slot& s = g_slots[value & kSlotMask];
    if (value == 0 || s.handle.load(std::memory_order_acquire) != value)
        return nullptr;
    return s.target;
}

bool isMainThread()
{
    return std::this_thread::get_id() == g_mainThread;
}

} // namespace vl

BOOL IsWindow(HWND hwnd)
{
    const std::uint64_t value = vl::handleValue(hwnd);
    return value != 0 && vl::g_slots[value & vl::kSlotMask].handle.load(std::memory_order_acquire) == value;
}
