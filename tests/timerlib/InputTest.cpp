#include "tests/timerlib/TimerExports.h"

namespace vl::test {
namespace {

constexpr DWORD kCustomPort = 1u << 1;
const HMIDIIN kFakeDevice = reinterpret_cast<HMIDIIN>(UINT_PTR(0x1234));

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
    void TearDown() override
    {
        lib.StopRecord();
        lib.FreeCircularBuffer(record);
        TimerLibraryTest::TearDown();
    }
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
        lib.midiInputHandler(kFakeDevice, MIM_DATA, instance, message, time);
    }

    TimerRingBuffer* record = nullptr;
};

TEST_F(Input, StampsInputEchoesItThruAndClipsAtTheEnd)
{
    lib.MidiMessage(command(145, DWORD(kTimerThru) << 8), 0);
    lib.MidiMessage(command(146, DWORD(kTimerThru) << 8), 0);
    lib.MidiMessage(command(151, 1u << 16 | 3u << 12), 0); // thru to port 1, channel 3
    lib.EnableSound(kCustomPort);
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
    EXPECT_EQ(only(window.take(), WM_INPUTEVENT).size(), 1u); // until the program acknowledges
    lib.SetPending_WM_INPUTEVENT(record, 0);
    receive(0x00403C90, 2000);
    EXPECT_EQ(only(window.take(), WM_INPUTEVENT).size(), 1u);
}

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
    lib.MidiMessage(command(158, 0x00643C90), 0);
    const auto records = drain();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].forwardWord, 0xFF643C90u);
}

} // namespace
} // namespace vl::test
