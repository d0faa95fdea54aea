#pragma once
// The keyboard and mouse-button state as the message stream last reported it. The user-interface side
// records every key and button change before it sends the message, so handlers see the state that
// belongs to their message.

#include "platform/core/Types.h"

// Negative (high bit set) while the key is down; the low bit toggles with every press.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);

namespace vl {
void setKeyDown(int virtualKey, bool down);
// Forgets every pressed key (the application lost the keyboard).
void releaseAllKeys();
} // namespace vl
