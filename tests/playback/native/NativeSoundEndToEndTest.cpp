// A melody sent through the timing library to the native sound device, rendered by an installed synthesizer
// plug-in into a WAV file.

#include "playback/TimerLibrary.h"
#include "playback/native/NativeSoundsPlayer.h"
#include "tests/playback/native/NativeSoundTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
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

// The engine's counts just before and just after one message was sent through the timing library.
struct EndToEndSend
{
    CPlayerEngine::Stats before, after;
};

EndToEndSend endToEndSend(const CPlayerEngine& engine, DWORD message)
{
    EndToEndSend sent{engine.GetStats(), {}};
    CTimerLibrary::MidiMessage(message, 0);
    sent.after = engine.GetStats();
    return sent;
}

// Waits until the engine has rendered `blocks` blocks; false when it stops rendering for 5 s.
bool endToEndWaitForBlocks(const CPlayerEngine& engine, std::uint64_t blocks)
{
    std::uint64_t seen = engine.GetStats().rendered;
    auto progressed = std::chrono::steady_clock::now();
    while (seen < blocks) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::uint64_t now = engine.GetStats().rendered;
        if (now != seen)
            progressed = std::chrono::steady_clock::now();
        else if (std::chrono::steady_clock::now() - progressed > std::chrono::seconds(5))
            return false;
        seen = now;
    }
    return true;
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
    ASSERT_NE(CNativeSoundsPlayer::GetCurrentPlayer(), nullptr);
    CPlayerEngine& engine = CNativeSoundsPlayer::GetCurrentPlayer()->GetEngine();
    const double block = double(engine.GetTimer().GetFrames()) / 44100.0;
    // Four notes 20 blocks (400 ms) apart, each 13 blocks long, the first at block 25: counted in blocks
    // the engine rendered, so that a busy machine delays a note in time but not in the file.
    const int keys[] = {60, 64, 67, 72};
    std::vector<EndToEndSend> noteOns;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(endToEndWaitForBlocks(engine, 25u + 20u * unsigned(i))) << "note " << i;
        noteOns.push_back(endToEndSend(engine, DWORD(0x90 | keys[i] << 8 | 100 << 16 | 1 << 24)));
        ASSERT_TRUE(endToEndWaitForBlocks(engine, 38u + 20u * unsigned(i))) << "note " << i;
        endToEndSend(engine, DWORD(0x80 | keys[i] << 8 | 1 << 24));
    }
    ASSERT_TRUE(endToEndWaitForBlocks(engine, 130));
    // Stopped, the timer asks for no more blocks; one asked for before may still come.
    engine.StopTimer();
    const CPlayerEngine::Stats stats = engine.GetStats();
    CTimerLibrary::Unload(); // closes the port: the player goes, the file is finished
    EXPECT_EQ(CNativeSoundsPlayer::GetCurrentPlayer(), nullptr);

    const Wave w = readWave(wavePath);
    ASSERT_EQ(w.rate, 44100u);
    ASSERT_EQ(w.channels, 2u);
    ASSERT_EQ(w.bits, 16u);
    // Every block the engine rendered is in the file, less those the wave output cut, and at most the one
    // the timer asked for before it stopped.
    EXPECT_GE(w.seconds(), double(stats.rendered - stats.droppedWrites) * block - 0.001)
        << stats.droppedWrites << " cut";
    EXPECT_LE(w.seconds(), double(stats.rendered + 1) * block + 0.001);
    EXPECT_GT(peak(w, 0, w.seconds()), 0.05) << "the file is silent";
    // Each note sounds in the first block rendered after it was sent: a block that was rendering or next
    // when the message came, placed in it by its arrival, with the synthesizer's attack after that.
    const auto windowStart = [&](const EndToEndSend& sent) {
        return double(sent.before.rendered - std::min(sent.before.rendered, stats.droppedWrites)) * block;
    };
    const auto windowEnd = [&](const EndToEndSend& sent) {
        return double(sent.after.rendered - sent.before.droppedWrites + 1) * block + 0.01;
    };
    EXPECT_LT(peak(w, 0, windowStart(noteOns[0])), 0.001) << "sound before the first note";
    for (size_t i = 0; i < noteOns.size(); ++i) {
        const double onset = onsetAfter(w, windowStart(noteOns[i]) - 0.1, 0.02);
        EXPECT_GE(onset, windowStart(noteOns[i]) - 0.001) << "note " << i; // onsets are found to the ms
        EXPECT_LE(onset, windowEnd(noteOns[i])) << "note " << i;
    }
}

} // namespace
