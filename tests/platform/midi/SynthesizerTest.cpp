/*
 * Plays notes through the MIDI mapper while the audio goes to a WAV file, then measures that
 * file's length and loudness against the clock. The environment variable naming the file is set
 * before the first open and removed after the last close. Both tests are skipped where no sound
 * font is found. The second checks that two handles opened together act on the same engine.
 */
#include "platform/midi/Synthesizer.h"

#include "platform/midi/MidiOut.h"
#include "platform/thread/Clock.h"
#include "platform/thread/Thread.h"
#include "tests/support/TempDir.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The zero defaults double as the failure result: a file that cannot be parsed fails the test's
// check of the channel count.
struct Wav
{
    unsigned channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

// Copies the bytes as they lie, so it is right on a little-endian machine only. It does not check
// bounds; the caller must have ensured `at + 4` bytes.
uint32_t le32(const std::string& s, size_t at)
{
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

// Expects the plain 44-byte header with the data chunk at offset 36. A file with further chunks
// before the data yields the empty result.
Wav readWav(const std::string& path)
{
    const std::string f = vl::test::readFile(path);
    Wav w;
    if (f.size() < 44 || f.compare(0, 4, "RIFF") != 0 || f.compare(36, 4, "data") != 0)
        return w;
    w.channels = static_cast<unsigned char>(f[22]);
    w.rate = le32(f, 24);
    w.bits = static_cast<unsigned char>(f[34]);
    // The header's size is limited to the bytes really present, so a cut-off file cannot cause a
    // read past its end.
    const uint32_t bytes = std::min<uint32_t>(le32(f, 40), static_cast<uint32_t>(f.size() - 44));
    w.samples.resize(bytes / 2);
    std::memcpy(w.samples.data(), f.data() + 44, w.samples.size() * 2);
    return w;
}

// Root mean square of both channels over [from, to) seconds, full scale 1.
double rms(const Wav& w, double from, double to)
{
    // Cuts to a whole frame before doubling, so the range starts on a left sample: 0.5 s at 44100
    // Hz is frame 22050, sample 44100.
    const size_t a = static_cast<size_t>(from * w.rate) * 2;
    const size_t b = std::min(static_cast<size_t>(to * w.rate) * 2, w.samples.size());
    double sum = 0;
    for (size_t i = a; i < b; ++i)
        sum += double(w.samples[i]) * w.samples[i];
    // A range that is empty or lies past the end counts as silence instead of dividing by zero.
    return b > a ? std::sqrt(sum / double(b - a)) / 32768.0 : 0;
}

TEST(Synthesizer, MapperRendersAMelodyToTheAudioFileInTime)
{
    if (vl::Synthesizer::soundFontPath().empty())
        GTEST_SKIP() << "no General MIDI sound font installed";
    vl::test::TempDir dir;
    const std::string path = dir.file("melody.wav");
    setenv("VELMORA_AUDIO_FILE", path.c_str(), 1);
    midiOutGetNumDevs();

    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, MIDI_MAPPER, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    const DWORD opened = timeGetTime(); // the file starts once the sound font is loaded
    MIDIOUTCAPSA caps{};
    ASSERT_EQ(midiOutGetDevCapsA(reinterpret_cast<UINT_PTR>(out), &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Velmora GM synthesizer");
    EXPECT_EQ(caps.wTechnology, MOD_SWSYNTH);
    EXPECT_TRUE(caps.dwSupport & MIDICAPS_LRVOLUME);
    DWORD volume = 0;
    ASSERT_EQ(midiOutGetVolume(out, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0xFFFFFFFFu);

    // 300 ms of silence, then four notes of 100 ms on a piano, then a reset.
    Sleep(300);
    // Measured, since the sleep may last longer than 300 ms; the loudness windows below are placed
    // from this value.
    const DWORD melodyAt = timeGetTime() - opened;
    midiOutShortMsg(out, 0x000000C0);
    for (BYTE key : {60, 64, 67, 72}) {
        // Key 60 is 0x3C, giving 0x00703C90: note on, key 0x3C, velocity 0x70.
        midiOutShortMsg(out, 0x00700090u | (DWORD(key) << 8));
        Sleep(100);
        midiOutShortMsg(out, 0x00000080u | (DWORD(key) << 8));
    }
    ASSERT_EQ(midiOutReset(out), MMSYSERR_NOERROR);
    Sleep(100);
    ASSERT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    const double seconds = (timeGetTime() - opened) / 1000.0;
    unsetenv("VELMORA_AUDIO_FILE");

    const Wav w = readWav(path);
    ASSERT_EQ(w.channels, 2u);
    ASSERT_EQ(w.rate, 44100u);
    ASSERT_EQ(w.bits, 16u);
    const double length = double(w.samples.size()) / 2 / w.rate;
    // The file follows the clock from open to close; the margins allow for a heavily loaded machine.
    EXPECT_NEAR(length, seconds, 0.6);
    const double start = melodyAt / 1000.0;
    // With the melody at 0.3 s this covers the first 0.1 s, leaving 0.2 s for a difference between
    // the file's start and `opened`.
    EXPECT_LT(rms(w, 0, start - 0.2), 0.001) << "silent before the first note";
    EXPECT_GT(rms(w, start + 0.02, start + 0.4), 0.02) << "the melody sounds";
}

TEST(Synthesizer, OpensShareOneEngineWithItsVolume)
{
    if (vl::Synthesizer::soundFontPath().empty())
        GTEST_SKIP() << "no General MIDI sound font installed";
    vl::test::TempDir dir;
    setenv("VELMORA_AUDIO_FILE", dir.file("shared.wav").c_str(), 1);
    HMIDIOUT a = nullptr, b = nullptr;
    ASSERT_EQ(midiOutOpen(&a, MIDI_MAPPER, 0, 0, 0), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutOpen(&b, MIDI_MAPPER, 0, 0, 0), MMSYSERR_NOERROR);
    // The two halves differ, so an exchange of left and right would show when the value is read
    // through `b`.
    ASSERT_EQ(midiOutSetVolume(a, 0x40008000), MMSYSERR_NOERROR);
    DWORD volume = 0;
    ASSERT_EQ(midiOutGetVolume(b, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0x40008000u);
    EXPECT_EQ(midiOutClose(a), MMSYSERR_NOERROR);
    // Closing one handle must leave the engine running for the other.
    EXPECT_EQ(midiOutShortMsg(b, 0x00643C90), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(b), MMSYSERR_NOERROR);
    unsetenv("VELMORA_AUDIO_FILE");
}

} // namespace
