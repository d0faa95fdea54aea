/*
 * Holds one atomic byte per virtual key, with a down bit and a toggle bit, which setKeyDown writes
 * and GetKeyState turns into the Win32 form.
 */
#include "platform/msg/KeyState.h"

#include <atomic>

namespace vl {
namespace {

constexpr BYTE kDown = 0x80;
constexpr BYTE kToggled = 0x01;
std::atomic<BYTE> g_keys[256];

} // namespace

void setKeyDown(int virtualKey, bool down)
{
    if (virtualKey < 0 || virtualKey > 255)
        return;
    std::atomic<BYTE>& k = g_keys[virtualKey];
    const BYTE old = k.load(std::memory_order_relaxed);
    BYTE now = down ? static_cast<BYTE>(old | kDown) : static_cast<BYTE>(old & ~kDown);
    // Only a change from up to down flips the toggle, so auto-repeat leaves it alone.
    if (down && !(old & kDown))
        now ^= kToggled;
    k.store(now, std::memory_order_relaxed);
}

void releaseAllKeys()
{
    // Toggle bits survive, since losing the keyboard is no key press.
    for (auto& k : g_keys)
        k.store(static_cast<BYTE>(k.load(std::memory_order_relaxed) & ~kDown), std::memory_order_relaxed);
}

} // namespace vl

SHORT GetKeyState(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    const BYTE k = vl::g_keys[virtualKey].load(std::memory_order_relaxed);
    // Bit 15 is the sign of a SHORT, which is why callers test for a value below 0.
    return static_cast<SHORT>(((k & vl::kDown) ? 0x8000 : 0) | (k & vl::kToggled));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    return static_cast<SHORT>(GetKeyState(virtualKey) & static_cast<SHORT>(0x8000));
}
