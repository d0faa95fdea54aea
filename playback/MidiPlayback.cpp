#include "playback/MidiPlayback.h"

bool CMidiPlayback::HandleTimerMessage(const MSG&)
{
    return false;
}
