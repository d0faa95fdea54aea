/*
 * Checks range selection, marking and plain selection through the song's tree of parts, systems,
 * tracks, measures and events. Each test builds a fixture with notes around the system boundary,
 * calls one of the song's methods and reads the flags on the events and on the levels above them.
 */
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MetaEvent.h"
#include "midi/TrackEvent.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

using vl::test::FakeSongHost;

namespace {

// Two 4/4 systems of one track; notes on channels 0 and 1 at the ticks given, and a tempo at tick 100.
struct SelectionFixture
{
    FakeSongHost host;
    CMidi song;
    CMidiPart* part;
    CMidiTrack* track;
    std::vector<CMidiNote*> notes;
    CMidiTempo* tempo;

    SelectionFixture()
    {
        song.SetDocument(&host);
        part = song.CreatePart(0);
        part->AppendSystem(true);
        part->AppendSystem(true);
        track = part->GetFirstTrack();
        // A system is 480 ticks long, so 479 is the last tick of the first and 480 the first of
        // the second. Every tick gets a note on channel 0 and then one on channel 1: notes[6] is
        // tick 480 on channel 0, notes[9] is tick 700 on channel 1.
        const int ticks[] = {0, 100, 479, 480, 700};
        for (int tick : ticks)
            for (BYTE channel = 0; channel < 2; ++channel) {
                // Events hold times relative to their measure, so the system's start is
                // subtracted; tick 700 is stored as 220.
                CMidiSystem* system = part->FindSystemAt(tick, false);
                auto* note = new CMidiNote(song.AllocateObjectId(), 60, 90, tick - system->GetStartTick(), 10,
                                           channel);
                system->GetFirstMeasure()->AddEvent(note);
                notes.push_back(note);
            }
        tempo = new CMidiTempo(song.AllocateObjectId());
        tempo->SetTimes(100);
        part->GetFirstSystem()->GetFirstMeasure()->AddEvent(tempo);
    }

    std::vector<int> selectedTicks(int channel) const
    {
        std::vector<int> out;
        for (CMidiNote* n : notes)
            if (n->GetChannel() == channel && n->IsInRange())
                out.push_back(n->GetAbsoluteTime());
        return out;
    }
};

} // namespace

// Both ends of a range belong to it: 0 to 479 takes the note at 479 but not the one at 480. A
// start of -1 begins at the song's start, and -1 for both ends takes the whole song. Bit n of the
// mask lets channel n through, so 1 keeps channel 0 alone.
TEST(CMidiRangeSelectionObject, SelectRangeWalksMeasuresAndFiltersChannels)
{
    const struct
    {
        int from, to;
        std::uint32_t mask;
        std::vector<int> channel0, channel1;
        bool tempo;
    } cases[] = {
        {0, 479, ~0u, {0, 100, 479}, {0, 100, 479}, true},
        {-1, 100, ~0u, {0, 100}, {0, 100}, true},
        {200, 600, ~0u, {479, 480}, {479, 480}, false},
        // A start at or after the song's end selects the whole song.
        {960, 1000, ~0u, {0, 100, 479, 480, 700}, {0, 100, 479, 480, 700}, true},
        // Channel 0 only; the tempo is no channel event and passes the filter.
        {-1, -1, 1u, {0, 100, 479, 480, 700}, {}, true},
    };
    for (const auto& c : cases) {
        SelectionFixture f;
        f.song.SelectRange(c.from, c.to, c.mask);
        EXPECT_EQ(f.selectedTicks(0), c.channel0) << c.from << ".." << c.to;
        EXPECT_EQ(f.selectedTicks(1), c.channel1) << c.from << ".." << c.to;
        EXPECT_EQ(f.tempo->IsInRange(), c.tempo) << c.from << ".." << c.to;
        EXPECT_TRUE(f.track->HasSelection());
        EXPECT_TRUE(f.part->HasSelection());
    }
}

TEST(CMidiRangeSelectionObject, ClearAndMarkPassDownTheTree)
{
    SelectionFixture f;
    // Covers the first system only, so the note at tick 480 serves as the one that must stay
    // unmarked.
    f.song.SelectRange(0, 479, ~0u);
    CMidiMeasure* first = f.part->GetFirstSystem()->GetFirstMeasure();

    f.song.MarkAllFromRange(true);
    EXPECT_TRUE(f.notes[0]->IsMarked());
    EXPECT_TRUE(f.notes[0]->IsInRange());
    EXPECT_FALSE(f.notes[6]->IsMarked());
    EXPECT_TRUE(first->IsMarked());
    EXPECT_TRUE(f.song.IsMarked());
    EXPECT_TRUE(first->HasMarkedEvent());

    // Without self only the events lose their flags; every level's range ends go.
    f.song.ClearRange(false);
    EXPECT_FALSE(f.notes[0]->IsInRange());
    EXPECT_TRUE(first->IsInRange());
    EXPECT_TRUE(f.song.IsInRange());
    // -1 stands for no range; the ends are reset here although the measure itself keeps its
    // in-range flag.
    EXPECT_EQ(first->GetRangeStart(), -1);
    EXPECT_EQ(f.track->GetRangeEnd(), -1);

    // The first argument is the new flag, the second includes the containers themselves, so the
    // song's own mark goes too.
    f.song.SetMarkedAll(false, true);
    EXPECT_FALSE(first->HasMarkedEvent());
    EXPECT_FALSE(f.song.IsMarked());

    // Without self the events are selected and the track above them is not.
    f.song.SelectAll(false);
    EXPECT_TRUE(f.notes[9]->IsSelected());
    EXPECT_FALSE(f.track->IsSelected());
    f.song.DeselectAll(true);
    EXPECT_FALSE(f.notes[9]->IsSelected());

    f.song.SelectWholeRange(false);
    EXPECT_TRUE(f.notes[9]->IsInRange());
}
