// A melody sent through the timing library to the native sound device, rendered by an installed synthesizer
// plug-in into a WAV file.

#include "playback/TimerLibrary.h"
#include "playback/native/NativeSoundsPlayer.h"
#include "tests/playback/native/NativeSoundTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using vl::test::NativeSoundFixture;

constexpr const char* kSynthPlugin = "/usr/lib/vst/Kars-vst.so";

struct Wave
{
    unsigned rate = 0, channels = 0, bits = 0;
    std::vector<std::int16_t> samples;
    double seconds() const { return rate && channels ? double(samples.size()) / channels / rate : 0; }
};

Wave readWave(const std::string& path)
{
    Wave w;
    const std::string bytes = vl::test::readFile(path);
    if (bytes.size() < 44)
        return w;
    auto u = [&](size_t at) { return unsigned(std::uint8_t(bytes[at])); };
    w.channels = u(22) | u(23) << 8;
    w.rate = u(24) | u(25) << 8 | u(26) << 16 | u(27) << 24;
    w.bits = u(34) | u(35) << 8;
    w.samples.resize((bytes.size() - 44) / 2);
    std::memcpy(w.samples.data(), bytes.data() + 44, w.samples.size() * 2);
    return w;
}

// Largest absolute sample over [from, to) seconds, full scale 1.
double peak(const Wave& w, double from, double to)
{
    const size_t a = size_t(std::max(from, 0.0) * w.rate) * w.channels;
    const size_t b = std::min(size_t(std::max(to, 0.0) * w.rate) * w.channels, w.samples.size());
    int most = 0;
    for (size_t i = a; i < b; ++i)
        most = std::max(most, std::abs(int(w.samples[i])));
    return most / 32768.0;
}

// The first time at or after `from` where the sound rises above `level`, in steps of one ms; -1 if never.
double onsetAfter(const Wave& w, double from, double level)
{
    for (double at = from; at < w.seconds(); at += 0.001)
        if (peak(w, at, at + 0.001) > level)
            return at;
    return -1;
}

using NativeSoundEndToEnd = NativeSoundFixture;

TEST_F(NativeSoundEndToEnd, AMelodyThroughTheTimingLibraryIsRenderedByTheSynthesizerPlugIn)
{
    struct stat st
    {
    };
    if (::stat(kSynthPlugin, &st) != 0)
        GTEST_SKIP() << kSynthPlugin << " is missing: install dpf-plugins-vst (tools/install-deps)";
    setChain(std::string(kSynthPlugin) + "\n");
    ASSERT_TRUE(CTimerLibrary::Load(nullptr));
    ASSERT_GE(CTimerLibrary::MidiOutGetNumDevs(), 1u);
    MIDIOUTCAPSA caps{};
    ASSERT_EQ(CTimerLibrary::MidiOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "VST plugins");

    // Port 1 is output device 0, the native sound player.
    CTimerLibrary::EnableSound(1u << 1);
    const auto opened = std::chrono::steady_clock::now();
    ASSERT_NE(CNativeSoundsPlayer::GetCurrentPlayer(), nullptr);
    auto sinceOpen = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
    };
    // Four notes 400 ms apart, each 250 ms long, the first 500 ms after the device opened.
    const int keys[] = {60, 64, 67, 72};
    std::vector<double> noteOns;
    for (int i = 0; i < 4; ++i) {
        const double on = 0.5 + 0.4 * i;
        while (sinceOpen() < on)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        noteOns.push_back(sinceOpen());
        CTimerLibrary::MidiMessage(DWORD(0x90 | keys[i] << 8 | 100 << 16 | 1 << 24), 0);
        while (sinceOpen() < on + 0.25)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        CTimerLibrary::MidiMessage(DWORD(0x80 | keys[i] << 8 | 1 << 24), 0);
    }
    while (sinceOpen() < 2.6)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double run = sinceOpen();
    const CPlayerEngine::Stats stats = CNativeSoundsPlayer::GetCurrentPlayer()->GetEngine().GetStats();
    CTimerLibrary::Unload(); // closes the port: the player goes, the file is finished
    EXPECT_EQ(CNativeSoundsPlayer::GetCurrentPlayer(), nullptr);

    const Wave w = readWave(wavePath);
    ASSERT_EQ(w.rate, 44100u);
    ASSERT_EQ(w.channels, 2u);
    ASSERT_EQ(w.bits, 16u);
    // About as long as the run: the blocks the timer signalled, less any it had to drop.
    EXPECT_NEAR(w.seconds(), run, 0.25 + 0.02 * double(stats.droppedSignals))
        << stats.droppedSignals << " dropped";
    EXPECT_LT(peak(w, 0, noteOns[0] - 0.05), 0.001) << "sound before the first note";
    EXPECT_GT(peak(w, 0, w.seconds()), 0.05) << "the file is silent";
    // Each note starts within a block of its note-on (the file starts with the first block, up to a block
    // after the device opened), and a block more for each block dropped.
    const double slack = 0.025 + 0.02 * double(stats.droppedSignals);
    for (size_t i = 0; i < noteOns.size(); ++i) {
        const double onset = onsetAfter(w, noteOns[i] - 0.1, 0.02);
        EXPECT_NEAR(onset, noteOns[i], slack) << "note " << i << ", " << stats.droppedSignals << " dropped";
    }
}

} // namespace
