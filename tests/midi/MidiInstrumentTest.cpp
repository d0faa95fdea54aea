/*
 * Checks instruments, their list and the events that refer to them: values taken from templates,
 * solo and mute, what is sent to the output, use counts, and undo. Tests of the list alone use a
 * FakeSongHost, while those that need staves or an undo list build a ScoreGrid. Events are given
 * their instrument before they join a measure, and the counts on track and instrument are read
 * after that. Output and router are installed through global setters, so a test has to take its
 * local object out again before that object dies.
 */
#include "midi/MidiInstrument.h"

#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "host/MidiChannelRouting.h"
#include "midi/Midi.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"
#include "playback/MidiChannelRouter.h"
#include "score/Score.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using vl::test::FakeSongHost;
using vl::test::ScoreGrid;
using namespace vl::midi;

namespace {

// Records what instruments send while the playback window exists.
struct RecordingOutput : IMidiInstrumentOutput
{
    // Keeps the port beside the packed message, since the message itself holds just status,
    // channel and data bytes.
    void SendShortMessage(std::uint32_t port, DWORD message) override { shorts.emplace_back(port, message); }
    void SendTimingCommand(DWORD command) override { commands.push_back(command); }
    std::vector<std::pair<std::uint32_t, DWORD>> shorts;
    std::vector<DWORD> commands;
};

// Scope guard around the global output pointer. The output is not owned, so it must be declared
// before the guard; locals are destroyed in reverse order, which uninstalls the pointer while its
// target still exists.
struct OutputInstalled
{
    explicit OutputInstalled(IMidiInstrumentOutput* output) { SetInstrumentOutput(output); }
    ~OutputInstalled() { SetInstrumentOutput(nullptr); }
};

// The list creates the instrument and keeps it, so callers must not delete the result. The channel
// is narrowed to eight bits before SetChannel sees it.
CMidiInstrument* makeInstrument(CMidiInstrumentList& list, int channel, std::uint32_t port = 0)
{
    CMidiInstrument* instrument = list.CreateInstrument();
    instrument->SetChannel(static_cast<std::uint8_t>(channel));
    instrument->SetPort(port);
    return instrument;
}

// The file bytes of every event of every track, in order.
std::vector<BYTE> eventBytes(CMidi& song)
{
    // Used as a snapshot: two calls give equal vectors when times and written bytes agree, which
    // lets a test compare the song before a change, after it, and after undo and redo.
    CMidiByteBuffer buffer(0, nullptr);
    for (CMidiTrack* track = song.GetNextTrack(nullptr); track; track = song.GetNextTrack(track))
        for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e)) {
            // The low byte of the absolute time goes in front of the event's own bytes, so a moved
            // event changes the snapshot as well. A time of 300, for example, writes 44.
            buffer.WriteByte(static_cast<BYTE>(e->GetAbsoluteTime() & 0xff));
            e->WriteBytes(buffer, 0);
        }
    // Copies the bytes out, because the buffer is destroyed on return.
    return std::vector<BYTE>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

} // namespace

// An instrument without values of its own answers with those of its staff's template, and with 0
// when the staff's index points outside the table.
TEST(CMidiInstrument, TemplateValuesAndIndexesOutsideTheTable)
{
    ScoreGrid score(1, 1);
    CInstrumentTemplateTable table = score.document.GetScore()->GetInstrumentTemplates();
    const int index = table.AddNew();
    ASSERT_GE(index, 0);
    // Program and transposition differ from the fallback of 0, so the first case cannot pass
    // unless the template is really read.
    table.GetAt(index).program = 40;
    table.GetAt(index).transposition = -12;
    table.GetAt(index).percussion = 0;
    // The edits were made on a local table and have to be handed back to the score before staves
    // can see them.
    score.document.GetScore()->SetInstrumentTemplates(table);
    CStaff* staff = score.staff(0);

    struct Case
    {
        int templateIndex;
        int program;
        int transposition;
    };
    // Covers a valid index, one far above the table, a negative one, and GetCount(), the first
    // index past the end: with 3 templates the valid indexes are 0 to 2, and 3 must already give
    // 0.
    for (const Case& c :
         {Case{index, 40, -12}, Case{500, 0, 0}, Case{-12, 0, 0}, Case{table.GetCount(), 0, 0}}) {
        staff->SetTemplateIndex(c.templateIndex);
        CMidiInstrument* instrument = staff->GetVoiceInstrument(0);
        ASSERT_NE(instrument, nullptr);
        EXPECT_EQ(instrument->GetList(), score.document.GetInstrumentList());
        EXPECT_EQ(instrument->GetStaff(), staff);
        // No program of its own means that the value checked next comes from the template or the
        // fallback.
        EXPECT_FALSE(instrument->HasOwnProgram()) << c.templateIndex;
        EXPECT_EQ(instrument->GetProgram(), c.program) << c.templateIndex;
        EXPECT_EQ(instrument->GetTransposition(), c.transposition) << c.templateIndex;
        EXPECT_FALSE(instrument->IsPercussion()) << c.templateIndex;
    }

    staff->SetTemplateIndex(index);
    CMidiInstrument* instrument = staff->GetVoiceInstrument(1);
    // Setting the value the template already has stores the marker kTemplateTransposition instead
    // of -12, so the instrument goes on following its template. The -5 below differs from the
    // template and is kept as its own.
    instrument->SetTransposition(-12);
    EXPECT_EQ(instrument->GetOwnTransposition(), CMidiInstrument::kTemplateTransposition);
    instrument->SetTransposition(-5);
    EXPECT_EQ(instrument->GetTransposition(), -5);
    EXPECT_TRUE(instrument->HasOwnTransposition());
}

// The link between a staff voice and its instrument is held on both sides, and both must be
// cleared together when the voice is taken over or the instrument is destroyed.
TEST(CMidiInstrument, StaffVoiceAndInstrumentLetGoOfEachOther)
{
    ScoreGrid score(1, 1);
    CStaff* staff = score.staff(0);
    CMidiInstrumentList* list = score.document.GetInstrumentList();
    CMidiInstrument* instrument = staff->GetVoiceInstrument(2);
    // Starts at -1 so that a voice number GetStaff failed to write would show up.
    int voice = -1;
    EXPECT_EQ(instrument->GetStaff(&voice), staff);
    EXPECT_EQ(voice, 2);
    // While the instrument is linked to a staff, this answers the voice, here 2.
    EXPECT_EQ(instrument->GetVoiceOrChannel(), 2);

    // Another instrument takes the voice: the first one plays no staff any more.
    CMidiInstrument* other = list->CreateInstrument();
    other->LinkStaffVoice(staff, 2);
    EXPECT_EQ(staff->GetVoiceSlot(2), other);
    EXPECT_EQ(instrument->GetStaff(), nullptr);

    // Destroying the instrument a voice plays empties the voice.
    ASSERT_TRUE(list->DeleteInstrument(other));
    // A slot still filled here would point to a destroyed instrument.
    EXPECT_EQ(staff->GetVoiceSlot(2), nullptr);
}

// Solo and mute work on a channel, not on a single instrument: p and q share channel 1 and change
// together, while r is alone on channel 2.
TEST(CMidiInstrument, SoloMuteAndChannelFlags)
{
    FakeSongHost host;
    CMidiInstrumentList& list = host.instruments;
    CMidiInstrument* p = makeInstrument(list, 1);
    CMidiInstrument* q = makeInstrument(list, 1);
    CMidiInstrument* r = makeInstrument(list, 2);

    // Soloing p also makes q count as soloed, and mutes r, which is on another channel.
    p->SetSolo(true);
    const struct
    {
        CMidiInstrument* instrument;
        bool muted;
        bool soloed;
    } cases[] = {{p, false, true}, {q, false, true}, {r, true, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.instrument->IsMuted(), c.muted) << c.instrument->GetChannel();
        EXPECT_EQ(c.instrument->IsSoloed(), c.soloed) << c.instrument->GetChannel();
    }

    // Pan and volume set explicitly, muted by another's solo: 4 + 2 + 128.
    r->SetPan(30);
    r->SetVolume(90);
    EXPECT_EQ(r->GetChannelFlags(), 134);
    RecordingOutput output;
    {
        // The guard ends with this block, so the same call after it finds no output and the
        // command count stays at 1.
        OutputInstalled installed(&output);
        r->SendChannelFlags();
    }
    r->SendChannelFlags(); // no playback window: nothing goes out
    ASSERT_EQ(output.commands.size(), 1u);
    // The command carries r's port 0, its channel 2 and the flags 134 computed above.
    EXPECT_EQ(output.commands[0], PackPortChannelCommand(129, 0, 2, 134));

    // The solo was set through p but can be lifted through q, because both are on channel 1. With
    // no solo left, r is heard again.
    q->SetSolo(false);
    EXPECT_EQ(list.GetSoloInstrument(), nullptr);
    EXPECT_FALSE(r->IsMuted());

    // A plain mute stays within its channel: q follows p, r does not.
    p->SetMute(true);
    EXPECT_TRUE(q->IsMuted());
    EXPECT_FALSE(r->IsMuted());

    // Values are kept in 0..127 and channels in 0..15.
    r->SetPan(400);
    r->SetVolume(-3);
    r->SetChannel(40);
    EXPECT_EQ(r->GetPan(), 127);
    EXPECT_EQ(r->GetVolume(), 0);
    EXPECT_EQ(r->GetChannel(), 15);
}

// Pins down the exact messages and their order for an instrument on port 1, channel 3, whose pan
// and volume were never set.
TEST(CMidiInstrument, InitialSettingsGoOutInOrder)
{
    FakeSongHost host;
    CMidiInstrument* instrument = makeInstrument(host.instruments, 3, 1);
    instrument->SetProgram(19);
    instrument->SetOwnTransposition(-2);
    RecordingOutput output;
    OutputInstalled installed(&output);
    instrument->SendInitialSettings();
    ASSERT_EQ(output.shorts.size(), 4u);
    // The status byte is lowest, the first data byte is shifted by 8 and the second by 16. 0xB3 is
    // a control change on channel 3, and controller 121 resets the controllers, so it has to
    // precede the pan and volume messages.
    EXPECT_EQ(output.shorts[0].second, DWORD(0xB3 | 121 << 8));
    // A program change has a single data byte, so nothing is shifted by 16: 0xC3 with program 19
    // gives 0x13C3.
    EXPECT_EQ(output.shorts[1].second, DWORD(0xC3 | 19 << 8));
    // Controller 10 is pan and 7 is volume; 64 and 100 are the values an instrument sends when
    // neither was set.
    EXPECT_EQ(output.shorts[2].second, DWORD(0xB3 | 10 << 8 | 64 << 16));
    EXPECT_EQ(output.shorts[3].second, DWORD(0xB3 | 7 << 8 | 100 << 16));
    ASSERT_EQ(output.commands.size(), 2u);
    // The transposition travels as a timing command, not as a MIDI message, and keeps its sign.
    EXPECT_EQ(output.commands[0], PackPortChannelCommand(130, 1, 3, -2));
    // The flags are 0 although pan and volume have just been sent, because default values do not
    // count as set explicitly.
    EXPECT_EQ(output.commands[1], PackPortChannelCommand(129, 1, 3, 0));
}

// Follows one list through creating its percussion instrument, adding, soloing and removing unused
// instruments.
TEST(CMidiInstrumentList, PercussionSoloAddingAndDeleting)
{
    FakeSongHost host;
    FakeSongHost otherHost;
    CMidiInstrumentList& list = host.instruments;

    // The percussion instrument is made on request, and asking again returns the same one, so the
    // count stays at 1.
    CMidiInstrument* drums = list.GetPercussionInstrument();
    CString name;
    drums->GetName(&name);
    EXPECT_EQ(name, CString("Percussion"));
    EXPECT_EQ(drums->GetProgram(), 0);
    EXPECT_EQ(drums->GetTransposition(), 0);
    EXPECT_TRUE(drums->IsPercussion());
    EXPECT_EQ(list.GetPercussionInstrument(), drums);
    EXPECT_EQ(list.GetCount(), 1);

    auto* added = new CMidiInstrument();
    list.AddInstrument(added);
    // Adding an instrument that is already in the list changes nothing: the count is 2, the drums
    // and this one.
    list.AddInstrument(added);
    EXPECT_EQ(list.GetCount(), 2);
    // The instrument has a usable id once it is in the list, and FindById relies on that id.
    EXPECT_NE(added->GetId(), CMidiObject::kNoId);
    EXPECT_NE(added->GetId(), drums->GetId());
    EXPECT_EQ(list.FindById(added->GetId()), added);

    CMidiInstrument* foreign = otherHost.instruments.CreateInstrument();
    list.SetSoloInstrument(added);
    // An instrument from another list is ignored, and the solo set just before stays in place.
    list.SetSoloInstrument(foreign);
    EXPECT_EQ(list.GetSoloInstrument(), added);

    // Nothing uses either instrument, yet the percussion one survives. The removed one was soloed,
    // so the list must drop its solo pointer too.
    list.DeleteUnused(nullptr);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetInstruments().front(), drums);
    EXPECT_EQ(list.GetSoloInstrument(), nullptr);
}

TEST(CMidiInstrumentList, AnInstrumentInUseIsNeverDestroyed)
{
    FakeSongHost host;
    CMidi song;
    // Connects the song with the host, so instruments the song creates end up in host.instruments,
    // where they are looked up below.
    song.SetDocument(&host);
    CMidiPart* part = song.CreatePart(0);
    part->AppendSystem(true);
    CMidiTrack* track = part->GetFirstTrack();
    CMidiInstrument* instrument = song.CreateInstrumentForChannel(4);
    auto* note = new CMidiNote(song.AllocateObjectId(), 60, 100, 0, 120);
    // The instrument is set before the note joins the track; after AddEvent, the instrument and
    // the track both count it.
    note->SetInstrument(instrument);
    track->GetFirstMeasure()->AddEvent(note);
    EXPECT_EQ(instrument->GetUseCount(), 1);
    EXPECT_EQ(instrument->GetNoteCount(), 1);
    EXPECT_EQ(track->GetInstrumentUseCount(instrument), 1);
    // The note takes its channel from its instrument.
    EXPECT_EQ(note->GetChannel(), 4);

    // A use count of 1 makes DeleteInstrument refuse with false, and DeleteUnused must pass over
    // the instrument as well.
    EXPECT_FALSE(host.instruments.DeleteInstrument(instrument));
    host.instruments.DeleteUnused(nullptr);
    EXPECT_EQ(host.instruments.FindById(instrument->GetId()), instrument);

    // Detaching the note takes its use back from both counts, after which the same deletion
    // succeeds.
    note->DetachFromMeasure(note->GetMeasure(), true);
    EXPECT_EQ(instrument->GetUseCount(), 0);
    EXPECT_EQ(track->GetInstrumentUseCount(instrument), 0);
    EXPECT_TRUE(host.instruments.DeleteInstrument(instrument));
    // Channels of 16 and up have no instrument.
    EXPECT_EQ(song.CreateInstrumentForChannel(16), nullptr);
}

// A staff's track holds one automatic program change for an instrument as long as events of that
// instrument are on it, however many there are.
TEST(CMidiInstrument, StaffTracksKeepOneAutomaticProgramChangePerInstrument)
{
    ScoreGrid score(1, 2);
    CMidi* song = score.document.GetMidi();
    song->SetDocument(&score.document);
    // Linking has to come before the track is fetched, since the asserts below need a track that
    // knows its staff.
    score.document.GetScore()->LinkMidi(song);
    CMidiTrack* track = song->GetPart(0)->GetTrack(1);
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->GetStaff(), score.staff(0));
    CMidiInstrument* instrument = score.staff(0)->GetVoiceInstrument(0);
    instrument->SetProgram(33);

    // Collects the changes anew on each call, because adding and detaching events can create or
    // remove them.
    auto automatic = [&] {
        std::vector<CMidiProgramChange*> out;
        for (CMidiTrackEvent* e = track->GetEventAfter(nullptr); e; e = track->GetEventAfter(e))
            if (auto* change = dynamic_cast<CMidiProgramChange*>(e); change && change->IsAutomatic())
                out.push_back(change);
        return out;
    };
    auto* first = new CMidiControlEvent(song->AllocateObjectId(), 7, 90);
    first->SetInstrument(instrument);
    track->GetFirstMeasure()->AddEvent(first);
    auto* second = new CMidiControlEvent(song->AllocateObjectId(), 10, 20);
    second->SetInstrument(instrument);
    // Measure indexes start at 0, so this event lies in the second measure, yet the one program
    // change stays at time 0.
    track->GetMeasureByIndex(1)->AddEvent(second);
    ASSERT_EQ(automatic().size(), 1u);
    EXPECT_EQ(automatic()[0]->GetAbsoluteTime(), 0);
    EXPECT_EQ(automatic()[0]->GetProgram(), 33);
    EXPECT_EQ(automatic()[0]->GetInstrument(), instrument);
    EXPECT_EQ(track->GetDefaultInstrument(), instrument);

    // One of the two events remains, so the change must stay; detaching the last one takes it
    // away.
    second->DetachFromMeasure(second->GetMeasure(), true);
    EXPECT_EQ(automatic().size(), 1u);
    first->DetachFromMeasure(first->GetMeasure(), true);
    EXPECT_TRUE(automatic().empty());
    // Zero on both sides shows that the automatic change left no use behind.
    EXPECT_EQ(track->GetInstrumentUseCount(instrument), 0);
    EXPECT_EQ(instrument->GetUseCount(), 0);
}

// Insertion, program change and deletion form three separate undo steps, though the test opens no
// transaction itself.
TEST(CMidiInstrument, UndoAndRedoOfEveryInstrumentStep)
{
    ScoreGrid score(1, 1);
    CMidi* song = score.document.GetMidi();
    song->SetDocument(&score.document);
    CMidiInstrumentList* list = score.document.GetInstrumentList();
    CUndoTransaction& t = score.transaction();
    CUndoList& undo = score.undo();
    const int before = list->GetCount();

    CMidiInstrument* inserted = InsertMidiInstrument(&t, song, 12, 2, 5, false, true);
    ASSERT_NE(inserted, nullptr);
    // Undo and redo may build a new object, so from here on the instrument is found by its id and
    // the first pointer is not followed after the deletion.
    const std::uint32_t id = inserted->GetId();
    EXPECT_EQ(inserted->GetProgram(), 12);
    EXPECT_EQ(inserted->GetPort(), 2u);
    EXPECT_EQ(inserted->GetChannel(), 5);
    EXPECT_TRUE(inserted->IsChannelFixed());
    EXPECT_EQ(list->GetCount(), before + 1);

    inserted->ChangeProgram(&t, 70);
    EXPECT_EQ(list->FindById(id)->GetProgram(), 70);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(list->FindById(id)->GetProgram(), 12);
    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(list->FindById(id)->GetProgram(), 70);

    list->FindById(id)->Delete(&t);
    EXPECT_EQ(list->FindById(id), nullptr);
    // Undoing the deletion must bring back the same id with the latest state, program 70 on
    // channel 5, not the program it was inserted with.
    ASSERT_TRUE(undo.Undo());
    ASSERT_NE(list->FindById(id), nullptr);
    EXPECT_EQ(list->FindById(id)->GetProgram(), 70);
    EXPECT_EQ(list->FindById(id)->GetChannel(), 5);

    ASSERT_TRUE(undo.Undo()); // the program change
    ASSERT_TRUE(undo.Undo()); // the insertion
    EXPECT_EQ(list->FindById(id), nullptr);
    EXPECT_EQ(list->GetCount(), before);
    // A single redo replays just the insertion, so the program is 12 again and not the 70 set by
    // the later step.
    ASSERT_TRUE(undo.Redo());
    ASSERT_NE(list->FindById(id), nullptr);
    EXPECT_EQ(list->FindById(id)->GetProgram(), 12);
}

// Setting a controller value for an instrument reaches both tracks it plays on, and one undo step
// reverses the whole change.
TEST(CMidiInstrument, ControllerValueAcrossTwoTracksUndoesToTheSavedBytes)
{
    ScoreGrid score(1, 1);
    CMidi* song = score.document.GetMidi();
    song->SetDocument(&score.document);
    CMidiPart* part = song->CreatePart(0);
    part->AppendSystem(true);
    part->AppendSystem(true);
    part->InsertTrack(1, new CMidiTrack(song->AllocateObjectId(), part, false));
    // The inserted track starts without measures and needs one for each of the part's two systems.
    for (CMidiSystem* system = part->GetFirstSystem(); system; system = system->GetNext())
        part->GetTrack(1)->AppendMeasure(new CMidiMeasure(song->AllocateObjectId()), system);
    CMidiInstrument* instrument = song->CreateInstrumentForChannel(2);
    CMidiInstrument* other = song->CreateInstrumentForChannel(3);
    // A note on both tracks, keys 60 and 61, makes the instrument play on each of them.
    for (int t = 0; t < 2; ++t) {
        auto* note = new CMidiNote(song->AllocateObjectId(), 60 + t, 100, 0, 100);
        note->SetInstrument(instrument);
        part->GetTrack(t)->GetFirstMeasure()->AddEvent(note);
    }
    // An existing pan event of the instrument at the tick changes; one of another instrument stays.
    auto* pan = new CMidiControlEvent(song->AllocateObjectId(), 10, 5);
    pan->SetInstrument(instrument);
    auto* foreign = new CMidiControlEvent(song->AllocateObjectId(), 10, 6);
    foreign->SetInstrument(other);
    CMidiMeasure* second = part->GetTrack(0)->GetMeasureByIndex(1);
    second->AddEvent(pan);
    second->AddEvent(foreign);
    // The start of the second system is where both pan events lie once their times within the
    // measure are 0.
    const int tick = second->GetSystem()->GetStartTick();
    pan->SetTimes(0);
    foreign->SetTimes(0);
    // The times were changed after the events joined the measure, so their order has to be
    // restored before the snapshot is taken.
    second->SortEvents();

    const std::vector<BYTE> saved = eventBytes(*song);
    CUndoTransaction& t = score.transaction();
    // On track 0 the existing pan event goes from 5 to 99. Track 1 has none at this tick, so a new
    // event is created there.
    instrument->SetControllerValue(&t, tick, 10, 99);
    // Pan is a 14-bit controller: the value is its upper seven bits.
    EXPECT_EQ(pan->GetValue() >> 7, 99);
    EXPECT_EQ(foreign->GetValue() >> 7, 6);
    CMidiTrackEvent* made = part->GetTrack(1)->FindEventAt(tick, kController, 10);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<CMidiControlEvent*>(made)->GetValue() >> 7, 99);
    EXPECT_EQ(static_cast<CMidiEvent*>(made)->GetInstrument(), instrument);
    const std::vector<BYTE> changed = eventBytes(*song);
    EXPECT_NE(changed, saved);

    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(eventBytes(*song), saved);
    // After undo the track counts its note alone; redo brings the created pan event back and makes
    // it 2.
    EXPECT_EQ(part->GetTrack(1)->GetInstrumentUseCount(instrument), 1);
    ASSERT_TRUE(score.undo().Redo());
    EXPECT_EQ(eventBytes(*song), changed);
    EXPECT_EQ(part->GetTrack(1)->GetInstrumentUseCount(instrument), 2);
}

// Changes a note's instrument, then its channel, then deletes it, undoing each step and checking
// that the counts follow.
TEST(CMidiEvent, InstrumentAndChannelChangesUndo)
{
    ScoreGrid score(1, 1);
    CMidi* song = score.document.GetMidi();
    song->SetDocument(&score.document);
    CMidiPart* part = song->CreatePart(0);
    part->AppendSystem(true);
    CMidiTrack* track = part->GetFirstTrack();
    CMidiInstrument* a = song->CreateInstrumentForChannel(1);
    CMidiInstrument* b = song->CreateInstrumentForChannel(2);
    auto* note = new CMidiNote(song->AllocateObjectId(), 60, 100, 0, 100);
    note->SetInstrument(a);
    track->GetFirstMeasure()->AddEvent(note);
    CUndoTransaction& t = score.transaction();

    // Begin and End enclose the change so that a single Undo takes it back.
    t.Begin(0);
    note->ChangeInstrument(&t, b);
    t.End();
    EXPECT_EQ(note->GetInstrument(), b);
    // The use moves as a whole: a drops to 0 on this track while b gains the note.
    EXPECT_EQ(track->GetInstrumentUseCount(a), 0);
    EXPECT_EQ(track->GetNoteInstrumentCount(b), 1);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(note->GetInstrument(), a);
    EXPECT_EQ(track->GetNoteInstrumentCount(a), 1);
    EXPECT_EQ(b->GetUseCount(), 0);

    // A channel without an instrument gets one; undoing finds the old one by its channel.
    const int count = song->GetInstrumentList()->GetCount();
    t.Begin(0);
    note->ChangeChannel(&t, 7);
    t.End();
    EXPECT_EQ(note->GetChannel(), 7);
    EXPECT_EQ(song->GetInstrumentList()->GetCount(), count + 1);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(note->GetInstrument(), a);
    EXPECT_EQ(note->GetChannel(), 1);

    // Deleting and bringing back an event keeps its instrument and counts.
    t.Begin(0);
    note->Delete(&t);
    t.End();
    EXPECT_EQ(a->GetUseCount(), 0);
    ASSERT_TRUE(score.undo().Undo());
    // The restored note is searched for on the track, because the old pointer must not be used
    // after Delete.
    auto* back = dynamic_cast<CMidiNote*>(track->FindNextMatching(nullptr, kNoteOn, -1));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetInstrument(), a);
    EXPECT_EQ(a->GetUseCount(), 1);
}

// Settings of a registered instrument are written to the router's record for its port and channel,
// from which a second instrument can load them.
TEST(CMidiInstrument, ReadsBackWhatTheRouterKeeps)
{
    FakeSongHost host;
    CMidiChannelRouter router;
    // The global pointer refers to a local router and is set back to null before that router goes
    // out of scope.
    SetChannelRouter(&router);
    // The router keeps the settings of a sounding (registered) instrument on its port and channel.
    CMidiInstrument* instrument = makeInstrument(host.instruments, 6, 0);
    instrument->SetChannelFixed(true);
    // Registration comes before the setters, so that the values set below reach the record for
    // port 0, channel 6.
    ASSERT_TRUE(router.AddInstrument(instrument));
    instrument->SetProgram(44);
    instrument->SetPan(20);
    instrument->SetVolume(70);
    instrument->SetTransposition(-3);
    // kNoProgram leaves the recorded 44 untouched, whereas the 12 set afterwards replaces it.
    instrument->SetEffectiveProgram(CMidiInstrument::kNoProgram);
    EXPECT_EQ(router.GetChannelRecord(0, 6).program, 44);
    instrument->SetEffectiveProgram(12);
    EXPECT_EQ(instrument->GetEffectiveProgram(), 12);

    // Shares port and channel with the first instrument but is not registered; it gets its values
    // from ReadFromRouter.
    CMidiInstrument* reader = makeInstrument(host.instruments, 6, 0);
    reader->ReadFromRouter();
    SetChannelRouter(nullptr);
    // The router is already uninstalled, so these are values the reader holds itself. The program
    // is 12, the effective one, not the 44 set first.
    EXPECT_EQ(reader->GetProgramFromEvents(), 12);
    EXPECT_EQ(reader->GetPan(), 20);
    EXPECT_EQ(reader->GetVolume(), 70);
    EXPECT_EQ(reader->GetTransposition(), -3);
    // Another channel has nothing recorded.
    EXPECT_EQ(router.GetChannelRecord(0, 7).pan, 64);
}
