/*
 * Tests how a note or other duration event keeps a separate end event in step with its time,
 * length and ties. Attaching an event to a measure creates the end; a note that crosses a bar line
 * becomes a chain of tied pieces, and the last piece holds the end for the whole chain. The edit
 * tests go through a transaction into the undo list and compare the track's bytes before and
 * after. Many steps finish with a check of the song's links, since ties, ends and measures point
 * at one another.
 */
#include "midi/DurationEvent.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiNoteGroup.h"
#include "midi/MidiParam.h"
#include "midi/MidiPart.h"
#include "midi/MidiStrings.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "tests/midi/MidiLinkCheck.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <tuple>
#include <vector>

using vl::test::checkSongLinks;
using vl::test::FakeSongHost;
using namespace vl::midi;

namespace {

using Bytes = std::vector<BYTE>;

// Serializes one event for the given layer, which selects between a note's two sets of velocities.
// EXPECT is used because ASSERT returns without a value and so does not compile in a function that
// returns one.
Bytes written(const CMidiTrackEvent& event, int layer = 0)
{
    CMidiByteBuffer buffer(0, nullptr);
    EXPECT_TRUE(event.WriteBytes(buffer, layer));
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// Four systems of 4/4 at 240 ticks a quarter: 960 ticks each.
struct Song
{
    // Declaration order matters: the transaction takes the addresses of undo and host.counter, and
    // the song points at the host, so those must be built earlier and destroyed later.
    FakeSongHost host;
    CMidi song;
    CMidiPart* part;
    CMidiTrack* track;
    CUndoList undo;
    CUndoTransaction transaction{nullptr, &undo, &host.counter};

    Song()
    {
        song.SetDocument(&host);
        song.ApplyTicksPerQuarter(240);
        part = song.CreatePart(0);
        for (int i = 0; i < 4; ++i)
            part->AppendSystem(true);
        track = part->GetFirstTrack();
    }
    CMidiMeasure* measure(int system) const { return track->GetMeasureByIndex(system); }
    // The time counts from the start of the measure, so time 100 in system 1 is tick 1060 of the
    // song. The measure takes over the note, and adding it also creates its end event; tests
    // therefore do not delete what they get here.
    CMidiNote* note(int system, int time, int duration, int key = 60)
    {
        auto* n = new CMidiNote(song.AllocateObjectId(), key, 100, time, duration);
        measure(system)->AddEvent(n);
        return n;
    }
    // Every event of the track as (absolute time, bytes): what the song would write.
    std::vector<std::pair<int, Bytes>> bytes() const
    {
        std::vector<std::pair<int, Bytes>> out;
        // A null argument starts at the first event. End events are part of this walk, so
        // note-offs appear in the list next to note-ons; meta events are left out.
        for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e))
            if (!dynamic_cast<CMidiMetaEvent*>(e))
                out.emplace_back(e->GetAbsoluteTime(), written(*e));
        return out;
    }
    int endEvents() const
    {
        int count = 0;
        for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e))
            count += dynamic_cast<CMidiDurationEndEvent*>(e) != nullptr;
        return count;
    }
};

// A duration event other than a note: it keeps its end only for a length of 0 or more.
class CSwell : public CMidiDurationEvent
{
public:
    explicit CSwell(std::uint32_t id) : CMidiDurationEvent(id, kController, kController, 0) {}
    bool ReadData(CMidiByteBuffer&) override { return true; }
    // The end event has no bytes of its own and asks its start event for them. One status byte is
    // enough to show that this override was called.
    bool WriteEndBytes(CMidiByteBuffer& buffer, int) const override { return put(buffer, 0xB0); }

protected:
    std::pair<int, int> messageData(int) const override { return {7, 0}; }
};

} // namespace

TEST(CMidiDurationEvent, EndEventFollowsTimeAndLength)
{
    struct Case
    {
        const char* what;
        bool attachFirst;
        int time;
        int duration;
        int endTime; // -1: no end event
    };
    // In the last case 700 + 260 = 960 is the bar line itself: the end stays in measure 0 at its
    // last tick instead of moving to time 0 of the next measure.
    const Case cases[] = {
        {"set while attached", true, 100, 200, 300},
        {"set while detached", false, 100, 200, 300},
        {"no length", true, 50, 0, 50},
        {"to the bar line", true, 700, 260, 960},
    };
    for (const Case& c : cases) {
        Song f;
        auto* note = new CMidiNote(f.song.AllocateObjectId(), 60, 100, 0, 10);
        if (c.attachFirst)
            f.measure(0)->AddEvent(note);
        // An attached note already has an end at tick 10, which must move with the change. A
        // detached one has no end yet and gets it from AddEvent with the new values.
        note->SetTimeAndDuration(c.time, c.duration);
        if (!c.attachFirst) {
            EXPECT_EQ(note->GetEndEvent(), nullptr) << c.what;
            f.measure(0)->AddEvent(note);
        }
        ASSERT_NE(note->GetEndEvent(), nullptr) << c.what;
        EXPECT_EQ(note->GetEndEvent()->GetTime(), c.endTime) << c.what;
        EXPECT_EQ(note->GetEndEvent()->GetMeasure(), f.measure(0)) << c.what;
        EXPECT_EQ(checkSongLinks(f.song), "") << c.what;
        // Kept but taken out: the end goes.
        note->DetachFromMeasure(f.measure(0), false);
        EXPECT_EQ(note->GetEndEvent(), nullptr) << c.what;
        EXPECT_EQ(f.endEvents(), 0) << c.what;
        // Detaching with false hands the note back to the caller, so the test must free it.
        delete note;
    }
}

TEST(CMidiDurationEvent, NegativeLengthDropsTheEndOfOtherDurationEvents)
{
    Song f;
    auto* swell = new CSwell(f.song.AllocateObjectId());
    swell->SetTimes(100);
    f.measure(0)->AddEvent(swell);
    ASSERT_NE(swell->GetEndEvent(), nullptr);
    // The end is removed from the measure as well as from the event, which leaves the swell as the
    // one event there.
    swell->SetDuration(-1);
    EXPECT_EQ(swell->GetEndEvent(), nullptr);
    EXPECT_EQ(f.measure(0)->GetEvents().size(), 1u);
    swell->SetDuration(0);
    ASSERT_NE(swell->GetEndEvent(), nullptr);
    EXPECT_EQ(swell->GetEndEvent()->GetTime(), 100);
    EXPECT_EQ(written(*swell->GetEndEvent()), (Bytes{0xB0}));
}

TEST(CMidiDurationEvent, EndOfANoteOfNoLengthFollowsItsNote)
{
    Song f;
    f.note(0, 100, 50, 62);
    CMidiNote* zero = f.note(0, 100, 0, 64);
    f.note(0, 100, 30, 67);
    // A reference, so it shows notes added later. Iterators into it do not survive an insertion or
    // a sort, hence the repeated search below.
    const auto& events = f.measure(0)->GetEvents();
    // Three note-ons share tick 100. Were the end of the zero-length note sorted before them like
    // other note-offs, it would come ahead of its own note-on and the note would hang.
    auto at = std::find(events.begin(), events.end(), zero);
    ASSERT_NE(at, events.end());
    ASSERT_NE(at + 1, events.end());
    EXPECT_EQ(*(at + 1), zero->GetEndEvent());
    // Sorting again keeps it there.
    f.measure(0)->SortEvents();
    at = std::find(events.begin(), events.end(), zero);
    EXPECT_EQ(*(at + 1), zero->GetEndEvent());
    // A note-off of another note at that tick still comes before the note-ons.
    CMidiNote* before = f.note(0, 0, 100, 59);
    // The new note ends at tick 100 too, and its end takes second place, ahead of the three
    // note-ons there.
    EXPECT_EQ(events.front(), before);
    EXPECT_EQ(events[1], before->GetEndEvent());
}

TEST(CMidiNote, TiesKeepOneEndEventPerChain)
{
    Song f;
    CMidiNote* a = f.note(0, 0, 240, 60);
    CMidiNote* b = f.note(0, 240, 240, 60);
    CMidiNote* n = f.note(0, 480, 240, 60);
    ASSERT_TRUE(a->SetTiedTo(b));
    // Tying removes the end of the earlier note, because the sound now stops where b stops.
    EXPECT_EQ(a->GetEndEvent(), nullptr);
    EXPECT_NE(b->GetEndEvent(), nullptr);
    // Moves the tie from b straight to n. The old link must be cleared on b's side as well, and b,
    // now on its own, keeps its end.
    ASSERT_TRUE(a->SetTiedTo(n));
    EXPECT_EQ(b->GetTiePrev(), nullptr);
    EXPECT_EQ(n->GetTiePrev(), a);
    EXPECT_EQ(a->GetChainEndEvent(), n->GetEndEvent());
    EXPECT_EQ(n->GetEndEvent()->GetStart(), n);
    EXPECT_EQ(f.endEvents(), 2); // n's for the chain, b's own
    EXPECT_EQ(checkSongLinks(f.song), "");

    // A link that closes a loop is refused, by ties and by sequences.
    EXPECT_FALSE(n->SetTiedTo(a));
    // The same forbidden link as above, asked for from the other side; both setters need the
    // check, since walking a looped chain would not finish.
    EXPECT_FALSE(a->SetTiedFrom(n));
    EXPECT_FALSE(a->SetTiedTo(a));
    // Sequence links are separate from ties: a leads to b here while its tie still leads to n.
    ASSERT_TRUE(a->SetSequenceNext(b));
    ASSERT_TRUE(b->SetSequenceNext(n));
    EXPECT_FALSE(n->SetSequenceNext(a));
    EXPECT_FALSE(a->SetSequencePrevious(n));
    EXPECT_EQ(checkSongLinks(f.song), "");
    // Taking the tie back gives a its own end again.
    ASSERT_TRUE(n->SetTiedFrom(nullptr));
    // Cutting the link from n's side must also update a: it is the last of its own chain again and
    // needs an end, which makes three notes with three ends.
    EXPECT_NE(a->GetEndEvent(), nullptr);
    EXPECT_EQ(f.endEvents(), 3);
    EXPECT_EQ(checkSongLinks(f.song), "");
}

TEST(CMidiNote, ThreeSystemChainEndsOnceAndNamesItsHead)
{
    Song f;
    CMidiNote* head = f.note(0, 720, 10);
    // 240 ticks fill the first system, 960 the second and 100 reach into the third, so three tied
    // pieces arise.
    f.track->SetNoteSpan(head, 240 + 960 + 100);
    ASSERT_NE(head->GetTieNext(), nullptr);
    CMidiNote* last = head->GetTieEnd();
    EXPECT_EQ(last->GetMeasure(), f.measure(2));
    ASSERT_NE(last->GetEndEvent(), nullptr);
    EXPECT_EQ(last->GetEndEvent()->GetChainHead(), head);
    // 2020 is also 2 * 960 + 100, the end of the piece in the third system.
    EXPECT_EQ(last->GetEndEvent()->GetAbsoluteTime(), 720 + 1300);
    EXPECT_EQ(f.endEvents(), 1);
    EXPECT_TRUE(last->GetEndEvent()->IsPlayable(1));
    EXPECT_EQ(checkSongLinks(f.song), "");
    // Shrunk to one system: one note, one end, no head.
    f.track->SetNoteSpan(head, 100);
    EXPECT_EQ(head->GetTieNext(), nullptr);
    ASSERT_NE(head->GetEndEvent(), nullptr);
    // The chain head is set just for ends of tied chains; a single note is found through the end's
    // start instead.
    EXPECT_EQ(head->GetEndEvent()->GetChainHead(), nullptr);
    EXPECT_EQ(f.endEvents(), 1);
    EXPECT_EQ(checkSongLinks(f.song), "");
}

TEST(CMidiNote, DestroyingEitherSideLeavesNoPointer)
{
    Song f;
    CMidiNote* a = f.note(0, 0, 100);
    CMidiDurationEndEvent* end = a->GetEndEvent();
    ASSERT_NE(end, nullptr);
    // Passing true destroys the event, so it has to clear the note's pointer to it first. The
    // reverse case follows below, where the destroyed note takes its end along.
    end->DetachFromMeasure(f.measure(0), true);
    EXPECT_EQ(a->GetEndEvent(), nullptr);
    // Its next change brings one back.
    a->SetDuration(120);
    ASSERT_NE(a->GetEndEvent(), nullptr);
    a->DetachFromMeasure(f.measure(0), true);
    EXPECT_TRUE(f.measure(0)->GetEvents().empty());

    // The last piece of a chain going hands the end to the one before.
    CMidiNote* head = f.note(0, 720, 10);
    // 240 ticks fit before the bar line and 360 go to the next system, so the tail is a second
    // note.
    f.track->SetNoteSpan(head, 600);
    CMidiNote* tail = head->GetTieEnd();
    ASSERT_NE(tail, head);
    tail->DetachFromMeasure(tail->GetMeasure(), true);
    // Without this handover the shortened note would have no note-off and sound on.
    ASSERT_NE(head->GetEndEvent(), nullptr);
    EXPECT_EQ(head->GetTieNext(), nullptr);
    EXPECT_EQ(f.endEvents(), 1);
    EXPECT_EQ(checkSongLinks(f.song), "");
}

TEST(CMidiNote, EndEventsCarryTheNoteOff)
{
    Song f;
    CMidiNote* note = f.note(0, 0, 240, 64);
    note->SetChannel(2);
    note->SetVelocities(100, 90);
    note->SetReleaseVelocities(30, 20);
    CMidiDurationEndEvent* end = note->GetEndEvent();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->GetMessageCount(), 1);
    // The status is in the low byte, then key and velocity: 0x82, 0x40 and 0x1E give 0x1E4082. The
    // low half of the status is the channel, 2.
    EXPECT_EQ(end->GetMessage(1), 0x82u | 64u << 8 | 30u << 16);
    // A negative index asks the note itself for its note-off, so both ways must agree.
    EXPECT_EQ(end->GetMessage(1), note->GetMessage(-1));
    EXPECT_EQ(written(*end, 0), (Bytes{0x82, 64, 30}));
    // Layer 1 takes the second value of each pair: 20 for the release here, 90 for the note-on
    // below.
    EXPECT_EQ(written(*end, 1), (Bytes{0x82, 64, 20}));
    EXPECT_EQ(written(*note, 1), (Bytes{0x92, 64, 90}));
    EXPECT_EQ(end->GetColumnText(kColumnStatus, 0), CString("Note Off"));
}

TEST(CMidiNote, PlayabilityAndChainWideFlags)
{
    // Declared before the song so that it outlives the notes that are given a pointer to it.
    struct NoGroup : CMidiNoteGroup
    {
        NoGroup() : CMidiNoteGroup(13, 1) {}
        void Render(CMidiMeasure*) override {}
    } group;
    Song f;
    // A start on the bar line, tick 960 of 960, lies past the last playable tick of the measure,
    // so neither the note nor its end counts. Zero length alone does not silence a note, as the
    // next one shows.
    CMidiNote* atEnd = f.note(0, 960, 0);
    EXPECT_FALSE(atEnd->IsPlayable(0));
    EXPECT_FALSE(atEnd->GetEndEvent()->IsPlayable(0));
    CMidiNote* zero = f.note(0, 100, 0);
    EXPECT_TRUE(zero->IsPlayable(0));
    zero->SetGeneratingGroup(&group);
    EXPECT_TRUE(zero->IsPlayable(0));
    // With a generating group the answer depends on the argument: the note still plays for 0 but
    // not for 1.
    EXPECT_FALSE(zero->IsPlayable(1));
    zero->SetGeneratingGroup(nullptr);

    CMidiNote* head = f.note(1, 720, 10);
    // 240 + 960 + 200 ticks. Selection, marks and velocities are then set on one piece and read
    // from another, since the chain is one note to the user.
    f.track->SetNoteSpan(head, 1400); // three pieces
    CMidiNote* middle = head->GetTieNext();
    CMidiNote* last = head->GetTieEnd();
    last->Select();
    EXPECT_TRUE(head->IsSelected());
    EXPECT_TRUE(middle->IsSelected());
    EXPECT_FALSE(zero->IsSelected());
    head->SetMarked(true);
    EXPECT_TRUE(last->IsMarked());
    middle->SetVelocity(33, true);
    EXPECT_EQ(head->GetVelocity(), 33);
    EXPECT_EQ(last->GetVelocity(), 33);
    // The chain-wide change reaches the first velocity only; the second keeps the 100 from
    // creation.
    EXPECT_EQ(head->GetAltVelocity(), 100);
    middle->SetReleaseVelocity(300, true);
    // 300 is out of range for a MIDI data byte and is limited to 127.
    EXPECT_EQ(last->GetReleaseVelocity(), 127);

    // A generated note answers the first note of its chain for edits.
    CMidiNote* turn = f.note(3, 0, 60, 62);
    CMidiNote* turn2 = f.note(3, 60, 60, 64);
    ASSERT_TRUE(turn->SetSequenceNext(turn2));
    turn2->SetGeneratingGroup(&group);
    // The answer comes from following the sequence link back to its first note. A note without a
    // generating group, like turn, answers itself.
    EXPECT_EQ(turn2->GetOriginalEvent(), turn);
    EXPECT_EQ(turn->GetOriginalEvent(), turn);
    turn2->SetGeneratingGroup(nullptr);
}

TEST(CMidiNote, EndRowEditsBecomeLengths)
{
    Song f;
    CMidiNote* head = f.note(0, 600, 10);
    f.track->SetNoteSpan(head, 600); // into the second system
    CMidiDurationEndEvent* end = head->GetChainEndEvent();
    ASSERT_NE(end, nullptr);
    std::unique_ptr<CMidiParam> time = end->CreateFieldEditor(kColumnTime);
    ASSERT_NE(time, nullptr);
    ASSERT_TRUE(time->SetValue(1500));
    // The edited time is absolute: 1500 - 600 gives a length of 900 for the whole chain, although
    // the end lies in the second system.
    ASSERT_TRUE(end->ApplyFieldEdit(&f.transaction, *time));
    EXPECT_EQ(head->GetTiedDuration(0), 900);
    // Before the start: no length at all.
    end = head->GetChainEndEvent();
    // The end is fetched again because a new length can rebuild the pieces and put another end
    // event in its place.
    time = end->CreateFieldEditor(kColumnTime);
    ASSERT_TRUE(time->SetValue(100));
    ASSERT_TRUE(end->ApplyFieldEdit(&f.transaction, *time));
    // 100 - 600 would be negative; the length stops at 0, so the end sits on the note's own start
    // and the tied piece disappears.
    EXPECT_EQ(head->GetTiedDuration(0), 0);
    EXPECT_EQ(head->GetTieNext(), nullptr);
    ASSERT_NE(head->GetEndEvent(), nullptr);
    EXPECT_EQ(head->GetEndEvent()->GetAbsoluteTime(), 600);
    // Other fields go to the note.
    std::unique_ptr<CMidiParam> pitch = head->CreateFieldEditor(kColumnPitch);
    ASSERT_TRUE(pitch->SetValue(72));
    ASSERT_TRUE(head->GetEndEvent()->ApplyFieldEdit(&f.transaction, *pitch));
    EXPECT_EQ(head->GetKey(), 72);
    EXPECT_EQ(checkSongLinks(f.song), "");
    // Undone step by step, the length comes back.
    ASSERT_TRUE(f.undo.Undo());
    ASSERT_TRUE(f.undo.Undo());
    // Two undo steps take back the pitch and the zero length, not the first edit to 900. The note
    // is looked up by time and key, since undo may have replaced the object.
    EXPECT_EQ(f.track->GetMeasureByIndex(0)->FindNote(600, 60) != nullptr, true);
    EXPECT_EQ(static_cast<CMidiNote*>(f.measure(0)->FindNote(600, 60))->GetTiedDuration(0), 900);
}

TEST(CMidiNote, EveryEditUndoesAndRedoesToTheSameBytes)
{
    Song f;
    std::vector<std::vector<std::pair<int, Bytes>>> states = {f.bytes()};
    CMidiNote* note = CMidiNote::InsertNote(&f.transaction, f.measure(0), 3, 480, 720, 67, 90);
    ASSERT_NE(note, nullptr);
    const std::uint32_t id = note->GetId();
    // Finds the note by its id before each edit, because edits, undo and redo may put a new object
    // in place of the old one.
    auto find = [&] {
        for (CMidiTrackEvent* e = f.track->GetEventAfter(nullptr); e; e = f.track->GetEventAfter(e))
            if (e->GetId() == id)
                return static_cast<CMidiNote*>(e);
        // The cast gives both return statements the same type, which a lambda with a deduced
        // return type requires.
        return static_cast<CMidiNote*>(nullptr);
    };
    states.push_back(f.bytes());
    // 480 + 720 = 1200 passes the bar line at 960, so the second piece has a note-on entry of its
    // own, but there is one note-off for both.
    EXPECT_EQ(states.back(), (std::vector<std::pair<int, Bytes>>{
                                 {480, {0x93, 67, 90}}, {960, {0x93, 67, 90}}, {1200, {0x83, 67, 64}}}));
    f.transaction.Begin(kStrUndoVelocity);
    find()->ChangeNote(&f.transaction, 69, 50);
    f.transaction.End();
    states.push_back(f.bytes());
    f.transaction.Begin(kStrUndoDuration);
    find()->ChangeTiedDuration(&f.transaction, 2000);
    f.transaction.End();
    states.push_back(f.bytes());
    f.transaction.Begin(kStrUndoStartTime);
    find()->ChangeTimeAndDuration(&f.transaction, 100, 300);
    f.transaction.End();
    states.push_back(f.bytes());
    f.transaction.Begin(kStrUndoInsertEvent);
    // Measure 2 starts at 1920, so the copy begins at 1930 and, 300 ticks long, ends at 2230. It
    // is what remains once the original is deleted.
    CMidiTrackEvent* copy = find()->InsertCopy(&f.transaction, f.measure(2), 10);
    f.transaction.End();
    ASSERT_NE(copy, nullptr);
    states.push_back(f.bytes());
    find()->Delete(&f.transaction);
    states.push_back(f.bytes());
    EXPECT_EQ(states.back(),
              (std::vector<std::pair<int, Bytes>>{{1930, {0x93, 69, 50}}, {2230, {0x83, 69, 64}}}));
    EXPECT_EQ(checkSongLinks(f.song), "");

    // Each recorded state must match exactly one undo step: six steps for seven states. InsertNote
    // and Delete make their own step, while the other edits are wrapped in Begin and End. Counting
    // down to 1 also keeps the unsigned index from wrapping.
    for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(f.undo.Undo()) << i;
        EXPECT_EQ(f.bytes(), states[i - 1]) << "undo to state " << i - 1;
        EXPECT_EQ(checkSongLinks(f.song), "") << i;
    }
    for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(f.undo.Redo()) << i;
        EXPECT_EQ(f.bytes(), states[i]) << "redo to state " << i;
    }
}

TEST(CMidiNote, DeleteComesBackWithLengthKeyAndVelocity)
{
    Song f;
    CMidiNote* note = f.note(1, 900, 10, 71);
    note->SetVelocities(88, 88);
    f.track->SetNoteSpan(note, 500);
    const auto before = f.bytes();
    // Saved before the deletion, as the note pointer must not be used afterwards; undo restores
    // the note under the same id.
    const std::uint32_t id = note->GetId();
    note->GetTieEnd()->Delete(&f.transaction); // a tied piece deletes its whole note
    EXPECT_TRUE(f.bytes().empty());
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.bytes(), before);
    auto* back = static_cast<CMidiNote*>(f.measure(1)->FindEventById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetTiedDuration(0), 500);
    EXPECT_EQ(back->GetKey(), 71);
    EXPECT_EQ(back->GetVelocity(), 88);
    // Deleting the note-off row deletes its note.
    back->GetChainEndEvent()->Delete(&f.transaction);
    EXPECT_TRUE(f.bytes().empty());
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.bytes(), before);
}

TEST(CMidiNote, VoiceIsMinusOneForNone)
{
    CMidiNote note(1, 60, 100, 0, 10);
    EXPECT_EQ(note.GetVoice(), -1);
    note.SetVoice(2);
    EXPECT_EQ(note.GetVoice(), 2);
    note.SetVoice(-1);
    EXPECT_EQ(note.GetVoice(), -1);
    // A number outside the accepted voices reads back as no voice.
    note.SetVoice(7);
    EXPECT_EQ(note.GetVoice(), -1);
    // Neither note is ever added to a measure, so both can live on the stack. The copy starts with
    // zeros to show that key and length come from the source.
    CMidiNote copy(2, 0, 0, 0, 0);
    copy.CopyNoteData(note);
    EXPECT_EQ(copy.GetKey(), 60);
    EXPECT_EQ(copy.GetDuration(), 10);
}
