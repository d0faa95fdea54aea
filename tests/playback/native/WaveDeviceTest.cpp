/*
 * Checks the wave output that turns float blocks into 16-bit stereo sound through a fixed set of
 * ten buffers. WriteBlock fills free buffers and queues them, and OnDone makes a buffer free again
 * when the device has finished with it. What was played ends up in a wave file, so several tests
 * wait for the buffers, close the device and then compare the file's bytes.
 */
#include "playback/native/VstOutWaveDevice.h"
#include "tests/playback/native/NativeSoundTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

using vl::test::NativeSoundFixture;

WAVEFORMATEX cdFormat()
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    // Two channels of two bytes make 4 bytes a frame, so these derived fields have to change
    // together with channels or sample width.
    f.nAvgBytesPerSec = 44100 * 4;
    f.nBlockAlign = 4;
    f.wBitsPerSample = 16;
    return f;
}

// Records the length of every buffer it prepares and, while holding, keeps finished buffers in use.
class RecordingWaveDevice : public CVstOutWaveDevice
{
public:
    bool PrepareHeader(WAVEHDR* buffer) override
    {
        prepared.push_back(buffer->dwBufferLength);
        return CVstOutWaveDevice::PrepareHeader(buffer);
    }
    // Leaving out the base call keeps the buffer counted as in use, as if the device had never
    // finished it.
    void OnDone(WAVEHDR* buffer) override
    {
        if (!hold)
            CVstOutWaveDevice::OnDone(buffer);
    }
    std::vector<DWORD> prepared;
    // Set before Open, so that no callback reads it while it changes.
    bool hold = false;
};

using WaveDevice = NativeSoundFixture;

TEST(WaveDevicePcm, SamplesClampToTheSixteenBitRangeAndNanIsSilence)
{
    // NaN needs its own case: each ordered comparison with it is false, so a plain clamp can let
    // it through, and converting it to an integer is undefined.
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float sample;
        int pcm;
    } cases[] = {
        {1.5f, 32767},      {1.0f, 32767}, {0.0f, 0},      {-1.0f, -32768}, {-2.0f, -32768},
        {std::nanf(""), 0}, {inf, 32767},  {-inf, -32768}, {0.5f, 16383},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CVstOutWaveDevice::ToPcm16(c.sample), c.pcm) << c.sample;
}

TEST_F(WaveDevice, OpensTenBuffersOfOneBlockAndSplitsALongerBlock)
{
    RecordingWaveDevice device;
    ASSERT_TRUE(device.Open(cdFormat(), WAVE_MAPPER, 0, 0, CALLBACK_FUNCTION));
    EXPECT_EQ(device.GetBufferCount(), 10);
    EXPECT_GE(device.GetId(), 0);
    EXPECT_EQ(device.GetChannels(), 2);
    // Opposite signs tell the channels apart in the file. The 1000 frames are more than one buffer
    // holds, so the write has to be split.
    std::vector<float> left(1000, 0.5f), right(1000, -0.5f);
    const float* channels[2] = {left.data(), right.data()};
    ASSERT_TRUE(device.WriteBlock(channels, 1000));
    // 882 frames, then the 118 left (472 bytes).
    EXPECT_EQ(device.prepared, (std::vector<DWORD>{3528, 472}));
    // Closing resets the device, which drops what it still holds: let it play out first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device.GetBuffersInUse() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(device.Close());
    EXPECT_EQ(device.GetBufferCount(), 0);
    EXPECT_EQ(device.GetFormat(), nullptr);

    const std::string bytes = vl::test::readFile(wavePath);
    ASSERT_EQ(bytes.size(), 44u + 4000u);
    auto sample = [&](size_t frame, int channel) {
        // Skips the 44-byte header, then 4 bytes a frame and 2 a channel. The low byte comes
        // first, and both go through an unsigned type so that a byte above 0x7F does not spread
        // its sign into the other.
        const size_t at = 44 + frame * 4 + size_t(channel) * 2;
        return std::int16_t(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8);
    };
    EXPECT_EQ(sample(0, 0), 16383);
    // The last frame lies in the second buffer, so this shows that the split carries on where the
    // first part ended. The value -16384 beside 16383 reflects a negative range that is one step
    // longer.
    EXPECT_EQ(sample(999, 1), -16384);
}

TEST_F(WaveDevice, TheEleventhBlockFindsNoFreeBufferAndIsDropped)
{
    RecordingWaveDevice device;
    device.hold = true;
    ASSERT_TRUE(device.Open(cdFormat(), WAVE_MAPPER, 0, 0, CALLBACK_FUNCTION));
    std::vector<float> silence(882, 0.0f);
    const float* channels[2] = {silence.data(), silence.data()};
    for (int block = 0; block < 10; ++block)
        EXPECT_TRUE(device.WriteBlock(channels, 882)) << block;
    EXPECT_EQ(device.GetBuffersInUse(), 10);
    // With all ten buffers in use the write returns at once instead of waiting, and prepares no
    // header, so the count stays at 10.
    EXPECT_FALSE(device.WriteBlock(channels, 882));
    EXPECT_EQ(device.prepared.size(), 10u);
    EXPECT_TRUE(device.Close()); // buffers still held are returned by a reset, never freed while queued
    EXPECT_EQ(device.GetBufferCount(), 0);
}

TEST_F(WaveDevice, BuffersTheDeviceFinishedAreWrittenAgain)
{
    RecordingWaveDevice device;
    ASSERT_TRUE(device.Open(cdFormat(), WAVE_MAPPER, 0, 0, CALLBACK_FUNCTION));
    std::vector<float> silence(882, 0.0f);
    const float* channels[2] = {silence.data(), silence.data()};
    for (int round = 0; round < 3; ++round) {
        for (int block = 0; block < 10; ++block)
            ASSERT_TRUE(device.WriteBlock(channels, 882)) << round << " " << block;
        // Each round needs all ten buffers, so it may start only after the last one is returned;
        // otherwise a write could find none free and fail.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (device.GetBuffersInUse() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(device.GetBuffersInUse(), 0);
    }
    EXPECT_TRUE(device.Close());
    // 30 blocks passed through 10 buffers without loss: 30 x 3528 + 44 = 105884 bytes.
    EXPECT_EQ(vl::test::readFile(wavePath).size(), 44u + 30u * 3528u);
}

TEST_F(WaveDevice, OpenWithoutAFunctionCallbackFailsAndStaysClosed)
{
    CVstOutWaveDevice device;
    // The flags lack CALLBACK_FUNCTION. The device hears of finished buffers through that
    // callback, so without it no buffer would become free again.
    EXPECT_FALSE(device.Open(cdFormat(), WAVE_MAPPER, 0, 0, 0));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.GetFormat(), nullptr);
    EXPECT_EQ(device.GetBufferCount(), 0);
    // While closed, the id is -2, which cannot be mistaken for a real device's, as those start at
    // 0.
    EXPECT_EQ(device.GetId(), -2);
    EXPECT_EQ(device.GetManufacturerId(), 0);
    std::vector<float> silence(882, 0.0f);
    const float* channels[2] = {silence.data(), silence.data()};
    EXPECT_FALSE(device.WriteBlock(channels, 882));
}

TEST(WaveDeviceText, ErrorTextsComeFromTheDevice)
{
    CVstOutWaveDevice device;
    CString text;
    EXPECT_TRUE(device.GetErrorText(MMSYSERR_NOMEM, text));
    EXPECT_FALSE(text.IsEmpty());
    // The texts need no open device, but a number without a known error gives false.
    EXPECT_FALSE(device.GetErrorText(9999, text));
}

} // namespace
