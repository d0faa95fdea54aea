#include "playback/VirtualDrumKit.h"

bool CVirtualDrumKit::HandleKey(const MSG& msg) const
{
    if (!m_enabled || (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP))
        return false;
    return msg.wParam != VK_SPACE;
}
