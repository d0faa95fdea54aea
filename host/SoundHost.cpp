/*
 * Keeps one atomic flag, false until a player sets it, so that threads can read it without a lock.
 */
#include "host/SoundHost.h"

#include <atomic>

namespace {
std::atomic<bool> g_nativePlayer{false};
} // namespace

namespace vl::sound {

bool IsNativeSoundsPlayerCurrent()
{
    return g_nativePlayer.load();
}

void SetNativeSoundsPlayerCurrent(bool current)
{
    g_nativePlayer = current;
}

} // namespace vl::sound
