#include "tests/timerlib/TimerExports.h"

#include "platform/midi/MidiLog.h"
#include "platform/thread/Thread.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace vl::test {
namespace {

// The library plays a buffer on its own 1 ms timer into the MIDI log device: the bytes, their order and
// their spacing in time come out as scheduled, and the window hears of every record taken and of the end.
TEST_F(TimerLibraryTest, PlaysABufferIntoTheMidiLogOnTime)
{
    TempDir dir;
    const std::string path = dir.file("out.log");
    setenv("VELMORA_MIDI_OUT_LOG", path.c_str(), 1);
    lib.RegisterCustomMidiOutGetNumDevsProc(nullptr); // system devices only: port p is device p - 1
    UINT logDevice = lib.MidiOutGetNumDevs();
    for (UINT i = 0; i < lib.MidiOutGetNumDevs(); ++i) {
        MIDIOUTCAPSA caps{};
        if (lib.MidiOutGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR &&
            std::strcmp(caps.szPname, "Velmora MIDI log") == 0)
            logDevice = i;
    }
    ASSERT_LT(logDevice, 31u);
    const std::uint32_t port = logDevice + 1;

    TimerRingBuffer* buffer = lib.AllocCircularBuffer(100);
    ASSERT_NE(buffer, nullptr);
    const std::uint32_t words[] = {0x00643C90, 0x00504090, 0x00003C80, 0x00004080};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const TimerEventRecord record{std::int32_t(i * 24), port << 24 | words[i], 0, i + 1, 0};
        lib.PutEvent(buffer, &record);
    }
    ASSERT_EQ(lib.StartTimer(1, 0, 0, 0, 0, window.hwnd(), buffer, 0, 1u << port), 1);
    std::vector<Posted> posted;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (only(posted, WM_ENDOFDATA).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (const Posted& p : window.take())
            posted.push_back(p);
    }
    lib.StopTimer();
    lib.DisableSound();
    lib.FreeCircularBuffer(buffer);
    unsetenv("VELMORA_MIDI_OUT_LOG");
    lib.MidiOutGetNumDevs();

    const auto taken = only(posted, WM_TAKENEVENT);
    ASSERT_EQ(taken.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(taken[i].wParam, i * 24);
        EXPECT_EQ(taken[i].lParam, LPARAM(i + 1));
    }
    EXPECT_EQ(only(posted, WM_ENDOFDATA).size(), 1u);
    EXPECT_FALSE(only(posted, WM_PERIOD).empty());

    std::vector<MidiLogLine> lines;
    ASSERT_TRUE(readMidiLog(path, lines));
    // The four notes, then the port's silencing when it closed (16 channels, 3 controllers each), then
    // whatever the device's own reset sends.
    ASSERT_GE(lines.size(), 4u + 48u);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(lines[i].length, 3u);
        EXPECT_EQ(lines[i].bytes[0], words[i] & 0xFF);
        EXPECT_EQ(lines[i].bytes[1], (words[i] >> 8) & 0xFF);
        EXPECT_EQ(lines[i].bytes[2], (words[i] >> 16) & 0xFF);
        // 24 ticks are 250 ms at 96 ticks per second from the start, which follows the port's opening; a
        // loaded machine may be late (the bound only keeps the notes apart), never early.
        const double ms = double(lines[i].timeUs) / 1000.0;
        EXPECT_GE(ms, 250.0 * double(i) - 1.5) << i;
        EXPECT_LE(ms, 250.0 * double(i) + 240.0) << i;
    }
    EXPECT_EQ(lines[4].bytes[0], 0xB0);
    EXPECT_EQ(lines[4].bytes[1], 64);
}

} // namespace
} // namespace vl::test
