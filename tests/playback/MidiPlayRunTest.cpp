#include "playback/MidiPlayRun.h"

#include "midi/MetaEvent.h"
#include "platform/msg/MessageQueue.h"
#include "playback/MidiChannelRouter.h"
#include "playback/MidiPlayback.h"
#include "playback/PlaybackScheduler.h"
#include "tests/playback/PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vl::test;

namespace {

// The playback window over the real library, with a router that selects the mapper; nothing is played
// through a device unless a test starts the timer.
class PlayRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        playback = std::make_unique<CMidiPlayback>();
        ASSERT_TRUE(playback->CreateHidden(nullptr));
        ASSERT_TRUE(CTimerLibrary::Load(playback->GetSafeHwnd()));
    }
    void TearDown() override
    {
        playback.reset();
        CTimerLibrary::Unload();
    }
    std::unique_ptr<CMidiPlayback> playback;
};

TEST_F(PlayRunTest, TheSongMakesItsRunAndARunIsDestroyedExactlyOnce)
{
    // Released while detached: the song's release destroys it.
    auto song = std::make_unique<PlaySong>(1);
    auto* run = dynamic_cast<CMidiPlayRun*>(song->song.GetPlayRun());
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(song->song.GetPlayRun(), run);
    ASSERT_NE(run->GetScheduler(), nullptr);
    song.reset();

    // Released while attached: the window destroys it when it lets go, and messages that arrive after the
    // run left are dropped.
    song = std::make_unique<PlaySong>(1);
    run = dynamic_cast<CMidiPlayRun*>(song->song.GetPlayRun());
    playback->AttachPlayRun(run);
    EXPECT_EQ(playback->GetAttachedRun(), run);
    song.reset();
    EXPECT_EQ(playback->GetAttachedRun(), nullptr);
    for (UINT message : {WM_PERIOD, WM_TAKENEVENT, WM_ENDOFDATA, WM_INPUTEVENT, WM_CHANGEVALUE}) {
        const MSG msg{playback->GetSafeHwnd(), message, 1, 1, 0, {}};
        EXPECT_TRUE(playback->HandleTimerMessage(msg));
    }
    // Messages of other windows are not the window's to take.
    const MSG other{nullptr, WM_PERIOD, 0, 0, 0, {}};
    EXPECT_FALSE(playback->HandleTimerMessage(other));
    const MSG change{playback->GetSafeHwnd(), WM_CHANGETIME, 0, 0, 0, {}};
    EXPECT_FALSE(playback->HandleTimerMessage(change));

    // A window that goes while a song still holds its run leaves the run to the song.
    song = std::make_unique<PlaySong>(1);
    playback->AttachPlayRun(dynamic_cast<CMidiPlayRun*>(song->song.GetPlayRun()));
    playback.reset();
    song.reset();
}

TEST_F(PlayRunTest, PositionsPastTheLastSystemCountBarsWithoutDividingByZero)
{
    PlaySong f(2);
    CMidiPlayRun run(&f.song);
    run.SetLinearOrder(true);
    const struct
    {
        int time, bars;
    } cases[] = {{0, 0}, {3839, 0}, {3840, 1}, {3840 + 1919, 1}, {3840 + 1920, 2}, {3840 + 5 * 1920 + 7, 6}};
    for (const auto& c : cases) {
        run.UpdatePosition(c.time);
        EXPECT_EQ(run.GetBarsBeyondEnd(), c.bars) << c.time;
    }
    // A system of no length: no bar is counted, and nothing divides by its length.
    CMidiSystem* last = f.part->GetLastSystem();
    last->SetTimeSignature(0, 4, 120, 8);
    run.UpdatePosition(100000);
    EXPECT_GE(run.GetBarsBeyondEnd(), 0);
}

TEST_F(PlayRunTest, UserTempoLastsUntilTheSongTempoIsAppliedAgain)
{
    PlaySong f(1);
    f.song.EnsureTempoEvent();
    ASSERT_NE(f.song.GetTempoEvent(), nullptr);
    f.song.GetTempoEvent()->SetMicrosecondsPerQuarter(600000);
    CMidiPlayRun run(&f.song);
    run.ApplySongTempo();
    EXPECT_EQ(run.GetTempo(), 600000u);
    run.SetUserTempo(400000);
    EXPECT_TRUE(run.HasUserTempo());
    run.SetSongTempo(700000);
    EXPECT_EQ(run.GetTempo(), 400000u);
    run.MoveTo(960);
    EXPECT_TRUE(run.HasUserTempo());
    EXPECT_EQ(run.GetTempo(), 400000u);
    EXPECT_EQ(run.GetPosition(), 960);
    run.ApplySongTempo();
    EXPECT_FALSE(run.HasUserTempo());
    EXPECT_EQ(run.GetTempo(), 600000u);
}

TEST_F(PlayRunTest, ALinearRunWithNothingLeftKeepsPlaying)
{
    PlaySong f(1);
    f.note(0, 240, 60);
    CMidiChannelRouter router;
    // A device that does not exist: the run plays into nothing.
    router.SetOutputMask(1u << 30);
    playback->SetRouter(&router);
    CMidiPlayRun* run = dynamic_cast<CMidiPlayRun*>(f.song.GetPlayRun());
    f.song.StartPlaybackLinear();
    ASSERT_TRUE(f.song.IsPlaying());
    EXPECT_TRUE(run->IsLinear());
    run->OnEndOfData();
    run->OnEndOfData();
    EXPECT_TRUE(f.song.IsPlaying());
    // Pausing keeps the place; stopping rewinds.
    run->SetPositionLinear(500);
    f.song.PausePlayback();
    EXPECT_FALSE(f.song.IsPlaying());
    EXPECT_TRUE(f.song.IsPaused());
    f.song.StopPlayback();
    EXPECT_FALSE(f.song.IsPaused());
    EXPECT_EQ(run->GetPosition(), 0);
    playback->SetRouter(nullptr);
}

} // namespace
