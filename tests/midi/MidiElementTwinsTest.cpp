#include "midi/MidiElementTwins.h"

#include "elements/BarlineChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TieChunkData.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "midi/MetaEvent.h"
#include "midi/MidiSlur.h"
#include "midi/MidiTwinBuilder.h"
#include "tests/midi/PerformanceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vl::test::PerformanceScore;

constexpr std::uint32_t kQuarter = 43008;

// A score whose notes are put in before the song is built from it, so that every twin is the builder's.
struct TwinScore : vl::test::SpannerFixture
{
    explicit TwinScore(int systems = 2) : SpannerFixture(1, systems) {}

    CStemChunk* stem(int system, std::uint32_t position, int code = 4, std::uint32_t head = vl::kMiddleLine)
    {
        return AddStem(at(0, system), position, head, 0, code);
    }
    void build()
    {
        for (int y = 0; y < grid().GetSystemCount(); ++y)
            at(0, y)->ComputeEventTimes();
        song()->SetDocument(&document);
        document.GetScore()->LinkMidi(song());
    }
    CMidi* song() { return document.GetMidi(); }
    CMidiMeasure* midiMeasure(int system)
    {
        return song()->GetPart(0)->GetTrack(1)->GetMeasureByIndex(system);
    }
    std::vector<std::string> bytes(int system) { return PerformanceScore::bytes(midiMeasure(system)); }

    // (written start, written length, key) of the measure's notes in its order.
    struct Written
    {
        int start, length, key;
        bool operator==(const Written&) const = default;
    };
    std::vector<Written> written(int system)
    {
        std::vector<Written> out;
        for (const CMidiTrackEvent* event : midiMeasure(system)->GetEvents())
            if (auto* n = dynamic_cast<const CMidiNote*>(event))
                out.push_back({n->GetTime2(), n->GetDuration2(), n->GetKey()});
        return out;
    }
};

std::ostream& operator<<(std::ostream& os, const TwinScore::Written& w)
{
    return os << "{" << w.start << "," << w.length << "," << w.key << "}";
}

TEST(MidiElementTwins, EveryHeadGetsANoteWithItsPitchSpanVelocityAndVoice)
{
    TwinScore score;
    CStemChunk* a = score.stem(0, 100);
    CStemChunk* b = score.stem(0, 200, 3, vl::kMiddleLine + 2); // a half note
    CStemChunk* c = score.stem(0, 300);
    TwinScore::Head(b)->SetVelocity(100);
    score.build();

    const int keyA = TwinScore::Head(a)->GetMidiPitch(false);
    const int keyB = TwinScore::Head(b)->GetMidiPitch(false);
    EXPECT_EQ(score.written(0),
              (std::vector<TwinScore::Written>{{0, 120, keyA}, {120, 240, keyB}, {360, 120, keyA}}));
    for (CStemChunk* stem : {a, b, c}) {
        CMidiNote* twin = TwinScore::Head(stem)->GetMidiNote();
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(twin->GetPeer(), TwinScore::Head(stem));
        EXPECT_EQ(twin->GetTime(), twin->GetTime2());
        EXPECT_EQ(twin->GetDuration(), twin->GetDuration2());
        EXPECT_EQ(twin->GetVoice(), 0);
        EXPECT_NE(twin->GetInstrument(), nullptr);
    }
    char on[16], off[16];
    std::snprintf(on, sizeof on, "120:90%02x64", keyB);
    std::snprintf(off, sizeof off, "360:80%02x40", keyB);
    const std::vector<std::string> bytes = score.bytes(0);
    EXPECT_NE(std::find(bytes.begin(), bytes.end(), on), bytes.end());
    EXPECT_NE(std::find(bytes.begin(), bytes.end(), off), bytes.end());
    // Refreshing the measure from the score gives the same bytes from the same events.
    const CMidiTrackEvent* first = score.midiMeasure(0)->GetEvents().front();
    score.midiMeasure(0)->Refresh(true);
    EXPECT_EQ(score.bytes(0), bytes);
    EXPECT_EQ(score.midiMeasure(0)->GetEvents().front(), first);
}

TEST(MidiElementTwins, ANoteSoundsOnlyToTheMeasureEnd)
{
    TwinScore score;
    score.stem(0, 100, 3); // half
    score.stem(0, 200, 2); // whole from beat 3: cut at the bar
    score.build();
    const int key = score.written(0).front().key;
    EXPECT_EQ(score.written(0), (std::vector<TwinScore::Written>{{0, 240, key}, {240, 240, key}}));
}

std::string hexEvent(int tick, int status, int key, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02x%02x%02x", tick, status, key, value);
    return text;
}

bool hasEvent(const std::vector<std::string>& bytes, const std::string& event)
{
    return std::find(bytes.begin(), bytes.end(), event) != bytes.end();
}

TEST(MidiElementTwins, TiesLinkTwinsThatContinueEachOtherWithOneKey)
{
    TwinScore score;
    score.stem(0, 100, 3);
    score.stem(0, 200);
    CStemChunk* last = score.stem(0, 300);
    CStemChunk* next = score.stem(1, 100);
    CStemChunk* other = score.stem(1, 200, 4, vl::kMiddleLine + 1);
    score.stem(1, 300, 4, vl::kMiddleLine + 1);
    CStemChunk* after = score.stem(1, 400, 4, vl::kMiddleLine + 1);
    score.AddTie(TwinScore::Head(last), TwinScore::Head(next));
    score.AddTie(TwinScore::Head(other), TwinScore::Head(after)); // not continuous: no MIDI tie
    score.build();

    CMidiNote* a = TwinScore::Head(last)->GetMidiNote();
    CMidiNote* b = TwinScore::Head(next)->GetMidiNote();
    ASSERT_TRUE(a && b);
    const int key = a->GetKey();
    EXPECT_EQ(b->GetKey(), key);
    EXPECT_EQ(a->GetTieNext(), b);
    EXPECT_EQ(b->GetTiePrev(), a);
    EXPECT_TRUE(IsTiedContinuation(a, b));
    EXPECT_EQ(TwinScore::Head(other)->GetMidiNote()->GetTieNext(), nullptr);
    // One sounding note from 360 to 600: its note-off is in the second measure.
    EXPECT_TRUE(hasEvent(score.bytes(0), hexEvent(360, 0x90, key, 0x55)));
    EXPECT_FALSE(hasEvent(score.bytes(0), hexEvent(480, 0x80, key, 0x40)));
    EXPECT_TRUE(hasEvent(score.bytes(1), hexEvent(600, 0x80, key, 0x40)));
    const std::vector<std::string> tied0 = score.bytes(0), tied1 = score.bytes(1);
    score.midiMeasure(0)->Refresh(true);
    score.midiMeasure(1)->Refresh(true);
    EXPECT_EQ(score.bytes(0), tied0);
    EXPECT_EQ(score.bytes(1), tied1);

    // The tie goes: two notes; it comes back: one again.
    ClearMidiTieBackward(TwinScore::Head(next));
    EXPECT_EQ(a->GetTieNext(), nullptr);
    EXPECT_TRUE(hasEvent(score.bytes(0), hexEvent(480, 0x80, key, 0x40)));
    LinkMidiTie(TwinScore::Head(last), TwinScore::Head(next));
    EXPECT_EQ(a->GetTieNext(), b);
    EXPECT_EQ(score.bytes(0), tied0);
    EXPECT_EQ(score.bytes(1), tied1);
}

TEST(MidiElementTwins, ContiguousSpansMeetInOneMeasureOrAcrossTheBarOfOneTrack)
{
    TwinScore score;
    score.build();
    CMidiMeasure* first = score.midiMeasure(0);
    CMidiMeasure* second = score.midiMeasure(1);
    struct Case
    {
        int end;
        CMidiMeasure* a;
        int start;
        CMidiMeasure* b;
        bool contiguous;
    } cases[] = {
        {120, first, 120, first, true},  {120, first, 121, first, false}, {480, first, 0, second, true},
        {479, first, 0, second, false},  {480, first, 1, second, false},  {480, second, 0, first, false},
        {120, nullptr, 0, first, false}, {0, nullptr, 0, nullptr, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AreMidiSpansContiguous(c.end, c.a, c.start, c.b), c.contiguous) << c.end << " " << c.start;
}

TEST(MidiElementTwins, AGraceNoteSoundsBeforeTheBeatWhereTheNoteBeforeGivesUpItsTime)
{
    TwinScore score;
    CStemChunk* before = score.stem(0, 100);
    CStemChunk* grace = score.stem(0, 150, 5);
    grace->GetVerticalEvent()->SetGrace(1);
    CStemChunk* main = score.stem(0, 200);
    score.build();
    const CMidiNote* beforeNote = TwinScore::Head(before)->GetMidiNote();
    const CMidiNote* graceNote = TwinScore::Head(grace)->GetMidiNote();
    const CMidiNote* mainNote = TwinScore::Head(main)->GetMidiNote();
    ASSERT_TRUE(beforeNote && graceNote && mainNote);
    // A grace eighth lasts a third of an eighth: 20 ticks.
    struct Spans
    {
        int time, duration, time2, duration2;
        bool operator==(const Spans&) const = default;
    };
    auto spans = [](const CMidiNote* n) {
        return Spans{n->GetTime(), n->GetDuration(), n->GetTime2(), n->GetDuration2()};
    };
    EXPECT_EQ(spans(beforeNote), (Spans{0, 100, 0, 120}));
    EXPECT_EQ(spans(graceNote), (Spans{100, 20, 100, 20}));
    EXPECT_EQ(spans(mainNote), (Spans{120, 120, 120, 120}));
}

TEST(MidiElementTwins, ASlurInTheScoreMakesItsGroupWithItsNotes)
{
    TwinScore score;
    CStemChunk* stems[3];
    // Three keys: notes of one key would cut each other's overlap.
    for (int i = 0; i < 3; ++i)
        stems[i] = score.stem(0, 100 + 100 * static_cast<std::uint32_t>(i), 4,
                              vl::kMiddleLine + static_cast<std::uint32_t>(i));
    CSlurChunkData* slur = score.AddSlur(score.at(0, 0), 90, score.at(0, 0), 310);
    slur->SetExtendDuration(25, true);
    score.Arrange();
    ASSERT_EQ(slur->GetStems().size(), 3u);
    score.build();

    auto* group = dynamic_cast<CMidiSlur*>(slur->GetPeer());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetNotes().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(group->GetNotes()[static_cast<size_t>(i)], TwinScore::Head(stems[i])->GetMidiNote());
    auto lengths = [&] {
        std::vector<int> out;
        for (const CMidiTrackEvent* event : score.midiMeasure(0)->GetEvents())
            if (auto* n = dynamic_cast<const CMidiNote*>(event))
                out.push_back(n->GetDuration());
        return out;
    };
    EXPECT_EQ(lengths(), (std::vector<int>{150, 150, 120}));
    const std::vector<std::string> slurred = score.bytes(0);

    // Taken out of its staff (as a deletion keeps it for undo) it plays nothing; put back, it plays again.
    CStaff* staff = slur->GetStaff();
    slur->SetStaff(nullptr);
    score.midiMeasure(0)->GetPart()->GetPendingUpdates().Commit(false);
    EXPECT_EQ(lengths(), (std::vector<int>{120, 120, 120}));
    slur->SetStaff(staff);
    score.midiMeasure(0)->GetPart()->GetPendingUpdates().Commit(false);
    EXPECT_EQ(score.bytes(0), slurred);
}

TEST(MidiElementTwins, WithTwinsOffAFillMakesNoNotes)
{
    TwinScore score;
    score.build();
    score.stem(0, 100);
    MidiTwinsEnabled = false;
    EXPECT_TRUE(FillMidiMeasure(*score.at(0, 0), *score.midiMeasure(0)));
    MidiTwinsEnabled = true;
    EXPECT_TRUE(score.written(0).empty());
    EXPECT_TRUE(FillMidiMeasure(*score.at(0, 0), *score.midiMeasure(0)));
    EXPECT_EQ(score.written(0).size(), 1u);
}

TEST(MidiElementTwins, TempoMarksPlayInQuarterBeats)
{
    struct Case
    {
        int beat, dots, tempo, quarters;
    } cases[] = {{4, 1, 60, 90}, {5, 0, 120, 60}, {4, 0, 0, 3}};
    for (const Case& c : cases) {
        TwinScore score;
        score.stem(0, 100);
        score.stem(0, 300);
        CUndoTransaction& t = score.transaction();
        t.Begin(0);
        CTempoMarkChunk* mark = CTempoMarkChunk::Create(&t, score.at(0, 0), 300, 7000);
        t.End();
        ASSERT_NE(mark, nullptr);
        mark->SetData(c.beat, c.dots, c.tempo, true);
        score.build();
        CMidiTempo* twin = mark->GetMidiTempo();
        ASSERT_NE(twin, nullptr) << c.beat;
        EXPECT_EQ(twin->GetBeatsPerMinute(), c.quarters) << c.beat;
        EXPECT_EQ(twin->GetMeasure(), score.midiMeasure(0));
        EXPECT_EQ(twin->GetTime(), 120);
    }
}

// Every track holds one measure per system, each system and score measure twinned under its own id.
void expectOneMeasurePerSystem(TwinScore& score)
{
    CMidiPart* part = score.song()->GetPart(0);
    ASSERT_EQ(part->GetSystemCount(), score.grid().GetSystemCount());
    for (int y = 0; y < part->GetSystemCount(); ++y) {
        EXPECT_EQ(part->GetSystem(y)->GetId(), score.system(y)->GetId()) << y;
        EXPECT_EQ(score.system(y)->GetMidiSystem(), part->GetSystem(y)) << y;
    }
    for (int t = 0; t < part->GetTrackCount(); ++t) {
        CMidiTrack* track = part->GetTrack(t);
        ASSERT_EQ(track->GetMeasureCount(), part->GetSystemCount()) << t;
        for (int y = 0; y < part->GetSystemCount(); ++y) {
            CMidiMeasure* measure = track->GetMeasureByIndex(y);
            EXPECT_EQ(measure->GetSystem(), part->GetSystem(y)) << t << " " << y;
            if (track->GetStaff()) {
                EXPECT_EQ(measure->GetId(), score.at(0, y)->GetId()) << y;
            }
        }
    }
}

// The events' bytes without their times (a system put in before a measure moves it on).
std::vector<std::string> withoutTimes(std::vector<std::string> lines)
{
    for (std::string& line : lines)
        line = line.substr(line.find(':'));
    return lines;
}

TEST(MidiElementTwins, SystemsAndMeasuresInsertedLaterGetTwinsThatUndoAndRedoFollow)
{
    TwinScore score(2);
    score.stem(0, 100);
    score.stem(1, 100, 3);
    score.build();
    const auto first = score.bytes(0);
    const auto second = withoutTimes(score.bytes(1));
    expectOneMeasurePerSystem(score);

    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    CSystem* added = score.grid().CreateSystem(&t, 1, true);
    t.End();
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(score.grid().GetSystemCount(), 3);
    expectOneMeasurePerSystem(score);
    const std::uint32_t systemId = added->GetId();
    const std::uint32_t measureId = score.at(0, 1)->GetId();
    EXPECT_EQ(score.bytes(0), first);
    EXPECT_EQ(withoutTimes(score.bytes(2)), second);
    const auto inserted = score.bytes(1);

    ASSERT_TRUE(score.undo().Undo());
    ASSERT_EQ(score.grid().GetSystemCount(), 2);
    expectOneMeasurePerSystem(score);
    EXPECT_EQ(score.bytes(0), first);
    EXPECT_EQ(withoutTimes(score.bytes(1)), second);

    ASSERT_TRUE(score.undo().Redo());
    expectOneMeasurePerSystem(score);
    EXPECT_EQ(score.system(1)->GetId(), systemId);
    EXPECT_EQ(score.song()->GetPart(0)->GetTrack(1)->GetMeasureByIndex(1)->GetId(), measureId);
    EXPECT_EQ(score.bytes(1), inserted);
    EXPECT_EQ(withoutTimes(score.bytes(2)), second);

    // A column put in without undo (recognition, paste) is twinned too.
    score.grid().InsertColumn(3, CSystem::kDefaultWidth, CBarlineChunk::kSingle);
    expectOneMeasurePerSystem(score);
}

} // namespace
