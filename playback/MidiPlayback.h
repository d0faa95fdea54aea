#pragma once
// CMidiPlayback: the hidden playback window that the timing library posts its messages to. Until the
// playback engine lands it answers none of them, so they pass on to normal dispatch.

#include "platform/msg/Messages.h"

class CMidiPlayback
{
public:
    // The timing library's messages to the playback window.
    static bool IsTimerMessage(UINT message)
    {
        return (message >= 0x506 && message <= 0x509) || message == 0x50B;
    }
    // True when the message was handled here.
    bool HandleTimerMessage(const MSG& msg);
    void StopPlayback() {}
};
