/*
 * Installs an ALSA error handler that forwards messages to the debug log, and lists the sound
 * cards as names that can be opened. Listing installs the handler first, so probing prints nothing
 * by itself.
 */
#include "platform/wave/AlsaSupport.h"

#include "platform/core/Log.h"

#include <alsa/asoundlib.h>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace vl {
namespace {

void alsaMessage(const char* file, int line, const char* function, int err, const char* fmt, ...)
{
    if (!logEnabled(LogLevel::Debug))
        return;
    char text[256];
    va_list args;
    va_start(args, fmt);
    // Longer messages are cut to 255 characters plus the terminator.
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    logf(LogLevel::Debug, "alsa %s:%d %s: %s (%d)", file, line, function, text, err);
}

} // namespace

void quietAlsa()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(alsaMessage); });
}

std::vector<AlsaPcmDevice> alsaPcmDevices()
{
    quietAlsa();
    std::vector<AlsaPcmDevice> devices;
    int card = -1;
    // Starting from -1 yields the first card; ALSA sets card back to -1 after the last one.
    while (snd_card_next(&card) == 0 && card >= 0) {
        if (devices.empty())
            devices.push_back({"default", "Default audio output"});
        char* name = nullptr;
        std::string shown = "Sound card " + std::to_string(card);
        if (snd_card_get_name(card, &name) == 0 && name) {
            shown = name;
            // ALSA allocates the name and leaves freeing it to the caller.
            std::free(name);
        }
        devices.push_back({"plughw:" + std::to_string(card), shown});
    }
    return devices;
}

} // namespace vl
