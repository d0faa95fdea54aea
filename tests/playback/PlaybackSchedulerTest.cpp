#include "playback/PlaybackScheduler.h"

#include "playback/MidiPlayRun.h"
#include "playback/PlaybackHints.h"
#include "tests/playback/PlaybackTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vl::test;

namespace {

// A run of the song, not attached to any window: the scheduler writes, the test reads the buffer back and
// takes records as the library's timer pass would.
struct Scheduled
{
    explicit Scheduled(CMidi& song) : run(&song) { scheduler = run.EnsureScheduler(); }
    std::vector<TimerEventRecord> records() const { return pendingRecords(scheduler->GetPlayBuffer()); }
    // Takes up to n records and hands their user words back, as WM_TAKENEVENT would.
    std::vector<TimerEventRecord> take(size_t n)
    {
        std::vector<TimerEventRecord> taken;
        TimerEventRecord record{};
        while (taken.size() < n && CTimerLibrary::GetEvent(scheduler->GetPlayBuffer(), &record)) {
            taken.push_back(record);
            scheduler->OnTakenEvent(record.forwardUser);
        }
        return taken;
    }
    CMidiPlayRun run;
    CPlaybackScheduler* scheduler;
};

int highlights(const FakeSongHost& host, DWORD code = CPlayHighlight::kKind)
{
    return int(std::count_if(host.notices.begin(), host.notices.end(),
                             [code](const FakeSongHost::Notice& n) { return n.code == code; }));
}

class PlaybackSchedulerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(library.loaded()); }
    TimerLibraryScope library;
};

TEST_F(PlaybackSchedulerTest, ANoteOffIsDroppedOnlyWhenALaterNoteOfTheSamePortChannelAndKeyWasWritten)
{
    PlaySong f(2);
    CMidiInstrument* one = f.instrument(1, 0);
    CMidiInstrument* two = f.instrument(2, 0);
    // The same key on one port and channel, overlapping: the first note-off would cut the second note.
    f.note(0, 480, 60, one);
    f.note(240, 480, 60, one);
    // The same key and channel on two ports: each keeps its note-off.
    f.note(1920, 480, 62, one);
    f.note(2160, 480, 62, two);
    Scheduled s(f.song);
    s.scheduler->Prepare();
    EXPECT_EQ(
        describe(s.records()),
        (std::vector<std::string>{"0:on60 p1 c0", "240:on60 p1 c0", "720:off60 p1 c0", "1920:on62 p1 c0",
                                  "2160:on62 p2 c0", "2400:off62 p1 c0", "2640:off62 p2 c0"}));
    // The start marker leads at the run's position.
    ASSERT_FALSE(s.records().empty());
    EXPECT_EQ(describeWord(s.records().front().forwardWord, s.records().front().forwardUser), "start");
}

TEST_F(PlaybackSchedulerTest, PlayedRecordsLightNotesUpAndStaleUserWordsAreIgnored)
{
    PlaySong f(1);
    CMidiInstrument* piano = f.instrument(0, 3);
    f.note(0, 240, 60, piano);
    f.note(480, 240, 64, piano);
    Scheduled s(f.song);
    s.scheduler->Prepare();
    f.host.notices.clear();
    const size_t written = s.scheduler->GetOutstandingCount();
    EXPECT_GE(written, 4u);

    // A word that names no listed cursor (a number never handed out, or one from before a clear) does
    // nothing; it is never taken for an address.
    s.scheduler->OnTakenEvent(0xDEADBEEF);
    s.scheduler->OnTakenEvent(0);
    EXPECT_EQ(highlights(f.host), 0);
    EXPECT_EQ(s.scheduler->GetOutstandingCount(), written);

    // Taking everything: two notes on and off, each its own highlight, nothing left sounding.
    const auto taken = s.take(100);
    EXPECT_EQ(highlights(f.host), 4);
    EXPECT_EQ(s.scheduler->GetOutstandingCount(), 0u);
    // The first part's play time follows the cursors.
    EXPECT_EQ(s.run.GetPartTime(0), 720);

    // Taken again after a reset: all numbers are stale now.
    s.scheduler->Prepare();
    s.scheduler->Reset();
    f.host.notices.clear();
    for (const TimerEventRecord& r : taken)
        s.scheduler->OnTakenEvent(r.forwardUser);
    EXPECT_EQ(highlights(f.host), 0);
}

TEST_F(PlaybackSchedulerTest, AFullBufferSplitsAnEventBetweenItsWordsAndTheNextFillResumesIt)
{
    PlaySong f(4);
    // The start marker and 1022 one-word controllers leave room for one record: the 14-bit controller's
    // first word fits, its second waits.
    for (int i = 0; i < 1022; ++i)
        f.controller(i, 70, i % 128);
    CMidiControlEvent* fine = f.controller(1100, 7, 0);
    fine->SetMsb(84);
    fine->SetLsb(5);
    ASSERT_EQ(fine->GetMessageCount(), 2);
    f.controller(1200, 71, 9);
    Scheduled s(f.song);
    s.scheduler->Prepare();
    std::vector<TimerEventRecord> records = s.records();
    ASSERT_EQ(records.size(), 1024u);
    EXPECT_EQ(describeWord(records.back().forwardWord, 0), "ctl7=84");

    s.take(10);
    s.scheduler->Refill();
    records = s.records();
    ASSERT_GE(records.size(), 2u);
    const auto lsb = std::find_if(records.begin(), records.end(), [](const TimerEventRecord& r) {
        return describeWord(r.forwardWord, 0) == "ctl39=5";
    });
    ASSERT_NE(lsb, records.end());
    EXPECT_EQ(lsb->time, 1100);
    ASSERT_NE(lsb + 1, records.end());
    EXPECT_EQ(describeWord((lsb + 1)->forwardWord, 0), "ctl71=9");
}

TEST_F(PlaybackSchedulerTest, AnEventResumedAfterAFullBufferKeepsItsNoteBookkeeping)
{
    PlaySong f(2);
    for (int i = 0; i < 1100; ++i)
        f.controller(i, 70, i % 128);
    for (int i = 0; i < 20; ++i)
        f.note(1200 + i * 60, 50, 60 + i % 3);
    Scheduled s(f.song);
    s.scheduler->Prepare();
    // From here every fill finds room for one record only: each event waits in the iterator once.
    std::vector<TimerEventRecord> taken;
    for (int guard = 0; guard < 5000; ++guard) {
        const auto one = s.take(1);
        if (one.empty())
            break;
        taken.push_back(one.front());
        s.scheduler->Refill();
    }
    const std::vector<std::string> heard = describe(taken);
    const auto count = [&](const char* prefix) {
        return std::count_if(heard.begin(), heard.end(),
                             [prefix](const std::string& r) { return r.find(prefix) != std::string::npos; });
    };
    EXPECT_EQ(count(":on"), 20);
    EXPECT_EQ(count(":off"), 20);
    EXPECT_EQ(s.scheduler->GetOutstandingCount(), 0u);
}

TEST_F(PlaybackSchedulerTest, ANoteOffThatWaitsForRoomIsStillWritten)
{
    // Where the note-on falls without controllers: the records before it that every song writes.
    PlaySong probe(2);
    probe.note(1200, 50, 60);
    Scheduled p(probe.song);
    p.scheduler->Prepare();
    const std::vector<std::string> probed = describe(p.records(), true);
    const long before = std::find(probed.begin(), probed.end(), "1200:on60 p0 c0") - probed.begin();
    ASSERT_LT(size_t(before), probed.size());

    // Controllers so that the note-on takes the last free record and its note-off has to wait.
    PlaySong f(2);
    for (long i = 0; i < 1023 - before; ++i)
        f.controller(int(i), 70, int(i % 128));
    f.note(1200, 50, 60);
    Scheduled s(f.song);
    s.scheduler->Prepare();
    const std::vector<std::string> full = describe(s.records(), true);
    ASSERT_EQ(full.size(), 1024u);
    ASSERT_EQ(full.back(), "1200:on60 p0 c0");
    s.take(5);
    s.scheduler->Refill();
    const std::vector<std::string> after = describe(s.records(), true);
    EXPECT_NE(std::find(after.begin(), after.end(), "1250:off60 p0 c0"), after.end())
        << "the note would hang";
}

TEST_F(PlaybackSchedulerTest, ALoopingRunLocatesBackToItsStartAtTheEndOfTheSong)
{
    PlaySong f(1);
    f.note(0, 480, 60);
    f.note(960, 480, 67);
    Scheduled s(f.song);
    s.run.SetLoop(true);
    s.scheduler->Prepare();
    s.scheduler->Refill();
    const std::vector<std::string> all = describe(s.records(), true);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), "0:start");
    const auto loop = std::find(all.begin(), all.end(), "1920:cmd150");
    ASSERT_NE(loop, all.end());
    // Before it the song once, ending with the last note-off; after it the same records again.
    EXPECT_EQ(*(loop - 1), "1440:off67 p0 c0");
    const std::vector<std::string> first(all.begin() + 1, loop);
    ASSERT_GE(size_t(all.end() - loop - 1), first.size());
    EXPECT_EQ(std::vector<std::string>(loop + 1, loop + 1 + long(first.size())), first);
    const std::vector<TimerEventRecord> records = s.records();
    const auto locate = std::find_if(records.begin(), records.end(),
                                     [](const TimerEventRecord& r) { return r.forwardWord >> 24 == 150; });
    ASSERT_NE(locate, records.end());
    EXPECT_EQ(locate->forwardWord, 150u << 24);
    EXPECT_EQ(locate->backwardWord, 150u << 24);
}

TEST_F(PlaybackSchedulerTest, LinearScrubbingWritesWhatLiesBetweenThePositionsInEitherDirection)
{
    PlaySong f(2);
    CMidiInstrument* piano = f.instrument(0, 1);
    f.note(100, 200, 60, piano);
    f.note(600, 200, 62, piano);
    f.note(2000, 200, 64, piano);
    Scheduled s(f.song);
    s.run.SetLinearOrder(true);
    s.scheduler->Prepare();
    EXPECT_TRUE(s.records().empty());

    s.scheduler->SetPosition(700);
    // Forward: the words and, for the way back, their ends.
    std::vector<TimerEventRecord> records = s.records();
    EXPECT_EQ(describe(records),
              (std::vector<std::string>{"100:on60 p0 c1", "300:off60 p0 c1", "600:on62 p0 c1"}));
    EXPECT_EQ(describeWord(records[0].backwardWord, 0), "off60 p0 c1");
    s.take(10);

    s.scheduler->SetPosition(50);
    records = s.records();
    ASSERT_EQ(records.size(), 3u);
    // Backward the library plays the negative words: the note-on of 62 comes back as its note-off.
    std::vector<std::string> backward;
    for (const TimerEventRecord& r : records)
        backward.push_back(std::to_string(r.time) + ":" + describeWord(r.backwardWord, 0));
    EXPECT_EQ(backward, (std::vector<std::string>{"600:off62 p0 c1", "300:on60 p0 c1", "100:off60 p0 c1"}));
    EXPECT_FALSE(s.scheduler->IsForward());
}

TEST_F(PlaybackSchedulerTest, RemovedEventsLeaveTheCursorListBeforeTheyGo)
{
    PlaySong f(1);
    CMidiNote* a = f.note(0, 240, 60);
    f.note(480, 240, 64);
    Scheduled s(f.song);
    f.song.SetPlayControl(&s.run);
    s.scheduler->Prepare();
    const size_t before = s.scheduler->GetOutstandingCount();
    // The note and its end event leave the song; their records still come back from the library.
    a->GetMeasure()->RemoveEvent(a, true);
    EXPECT_EQ(s.scheduler->GetOutstandingCount(), before - 2);
    f.host.notices.clear();
    s.take(100);
    EXPECT_EQ(highlights(f.host), 2);
    f.song.SetPlayControl(nullptr);
}

// A system taken out of the part while a run that records walks the song: the run's cursors and
// iterator leave it first.
TEST_F(PlaybackSchedulerTest, ARemovedSystemLeavesTheRunBeforeItGoes)
{
    PlaySong f(3);
    f.note(0, 240, 60);
    f.note(1920, 240, 64);
    f.note(3840, 240, 67);
    Scheduled s(f.song);
    f.song.SetPlayControl(&s.run);
    s.scheduler->Prepare();
    const size_t before = s.scheduler->GetOutstandingCount();
    CMidiSystem* middle = f.part->GetSystem(1);
    f.part->RemoveSystem(middle, true);
    delete middle;
    EXPECT_EQ(s.scheduler->GetOutstandingCount(), before - 2);
    // The records already handed to the library come back; only the notes still in the song light up.
    f.host.notices.clear();
    s.take(100);
    EXPECT_EQ(highlights(f.host), 4);
    f.song.SetPlayControl(nullptr);
}

TEST_F(PlaybackSchedulerTest, ALinearRunMapsTimesUnchanged)
{
    PlaySong f(3);
    CMidiPlayRun run(&f.song);
    run.SetLinearOrder(true);
    for (int tick : {0, 600, 2520, 5759})
        EXPECT_EQ(run.MapToPlayTime(0, tick), tick);
    for (int time : {0, 600, 2520, 5759})
        EXPECT_EQ(run.MapFromPlayTime(0, time), time);
    EXPECT_EQ(run.EndOfPlayTime(0), 3 * 1920);
}

} // namespace
