#pragma once
// The timing library as the program sees it: loaded by name, its 51 exports (VL_TIMER_EXPORTS) bound by
// name in the program's order, plus a hidden window whose posted messages the tests read back.

#include "timerlib/TimerApi.h"

#include "platform/dl/Module.h"
#include "platform/midi/MidiIn.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/WindowHandles.h"

#include <atomic>
#include <gtest/gtest.h>
#include <type_traits>
#include <vector>

namespace vl::test {

struct TimerExports
{
#define VL_SLOT(name, type) std::type_identity_t<type> name = nullptr;
    VL_TIMER_EXPORTS(VL_SLOT)
#undef VL_SLOT
    // Beyond the program's table: the callbacks, called directly to feed input with chosen times.
    void (*TimerProc)(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) = nullptr;
    void (*midiInputHandler)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) = nullptr;
    int bound = 0;
};

// Loaded once for the test program, as the program loads it once at start-up.
inline const TimerExports& timerExports()
{
    static const TimerExports exports = [] {
        TimerExports e;
        HMODULE module = LoadLibrary("vl5Timer.dll");
        if (!module)
            return e;
#define VL_BIND(name, type)                                                                                  \
    e.name = reinterpret_cast<type>(GetProcAddress(module, #name));                                          \
    e.bound += e.name != nullptr;
        VL_TIMER_EXPORTS(VL_BIND)
#undef VL_BIND
        e.TimerProc = reinterpret_cast<decltype(e.TimerProc)>(GetProcAddress(module, "TimerProc"));
        e.midiInputHandler =
            reinterpret_cast<decltype(e.midiInputHandler)>(GetProcAddress(module, "midiInputHandler"));
        return e;
    }();
    return exports;
}

struct Posted
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class HiddenWindow : public MessageTarget
{
public:
    HiddenWindow() : m_hwnd(registerWindow(this)) {}
    ~HiddenWindow()
    {
        take();
        unregisterWindow(m_hwnd);
    }
    HWND hwnd() const { return m_hwnd; }
    LRESULT handleMessage(UINT, WPARAM, LPARAM) override { return 0; }
    // The library's messages queued for this window, removed in posting order.
    std::vector<Posted> take()
    {
        std::vector<Posted> posted;
        MSG msg;
        while (PeekMessage(&msg, m_hwnd, WM_PERIOD, WM_CHANGEVALUE, PM_REMOVE))
            posted.push_back({msg.message, msg.wParam, msg.lParam});
        return posted;
    }

private:
    HWND m_hwnd;
};

inline std::vector<Posted> only(const std::vector<Posted>& posted, UINT message)
{
    std::vector<Posted> kept;
    for (const Posted& p : posted) {
        if (p.message == message)
            kept.push_back(p);
    }
    return kept;
}

// What one custom output device received, in order; a device that refuses volume changes.
struct CustomDevice
{
    static std::vector<DWORD>& sent()
    {
        static std::vector<DWORD> messages;
        return messages;
    }
    static int& resets()
    {
        static int count = 0;
        return count;
    }
    static UINT count() { return 1; }
    static MMRESULT caps(UINT, LPMIDIOUTCAPSA caps, UINT)
    {
        return caps ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
    }
    static MMRESULT open(std::uint64_t* real, UINT device, DWORD_PTR, DWORD_PTR, DWORD)
    {
        *real = 1000 + device;
        return MMSYSERR_NOERROR;
    }
    static MMRESULT close(std::uint64_t) { return MMSYSERR_NOERROR; }
    static MMRESULT reset(std::uint64_t)
    {
        ++resets();
        return MMSYSERR_NOERROR;
    }
    // How many messages arrived, for tests that wait on another thread's sending.
    static std::atomic<int>& received()
    {
        static std::atomic<int> count{0};
        return count;
    }
    static MMRESULT shortMsg(std::uint64_t, DWORD message)
    {
        sent().push_back(message);
        ++received();
        return MMSYSERR_NOERROR;
    }
    static MMRESULT volume(std::uint64_t, LPDWORD) { return MMSYSERR_NOTSUPPORTED; }
    static MMRESULT setVolume(std::uint64_t, DWORD) { return MMSYSERR_NOTSUPPORTED; }
};

// Every test starts from a freshly initialised library with the custom device registered as device 0
// (port 1), the initial tempo model (96 ticks per second and per whole note, 4/4) and its base at zero.
class TimerLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(lib.bound, 51);
        ASSERT_TRUE(lib.TimerProc && lib.midiInputHandler);
        lib.RegisterCustomMidiOutGetNumDevsProc(&CustomDevice::count);
        lib.RegisterCustomMidiOutGetDevCapsAProc(&CustomDevice::caps);
        lib.RegisterCustomMidiOutOpenProc(&CustomDevice::open);
        lib.RegisterCustomMidiOutCloseProc(&CustomDevice::close);
        lib.RegisterCustomMidiOutResetProc(&CustomDevice::reset);
        lib.RegisterCustomMidiOutShortMsgProc(&CustomDevice::shortMsg);
        lib.RegisterCustomMidiOutGetVolumeProc(&CustomDevice::volume);
        lib.RegisterCustomMidiOutSetVolumeProc(&CustomDevice::setVolume);
        ASSERT_EQ(lib.InitializeDll(window.hwnd()), 1);
        lib.SetTimerData(0, 0, 0, 0, 0, window.hwnd(), nullptr, 0, 0); // no flags left from another test
        lib.DisableSound();
        lib.MidiMessage(0x98000000u, 0);                      // 152: no tempo override
        lib.MidiMessage(0x9D000000u | 1u << 12 | 1u, 0);      // 157: ratio 1:1
        lib.MidiMessage(0x89000001u, 0);                      // 137 short form: factor 1
        lib.MidiMessage(0x87000000u | 96u << 8, 0);           // 135: 96 ticks per second
        lib.MidiMessage(0x88000000u | 96u << 8, 0);           // 136: 96 ticks per whole note
        lib.MidiMessage(0x93000000u | 4u << 16 | 2u << 8, 0); // 147: 4/4
        lib.GoToTime(0, window.hwnd(), nullptr, 1);
        window.take();
        CustomDevice::sent().clear();
        CustomDevice::resets() = 0;
    }
    void TearDown() override
    {
        lib.BeforeFreeDll();
        lib.RegisterCustomMidiOutGetNumDevsProc(nullptr);
        window.take();
    }

    const TimerExports& lib = timerExports();
    HiddenWindow window;
};

} // namespace vl::test
