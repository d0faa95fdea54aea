/*
 * Plays text logs through the replay input device, which an environment variable points at a file,
 * and checks the messages its callback gets. The callback appends each call to a record under a
 * mutex while the test thread polls the count with a time limit. A test opens the device, starts
 * it, waits for the expected number of calls and closes it; the open and close messages are
 * counted along with the data.
 */
#include "platform/midi/MidiIn.h"

#include "platform/midi/MidiOut.h"
#include "platform/thread/Clock.h"
#include "platform/thread/Thread.h"
#include "tests/support/TempDir.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Shared by the callback and the test thread. The mutex guards calls, while stopResult is atomic
// because it is polled without the lock.
struct Received
{
    std::mutex mutex;
    std::vector<std::array<DWORD_PTR, 3>> calls; // message, param1, param2
    bool stopInside = false;
    // 0xFFFF stands for "not stopped yet" and is what the waiting test compares against.
    std::atomic<MMRESULT> stopResult{0xFFFF};

    size_t count()
    {
        std::lock_guard lock(mutex);
        return calls.size();
    }
};

void onIn(HMIDIIN device, UINT message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2)
{
    auto* r = reinterpret_cast<Received*>(instance);
    {
        std::lock_guard lock(r->mutex);
        r->calls.push_back({message, p1, p2});
    }
    // The lock is already released here, so nobody waits for the mutex while the stop is under
    // way.
    if (message == MIM_DATA && r->stopInside)
        r->stopResult = midiInStop(device);
}

// Gives up silently after five seconds, so the caller has to check the outcome. The unsigned
// subtraction stays right when the millisecond clock wraps to zero.
void waitFor(const std::function<bool()>& done)
{
    const DWORD start = timeGetTime();
    while (!done() && timeGetTime() - start < 5000)
        Sleep(1);
}

class MidiInReplay : public ::testing::Test
{
protected:
    void SetUp() override { setenv("VELMORA_MIDI_IN_REPLAY", m_path.c_str(), 1); }
    void TearDown() override
    {
        unsetenv("VELMORA_MIDI_IN_REPLAY");
        midiInGetNumDevs();
    }

    // Looks the device up by name, as its index depends on the other ports of the machine. If it
    // is missing, the count is returned, which is one past the last valid index.
    UINT device()
    {
        const UINT n = midiInGetNumDevs();
        for (UINT i = 0; i < n; ++i) {
            MIDIINCAPSA caps{};
            if (midiInGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR &&
                std::strcmp(caps.szPname, "Velmora MIDI replay") == 0)
                return i;
        }
        ADD_FAILURE() << "no replay device";
        return n;
    }

    vl::test::TempDir m_dir;
    // Built from m_dir, which has to be declared before it.
    std::string m_path = m_dir.file("in.log");
    Received m_received;
};

TEST_F(MidiInReplay, DeliversEachMessageAtItsTimeWithItsStamp)
{
    // A line holds a time in microseconds and the bytes in hex. The comment, the line of plain
    // words and the note-on lacking its velocity produce no message, which leaves four.
    vl::test::writeFile(m_path, "# a played phrase\n"
                                "0 90 3C 64\n"
                                "20500 80 3C 00\n"
                                "not a message\n"
                                "40000 C0 05\n"
                                "41000 90 3C\n" // too short: skipped
                                "60000 FE\n");
    HMIDIIN in = nullptr;
    ASSERT_EQ(midiInOpen(&in, device(), reinterpret_cast<DWORD_PTR>(onIn),
                         reinterpret_cast<DWORD_PTR>(&m_received), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    HMIDIIN second = nullptr;
    // An input that is already open cannot be opened a second time.
    EXPECT_EQ(midiInOpen(&second, device(), 0, 0, 0), MMSYSERR_ALLOCATED);
    MIDIINCAPSA caps{};
    ASSERT_EQ(midiInGetDevCapsA(reinterpret_cast<UINT_PTR>(in), &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Velmora MIDI replay");
    Sleep(30);
    EXPECT_EQ(m_received.count(), 1u); // nothing before the start

    const DWORD started = timeGetTime();
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    // Five calls are the open message and the four data messages.
    waitFor([&] { return m_received.count() == 5; });
    const DWORD elapsed = timeGetTime() - started;
    ASSERT_EQ(midiInStop(in), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInClose(in), MMSYSERR_NOERROR);
    EXPECT_EQ(midiInStart(in), MMSYSERR_INVALHANDLE);

    // The status byte is lowest: 90 3C 64 arrives as 0x643C90. Stamps are whole milliseconds since
    // the start, so 20500 microseconds become 20.
    const std::vector<std::array<DWORD_PTR, 3>> expected = {
        {MIM_OPEN, 0, 0},         {MIM_DATA, 0x643C90, 0},  {MIM_DATA, 0x003C80, 20},
        {MIM_DATA, 0x0005C0, 40}, {MIM_DATA, 0x0000FE, 60}, {MIM_CLOSE, 0, 0}};
    EXPECT_EQ(m_received.calls, expected);
    EXPECT_GE(elapsed, 60u); // played in real time, not all at once
}

// Sends notes to the log output device, then uses the file it wrote as the replay input, so both
// sides must agree on the format.
TEST_F(MidiInReplay, ReplaysWhatTheOutputLogRecorded)
{
    const std::string recorded = m_dir.file("recorded.log");
    setenv("VELMORA_MIDI_OUT_LOG", recorded.c_str(), 1);
    const UINT outputs = midiOutGetNumDevs();
    // Starts one past the last index, so the open below fails if no log device is found.
    UINT logDevice = outputs;
    for (UINT i = 0; i < outputs; ++i) {
        MIDIOUTCAPSA caps{};
        midiOutGetDevCapsA(i, &caps, sizeof caps);
        if (std::strcmp(caps.szPname, "Velmora MIDI log") == 0)
            logDevice = i;
    }
    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, logDevice, 0, 0, 0), MMSYSERR_NOERROR);
    const DWORD phrase[] = {0x00403C90, 0x00403E90, 0x00003C80, 0x00003E80};
    for (DWORD m : phrase) {
        midiOutShortMsg(out, m);
        Sleep(5);
    }
    midiOutClose(out);
    unsetenv("VELMORA_MIDI_OUT_LOG");
    midiOutGetNumDevs();

    setenv("VELMORA_MIDI_IN_REPLAY", recorded.c_str(), 1);
    HMIDIIN in = nullptr;
    ASSERT_EQ(midiInOpen(&in, device(), reinterpret_cast<DWORD_PTR>(onIn),
                         reinterpret_cast<DWORD_PTR>(&m_received), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    waitFor([&] { return m_received.count() == 1 + std::size(phrase); });
    midiInClose(in);
    // The close adds one more call to the open message and the four notes. Index 0 is the open
    // message, hence the i + 1 below.
    ASSERT_EQ(m_received.calls.size(), 2 + std::size(phrase));
    for (size_t i = 0; i < std::size(phrase); ++i)
        EXPECT_EQ(m_received.calls[i + 1][1], phrase[i]);
}

TEST_F(MidiInReplay, StopFromInsideTheCallbackEndsDelivery)
{
    vl::test::writeFile(m_path, "0 90 3C 64\n1000 90 3E 64\n2000 90 40 64\n");
    m_received.stopInside = true;
    HMIDIIN in = nullptr;
    ASSERT_EQ(midiInOpen(&in, device(), reinterpret_cast<DWORD_PTR>(onIn),
                         reinterpret_cast<DWORD_PTR>(&m_received), CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    waitFor([&] { return m_received.stopResult != 0xFFFF; });
    // The other two messages are due one and two milliseconds after the first, so 20 are enough
    // for them to show up if the stop had not worked.
    Sleep(20);
    EXPECT_EQ(m_received.stopResult, MMSYSERR_NOERROR);
    EXPECT_EQ(m_received.count(), 2u); // open and the first message
    // Started again, the replay begins anew.
    m_received.stopInside = false;
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    // The two calls so far and the three messages of the whole file make five.
    waitFor([&] { return m_received.count() == 5; });
    ASSERT_EQ(midiInClose(in), MMSYSERR_NOERROR);
    // Index 2 is the first call after the restart and holds the file's first message again, not
    // the second one.
    EXPECT_EQ(m_received.calls[2][1], 0x643C90u);
    EXPECT_EQ(m_received.calls[4][1], 0x644090u);
}

TEST_F(MidiInReplay, AnUnreadableFileFailsTheOpen)
{
    HMIDIIN in = nullptr;
    // The device is listed even though its file was never written; the failure comes at the open,
    // which leaves the handle null.
    EXPECT_EQ(midiInOpen(&in, device(), 0, 0, 0), MMSYSERR_ERROR); // the file does not exist
    EXPECT_EQ(in, nullptr);
}

} // namespace
