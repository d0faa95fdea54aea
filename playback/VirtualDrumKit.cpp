/*
 * Turns key messages into drum notes. PreTranslate filters the messages, KeyCode joins the key
 * with Shift and Ctrl, FindNote looks the code up in the map that LoadKeys filled, and send packs
 * the note for the timing library. Start must come first, since it sets the mode and the device
 * bit that the later steps use.
 */
#include "playback/VirtualDrumKit.h"

#include "host/settings/PropertiesOwner.h"
#include "platform/msg/KeyState.h"
#include "playback/MidiChannelRouter.h"
#include "playback/MidiPlayback.h"
#include "playback/TimerLibrary.h"

namespace {

// An auto-repeated key-down: the key was already down.
constexpr UINT kRepeatFlag = 1u << 14;
// Channel 10 in the packed word's status nibble.
constexpr DWORD kChannelBits = 0x0F, kVirtualDrumKitDrumChannel = 9;

} // namespace

CVirtualDrumKit::CVirtualDrumKit()
{
    LoadKeys();
}

void CVirtualDrumKit::LoadKeys()
{
    // Cleared before the settings are asked for, so without settings the kit knows no keys.
    m_keys.clear();
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    if (!settings)
        return;
    // Setting 1337 holding 0x4041 maps Shift+A to note 36, since 1301 + 36 = 1337.
    for (int note = 0; note < 128; ++note)
        if (const DWORD code = settings->GetSettingDword(kFirstKeySetting + UINT(note)) & 0xFFFF)
            m_keys[WORD(code)] = BYTE(note);
}

void CVirtualDrumKit::Start(DWORD mode)
{
    m_active = true;
    m_mode = mode;
    const CMidiPlayback* window = CMidiPlayback::Instance();
    const CMidiChannelRouter* router = window ? window->GetRouter() : nullptr;
    const CMidiDeviceEntry* device = router ? router->GetDevice(router->GetDefaultPort()) : nullptr;
    // Taken once per start; a later change of port or output mask counts from the next Start.
    m_deviceBit = device && device->IsEnabled(router->GetOutputMask()) ? device->GetBit() : 0;
}

bool CVirtualDrumKit::PreTranslate(const MSG& msg)
{
    if (!m_active || m_mode == kModeOff || (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) ||
        msg.wParam == VK_SPACE)
        return false;
    const UINT flags = UINT(HIWORD(msg.lParam));
    if (msg.message == WM_KEYDOWN)
        KeyDown(UINT(msg.wParam), flags);
    else
        KeyUp(UINT(msg.wParam), flags);
    return true;
}

WORD CVirtualDrumKit::KeyCode(UINT virtualKey)
{
    // The mask keeps bits 14 and 15 free for Shift and Ctrl.
    WORD code = WORD(virtualKey & 0x3FFF);
    if (GetKeyState(VK_SHIFT) < 0)
        code |= kShiftBit;
    if (GetKeyState(VK_CONTROL) < 0)
        code |= kCtrlBit;
    return code;
}

int CVirtualDrumKit::FindNote(WORD code) const
{
    const auto found = m_keys.find(code);
    return found == m_keys.end() ? -1 : found->second;
}

void CVirtualDrumKit::KeyDown(UINT virtualKey, UINT flags)
{
    // Held keys repeat; only the first key-down sounds.
    if (!m_active || (flags & kRepeatFlag))
        return;
    if (const int note = FindNote(KeyCode(virtualKey)); note >= 0)
        send(0x90, note);
}

void CVirtualDrumKit::KeyUp(UINT virtualKey, UINT)
{
    if (!m_active)
        return;
    if (const int note = FindNote(KeyCode(virtualKey)); note >= 0)
        send(0x80, note);
}

void CVirtualDrumKit::send(BYTE status, int note) const
{
    // Note 38 on: 0x552690 is packed as 0x9E552690, and channel 10 makes it 0x9E552699.
    const DWORD message = DWORD(status) | DWORD(note & 0x7F) << 8 | DWORD(kVelocity) << 16;
    const DWORD word = (PackCommand24(kInjectCommand, message) & ~kChannelBits) | kVirtualDrumKitDrumChannel;
    // The library takes the injected message as input whatever the mask names, so the kit plays even
    // when no output device was selected.
    CTimerLibrary::MidiMessage(word, LONG(m_deviceBit));
}
