/*
 * Exercises track-level editing and lookup on a song built in memory: splitting notes into tied
 * pieces, moving events between measures, searching by tick, composing display names, placing the
 * end of track and changing resolution. Most cases build a song through the fixture, add events to
 * a measure, edit them through the track, then check measure-relative and absolute ticks. Expected
 * values rest on one measure of 480 ticks per system, so system n, counted from zero, starts at
 * tick n * 480 until the resolution changes.
 */
#include "midi/MidiTrack.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MetaEvent.h"
#include "midi/TrackEvent.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using vl::test::FakeSongHost;
using namespace vl::midi;

namespace {

struct TrackFixture
{
    // Declared before song because members are destroyed in reverse order: song receives this
    // object's address and so goes away while the host still exists.
    FakeSongHost host;
    CMidi song;
    CMidiPart* part;
    CMidiTrack* track;

    explicit TrackFixture(int systems)
    {
        song.SetDocument(&host);
        part = song.CreatePart(0);
        for (int i = 0; i < systems; ++i)
            part->AppendSystem(true);
        track = part->GetFirstTrack();
    }

    // Rewinds to the head of the tie chain first, so passing a middle piece gives the same list of
    // (absolute start, duration) pairs as passing the head.
    std::vector<std::pair<int, int>> pieces(CMidiNote* note) const
    {
        std::vector<std::pair<int, int>> out;
        for (CMidiNote* piece = note->GetTieStart(); piece; piece = piece->GetTieNext())
            out.emplace_back(piece->GetAbsoluteTime(), piece->GetDuration());
        return out;
    }
};

int noteCount(const CMidiTrack& track)
{
    int count = 0;
    // A null argument asks for the first event, and a null result ends the walk. Each tied piece
    // is an event of its own, so one long note can count several times.
    for (CMidiTrackEvent* e = track.GetEventAfter(nullptr); e; e = track.GetEventAfter(e))
        count += e->GetStatus() == kNoteOn;
    return count;
}

} // namespace

TEST(CMidiTrack, LongNoteIsSplitIntoTiedPiecesAtBarLines)
{
    TrackFixture f(1);
    auto* note = new CMidiNote(f.song.AllocateObjectId(), 60, 100, 0, 1);
    f.part->GetFirstSystem()->GetFirstMeasure()->AddEvent(note);
    // 1000 ticks from 100 before the first bar line: the part grows the systems it needs.
    f.track->MoveNote(note, 380, 1000);
    EXPECT_EQ(f.part->GetSystemCount(), 3);
    EXPECT_EQ(f.pieces(note), (std::vector<std::pair<int, int>>{{380, 100}, {480, 480}, {960, 420}}));
    EXPECT_EQ(note->GetTiedDuration(0), 1000);
    EXPECT_EQ(noteCount(*f.track), 3);

    // Shortening drops the continuation pieces.
    f.track->SetNoteSpan(note, 50);
    EXPECT_EQ(f.pieces(note), (std::vector<std::pair<int, int>>{{380, 50}}));
    EXPECT_EQ(noteCount(*f.track), 1);

    // Lengthening again reuses nothing stale and ties fresh pieces.
    f.track->SetNoteSpan(note, 600);
    // 380 + 600 ends at 980: 100 ticks up to the bar line at 480, a full bar of 480, then 20 past
    // 960.
    EXPECT_EQ(f.pieces(note), (std::vector<std::pair<int, int>>{{380, 100}, {480, 480}, {960, 20}}));
}

TEST(CMidiTrack, EventsMoveAcrossSystemsAndTheEndIsInclusiveOnlyWhenAsked)
{
    TrackFixture f(2);
    auto* key = new CMidiMetaKeySignature(f.song.AllocateObjectId());
    f.part->GetFirstSystem()->GetFirstMeasure()->AddEvent(key);
    EXPECT_TRUE(f.track->MoveEvent(key, 480, false));
    EXPECT_EQ(key->GetMeasure(), f.part->GetSystem(1)->GetFirstMeasure());
    EXPECT_EQ(key->GetTime(), 0);
    EXPECT_FALSE(f.track->MoveEvent(key, 480, false)); // already there
    // Tick 480 is both the end of the first system and the start of the second. The inclusive flag
    // does not pull back an event that already sits on the requested tick.
    EXPECT_FALSE(f.track->MoveEvent(key, 480, true));

    auto* other = new CMidiMetaKeySignature(f.song.AllocateObjectId());
    f.part->GetFirstSystem()->GetFirstMeasure()->AddEvent(other);
    EXPECT_TRUE(f.track->MoveEvent(other, 480, true)); // the end of the first system counts as in it
    EXPECT_EQ(other->GetMeasure(), f.part->GetSystem(0)->GetFirstMeasure());
    EXPECT_EQ(other->GetTime(), 480);
    EXPECT_EQ(other->GetAbsoluteTime(), 480);
}

TEST(CMidiTrack, SearchesAcrossMeasures)
{
    TrackFixture f(3);
    auto* tempo = new CMidiTempo(f.song.AllocateObjectId());
    f.part->GetSystem(1)->GetFirstMeasure()->AddEvent(tempo);
    // The time is relative to the measure, so 0 in the second system means absolute tick 480.
    tempo->SetTimes(0); // at tick 480
    // Strictly before: a tempo exactly at the tick needs tick + 1.
    EXPECT_EQ(f.track->FindLastEventBefore(480, kMeta, kMetaTempo), nullptr);
    EXPECT_EQ(f.track->FindLastEventBefore(481, kMeta, kMetaTempo), tempo);
    EXPECT_EQ(f.track->FindLastEventBefore(1400, kMeta, kMetaTempo), tempo);
    EXPECT_EQ(f.song.FindTempoAt(481), tempo);
    EXPECT_EQ(f.track->FindEventAt(480, kMeta, kMetaTempo), tempo);
    EXPECT_EQ(f.track->FindEventAt(481, kMeta, kMetaTempo), nullptr);
    EXPECT_EQ(f.track->GetEventAfter(nullptr), tempo);
    // With null, the forward search starts at the first event and the backward one at the last;
    // both give the tempo here.
    EXPECT_EQ(f.track->GetEventBefore(nullptr), tempo);
    // The end follows the tempo at 480, not the 1440 ticks that three systems span.
    EXPECT_EQ(f.track->GetEndTick(), 480);
}

TEST(CMidiTrack, DisplayNames)
{
    FakeSongHost host;
    CMidi song;
    song.SetDocument(&host);
    song.CreatePart(0);
    CMidiPart* part = song.CreatePart(1);
    song.CreatePart(2);
    part->AppendTrack(new CMidiTrack(1, part, false));
    auto* bass = new CMidiTrack(2, part, false);
    part->AppendTrack(bass);
    bass->SetNameDirect("Bass");

    CString text;
    bass->GetDisplayName(&text, false);
    // The part created with 1 prints as 2, while the track constructed with 2 prints as 2. The
    // long form puts an extra space before single digits; the short form does not.
    EXPECT_EQ(text, CString("Part  2, Track  2: Bass"));
    bass->GetDisplayName(&text, true);
    EXPECT_EQ(text, CString("2: Bass"));
    bass->SetNameDirect("");
    bass->GetDisplayName(&text, true);
    EXPECT_EQ(text, CString("2"));
    bass->GetDisplayName(&text, false);
    EXPECT_EQ(text, CString("Part  2, Track  2"));

    part->SetName("Strings");
    EXPECT_EQ(part->GetTitle(false), CString("Score Part  2: Strings"));
    EXPECT_EQ(part->GetTitle(true), CString("2: Strings"));
}

TEST(CMidiTrack, ScoreLinkedTracksKeepTheirEndAtTheLastSystem)
{
    FakeSongHost host;
    CMidi song;
    song.SetDocument(&host);
    CMidiPart* part = song.CreatePart(0);
    CScoreSyncObject scorePart;
    part->LinkPeer(&scorePart);
    part->AppendSystem(true);
    part->AppendSystem(true);
    CMidiTrack* track = part->GetFirstTrack();
    ASSERT_NE(track->GetEndOfTrack(), nullptr);
    // Two bars of 480 end at 960. The end event stays in the second system's measure, at its
    // closing edge, and falls back to 480 once that measure is removed.
    EXPECT_EQ(track->GetEndOfTrack()->GetAbsoluteTime(), 960);
    EXPECT_EQ(track->GetEndOfTrack()->GetMeasure(), part->GetSystem(1)->GetFirstMeasure());

    track->RemoveMeasure(track->GetLastMeasure());
    ASSERT_NE(track->GetEndOfTrack(), nullptr);
    EXPECT_EQ(track->GetEndOfTrack()->GetAbsoluteTime(), 480);
    EXPECT_FALSE(track->RemoveMeasure(nullptr));
    // scorePart is destroyed before song, being declared later, so the link has to be cut while
    // both still exist.
    part->UnlinkPeer();
}

TEST(CMidiTrack, ResolutionChangeKeepsAbsoluteTicksOfMidiOnlyTracks)
{
    TrackFixture f(2);
    auto* note = new CMidiNote(f.song.AllocateObjectId(), 64, 90, 0, 1);
    f.part->GetSystem(1)->GetFirstMeasure()->AddEvent(note);
    note->SetTimes(100); // tick 580
    // The note covers 580 to 780, inside the second bar (480 to 960), so it stays in one piece.
    f.track->SetNoteSpan(note, 200);
    ASSERT_EQ(note->GetAbsoluteTime(), 580);

    f.song.SetTicksPerQuarter(nullptr, 240);
    EXPECT_EQ(f.song.GetTicksPerQuarter(), 240);
    // Bars are 960 ticks now: the note sits in the first system, still at tick 580.
    EXPECT_EQ(note->GetAbsoluteTime(), 580);
    EXPECT_EQ(note->GetMeasure(), f.part->GetSystem(0)->GetFirstMeasure());
    EXPECT_EQ(note->GetTiedDuration(0), 200);

    f.song.SetTicksPerQuarter(nullptr, 0); // refused
    EXPECT_EQ(f.song.GetTicksPerQuarter(), 240);
}
