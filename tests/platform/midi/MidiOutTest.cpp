/*
 * Drives the midiOut calls against a device that writes what it is sent to a log file, then checks
 * that file. The fixture first names the file in an environment variable and then looks the device
 * up by name. A test opens the device, sends, closes it, and reads the lines back through `log()`.
 * Messages are packed with the first MIDI byte lowest, so a value whose low byte is below 0x80
 * depends on the status of an earlier message.
 */
#include "platform/midi/MidiOut.h"

#include "platform/midi/MidiIn.h"
#include "platform/midi/MidiLog.h"
#include "platform/thread/Clock.h"
#include "platform/thread/Thread.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Returns the index of the device with this name, or the device count if there is none. The count
// is never a valid index, so callers test for failure with `index < midiOutGetNumDevs()`.
UINT findOutput(const char* name)
{
    const UINT n = midiOutGetNumDevs();
    for (UINT i = 0; i < n; ++i) {
        MIDIOUTCAPSA caps{};
        if (midiOutGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR &&
            std::strcmp(caps.szPname, name) == 0)
            return i;
    }
    return n;
}

// Global because the driver callback is a plain function and cannot reach the fixture. A test that
// uses it must clear it before its open, or messages from an earlier run would be counted.
std::vector<UINT> g_outMessages;
void onOut(HMIDIOUT, UINT message, DWORD_PTR instance, DWORD_PTR, DWORD_PTR)
{
    EXPECT_EQ(instance, 77u);
    g_outMessages.push_back(message);
}

class MidiOutLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("VELMORA_MIDI_OUT_LOG", m_path.c_str(), 1);
        m_device = findOutput("Velmora MIDI log");
        ASSERT_LT(m_device, midiOutGetNumDevs());
    }
    void TearDown() override
    {
        unsetenv("VELMORA_MIDI_OUT_LOG");
        midiOutGetNumDevs();
    }

    // Read only after the device is closed. The checks here do not stop the test, so a failed read
    // may still return a short list: assert its size before indexing.
    std::vector<vl::MidiLogLine> log()
    {
        std::vector<vl::MidiLogLine> lines;
        size_t skipped = 0;
        EXPECT_TRUE(vl::readMidiLog(m_path, lines, &skipped));
        EXPECT_EQ(skipped, 0u);
        return lines;
    }

    // Must stay declared before `m_path`, whose initializer calls it; members are initialized in
    // declaration order.
    vl::test::TempDir m_dir;
    std::string m_path = m_dir.file("out.log");
    UINT m_device = 0;
};

TEST_F(MidiOutLog, KeepsOrderBytesAndTimeStamps)
{
    g_outMessages.clear();
    HMIDIOUT out = nullptr;
    // The log's times count from the open, on the same clock as these: each gap in the log lies within
    // the times this thread saw around the sends, however busy the machine is.
    const ULONGLONG beforeOpen = vl::monotonicNanoseconds();
    ASSERT_EQ(midiOutOpen(&out, m_device, reinterpret_cast<DWORD_PTR>(onOut), 77, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    const DWORD sent[] = {
        0x00643C90, // note on
        0x00004A45, // running status: another note on, data bytes only
        0x000005C1, // program change, one data byte
        0x000000F8, // clock: real time, keeps the running status
        0x00003C40, // running status still note on
        0x007F07B0, // controller
    };
    ULONGLONG beforePause = 0, afterPause = 0;
    for (size_t i = 0; i < std::size(sent); ++i) {
        ASSERT_EQ(midiOutShortMsg(out, sent[i]), MMSYSERR_NOERROR) << i;
        if (i == 2) {
            beforePause = vl::monotonicNanoseconds();
            Sleep(60);
            afterPause = vl::monotonicNanoseconds();
        }
    }
    const ULONGLONG afterLast = vl::monotonicNanoseconds();
    ASSERT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    // The callback hears of the open and the close alone; the six short messages between them
    // cause no calls.
    EXPECT_EQ(g_outMessages, (std::vector<UINT>{MOM_OPEN, MOM_CLOSE}));

    // Running status is written out in full: 0x00004A45 becomes 90 45 4A. The clock byte leaves
    // the program change's status in force, so 0x00003C40 becomes C1 40; that status takes one
    // data byte and 0x3C is dropped.
    const std::vector<std::vector<BYTE>> expected = {
        {0x90, 0x3C, 0x64}, {0x90, 0x45, 0x4A}, {0xC1, 0x05}, {0xF8}, {0xC1, 0x40}, {0xB0, 0x07, 0x7F}};
    const auto lines = log();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(std::vector<BYTE>(lines[i].bytes, lines[i].bytes + lines[i].length), expected[i]) << i;
        if (i > 0) {
            EXPECT_GE(lines[i].timeUs, lines[i - 1].timeUs);
        }
    }
    // The pause shows between the third and the fourth message, and nowhere else (a difference of two
    // times cut to whole microseconds may gain one).
    EXPECT_GE(lines[3].timeUs - lines[2].timeUs, 60000u);
    // Times of 1.9 and 3.0 µs are logged as 1 and 3, a gap of 2, while the true gap of 1.1 cuts to
    // 1. The added 1 covers this.
    EXPECT_LE(lines[3].timeUs - lines[2].timeUs, (afterLast - beforeOpen) / 1000 + 1);
    // No extra microsecond here: a single time is cut, not a difference, and the log starts
    // counting no earlier than `beforeOpen`.
    EXPECT_LE(lines[2].timeUs, (beforePause - beforeOpen) / 1000);
    EXPECT_LE(lines[5].timeUs - lines[3].timeUs, (afterLast - afterPause) / 1000 + 1);
}

TEST_F(MidiOutLog, ResetSilencesEveryChannel)
{
    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, m_device, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutReset(out), MMSYSERR_NOERROR);
    // The reset itself sends controller messages with a status byte. If that status stayed in
    // force, the lone data byte 0x40 would be accepted and logged as a further line.
    EXPECT_EQ(midiOutShortMsg(out, 0x00000040), MMSYSERR_INVALPARAM); // reset ends the running status
    ASSERT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    const auto lines = log();
    ASSERT_EQ(lines.size(), 32u);
    for (BYTE channel = 0; channel < 16; ++channel) {
        EXPECT_EQ(lines[channel * 2u].bytes[0], 0xB0 | channel);
        EXPECT_EQ(lines[channel * 2u].bytes[1], 64);
        EXPECT_EQ(lines[channel * 2u + 1].bytes[1], 123);
    }
}

TEST_F(MidiOutLog, AnswersBadRequestsWithTheirCodes)
{
    const UINT count = midiOutGetNumDevs();
    HMIDIOUT out = nullptr;
    // Valid indices end at `count - 1`, so `count` is the first bad one.
    EXPECT_EQ(midiOutOpen(&out, count, 0, 0, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(midiOutOpen(&out, count + 1000, 0, 0, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(midiOutOpen(nullptr, m_device, 0, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(midiOutOpen(&out, m_device, 0, 0, 0x00010000), MMSYSERR_INVALFLAG);
    MIDIOUTCAPSA caps{};
    EXPECT_EQ(midiOutGetDevCapsA(count, &caps, sizeof caps), MMSYSERR_BADDEVICEID);

    ASSERT_EQ(midiOutOpen(&out, m_device, 0, 0, 0), MMSYSERR_NOERROR);
    HMIDIOUT second = nullptr;
    // The log device admits one open at a time, unlike the synthesizer, which can be opened twice.
    EXPECT_EQ(midiOutOpen(&second, m_device, 0, 0, 0), MMSYSERR_ALLOCATED);
    // An open handle is accepted in place of a device index.
    ASSERT_EQ(midiOutGetDevCapsA(reinterpret_cast<UINT_PTR>(out), &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Velmora MIDI log");
    EXPECT_EQ(caps.wTechnology, MOD_MIDIPORT);
    EXPECT_EQ(caps.wChannelMask, 0xFFFF);

    DWORD volume = 0;
    EXPECT_EQ(midiOutGetVolume(out, &volume), MMSYSERR_NOTSUPPORTED);
    EXPECT_EQ(midiOutSetVolume(out, 0x80008000), MMSYSERR_NOTSUPPORTED);
    EXPECT_EQ(midiOutShortMsg(out, 0x000000F0), MMSYSERR_INVALPARAM); // system exclusive
    EXPECT_EQ(midiOutShortMsg(out, 0x00003C00), MMSYSERR_INVALPARAM); // no running status yet
    ASSERT_EQ(midiOutClose(out), MMSYSERR_NOERROR);

    // `out` keeps its old value after the close, so these calls check that a stale handle is
    // recognized and refused.
    for (MMRESULT r :
         {midiOutShortMsg(out, 0x00643C90), midiOutReset(out), midiOutClose(out), midiOutSetVolume(out, 0),
          midiOutGetDevCapsA(reinterpret_cast<UINT_PTR>(out), &caps, sizeof caps)})
        EXPECT_EQ(r, MMSYSERR_INVALHANDLE);
    // Both messages sent while the device was open were refused, and the later one came after the
    // close, so nothing may have been logged.
    EXPECT_EQ(log().size(), 0u);

    HMIDIIN in = nullptr;
    EXPECT_EQ(midiInOpen(&in, midiInGetNumDevs(), 0, 0, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(midiInStart(in), MMSYSERR_INVALHANDLE);
}

} // namespace
