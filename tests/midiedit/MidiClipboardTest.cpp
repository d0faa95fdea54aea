/*
 * Runs CMidiClipboard on real MIDI parts: events are marked, then copied, cut or deleted, and
 * pasted in mix, replace or shift mode. Most tests share a fixture whose undo list records the
 * commands; they compare lists of notes and controllers with expected values, and text dumps of
 * the song before a command, after it, after undo and after redo. Marking has to come before Copy,
 * Cut or Delete, which work on what is marked. The last two tests use a part linked to a score,
 * where the steps land in the score document's undo list.
 */
#include "midiedit/MidiClipboard.h"

#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using vl::test::FakeSongHost;
using namespace vl::midi;

namespace {

// A MIDI-only part: the first track and three more, six 4/4 systems of 480 ticks, every step undoable.
struct ClipboardFixture
{
    FakeSongHost host;
    CMidi song;
    CMidiPart* part;
    CUndoList undo;
    // Keeps the addresses of the undo list and the host's counter. Declared after both, it is
    // destroyed before them.
    CUndoTransaction transaction{nullptr, &undo, &host.counter};
    CMidiClipboard clipboard;

    ClipboardFixture()
    {
        host.transaction = &transaction;
        song.SetDocument(&host);
        part = song.CreatePart(0);
        // With the first track at index 0 these take 1 to 3, so tracks that a paste adds start at
        // index 4.
        for (int i = 1; i <= 3; ++i)
            part->AppendTrack(new CMidiTrack(song.AllocateObjectId(), part, false));
        for (int i = 0; i < 6; ++i)
            part->AppendSystem(true);
    }

    CMidiTrack* track(int index) const { return part->GetTrack(index); }
    // Finds the system around the tick, then the track's measure in it: tick 1300 is in the system
    // that runs from 960 to 1440. The system is used without a null check, so pass ticks below
    // 2880, the end of the six systems.
    CMidiMeasure* measureAt(int trackIndex, int tick) const
    {
        return part->FindSystemAt(tick, false)->GetMeasure(track(trackIndex));
    }
    // Events are placed by their time within the system, not the song: tick 1500 gives 60, as its
    // system starts at 1440.
    int local(int tick) const { return tick - part->FindSystemAt(tick, false)->GetStartTick(); }

    // A note built outside the undo history, split at barlines like any other.
    CMidiNote* note(int trackIndex, int tick, int length, int key = 60)
    {
        return CMidiNote::InsertNote(nullptr, measureAt(trackIndex, tick), 0, local(tick), length, key, 90);
    }
    CMidiTrackEvent* controller(int trackIndex, int tick, int value)
    {
        // Like note(), this goes straight into the measure and leaves no undo step, so a test can
        // set up its events and still expect exactly one step from the paste.
        auto* event = new CMidiControlEvent(song.AllocateObjectId(), 7, value);
        event->SetTimes(local(tick));
        measureAt(trackIndex, tick)->AddEvent(event);
        return event;
    }
    // Marks what the views' range selection covers, as their commands do before the clipboard runs.
    void mark(int from, int to, int firstTrack, int lastTrack)
    {
        // Clears the marks of an earlier call first, so the last call alone decides what a copy
        // takes.
        song.SetMarkedAll(false, true);
        for (int i = firstTrack; i <= lastTrack; ++i)
            track(i)->SelectRange(from, to, ~0u);
        // Has to follow the loop: it marks events from the ranges that the tracks were just given.
        part->MarkAllFromRange(true);
    }

    // Notes of a track as (start, chain length, key), a tie chain once.
    std::vector<std::tuple<int, int, int>> notes(int trackIndex) const
    {
        std::vector<std::tuple<int, int, int>> out;
        // Later pieces of a tie chain are skipped and the first one reports the whole length: a
        // note at 400 of 300 ticks is stored as 80 and 220 around the barline at 480, but comes
        // out as (400, 300, key).
        for (CMidiMeasure* m = track(trackIndex)->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* e : m->GetEvents())
                if (auto* n = dynamic_cast<CMidiNote*>(e); n && !n->GetTiePrev())
                    out.emplace_back(n->GetAbsoluteTime(), n->GetTiedDuration(0), n->GetKey());
        // Ordered by start, then length, then key, so the expected lists don't depend on how a
        // measure orders events at the same time.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<int> controllerTimes(int trackIndex) const
    {
        std::vector<int> out;
        for (CMidiMeasure* m = track(trackIndex)->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* e : m->GetEvents())
                if (e->GetStatus() == kController)
                    out.push_back(e->GetAbsoluteTime());
        return out;
    }
    // Everything that tells one song state from another: every event with its place and data, and the id
    // of each that keeps one (note ends and the later pieces of a tie chain are made anew with their note).
    static bool keepsId(const CMidiTrackEvent* e)
    {
        auto* n = dynamic_cast<const CMidiNote*>(e);
        return e->GetStatus() != kNoteOff && !(n && n->GetTiePrev());
    }
    std::string dump() const
    {
        std::ostringstream out;
        out << host.instruments.GetCount() << " instruments, " << part->GetSystemCount() << " systems\n";
        // Events are printed in the order the measures hold them, unsorted, so undo has to restore
        // that order too. Those without a lasting id print 0, which lets a redo make them anew and
        // still match.
        for (int t = 0; t < part->GetTrackCount(); ++t)
            for (CMidiMeasure* m = track(t)->GetFirstMeasure(); m; m = m->GetNext())
                for (CMidiTrackEvent* e : m->GetEvents())
                    out << t << ' ' << m->GetSystem()->GetIndex() << ' ' << (keepsId(e) ? e->GetId() : 0) << ' '
                        << int(e->GetStatus())
                        << ' ' << e->GetAbsoluteTime() << ' ' << e->GetColumnText(kColumnDuration, 0) << ' '
                        << e->GetColumnText(kColumnPitch, 0) << ' ' << e->GetColumnText(kColumnValue, 0) << '\n';
        return out.str();
    }
};

} // namespace

TEST(CMidiClipboard, CopyWithNothingMarkedKeepsTheOldContents)
{
    ClipboardFixture f;
    f.note(1, 0, 120, 64);
    f.mark(0, 479, 1, 1);
    ASSERT_TRUE(f.clipboard.Copy(f.part));
    f.song.SetMarkedAll(false, true); // nothing selected
    // A refused copy must leave the held note alone; the paste below proves it by bringing back
    // key 64.
    EXPECT_FALSE(f.clipboard.Copy(f.part));
    ASSERT_FALSE(f.clipboard.IsEmpty());
    // After the part come the number of repeats, the start tick, the first target track, the mode,
    // whether all rows go into one track, and whether each row gets a new track.
    ASSERT_TRUE(f.clipboard.Paste(f.part, 1, 960, 2, CMidiClipboard::kMix, false, false));
    EXPECT_EQ(f.notes(2), (std::vector<std::tuple<int, int, int>>{{960, 120, 64}}));
}

TEST(CMidiClipboard, PasteOnAnEmptyClipboardChangesNothing)
{
    ClipboardFixture f;
    const std::string before = f.dump();
    EXPECT_TRUE(f.clipboard.IsEmpty());
    EXPECT_FALSE(f.clipboard.Paste(f.part, 1, 0, 1, CMidiClipboard::kMix, false, false));
    EXPECT_EQ(f.dump(), before);
    // A refused paste must not leave an empty step behind that the user would have to undo for
    // nothing.
    EXPECT_EQ(f.undo.GetUndoCount(), 0);
}

TEST(CMidiClipboard, ATiedNoteIsHeldWholeAndSplitAgainWherePasted)
{
    ClipboardFixture f;
    CMidiNote* tied = f.note(1, 400, 300, 62);
    ASSERT_NE(tied->GetTieNext(), nullptr); // across the barline at 480
    f.mark(0, 959, 1, 1);
    ASSERT_TRUE(f.clipboard.Copy(f.part));
    // Rows are counted by the source track's index: copying track 1 alone gives two rows, with the
    // note in row 1.
    ASSERT_EQ(f.clipboard.GetHeldTrackCount(), 2);
    const auto held = f.clipboard.GetHeldEvents(1);
    ASSERT_EQ(held.size(), 1u); // the chain as one note, its end event left behind
    EXPECT_EQ(static_cast<const CMidiNote*>(held[0])->GetKey(), 62);
    // The held span begins at the first event, not at the start of the marked range, 0. It runs
    // from 400 to 700, hence the length of 300.
    EXPECT_EQ(f.clipboard.GetStartTime(), 400);
    EXPECT_EQ(f.clipboard.GetLength(), 300);

    // Everything moves by 900 ticks, from 400 to 1300. The note now ends at 1600, so its split
    // falls at another place than in the source: 140 ticks before the barline at 1440 and 160
    // after it.
    ASSERT_TRUE(f.clipboard.Paste(f.part, 1, 1300, 2, CMidiClipboard::kMix, false, false));
    EXPECT_EQ(f.notes(2), (std::vector<std::tuple<int, int, int>>{{1300, 300, 62}}));
    const auto* head = static_cast<CMidiNote*>(f.measureAt(2, 1300)->GetEvents().front());
    ASSERT_NE(head->GetTieNext(), nullptr); // split at the barline at 1440
    EXPECT_EQ(head->GetTieNext()->GetAbsoluteTime(), 1440);
}

TEST(CMidiClipboard, CopyAndPasteElsewhereGiveTheSameEventsShiftedAndUndoRestoresExactly)
{
    ClipboardFixture f;
    f.note(1, 0, 240, 60);
    f.note(1, 240, 600, 67); // tied across 480
    f.note(2, 120, 120, 48);
    f.controller(2, 200, 33);
    f.mark(0, 959, 1, 2);
    ASSERT_TRUE(f.clipboard.Copy(f.part));
    EXPECT_EQ(f.clipboard.GetFirstTrackIndex(), 1);

    const std::string before = f.dump();
    // The material starts at 0, so each event moves by 1440: the tied note from 240 to 1680, the
    // controller from 200 to 1640. The distance between the two rows stays as well, track 2's note
    // landing 120 ticks after track 1's first.
    ASSERT_TRUE(f.clipboard.Paste(f.part, 1, 1440, 1, CMidiClipboard::kMix, false, false));
    EXPECT_EQ(f.undo.GetUndoCount(), 1);
    EXPECT_EQ(f.notes(1), (std::vector<std::tuple<int, int, int>>{
                              {0, 240, 60}, {240, 600, 67}, {1440, 240, 60}, {1680, 600, 67}}));
    EXPECT_EQ(f.notes(2), (std::vector<std::tuple<int, int, int>>{{120, 120, 48}, {1560, 120, 48}}));
    EXPECT_EQ(f.controllerTimes(2), (std::vector<int>{200, 1640}));
    const std::string after = f.dump();

    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.dump(), before);
    ASSERT_TRUE(f.undo.Redo());
    // The dump contains event ids, so redo has to bring back events with the same ids as the first
    // paste, not merely equal notes.
    EXPECT_EQ(f.dump(), after);
}

TEST(CMidiClipboard, PasteRowsIntoOneTrackOrAsManyAndRepeatsBackToBack)
{
    using Notes = std::vector<std::tuple<int, int, int>>;
    const struct
    {
        const char* what;
        int count;
        bool intoOne;
        Notes track2, track3;
    } cases[] = {
        {"rows on their tracks", 1, false, {{50, 50, 72}, {960, 100, 60}}, {{1010, 50, 72}}},
        {"into one track", 1, true, {{50, 50, 72}, {960, 100, 60}, {1010, 50, 72}}, {}},
        {"count 3", 3, false, {{50, 50, 72}, {960, 100, 60}, {1060, 100, 60}, {1160, 100, 60}},
         {{1010, 50, 72}, {1110, 50, 72}, {1210, 50, 72}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClipboardFixture f;
        // Both notes end at 100, the second being 50 ticks long from 50, so the span is 100 ticks.
        // That is the distance between repeats: with count 3 the copies start at 960, 1060 and
        // 1160.
        f.note(1, 0, 100, 60);
        f.note(2, 50, 50, 72);
        f.mark(0, 479, 1, 2);
        ASSERT_TRUE(f.clipboard.Copy(f.part));
        EXPECT_EQ(f.clipboard.GetLength(), 100);
        // The first copied row goes to track 2 and the next to track 3, or both to track 2 when
        // put into one. Track 2 keeps its own note at 50, as the mix mode removes nothing.
        ASSERT_TRUE(f.clipboard.Paste(f.part, c.count, 960, 2, CMidiClipboard::kMix, c.intoOne, false));
        EXPECT_EQ(f.notes(2), c.track2);
        EXPECT_EQ(f.notes(3), c.track3);
    }
}

TEST(CMidiClipboard, AsNewTracksAddsATrackPerRowInThePasteStep)
{
    ClipboardFixture f;
    f.note(1, 0, 100, 60);
    f.note(2, 50, 600, 72); // tied across 480
    // The range ends before the tied note's second piece at 480. The first piece is enough to take
    // the whole chain, which is pasted below with all its 600 ticks.
    f.mark(0, 479, 1, 2);
    ASSERT_TRUE(f.clipboard.Copy(f.part));
    const std::string before = f.dump();

    // The target track 1 gets nothing here, as the note count of track 1 shows further down: both
    // rows go to tracks appended behind the existing four.
    ASSERT_TRUE(f.clipboard.Paste(f.part, 1, 960, 1, CMidiClipboard::kMix, false, true));
    EXPECT_EQ(f.undo.GetUndoCount(), 1);
    ASSERT_EQ(f.part->GetTrackCount(), 6);
    // A new track needs a measure in every system of the part, not just in those where notes were
    // pasted.
    EXPECT_EQ(f.track(4)->GetMeasureCount(), f.part->GetSystemCount());
    EXPECT_EQ(f.notes(4), (std::vector<std::tuple<int, int, int>>{{960, 100, 60}}));
    EXPECT_EQ(f.notes(5), (std::vector<std::tuple<int, int, int>>{{1010, 600, 72}}));
    EXPECT_EQ(f.notes(1).size(), 1u);
    const std::string after = f.dump();

    ASSERT_TRUE(f.undo.Undo());
    // Adding the tracks and filling them is one step, so a single undo takes away both.
    EXPECT_EQ(f.part->GetTrackCount(), 4);
    EXPECT_EQ(f.dump(), before);
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_EQ(f.part->GetTrackCount(), 6);
    EXPECT_EQ(f.dump(), after);
}

TEST(CMidiClipboard, SystemsAppendedByAPastePastTheEndGoWithItsUndo)
{
    ClipboardFixture f;
    f.note(1, 0, 600, 60); // tied across 480
    f.mark(0, 479, 1, 1);
    ASSERT_TRUE(f.clipboard.Copy(f.part));
    const std::string before = f.dump();
    ASSERT_EQ(f.part->GetSystemCount(), 6);

    // Six systems end at 2880: the notes at 3000 and 3600 need three more.
    ASSERT_TRUE(f.clipboard.Paste(f.part, 2, 3000, 1, CMidiClipboard::kMix, false, false));
    EXPECT_EQ(f.undo.GetUndoCount(), 1);
    // The copies are 600 ticks apart, the second running from 3600 to 4200. Nine systems reach to
    // 4320, while eight would end at 3840 and cut it short.
    EXPECT_EQ(f.part->GetSystemCount(), 9);
    EXPECT_EQ(f.notes(1), (std::vector<std::tuple<int, int, int>>{{0, 600, 60}, {3000, 600, 60}, {3600, 600, 60}}));
    const std::string after = f.dump();

    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.part->GetSystemCount(), 6);
    EXPECT_EQ(f.dump(), before);
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_EQ(f.dump(), after);
}

TEST(CMidiClipboard, ReplaceClearsTheClosedSpanAndCutsNotesAtItsEdges)
{
    ClipboardFixture f;
    f.note(1, 100, 400, 60);     // 100-500 around the span [200, 300]
    f.controller(1, 300, 1);     // exactly at the span's end: cleared
    f.controller(1, 301, 2);     // after it: stays
    f.note(1, 250, 20, 65);      // inside: deleted
    f.note(2, 1500, 100, 72);    // the material: 100 ticks
    // The marked range starts at 1440 but the held material at the note, 1500, so a paste at 200
    // puts the note exactly there and the replaced span is 200 to 300.
    f.mark(1440, 1919, 2, 2);
    ASSERT_TRUE(f.clipboard.Copy(f.part));
    const std::string before = f.dump();

    ASSERT_TRUE(f.clipboard.Paste(f.part, 1, 200, 1, CMidiClipboard::kReplace, false, false));
    // Of the long note, 100 to 200 and 300 to 500 remain as two notes of key 60, with the pasted
    // note of key 72 between them.
    EXPECT_EQ(f.notes(1), (std::vector<std::tuple<int, int, int>>{{100, 100, 60}, {200, 100, 72}, {300, 200, 60}}));
    EXPECT_EQ(f.controllerTimes(1), (std::vector<int>{301}));
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.dump(), before);
}

TEST(CMidiClipboard, ShiftMovesWhatFollowsByTheSpan)
{
    ClipboardFixture f;
    f.note(1, 100, 200, 60);  // sounds across 200: split
    f.note(1, 400, 50, 62);   // after: moved
    f.controller(3, 250, 5);  // another track of the part moves too
    f.note(2, 1500, 100, 72); // the material
    f.mark(1440, 1919, 2, 2);
    ASSERT_TRUE(f.clipboard.Copy(f.part));
    const std::string before = f.dump();

    ASSERT_TRUE(f.clipboard.Paste(f.part, 1, 200, 1, CMidiClipboard::kShift, false, false));
    // The note from 100 to 300 is split at 200 and its second half starts 100 ticks later, at 300.
    // The note at 400 moves to 500 by the same span.
    EXPECT_EQ(f.notes(1),
              (std::vector<std::tuple<int, int, int>>{{100, 100, 60}, {200, 100, 72}, {300, 100, 60}, {500, 50, 62}}));
    EXPECT_EQ(f.controllerTimes(3), (std::vector<int>{350}));
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.dump(), before);
}

TEST(CMidiClipboard, DeleteKeepsProgramChangesOfTheInstrumentAndTheEndOfTrack)
{
    ClipboardFixture f;
    CMidiInstrument* piano = f.song.CreateInstrumentForChannel(0);
    // Lies in the range marked below, but an instrument uses it, so Delete has to leave it in
    // place.
    auto* program = new CMidiProgramChange(f.song.AllocateObjectId(), piano->GetProgram());
    program->SetInstrument(piano);
    f.measureAt(1, 0)->AddEvent(program);
    f.note(1, 10, 100);
    f.controller(1, 20, 9);
    f.track(1)->PlaceEndOfTrack(400);
    f.mark(0, 479, 1, 1);
    const std::string before = f.dump();

    ASSERT_TRUE(f.clipboard.Delete(f.part));
    EXPECT_TRUE(f.notes(1).empty());
    EXPECT_TRUE(f.controllerTimes(1).empty());
    const auto& left = f.measureAt(1, 0)->GetEvents();
    // The note, its end event and the controller are gone. The program change and the end of track
    // stay, in that order.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0]->GetStatus(), kProgramChange);
    EXPECT_EQ(left[1]->GetTypeValue(), kMetaEndOfTrack);
    EXPECT_EQ(f.clipboard.GetChangedMeasures(), (std::vector<CMidiMeasure*>{f.measureAt(1, 0)}));
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.dump(), before);
}

TEST(CMidiClipboard, EachCommandNamesOnlyTheMeasuresItChanged)
{
    ClipboardFixture f;
    f.note(1, 10, 100);
    f.mark(0, 479, 1, 1);
    ASSERT_TRUE(f.clipboard.Cut(f.part));
    EXPECT_EQ(f.clipboard.GetChangedMeasures(), (std::vector<CMidiMeasure*>{f.measureAt(1, 0)}));
    // The list starts anew with each command: the measure emptied by the cut is no longer in it.
    // The 100 ticks from 1000 lie within the system from 960 to 1440, so one measure is named.
    ASSERT_TRUE(f.clipboard.Paste(f.part, 1, 1000, 1, CMidiClipboard::kReplace, false, false));
    EXPECT_EQ(f.clipboard.GetChangedMeasures(), (std::vector<CMidiMeasure*>{f.measureAt(1, 1000)}));
    // A shift can change many measures behind the paste, so the check is only that the first one,
    // which lies before it, isn't named.
    ASSERT_TRUE(f.clipboard.Paste(f.part, 1, 1500, 1, CMidiClipboard::kShift, false, false));
    for (CMidiMeasure* m : f.clipboard.GetChangedMeasures())
        EXPECT_NE(m, f.measureAt(1, 0));
}

TEST(CMidiClipboard, CutInAScoreLinkedPartRecordsOnlyWhatIsNoNote)
{
    // The part is the score's twin; its first track (tempo, metre) has no staff, so its notes are plain.
    vl::test::ScoreGrid score(1, 2);
    CMidi* song = score.document.GetMidi();
    song->SetDocument(&score.document);
    score.document.GetScore()->LinkMidi(song);
    CMidiPart* part = song->GetPart(0);
    ASSERT_TRUE(part->IsScoreLinked());
    CMidiMeasure* measure = part->GetFirstTrack()->GetFirstMeasure();
    CMidiNote::InsertNote(nullptr, measure, 0, 10, 100, 60, 90);
    auto* volume = new CMidiControlEvent(song->AllocateObjectId(), 7, 100);
    volume->SetTimes(20);
    measure->AddEvent(volume);
    // Taken before the cut, because afterwards the event is looked up by id instead of through its
    // pointer.
    const std::uint32_t volumeId = volume->GetId();
    part->GetFirstTrack()->SelectRange(0, 479, ~0u);
    part->MarkAllFromRange(true);
    auto notes = [&] {
        int count = 0;
        for (CMidiTrackEvent* e : measure->GetEvents())
            count += dynamic_cast<CMidiNote*>(e) != nullptr;
        return count;
    };

    CMidiClipboard clipboard;
    // Counted from here, since building the score may already have left steps in the list.
    const int steps = score.undo().GetUndoCount();
    ASSERT_TRUE(clipboard.Cut(part));
    EXPECT_EQ(notes(), 0);
    EXPECT_EQ(measure->FindEventById(volumeId), nullptr);
    ASSERT_EQ(score.undo().GetUndoCount(), steps + 1);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_NE(measure->FindEventById(volumeId), nullptr); // recorded
    EXPECT_EQ(notes(), 0);                                // applied directly: the score rebuilds notes
}

TEST(CMidiClipboard, APastePastTheEndOfAScorePartAddsMeasureColumnsThatUndoRemoves)
{
    vl::test::ScoreGrid score(1, 2);
    CMidi* song = score.document.GetMidi();
    song->SetDocument(&score.document);
    score.document.GetScore()->LinkMidi(song);
    CMidiPart* part = song->GetPart(0);
    ASSERT_TRUE(part->IsScoreLinked());
    const int systems = part->GetSystemCount();
    const int end = part->GetEndTime();
    auto* volume = new CMidiControlEvent(song->AllocateObjectId(), 7, 100);
    volume->SetTimes(20);
    part->GetFirstTrack()->GetFirstMeasure()->AddEvent(volume);
    // The range covers the controller at 20, which gives the copy something to hold.
    part->GetFirstTrack()->SelectRange(0, 100, ~0u);
    part->MarkAllFromRange(true);
    CMidiClipboard clipboard;
    ASSERT_TRUE(clipboard.Copy(part));

    const int steps = score.undo().GetUndoCount();
    // The start lies 100 ticks behind the part's end, so the paste needs systems that don't exist
    // yet.
    ASSERT_TRUE(clipboard.Paste(part, 1, end + 100, 0, CMidiClipboard::kMix, false, false));
    EXPECT_EQ(score.undo().GetUndoCount(), steps + 1);
    EXPECT_GT(part->GetSystemCount(), systems);
    // A linked part and its score must keep the same number of columns, both after the paste and
    // after its undo.
    EXPECT_EQ(score.grid().GetSystemCount(), part->GetSystemCount());
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(part->GetSystemCount(), systems);
    EXPECT_EQ(score.grid().GetSystemCount(), systems);
}
