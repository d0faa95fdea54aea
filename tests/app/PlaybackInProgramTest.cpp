// The program as the user runs it: a score opened in it plays on Play through the timing library it
// loaded at start-up and the mapper (an empty profile), and the synthesizer's sound reaches the audio file.
#include "tests/app/AppFixture.h"
#include "tests/playback/AudioFileSupport.h"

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
