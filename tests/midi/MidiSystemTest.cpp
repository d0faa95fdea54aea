/*
 * Checks how the systems of one part share metres and keys, how lengths split into bars, beats and
 * ticks, and how systems stay matched to the measures of the tracks. The tests build a Chain,
 * whose systems start in 4/4 with 480 ticks a bar, change a system and then read it or its
 * neighbours. A system without a signature of its own takes the one in force before it, so one
 * edit can move the start ticks of the systems after it.
 */
#include "midi/MidiSystem.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/MetaEvent.h"
#include "midi/TrackEvent.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

using vl::test::FakeSongHost;

namespace {

struct Chain
{
    FakeSongHost host;
    CMidi song;
    CMidiPart* part;

    Chain(int systems, int tracks = 1)
    {
        song.SetDocument(&host);
        part = song.CreatePart(0);
        // Starts at 1 because CreatePart already made the first track.
        for (int t = 1; t < tracks; ++t)
            part->AppendTrack(new CMidiTrack(song.AllocateObjectId(), part, false));
        for (int i = 0; i < systems; ++i)
            part->AppendSystem(true);
    }
    CMidiSystem* system(int i) const { return part->GetSystem(i); }
};

} // namespace

TEST(CMidiSystem, BarAndBeatLengths)
{
    Chain c(1);
    CMidiSystem* s = c.system(0);
    s->SetTimeSignature(3, 4, 120, 8);
    EXPECT_EQ(s->GetMeasureLength(), 360);
    // 6/8 is as long as 3/4, but its beat is an eighth: 6 * 60 = 3 * 120 = 360.
    s->SetTimeSignature(6, 8, 120, 8);
    EXPECT_EQ(s->GetMeasureLength(), 360);
    EXPECT_EQ(s->GetTicksPerBeat(), 60);
    s->SetTimeSignature(4, 4, 120, 8);
    s->SetBarCount(4);
    EXPECT_EQ(s->GetDuration(), 1920);
    s->SetBarCount(-3);
    EXPECT_EQ(s->GetBarCount(), 1);
    // A denominator that is no power of two would make bars meaningless: 4 stands in.
    s->SetTimeSignature(3, 0, 120, 8);
    EXPECT_EQ(s->GetDenominator(), 4);
    // A quarter is 43008 score units or 120 ticks, which is 358.4 units a tick. Rounding that
    // ratio to 358 first would turn 120 ticks into 42960.
    EXPECT_EQ(s->ScoreToTicks(3 * 43008), 360);
    EXPECT_EQ(s->TicksToScore(120), 43008);
}

TEST(CMidiSystem, TimeSignatureRunsUntilTheNextSystemWithItsOwn)
{
    Chain c(6);
    // Set before system 2 changes, so that the new 3/4 has an event to stop at.
    c.system(5)->SetTimeSignature(2, 4, 120, 8); // system 5 gets its own event
    ASSERT_NE(c.system(5)->GetTimeSignatureEvent(), nullptr);
    c.system(2)->SetTimeSignature(3, 4, 120, 8);
    for (int i : {2, 3, 4})
        EXPECT_EQ(c.system(i)->GetNumerator(), 3) << i;
    EXPECT_EQ(c.system(1)->GetNumerator(), 4);
    EXPECT_EQ(c.system(5)->GetNumerator(), 2);
    EXPECT_EQ(c.system(5)->GetStartTick(), 2 * 480 + 3 * 360);
    EXPECT_NE(c.system(2)->GetTimeSignatureEvent(), nullptr);
    // An inherited metre gives no event here, unlike GetKeySignatureEvent, which returns the
    // inherited one.
    EXPECT_EQ(c.system(3)->GetTimeSignatureEvent(), nullptr);
    int values[4];
    static_cast<CMidiTimeSignature*>(c.system(2)->GetTimeSignatureEvent())->GetValues(values);
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(values[1], 4);
}

TEST(CMidiSystem, SplitAndJoinDurations)
{
    Chain c(4);
    int bars = -1, beats = -1, ticks = -1;
    c.system(0)->SplitDuration(2 * 480 + 120 + 10, &bars, &beats, &ticks);
    EXPECT_EQ(bars, 2);
    EXPECT_EQ(beats, 1);
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(c.system(0)->JoinDuration(2, 1, 10), 1090);

    // Across a change to 3/4 the rest is counted in the new metre.
    c.system(2)->SetTimeSignature(3, 4, 120, 8);
    // The sum is 1565. Three bars take 1320 and leave 245, or 2 * 120 + 5; counted in 4/4
    // throughout, 3 * 480 would leave 125 and only one beat.
    c.system(0)->SplitDuration(480 + 480 + 360 + 240 + 5, &bars, &beats, &ticks);
    EXPECT_EQ(bars, 3);
    EXPECT_EQ(beats, 2);
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(c.system(0)->JoinDuration(3, 2, 5), 480 + 480 + 360 + 240 + 5);
}

TEST(CMidiSystem, KeySignaturesOfATrack)
{
    Chain c(3);
    // The arguments are the track, the key and the mode.
    c.system(0)->SetKeySignature(0, 2, 0);
    CMidiMetaKeySignature* first = c.system(0)->GetKeySignatureEvent(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetKey(), 2);
    // System 2 inherits it until it gets its own.
    EXPECT_EQ(c.system(2)->GetKeySignatureEvent(0), first);
    c.system(2)->SetKeySignature(0, -3, 1);
    CMidiMetaKeySignature* own = c.system(2)->GetKeySignatureEvent(0);
    ASSERT_NE(own, first);
    EXPECT_EQ(own->GetKey(), -3);
    EXPECT_EQ(own->GetMode(), 1);
    // Setting the key the predecessor already has removes the system's own event.
    c.system(2)->SetKeySignature(0, 2, 0);
    EXPECT_EQ(c.system(2)->GetKeySignatureEvent(0), first);
    // System 2 only borrowed this event, so removing it leaves both without a key.
    c.system(0)->RemoveKeySignature(0);
    EXPECT_EQ(c.system(2)->GetKeySignatureEvent(0), nullptr);
    EXPECT_EQ(c.part->GetFirstTrack()->GetMeasureByIndex(1)->GetKeySignatureEvent(true), nullptr);
}

TEST(CMidiSystem, MarkedTrackSpan)
{
    Chain c(1, 6);
    CMidiSystem* s = c.system(0);
    int first = -1, last = -1;
    EXPECT_FALSE(s->GetMarkedTrackSpan(&first, &last));

    auto mark = [&](int slot) {
        auto* note = new CMidiNote(c.song.AllocateObjectId(), 60, 90, 0, 10);
        s->GetMeasureAt(slot)->AddEvent(note);
        note->SetMarked(true);
    };
    mark(0);
    EXPECT_TRUE(s->GetMarkedTrackSpan(&first, &last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    mark(3);
    EXPECT_TRUE(s->GetMarkedTrackSpan(&first, &last));
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 3);
    // Both outputs may be null when only the yes or no matters.
    EXPECT_TRUE(s->GetMarkedTrackSpan(nullptr, nullptr));
}

TEST(CMidiPart, SystemsAndTracksStayInStep)
{
    Chain c(3, 2);
    CMidiPart* part = c.part;
    // A track that brings more measures than the part has systems: the part grows to hold them.
    auto* track = new CMidiTrack(c.song.AllocateObjectId(), nullptr, false);
    // The track is filled while it belongs to no part, so its measures meet their systems only
    // when InsertTrack pairs them by index.
    for (int i = 0; i < 4; ++i)
        track->AppendMeasure(new CMidiMeasure(c.song.AllocateObjectId()), nullptr);
    part->InsertTrack(1, track);
    ASSERT_EQ(part->GetSystemCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.system(i)->GetMeasureCount(), 3);
        EXPECT_EQ(c.system(i)->GetMeasureAt(1), track->GetMeasureByIndex(i));
        EXPECT_EQ(track->GetMeasureByIndex(i)->GetSystem(), c.system(i));
    }
    CMidiSystem* extra = c.system(3);
    part->RemoveSystem(extra, true);
    delete extra;

    CMidiSystem* middle = c.system(1);
    part->RemoveSystem(middle, true);
    EXPECT_EQ(part->GetSystemCount(), 2);
    EXPECT_EQ(c.system(1)->GetStartTick(), 480);
    EXPECT_EQ(c.system(1)->GetIndex(), 1);
    EXPECT_EQ(part->GetFirstTrack()->GetMeasureCount(), 2);
    // The pointer must still be valid for this call, so the delete waits until after it.
    EXPECT_EQ(part->IndexOfSystem(middle), -1);
    delete middle;

    EXPECT_EQ(part->GetFirstBarOfSystem(c.system(1)), 1);
    EXPECT_EQ(part->GetLastSystemBarNumber(), 2);
    // Tick 480 is both the end of system 0 and the start of system 1; passing true picks the
    // earlier one. A time before the song falls to the first system.
    EXPECT_EQ(part->FindSystemAt(480, false), c.system(1));
    EXPECT_EQ(part->FindSystemAt(480, true), c.system(0));
    EXPECT_EQ(part->FindSystemAt(-5, false), c.system(0));
    EXPECT_FALSE(part->CanRemoveTrack(part->GetFirstTrack()));
    EXPECT_TRUE(part->CanRemoveTrack(track));
    EXPECT_EQ(part->GetTrackCount(true), 2);
}
