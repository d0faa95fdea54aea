/*
 * Checks how the timer library records and echoes MIDI input. Messages enter through its input
 * handler, as an injected command or from a replay device, and come back as stamped events in a
 * ring buffer. Each test calls StartRecord before it sends input for recording, then drains the
 * buffer and compares times and words. Echoed messages are collected by the custom device, and
 * notifications by the test window.
 */
#include "tests/timerlib/TimerExports.h"

#include "platform/thread/Thread.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <cstring>

namespace vl::test {
namespace {

constexpr DWORD kCustomPort = 1u << 1;
// Never opened; it only fills the handle argument of the input handler.
const HMIDIIN kFakeDevice = reinterpret_cast<HMIDIIN>(UINT_PTR(0x1234));

// The number fills the top byte, so the parameters must fit in the lower 24 bits: command(158,
// 0x00643C90) is 0x9E643C90.
DWORD command(std::uint32_t number, std::uint32_t parameters)
{
    return number << 24 | parameters;
}

class Input : public TimerLibraryTest
{
protected:
    void SetUp() override
    {
        TimerLibraryTest::SetUp();
        record = lib.AllocCircularBuffer(100);
        ASSERT_NE(record, nullptr);
    }
    // Recording stops before the buffer is freed, since it would otherwise still have a target
    // that is gone.
    void TearDown() override
    {
        lib.StopRecord();
        lib.FreeCircularBuffer(record);
        TimerLibraryTest::TearDown();
    }
    // Empties the buffer, so a second call returns only what arrived since the first.
    std::vector<TimerEventRecord> drain()
    {
        std::vector<TimerEventRecord> records;
        TimerEventRecord r{};
        while (lib.GetEvent(record, &r))
            records.push_back(r);
        return records;
    }
    // Input arriving from a device, with its time in milliseconds since the device started.
    void receive(DWORD message, DWORD time, DWORD instance = 2)
    {
        // The instance returns as the top byte of the recorded word: with 2, message 0x00643C90 is
        // recorded as 0x02643C90.
        lib.midiInputHandler(kFakeDevice, MIM_DATA, instance, message, time);
    }

    TimerRingBuffer* record = nullptr;
    TempDir m_dir;
};

// Time runs at 96 ticks per second, so 1000 ms is tick 96 and the end at tick 480 is 5000 ms. The
// note-off at 6000 ms is past the end: it is still echoed, but recorded as a stop (FC) at tick
// 480. The echo moves both notes to channel 3, 90 to 93 and 80 to 83.
TEST_F(Input, StampsInputEchoesItThruAndClipsAtTheEnd)
{
    lib.MidiMessage(command(145, DWORD(kTimerThru) << 8), 0);
    lib.MidiMessage(command(146, DWORD(kTimerThru) << 8), 0);
    lib.MidiMessage(command(151, 1u << 16 | 3u << 12), 0); // thru to port 1, channel 3
    lib.EnableSound(kCustomPort);
    // Drops whatever the setup sent, so that the comparison below sees only echoes.
    CustomDevice::sent().clear();
    ASSERT_EQ(lib.StartRecord(0, window.hwnd(), nullptr, record, -1, 480, 0, 0), 1); // ends at 5000 ms
    receive(0x00643C90, 1000);
    receive(0x00003C80, 6000);
    receive(0x000000F8, 6001); // a clock without external clock: neither echoed nor recorded

    const auto records = drain();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].time, 96);
    EXPECT_EQ(records[0].forwardWord, 0x02643C90u);
    EXPECT_EQ(records[1].time, 480);
    EXPECT_EQ(records[1].forwardWord, 0x020000FCu);
    EXPECT_EQ(CustomDevice::sent(), (std::vector<DWORD>{0x00643C93, 0x00003C83}));
    // Two events were recorded but only one message was posted; clearing the pending mark lets the
    // next input post another.
    EXPECT_EQ(only(window.take(), WM_INPUTEVENT).size(), 1u); // until the program acknowledges
    lib.SetPending_WM_INPUTEVENT(record, 0);
    receive(0x00403C90, 2000);
    EXPECT_EQ(only(window.take(), WM_INPUTEVENT).size(), 1u);
}

// 24 clocks of 20 ms make 480 ms, which is 46.08 ticks and is stamped as 46. The start and clock
// bytes themselves leave no event.
TEST_F(Input, ExternalClockAdvancesByTheClockStep)
{
    ASSERT_EQ(lib.SetTimerData(0, 0, 0, 20, 0, window.hwnd(), nullptr, kTimerExternalClock, 0), 1);
    ASSERT_EQ(lib.StartRecord(0, window.hwnd(), nullptr, record, -1, -1, 0, 0), 1);
    receive(0xFA, 0);
    for (int i = 0; i < 24; ++i)
        receive(0xF8, 0);
    receive(0x00643C90, 99999); // stamped by the clock, not by the device
    const auto records = drain();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].time, 46); // 480 ms at 96 ticks per second
}

TEST_F(Input, InjectedInputIsRecordedFromDeviceFFFF)
{
    ASSERT_EQ(lib.StartRecord(0, window.hwnd(), nullptr, record, -1, -1, 0, 0), 1);
    // The message travels in the lower 24 bits of the command; in the recorded word FF takes the
    // place of the command number.
    lib.MidiMessage(command(158, 0x00643C90), 0);
    const auto records = drain();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].forwardWord, 0xFF643C90u);
}

// Real input through the replay device: echoed to the custom port outside recording, recorded with the
// device's number while recording.
TEST_F(Input, EchoesAndRecordsARealInputDevice)
{
    const std::string replay = m_dir.file("in.log");
    writeFile(replay, "0 90 3C 64\n20000 80 3C 00\n");
    setenv("VELMORA_MIDI_IN_REPLAY", replay.c_str(), 1);
    UINT device = midiInGetNumDevs();
    for (UINT i = 0; i < midiInGetNumDevs(); ++i) {
        MIDIINCAPSA caps{};
        if (midiInGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR &&
            std::strcmp(caps.szPname, "Velmora MIDI replay") == 0)
            device = i;
    }
    // StartEcho's mask below shifts by device + 1, so device 30 uses bit 31, the last of 32.
    ASSERT_LT(device, 31u);
    lib.InitializeDll(window.hwnd()); // counts the input devices again

    CustomDevice::received() = 0;
    // The echo mask is one bit higher than the recording mask: device 0 is bit 1 here but bit 0 in
    // StartRecord below.
    ASSERT_EQ(lib.StartEcho(1u << (device + 1), kCustomPort), 1);
    // The replayed messages arrive while this thread sleeps, so it polls for up to 5 seconds and
    // goes on as soon as both are there.
    for (int waited = 0; CustomDevice::received() < 2 && waited < 5000; waited += 5)
        Sleep(5);
    lib.StopEcho(); // closes the port, which silences it after the echoed messages
    ASSERT_GE(CustomDevice::sent().size(), 3u);
    EXPECT_EQ(CustomDevice::sent()[0], 0x00643C90u);
    EXPECT_EQ(CustomDevice::sent()[1], 0x00003C80u);
    // Controller 0x40 with value 0, the sustain pedal released on the first channel.
    EXPECT_EQ(CustomDevice::sent()[2], 0x000040B0u);

    ASSERT_EQ(lib.StartRecord(0, window.hwnd(), nullptr, record, -1, -1, 0, 1u << device), 1);
    // Gathered over several polls, because each drain takes the events out of the buffer.
    std::vector<TimerEventRecord> records;
    for (int waited = 0; records.size() < 2 && waited < 5000; waited += 5) {
        Sleep(5);
        for (const TimerEventRecord& r : drain())
            records.push_back(r);
    }
    lib.StopRecord();
    // The environment belongs to the whole process, so the setting would otherwise reach later
    // tests.
    unsetenv("VELMORA_MIDI_IN_REPLAY");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].forwardWord, device << 24 | 0x00643C90);
    EXPECT_EQ(records[1].forwardWord, device << 24 | 0x00003C80);
    EXPECT_LE(records[0].time, records[1].time);
    // Both events share one notification, since nothing cleared the pending mark between them.
    EXPECT_EQ(only(window.take(), WM_INPUTEVENT).size(), 1u);
}

} // namespace
} // namespace vl::test
