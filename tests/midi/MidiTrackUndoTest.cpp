/*
 * Edits a part's tracks through an undo transaction and checks that adding, deleting and renaming
 * each leave one named step that can be undone. The fixture builds a song whose transaction
 * records into one undo list. Each test makes its setup edits outside that transaction, runs one
 * operation through it, then compares track names, measures and step names. Undo, and in two tests
 * redo, must bring back the matching state in the part and in its systems.
 */
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/TrackEvent.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vl::test::FakeSongHost;

namespace {

// A MIDI-only part: the first track, "Violin" and "Cello", three 4/4 systems of 480 ticks, undoable.
struct MidiTrackUndoTrackFixture
{
    FakeSongHost host;
    CMidi song;
    CMidiPart* part;
    CUndoList undo;
    // The order of these members matters: the transaction holds the addresses of the list and the
    // host's counter, and destruction in reverse order ends the history while the song still
    // exists.
    CUndoTransaction transaction{nullptr, &undo, &host.counter};

    MidiTrackUndoTrackFixture()
    {
        host.transaction = &transaction;
        song.SetDocument(&host);
        part = song.CreatePart(0);
        for (const char* name : {"Violin", "Cello"}) {
            auto* track = new CMidiTrack(song.AllocateObjectId(), part, false);
            part->AppendTrack(track);
            track->SetNameDirect(name);
        }
        // The systems come after the tracks, so that each one already holds a measure for every
        // track and the tests can index them directly.
        for (int i = 0; i < 3; ++i)
            part->AppendSystem(true);
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < part->GetTrackCount(); ++i) {
            CString name;
            part->GetTrack(i)->GetName(&name);
            out.emplace_back(name.c_str());
        }
        return out;
    }
    std::vector<CString> steps() const { return undo.GetStepNames(CUndoList::kUndoCommand); }
    // (song tick, chain length, key) of the track's notes, a tie chain once.
    static std::vector<std::vector<int>> notes(const CMidiTrack* track)
    {
        std::vector<std::vector<int>> out;
        for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = m->GetNext())
            for (CMidiTrackEvent* e : m->GetEvents())
                if (auto* n = dynamic_cast<CMidiNote*>(e); n && !n->GetTiePrev())
                    out.push_back({n->GetAbsoluteTime(), n->GetTiedDuration(0), n->GetKey()});
        return out;
    }
};

} // namespace

TEST(MidiTrackUndo, AddMidiTrackInsertsANamedTrackWithAMeasurePerSystemAsOneStep)
{
    MidiTrackUndoTrackFixture f;
    // The call opens and closes its own step, so no Begin or End surrounds it. Index 2 pushes
    // "Cello" from 2 to 3.
    CMidiTrack* horn = AddMidiTrack(&f.transaction, f.part, 2, "Horn");
    ASSERT_NE(horn, nullptr);
    // Kept by value because the checks after redo find the track by index and compare its
    // identity, not the old pointer.
    const std::uint32_t id = horn->GetId();
    EXPECT_EQ(f.names(), (std::vector<std::string>{"", "Violin", "Horn", "Cello"}));
    EXPECT_EQ(horn->GetIndex(), 2);
    EXPECT_EQ(horn->GetMeasureCount(), 3);
    for (CMidiSystem* system = f.part->GetFirstSystem(); system; system = system->GetNext())
        EXPECT_EQ(system->GetMeasureAt(2)->GetTrack(), horn);
    EXPECT_EQ(f.steps(), std::vector<CString>{"Add midi track"});

    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.names(), (std::vector<std::string>{"", "Violin", "Cello"}));
    // Slot 2 of a system must follow the track order, so with the new track gone it belongs to
    // "Cello" again.
    EXPECT_EQ(f.part->GetFirstSystem()->GetMeasureAt(2)->GetTrack(), f.part->GetTrack(2));
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_EQ(f.names(), (std::vector<std::string>{"", "Violin", "Horn", "Cello"}));
    EXPECT_EQ(f.part->GetTrack(2)->GetId(), id);
}

TEST(MidiTrackUndo, DeleteTrackKeepsTheTrackWholeForUndo)
{
    MidiTrackUndoTrackFixture f;
    CMidiTrack* violin = f.part->GetTrack(1);
    // The null transaction keeps this setup out of the history, which the empty step list below
    // relies on. Starting at 400 for 200 ticks, the note passes the system's end at 480, with 80
    // ticks before it and 120 after, yet must read back as one entry.
    CMidiNote::InsertNote(nullptr, f.part->GetSystem(0)->GetMeasureAt(1), 0, 400, 200, 67, 90);
    const std::uint32_t id = violin->GetId();
    const auto notes = MidiTrackUndoTrackFixture::notes(violin);
    ASSERT_EQ(notes, (std::vector<std::vector<int>>{{400, 200, 67}}));

    // The first track holds the part's tempo and metre: it stays, and no step opens.
    EXPECT_FALSE(f.part->GetFirstTrack()->DeleteTrack(&f.transaction));
    EXPECT_TRUE(f.steps().empty());

    ASSERT_TRUE(violin->DeleteTrack(&f.transaction));
    EXPECT_EQ(f.names(), (std::vector<std::string>{"", "Cello"}));
    EXPECT_EQ(f.part->GetFirstSystem()->GetMeasureCount(), 2);
    EXPECT_EQ(f.steps(), std::vector<CString>{"Remove midi track"});

    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.names(), (std::vector<std::string>{"", "Violin", "Cello"}));
    // Looked up afresh, so the id, notes and measures are checked on whatever the part holds after
    // undo.
    CMidiTrack* back = f.part->GetTrack(1);
    EXPECT_EQ(back->GetId(), id);
    EXPECT_EQ(MidiTrackUndoTrackFixture::notes(back), notes);
    for (CMidiSystem* system = f.part->GetFirstSystem(); system; system = system->GetNext())
        EXPECT_EQ(system->GetMeasureAt(1)->GetTrack(), back);
    // Done again, the track is held once more; the history deletes it when it is destroyed.
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_EQ(f.names(), (std::vector<std::string>{"", "Cello"}));
}

TEST(MidiTrackUndo, SetNameRenamesTheTrackAndItsNameEventInOneStep)
{
    MidiTrackUndoTrackFixture f;
    CMidiTrack* cello = f.part->GetTrack(2);
    auto* nameEvent = new CMidiTrackNameText(f.song.AllocateObjectId());
    nameEvent->SetText("Cello");
    // Added directly, without the transaction, so the rename stays the only step.
    f.part->GetSystem(0)->GetMeasureAt(2)->AddEvent(nameEvent);

    cello->SetName(&f.transaction, "Viola");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"", "Violin", "Viola"}));
    EXPECT_EQ(nameEvent->GetText(), CString("Viola"));
    EXPECT_EQ(f.steps(), std::vector<CString>{"Change staff name"});
    // A single undo has to restore both the track's name and the event's text.
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.names(), (std::vector<std::string>{"", "Violin", "Cello"}));
    EXPECT_EQ(nameEvent->GetText(), CString("Cello"));
}
