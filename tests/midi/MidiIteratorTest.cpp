#include "midi/Midi.h"
#include "midi/MidiFlatIterator.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackIterator.h"
#include "midi/PlayOrder.h"
#include "midi/TrackEvent.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

using vl::test::FakeSongHost;
using namespace vl::midi;

namespace {

// Parts of 4/4 systems (1920 ticks at 480 a quarter), each with its tracks.
struct MidiIteratorSong
{
    FakeSongHost host;
    CMidi song;
    std::vector<CMidiPart*> parts;

    MidiIteratorSong(const std::vector<int>& tracksPerPart, int systems)
    {
        song.SetDocument(&host);
        song.ApplyTicksPerQuarter(480);
        for (int p = 0; p < static_cast<int>(tracksPerPart.size()); ++p) {
            CMidiPart* part = song.CreatePart(p);
            for (int t = 1; t < tracksPerPart[static_cast<size_t>(p)]; ++t)
                part->AppendTrack(new CMidiTrack(song.AllocateObjectId(), part, false));
            for (int s = 0; s < systems; ++s)
                part->AppendSystem(true);
            parts.push_back(part);
        }
    }
    CMidiTrack* track(int part, int index) const { return parts[static_cast<size_t>(part)]->GetTrack(index); }
    CMidiMeasure* measure(int part, int trackIndex, int system) const
    {
        return track(part, trackIndex)->GetMeasureByIndex(system);
    }
    // A controller (no end event) at a tick of a track; its value names it.
    CMidiTrackEvent* event(int part, int trackIndex, int tick, int value)
    {
        CMidiSystem* system = parts[static_cast<size_t>(part)]->FindSystemAt(tick, false);
        auto* e = new CMidiControlEvent(song.AllocateObjectId(), 70, value);
        e->SetTimes(tick - system->GetStartTick());
        system->GetMeasure(track(part, trackIndex))->AddEvent(e);
        return e;
    }
};

// What an iterator yields: (time, value of the controller), a marker as value -1.
using Yield = std::pair<int, int>;

Yield yielded(const IMidiIterator& it)
{
    const CMidiTrackEvent* e = it.GetCursor().GetEvent();
    if (!e)
        return {it.GetTime(), -1};
    auto* control = dynamic_cast<const CMidiControlEvent*>(e);
    return {it.GetTime(), control ? control->GetValue() : 1000 + e->GetStatus()};
}

std::vector<Yield> walk(IMidiIterator& it, int limit = 1000)
{
    std::vector<Yield> out;
    while (limit-- > 0 && it.Next())
        out.push_back(yielded(it));
    return out;
}

} // namespace

TEST(CMidiFlatIterator, EqualTicksComeInTrackThenSongOrder)
{
    MidiIteratorSong f({2, 2}, 2);
    f.event(1, 1, 480, 4);
    f.event(0, 1, 480, 2);
    f.event(1, 0, 480, 3);
    f.event(0, 0, 480, 1);
    f.event(0, 1, 0, 0);
    f.event(1, 0, 2000, 5);
    CMidiFlatIterator it(true, &f.song, false);
    it.Start(0, 0);
    EXPECT_TRUE(it.IsWaiting());
    EXPECT_EQ(walk(it), (std::vector<Yield>{{0, 0}, {480, 1}, {480, 2}, {480, 3}, {480, 4}, {2000, 5}}));
    EXPECT_TRUE(it.IsExhausted());
    EXPECT_FALSE(it.Next());

    // Backward: latest first, equal times in the reverse of their forward order.
    CMidiFlatIterator back(false, &f.song, false);
    back.Start(0, 5000);
    EXPECT_EQ(walk(back), (std::vector<Yield>{{2000, 5}, {480, 4}, {480, 3}, {480, 2}, {480, 1}, {0, 0}}));
    // From a tick: at or after forward, at or before backward.
    it.Start(true, 0, 481);
    EXPECT_EQ(walk(it), (std::vector<Yield>{{2000, 5}}));
    back.Start(false, 0, 480);
    EXPECT_EQ(walk(back).size(), 5u);
}

// Many tracks crowding the same ticks, as chords over a song do: the merge yields every event once, in time
// order and at equal times in song order, both ways, whatever the lanes' shuffling on each step.
TEST(CMidiFlatIterator, CrowdedTracksMergeInTimeThenSongOrder)
{
    MidiIteratorSong f({5, 3}, 3);
    std::vector<std::tuple<int, int, int>> expected; // time, song number, value
    int value = 0;
    for (int part = 0; part < 2; ++part)
        for (int track = 0; track < (part == 0 ? 5 : 3); ++track)
            for (int i = 0; i < 12; ++i) {
                // Every track has ticks that others share and some of its own; the third system stays empty.
                const int tick = (i * 240 + (i % 3 == 0 ? track * 7 : 0)) % 3840;
                f.event(part, track, tick, value);
                expected.emplace_back(tick, part * 5 + track, value++);
            }
    std::stable_sort(expected.begin(), expected.end());
    std::vector<Yield> forward;
    for (const auto& [time, song, v] : expected)
        forward.emplace_back(time, v);
    for (const bool ahead : {true, false}) {
        CMidiFlatIterator it(ahead, &f.song, false);
        it.Start(0, ahead ? 0 : 6000);
        std::vector<Yield> wanted = forward;
        if (!ahead)
            std::reverse(wanted.begin(), wanted.end());
        EXPECT_EQ(walk(it), wanted) << (ahead ? "forward" : "backward");
    }
}

TEST(CMidiFlatIterator, APlayOrderRepeatsMeasuresWithOneMarkerAtTheJump)
{
    MidiIteratorSong f({2}, 4);
    for (int s = 0; s < 4; ++s)
        f.event(0, s % 2, s * 1920 + 100, s);
    CPlayOrder order;
    for (int pass = 0; pass < 2; ++pass)
        for (int s = 0; s < 4; ++s)
            order.AddEntry(f.parts[0]->GetSystem(s));
    EXPECT_EQ(order.GetTotalDuration(), 8 * 1920);
    EXPECT_EQ(order.FindEntryAt(4 * 1920), 4);
    EXPECT_EQ(order.FindEntryOfSystem(f.parts[0]->GetSystem(1), 2), 5);
    CMidiFlatIterator it(true, f.parts[0], &order);
    it.Start(0, 0);
    const std::vector<Yield> expected = {{100, 0},  {2020, 1}, {3940, 2},  {5860, 3}, {7680, -1},
                                         {7780, 0}, {9700, 1}, {11620, 2}, {13540, 3}};
    EXPECT_EQ(walk(it), expected);
    // Started right at the jump, the walk meets its marker first.
    it.Start(0, 7680);
    EXPECT_EQ(walk(it).front(), (Yield{7680, -1}));
    // Backward along the order.
    it.Start(false, 0, 8 * 1920);
    std::vector<Yield> backward = walk(it);
    ASSERT_EQ(backward.size(), expected.size());
    EXPECT_EQ(backward.front(), (Yield{13540, 3}));
    EXPECT_EQ(backward.back(), (Yield{100, 0}));
    EXPECT_EQ(backward[4], (Yield{7680, -1}));
}

TEST(CMidiTrackIterator, EmptyTrackIsExhaustedAtOnceAndRepeatedMeasuresStandIn)
{
    MidiIteratorSong f({2}, 3);
    CMidiTrackIterator empty(true, f.track(0, 1), nullptr, false);
    empty.Start(0, 0);
    EXPECT_TRUE(empty.IsWaiting());
    EXPECT_EQ(empty.GetTime(), INT_MIN);
    EXPECT_FALSE(empty.Next());
    EXPECT_TRUE(empty.IsExhausted());
    EXPECT_EQ(empty.GetTime(), INT_MAX);

    // The third measure repeats the first: it plays the first's events at its own time.
    f.event(0, 0, 100, 1);
    f.measure(0, 0, 1)->SetRepeatLast(true);
    f.measure(0, 0, 2)->SetRepeatLast(true);
    CMidiTrackIterator it(true, f.track(0, 0), nullptr, false);
    it.Start(0, 0);
    EXPECT_EQ(walk(it), (std::vector<Yield>{{100, 1}, {2020, 1}, {3940, 1}}));
    it.Start(0, 2000);
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.GetCursor().GetMeasure(), f.measure(0, 0, 1));
    EXPECT_EQ(it.GetCursor().GetAbsoluteTime(), 2020);
    EXPECT_EQ(it.GetCurrentSystem(), f.parts[0]->GetSystem(1));
}

TEST(CMidiFlatIterator, TurningBackWalksThePathAgain)
{
    MidiIteratorSong f({2, 1}, 2);
    int value = 0;
    for (int tick : {0, 300, 900, 1920, 2500})
        f.event(0, value % 2, tick, value), ++value;
    f.event(1, 0, 600, 9);
    CMidiFlatIterator it(true, &f.song, false);
    it.Start(0, 0);
    std::vector<Yield> forward;
    for (int i = 0; i < 4 && it.Next(); ++i)
        forward.push_back(yielded(it));
    EXPECT_EQ(forward, (std::vector<Yield>{{0, 0}, {300, 1}, {600, 9}, {900, 2}}));
    it.SetDirection(false);
    EXPECT_EQ(walk(it), (std::vector<Yield>{{600, 9}, {300, 1}, {0, 0}}));
    // Exhausted backward, turned forward: from the start again.
    it.SetDirection(true);
    EXPECT_EQ(walk(it), (std::vector<Yield>{{0, 0}, {300, 1}, {600, 9}, {900, 2}, {1920, 3}, {2500, 4}}));
    it.SetDirection(false);
    EXPECT_EQ(walk(it).front(), (Yield{2500, 4}));
    // A waiting iterator turned has nothing behind it.
    it.Start(true, 0, 0);
    it.SetDirection(false);
    EXPECT_FALSE(it.Next());

    CMidiFlatIterator none(true, static_cast<CMidi*>(nullptr), false);
    EXPECT_FALSE(none.Next());
    EXPECT_TRUE(none.IsExhausted());
    EXPECT_FALSE(none.IsWaiting());
    EXPECT_EQ(none.GetTime(), INT_MAX);
    EXPECT_EQ(none.GetCurrentSystem(), nullptr);
}

TEST(CMidiFlatIterator, RemovalsWhileWalkingAreNeverRead)
{
    MidiIteratorSong f({2}, 3);
    std::vector<CMidiTrackEvent*> events;
    for (int i = 0; i < 6; ++i)
        events.push_back(f.event(0, i % 2, i * 700, i));
    CMidiFlatIterator it(true, &f.song, false);
    it.Start(0, 0);
    ASSERT_TRUE(it.Next());
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(yielded(it), (Yield{700, 1}));
    // A pending event goes: it is never yielded.
    it.OnEventRemoved(events[2]);
    events[2]->DetachFromMeasure(events[2]->GetMeasure(), true);
    // The current one goes: the next one becomes current.
    it.OnEventRemoved(events[1]);
    events[1]->DetachFromMeasure(events[1]->GetMeasure(), true);
    EXPECT_EQ(yielded(it), (Yield{2100, 3}));
    // The measure of the next event of track 0 goes, then all of track 1.
    CMidiMeasure* measure = events[4]->GetMeasure();
    it.OnMeasureRemoved(measure);
    f.track(0, 0)->RemoveMeasure(measure);
    it.OnTrackRemoved(f.track(0, 1));
    f.parts[0]->RemoveTrack(f.track(0, 1), true);
    EXPECT_EQ(walk(it), (std::vector<Yield>{}));
    EXPECT_TRUE(it.IsExhausted());
}

TEST(CMidiFlatIterator, RemovedSystemsAndAddedTracks)
{
    MidiIteratorSong f({2}, 3);
    for (int s = 0; s < 3; ++s) {
        f.event(0, 0, s * 1920 + 10, s);
        f.event(0, 1, s * 1920 + 20, 10 + s);
    }
    auto order = CPlayOrder::Build(f.parts[0]);
    ASSERT_EQ(order->GetEntryCount(), 3);
    CMidiFlatIterator it(true, f.parts[0], order.get());
    it.Start(0, 0);
    ASSERT_TRUE(it.Next());
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(yielded(it), (Yield{20, 10}));
    CMidiSystem* middle = f.parts[0]->GetSystem(1);
    it.OnSystemRemoved(middle);
    f.parts[0]->RemoveSystem(middle, true);
    delete middle;
    EXPECT_EQ(order->GetEntryCount(), 2);
    // The pending positions stepped past the removed system into the next one, which now plays second.
    EXPECT_EQ(yielded(it), (Yield{20, 10}));
    auto* added = new CMidiTrack(f.song.AllocateObjectId(), f.parts[0], false);
    f.parts[0]->AppendTrack(added);
    for (CMidiSystem* s = f.parts[0]->GetFirstSystem(); s; s = s->GetNext())
        added->AppendMeasure(new CMidiMeasure(f.song.AllocateObjectId()), s);
    f.event(0, 2, 1920 + 1000, 99);
    it.OnTrackAdded(added);
    EXPECT_EQ(walk(it), (std::vector<Yield>{{1930, 2}, {1940, 12}, {2920, 99}}));
}
