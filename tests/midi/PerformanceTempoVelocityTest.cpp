/*
 * Covers the groups that change tempo and loudness: tempo ramps, fermatas, hairpins, accents and
 * velocity sent as a controller. Tempo events are read from the part's first track, so renderAll
 * refreshes that track's measure as well as rendering the staves. The base tempo is 120 beats a
 * minute, or 500000 microseconds a quarter, and the percentages apply to it. Two small structs
 * build the tempo cases: they set column times in score units to match the notes' ticks, then
 * attach the group once its members are in place.
 */
#include "elements/DynamicsChunkData.h"
#include "elements/TempoChunkData.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/MetaEvent.h"
#include "midi/MidiAccent.h"
#include "midi/MidiTempoGroups.h"
#include "midi/MidiVelocityGroups.h"
#include "tests/midi/PerformanceFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using vl::test::PerformanceScore;
constexpr std::uint32_t kPerformanceTempoVelocityNoId = CMidiObject::kNoId;
// Score units in a quarter of 120 ticks; three quarters, times 120 and divided by this, give tick
// 360.
constexpr std::int32_t kPerformanceTempoVelocityQuarter = 43008;

// (absolute tick, beats per minute, microseconds) of the tempo events of the part's first track in a
// system.
struct Tempo
{
    int tick, bpm;
    std::uint32_t microseconds;
};
std::vector<Tempo> tempi(PerformanceScore& score, int system)
{
    std::vector<Tempo> out;
    // Tempo events with no generating group are left out, so an empty result means that no group
    // made one.
    for (const CMidiTrackEvent* event :
         score.song()->GetPart(0)->GetTrack(0)->GetMeasureByIndex(system)->GetEvents())
        if (auto* tempo = dynamic_cast<const CMidiTempo*>(event); tempo && tempo->GetGeneratingGroup())
            out.push_back(
                {tempo->GetAbsoluteTime(), tempo->GetBeatsPerMinute(), tempo->GetMicrosecondsPerQuarter()});
    return out;
}

void renderAll(PerformanceScore& score, int systems, int staves = 1)
{
    for (int y = 0; y < systems; ++y) {
        score.song()->GetPart(0)->GetTrack(0)->GetMeasureByIndex(y)->Refresh(true);
        for (int s = 0; s < staves; ++s)
            score.render(y, s);
    }
}

// An accelerando line from a column at the start of the first system to one holding a quarter at
// `lastTime` (score units) of `lastSystem`, with a note in every system between.
struct Accelerando
{
    Accelerando(PerformanceScore& score, int lastSystem, std::int32_t lastTime, int from, int to,
                int lastCode = 4)
        : line(std::make_unique<CAccelerandoChunkData>(9100, 0))
    {
        line->SetBeginValue(from);
        line->SetEndValue(to);
        // The group gets a note from each system it crosses, while the line itself holds just its
        // first and last columns.
        for (int y = 0; y <= lastSystem; ++y) {
            CStemChunk* stem = score.note(y, 100, 60, 0, 120, 80, 0, 4);
            stem->GetVerticalEvent()->SetTime(0);
            if (y == 0)
                line->AddEvent(stem->GetVerticalEvent());
            group.AddNote(PerformanceScore::midiOf(stem));
        }
        CStemChunk* last = score.note(lastSystem, 200, 62, lastTime * 120 / kPerformanceTempoVelocityQuarter,
                                      120, 80, 0, lastCode);
        last->GetVerticalEvent()->SetTime(lastTime);
        line->AddEvent(last->GetVerticalEvent());
        group.AddNote(PerformanceScore::midiOf(last));
        group.LinkPeer(line.get());
        group.AttachToMeasures();
    }
    // Members are destroyed after this body, so the line still exists when the link is cut.
    ~Accelerando() { group.UnlinkPeer(); }
    std::unique_ptr<CAccelerandoChunkData> line;
    CMidiAccelerando group{kPerformanceTempoVelocityNoId};
};

TEST(PerformanceTempo, AccelerandoRampsInTenStepsAndReturnsToTheBaseTempo)
{
    PerformanceScore score;
    Accelerando accelerando(score, 0, 3 * kPerformanceTempoVelocityQuarter, 100, 80);
    renderAll(score, 1);
    const auto made = tempi(score, 0);
    ASSERT_EQ(made.size(), 10u);
    for (size_t i = 0; i < made.size(); ++i) {
        // The last quarter starts at 360 and ends at 480, so ten steps lie 48 ticks apart.
        const int t = 48 * static_cast<int>(i + 1);
        EXPECT_EQ(made[i].tick, t);
        if (i + 1 < made.size()) {
            // 80 % of 120 is 96, a drop of 24 spread over 432 ticks. Whole-number division gives
            // 120 - 2 = 118 at tick 48 and 96 at tick 432; the tenth step returns to 120.
            EXPECT_EQ(made[i].bpm, 120 + t * -24 / (480 - 48)) << i;
        }
    }
    EXPECT_EQ(made.back().microseconds, 500000u);
    const auto before = score.bytes(score.song()->GetPart(0)->GetTrack(0)->GetMeasureByIndex(0));
    renderAll(score, 1);
    EXPECT_EQ(score.bytes(score.song()->GetPart(0)->GetTrack(0)->GetMeasureByIndex(0)), before);
    EXPECT_EQ(accelerando.group.Generated().GetEvents().size(), 10u);
}

TEST(PerformanceTempo, AccelerandoAcrossThreeSystemsPlacesEachStepInItsSystem)
{
    PerformanceScore score;
    Accelerando accelerando(score, 2, 3 * kPerformanceTempoVelocityQuarter, 100, 150);
    renderAll(score, 3);
    std::vector<int> ticks;
    for (int y = 0; y < 3; ++y)
        for (const Tempo& tempo : tempi(score, y)) {
            ticks.push_back(tempo.tick);
            EXPECT_GE(tempo.tick, 480 * y);
            // Ten steps over 1440 ticks are 144 apart. The last falls exactly on the end of the
            // third system and still belongs there, so the bound is inclusive.
            EXPECT_LE(tempo.tick, 480 * (y + 1));
        }
    EXPECT_EQ(ticks, (std::vector<int>{144, 288, 432, 576, 720, 864, 1008, 1152, 1296, 1440}));
    EXPECT_EQ(tempi(score, 2).back().microseconds, 500000u);
    // 150 % adds 60 beats: 576 * 60 / 1296 is 26 in whole numbers, which makes 146.
    EXPECT_EQ(tempi(score, 1).front().bpm, 120 + 576 * 60 / (1440 - 144));
}

TEST(PerformanceTempo, AccelerandoWithoutStepsOrChangeMakesNothing)
{
    struct Case
    {
        std::int32_t lastTime;
        // Equal percentages leave nothing to ramp. The 128th lasts 120 / 32 = 3.75 ticks, too few
        // for ten separate steps.
        int from, to;
    } cases[] = {{3 * kPerformanceTempoVelocityQuarter, 100, 100},
                 {0, 100, 50},
                 {3 * kPerformanceTempoVelocityQuarter, 0, 0}};
    for (const Case& c : cases) {
        PerformanceScore score;
        // A line ending on a 128th at its start spans under ten ticks.
        Accelerando accelerando(score, 0, c.lastTime, c.from, c.to, c.lastTime == 0 ? 9 : 4);
        renderAll(score, 1);
        EXPECT_TRUE(tempi(score, 0).empty()) << c.lastTime << " " << c.from << " " << c.to;
    }
}

TEST(PerformanceTempo, AccelerandoToZeroPercentNeverMakesATempoBelowOneBeat)
{
    PerformanceScore score;
    // The ninth step would work out as 120 - 120 = 0 beats, and no quarter length can be computed
    // from that, so the tempo has to stop at one or above.
    Accelerando accelerando(score, 0, 3 * kPerformanceTempoVelocityQuarter, 100, 0);
    renderAll(score, 1);
    for (const Tempo& tempo : tempi(score, 0)) {
        EXPECT_GT(tempo.microseconds, 0u);
        EXPECT_GE(tempo.bpm, 1);
    }
}

struct Fermata
{
    Fermata(PerformanceScore& score, int staff, std::int32_t time, int code, int percent)
    {
        stem = score.note(0, 100 + staff, 60, time * 120 / kPerformanceTempoVelocityQuarter, 120, 80, staff,
                          code);
        stem->GetVerticalEvent()->SetTime(time);
        stem->SetFermata(1);
        stem->SetFermataPercent(static_cast<std::uint8_t>(percent));
        group = std::make_unique<CMidiFermata>(stem, kPerformanceTempoVelocityNoId);
        group->AttachToMeasures();
    }
    CStemChunk* stem;
    std::unique_ptr<CMidiFermata> group;
};

TEST(PerformanceTempo, FermataHoldsItsPercentageAndRestoresTheTempoAtItsEnd)
{
    struct Case
    {
        int percent;
        // 50 % of 120 is 60 and 25 % is 30. 1 % would take 50,000,000 microseconds a quarter, but
        // a MIDI tempo event has three bytes, at most 16,777,215, which is a little over 3 beats.
        // 0 makes no events, and neither does -20, which the cast to a byte turns into 236.
        std::vector<int> bpms;
    } cases[] = {{50, {60, 120}}, {25, {30, 120}}, {0, {}}, {1, {3, 120}}, {-20, {}}};
    for (const Case& c : cases) {
        PerformanceScore score;
        Fermata fermata(score, 0, kPerformanceTempoVelocityQuarter, 3, c.percent);
        renderAll(score, 1);
        const auto made = tempi(score, 0);
        std::vector<int> bpms;
        for (const Tempo& tempo : made)
            bpms.push_back(tempo.bpm);
        EXPECT_EQ(bpms, c.bpms) << c.percent;
        if (made.size() == 2) {
            // The held half note starts at 120 and lasts 240 ticks, so the tempo returns at 360.
            EXPECT_EQ(made[0].tick, 120);
            EXPECT_EQ(made[1].tick, 360);
        }
    }
}

TEST(PerformanceTempo, OverlappingFermatasRestoreTheSlowerHeldTempoStillSounding)
{
    PerformanceScore score(2, 1);
    Fermata first(score, 0, 0, 3, 50);         // 0..240 at 60
    Fermata second(score, 1, kPerformanceTempoVelocityQuarter, 3, 25); // 120..360 at 30
    renderAll(score, 1, 2);
    // The first fermata ends at 240 while the second still holds until 360, so it hands over to 30
    // beats, 2000000 microseconds, and not to 120. The second ends with nothing else held and
    // restores 500000.
    EXPECT_EQ(first.group->GetEndTempo()->GetMicrosecondsPerQuarter(), 2000000u);
    EXPECT_EQ(second.group->GetEndTempo()->GetMicrosecondsPerQuarter(), 500000u);
    EXPECT_EQ(first.group->GetStartTempo()->GetBeatsPerMinute(), 60);
    EXPECT_EQ(second.group->GetStartTempo()->GetBeatsPerMinute(), 30);
}

TEST(PerformanceVelocity, HairpinRampsItsNotesByTime)
{
    struct Case
    {
        int begin, end;
        std::vector<int> starts;
        // The ramp follows start times: 120 is half of 240, so 40 to 100 passes 70. Equal starts
        // give no span to divide by, and the notes take the begin value. Equal ends leave the
        // notes at their own 80. From 0 to 255 the midpoint is 127 in whole numbers and the end is
        // cut to 127.
        std::vector<int> velocities;
    } cases[] = {{40, 100, {0, 120, 240}, {40, 70, 100}},
                 {100, 40, {0, 120, 240}, {100, 70, 40}},
                 {40, 100, {0, 0, 0}, {40, 40, 40}},
                 {60, 60, {0, 120, 240}, {80, 80, 80}},
                 {0, 255, {0, 120, 240}, {0, 127, 127}}};
    for (const Case& c : cases) {
        PerformanceScore score;
        auto hairpin = std::make_unique<CHairpinChunkData>(9200, 0);
        hairpin->SetBeginVelocity(c.begin);
        hairpin->SetEndVelocity(c.end);
        CMidiCrescendo group(kPerformanceTempoVelocityNoId);
        group.LinkPeer(hairpin.get());
        std::vector<CMidiNote*> notes;
        for (size_t i = 0; i < c.starts.size(); ++i) {
            notes.push_back(PerformanceScore::midiOf(
                score.note(0, 100 + static_cast<int>(i), 60 + static_cast<int>(i), c.starts[i], 100)));
            group.AddNote(notes.back());
        }
        score.render(0);
        for (size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ(notes[i]->GetVelocity(), c.velocities[i]) << c.begin << "->" << c.end << " #" << i;
        group.UnlinkPeer();
    }
}

TEST(PerformanceVelocity, AccentsComputeFromTheHeadAndTheAccentRendersLast)
{
    struct Case
    {
        std::vector<std::pair<int, std::uint8_t>> marks;
        std::uint8_t accentPercent;
        // From 80, 25 % more is 100 and 30 % more is 104. Two marks don't add up: the accent works
        // from the head's 80 again and writes last, giving 100. Bit 0x80 keeps 80, and 100 % would
        // make 160, over the limit of 127.
        int expected;
    } cases[] = {
        {{{1, 1}}, 25, 100},         // accent
        {{{2, 1}}, 25, 100},         // soft accent
        {{{9, 1}}, 25, 104},         // sforzato 30 %
        {{{9, 2}}, 25, 104},         // sforzando 30 %
        {{{1, 1}, {9, 1}}, 25, 100}, // accent after sforzato decides
        {{{1, 1}}, 25 | 0x80, 80},   // accent playback off on this stem
        {{{1, 1}}, 100, 127},        // clamped
    };
    for (const Case& c : cases) {
        PerformanceScore score;
        CStemChunk* stem = score.note(0, 100, 60, 0, 120, 80);
        CArticulationSet marks;
        for (auto [index, value] : c.marks)
            marks.Set(index, value);
        marks.Set(CArticulationSet::kAccentPercent, c.accentPercent);
        CUndoTransaction& t = score.transaction();
        t.Begin(0);
        stem->ChangeArticulations(&t, marks);
        t.End();
        score.render(0);
        EXPECT_EQ(PerformanceScore::midiOf(stem)->GetVelocity(), c.expected) << int(c.accentPercent);
        // The head's velocity must stay at 80, or a second render would raise 100 to 125.
        EXPECT_EQ(PerformanceScore::midiOf(stem)->GetAltVelocity(), 80);
    }
}

TEST(PerformanceVelocity, VelocityAsModulationSendsTheHeadsMeanOnlyWhenTheSettingIsOn)
{
    for (const bool on : {false, true}) {
        IPropertiesOwner program;
        program.CreateSettingsSet(0);
        program.GetBuilder().AddBool(CMidiVelocityAsMod::kModulationSetting, 0, on ? TRUE : FALSE);
        IPropertiesOwner::SetProgramSettings(&program);
        PerformanceScore score;
        CStemChunk* stem = score.note(0, 100, 60, 0, 120, 64);
        // The column moves to the second quarter while the note stays at tick 0, so the 120
        // expected below shows that the event follows the column.
        stem->GetVerticalEvent()->SetTime(kPerformanceTempoVelocityQuarter);
        CMidiVelocityAsMod group(stem, kPerformanceTempoVelocityNoId);
        group.AttachToMeasures();
        score.render(0);
        if (on) {
            ASSERT_NE(group.GetControlEvent(), nullptr);
            EXPECT_EQ(group.GetControlEvent()->GetController(), 1);
            // A single head of 64 has a mean of 64, scaled to 14 bits: 64 * 16383 / 128 is 8191 in
            // whole numbers.
            EXPECT_EQ(group.GetControlEvent()->GetValue(), 64 * 16383 / 128);
            EXPECT_EQ(group.GetControlEvent()->GetAbsoluteTime(), 120);
        } else {
            EXPECT_EQ(group.GetControlEvent(), nullptr);
        }
        // The settings pointer refers to a local object and must be cleared before the pass ends.
        IPropertiesOwner::SetProgramSettings(nullptr);
    }
}

} // namespace
