/*
 * Checks how performance marks change what a measure plays: note lengths, rolled chords, filled-in
 * keys and ornament figures. The tests build a small score and attach a group to its notes, either
 * by changing a stem's articulations in a transaction or by linking a hand-made group to its
 * chunk, then render and read the result back. Measures are 480 ticks long. Many results are
 * rendered twice, because a group has to start again from the written values and not from its own
 * last output. The last test covers the amounts that a new stem takes from the program settings.
 */
#include "elements/ArpeggioChunk.h"
#include "elements/GlissChunkData.h"
#include "elements/LongTremoloChunkData.h"
#include "elements/TrillChunkData.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/MidiAltTremolo.h"
#include "midi/MidiArpeggio.h"
#include "midi/MidiGlissando.h"
#include "midi/MidiSlur.h"
#include "midi/MidiStaccatoTenuto.h"
#include "midi/MidiStemOrnaments.h"
#include "midi/MidiTrill.h"
#include "tests/midi/MidiLinkCheck.h"
#include "tests/midi/PerformanceFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using vl::test::PerformanceScore;
using Played = PerformanceScore::Played;
constexpr std::uint32_t kNoId = CMidiObject::kNoId;

// Changes one mark as an undoable step, working on a copy of the stem's set so that the other
// marks and amounts carry over. The tests rely on ChangeArticulations to add the stem's MIDI group
// for a set mark and to drop it for 0.
void mark(PerformanceScore& score, CStemChunk* stem, int index, std::uint8_t value)
{
    CArticulationSet marks = stem->GetArticulations();
    marks.Set(index, value);
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    stem->ChangeArticulations(&t, marks);
    t.End();
}

// Two renders give the same bytes from the same events.
void expectStableRender(PerformanceScore& score, int system)
{
    score.render(system);
    const auto first = score.bytes(system);
    const std::vector<CMidiTrackEvent*> events = score.midiMeasure(system)->GetEvents();
    score.render(system);
    EXPECT_EQ(score.bytes(system), first);
    // The vectors hold pointers, so this asks for the same event objects in the same order, not
    // just equal content.
    EXPECT_EQ(score.midiMeasure(system)->GetEvents(), events);
}

TEST(PerformanceGroups, StaccatoAndTenutoSetTheStemsLengths)
{
    struct Case
    {
        int markIndex;
        // The low bits hold the amount and bit 0x80 turns playback of that mark off for the stem,
        // so 50 | 0x80 leaves the length at 120.
        std::uint8_t percent;
        int system, tick;
        // Played length of a note written as 120: staccato 50 % leaves 60, tenuto 30 % gives 120 +
        // 36 = 156. From tick 400 the last measure has just 480 - 400 = 80 ticks left.
        int expected;
    } cases[] = {
        {0, 50, 0, 0, 60},         // staccato 50 %
        {0, 50 | 0x80, 0, 0, 120}, // staccato switched off on this stem
        {4, 30, 0, 0, 156},        // tenuto 30 %
        {4, 30, 2, 400, 80},       // tenuto in the track's last measure ends with it
        {0, 0, 0, 0, 1},           // staccato 0 % keeps one tick
    };
    for (const Case& c : cases) {
        PerformanceScore score;
        CStemChunk* stem = score.note(c.system, 100, 60, c.tick, 120);
        CArticulationSet marks = stem->GetArticulations();
        marks.Set(c.markIndex == 0 ? CArticulationSet::kStaccatoPercent : CArticulationSet::kTenutoPercent,
                  c.percent);
        stem->SetArticulations(marks);
        mark(score, stem, c.markIndex, 1);
        ASSERT_EQ(stem->GetMidiGroups().size(), 1u);
        score.render(c.system);
        CMidiNote* note = PerformanceScore::midiOf(stem);
        EXPECT_EQ(note->GetDuration(), c.expected) << c.markIndex << "/" << int(c.percent);
        // The written length stays in GetDuration2 while GetDuration holds the played one. If a
        // second render started from the played 60, staccato would halve it again to 30.
        EXPECT_EQ(note->GetDuration2(), 120);
        expectStableRender(score, c.system);
    }
}

// With the stem's default tenuto amount, 120 ticks grow to 156 and run from tick 400 to 556. The
// 76 ticks past the bar line at 480 have to sound as a tied piece in the next measure.
TEST(PerformanceGroups, ATenutoAcrossTheBarLineTiesOnAndRendersTheSameTwice)
{
    PerformanceScore score;
    CStemChunk* stem = score.note(0, 100, 60, 400, 120);
    mark(score, stem, 4, 1);
    score.render(0);
    CMidiNote* note = PerformanceScore::midiOf(stem);
    ASSERT_NE(note->GetTieNext(), nullptr);
    EXPECT_EQ(note->GetTiedDuration(0), 156);
    EXPECT_EQ(note->GetTieNext()->GetGeneratingGroup(), stem->GetMidiGroups()[0]);
    // Rendering system 0 has also filled measure 1. Its bytes are kept to show that a second
    // render doesn't add another tied piece there.
    const auto next = score.bytes(1);
    expectStableRender(score, 0);
    EXPECT_EQ(score.bytes(1), next);
    EXPECT_EQ(vl::test::checkSongLinks(*score.song()), "");

    // The mark goes: the note plays as written and the piece in the next measure is gone.
    mark(score, stem, 4, 0);
    EXPECT_TRUE(stem->GetMidiGroups().empty());
    score.render(0);
    EXPECT_EQ(note->GetTieNext(), nullptr);
    EXPECT_EQ(note->GetDuration(), 120);
    EXPECT_TRUE(score.bytes(1).empty());
}

TEST(PerformanceGroups, UndoingTheMarkRestoresTheMeasuresBytesAndRedoMakesThemAgain)
{
    PerformanceScore score;
    CStemChunk* stem = score.note(0, 100, 60, 0, 240, 80, 0, 3);
    score.render(0);
    const auto notated = score.bytes(0);
    mark(score, stem, 5, 1); // mordent
    score.render(0);
    const auto ornamented = score.bytes(0);
    // Without this, a mordent that changed nothing would let the undo and redo comparisons below
    // pass.
    EXPECT_NE(ornamented, notated);
    ASSERT_TRUE(score.undo().Undo());
    score.render(0);
    EXPECT_EQ(score.bytes(0), notated);
    ASSERT_TRUE(score.undo().Redo());
    score.render(0);
    EXPECT_EQ(score.bytes(0), ornamented);
}

TEST(PerformanceGroups, SlurredNotesOverlapTheirFollowersAndTheLastKeepsItsLength)
{
    PerformanceScore score;
    auto slur = std::make_unique<CSlurChunkData>(9000);
    // 25 % of 120 is 30, so a note with a follower plays 150 and runs 30 ticks into it. The last
    // note has no follower and keeps 120.
    slur->SetExtendDuration(25, true);
    CMidiSlur group(kNoId);
    group.LinkPeer(slur.get());
    for (int i = 0; i < 3; ++i)
        group.AddNote(PerformanceScore::midiOf(score.note(0, 100 + 100 * i, 60 + i, 120 * i, 120)));
    score.render(0);
    EXPECT_EQ(score.played(0),
              (std::vector<Played>{{0, 60, 150, 80}, {120, 61, 150, 80}, {240, 62, 120, 80}}));
    expectStableRender(score, 0);

    slur->SetExtendDuration(25, false);
    score.render(0);
    EXPECT_EQ(score.played(0),
              (std::vector<Played>{{0, 60, 120, 80}, {120, 61, 120, 80}, {240, 62, 120, 80}}));
    // The link to the slur is cut while both the group and the chunk still exist.
    group.UnlinkPeer();
}

TEST(PerformanceGroups, ArpeggioSpreadsTheChordOverItsStyle)
{
    struct Case
    {
        // In these rows the starts lie 240 * style / 128 / 3 ticks apart: 40 for 64, 80 for 128,
        // and 0 for a plain chord. Arrow 1 rolls from the top key down. Start plus length is
        // always 240, so a later start shortens the note and the chord still ends together.
        int style, arrow;
        std::vector<Played> expected;
    } cases[] = {
        {64, 0, {{0, 60, 240, 80}, {40, 64, 200, 80}, {80, 67, 160, 80}}},
        {64, 1, {{0, 67, 240, 80}, {40, 64, 200, 80}, {80, 60, 160, 80}}},
        {0, 0, {{0, 60, 240, 80}, {0, 64, 240, 80}, {0, 67, 240, 80}}},
        {128, 0, {{0, 60, 240, 80}, {80, 64, 160, 80}, {160, 67, 80, 80}}},
    };
    for (const Case& c : cases) {
        PerformanceScore score;
        auto arpeggio = std::make_unique<CArpeggioChunk>(9001, c.arrow);
        arpeggio->SetSpread(c.style);
        CMidiArpeggio group(kNoId);
        group.LinkPeer(arpeggio.get());
        // Three columns' notes starting together stand for one chord.
        const int keys[] = {64, 60, 67};
        // The keys are added out of pitch order, so the roll has to follow the keys and not the
        // order of AddNote.
        for (int i = 0; i < 3; ++i)
            group.AddNote(PerformanceScore::midiOf(score.note(0, 100 + i, keys[i], 0, 240)));
        score.render(0);
        auto played = score.played(0);
        // With style 0 all starts are equal; the key then decides, whatever order the events of
        // one tick come in.
        std::sort(played.begin(), played.end(), [](const Played& a, const Played& b) {
            return a.start < b.start || (a.start == b.start && a.key < b.key);
        });
        auto expected = c.expected;
        std::sort(expected.begin(), expected.end(), [](const Played& a, const Played& b) {
            return a.start < b.start || (a.start == b.start && a.key < b.key);
        });
        EXPECT_EQ(played, expected) << c.style << "/" << c.arrow;
        group.UnlinkPeer();
    }
}

TEST(PerformanceGroups, GlissandoFillsTheKeysBetweenItsNotes)
{
    struct Case
    {
        int fromKey, toKey;
        // The two notes cover 200 ticks together. From 60 to 64 there are five keys counting both
        // ends, at 40 ticks each; 60 to 61 has no key between, so each note keeps 100.
        std::vector<Played> expected;
    } cases[] = {
        {60, 64, {{0, 60, 40, 80}, {40, 61, 40, 80}, {80, 62, 40, 80}, {120, 63, 40, 80}, {160, 64, 40, 80}}},
        {64, 60, {{0, 64, 40, 80}, {40, 63, 40, 80}, {80, 62, 40, 80}, {120, 61, 40, 80}, {160, 60, 40, 80}}},
        {60, 61, {{0, 60, 100, 80}, {100, 61, 100, 80}}},
    };
    for (const Case& c : cases) {
        PerformanceScore score;
        CStemChunk* a = score.note(0, 100, c.fromKey, 0, 100);
        CStemChunk* b = score.note(0, 200, c.toKey, 100, 100);
        auto gliss = std::make_unique<CGlissChunkData>(9002);
        gliss->AddNote(PerformanceScore::Head(a));
        gliss->AddNote(PerformanceScore::Head(b));
        CMidiGlissando group(kNoId);
        group.LinkPeer(gliss.get());
        group.AddNote(PerformanceScore::midiOf(a));
        group.AddNote(PerformanceScore::midiOf(b));
        score.render(0);
        EXPECT_EQ(score.played(0), c.expected) << c.fromKey << "->" << c.toKey;
        expectStableRender(score, 0);
        EXPECT_EQ(vl::test::checkSongLinks(*score.song()), "");
        // Unlink first, then free the chunk, so that the group isn't left linked to a deleted
        // object. The next render must leave just the two written notes.
        group.UnlinkPeer();
        gliss.reset();
        score.render(0);
        EXPECT_EQ(score.played(0).size(), 2u);
    }
}

TEST(PerformanceGroups, TrillAlternatesWithTheUpperNoteAtItsSpeed)
{
    struct Case
    {
        int speed, length;
        // The speeds act as notes per quarter of 120 ticks: 5 gives steps of 24 and 240 / 24 = 10
        // notes, 4 gives steps of 30. For 63, 120 / 63 is 1 in whole numbers, so two ticks hold
        // two notes. Speed 0 and a one-tick note leave a single note.
        int notes, step;
    } cases[] = {{5, 240, 10, 24}, {5, 1, 1, 1}, {0, 240, 1, 240}, {4, 120, 4, 30}, {63, 2, 2, 1}};
    for (const Case& c : cases) {
        PerformanceScore score;
        CStemChunk* stem = score.note(0, 100, 71, 0, c.length);
        auto trill = std::make_unique<CTrillChunkData>(9003);
        trill->SetValue(c.speed);
        CMidiTrill group(kNoId);
        group.LinkPeer(trill.get());
        group.AddNote(PerformanceScore::midiOf(stem));
        score.render(0);
        const auto played = score.played(0);
        ASSERT_EQ(static_cast<int>(played.size()), c.notes) << c.speed << "/" << c.length;
        const CNoteChunk* head = PerformanceScore::Head(stem);
        // The upper key comes from the staff position above the head, not from a fixed number of
        // semitones over 71.
        const int upper = head->ComputeMidiPitch(head->GetPosition() + 1, 0);
        for (int i = 0; i < c.notes; ++i) {
            EXPECT_EQ(played[i].start, i * c.step);
            EXPECT_EQ(played[i].length, c.step);
            EXPECT_EQ(played[i].key, i % 2 ? upper : 71);
        }
        if (c.notes > 1) {
            EXPECT_EQ(played.back().key, upper);
        }
        expectStableRender(score, 0);
        group.UnlinkPeer();
    }
}

TEST(PerformanceGroups, MordentTurnAndTremoloPlayTheirFigures)
{
    struct Case
    {
        int markIndex;
        std::uint8_t value;
        int length;
        // A mordent gives its first two notes 30 ticks each and the third the remaining 180. A
        // turn has five equal parts, 240 / 5 = 48. One tremolo stroke repeats every 60 ticks and
        // two every 30, sounding for two thirds of that. Where the figure doesn't fit, or the
        // stroke count is 9, the note plays whole.
        std::vector<std::pair<int, int>> startsAndLengths; // of the figure, from the note's start
    } cases[] = {
        {5, 1, 240, {{0, 30}, {30, 30}, {60, 180}}},                      // mordent
        {6, 1, 240, {{0, 30}, {30, 30}, {60, 180}}},                      // inverted mordent
        {5, 1, 7, {{0, 7}}},                                              // too short for a mordent
        {3, 1, 240, {{0, 48}, {48, 48}, {96, 48}, {144, 48}, {192, 48}}}, // turn
        {3, 1, 4, {{0, 4}}},                                              // too short for a turn
        {7, 1, 240, {{0, 40}, {60, 40}, {120, 40}, {180, 40}}},           // tremolo, one stroke
        {7, 2, 120, {{0, 20}, {30, 20}, {60, 20}, {90, 20}}},             // two strokes
        {7, 9, 240, {{0, 240}}},                                          // a damaged stroke count
    };
    for (const Case& c : cases) {
        PerformanceScore score;
        CStemChunk* stem = score.note(0, 100, 71, 0, c.length);
        mark(score, stem, c.markIndex, c.value);
        score.render(0);
        const auto played = score.played(0);
        ASSERT_EQ(played.size(), c.startsAndLengths.size()) << c.markIndex << "/" << c.length;
        for (size_t i = 0; i < played.size(); ++i) {
            EXPECT_EQ(played[i].start, c.startsAndLengths[i].first) << c.markIndex << " #" << i;
            EXPECT_EQ(played[i].length, c.startsAndLengths[i].second) << c.markIndex << " #" << i;
        }
        if (c.markIndex == 5 && played.size() == 3) {
            EXPECT_GT(played[1].key, 71);
        }
        if (c.markIndex == 6 && played.size() == 3) {
            EXPECT_LT(played[1].key, 71);
        }
        if (c.markIndex == 3 && played.size() == 5) {
            EXPECT_LT(played[1].key, 71);
            EXPECT_GT(played[3].key, 71);
        }
        expectStableRender(score, 0);
        EXPECT_EQ(vl::test::checkSongLinks(*score.song()), "");
    }
}

TEST(PerformanceGroups, TwoNoteTremoloAlternatesAdjacentNotesOnly)
{
    for (const bool adjacent : {true, false}) {
        PerformanceScore score;
        CStemChunk* a = score.note(0, 100, 60, 0, 120);
        CStemChunk* b = score.note(0, 200, 67, 120, 120);
        auto tremolo = std::make_unique<CLongTremoloChunkData>(9004);
        tremolo->SetProperty(CLongTremoloChunkData::kPropertyStrokes, 2);
        CMidiAltTremolo group(kNoId);
        group.LinkPeer(tremolo.get());
        group.AddNote(PerformanceScore::midiOf(a));
        group.AddNote(PerformanceScore::midiOf(b));
        score.render(0);
        auto played = score.played(0);
        // The pair covers 120 + 120 = 240 ticks, and two strokes give slots of 30, hence eight
        // notes.
        ASSERT_EQ(played.size(), 8u);
        for (size_t i = 0; i < played.size(); ++i) {
            EXPECT_EQ(played[i].start, static_cast<int>(i) * 30);
            EXPECT_EQ(played[i].length, 20);
            EXPECT_EQ(played[i].key, i % 2 ? 67 : 60);
        }
        expectStableRender(score, 0);
        if (!adjacent) {
            // The second note written later: the figure goes and both notes play as written.
            CMidiNote* second = PerformanceScore::midiOf(b);
            // The first note ends at 120, so a written start of 130 leaves a gap and the two no
            // longer meet.
            second->SetTime2(130);
            score.render(0);
            EXPECT_EQ(score.played(0), (std::vector<Played>{{0, 60, 120, 80}, {130, 67, 120, 80}}));
            EXPECT_TRUE(group.Generated().GetEvents().empty());
        }
        group.UnlinkPeer();
    }
}

} // namespace

namespace {

TEST(PerformanceGroups, ANewStemTakesItsAmountsFromTheProgramSettings)
{
    IPropertiesOwner program;
    program.CreateSettingsSet(0);
    program.GetBuilder().AddInt(1068, 0, 40);
    program.GetBuilder().AddInt(1064, 0, 20);
    program.GetBuilder().AddInt(1065, 0, 200); // out of range: the default stays
    program.GetBuilder().AddInt(1066, 0, 70);
    IPropertiesOwner::SetProgramSettings(&program);
    // The constructor reads the settings, so they must be in place before it runs. They are taken
    // away at once, which means the amounts checked below are held by the stem itself.
    CStemChunk stem(1, 4, 0);
    IPropertiesOwner::SetProgramSettings(nullptr);
    EXPECT_EQ(stem.GetArticulations().Get(CArticulationSet::kStaccatoPercent), 40);
    EXPECT_EQ(stem.GetArticulations().Get(CArticulationSet::kTenutoPercent), 20);
    EXPECT_EQ(stem.GetArticulations().Get(CArticulationSet::kAccentPercent), 25);
    EXPECT_EQ(stem.GetFermataPercent(), 70);
    // With no program settings the built-in staccato amount of 50 applies.
    CStemChunk plain(2, 4, 0);
    EXPECT_EQ(plain.GetArticulations().Get(CArticulationSet::kStaccatoPercent), 50);
}

} // namespace
