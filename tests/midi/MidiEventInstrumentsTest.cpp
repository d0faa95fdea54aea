// A part's channel events taking the instrument of the program change in force on their channel: their
// own track's first, else the part's, as one undoable step.

#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "midi/DurationEvent.h"
#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiParam.h"
#include "midi/MidiPart.h"
#include "midi/MidiStrings.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"
#include "tests/midi/MidiInstrumentCheck.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Two tracks over two systems of 4/4 at 120 ticks a quarter (480 a bar); instruments A and B share
// channel 0 with different programs, C has channel 1, D channel 0 on another port.
struct MidiEventInstrumentsSong
{
    vl::test::FakeSongHost host;
    CMidi song;
    CMidiPart* part;
    CUndoList undo;
    CUndoTransaction transaction{nullptr, &undo, &host.counter};
    CMidiInstrument* a;
    CMidiInstrument* b;
    CMidiInstrument* c;
    CMidiInstrument* d;

    MidiEventInstrumentsSong()
    {
        song.SetDocument(&host);
        part = song.CreatePart(0);
        part->AppendSystem(true);
        part->AppendSystem(true);
        auto* second = new CMidiTrack(song.AllocateObjectId(), part, false);
        part->AppendTrack(second);
        for (CMidiSystem* s = part->GetFirstSystem(); s; s = s->GetNext())
            second->AppendMeasure(new CMidiMeasure(song.AllocateObjectId()), s);
        a = make(0, 1, 0);
        b = make(0, 40, 0);
        c = make(1, 7, 0);
        d = make(0, 9, 1);
    }
    CMidiInstrument* make(int channel, int program, std::uint32_t port)
    {
        CMidiInstrument* i = song.GetInstrumentList()->CreateInstrument();
        i->SetChannel(static_cast<std::uint8_t>(channel));
        i->SetProgram(static_cast<std::uint8_t>(program));
        i->SetPort(port);
        return i;
    }
    CMidiMeasure* measureAt(int track, int tick) { return part->GetTrack(track)->GetMeasureAt(tick, false); }
    template <class E> E* add(int track, int tick, E* event, CMidiInstrument* instrument)
    {
        CMidiMeasure* m = measureAt(track, tick);
        event->SetTimes(tick - m->GetStartTick());
        m->AddEvent(event);
        event->SetInstrument(instrument);
        return event;
    }
    CMidiProgramChange* program(int track, int tick, CMidiInstrument* instrument)
    {
        return add(track, tick, new CMidiProgramChange(song.AllocateObjectId(), instrument->GetProgram()),
                   instrument);
    }
    CMidiNote* note(int track, int tick, CMidiInstrument* instrument)
    {
        CMidiMeasure* m = measureAt(track, tick);
        auto* n = new CMidiNote(song.AllocateObjectId(), 60, 90, tick - m->GetStartTick(), 30);
        m->AddEvent(n);
        n->SetInstrument(instrument);
        return n;
    }
    // What the song writes: every event's bytes with its tick, track by track.
    std::vector<BYTE> bytes()
    {
        CMidiByteBuffer buffer(0, nullptr);
        for (CMidiTrack* t = song.GetNextTrack(nullptr); t; t = song.GetNextTrack(t))
            for (CMidiTrackEvent* e = t->GetEventAfter(nullptr); e; e = t->GetEventAfter(e)) {
                buffer.WriteByte(static_cast<BYTE>(e->GetAbsoluteTime() >> 4));
                e->WriteBytes(buffer, 0);
            }
        return std::vector<BYTE>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    }
};

} // namespace

TEST(CMidiPart, UpdateEventInstrumentsFollowsTheProgramChangeInForce)
{
    MidiEventInstrumentsSong s;
    // Track 0: A from 0, a note on B before B's change at 200 and one on A after it; a channel-1 note
    // without a change of its own; a note on another port.
    s.program(0, 0, s.a);
    CMidiNote* early = s.note(0, 100, s.b);
    s.program(0, 200, s.b);
    CMidiNote* late = s.note(0, 300, s.a);
    CMidiNote* otherChannel = s.note(0, 150, s.c);
    CMidiNote* otherPort = s.note(0, 160, s.d);
    // Track 1 has no program change: the part's change in force decides, across the bar line too.
    CMidiNote* beforeB = s.note(1, 50, s.b);
    CMidiNote* afterB = s.note(1, 500, s.a);
    auto* pressure = s.add(1, 510, new CMidiChannelPressure(s.song.AllocateObjectId(), 20), s.a);

    const std::vector<BYTE> before = s.bytes();
    s.part->UpdateEventInstruments(&s.transaction);
    EXPECT_EQ(early->GetInstrument(), s.a);
    EXPECT_EQ(late->GetInstrument(), s.b);
    EXPECT_EQ(otherChannel->GetInstrument(), s.c);
    EXPECT_EQ(otherPort->GetInstrument(), s.d);
    EXPECT_EQ(beforeB->GetInstrument(), s.a);
    EXPECT_EQ(afterB->GetInstrument(), s.b);
    EXPECT_EQ(pressure->GetInstrument(), s.b);
    // The channels did not change, so neither did the bytes.
    EXPECT_EQ(s.bytes(), before);
    EXPECT_TRUE(vl::test::checkInstrumentCounts(s.song).empty());

    // One step, named for the channel change, takes all of it back and brings it again.
    ASSERT_TRUE(s.undo.Undo());
    EXPECT_EQ(early->GetInstrument(), s.b);
    EXPECT_EQ(late->GetInstrument(), s.a);
    EXPECT_EQ(beforeB->GetInstrument(), s.b);
    EXPECT_EQ(pressure->GetInstrument(), s.a);
    EXPECT_TRUE(vl::test::checkInstrumentCounts(s.song).empty());
    EXPECT_FALSE(s.undo.Undo());
    ASSERT_TRUE(s.undo.Redo());
    EXPECT_EQ(late->GetInstrument(), s.b);
    EXPECT_EQ(afterB->GetInstrument(), s.b);
    EXPECT_TRUE(vl::test::checkInstrumentCounts(s.song).empty());

    // Without a transaction the events change directly; a second pass finds nothing to do.
    early->SetInstrument(s.b);
    s.part->UpdateEventInstruments(nullptr);
    EXPECT_EQ(early->GetInstrument(), s.a);
    const std::vector<BYTE> settled = s.bytes();
    s.part->UpdateEventInstruments(nullptr);
    EXPECT_EQ(s.bytes(), settled);
}

// An event moved by its time field takes the instrument of the program change in force where it lands
// (its own track's first, else the part's), in the step of the move; a moved program change matches
// the events after it again.
TEST(CMidiEvent, AMovedEventPlaysTheProgramInForceWhereItLands)
{
    MidiEventInstrumentsSong s;
    s.program(0, 0, s.a);
    CMidiProgramChange* toB = s.program(0, 200, s.b);
    CMidiNote* note = s.note(0, 100, s.a);
    CMidiNote* otherTrack = s.note(1, 50, s.a);
    auto* pressure = s.add(0, 120, new CMidiChannelPressure(s.song.AllocateObjectId(), 20), s.a);
    auto* otherPort = s.add(0, 130, new CMidiChannelPressure(s.song.AllocateObjectId(), 20), s.d);
    const auto moveTo = [&](CMidiTrackEvent* event, int tick) {
        std::unique_ptr<CMidiParam> editor = event->CreateFieldEditor(kColumnTime);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->SetValue(tick));
        ASSERT_TRUE(event->ApplyFieldEdit(&s.transaction, *editor));
    };
    struct Move
    {
        CMidiTrackEvent* event;
        int tick;
        CMidiInstrument* expected;
    };
    for (const Move& m : {Move{note, 300, s.b}, Move{note, 150, s.a}, Move{otherTrack, 600, s.b},
                          Move{pressure, 250, s.b}, Move{otherPort, 250, s.d}}) {
        const int steps = s.undo.GetUndoCount();
        moveTo(m.event, m.tick);
        EXPECT_EQ(m.event->GetAbsoluteTime(), m.tick);
        EXPECT_EQ(static_cast<CMidiEvent*>(m.event)->GetInstrument(), m.expected) << m.tick;
        EXPECT_EQ(s.undo.GetUndoCount(), steps + 1);
        EXPECT_TRUE(vl::test::checkInstrumentCounts(s.song).empty());
    }
    // Undo of the last track-crossing move gives the note its time and instrument back.
    const int before = s.undo.GetUndoCount();
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(s.undo.Undo());
    EXPECT_EQ(pressure->GetAbsoluteTime(), 120);
    EXPECT_EQ(pressure->GetInstrument(), s.a);
    ASSERT_TRUE(s.undo.Redo());
    EXPECT_EQ(pressure->GetInstrument(), s.b);
    EXPECT_EQ(s.undo.GetUndoCount(), before - 1);

    // B's change moved past the notes: they fall back to A.
    moveTo(toB, 700);
    EXPECT_EQ(pressure->GetInstrument(), s.a);
    EXPECT_EQ(otherTrack->GetInstrument(), s.a);
    EXPECT_EQ(toB->GetInstrument(), s.b);
    EXPECT_TRUE(vl::test::checkInstrumentCounts(s.song).empty());
}
