/*
 * Drives the wave output functions on the device that writes a WAV file, so no sound card is
 * needed and the samples can be compared byte by byte. The fixture names the file in an
 * environment variable, opens the device with a callback and builds the buffers. Headers go
 * through prepare and write, come back through the callback with a done message, and are
 * unprepared there. The callback's records are shared with the test thread, which polls them until
 * the expected number has arrived.
 */
#include "platform/wave/WaveOut.h"

#include "platform/thread/Clock.h"
#include "platform/thread/Thread.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What the device reported, in order, with every done header unprepared inside the callback as the
// sound engine does.
struct Events
{
    // Guards the list, because the test polls it while the callback may be adding to it.
    std::mutex mutex;
    std::vector<std::pair<UINT, WAVEHDR*>> seen;
    // How long the callback sleeps after the first finished buffer, where 0 means not at all. Set
    // it before the device is opened.
    DWORD slowFirstDoneMs = 0;

    size_t count(UINT message)
    {
        std::lock_guard lock(mutex);
        size_t n = 0;
        for (const auto& e : seen)
            n += e.first == message;
        return n;
    }
};

// The instance value is the address of the Events object that was given to waveOutOpen, and for a
// done message the first parameter is the finished header.
void onWave(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    auto* events = reinterpret_cast<Events*>(instance);
    auto* header = reinterpret_cast<WAVEHDR*>(param1);
    bool first = false;
    {
        // The lock covers only the recording. If it were held during the sleep below, count()
        // would block and the test could not act while the callback is busy.
        std::lock_guard lock(events->mutex);
        events->seen.emplace_back(message, header);
        // The open message is entry one, so the first finished buffer makes the size two.
        first = message == WOM_DONE && events->seen.size() == 2;
    }
    if (message == WOM_DONE) {
        EXPECT_EQ(waveOutUnprepareHeader(device, header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        if (first && events->slowFirstDoneMs)
            Sleep(events->slowFirstDoneMs);
    }
}

void waitFor(const std::function<bool()>& done)
{
    // Gives up after five seconds without reporting anything, so callers must check the outcome
    // themselves. The unsigned difference stays right even if the millisecond counter wraps.
    const DWORD start = timeGetTime();
    while (!done() && timeGetTime() - start < 5000)
        Sleep(1);
}

WAVEFORMATEX cdFormat()
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.wBitsPerSample = 16;
    // A frame is 2 channels of 2 bytes each, so 4 bytes, and a second takes 44100 times 4, or
    // 176400 bytes.
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = 44100 * 4;
    return f;
}

class WaveOutFile : public ::testing::Test
{
protected:
    void SetUp() override { setenv("VELMORA_WAVE_FILE", m_path.c_str(), 1); }
    void TearDown() override { unsetenv("VELMORA_WAVE_FILE"); }

    HWAVEOUT open()
    {
        HWAVEOUT device = nullptr;
        const WAVEFORMATEX f = cdFormat();
        EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(onWave),
                              reinterpret_cast<DWORD_PTR>(&m_events), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        return device;
    }

    // Buffers of distinct frames; buffer i holds 100 + 37 i frames.
    void makeBuffers(size_t n)
    {
        // Both outer vectors get their full size first, because the headers point into the sample
        // data and the device is given the addresses of the headers. Growing either later could
        // move them.
        m_data.resize(n);
        m_headers.assign(n, WAVEHDR{});
        // The numbering runs on across the buffers, so a lost, repeated or swapped one shows in
        // the file. Six buffers hold 1155 frames or 2310 samples, well within an int16_t.
        int16_t value = 1;
        for (size_t i = 0; i < n; ++i) {
            // Two samples per frame. Buffer 2, for example, has 174 frames, so 348 samples and 696
            // bytes.
            m_data[i].resize((100 + 37 * i) * 2);
            for (auto& s : m_data[i])
                s = value++;
            m_headers[i].lpData = reinterpret_cast<LPSTR>(m_data[i].data());
            m_headers[i].dwBufferLength = static_cast<DWORD>(m_data[i].size() * sizeof(int16_t));
        }
    }

    // Must stay ahead of the path, since members are initialised in the order of their declaration
    // and the path is built from this folder.
    vl::test::TempDir m_dir;
    std::string m_path = m_dir.file("out.wav");
    // The device keeps the address of this object for its callback, so a test closes the device
    // before the fixture goes away.
    Events m_events;
    std::vector<std::vector<int16_t>> m_data;
    std::vector<WAVEHDR> m_headers;
};

TEST_F(WaveOutFile, CallsDoneForEveryHeaderInOrderAndStoresExactlyTheWrittenSamples)
{
    HWAVEOUT device = open();
    ASSERT_NE(device, nullptr);
    makeBuffers(6);
    std::string expected;
    for (auto& h : m_headers) {
        ASSERT_EQ(waveOutPrepareHeader(device, &h, sizeof h), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(device, &h, sizeof h), MMSYSERR_NOERROR);
        expected.append(h.lpData, h.dwBufferLength);
    }
    waitFor([&] { return m_events.count(WOM_DONE) == m_headers.size(); });

    MMTIME position{};
    position.wType = TIME_SAMPLES;
    ASSERT_EQ(waveOutGetPosition(device, &position, sizeof position), MMSYSERR_NOERROR);
    // The position counts frames, so the 4620 bytes of the six buffers give 1155.
    EXPECT_EQ(position.u.sample, expected.size() / 4);
    position.wType = TIME_SMPTE; // not offered: answered in bytes
    ASSERT_EQ(waveOutGetPosition(device, &position, sizeof position), MMSYSERR_NOERROR);
    EXPECT_EQ(position.wType, TIME_BYTES);
    EXPECT_EQ(position.u.cb, expected.size());

    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    // One open message, six finished buffers and one close message make eight entries, so header i
    // is found at index i + 1.
    ASSERT_EQ(m_events.seen.size(), m_headers.size() + 2);
    EXPECT_EQ(m_events.seen.front().first, WOM_OPEN);
    for (size_t i = 0; i < m_headers.size(); ++i) {
        EXPECT_EQ(m_events.seen[i + 1], std::make_pair(WOM_DONE, &m_headers[i]));
        EXPECT_EQ(m_headers[i].dwFlags, WHDR_DONE); // unprepared by the callback
    }
    EXPECT_EQ(m_events.seen.back().first, WOM_CLOSE);

    const std::string file = vl::test::readFile(m_path);
    ASSERT_EQ(file.size(), 44 + expected.size());
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(file.substr(36, 4), "data");
    uint32_t dataBytes = 0;
    // The data size is stored in bytes 40 to 43 of the 44-byte header, just before the samples.
    std::memcpy(&dataBytes, file.data() + 40, 4);
    EXPECT_EQ(dataBytes, expected.size());
    EXPECT_TRUE(file.compare(44, std::string::npos, expected) == 0);
}

TEST_F(WaveOutFile, ResetReturnsQueuedHeadersAsDoneAndRestartsThePosition)
{
    m_events.slowFirstDoneMs = 150; // keeps the device thread in its first callback
    HWAVEOUT device = open();
    ASSERT_NE(device, nullptr);
    makeBuffers(4);
    for (auto& h : m_headers)
        ASSERT_EQ(waveOutPrepareHeader(device, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(device, &m_headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // The count reaches 1 while the callback is still asleep, so the three buffers written next
    // stay queued behind it.
    waitFor([&] { return m_events.count(WOM_DONE) == 1; });
    for (size_t i = 1; i < m_headers.size(); ++i)
        ASSERT_EQ(waveOutWrite(device, &m_headers[i], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Closing is refused while buffers are queued, and the device stays open and usable for the
    // reset.
    EXPECT_EQ(waveOutClose(device), WAVERR_STILLPLAYING);

    ASSERT_EQ(waveOutReset(device), MMSYSERR_NOERROR);
    // Nothing waits here, because the reset must have delivered every done message before it
    // returns.
    EXPECT_EQ(m_events.count(WOM_DONE), m_headers.size());
    for (size_t i = 0; i < m_headers.size(); ++i) {
        EXPECT_EQ(m_events.seen[i + 1], std::make_pair(WOM_DONE, &m_headers[i]));
        EXPECT_TRUE(m_headers[i].dwFlags & WHDR_DONE);
        EXPECT_FALSE(m_headers[i].dwFlags & WHDR_INQUEUE);
    }
    MMTIME position{};
    position.wType = TIME_MS;
    ASSERT_EQ(waveOutGetPosition(device, &position, sizeof position), MMSYSERR_NOERROR);
    EXPECT_EQ(position.u.ms, 0u);
    EXPECT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    // The first buffer had been played; the rest were returned unplayed.
    EXPECT_EQ(vl::test::readFile(m_path).size(), 44 + m_headers[0].dwBufferLength);
}

TEST_F(WaveOutFile, RefusesBadRequestsWithTheirCodes)
{
    const UINT devices = waveOutGetNumDevs();
    // Device numbers run from 0 to devices - 1, and the file device is the last one.
    ASSERT_GE(devices, 1u);
    WAVEOUTCAPSA caps{};
    ASSERT_EQ(waveOutGetDevCapsA(devices - 1, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Velmora WAV file");
    EXPECT_EQ(waveOutGetDevCapsA(devices, &caps, sizeof caps), MMSYSERR_BADDEVICEID);

    const WAVEFORMATEX good = cdFormat();
    WAVEFORMATEX badAlign = good;
    // Two channels of 16 bits need 4 bytes per frame, so 3 contradicts the other fields.
    badAlign.nBlockAlign = 3;
    WAVEFORMATEX floats = good;
    floats.wFormatTag = 3;
    HWAVEOUT device = nullptr;
    EXPECT_EQ(waveOutOpen(&device, devices, &good, 0, 0, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &badAlign, 0, 0, 0), WAVERR_BADFORMAT);
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &floats, 0, 0, 0), WAVERR_BADFORMAT);
    EXPECT_EQ(waveOutOpen(&device, WAVE_MAPPER, &good, 0, 0, 0x00010000), MMSYSERR_INVALFLAG);
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &good, 0, 0, 0), MMSYSERR_INVALPARAM);
    // A query only asks whether the format would be accepted and opens nothing, so it needs no
    // place for a handle.
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &good, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    EXPECT_EQ(device, nullptr);

    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &good, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    HWAVEOUT second = nullptr;
    // The file device can be open only once at a time, also when it is asked for by number and not
    // through the mapper.
    EXPECT_EQ(waveOutOpen(&second, devices - 1, &good, 0, 0, 0), MMSYSERR_ALLOCATED);
    WAVEOUTCAPSA byHandle{};
    // An open handle is accepted in place of a device number and describes the same device.
    ASSERT_EQ(waveOutGetDevCapsA(reinterpret_cast<UINT_PTR>(device), &byHandle, sizeof byHandle),
              MMSYSERR_NOERROR);
    EXPECT_STREQ(byHandle.szPname, caps.szPname);

    UINT id = 99;
    ASSERT_EQ(waveOutGetID(device, &id), MMSYSERR_NOERROR);
    EXPECT_EQ(id, devices - 1); // the mapper chose the file device
    EXPECT_EQ(waveOutMessage(device, 0x4000, 0, 0), MMSYSERR_NOTSUPPORTED);

    int16_t samples[8] = {};
    WAVEHDR h{};
    h.lpData = reinterpret_cast<LPSTR>(samples);
    h.dwBufferLength = sizeof samples;
    EXPECT_EQ(waveOutWrite(device, &h, sizeof h), WAVERR_UNPREPARED);
    // The size given is smaller than a WAVEHDR, so the header is refused and remains unprepared.
    EXPECT_EQ(waveOutPrepareHeader(device, &h, 8), MMSYSERR_INVALPARAM);
    ASSERT_EQ(waveOutClose(device), MMSYSERR_NOERROR);
    UINT id2 = 0;
    // Every call must recognise the closed handle and return an error code.
    for (MMRESULT r : {waveOutGetID(device, &id2), waveOutMessage(device, 0x4000, 0, 0), waveOutClose(device),
                       waveOutReset(device), waveOutPrepareHeader(device, &h, sizeof h),
                       waveOutWrite(device, &h, sizeof h)})
        EXPECT_EQ(r, MMSYSERR_INVALHANDLE);
}

TEST(WaveOut, ErrorTextsFitTheBufferAndUnknownCodesAreRefused)
{
    char text[MAXERRORLENGTH];
    ASSERT_EQ(waveOutGetErrorTextA(WAVERR_STILLPLAYING, text, sizeof text), MMSYSERR_NOERROR);
    EXPECT_STREQ(text, "The device is still playing.");
    char small[8];
    ASSERT_EQ(waveOutGetErrorTextA(MMSYSERR_NOMEM, small, sizeof small), MMSYSERR_NOERROR);
    // Eight bytes leave room for seven characters and the terminating zero, so the text is cut and
    // the call still succeeds.
    EXPECT_STREQ(small, "Not eno");
    EXPECT_EQ(waveOutGetErrorTextA(12345, text, sizeof text), MMSYSERR_BADERRNUM);
    // The buffer still held the earlier message, so an unknown code must clear it.
    EXPECT_STREQ(text, "");
    EXPECT_EQ(waveOutGetErrorTextA(MMSYSERR_NOMEM, text, 0), MMSYSERR_INVALPARAM);
}

} // namespace
