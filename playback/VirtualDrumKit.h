#pragma once
// CVirtualDrumKit: drum pads on the computer keyboard. While enabled, a key-down or key-up of any key but
// the space bar plays or stops that key's drum note and is taken from normal dispatch.

#include "platform/msg/Messages.h"

class CVirtualDrumKit
{
public:
    bool IsEnabled() const { return m_enabled; }
    void Enable(bool enabled) { m_enabled = enabled; }
    // True when the message was a key of the kit.
    bool HandleKey(const MSG& msg) const;

private:
    bool m_enabled = false;
};
