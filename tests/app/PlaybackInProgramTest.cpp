// The program as the user runs it: a score opened in it plays on Play through the timing library it
// loaded at start-up and the mapper (an empty profile), and the synthesizer's sound reaches the audio file.
#include "tests/app/AppFixture.h"

#include "host/SoundHost.h"
#include "midi/Midi.h"
#include "platform/midi/Synthesizer.h"
#include "playback/TimerLibrary.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace vl::test;

namespace {

class PlaybackInProgram : public AppFixture
{
};

// The loudest 50 ms of a 16-bit WAV file as root mean square, full scale 1.
double loudest(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    if (bytes.size() < 44)
        return 0;
    std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    const size_t window = 4410;
    double best = 0;
    for (size_t at = 0; at + window <= samples.size(); at += window) {
        double sum = 0;
        for (size_t i = at; i < at + window; ++i)
            sum += double(samples[i]) * samples[i];
        best = std::max(best, std::sqrt(sum / double(window)) / 32768.0);
    }
    return best;
}

} // namespace

TEST_F(PlaybackInProgram, AScoreOpenedInTheProgramSoundsOnPlay)
{
    if (vl::Synthesizer::soundFontPath().empty())
        GTEST_SKIP() << "no General MIDI sound font installed";
    const std::string wav = dir.file("program.wav");
    setenv("VELMORA_AUDIO_FILE", wav.c_str(), 1);
    ASSERT_TRUE(start());
    ASSERT_TRUE(CTimerLibrary::IsLoaded());
    // Echo (on by default) holds the synthesizer open from start-up; without it the file covers the play.
    CTimerLibrary::StopEcho();
    const std::string path = dir.file("piano.xml");
    std::filesystem::copy_file(sourceDir() + "/tests/data/musicxml/piano.xml", path);
    auto* doc = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(path.c_str()));
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetMidi(), nullptr);

    // The mini console's Play button sends this command to the active score document.
    doc->OnCmdMsg(CVelmora4Doc::kCommandPlayPause, CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(doc->GetMidi()->IsPlaying());
    EXPECT_TRUE(spinUntil([&] { return !doc->GetMidi()->IsPlaying(); }, 60000)) << "playback did not end";
    doc->OnCmdMsg(CVelmora4Doc::kCommandRewind, CN_COMMAND, nullptr, nullptr);
    EXPECT_FALSE(doc->GetMidi()->IsPaused());
    doc->OnCloseDocument();
    // Finishing the library closes the synthesizer, which completes the file.
    CTimerLibrary::Unload();
    unsetenv("VELMORA_AUDIO_FILE");
    EXPECT_GT(loudest(wav), 0.02) << "the score was heard";
}

// A change of devices locks the open songs' channels exactly while the native sound engine is the host.
TEST_F(PlaybackInProgram, ADeviceChangeLocksChannelsOnlyUnderTheNativeSoundEngine)
{
    ASSERT_TRUE(start());
    const std::string path = dir.file("piano.xml");
    std::filesystem::copy_file(sourceDir() + "/tests/data/musicxml/piano.xml", path);
    auto* doc = dynamic_cast<CVelmora4Doc*>(app->OpenDocumentFile(path.c_str()));
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetMidi(), nullptr);
    for (const bool native : {true, false}) {
        vl::sound::SetNativeSoundsPlayerCurrent(native);
        RefreshRoutingAfterDeviceChange();
        EXPECT_EQ(doc->GetMidi()->AreChannelsLocked(), native);
    }
    doc->OnCloseDocument();
}
