/*
 * Exercises two playing styles, swing and random variation, which act on a measure at render time.
 * UpdateSongStyles switches them for the song, its part and its tracks, which share the style
 * objects by reference count; a render then shifts the played values and leaves the written ones
 * alone. Two of the random tests run a second generator from the same seed and repeat its draws,
 * so the order and number of draws are part of what they fix. The last test reaches the same
 * switches through the document's preferences.
 */
#include "elements/TupletChunkData.h"
#include "midi/MidiStyles.h"
#include "tests/midi/MidiLinkCheck.h"
#include "tests/midi/PerformanceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

using vl::test::PerformanceScore;
using PerformanceStylesPlayed = PerformanceScore::Played;
constexpr int kEighth = 5;

std::vector<std::pair<int, int>> startsAndLengths(PerformanceScore& score, int system)
{
    std::vector<std::pair<int, int>> out;
    for (const PerformanceStylesPlayed& p : score.played(system))
        out.emplace_back(p.start, p.length);
    return out;
}

TEST(PerformanceStyles, SwingPlaysBeamedEighthPairsLongShort)
{
    enum Kind { kPair, kThree, kTied, kTriplet, kUnbeamed };
    struct Case
    {
        Kind kind;
        // A pair of eighths fills 120 ticks and swing splits it two to one, 80 and 40. In a beam
        // of three, the third note has no partner and keeps its 60. A tie within the pair, a
        // tuplet or a missing beam leaves the notes even.
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {kPair, {{0, 80}, {80, 40}}},     {kThree, {{0, 80}, {80, 40}, {120, 60}}},
        {kTied, {{0, 60}, {60, 60}}},     {kTriplet, {{0, 60}, {60, 60}}},
        {kUnbeamed, {{0, 60}, {60, 60}}},
    };
    for (const Case& c : cases) {
        PerformanceScore score;
        const int count = c.kind == kThree ? 3 : 2;
        std::vector<CStemChunk*> stems;
        for (int i = 0; i < count; ++i)
            stems.push_back(score.note(0, 100 + 100 * i, 60 + i, 60 * i, 60, 80, 0, kEighth));
        if (c.kind != kUnbeamed)
            score.AddBeam(count == 3 ? std::initializer_list<CStemChunk*>{stems[0], stems[1], stems[2]}
                                     : std::initializer_list<CStemChunk*>{stems[0], stems[1]});
        if (c.kind == kTied)
            score.AddTie(PerformanceScore::Head(stems[0]), PerformanceScore::Head(stems[1]));
        std::unique_ptr<CTupletChunkData> triplet;
        if (c.kind == kTriplet) {
            triplet = std::make_unique<CTupletChunkData>(9300);
            for (CStemChunk* stem : stems)
                stem->AddTuplet(triplet.get());
        }
        score.render(0);
        const auto notated = score.bytes(0);
        UpdateSongStyles(*score.song(), true, false, 5, 15);
        score.render(0);
        EXPECT_EQ(startsAndLengths(score, 0), c.expected) << c.kind;
        for (size_t i = 0; i < stems.size(); ++i) {
            // The written length and start must survive, since switching swing off has to bring
            // the notated bytes back.
            EXPECT_EQ(PerformanceScore::midiOf(stems[i])->GetDuration2(), 60);
            EXPECT_EQ(PerformanceScore::midiOf(stems[i])->GetTime2(), 60 * static_cast<int>(i));
        }
        const auto swung = score.bytes(0);
        score.render(0);
        EXPECT_EQ(score.bytes(0), swung);
        // Off again: the notated bytes come back.
        UpdateSongStyles(*score.song(), false, false, 5, 15);
        score.render(0);
        EXPECT_EQ(score.bytes(0), notated) << c.kind;
        // The triplet is declared after the score and so is destroyed before it; the stems have to
        // let go of it first.
        if (triplet)
            for (CStemChunk* stem : stems)
                stem->RemoveTuplet(triplet.get());
    }
}

TEST(PerformanceStyles, SwingPairsAcrossTheBarLineFromEitherMeasure)
{
    PerformanceScore score;
    // The first note starts at 420 and swings to 80 ticks, so it ends at 500 and its last 20 ticks
    // cross the bar line as a tied piece. The second, written at 480 overall, plays from 500 to
    // 540.
    CStemChunk* last = score.note(0, 900, 60, 420, 60, 80, 0, kEighth);
    CStemChunk* first = score.note(1, 100, 62, 0, 60, 80, 0, kEighth);
    score.AddBeam({last, first});
    UpdateSongStyles(*score.song(), true, false, 5, 15);
    // The second pass starts from already swung notes and must give the same numbers, not push
    // them further.
    for (int pass = 0; pass < 2; ++pass) {
        score.render(0);
        score.render(1);
        CMidiNote* a = PerformanceScore::midiOf(last);
        CMidiNote* b = PerformanceScore::midiOf(first);
        EXPECT_EQ(a->GetTiedDuration(0), 80);
        EXPECT_EQ(b->GetAbsoluteTime(), 500);
        EXPECT_EQ(b->GetDuration(), 40);
        EXPECT_EQ(vl::test::checkSongLinks(*score.song()), "");
    }
    // A change on either side marks the other for rendering.
    CMidiStylesGroup& styles = score.track()->GetStylesGroup();
    ASSERT_EQ(styles.GetStyles().size(), 1u);
    auto* swing = dynamic_cast<CStyleSwing*>(styles.GetStyles().front());
    CMidiPendingUpdates& pending = score.song()->GetPart(0)->GetPendingUpdates();
    // Committing before each notification keeps an entry left by an earlier step from satisfying
    // the next check.
    pending.Commit(false);
    swing->OnMeasureChanged(score.midiMeasure(0));
    EXPECT_TRUE(pending.Contains(score.midiMeasure(1)));
    pending.Commit(false);
    swing->OnMeasureChanged(score.midiMeasure(1));
    EXPECT_TRUE(pending.Contains(score.midiMeasure(0)));
    pending.Commit(false);
    EXPECT_EQ(PerformanceScore::midiOf(first)->GetAbsoluteTime(), 500);
}

TEST(PerformanceStyles, StylesGroupsShareTheirStylesByCount)
{
    PerformanceScore score;
    UpdateSongStyles(*score.song(), true, true, 5, 15);
    CMidiStylesGroup& song = score.song()->GetStylesGroup();
    ASSERT_EQ(song.GetStyles().size(), 2u);
    // The random style acts last.
    EXPECT_EQ(song.GetStyles().front()->GetStyleKey(), CStyleSwing::kOrderKey);
    EXPECT_EQ(song.GetStyles().back()->GetStyleKey(), CMidiRandomStyle::kOrderKey);
    CMidiStyle* swing = song.GetStyles().front();
    // The song, the part and its three tracks (the part's own and one per staff... here one staff).
    const int holders = 2 + score.song()->GetPart(0)->GetTrackCount();
    EXPECT_EQ(swing->GetReferenceCount(), holders);
    EXPECT_EQ(score.track()->GetStylesGroup().GetStyles(), song.GetStyles());

    // New amounts change the existing style in place.
    auto* random = dynamic_cast<CMidiRandomStyle*>(song.FindStyle(CMidiRandomStyle::kOrderKey));
    UpdateSongStyles(*score.song(), true, true, 7, 20);
    // The same object has to stay: the part and the tracks hold it too, so a change in place
    // reaches them all.
    EXPECT_EQ(song.FindStyle(CMidiRandomStyle::kOrderKey), random);
    EXPECT_EQ(random->GetTimeAmount(), 7u);
    EXPECT_EQ(random->GetVelocityAmount(), 20u);

    CMidiStylesGroup copy;
    copy.CopyFrom(song);
    // The copy shares the style object and raises its count by one instead of cloning it.
    EXPECT_EQ(swing->GetReferenceCount(), holders + 1);
    copy.Clear();
    UpdateSongStyles(*score.song(), false, false, 5, 15);
    EXPECT_TRUE(song.GetStyles().empty());
    EXPECT_TRUE(score.track()->GetStylesGroup().GetStyles().empty());
}

// A measure of 48 quarter-spaced... notes: forty eighths in one staff of one system.
struct RandomScore
{
    RandomScore(int time, int velocity)
    {
        // Each note has its own column. Starts lie 12 ticks apart and lengths are 10, so the last
        // runs from 468 to 478, just inside the measure.
        for (int i = 0; i < 40; ++i)
            stems.push_back(score.note(0, 100 + i, 60, 12 * i, 10, 64, 0, kEighth));
        UpdateSongStyles(*score.song(), false, true, time, velocity);
        style = dynamic_cast<CMidiRandomStyle*>(
            score.song()->GetStylesGroup().FindStyle(CMidiRandomStyle::kOrderKey));
    }
    PerformanceScore score{1, 1};
    std::vector<CStemChunk*> stems;
    // Borrowed from the song's styles group; null if the style wasn't found there.
    CMidiRandomStyle* style = nullptr;
};

TEST(PerformanceStyles, RandomStyleRepeatsForASeedAndStaysBelowItsAmounts)
{
    RandomScore r(5, 10);
    ASSERT_NE(r.style, nullptr);
    r.style->Seed(1234);
    r.score.render(0);
    const auto first = r.score.bytes(0);
    // The generator moves on with each draw, so it has to be seeded again before the render that
    // is meant to match.
    r.style->Seed(1234);
    r.score.render(0);
    EXPECT_EQ(r.score.bytes(0), first);
    r.style->Seed(99);
    r.score.render(0);
    EXPECT_NE(r.score.bytes(0), first);

    // 10,000 shifts: none reaches the time amount; velocities move by less than 10 % of 127.
    int moved = 0;
    for (int round = 0; round < 250; ++round) {
        r.style->Seed(static_cast<std::uint32_t>(round * 7919 + 1));
        r.score.render(0);
        for (CStemChunk* stem : r.stems) {
            const CMidiNote* note = PerformanceScore::midiOf(stem);
            const int written = note->GetTime2();
            const int shift = written == 0 ? note->GetTime() : note->GetTime() - written;
            EXPECT_LT(std::abs(shift), 5);
            // 10 % of 127 is 12.7, so a whole-number change is at most 12.
            EXPECT_LE(std::abs(note->GetVelocity() - 64), 12);
            moved += shift != 0 ? 1 : 0;
        }
    }
    // Shows that the limits above weren't met by notes standing still. Zero shifts are normal: 5 *
    // r * r stays below 1 until r is about 0.45 from zero.
    EXPECT_GT(moved, 1000);
}

TEST(PerformanceStyles, RandomStyleDrawsVoiceByVoiceThenColumnByColumn)
{
    // Two columns, each with a note in voice slots 0 and 1; a draw of time then one of velocity per note.
    PerformanceScore score{1, 1};
    struct Placed
    {
        int slot;
        std::uint32_t position;
        int tick;
    };
    // By start time the slots would alternate 0, 1, 0, 1; voice by voice, both notes of slot 0
    // come first, so the two orders hand out different draws. Starts between 100 and 340 keep a
    // shift of up to 40 ticks well away from both ends of the measure.
    const Placed placed[] = {{1, 200, 340}, {0, 100, 100}, {1, 100, 110}, {0, 200, 330}};
    std::vector<std::pair<const Placed*, CMidiNote*>> notes;
    for (const Placed& p : placed) {
        CStemChunk* stem = score.AddStem(score.at(0, 0), p.position, PerformanceScore::kMiddleLine, p.slot,
                                         kEighth);
        notes.emplace_back(&p, score.twin(PerformanceScore::Head(stem), 0, 60 + p.slot, p.tick, 10, 64));
    }
    UpdateSongStyles(*score.song(), false, true, 40, 1);
    auto* style = dynamic_cast<CMidiRandomStyle*>(
        score.song()->GetStylesGroup().FindStyle(CMidiRandomStyle::kOrderKey));
    ASSERT_NE(style, nullptr);
    style->Seed(4242);
    score.render(0);

    CMidiRandomStyle probe(40, 1);
    probe.Seed(4242);
    std::sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first->slot, a.first->position) < std::pair(b.first->slot, b.first->position);
    });
    for (const auto& [p, note] : notes) {
        // Centres the draw on zero; the square below keeps its sign and makes small shifts more
        // common. A draw of 8192 gives r = -0.5 and a shift of 40 * -0.25 = -10.
        const double r = probe.NextRandom() / 16384.0 - 1;
        // The velocity draw isn't needed here but must be taken, or the next note would get the
        // wrong number.
        probe.NextRandom();
        const int dt = static_cast<int>(40 * (r >= 0 ? 1 : -1) * r * r);
        EXPECT_EQ(note->GetTime(), p->tick + dt) << "slot " << p->slot << " at " << p->position;
    }
}

TEST(PerformanceStyles, RandomShiftBeforeTheSystemStartIsReflected)
{
    RandomScore r(40, 1);
    // A seed whose first draw moves the first note back by a few ticks.
    for (std::uint32_t seed = 1; seed < 1000; ++seed) {
        CMidiRandomStyle probe(40, 1);
        probe.Seed(seed);
        const double x = probe.NextRandom() / 16384.0 - 1;
        const int dt = static_cast<int>(40 * (x >= 0 ? 1 : -1) * x * x);
        // Skips seeds until the first shift is at least three ticks early. The note is written at
        // 0, so a shift of -10 would land before the start and is played at 10 instead.
        if (dt >= -2)
            continue;
        r.style->Seed(seed);
        r.score.render(0);
        // The notes are walked voice by voice and column by column: the first draw is the first note's.
        EXPECT_EQ(PerformanceScore::midiOf(r.stems[0])->GetTime(), -dt);
        return;
    }
    FAIL() << "no seed moved the first note back";
}

} // namespace

namespace {

TEST(PerformanceStyles, TheDocumentsStepFollowsItsSwingAndRandomizerSettings)
{
    PerformanceScore score;
    CVelmora4Doc& doc = score.document;
    if (!doc.GetPreferences()) {
        doc.CreatePreferencesSet(0);
        doc.GetBuilder().AddBool(8322, 0, FALSE);
        doc.GetBuilder().AddBool(8323, 0, FALSE);
        doc.GetBuilder().AddInt(8324, 0, 5);
        doc.GetBuilder().AddInt(8326, 0, 15);
    }
    CMidiStylesGroup& styles = score.song()->GetStylesGroup();
    doc.UpdatePerformanceStyles();
    EXPECT_TRUE(styles.GetStyles().empty());
    // 8322 switches swing and 8323 the random style; 8324 is the random time amount and 8326 the
    // velocity amount.
    doc.SetPrefBool(8322, true);
    doc.SetPrefBool(8323, true);
    doc.SetPrefInt(8324, 9);
    doc.UpdatePerformanceStyles();
    ASSERT_NE(styles.FindStyle(CStyleSwing::kOrderKey), nullptr);
    auto* random = dynamic_cast<CMidiRandomStyle*>(styles.FindStyle(CMidiRandomStyle::kOrderKey));
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->GetTimeAmount(), 9u);
    EXPECT_EQ(random->GetVelocityAmount(), 15u);
    doc.SetPrefBool(8322, false);
    doc.UpdatePerformanceStyles();
    EXPECT_EQ(styles.FindStyle(CStyleSwing::kOrderKey), nullptr);
    // Dropping swing must leave the very same random style object, not a new one with equal
    // amounts.
    EXPECT_EQ(styles.FindStyle(CMidiRandomStyle::kOrderKey), random);
}

} // namespace
