#pragma once
// CNativeSoundsPlayer: the plug-in host that plays the native sound engine, offered to the timing library
// as the custom MIDI output device "VST plugins". Opening the device creates the one player of the process
// from the chain in setting 1824 (one library path per line, each ended by a line feed); every short
// message sent to it reaches the plug-ins at the next block; closing the device destroys it.

#include "playback/native/VstHost.h"
#include "playback/native/VstWndListener.h"
#include "timerlib/TimerApi.h"

#include <map>
#include <memory>
#include <mutex>

class CNativeEffectParamsDialog;
class CVstEditorWnd;

class CNativeSoundsPlayer : public CVstHost, public CVstWndListener
{
public:
    static constexpr UINT kPluginPathsSetting = 1824;

    CNativeSoundsPlayer();
    ~CNativeSoundsPlayer() override;

    // The libraries named by the complete lines of setting 1824.
    bool LoadChain() override;
    bool Shutdown() override;

    std::intptr_t Automate(CVstEffect* calling, std::int32_t index, float value) override;
    std::intptr_t SizeWindow(CVstEffect* calling, std::int32_t width, std::intptr_t height) override;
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

    // Render timer stopped, shut down, started with the chain as the setting holds it now, timer started;
    // false leaves the player shut down.
    bool Restart();

    // The windows of the plug-in at `index` (0 = the first line of the chain), owned by the main window,
    // made on first show and kept until shutdown. An editor needs a plug-in with one; a parameter window beyond the chain is empty.
    bool ShowEditor(int index);
    void HideEditor(int index);
    bool EditorVisible(int index) const;
    bool ShowParameters(int index);
    void HideParameters(int index);
    bool ParametersVisible(int index) const;
    CNativeEffectParamsDialog* GetParametersDialog(int index) const;
    CVstEditorWnd* GetEditor(int index) const;

    // Refreshes an open set-up dialog.
    void OnVstWindowClosed() override;

    // The living player, or null.
    static CNativeSoundsPlayer* GetCurrentPlayer();
    // The complete lines of a plug-in path text: text after the last line feed is not a line.
    static std::vector<CString> SplitPluginPaths(const CString& text);

private:
    void destroyWindows();
    int indexOf(const CVstEffect* effect) const;

    std::map<int, std::unique_ptr<CVstEditorWnd>> m_editors;
    // Automation looks the dialogs up from the plug-ins' threads.
    std::mutex m_parametersLock;
    std::map<int, std::unique_ptr<CNativeEffectParamsDialog>> m_parameters;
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
