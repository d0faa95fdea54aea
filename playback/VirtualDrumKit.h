#pragma once
// CVirtualDrumKit: drum pads on the computer keyboard. While started, a key-down or key-up of any key but
// the space bar is taken from normal dispatch; a key the map knows sends its drum note on or off on
// channel 10, injected into the timing library as if it came from MIDI input, so that it is recorded
// like input. The key map comes from the program settings when the kit is made.

#include "platform/core/Types.h"
#include "platform/msg/Messages.h"

#include <unordered_map>

class CVirtualDrumKit
{
public:
    // Note n's key code is the dword setting 1301 + n (0: no key).
    static constexpr UINT kFirstKeySetting = 1301;
    // Key code bits beside the virtual key.
    static constexpr WORD kShiftBit = 0x4000, kCtrlBit = 0x8000;
    // Modes: keys are taken only while the mode is not 0.
    static constexpr DWORD kModeOff = 0, kInjectAsInput = 1;
    static constexpr int kVelocity = 85;
    // The timing library's command that takes a message as MIDI input.
    static constexpr int kInjectCommand = 158;

    CVirtualDrumKit();

    // The map again from the settings; of two notes with the same key the higher wins.
    void LoadKeys();
    void Start(DWORD mode);
    void Stop() { m_active = false; }
    bool IsActive() const { return m_active; }
    DWORD GetMode() const { return m_mode; }

    // True when the message is a key the kit takes.
    bool PreTranslate(const MSG& msg);
    // `flags` is the key message's flag word (the high half of its lParam).
    void KeyDown(UINT virtualKey, UINT flags);
    void KeyUp(UINT virtualKey, UINT flags);

    // The code of a virtual key with the Shift and Ctrl state of now; the note of a code, or -1.
    static WORD KeyCode(UINT virtualKey);
    int FindNote(WORD code) const;

private:
    void send(BYTE status, int note) const;

    bool m_active = false;
    DWORD m_mode = kModeOff;
    // The mask bit of the device that played when the kit started; 0 when no device was selected.
    DWORD m_deviceBit = 0;
    std::unordered_map<WORD, BYTE> m_keys;
};

// The program's kit, made on first use.
CVirtualDrumKit* GetVirtualDrumKit();
