#include "midiedit/MidiEditCommands.h"

#include "elements/KeySignatureChunk.h"
#include "elements/TimeSignatureChunk.h"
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

#include <cstdlib>
#include <ostream>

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

namespace {

// The key of the song's key event at the start of a MIDI measure, 99 without one.
int midiKeyAtStart(const CMidiMeasure* measure)
{
    for (CMidiTrackEvent* event : measure->GetEvents())
        if (const auto* key = dynamic_cast<const CMidiMetaKeySignature*>(event); key && event->GetTime() == 0)
            return key->GetKey();
    return 99;
}

// What the score and its song say of one column: the score's metre (0 without a time signature), the
// first staff's key in the score and the song (flats negative), the song's metre and its tempo in quarters
// at the column's start.
struct MidiEditLinkedColumn
{
    int numerator, scoreKey, midiKey, midiNumerator, quarters;
    bool operator==(const MidiEditLinkedColumn&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MidiEditLinkedColumn& c)
{
    return out << c.numerator << '/' << c.scoreKey << '/' << c.midiKey << '/' << c.midiNumerator << '/'
               << c.quarters;
}

MidiEditLinkedColumn linkedColumn(vl::test::ScoreGrid& score, CMidi* song, int index)
{
    const CMeasure* measure = score.at(0, index);
    const CKeySignatureChunk* key = measure->GetKeySignature();
    const int count = key ? key->GetCount() * (key->IsSharps() ? 1 : -1) : 0;
    const CMidiSystem* system = song->GetPart(0)->GetSystem(index);
    const CMidiTempo* tempo = song->FindTempoAt(system->GetStartTick() + 1);
    const CTimeSignatureChunk* time = score.system(index)->GetTimeSignature();
    return {time ? static_cast<int>(time->GetNumerator()) : 0, count,
            midiKeyAtStart(system->GetFirstMeasure()), system->GetNumerator(),
            tempo ? tempo->GetBeatsPerMinute() : 0};
}

} // namespace

// For a song that plays a score, the settings dialogs change the score, whose song follows: a later
// rendering of the song from the score keeps them, and one undo step takes them back from both.
TEST(MidiEditCommands, SettingsOfAScoresSongChangeTheScoreAndTheSongAlike)
{
    const struct
    {
        bool song; // the file settings of the first column, else the system settings of the second
        MetreKeyTempo settings;
    } cases[] = {{false, {3, 4, -4, 0, 90}}, {true, {6, 8, 2, 1, 75}}, {false, {2, 4, 0, 0, 144}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.numerator * 100 + c.settings.key);
        vl::test::ScoreGrid score(2, 3);
        CMidi* song = score.document.GetMidi();
        song->SetDocument(&score.document);
        score.document.GetScore()->LinkMidi(song);
        song->RenderAllParts();
        const int index = c.song ? 0 : 1;
        const MidiEditLinkedColumn before = linkedColumn(score, song, index);
        CMidiSystem* system = song->GetPart(0)->GetSystem(index);
        ASSERT_TRUE(c.song ? ApplySongSettings(song->GetPart(0), nullptr, c.settings, 0)
                           : ApplySystemSettings(system, nullptr, c.settings));
        // A later column without a tempo element of its own takes a tempo event of the song's, which the
        // rendering keeps.
        const MidiEditLinkedColumn expected{c.settings.numerator, c.settings.key, c.settings.key,
                                            c.settings.numerator, c.settings.tempo};
        EXPECT_EQ(linkedColumn(score, song, index), expected);
        const CKeySignatureChunk* lower = score.at(1, index)->GetKeySignature();
        EXPECT_EQ(lower ? lower->GetCount() : 0, std::abs(c.settings.key)) << "the lower staff's key";
        song->RenderAllParts();
        EXPECT_EQ(linkedColumn(score, song, index), expected) << "rendered again from the score";
        ASSERT_TRUE(score.undo().Undo());
        song->RenderAllParts();
        EXPECT_EQ(linkedColumn(score, song, index), before) << "undone";
    }
}
