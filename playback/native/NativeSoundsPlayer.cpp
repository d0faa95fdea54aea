/*
 * Presents a chain of VST plug-ins as one MIDI output device. The NativeMidiOut procedures at the
 * end are the device's face: open creates the single player and hands out its address as the
 * handle, and close, reset and short messages check that handle against g_player before they use
 * it. The player answers the plug-ins' host requests and owns their editor windows and parameter
 * dialogs, both keyed by the plug-in's position in the chain. Plug-ins may call Automate from
 * other threads, so a lock guards changes to the dialog map.
 */
#include "playback/native/NativeSoundsPlayer.h"

#include "dialogs/NativeEffectParamsDialog.h"
#include "dialogs/NativePlaybackSetupDialog.h"
#include "dialogs/VstEditorWnd.h"
#include "host/SoundHost.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/docview/WinApp.h"
#include "platform/msg/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace {

// The living player, set by its constructor and cleared first thing by its destructor, so that a handle is
// never taken for a player that is going away.
std::atomic<CNativeSoundsPlayer*> g_player{nullptr};

constexpr std::intptr_t kHostVersion = 2400;
constexpr std::intptr_t kVendorVersion = 1013;
constexpr size_t kMaxVendorText = 64;
constexpr WORD kTechnologySoftwareSynth = 7;

// 1 once the text is copied; 0 for a request without a place to copy it to.
std::intptr_t copyText(char* target, const char* text)
{
    if (!target)
        return 0;
    // The limit counts the terminator: a text of 70 characters is cut to 63 plus the zero.
    const size_t n = std::min(std::strlen(text), kMaxVendorText - 1);
    std::memcpy(target, text, n);
    target[n] = '\0';
    return 1;
}

CString pluginPathSetting()
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    // Missing settings read like an empty list: no device is counted and LoadChain fails.
    return settings ? settings->GetSettingString(CNativeSoundsPlayer::kPluginPathsSetting) : CString();
}

// The player a device handle stands for: only the living player's address is one, and it is compared,
// never followed.
CNativeSoundsPlayer* playerOf(std::uint64_t handle)
{
    CNativeSoundsPlayer* player = CNativeSoundsPlayer::GetCurrentPlayer();
    return handle && player && reinterpret_cast<std::uint64_t>(player) == handle ? player : nullptr;
}

} // namespace

// The player becomes current as soon as it is constructed, before it is started, so from then on
// another open is refused.
CNativeSoundsPlayer::CNativeSoundsPlayer()
{
    g_player = this;
    vl::sound::SetNativeSoundsPlayerCurrent(true);
}

CNativeSoundsPlayer::~CNativeSoundsPlayer()
{
    CNativeSoundsPlayer* self = this;
    // The exchange clears the pointer only if it still names this object.
    g_player.compare_exchange_strong(self, nullptr);
    vl::sound::SetNativeSoundsPlayerCurrent(false);
    // Runs here while the window maps still exist. After NativeMidiOutClose this is the second
    // Shutdown, so it has to bear being repeated.
    CNativeSoundsPlayer::Shutdown();
}

CNativeSoundsPlayer* CNativeSoundsPlayer::GetCurrentPlayer()
{
    return g_player.load();
}

// Each path must end in a newline; text after the last one is dropped. "a\nb\n" gives a and b,
// while "a\nb" gives only a. An empty line comes out as an empty path.
std::vector<CString> CNativeSoundsPlayer::SplitPluginPaths(const CString& text)
{
    std::vector<CString> lines;
    const std::string& s = text.str();
    size_t from = 0;
    for (size_t at = s.find('\n'); at != std::string::npos; at = s.find('\n', from)) {
        lines.emplace_back(s.substr(from, at - from));
        from = at + 1;
    }
    return lines;
}

// An empty list is a failure, and so is the first plug-in that cannot be added. Nothing is undone
// here: the plug-ins added before it are left to the caller.
bool CNativeSoundsPlayer::LoadChain()
{
    const std::vector<CString> lines = SplitPluginPaths(pluginPathSetting());
    if (lines.empty())
        return false;
    for (const CString& line : lines) {
        if (!AddPlugin(line))
            return false;
    }
    return true;
}

bool CNativeSoundsPlayer::Shutdown()
{
    // Editor windows and parameter dialogs go before the plug-ins they show.
    destroyWindows();
    return CVstHost::Shutdown();
}

void CNativeSoundsPlayer::destroyWindows()
{
    m_editors.clear();
    std::map<int, std::unique_ptr<CNativeEffectParamsDialog>> parameters;
    {
        std::lock_guard lock(m_parametersLock);
        // Under the lock the map is only emptied. The dialogs are destroyed when `parameters` goes
        // out of scope, after the lock is released, so no thread in Automate waits for windows to
        // close.
        parameters.swap(m_parameters);
    }
}

// The timer stops before the plug-ins are taken down and starts again only once Start has
// succeeded; after a failed Start it stays stopped.
bool CNativeSoundsPlayer::Restart()
{
    GetEngine().StopTimer();
    Shutdown();
    return Start() && GetEngine().StartTimer();
}

// The position serves as key to both window maps. Null, or an effect outside the chain, gives -1.
int CNativeSoundsPlayer::indexOf(const CVstEffect* effect) const
{
    const auto& plugins = GetPlugins();
    for (size_t i = 0; effect && i < plugins.size(); ++i)
        if (plugins[i]->GetEffect() == effect)
            return int(i);
    return -1;
}

std::intptr_t CNativeSoundsPlayer::Automate(CVstEffect* calling, std::int32_t index, float value)
{
    // Plug-ins automate from any thread: the row moves on the window's own thread, by a posted message.
    if (!calling || index < 0 || index >= calling->GetParameterCount())
        return 1;
    // Held until the message is posted, so that destroyWindows cannot take the dialog away between
    // the lookup and the use of its window.
    std::lock_guard lock(m_parametersLock);
    auto it = m_parameters.find(indexOf(calling));
    if (it != m_parameters.end() && it->second->GetSafeHwnd()) {
        DWORD bits = 0;
        static_assert(sizeof bits == sizeof value);
        // The float travels as its bit pattern, 0.5 as 0x3F000000; a plain conversion to an
        // integer would turn it into 0. The receiver has to copy the bits back the same way.
        std::memcpy(&bits, &value, sizeof bits);
        ::PostMessage(it->second->GetSafeHwnd(), CNativeEffectParamsDialog::kAutomatedMessage, WPARAM(index),
                      LPARAM(bits));
    }
    return 1;
}

// Answers 1 only when the calling plug-in has a live editor window. The height is held between 1
// and 8192, so 0 becomes 1 and 10000 becomes 8192.
std::intptr_t CNativeSoundsPlayer::SizeWindow(CVstEffect* calling, std::int32_t width, std::intptr_t height)
{
    auto it = m_editors.find(indexOf(calling));
    if (!calling || it == m_editors.end() || !it->second->GetSafeHwnd())
        return 0;
    it->second->SizeClient(width, int(std::clamp<std::intptr_t>(height, 1, 8192)));
    return 1;
}

bool CNativeSoundsPlayer::ShowEditor(int index)
{
    // An editor that was hidden is still in the map and is simply shown again.
    if (auto it = m_editors.find(index); it != m_editors.end()) {
        it->second->ShowWindow(SW_SHOW);
        return true;
    }
    const auto& plugins = GetPlugins();
    if (index < 0 || size_t(index) >= plugins.size() || !plugins[size_t(index)]->GetEffect())
        return false;
    auto editor = std::make_unique<CVstEditorWnd>(plugins[size_t(index)]->GetEffect(), this);
    if (!editor->CreateEditor(AfxGetMainWnd()))
        return false;
    editor->ShowWindow(SW_SHOW);
    // Stored only once its window exists; on a failed creation the unique_ptr drops the editor and
    // the map stays as it was.
    m_editors[index] = std::move(editor);
    return true;
}

// The window is hidden, not destroyed, so GetEditor still finds it.
void CNativeSoundsPlayer::HideEditor(int index)
{
    if (auto it = m_editors.find(index); it != m_editors.end())
        it->second->ShowWindow(SW_HIDE);
}

bool CNativeSoundsPlayer::EditorVisible(int index) const
{
    auto it = m_editors.find(index);
    return it != m_editors.end() && it->second->IsWindowVisible();
}

CVstEditorWnd* CNativeSoundsPlayer::GetEditor(int index) const
{
    auto it = m_editors.find(index);
    return it == m_editors.end() ? nullptr : it->second.get();
}

bool CNativeSoundsPlayer::ShowParameters(int index)
{
    if (CNativeEffectParamsDialog* dialog = GetParametersDialog(index)) {
        dialog->ShowWindow(SW_SHOW);
        return true;
    }
    const auto& plugins = GetPlugins();
    // An index outside the chain becomes a null plug-in, and the outcome then rests with
    // CreateModeless.
    CVstPlugin* plugin = index >= 0 && size_t(index) < plugins.size() ? plugins[size_t(index)].get() : nullptr;
    auto dialog = std::make_unique<CNativeEffectParamsDialog>(plugin, this);
    if (!dialog->CreateModeless(AfxGetMainWnd()))
        return false;
    dialog->ShowWindow(SW_SHOW);
    // Locked only for the insertion: creating and showing the window come first, so Automate is
    // not held up by them.
    std::lock_guard lock(m_parametersLock);
    m_parameters[index] = std::move(dialog);
    return true;
}

void CNativeSoundsPlayer::HideParameters(int index)
{
    if (CNativeEffectParamsDialog* dialog = GetParametersDialog(index))
        dialog->ShowWindow(SW_HIDE);
}

bool CNativeSoundsPlayer::ParametersVisible(int index) const
{
    const CNativeEffectParamsDialog* dialog = GetParametersDialog(index);
    return dialog && dialog->IsWindowVisible();
}

// Takes no lock, so it belongs on the thread that adds and removes the dialogs; other threads must
// hold m_parametersLock as Automate does.
CNativeEffectParamsDialog* CNativeSoundsPlayer::GetParametersDialog(int index) const
{
    auto it = m_parameters.find(index);
    return it == m_parameters.end() ? nullptr : it->second.get();
}

// The setup dialog's buttons are refreshed only while that dialog is open and has a window.
void CNativeSoundsPlayer::OnVstWindowClosed()
{
    if (CNativePlaybackSetupDialog* setup = CNativePlaybackSetupDialog::GetOpen(); setup && setup->GetSafeHwnd())
        setup->UpdateButtons();
}

std::intptr_t CNativeSoundsPlayer::GetVersion(CVstEffect*)
{
    return kHostVersion;
}

std::intptr_t CNativeSoundsPlayer::PinConnected(CVstEffect*, std::int32_t, std::intptr_t)
{
    return 1;
}

std::intptr_t CNativeSoundsPlayer::GetTime(CVstEffect*, std::intptr_t)
{
    // The plug-in gets the address of the engine's own time info as an integer, not a copy.
    return reinterpret_cast<std::intptr_t>(GetEngine().GetTimeInfo());
}

std::intptr_t CNativeSoundsPlayer::GetSampleRate(CVstEffect*)
{
    return static_cast<std::intptr_t>(kSampleRate);
}

std::intptr_t CNativeSoundsPlayer::GetBlockSize(CVstEffect*)
{
    return kBlockSize;
}

std::intptr_t CNativeSoundsPlayer::GetVendorString(CVstEffect*, char* text)
{
    return copyText(text, "Corvane Corporation");
}

std::intptr_t CNativeSoundsPlayer::GetProductString(CVstEffect*, char* text)
{
    return copyText(text, "Velmora");
}

std::intptr_t CNativeSoundsPlayer::GetVendorVersion(CVstEffect*)
{
    return kVendorVersion;
}

// ---------------------------------------------------------------------------------------------------
// Device procedures

UINT NativeMidiOutGetNumDevs()
{
    // Only the first line is looked at and no plug-in is loaded: "a.dll\n" counts as one device,
    // "a.dll" without the newline and a text that starts with a newline as none.
    const CString text = pluginPathSetting();
    const size_t end = text.str().find('\n');
    return end != std::string::npos && end > 0 ? 1 : 0;
}

MMRESULT NativeMidiOutGetDevCaps(UINT, LPMIDIOUTCAPSA caps, UINT size)
{
    // The size must match exactly; a smaller or larger structure is refused before anything is
    // written.
    if (!caps || size != sizeof(MIDIOUTCAPSA))
        return MMSYSERR_INVALPARAM;
    *caps = MIDIOUTCAPSA{};
    // Copies at most MAXPNAMELEN - 1 characters into the zeroed structure, which keeps the name
    // terminated.
    std::strncpy(caps->szPname, "VST plugins", MAXPNAMELEN - 1);
    caps->wTechnology = kTechnologySoftwareSynth;
    caps->wVoices = 16;
    caps->wNotes = 1;
    caps->wChannelMask = 0xFFFF;
    return MMSYSERR_NOERROR;
}

MMRESULT NativeMidiOutOpen(std::uint64_t* handle, UINT device, DWORD_PTR, DWORD_PTR, DWORD)
{
    if (device != 0)
        return MMSYSERR_BADDEVICEID;
    if (!handle)
        return MMSYSERR_INVALPARAM;
    // One player at a time: a second open is refused until the first is closed.
    if (CNativeSoundsPlayer::GetCurrentPlayer())
        return MMSYSERR_ALLOCATED;
    auto* player = new (std::nothrow) CNativeSoundsPlayer;
    if (!player)
        return MMSYSERR_NOMEM;
    if (!player->Start() || !player->GetEngine().StartTimer()) {
        // The destructor also clears the current player, so a later open can try again. The
        // caller's handle is written only on success.
        delete player;
        return MIDIERR_NODEVICE;
    }
    *handle = reinterpret_cast<std::uint64_t>(player);
    return MMSYSERR_NOERROR;
}

MMRESULT NativeMidiOutClose(std::uint64_t handle)
{
    CNativeSoundsPlayer* player = playerOf(handle);
    if (!player)
        return MMSYSERR_INVALHANDLE;
    const bool timerStopped = player->GetEngine().StopTimer();
    // Shutdown runs even when the timer did not stop. If either fails the player is kept, so its
    // handle stays valid and close can be called again.
    if (!player->Shutdown() || !timerStopped)
        return MIDIERR_STILLPLAYING;
    delete player;
    return MMSYSERR_NOERROR;
}

MMRESULT NativeMidiOutReset(std::uint64_t handle)
{
    CNativeSoundsPlayer* player = playerOf(handle);
    if (!player)
        return MMSYSERR_INVALHANDLE;
    // Reset only stops and restarts the engine's timer; unlike Restart it leaves the plug-ins
    // loaded.
    player->GetEngine().StopTimer();
    player->GetEngine().StartTimer();
    return MMSYSERR_NOERROR;
}

MMRESULT NativeMidiOutShortMsg(std::uint64_t handle, DWORD message)
{
    CNativeSoundsPlayer* player = playerOf(handle);
    if (!player)
        return MMSYSERR_INVALHANDLE;
    // Queues the message for the engine; a refused one comes back as MIDIERR_NOTREADY.
    return player->GetEngine().QueueEvent(message) ? MMSYSERR_NOERROR : MIDIERR_NOTREADY;
}

MMRESULT NativeMidiOutVolume(std::uint64_t, DWORD)
{
    return MMSYSERR_NOTSUPPORTED;
}

MMRESULT NativeMidiOutGetVolume(std::uint64_t handle, LPDWORD volume)
{
    // Gets the same MMSYSERR_NOTSUPPORTED as setting the volume, and nothing is written through
    // `volume`; the cast merely fills a parameter that is ignored.
    return NativeMidiOutVolume(handle, static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(volume)));
}
