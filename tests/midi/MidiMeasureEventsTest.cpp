/*
 * Checks how a measure rewrites its own event list: overlapping notes, generated tempos sharing a
 * tick, moved events, lengths changed by a group's render, and the notes of a drum pattern. Apart
 * from the drum test, the tests build a MeasureFixture, put events into its measures, call the
 * measure method in question and then look the events up by address before reading them, because a
 * removed note may no longer exist. The drum test builds its own song on a FakeSongHost. Two
 * helper groups stand in for real ones: one renders nothing, the other replays a list of length
 * changes.
 */
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiNoteGroup.h"
#include "midi/MidiOrder.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"
#include "tests/elements/ScoreGrid.h"
#include "score/records/DrumPattern.h"
#include "tests/midi/MidiInstrumentCheck.h"
#include "tests/midi/MidiLinkCheck.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

using vl::test::ScoreGrid;
using namespace vl::midi;

namespace {

// Gives a note something to point at as its generating group or as a group it joins. Its empty
// render leaves the measure as the test made it.
class StubGroup : public CMidiNoteGroup
{
public:
    explicit StubGroup(std::uint32_t id) : CMidiNoteGroup(1, id) {}
    void Render(CMidiMeasure*) override {}
};

// A MIDI-only part of two systems in a document whose first staff's voices give the instruments.
struct MeasureFixture
{
    // The song belongs to the score's document, so it is fetched from there rather than built
    // here. The two appended systems give the track a second measure, which the tie test uses.
    // voice0 is the instrument notes get when a test names none.
    MeasureFixture()
    {
        song = score.document.GetMidi();
        song->SetDocument(&score.document);
        part = song->CreatePart(0);
        part->AppendSystem(true);
        part->AppendSystem(true);
        track = part->GetFirstTrack();
        measure = track->GetFirstMeasure();
        voice0 = score.staff(0)->GetVoiceInstrument(0);
    }

    // Time counts from the start of the measure the note goes into, not from the start of the
    // song. The instrument is set before AddEvent, so the note enters the measure complete. With
    // the defaults, two notes share key 60 and voice0, which is what makes them candidates for
    // overlap resolution.
    CMidiNote* note(int time, int duration, int key = 60, CMidiInstrument* instrument = nullptr,
                    CMidiMeasure* in = nullptr)
    {
        auto* made = new CMidiNote(song->AllocateObjectId(), key, 100, time, duration);
        made->SetInstrument(instrument ? instrument : voice0);
        (in ? in : measure)->AddEvent(made);
        return made;
    }

    // Compares addresses and does not read through the argument, so it may be asked about a note
    // that has already been deleted. It walks the whole track, so an event that changed measure
    // still counts as present.
    bool present(const CMidiTrackEvent* event) const
    {
        for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* e : m->GetEvents())
                if (e == event)
                    return true;
        return false;
    }

    // Declared first: the groups hear of their events until the song is gone.
    StubGroup generator{900};
    StubGroup style{901};
    ScoreGrid score{1, 1};
    // Plain pointers into the song that score.document holds; the fixture deletes none of them.
    CMidi* song;
    CMidiPart* part;
    CMidiTrack* track;
    CMidiMeasure* measure;
    CMidiInstrument* voice0;
};

} // namespace

// Both notes have the same key and voice, and p is added first. A generated note or one in a group
// gives way to a plain one. With p at 0-100 and a generated n at 50-150, n moves its start to 100
// but keeps its end, so 50 ticks are left. An n at 20-70 would have nothing left after 100 and is
// removed. A generated p is cut at n's start instead: length 50, or removal when both start at 50.
TEST(CMidiMeasure, OverlappingNotesGiveWay)
{
    struct Case
    {
        const char* name;
        bool pGenerated;
        bool nGenerated;
        bool pInGroup;
        bool nInGroup;
        int pTime, pDuration, nTime, nDuration;
        // Afterwards; -1 for a removed note.
        int pAfter, nStartAfter, nAfter;
    };
    const Case cases[] = {
        {"generated n starts when p ends", false, true, false, false, 0, 100, 50, 100, 100, 100, 50},
        {"generated n inside p goes", false, true, false, false, 0, 100, 20, 50, 100, 0, -1},
        {"generated p ends where n starts", true, false, false, false, 0, 100, 50, 100, 50, 50, 100},
        {"generated p at n's start goes", true, false, false, false, 50, 100, 50, 100, -1, 50, 100},
        {"p of a group ends where n starts", false, false, true, false, 0, 100, 40, 100, 40, 40, 100},
        {"n of a group starts when p ends", false, false, false, true, 0, 100, 40, 100, 100, 100, 40},
        {"plain notes stay", false, false, false, false, 0, 100, 40, 100, 100, 40, 100},
    };
    for (const Case& c : cases) {
        MeasureFixture f;
        CMidiNote* p = f.note(c.pTime, c.pDuration);
        CMidiNote* n = f.note(c.nTime, c.nDuration);
        // A generating group and a joined group are separate links on a note. The cases set one of
        // them at a time to show that either is enough to make the note yield.
        if (c.pGenerated)
            p->SetGeneratingGroup(&f.generator);
        if (c.nGenerated)
            n->SetGeneratingGroup(&f.generator);
        if (c.pInGroup)
            p->AddGroup(&f.style);
        if (c.nInGroup)
            n->AddGroup(&f.style);
        f.measure->ResolveNoteOverlaps();
        // Presence is settled before any field is read. The ASSERT leaves the test at once if a
        // note expected to stay is gone, so its duration is not read from a deleted object.
        if (c.pAfter < 0) {
            EXPECT_FALSE(f.present(p)) << c.name;
        } else {
            ASSERT_TRUE(f.present(p)) << c.name;
            EXPECT_EQ(p->GetDuration(), c.pAfter) << c.name;
        }
        if (c.nAfter < 0) {
            EXPECT_FALSE(f.present(n)) << c.name;
        } else {
            ASSERT_TRUE(f.present(n)) << c.name;
            EXPECT_EQ(n->GetTime(), c.nStartAfter) << c.name;
            EXPECT_EQ(n->GetDuration(), c.nAfter) << c.name;
        }
        // Removing a note must also give up its use of the instrument, so the counts are compared
        // after every case, including those that only trim.
        EXPECT_TRUE(vl::test::checkInstrumentCounts(*f.song).empty()) << c.name;
    }
}

// Each of the three generated notes lies at 50-150 over p at 0-100 and would be moved to 100 with
// length 50 if it counted as an overlap. One differs from p in key and one in voice; the last has
// an instrument made for a channel, without a staff voice. Untouched times show that each
// difference is enough by itself.
TEST(CMidiMeasure, OverlapsNeedTheSameVoiceAndKeyAndAStaff)
{
    MeasureFixture f;
    CMidiInstrument* voice1 = f.score.staff(0)->GetVoiceInstrument(1);
    CMidiInstrument* loose = f.song->CreateInstrumentForChannel(3);
    CMidiNote* p = f.note(0, 100);
    CMidiNote* otherKey = f.note(50, 100, 61);
    CMidiNote* otherVoice = f.note(50, 100, 60, voice1);
    CMidiNote* noStaff = f.note(50, 100, 60, loose);
    for (CMidiNote* n : {otherKey, otherVoice, noStaff})
        n->SetGeneratingGroup(&f.generator);
    f.measure->ResolveNoteOverlaps();
    EXPECT_EQ(p->GetDuration(), 100);
    for (CMidiNote* n : {otherKey, otherVoice, noStaff}) {
        EXPECT_EQ(n->GetTime(), 50);
        EXPECT_EQ(n->GetDuration(), 100);
    }
}

// The head ends exactly at the bar line and is tied to a tail at 20-50 in the second measure,
// where p covers 0-100. The tail is generated and goes; the head in the other measure must then
// lose its tie pointer, or it would point at a removed note.
TEST(CMidiMeasure, AGeneratedNoteTiedFromElsewhereThatOverlapsGoes)
{
    MeasureFixture f;
    CMidiMeasure* second = f.track->GetMeasureByIndex(1);
    CMidiNote* head = f.note(f.measure->GetLength() - 10, 10);
    CMidiNote* p = f.note(0, 100, 60, nullptr, second);
    CMidiNote* tail = f.note(20, 30, 60, nullptr, second);
    ASSERT_TRUE(head->SetTiedTo(tail));
    tail->SetGeneratingGroup(&f.generator);
    second->ResolveNoteOverlaps();
    EXPECT_TRUE(f.present(p));
    EXPECT_FALSE(f.present(tail));
    EXPECT_EQ(head->GetTieNext(), nullptr);
}

// Four tempos: one generated alone at tick 10, and three on the measure's last tick, of which one
// is plain. Among the generated ones sharing that tick the one added last wins, while the plain
// one stays although it shares the tick too.
TEST(CMidiMeasure, OnlyTheLastGeneratedTempoOfATickStays)
{
    MeasureFixture f;
    const int end = f.measure->GetLength() - 1;
    auto tempo = [&](int time, bool generated) {
        auto* event = new CMidiTempo(f.song->AllocateObjectId());
        event->SetTimes(time);
        if (generated)
            event->SetGeneratingGroup(&f.generator);
        f.measure->AddEvent(event);
        return event;
    };
    CMidiTempo* early = tempo(10, true);
    CMidiTempo* plain = tempo(end, false);
    CMidiTempo* first = tempo(end, true);
    CMidiTempo* last = tempo(end, true);
    f.measure->RemoveDuplicateTempos();
    EXPECT_TRUE(f.present(early));
    EXPECT_TRUE(f.present(plain));
    EXPECT_FALSE(f.present(first));
    EXPECT_TRUE(f.present(last));
}

// Notes of length 0 have their end event on their own tick, so time alone does not fix the order
// of the four events. Moving a behind b must take a's end with it, directly behind a; otherwise
// the end could come before its own start.
TEST(CMidiMeasure, InsertEventAfterBringsTheEndEventAlong)
{
    MeasureFixture f;
    CMidiNote* a = f.note(0, 0, 60);
    CMidiNote* b = f.note(0, 0, 62);
    f.measure->InsertEventAfter(a, b);
    const std::vector<CMidiTrackEvent*>& events = f.measure->GetEvents();
    auto at = [&](const CMidiTrackEvent* e) {
        return std::find(events.begin(), events.end(), e) - events.begin();
    };
    ASSERT_NE(a->GetEndEvent(), nullptr);
    EXPECT_GT(at(a), at(b));
    EXPECT_EQ(at(a->GetEndEvent()), at(a) + 1);
}

namespace {

// A group whose render gives notes of the measure new lengths, one step after another; a length of -1
// deletes the note.
class LengthSteps : public CMidiNoteGroup
{
public:
    // Order key 1 and id 902, so the id differs from those of the fixture's two groups.
    LengthSteps() : CMidiNoteGroup(1, 902) {}
    void Render(CMidiMeasure*) override
    {
        // The steps run in list order and act on the note's own measure, not on the one passed in.
        // A step of -1 has to be the last one for its note, since the pointer is not usable
        // afterwards.
        for (const auto& [note, length] : steps)
            if (length < 0)
                note->GetMeasure()->RemoveEvent(note, true);
            else
                note->SetDuration(length);
    }
    std::vector<std::pair<CMidiNote*, int>> steps;
};

} // namespace

TEST(CMidiMeasure, NoteOffsOfOneTickKeepTheOrderOfTheirLastPlacementThroughARender)
{
    // Notes of keys 60, 62, 64 starting at 0, 50 and 20 all end at 100: their note-offs sort equal. A
    // render gives them lengths step by step; each note-off goes behind its equals when placed, so those
    // the render left alone come first, then the others in the order of their last placements.
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> steps; // (note index, length)
        std::vector<int> keys;                   // of the note-offs at 100, in order
    };
    // In "each once" note 1 is given 50, the length it already has, which is no new placement: it
    // counts as left alone and its key 62 comes first. In "back and forth" it goes to 40 and back
    // to 50, so it is placed anew after note 0 and before note 2, giving 60, 62, 64.
    const Case cases[] = {
        {"each once", {{2, 70}, {0, 90}, {0, 100}, {1, 50}, {2, 80}}, {62, 60, 64}},
        {"back and forth", {{0, 90}, {2, 70}, {1, 40}, {0, 100}, {1, 50}, {2, 80}}, {60, 62, 64}},
        {"one moved, two left", {{1, 40}, {1, 50}}, {60, 64, 62}},
        {"moved away", {{0, 90}, {2, 70}, {2, 80}}, {62, 64}},
        {"deleted while held", {{0, 90}, {0, 100}, {2, 70}, {0, -1}, {2, 80}}, {62, 64}},
        // Its end on its own tick goes behind its note, the others among the note-offs as above.
        {"one of no length", {{1, 0}, {0, 90}, {0, 100}}, {64, 60}},
    };
    for (const Case& c : cases) {
        MeasureFixture f;
        CMidiNote* notes[] = {f.note(0, 100, 60), f.note(50, 50, 62), f.note(20, 80, 64)};
        LengthSteps group;
        for (const auto& [index, length] : c.steps)
            group.steps.emplace_back(notes[index], length);
        // ApplyGroups runs the render of the registered group. The registration is taken back
        // while both group and measure still exist.
        f.measure->RegisterGroup(&group);
        f.measure->ApplyGroups();
        f.measure->UnregisterGroup(&group);
        std::vector<int> keys;
        const std::vector<CMidiTrackEvent*>& events = f.measure->GetEvents();
        // Gathers the keys of the note-offs at tick 100 in list order. The cast to CMidiNote
        // relies on the test adding no other kind of event with a duration.
        for (const CMidiTrackEvent* event : events)
            if (auto* end = dynamic_cast<const CMidiDurationEndEvent*>(event); end && end->GetTime() == 100)
                keys.push_back(static_cast<const CMidiNote*>(end->GetStart())->GetKey());
        EXPECT_EQ(keys, c.keys) << c.name;
        // Whatever the steps did, the whole list must still be sorted by EventLess, not just the
        // note-offs at tick 100.
        EXPECT_TRUE(std::is_sorted(events.begin(), events.end(), EventLess)) << c.name;
        for (size_t i = 0; i < events.size(); ++i)
            if (auto* end = dynamic_cast<const CMidiDurationEndEvent*>(events[i]);
                end && end->GetTime() == end->GetStart()->GetTime()) {
                EXPECT_TRUE(i > 0 && events[i - 1] == end->GetStart()) << c.name;
            }
        EXPECT_EQ(vl::test::checkSongLinks(*f.song), "") << c.name;
    }
}

TEST(CMidiMeasure, FillDrumPatternPlaysThePatternBarByBar)
{
    vl::test::FakeSongHost host;
    CMidi song;
    song.SetDocument(&host);
    CMidiPart* part = song.CreatePart(0);
    part->AppendSystem(true);
    part->AppendSystem(true);
    // The first system is bar 0 of the song and the second holds bars 1 and 2, so the pattern has
    // to continue across systems instead of starting again.
    part->GetSystem(1)->SetBarCount(2);
    CMidiTrack* track = part->GetFirstTrack();
    CMidiMeasure* first = track->GetFirstMeasure();
    CMidiMeasure* second = track->GetMeasureByIndex(1);
    // Controller 10 is pan and must survive a fill; the note of key 70 must be replaced by the
    // pattern's notes.
    auto* pan = new CMidiControlEvent(song.AllocateObjectId(), 10, 30);
    first->AddEvent(pan);
    first->AddEvent(new CMidiNote(song.AllocateObjectId(), 70, 90, 5, 10));

    // Two pattern bars: a kick and a half-beat-late snare, then a hat; one item past the bar is dropped.
    CDrumPattern pattern;
    // The values are pattern bar, beat, offset and key, then length and velocity, with offset and
    // length in thousandths of a beat. At 120 ticks a beat the snare starts at 2 * 120 + 60 = 300
    // and lasts 30. Beat 9 would start at 1080, past the 480 ticks of the bar.
    pattern.AddEvent({0, 0, 0, 36, 500, 100});
    pattern.AddEvent({0, 2, 500, 38, 250, 80});
    pattern.AddEvent({0, 9, 0, 49, 100, 70});
    pattern.AddEvent({1, 1, 0, 42, 5000, 60});
    pattern.measures = 2;
    pattern.beats = 4;

    auto notes = [](CMidiMeasure* m) {
        std::vector<std::tuple<int, int, int, int>> out;
        for (CMidiTrackEvent* e : m->GetEvents())
            if (auto* n = dynamic_cast<CMidiNote*>(e))
                out.emplace_back(n->GetTime(), n->GetDuration(), n->GetKey(), n->GetVelocity());
        return out;
    };
    const int bar = first->GetSystem()->GetMeasureLength();
    ASSERT_EQ(bar, 480);
    first->FillDrumPattern(&pattern);
    using N = std::tuple<int, int, int, int>;
    EXPECT_EQ(notes(first), (std::vector<N>{{0, 60, 36, 100}, {300, 30, 38, 80}}));
    // The pan event stays, a volume event of the drums joins it.
    EXPECT_EQ(pan->GetMeasure(), first);
    CMidiTrackEvent* volume = first->FindNextMatching(nullptr, kController, 7);
    ASSERT_NE(volume, nullptr);
    CMidiInstrument* drums = song.GetInstrumentList()->GetPercussionInstrument();
    EXPECT_EQ(static_cast<CMidiEvent*>(volume)->GetInstrument(), drums);

    // The second system holds bars 1 and 2: pattern bars 1 and 0 with the second bar's offset; the long
    // hat is cut at the bar line.
    second->FillDrumPattern(&pattern);
    // Bar 1 takes pattern bar 1 % 2 = 1: the hat at 120 would last 600 ticks and is cut to 360 to
    // end at 480. Bar 2 takes pattern bar 0, shifted by 480, so the snare lands at 780.
    EXPECT_EQ(notes(second), (std::vector<N>{{120, 360, 42, 60}, {480, 60, 36, 100}, {780, 30, 38, 80}}));
    for (CMidiTrackEvent* e : second->GetEvents()) {
        if (auto* n = dynamic_cast<CMidiNote*>(e)) {
            EXPECT_EQ(n->GetInstrument(), drums);
        }
    }
    EXPECT_TRUE(vl::test::checkInstrumentCounts(song).empty());

    // No pattern, or a pattern of no bars, empties the measure, the first one included.
    CDrumPattern empty;
    empty.measures = 0;
    const CDrumPattern* nothing[] = {nullptr, &empty};
    for (const CDrumPattern* none : nothing) {
        // Filled again before each emptying, so that there are notes to remove both times.
        first->FillDrumPattern(&pattern);
        first->FillDrumPattern(none);
        EXPECT_TRUE(notes(first).empty());
        // Unlike a real fill, emptying takes the pan event too. It is searched for by controller
        // number because the pan pointer may no longer be used.
        EXPECT_EQ(first->FindNextMatching(nullptr, kController, 10), nullptr);
    }
    EXPECT_TRUE(vl::test::checkInstrumentCounts(song).empty());
}
