// PlaySound on the wave mapper's file device: a WAV file plays asynchronously into the file, a new sound
// or a null one stops it, and files that are not PCM WAVE files play nothing.

#include "platform/wave/PlaySound.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

namespace {

std::string le(std::uint32_t v, int bytes)
{
    std::string out;
    for (int k = 0; k < bytes; ++k)
        out += static_cast<char>((v >> (8 * k)) & 0xFF);
    return out;
}

std::string waveFile(std::uint32_t samples)
{
    const std::string pcm(samples * 2, '\x10');
    return "RIFF" + le(36 + static_cast<std::uint32_t>(pcm.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) +
           le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(16, 2) + "data" +
           le(static_cast<std::uint32_t>(pcm.size()), 4) + pcm;
}

class PlaySoundTest : public ::testing::Test
{
protected:
    void SetUp() override { setenv("VELMORA_WAVE_FILE", out.c_str(), 1); }
    void TearDown() override
    {
        PlaySound(nullptr, nullptr, 0);
        unsetenv("VELMORA_WAVE_FILE");
    }
    std::uintmax_t written() const
    {
        std::error_code e;
        const auto size = std::filesystem::file_size(out, e);
        return e ? 0 : size;
    }
    vl::test::TempDir dir;
    std::string out = dir.file("out.wav");
};

TEST_F(PlaySoundTest, AWaveFilePlaysIntoTheDeviceAndStops)
{
    const std::string sound = dir.file("cue.wav");
    vl::test::writeFile(sound, waveFile(800));
    ASSERT_TRUE(PlaySound(sound.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT));
    for (int k = 0; k < 200 && written() < 44 + 1600; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));
    EXPECT_EQ(written(), 44u + 1600);
    std::filesystem::remove(out);
    // Synchronous: played when the call returns.
    ASSERT_TRUE(PlaySound(sound.c_str(), nullptr, SND_FILENAME | SND_SYNC));
    EXPECT_EQ(written(), 44u + 1600);
}

TEST_F(PlaySoundTest, DamagedOrMissingSoundsPlayNothing)
{
    const std::string bad = dir.file("bad.wav");
    std::string truncated = waveFile(100);
    truncated.resize(60);
    const std::string cases[] = {
        "", "RIFF", "RIFF\x04\0\0\0WAVE", truncated,
        // A data chunk claiming more than the file holds.
        waveFile(10).substr(0, 40) + le(0xFFFFFF00u, 4) + std::string(20, '\0'),
        // No fmt chunk before the data.
        "RIFF" + le(12, 4) + "WAVEdata" + le(4, 4) + "abcd",
    };
    for (const std::string& bytes : cases) {
        vl::test::writeFile(bad, bytes);
        EXPECT_FALSE(PlaySound(bad.c_str(), nullptr, SND_FILENAME | SND_ASYNC)) << bytes.size();
    }
    EXPECT_FALSE(PlaySound(dir.file("none.wav").c_str(), nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_FALSE(PlaySound(reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(65000)), nullptr,
                           SND_RESOURCE | SND_ASYNC));
    EXPECT_EQ(written(), 0u);
}

} // namespace
