#include "playback/native/NativeSoundsPlayer.h"

#include "host/SoundHost.h"
#include "host/settings/PropertiesOwner.h"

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

void copyText(char* target, const char* text)
{
    if (!target)
        return;
    const size_t n = std::min(std::strlen(text), kMaxVendorText - 1);
    std::memcpy(target, text, n);
    target[n] = '\0';
}

CString pluginPathSetting()
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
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

CNativeSoundsPlayer::CNativeSoundsPlayer()
{
    g_player = this;
    vl::sound::SetNativeSoundsPlayerCurrent(true);
}

CNativeSoundsPlayer::~CNativeSoundsPlayer()
{
    CNativeSoundsPlayer* self = this;
    g_player.compare_exchange_strong(self, nullptr);
    vl::sound::SetNativeSoundsPlayerCurrent(false);
    CNativeSoundsPlayer::Shutdown();
}

CNativeSoundsPlayer* CNativeSoundsPlayer::GetCurrentPlayer()
{
    return g_player.load();
}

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
    return CVstHost::Shutdown();
}

std::intptr_t CNativeSoundsPlayer::Automate(CVstEffect*, std::int32_t, float)
{
    // The value moves the parameter's row of an open parameter dialog; the player keeps nothing itself.
    return 1;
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
    copyText(text, "Corvane Corporation");
    return 1;
}

std::intptr_t CNativeSoundsPlayer::GetProductString(CVstEffect*, char* text)
{
    copyText(text, "Velmora");
    return 1;
}

std::intptr_t CNativeSoundsPlayer::GetVendorVersion(CVstEffect*)
{
    return kVendorVersion;
}

// ---------------------------------------------------------------------------------------------------
// Device procedures

UINT NativeMidiOutGetNumDevs()
{
    const CString text = pluginPathSetting();
    const size_t end = text.str().find('\n');
    return end != std::string::npos && end > 0 ? 1 : 0;
}

MMRESULT NativeMidiOutGetDevCaps(UINT, LPMIDIOUTCAPSA caps, UINT size)
{
    if (!caps || size != sizeof(MIDIOUTCAPSA))
        return MMSYSERR_INVALPARAM;
    *caps = MIDIOUTCAPSA{};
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
    if (CNativeSoundsPlayer::GetCurrentPlayer())
        return MMSYSERR_ALLOCATED;
    auto* player = new (std::nothrow) CNativeSoundsPlayer;
    if (!player)
        return MMSYSERR_NOMEM;
    if (!player->Start() || !player->GetEngine().StartTimer()) {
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
    player->GetEngine().StopTimer();
    player->GetEngine().StartTimer();
    return MMSYSERR_NOERROR;
}

MMRESULT NativeMidiOutShortMsg(std::uint64_t handle, DWORD message)
{
    CNativeSoundsPlayer* player = playerOf(handle);
    if (!player)
        return MMSYSERR_INVALHANDLE;
    return player->GetEngine().QueueEvent(message) ? MMSYSERR_NOERROR : MIDIERR_NOTREADY;
}

MMRESULT NativeMidiOutVolume(std::uint64_t, DWORD)
{
    return MMSYSERR_NOTSUPPORTED;
}

MMRESULT NativeMidiOutGetVolume(std::uint64_t handle, LPDWORD volume)
{
    return NativeMidiOutVolume(handle, static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(volume)));
}
