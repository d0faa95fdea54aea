#pragma once
// What the ALSA devices share: a quiet error handler (a machine without sound cards is normal, not an
// error worth printing) and the list of sound cards.

#include <string>
#include <vector>

namespace vl {

// Routes ALSA's own messages to the debug log; call before any other ALSA call.
void quietAlsa();

struct AlsaPcmDevice
{
    std::string pcm;  // the name to open, "default" or "plughw:N"
    std::string name; // what the user sees
};
// The default output and one entry per sound card; empty without cards.
std::vector<AlsaPcmDevice> alsaPcmDevices();

} // namespace vl
