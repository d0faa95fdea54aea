/*
 * Checks how AssignVoicesInTrack spreads the notes of a measure over voices, on small songs built
 * for one case at a time. Notes are added first, the allocator then writes a voice into each, and
 * voicesOf reads them back in the order they were created. The highest voice index is shared by
 * the whole process, so the table test sets it through a guard object.
 */
#include "midi/VoiceAllocator.h"

#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using vl::test::FakeSongHost;

namespace {

// Two systems of 4/4 at 120 ticks a quarter.
struct VoiceAllocatorSong
{
    FakeSongHost host;
    CMidi song;
    CMidiTrack* track;

    VoiceAllocatorSong()
    {
        song.SetDocument(&host);
        song.ApplyTicksPerQuarter(120);
        CMidiPart* part = song.CreatePart(0);
        part->AppendSystem(true);
        part->AppendSystem(true);
        track = part->GetFirstTrack();
    }
    // Places a note in the first measure, 480 ticks long; the cases here end by tick 360, so none
    // crosses a bar line.
    CMidiNote* note(int time, int duration, int key)
    {
        auto* n = new CMidiNote(song.AllocateObjectId(), key, 100, time, duration);
        track->GetMeasureByIndex(0)->AddEvent(n);
        return n;
    }
};

// Restores the process-wide limit after a case.
struct VoiceAllocatorMaxVoices
{
    // The index is inclusive: 0 allows one voice, 3 allows four.
    explicit VoiceAllocatorMaxVoices(int index) { SetMaxVoiceIndex(index); }
    ~VoiceAllocatorMaxVoices() { SetMaxVoiceIndex(3); }
};

std::vector<int> voicesOf(const std::vector<CMidiNote*>& notes)
{
    std::vector<int> voices;
    for (const CMidiNote* n : notes)
        voices.push_back(n->GetVoice());
    return voices;
}

} // namespace

// Two notes start together, the first with key 60 and length 240. -1 marks a note that got no
// voice. A unison moves to a second voice when there is one and otherwise shares voice 0.
TEST(AssignVoices, ChordsShareAVoiceAndDifferentEndsTakeFurtherVoicesWhileAnyIsFree)
{
    struct Case
    {
        const char* what;
        int maxVoice;
        int secondLength, secondKey;
        std::vector<int> voices;
    } const cases[] = {
        {"chord", 3, 240, 64, {0, 0}},
        {"different ends", 3, 120, 64, {0, 1}},
        {"different ends, one voice: dropped", 0, 120, 64, {0, -1}},
        {"unison doubling, one voice", 0, 240, 60, {0, 0}},
        {"unison doubling, two voices", 1, 240, 60, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceAllocatorMaxVoices limit(c.maxVoice);
        VoiceAllocatorSong f;
        std::vector<CMidiNote*> notes = {f.note(0, 240, 60), f.note(0, c.secondLength, c.secondKey)};
        AssignVoicesInTrack(f.track);
        EXPECT_EQ(voicesOf(notes), c.voices);
        const CMidiMeasure* measure = f.track->GetMeasureByIndex(0);
        // The measure's flags must match the assigned voices exactly; -1 equals no index and so
        // marks nothing as used.
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(measure->IsVoiceUsed(v),
                      std::find(c.voices.begin(), c.voices.end(), v) != c.voices.end())
                << v;
    }
}

TEST(AssignVoices, AChordSpreadsOverAVoiceThatIsSilentForItsWholeLength)
{
    VoiceAllocatorSong f;
    // The note in voice 1 ends at 240, just where the chord begins, and that already counts as
    // silent.
    std::vector<CMidiNote*> notes = {f.note(0, 120, 60), f.note(0, 240, 64), f.note(240, 120, 67),
                                     f.note(240, 120, 71)};
    AssignVoicesInTrack(f.track);
    EXPECT_EQ(voicesOf(notes), (std::vector<int>{0, 1, 0, 1}));
    // While voice 1 still sounds the chord stays together.
    VoiceAllocatorSong g;
    // Here voice 1 sounds until 300, which overlaps the chord's span from 240 to 360.
    std::vector<CMidiNote*> held = {g.note(0, 120, 60), g.note(0, 300, 64), g.note(240, 120, 67),
                                    g.note(240, 120, 71)};
    AssignVoicesInTrack(g.track);
    EXPECT_EQ(voicesOf(held), (std::vector<int>{0, 1, 0, 0}));
}
