#pragma once
// Which sound host the program plays through, for the model: a song attached to a score locks its
// channels while the native sound engine is the host, since the plug-ins are set up per channel.

namespace vl::sound {

bool IsNativeSoundsPlayerCurrent();
// Set by the native sounds player while it lives.
void SetNativeSoundsPlayerCurrent(bool current);

} // namespace vl::sound
