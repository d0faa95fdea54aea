#pragma once
// CNativeSoundsPlayer: the plug-in host that plays the native sound engine, offered to the timing library
// as the custom MIDI output device "VST plugins". Opening the device creates the one player of the process
// from the chain in setting 1824 (one library path per line, each ended by a line feed); every short
// message sent to it reaches the plug-ins at the next block; closing the device destroys it.

#include "playback/native/VstHost.h"
#include "timerlib/TimerApi.h"

class CNativeSoundsPlayer : public CVstHost
{
public:
    static constexpr UINT kPluginPathsSetting = 1824;

    CNativeSoundsPlayer();
    ~CNativeSoundsPlayer() override;

    // The libraries named by the complete lines of setting 1824.
    bool LoadChain() override;
    bool Shutdown() override;

    std::intptr_t Automate(CVstEffect* calling, std::int32_t index, float value) override;
    std::intptr_t GetVersion(CVstEffect* calling) override;
    std::intptr_t PinConnected(CVstEffect* calling, std::int32_t index, std::intptr_t value) override;
    std::intptr_t GetTime(CVstEffect* calling, std::intptr_t filter) override;
    std::intptr_t GetSampleRate(CVstEffect* calling) override;
    std::intptr_t GetBlockSize(CVstEffect* calling) override;
    std::intptr_t GetVendorString(CVstEffect* calling, char* text) override;
    std::intptr_t GetProductString(CVstEffect* calling, char* text) override;
    std::intptr_t GetVendorVersion(CVstEffect* calling) override;
    bool CanSendVstEvents() override { return true; }
    bool CanSendVstMidiEvent() override { return true; }
    bool CanOpenFileSelector() override { return true; }
    bool CanCloseFileSelector() override { return true; }

    // The living player, or null.
    static CNativeSoundsPlayer* GetCurrentPlayer();
    // The complete lines of a plug-in path text: text after the last line feed is not a line.
    static std::vector<CString> SplitPluginPaths(const CString& text);
};

// The device procedures the timing library calls; the two volume procedures are one.
UINT NativeMidiOutGetNumDevs();
MMRESULT NativeMidiOutGetDevCaps(UINT device, LPMIDIOUTCAPSA caps, UINT size);
MMRESULT NativeMidiOutOpen(std::uint64_t* handle, UINT device, DWORD_PTR callback, DWORD_PTR instance,
                           DWORD flags);
MMRESULT NativeMidiOutClose(std::uint64_t handle);
MMRESULT NativeMidiOutReset(std::uint64_t handle);
MMRESULT NativeMidiOutShortMsg(std::uint64_t handle, DWORD message);
MMRESULT NativeMidiOutVolume(std::uint64_t handle, DWORD volume);
MMRESULT NativeMidiOutGetVolume(std::uint64_t handle, LPDWORD volume);
