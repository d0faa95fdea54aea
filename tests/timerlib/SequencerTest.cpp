/*
 * Drives the library's sequencer by hand while a custom output device records what would sound.
 * Commands go in directly through MidiMessage or as buffered records, and passes at chosen times
 * or GoToTime take the records that are due. Results are read from the device's sent list, the
 * messages posted to the hidden window, and GetNextTime, which reveals the tempo in force. Each
 * test calls attach first, since that connects the buffer, window, flags and port 1.
 */
#include "tests/timerlib/TimerExports.h"

#include <map>

namespace vl::test {
namespace {

constexpr DWORD kSequencerCustomPort = 1u << 1; // port 1 = device 0, the custom device
// The port number sits in the top byte of an event word, above the three MIDI bytes.
constexpr std::uint32_t kPortOne = 1u << 24;

// The number takes the top byte, where a note has its port, so parameters must fit in 24 bits:
// command 137 with 500000 is 0x8907A120.
DWORD sequencerCommand(std::uint32_t number, std::uint32_t parameters)
{
    return number << 24 | parameters;
}

class Sequencer : public TimerLibraryTest
{
protected:
    void SetUp() override
    {
        TimerLibraryTest::SetUp();
        buffer = lib.AllocCircularBuffer(100);
        ASSERT_NE(buffer, nullptr);
    }
    void TearDown() override
    {
        lib.FreeCircularBuffer(buffer);
        TimerLibraryTest::TearDown();
    }
    // Both directions get the same word and user value, so these tests do not depend on which side
    // is read.
    void put(std::int32_t time, std::uint32_t word, std::uint32_t user = 0)
    {
        const TimerEventRecord record{time, word, word, user, user};
        lib.PutEvent(buffer, &record);
    }
    // The sent list is cleared last, so that later comparisons start after anything the attaching
    // itself sent.
    void attach(WORD flags = 0)
    {
        ASSERT_EQ(lib.SetTimerData(1, 0, 0, 0, 0, window.hwnd(), buffer, flags, kSequencerCustomPort), 1);
        CustomDevice::sent().clear();
    }
    // A timed pass at a chosen song time.
    void passAt(std::int32_t ms) { lib.TimerProc(1, 0, DWORD_PTR(std::uint32_t(ms)), 0, 0); }

    TimerRingBuffer* buffer = nullptr;
};

TEST_F(Sequencer, ConvertsTicksAndMillisecondsIn64Bits)
{
    attach();
    put(96, 0x00403C90);
    EXPECT_EQ(lib.GetNextTime(buffer, nullptr), 1000);
    // 1005 ms at 96 ticks per second are 96.48 ticks.
    lib.TimerProc(0, 0, 1005, 0, 0);
    const auto period = only(window.take(), WM_PERIOD);
    ASSERT_EQ(period.size(), 1u);
    EXPECT_EQ(period[0].lParam, 96); // rounded to the nearest tick

    // Nine hours of ticks: far past where 32-bit products overflow.
    lib.ClearCircularBuffer(buffer);
    // 3,000,000 * 1000 / 96 = 31,250,000 ms; the product, 3,000,000,000, is already above the
    // signed 32-bit maximum.
    put(3'000'000, 0x00403C90);
    EXPECT_EQ(lib.GetNextTime(buffer, nullptr), 31'250'000);
}

TEST_F(Sequencer, TempoChangesRateAndUserTempoOverridesTheSong)
{
    attach();
    // The value is microseconds per quarter note. A whole note has 96 ticks, a quarter 24, and two
    // quarters a second give 48 ticks per second.
    lib.MidiMessage(sequencerCommand(137, 500000), 0);
    auto posted = window.take();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, WM_CHANGETIME);
    EXPECT_EQ(posted[0].lParam, 0);
    EXPECT_EQ(posted[1].message, WM_CHANGEVALUE);
    EXPECT_EQ(posted[1].wParam, 256u);
    EXPECT_EQ(posted[1].lParam, 500000);
    put(48, 0x00403C90);
    EXPECT_EQ(lib.GetNextTime(buffer, nullptr), 1000); // 48 ticks per second

    // Time -1 marks the tempo as the user's: it applies silently and holds until command 152 lifts
    // it. The buffered record keeps its tick, 48, and only its conversion changes: 96 ticks per
    // second now make it 500 ms.
    lib.MidiMessage(sequencerCommand(137, 250000), -1); // the user's tempo, now
    EXPECT_TRUE(window.take().empty());
    EXPECT_EQ(lib.GetNextTime(buffer, nullptr), 500);
    lib.MidiMessage(sequencerCommand(137, 1000000), 0); // the song's tempo is ignored meanwhile
    EXPECT_TRUE(window.take().empty());
    EXPECT_EQ(lib.GetNextTime(buffer, nullptr), 500);
    lib.MidiMessage(sequencerCommand(152, 0), 0);
    lib.MidiMessage(sequencerCommand(137, 1000000), 0);
    EXPECT_EQ(window.take().size(), 2u);
    EXPECT_EQ(lib.GetNextTime(buffer, nullptr), 2000);
}

TEST_F(Sequencer, RefusesWordsThatWouldDivideByZero)
{
    attach();
    // The metre is beats in bits 16 and up, then the beat unit as a power of two: 4/4 is 4 and 2,
    // 3/8 is 3 and 3.
    lib.MidiMessage(sequencerCommand(147, 0u << 16 | 2u << 8), 0); // no beats per bar
    lib.MidiMessage(sequencerCommand(135, 0), 0);                  // no ticks per second
    lib.MidiMessage(sequencerCommand(137, 4), 0);                  // rate beyond 16 bits
    EXPECT_TRUE(window.take().empty());
    // The initial 96 ticks per second still hold, so none of the refused words left a partial
    // change.
    put(96, 0x00403C90);
    EXPECT_EQ(lib.GetNextTime(buffer, nullptr), 1000);
}

TEST_F(Sequencer, MetronomeClicksBarsAndBeatsOfTheMetre)
{
    attach(kTimerAccentClicks | kTimerBeatClicks);
    lib.MidiMessage(sequencerCommand(147, 3u << 16 | 3u << 8), 0); // 3/8: 36 ticks per bar, 375 ms
    const auto posted = only(window.take(), WM_CHANGEVALUE);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, 512u);
    EXPECT_EQ(posted[0].lParam, 0x030300);

    const DWORD accent = 0x99 | 42u << 8 | 120u << 16, normal = 0x99 | 42u << 8 | 90u << 16;
    std::map<int, DWORD> clicks;
    // An eighth is 96 / 8 = 12 ticks or 125 ms. The first pass, at 1 ms, clicks at once, and the
    // rest follow every 125 ms with an accent every third click.
    for (int ms = 1; ms <= 800; ++ms) {
        const size_t before = CustomDevice::sent().size();
        passAt(ms);
        for (size_t i = before; i < CustomDevice::sent().size(); ++i) {
            const DWORD m = CustomDevice::sent()[i];
            if ((m & 0xF0) == 0x90)
                clicks[ms] = m;
            else
                EXPECT_EQ(m & 0xFFFF, 0x2A89u) << ms; // only the previous click's note-off
        }
    }
    const std::map<int, DWORD> expected = {{1, accent},   {126, normal}, {251, normal}, {376, accent},
                                           {501, normal}, {626, normal}, {751, accent}};
    EXPECT_EQ(clicks, expected);
}

TEST_F(Sequencer, PlayedNotesAreTransposedScaledAndFiltered)
{
    attach();
    lib.MidiMessage(sequencerCommand(133, 1u << 16 | 50), 0);    // velocity percent 50 on port 1
    // Port and channel share one number, port * 16 + channel, so 16 is port 1 channel 0 and 17 is
    // port 1 channel 1.
    lib.MidiMessage(sequencerCommand(130, 16u << 12 | 2), 0);    // port 1 channel 0: up two semitones
    lib.MidiMessage(sequencerCommand(129, 17u << 12 | 0x01), 0); // port 1 channel 1: no program changes
    put(0, kPortOne | 0x00643C90);                      // note 60 -> 62, velocity 100 -> 50
    put(0, kPortOne | 0x00640090);                      // note 0 is never sent
    put(0, kPortOne);                                   // an empty word is never sent
    put(0, kPortOne | 0x00647E90);                      // 126 + 2 lies beyond the keyboard
    put(0, kPortOne | 0x000005C1);                      // filtered
    put(0, kPortOne | 0x000007C0);                      // passes
    put(0, 40u << 24 | 0x00643C90);                     // beyond the port table
    put(0, sequencerCommand(148, 0));                   // a command without effect
    lib.GoToTime(0, window.hwnd(), buffer, 0);
    EXPECT_EQ(CustomDevice::sent(), (std::vector<DWORD>{0x00323E90, 0x000007C0}));
    // Eight records were put and all eight are reported as taken, though only two reached the
    // device: being taken does not depend on being sent.
    EXPECT_EQ(only(window.take(), WM_TAKENEVENT).size(), 8u);
}

TEST_F(Sequencer, VolumeThatTheDeviceRefusesScalesVelocities)
{
    attach();
    // The device answers MMSYSERR_NOTSUPPORTED to volume changes, so the level has to show in the
    // notes: velocity 100 (0x64) arrives as 50 (0x32), the ratio of 0x4000 to 0x8000.
    lib.MidiMessage(sequencerCommand(131, 1u << 16 | 0x8000), 0);
    lib.MidiMessage(sequencerCommand(132, 1u << 16 | 0x4000), 0);
    put(0, kPortOne | 0x00643C90);
    lib.GoToTime(0, window.hwnd(), buffer, 0);
    EXPECT_EQ(CustomDevice::sent(), (std::vector<DWORD>{0x00323C90}));

    // An immediate message for a port beyond the table goes to every open port, unchanged.
    CustomDevice::sent().clear();
    lib.MidiMessage(40u << 24 | 0x00643C90, 0);
    EXPECT_EQ(CustomDevice::sent(), (std::vector<DWORD>{0x00643C90}));
}

TEST_F(Sequencer, ClosingAPortSilencesItsHeldNotes)
{
    attach();
    put(0, kPortOne | 0x00643C90);
    put(0, kPortOne | 0x00643D90);
    lib.GoToTime(0, window.hwnd(), buffer, 0);
    CustomDevice::sent().clear();
    lib.DisableSound();
    // Order matters here: controller 0x40, the sustain pedal, is released first so that the
    // note-offs for 60 and 61 take effect, then come all sound off (0x78) and all notes off
    // (0x7B). Channels without held notes get just the three controllers.
    std::vector<DWORD> expected = {0x000040B0, 0x00003C80, 0x00003D80, 0x000078B0, 0x00007BB0};
    for (DWORD channel = 1; channel < 16; ++channel) {
        for (DWORD controller : {0x40u, 0x78u, 0x7Bu})
            expected.push_back((0xB0 + channel) | controller << 8);
    }
    EXPECT_EQ(CustomDevice::sent(), expected);
    EXPECT_EQ(CustomDevice::resets(), 1);
}

TEST_F(Sequencer, RebaseMarkerRunsAtOnceAndEndOfDataIsPostedOnce)
{
    attach();
    put(96, kTimerRebaseMarker, 5);
    put(192, kPortOne | 0x00403C90, 6);
    // The marker is due at tick 96, or 1000 ms, yet a pass at 1 ms already consumes it. It sends
    // nothing, posts no taken message, and leaves the next record at 192 / 96 = 2 s.
    passAt(1);
    EXPECT_TRUE(CustomDevice::sent().empty());
    EXPECT_EQ(lib.GetNextTime(buffer, nullptr), 2000);
    EXPECT_TRUE(only(window.take(), WM_TAKENEVENT).empty());
    passAt(1999);
    EXPECT_TRUE(CustomDevice::sent().empty());
    passAt(2000);
    EXPECT_EQ(CustomDevice::sent(), (std::vector<DWORD>{0x00403C90}));
    // These nine passes find the buffer empty, and repeated passes must not repeat the end-of-data
    // message.
    for (int ms = 2001; ms < 2010; ++ms)
        passAt(ms);
    const auto posted = window.take();
    const auto taken = only(posted, WM_TAKENEVENT);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].wParam, 192u);
    EXPECT_EQ(taken[0].lParam, 6);
    EXPECT_EQ(only(posted, WM_ENDOFDATA).size(), 1u);
}

TEST_F(Sequencer, SpeedRatioScalesTheCurrentTempo)
{
    attach();
    lib.MidiMessage(sequencerCommand(137, 500000), 0);
    // Drops the two messages of the tempo command, leaving only the ratio's own to be counted
    // below.
    window.take();
    // The time per beat is multiplied by the low part and divided by the part from bit 12: 500000
    // * 1 / 2 = 250000.
    lib.MidiMessage(sequencerCommand(157, 2u << 12 | 1u), 0); // half the time per beat: twice as fast
    const auto value = only(window.take(), WM_CHANGEVALUE);
    ASSERT_EQ(value.size(), 1u);
    EXPECT_EQ(value[0].lParam, 250000);
    put(48, 0x00403C90);
    EXPECT_EQ(lib.GetNextTime(buffer, nullptr), 500);
}

TEST_F(Sequencer, MovingAChannelSilencesItAndRewritesBufferedEvents)
{
    attach();
    put(0, kPortOne | 0x00643C90);
    lib.GoToTime(0, window.hwnd(), buffer, 0);
    put(0, kPortOne | 0x00003C80);
    put(0, kPortOne | 0x00643D91);   // another channel stays
    // The top byte is 0x81, whose low seven bits are 1, and the low nibble is 0. A rewrite that
    // ignored the command bit would take this for a port 1 channel 0 event and corrupt it.
    put(0, sequencerCommand(129, 17u << 12)); // its bits look like port 1 channel 0
    CustomDevice::sent().clear();
    lib.MidiMessage(sequencerCommand(156, 16u << 12 | 18u), 0); // port 1 channel 0 -> port 1 channel 2
    const std::vector<DWORD> silence = {0x000040B0, 0x00003C80, 0x000078B0, 0x00007BB0};
    EXPECT_EQ(CustomDevice::sent(), silence);
    TimerEventRecord last{};
    ASSERT_NE(lib.GetLastPutEvent(buffer, &last), nullptr);
    EXPECT_EQ(last.forwardWord, sequencerCommand(129, 17u << 12)); // command words keep their parameters
    CustomDevice::sent().clear();
    lib.GoToTime(0, window.hwnd(), buffer, 0);
    // The waiting note-off now ends in 2 instead of 0, following its channel to the new place,
    // while the channel 1 note is untouched.
    EXPECT_EQ(CustomDevice::sent(), (std::vector<DWORD>{0x00003C82, 0x00643D91}));
}

} // namespace
} // namespace vl::test
