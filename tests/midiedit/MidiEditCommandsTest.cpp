#include "midiedit/MidiEditCommands.h"

#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiInstrumentList.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midiedit/MidiClipboard.h"
#include "score/records/InstrumentTemplateTable.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/midi/MidiTestSupport.h"

#include <gtest/gtest.h>

using vl::test::FakeSongHost;
using namespace vl::midiedit;

namespace {

// One track of two 4/4 systems: a selected note (velocity 100, 200 ticks), a tied selected note across the
// barline and a note that is not selected.
struct CommandFixture
{
    FakeSongHost host;
    CMidi song;
    CMidiPart* part;
    CUndoList undo;
    CUndoTransaction transaction{nullptr, &undo, &host.counter};
    CMidiNote* plain;
    CMidiNote* tied;
    CMidiNote* other;

    CommandFixture()
    {
        host.transaction = &transaction;
        song.SetDocument(&host);
        part = song.CreatePart(0);
        part->AppendSystem(true);
        part->AppendSystem(true);
        CMidiMeasure* measure = part->GetFirstTrack()->GetFirstMeasure();
        plain = CMidiNote::InsertNote(nullptr, measure, 0, 0, 200, 60, 100);
        tied = CMidiNote::InsertNote(nullptr, measure, 0, 400, 200, 62, 100);
        other = CMidiNote::InsertNote(nullptr, measure, 0, 200, 100, 64, 100);
        plain->Select();
        tied->Select();
    }
};

} // namespace

TEST(MidiEditCommands, ScaleVelocitiesDurationsScalesTheSelectedNotesInOneStep)
{
    const struct
    {
        int velocity, duration;
        int plainVelocity, plainLength, tiedLength;
    } cases[] = {
        {50, 150, 50, 300, 300},
        {200, 50, 127, 100, 100}, // a velocity above 127 stays 127
        {1, 1, 1, 2, 2},
        {10, 1, 10, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.velocity << "% " << c.duration << "%");
        CommandFixture f;
        ASSERT_TRUE(ScaleVelocitiesDurations(f.part, c.velocity, c.duration));
        EXPECT_EQ(f.undo.GetUndoCount(), 1);
        EXPECT_EQ(f.plain->GetVelocity(), c.plainVelocity);
        EXPECT_EQ(f.plain->GetTiedDuration(0), c.plainLength);
        EXPECT_EQ(f.tied->GetTiedDuration(0), c.tiedLength);
        EXPECT_EQ(f.other->GetVelocity(), 100);
        EXPECT_EQ(f.other->GetTiedDuration(0), 100);
        ASSERT_TRUE(f.undo.Undo());
        EXPECT_EQ(f.plain->GetVelocity(), 100);
        EXPECT_EQ(f.plain->GetTiedDuration(0), 200);
    }
}

TEST(MidiEditCommands, ScalingByOneHundredPercentOpensNoStep)
{
    CommandFixture f;
    EXPECT_TRUE(ScaleVelocitiesDurations(f.part, 100, 100));
    EXPECT_EQ(f.undo.GetUndoCount(), 0);
    EXPECT_EQ(f.plain->GetTiedDuration(0), 200);
}

TEST(MidiEditCommands, ATinyNoteKeepsOneTick)
{
    CommandFixture f;
    CMidiNote* tiny = CMidiNote::InsertNote(nullptr, f.part->GetFirstTrack()->GetFirstMeasure(), 0, 300, 1, 70, 1);
    tiny->Select();
    ASSERT_TRUE(ScaleVelocitiesDurations(f.part, 10, 10));
    EXPECT_EQ(tiny->GetTiedDuration(0), 1);
    EXPECT_EQ(tiny->GetVelocity(), 1);
}

TEST(MidiEditCommands, PlainPasteGoesToTheCursorAndTheTracksOfTheCopy)
{
    CommandFixture f;
    CMidiClipboard clipboard;
    f.part->GetFirstTrack()->SelectRange(0, 199, ~0u);
    ASSERT_TRUE(CopySelection(clipboard, f.part));
    f.song.SetCursorTime(600);
    ASSERT_TRUE(Paste(clipboard, f.part));
    const CMidiMeasure* second = f.part->GetSystem(1)->GetFirstMeasure();
    ASSERT_FALSE(second->GetEvents().empty());
    auto* pasted = dynamic_cast<CMidiNote*>(f.part->GetFirstTrack()->FindEventAt(600, vl::midi::kNoteOn, -1));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->GetKey(), 60);
    EXPECT_EQ(f.undo.GetUndoCount(), 1);
}

TEST(MidiEditCommands, UndoingAMetreTakesAwayTheTimeSignatureEventItBroughtAndRedoBringsTheSameOne)
{
    CommandFixture f;
    CMidiSystem* second = f.part->GetSystem(1);
    ASSERT_EQ(second->GetTimeSignatureEvent(), nullptr);
    const MetreKeyTempo waltz{3, 4, 0, 0, 120};
    ASSERT_TRUE(ApplySystemSettings(second, nullptr, waltz));
    ASSERT_EQ(f.undo.GetUndoCount(), 1);
    const CMidiTimeSignature* added = second->GetTimeSignatureEvent();
    ASSERT_NE(added, nullptr);
    const std::uint32_t id = added->GetId();

    ASSERT_TRUE(f.undo.Undo());
    int metre[4];
    second->GetTimeSignature(metre);
    EXPECT_EQ(metre[0], 4);
    EXPECT_EQ(second->GetTimeSignatureEvent(), nullptr);
    EXPECT_EQ(second->GetFirstMeasure()->FindEventById(id), nullptr);

    ASSERT_TRUE(f.undo.Redo());
    second->GetTimeSignature(metre);
    EXPECT_EQ(metre[0], 3);
    ASSERT_NE(second->GetTimeSignatureEvent(), nullptr);
    EXPECT_EQ(second->GetTimeSignatureEvent()->GetId(), id);
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(second->GetTimeSignatureEvent(), nullptr);
}

TEST(MidiEditCommands, SongSettingsGiveTheScoreItsProgramNameSetBesideTheStep)
{
    vl::test::ScoreGrid score(1, 2);
    CMidi* song = score.document.GetMidi();
    song->SetDocument(&score.document);
    score.document.GetScore()->LinkMidi(song);
    const CInstrumentTemplateTable& templates = score.document.GetScore()->GetInstrumentTemplates();
    const MetreKeyTempo same{4, 4, 0, 0, 120};
    const struct
    {
        int chosen, kept;
    } cases[] = {{3, 3}, {-1, 3}, {0, 0}, {6, 0}}; // -1 keeps the set; there is no set 6
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        ASSERT_TRUE(ApplySongSettings(song->GetPart(0), nullptr, same, 0, c.chosen));
        EXPECT_EQ(templates.GetInstrumentNameSet(), c.kept);
        EXPECT_EQ(song->GetInstrumentList()->GetNameKind(), c.kept);
    }
    // The set is the score's, not the song's: taking the settings back leaves it.
    ASSERT_TRUE(ApplySongSettings(song->GetPart(0), nullptr, same, 0, 2));
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(templates.GetInstrumentNameSet(), 2);
}
