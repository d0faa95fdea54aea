// Playback along the score's play order: a closing repeat after the first system plays it twice.

#include "midi/MidiMeasure.h"
#include "midi/TrackEvent.h"
#include "playback/MidiPlayRun.h"
#include "playback/PlaybackScheduler.h"
#include "tests/elements/SpannerFixture.h"
#include "tests/playback/PlaybackTestSupport.h"
#include "tests/playback/RepeatScore.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vl::test;

namespace {

class PlaybackRepeatTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(library.loaded()); }
    TimerLibraryScope library;
};

TEST_F(PlaybackRepeatTest, ScoreAndPlayTimesMapThroughTheRepeat)
{
    RepeatScore score;
    CMidi* song = score.build();
    CMidiPlayRun run(song);
    const struct
    {
        int score, play;
    } toPlay[] = {{0, 0}, {150, 150}, {479, 479}, {480, 960}, {600, 1080}, {1000, 1480}, {-5, 0}};
    for (const auto& c : toPlay)
        EXPECT_EQ(run.MapToPlayTime(0, c.score), c.play) << c.score;
    const struct
    {
        int play, score;
    } toScore[] = {{150, 150}, {630, 150}, {960, 480}, {1080, 600}, {1919, 1439}, {5000, 0}};
    for (const auto& c : toScore)
        EXPECT_EQ(run.MapFromPlayTime(0, c.play), c.score) << c.play;
    EXPECT_EQ(run.EndOfPlayTime(0), 4 * 480);
    run.SetLinearOrder(true);
    EXPECT_EQ(run.MapToPlayTime(0, 600), 600);
    EXPECT_EQ(run.MapFromPlayTime(0, 1080), 1080);
    EXPECT_EQ(run.EndOfPlayTime(0), 3 * 480);
}

TEST_F(PlaybackRepeatTest, TheSecondPassIsShiftedAndNotesSoundingAtTheJumpEndBeforeItsMarker)
{
    RepeatScore score;
    const std::uint32_t line = SpannerFixture::kMiddleLine;
    CStemChunk* a = score.AddStem(score.at(0, 0), 100, line, 0, 3);
    // A half note tied over the repeat barline into the next system: sounding at the jump.
    CStemChunk* b = score.AddStem(score.at(0, 0), 200, line + 2, 0, 3);
    CStemChunk* c = score.AddStem(score.at(0, 1), 100, line + 2, 0, 3);
    score.AddStem(score.at(0, 1), 200, line + 4, 0, 3);
    score.AddTie(SpannerFixture::Head(b), SpannerFixture::Head(c));
    CMidi* song = score.build();
    const int keyA = SpannerFixture::Head(a)->GetMidiPitch(false);
    const int keyB = SpannerFixture::Head(b)->GetMidiPitch(false);
    ASSERT_NE(SpannerFixture::Head(b)->GetMidiNote(), nullptr);
    ASSERT_EQ(SpannerFixture::Head(b)->GetMidiNote()->GetTieNext(), SpannerFixture::Head(c)->GetMidiNote());

    CMidiPlayRun run(song);
    CPlaybackScheduler* scheduler = run.EnsureScheduler();
    scheduler->Prepare();
    // Notes and markers only: each pass of a system also sends its instrument's program.
    std::vector<std::string> heard;
    for (const std::string& r : describe(pendingRecords(scheduler->GetPlayBuffer())))
        if (r.find(":on") != std::string::npos || r.find(":off") != std::string::npos ||
            r.find(":marker") != std::string::npos)
            heard.push_back(r);
    const std::string A = std::to_string(keyA) + " p0 c0", B = std::to_string(keyB) + " p0 c0";
    heard.resize(std::min<size_t>(heard.size(), 9));
    EXPECT_EQ(heard, (std::vector<std::string>{"0:on" + A, "240:off" + A, "240:on" + B,
                                               // the tied note ends at the jump, before its marker
                                               "480:off" + B, "480:marker",
                                               // the second pass, 480 later; the tie sounds on into system 1
                                               "480:on" + A, "720:off" + A, "720:on" + B, "1200:off" + B}));
}

TEST_F(PlaybackRepeatTest, AFlushStoppedByAFullBufferResumesBeforeTheMarker)
{
    RepeatScore score;
    const std::uint32_t line = SpannerFixture::kMiddleLine;
    // A chord of six heads tied over the repeat barline: six note-offs are due at the jump.
    CStemChunk* from = score.AddStem(score.at(0, 0), 100, line, 0, 2);
    CStemChunk* to = score.AddStem(score.at(0, 1), 100, line, 0, 2);
    for (int i = 1; i < 6; ++i) {
        from->AddNote(new CNoteChunk(score.nextId++, line + std::uint32_t(2 * i), 0));
        to->AddNote(new CNoteChunk(score.nextId++, line + std::uint32_t(2 * i), 0));
    }
    for (size_t i = 0; i < 6; ++i)
        score.AddTie(from->GetNotes()[i], to->GetNotes()[i]);
    CMidi* song = score.build();
    // Enough controllers before the jump to fill the buffer: from then on every fill has room for one record.
    CMidiMeasure* first = song->GetPart(0)->GetTrack(1)->GetMeasureByIndex(0);
    for (int i = 0; i < 1100; ++i) {
        auto* e = new CMidiControlEvent(song->AllocateObjectId(), 70, i % 128);
        e->SetTimes(i * 479 / 1100);
        first->AddEvent(e);
    }
    CMidiPlayRun run(song);
    CPlaybackScheduler* scheduler = run.EnsureScheduler();
    scheduler->Prepare();
    std::vector<TimerEventRecord> taken;
    TimerEventRecord record{};
    for (int guard = 0; guard < 5000 && CTimerLibrary::GetEvent(scheduler->GetPlayBuffer(), &record);
         ++guard) {
        taken.push_back(record);
        scheduler->OnTakenEvent(record.forwardUser);
        scheduler->Refill();
    }
    std::vector<std::string> atJump;
    for (const std::string& r : describe(taken))
        for (const char* kind : {"480:off", "480:on", "480:marker"})
            if (r.rfind(kind, 0) == 0) {
                atJump.push_back(kind);
                break;
            }
    EXPECT_EQ(atJump, (std::vector<std::string>{"480:off", "480:off", "480:off", "480:off", "480:off",
                                                "480:off", "480:marker", "480:on", "480:on", "480:on",
                                                "480:on", "480:on", "480:on"}));
}

} // namespace
