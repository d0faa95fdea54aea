#include "platform/wave/AlsaPcmSink.h"

#include "platform/midi/MidiIn.h"
#include "platform/midi/MidiOut.h"
#include "platform/wave/WaveOut.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

// ALSA's own "null" device takes audio without a sound card, so the card path runs here too.
TEST(AlsaPcmSink, WritesInterruptsDropsAndFinishesOnTheNullDevice)
{
    auto sink = vl::AlsaPcmSink::open("null", vl::PcmFormat{2, 44100, 16}, 50000);
    if (!sink)
        GTEST_SKIP() << "ALSA has no null device here";
    std::vector<BYTE> second(44100 * 4);
    EXPECT_TRUE(sink->paced());
    EXPECT_TRUE(sink->write(second.data(), second.size()));
    EXPECT_LE(sink->framesPlayed(), 44100u);
    sink->interrupt();
    EXPECT_FALSE(sink->write(second.data(), second.size()));
    sink->drop();
    EXPECT_TRUE(sink->write(second.data(), 4410 * 4));
    EXPECT_TRUE(sink->finish());
}

// Without sound cards the ALSA devices are simply absent, and ALSA prints nothing about it.
TEST(AlsaPcmSink, MissingDevicesFailQuietly)
{
    vl::test::TempDir dir;
    const std::string errors = dir.file("stderr.txt");
    std::fflush(stderr);
    const int saved = ::dup(2);
    FILE* capture = std::fopen(errors.c_str(), "w");
    ASSERT_TRUE(capture);
    ::dup2(::fileno(capture), 2);

    bool busy = true;
    auto sink = vl::AlsaPcmSink::open("hw:31,0", vl::PcmFormat{}, 50000, &busy);
    const UINT outputs = midiOutGetNumDevs();
    const UINT inputs = midiInGetNumDevs();
    const UINT waves = waveOutGetNumDevs();

    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(capture);
    EXPECT_EQ(sink, nullptr);
    EXPECT_FALSE(busy);
    EXPECT_GE(outputs, 0u);
    EXPECT_GE(inputs, 0u);
    EXPECT_GE(waves, 1u); // the WAV-file device is always there
    EXPECT_EQ(vl::test::readFile(errors), "");
}

} // namespace
