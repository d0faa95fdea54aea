#include "midi/MidiElementTwins.h"

#include "elements/ArpeggioChunk.h"
#include "elements/ArticulationSet.h"
#include "elements/BarlineChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/MidiChunk.h"
#include "elements/PedalChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/TabulatureNoteChunk.h"
#include "elements/TabulatureStemChunk.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TieChunkData.h"
#include "elements/TrillChunkData.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "midi/MetaEvent.h"
#include "midi/MidiArpeggio.h"
#include "midi/MidiNumericBoundParams.h"
#include "midi/MidiSlur.h"
#include "midi/MidiTempoGroups.h"
#include "midi/MidiTrill.h"
#include "midi/MidiTwinBuilder.h"
#include "midi/SysExEvent.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "tests/midi/PerformanceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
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
    // Two quarters from the first beat of the first measure, then the song: the second one's stem.
    CStemChunk* buildTwoQuarters()
    {
        stem(0, 100);
        CStemChunk* second = stem(0, 200);
        build();
        return second;
    }
    void build()
    {
        for (int y = 0; y < grid().GetSystemCount(); ++y)
            at(0, y)->ComputeEventTimes();
        song()->SetDocument(&document);
        document.GetScore()->LinkMidi(song());
    }
    CMidi* song() { return document.GetMidi(); }
    // One undo step of the work.
    template <class Work> void step(Work work)
    {
        transaction().Begin(0);
        work();
        transaction().End();
    }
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

TEST(MidiElementTwins, ARenderTakesEveryNoteFromItsHeadAgain)
{
    TwinScore score;
    CStemChunk* a = score.stem(0, 100, 3); // half, tied to the next
    CStemChunk* b = score.stem(0, 200);
    score.stem(0, 300);
    score.AddTie(TwinScore::Head(a), TwinScore::Head(b));
    score.build();
    const std::vector<std::string> bytes = score.bytes(0);

    // Values put into the twins behind the score's back, written and sounding alike, do not survive a
    // render; the head's velocity set without telling its twin does.
    CMidiNote* twinA = TwinScore::Head(a)->GetMidiNote();
    CMidiNote* twinB = TwinScore::Head(b)->GetMidiNote();
    ASSERT_EQ(twinA->GetTieNext(), twinB);
    twinA->SetKey(20);
    twinA->SetTime(5);
    twinA->SetTime2(7);
    twinA->SetDuration2(9);
    twinA->SetVelocities(1, 1);
    twinB->SetTiedFrom(nullptr);
    score.midiMeasure(0)->Refresh(true);
    EXPECT_EQ(score.bytes(0), bytes);
    EXPECT_EQ(twinA->GetTieNext(), twinB);

    TwinScore::Head(b)->SetVelocity(30);
    score.midiMeasure(0)->Refresh(true);
    EXPECT_EQ(twinB->GetVelocity(), 30);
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

// Score edits through undoable steps: each step's end renders what changed, and undo and redo give the
// bytes back.
TEST(MidiElementTwins, EditedNotesPlayTheirNewValuesAndUndoGivesTheOldBytesBack)
{
    TwinScore score;
    CStemChunk* a = score.stem(0, 100);
    CStemChunk* b = score.stem(0, 200);
    score.build();
    const std::vector<std::string> built = score.bytes(0);
    CUndoTransaction& t = score.transaction();
    CNoteChunk* headB = TwinScore::Head(b);
    const int keyB = headB->GetMidiNote()->GetKey();

    // A head added to a chord plays at once.
    t.Begin(0);
    CNoteChunk* added = CNoteChunk::CreateInStem(&t, b, vl::kMiddleLine + 4);
    t.End();
    ASSERT_NE(added, nullptr);
    ASSERT_NE(added->GetMidiNote(), nullptr);
    const int addedKey = added->GetMidiPitch(false);
    EXPECT_NE(addedKey, keyB);
    EXPECT_EQ(added->GetMidiNote()->GetKey(), addedKey);
    EXPECT_TRUE(hasEvent(score.bytes(0), hexEvent(120, 0x90, addedKey, 0x55)));
    const std::vector<std::string> chord = score.bytes(0);

    // Its pitch and velocity change: so does what plays.
    t.Begin(0);
    added->ChangePosition(&t, vl::kMiddleLine + 2, true);
    added->ChangeVelocity(&t, 100);
    t.End();
    const int movedKey = added->GetMidiPitch(false);
    EXPECT_NE(movedKey, addedKey);
    EXPECT_TRUE(hasEvent(score.bytes(0), hexEvent(120, 0x90, movedKey, 100)));
    EXPECT_FALSE(hasEvent(score.bytes(0), hexEvent(120, 0x90, addedKey, 0x55)));
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.bytes(0), chord);

    // A deleted head stops playing; undo brings it back, redo takes it away again.
    t.Begin(0);
    EXPECT_TRUE(added->Delete(&t, 0));
    t.End();
    EXPECT_EQ(score.bytes(0), built);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.bytes(0), chord);
    ASSERT_TRUE(score.undo().Redo());
    EXPECT_EQ(score.bytes(0), built);

    // A longer first note moves the second: its twin follows the measure's new times.
    t.Begin(0);
    a->ChangeDurationCode(&t, 3);
    score.at(0, 0)->RebuildVerticalEvents(&t, false, false);
    t.End();
    EXPECT_EQ(score.written(0), (std::vector<TwinScore::Written>{{0, 240, keyB}, {240, 120, keyB}}));
    ASSERT_TRUE(score.undo().Undo());
    score.at(0, 0)->ComputeEventTimes();
    score.song()->CommitAllChanges(false);
    EXPECT_EQ(score.bytes(0), built);
}

// A stored score's stems play their marks and fermatas from the first render; a fermata put on and taken
// off plays so at once, and undo and redo follow.
// The fermata group a duration element owns, or null.
const CMidiFermata* fermataOf(const CDurationChunk* element)
{
    for (CMidiNoteGroup* group : element->GetMidiGroups())
        if (auto* fermata = dynamic_cast<const CMidiFermata*>(group))
            return fermata;
    return nullptr;
}

TEST(MidiElementTwins, AStemsMarksAndFermataPlayFromTheScoreAndFollowItsEdits)
{
    TwinScore score;
    CStemChunk* a = score.stem(0, 100);
    CStemChunk* b = score.stem(0, 200);
    CArticulationSet marks = a->GetArticulations();
    marks.Set(0, 1); // staccato
    a->SetArticulations(marks);
    b->SetFermata(1);
    b->SetFermataPercent(50);
    score.build();

    CMidiNote* twinA = TwinScore::Head(a)->GetMidiNote();
    ASSERT_NE(twinA, nullptr);
    ASSERT_EQ(a->GetMidiGroups().size(), 1u);
    EXPECT_LT(twinA->GetDuration(), twinA->GetDuration2());
    const CMidiFermata* held = fermataOf(b);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(held->GetStartTempo(), nullptr);
    EXPECT_EQ(held->GetStartTempo()->GetAbsoluteTime(), 120);
    EXPECT_EQ(held->GetHeldBpm(), 60);
    const std::vector<std::string> built = score.bytes(0);

    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    b->ChangeFermata(&t, 0);
    t.End();
    EXPECT_EQ(fermataOf(b), nullptr);
    t.Begin(0);
    a->ChangeFermata(&t, -1);
    t.End();
    ASSERT_NE(fermataOf(a), nullptr);
    EXPECT_EQ(fermataOf(a)->GetStartTempo()->GetAbsoluteTime(), 0);
    ASSERT_TRUE(score.undo().Undo());
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(fermataOf(a), nullptr);
    ASSERT_NE(fermataOf(b), nullptr);
    EXPECT_EQ(fermataOf(b)->GetHeldBpm(), 60);
    EXPECT_EQ(score.bytes(0), built);
    ASSERT_TRUE(score.undo().Redo());
    EXPECT_EQ(fermataOf(b), nullptr);
}

// A fermata over a rest holds the time of the rest as a stem's does over its notes.
TEST(MidiElementTwins, ARestsFermataHoldsItsTimeAndFollowsItsEdits)
{
    TwinScore score;
    score.stem(0, 100);
    CRestChunk* rest = score.AddRest(0, 0, 200, 4);
    score.stem(0, 300);
    rest->SetFermata(1);
    rest->SetFermataPercent(50);
    score.build();

    const CMidiFermata* held = fermataOf(rest);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(held->GetStartTempo(), nullptr);
    ASSERT_NE(held->GetEndTempo(), nullptr);
    EXPECT_EQ(held->GetStartTempo()->GetAbsoluteTime(), 120);
    EXPECT_EQ(held->GetEndTempo()->GetAbsoluteTime(), 240);
    EXPECT_EQ(held->GetHeldBpm(), 60);
    EXPECT_EQ(held->GetStartTempo()->GetMicrosecondsPerQuarter(), 1000000u);
    EXPECT_EQ(held->GetEndTempo()->GetMicrosecondsPerQuarter(), 500000u);
    CMidiMeasure* first = held->GetStartTempo()->GetMeasure();
    ASSERT_NE(first, nullptr);
    const std::vector<std::string> built = PerformanceScore::bytes(first);

    CUndoTransaction& t = score.transaction();
    score.step([&] { rest->ChangeFermata(&t, 0); });
    EXPECT_EQ(fermataOf(rest), nullptr);
    EXPECT_NE(PerformanceScore::bytes(first), built);
    ASSERT_TRUE(score.undo().Undo());
    ASSERT_NE(fermataOf(rest), nullptr);
    EXPECT_EQ(PerformanceScore::bytes(first), built);

    // The column that goes takes the rest's group and its tempi with it.
    score.step([&] { EXPECT_TRUE(rest->GetVerticalEvent()->Delete(&t, 0)); });
    for (const CMidiTrackEvent* event : first->GetEvents())
        EXPECT_FALSE(dynamic_cast<const CMidiTempo*>(event) && event->GetGeneratingGroup());
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(PerformanceScore::bytes(first), built);
}

// An arpeggio spreads the starts of its chord's notes, from the lowest up, as soon as it is put in.
TEST(MidiElementTwins, AnArpeggioSpreadsItsChordAndFollowsItsEdits)
{
    TwinScore score;
    CStemChunk* chord = score.stem(0, 100, 3);
    chord->AddNote(new CNoteChunk(score.nextId++, vl::kMiddleLine + 2, 0));
    chord->AddNote(new CNoteChunk(score.nextId++, vl::kMiddleLine + 4, 0));
    score.stem(0, 200, 3);
    score.build();
    const std::vector<std::string> built = score.bytes(0);
    // Played (start, length) of the chord's notes from the lowest up.
    auto played = [&] {
        std::vector<std::pair<int, int>> out;
        for (const CNoteChunk* head : chord->GetNotes())
            out.emplace_back(head->GetMidiNote()->GetTime(), head->GetMidiNote()->GetDuration());
        std::sort(out.begin(), out.end());
        return out;
    };
    using Spans = std::vector<std::pair<int, int>>;
    ASSERT_EQ(played(), (Spans{{0, 240}, {0, 240}, {0, 240}}));

    CUndoTransaction& t = score.transaction();
    CArpeggioChunk* arpeggio = nullptr;
    score.step([&] { arpeggio = CArpeggioChunk::Create(&t, chord->GetVerticalEvent(), 0); });
    ASSERT_NE(arpeggio, nullptr);
    ASSERT_NE(arpeggio->GetMidiTwin(), nullptr);
    EXPECT_EQ(arpeggio->GetMidiTwin()->GetNotes().size(), 3u);
    score.step([&] { EXPECT_TRUE(arpeggio->ChangeProperty(&t, 64)); });
    // Half the chord's length spread over three keys: 40 ticks apart.
    EXPECT_EQ(played(), (Spans{{0, 240}, {40, 200}, {80, 160}}));
    const std::vector<std::string> spread = score.bytes(0);

    // A range that leaves the top note out spreads two keys.
    score.step([&] { EXPECT_TRUE(arpeggio->ChangePitches(&t, vl::kMiddleLine + 2, vl::kMiddleLine)); });
    EXPECT_EQ(played(), (Spans{{0, 240}, {0, 240}, {60, 180}}));
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.bytes(0), spread);

    score.step([&] { EXPECT_TRUE(arpeggio->Delete(&t, 0)); });
    EXPECT_EQ(score.bytes(0), built);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.bytes(0), spread);
    ASSERT_TRUE(score.undo().Undo());
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.bytes(0), built);
    ASSERT_TRUE(score.undo().Redo());
    ASSERT_TRUE(score.undo().Redo());
    EXPECT_EQ(score.bytes(0), spread);
}

// MIDI edits of a note of the score go to its head; the note follows, and undo gives back both.
TEST(MidiElementTwins, AMidiEditOfANoteOfTheScoreChangesItsHeadAndUndoRestoresBoth)
{
    TwinScore score;
    CStemChunk* b = score.buildTwoQuarters();
    const std::vector<std::string> built = score.bytes(0);
    CNoteChunk* head = TwinScore::Head(b);
    CMidiNote* twin = head->GetMidiNote();
    const std::uint32_t position = head->GetPosition();
    const int key = twin->GetKey();
    CUndoTransaction& t = score.transaction();

    t.Begin(0);
    twin->ChangeNote(&t, key + 2, 100);
    t.End();
    EXPECT_EQ(head->GetMidiPitch(false), key + 2);
    EXPECT_EQ(head->GetVelocity(), 100);
    EXPECT_EQ(twin->GetKey(), key + 2);
    EXPECT_TRUE(hasEvent(score.bytes(0), hexEvent(120, 0x90, key + 2, 100)));
    // A render takes the note from its head: the edit stays.
    score.midiMeasure(0)->Refresh(true);
    EXPECT_EQ(twin->GetKey(), key + 2);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(head->GetPosition(), position);
    EXPECT_EQ(score.bytes(0), built);

    // A pitch edit of a note a group made louder leaves the head's velocity alone.
    const int written = head->GetVelocity();
    twin->SetVelocities(written + 20, written);
    t.Begin(0);
    twin->ChangeNote(&t, key + 1, twin->GetVelocity());
    t.End();
    EXPECT_EQ(head->GetMidiPitch(false), key + 1);
    EXPECT_EQ(head->GetVelocity(), written);
    ASSERT_TRUE(score.undo().Undo());

    t.Begin(0);
    twin->Delete(&t);
    t.End();
    EXPECT_TRUE(b->GetNotes().empty());
    EXPECT_FALSE(hasEvent(score.bytes(0), hexEvent(120, 0x90, key, 0x55)));
    ASSERT_TRUE(score.undo().Undo());
    ASSERT_EQ(b->GetNotes().size(), 1u);
    EXPECT_EQ(score.bytes(0), built);
}

// Length and voice edits of a note of the score change its head; a render keeps them, and undo gives back
// the score and the built bytes. Edits the score cannot write, and time edits, change nothing.
TEST(MidiElementTwins, MidiLengthAndVoiceEditsOfANoteOfTheScoreReachItsHeadTimeEditsLeaveIt)
{
    TwinScore score;
    CStemChunk* b = score.buildTwoQuarters();
    const std::vector<std::string> built = score.bytes(0);
    CNoteChunk* head = TwinScore::Head(b);
    CMidiNote* twin = head->GetMidiNote();
    const int key = twin->GetKey();
    const int start = score.midiMeasure(0)->GetSystem()->GetStartTick();
    const int nextStart = score.midiMeasure(1)->GetSystem()->GetStartTick();
    CUndoTransaction& t = score.transaction();
    using W = TwinScore::Written;
    const auto edit = [&](const std::function<void()>& work) {
        t.Begin(0);
        work();
        t.End();
    };
    const auto rendersAndUndoes = [&](const char* what) {
        SCOPED_TRACE(what);
        const std::vector<std::string> edited = score.bytes(0);
        score.midiMeasure(0)->Refresh(true);
        score.midiMeasure(1)->Refresh(true);
        EXPECT_EQ(score.bytes(0), edited);
        ASSERT_TRUE(score.undo().Undo());
        EXPECT_EQ(score.bytes(0), built);
        EXPECT_TRUE(score.written(1).empty());
    };

    // A half: the stem takes the value.
    edit([&] { head->GetMidiNote()->ChangeTiedDuration(&t, 240); });
    EXPECT_EQ(b->GetDurationCode(), 3);
    EXPECT_EQ(score.written(0), (std::vector<W>{{0, 120, key}, {120, 240, key}}));
    rendersAndUndoes("length");
    // A dotted eighth.
    edit([&] { head->GetMidiNote()->ChangeTiedDuration(&t, 90); });
    EXPECT_EQ(score.written(0), (std::vector<W>{{0, 120, key}, {120, 90, key}}));
    rendersAndUndoes("dotted length");
    // No single note value is 130 ticks long: nothing changes.
    edit([&] { head->GetMidiNote()->ChangeTiedDuration(&t, 130); });
    EXPECT_EQ(score.bytes(0), built);

    // The score's columns place its notes in time: a move changes nothing, nor does an edit of time and
    // length together; one of the length alone is taken.
    edit([&] { head->GetMidiNote()->ChangeTime(&t, start + 360); });
    edit([&] { head->GetMidiNote()->ChangeTimeAndDuration(&t, nextStart + 120, 60); });
    EXPECT_EQ(score.bytes(0), built);
    EXPECT_TRUE(score.written(1).empty());
    edit([&] { head->GetMidiNote()->ChangeTimeAndDuration(&t, start + 120, 60); });
    EXPECT_EQ(score.written(0), (std::vector<W>{{0, 120, key}, {120, 60, key}}));
    rendersAndUndoes("length with the same time");

    // Voice 2, by the channel column of the event list, which shows an event of the score's voice from 1
    // and takes back the number it shows.
    EXPECT_EQ(head->GetMidiNote()->GetColumnText(vl::midi::kColumnChannel, 0), CString("1"));
    EXPECT_EQ(head->GetMidiNote()->CreateFieldEditor(vl::midi::kColumnChannel)->GetValue(), 1);
    edit([&] {
        EXPECT_TRUE(head->GetMidiNote()->ApplyFieldEdit(
            &t, CMidiChannelParam(3, true, nullptr, vl::midi::kColumnChannel)));
    });
    EXPECT_EQ(head->GetStem()->GetVoice(), 2);
    EXPECT_EQ(head->GetMidiNote()->GetVoice(), 2);
    EXPECT_EQ(head->GetMidiNote()->GetColumnText(vl::midi::kColumnChannel, 0), CString("3"));
    rendersAndUndoes("voice");
    EXPECT_EQ(head->GetStem()->GetVoice(), 0);
}

// A length edit of a tied note changes the last tied head: the heads before it keep their values. Across a
// bar line too; a total that no single value makes up changes nothing.
TEST(MidiElementTwins, ALengthEditOfATiedNoteChangesTheLastTiedHead)
{
    struct Case
    {
        bool acrossTheBar;
        int total;
        int lastCode, lastDots; // the last head's value after the edit; 0 for no change
    } cases[] = {
        {false, 480, 3, 0}, {false, 300, 5, 0}, {false, 420, 4, 1}, {false, 250, 0, 0},
        {true, 480, 3, 0},  {true, 150, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << (c.acrossTheBar ? " across the bar" : ""));
        TwinScore score;
        if (c.acrossTheBar)
            score.stem(0, 100, 3);
        CStemChunk* a = score.stem(0, c.acrossTheBar ? 150 : 100, 3);
        CStemChunk* b = c.acrossTheBar ? score.stem(1, 100) : score.stem(0, 200);
        score.AddTie(TwinScore::Head(a), TwinScore::Head(b));
        score.build();
        const std::vector<std::string> built0 = score.bytes(0), built1 = score.bytes(1);
        CMidiNote* first = TwinScore::Head(a)->GetMidiNote();
        ASSERT_EQ(first->GetTieNext(), TwinScore::Head(b)->GetMidiNote());
        // From the chain's second note as well as from its first: the edit is of the whole note.
        CMidiNote* edited = c.acrossTheBar ? TwinScore::Head(b)->GetMidiNote() : first;
        score.step([&] { edited->ChangeTiedDuration(&score.transaction(), c.total); });
        EXPECT_EQ(a->GetDurationCode(), 3);
        if (c.lastCode == 0) {
            EXPECT_EQ(b->GetDurationCode(), 4);
            EXPECT_EQ(score.bytes(0), built0);
            EXPECT_EQ(score.bytes(1), built1);
            continue;
        }
        EXPECT_EQ(b->GetDurationCode(), c.lastCode);
        EXPECT_EQ(b->GetDots(), c.lastDots);
        EXPECT_EQ(first->GetTiedDuration(1), c.total);
        const std::vector<std::string> edited0 = score.bytes(0), edited1 = score.bytes(1);
        score.midiMeasure(0)->Refresh(true);
        score.midiMeasure(1)->Refresh(true);
        EXPECT_EQ(score.bytes(0), edited0);
        EXPECT_EQ(score.bytes(1), edited1);
        ASSERT_TRUE(score.undo().Undo());
        EXPECT_EQ(b->GetDurationCode(), 4);
        EXPECT_EQ(score.bytes(0), built0);
        EXPECT_EQ(score.bytes(1), built1);
    }
}

// The same routes for a tablature note: a new key takes a fret, a length the stem, a voice the stem.
TEST(MidiElementTwins, MidiEditsOfATablatureNoteReachItsHeadAndUndoRestoresBoth)
{
    TwinScore score;
    CUndoTransaction& t = score.transaction();
    score.step([&] { EXPECT_TRUE(score.Staff()->MakeTablatureStaff(&t, 6)); });
    auto tabStem = [&](std::uint32_t position, int fret) {
        auto* column = new CVerticalEventChunk(score.nextId++);
        column->SetPosition(position);
        column->AttachToMeasure(score.at(0, 0));
        auto* stem = new CTabulatureStemChunk(score.nextId++, 4, 0);
        stem->SetVoiceSlot(0);
        EXPECT_TRUE(stem->SetVerticalEvent(column));
        auto* note = new CTabulatureNoteChunk(score.nextId++);
        note->SetString(0);
        note->SetFret(fret);
        EXPECT_TRUE(stem->AddNote(note));
        return stem;
    };
    tabStem(100, 3);
    CTabulatureStemChunk* b = tabStem(200, 5);
    score.build();
    const std::vector<std::string> built = score.bytes(0);
    auto* head = static_cast<CTabulatureNoteChunk*>(b->GetFirstNote());
    CMidiNote* twin = head->GetMidiNote();
    ASSERT_NE(twin, nullptr);
    const int key = twin->GetKey();
    const auto rendersAndUndoes = [&](const char* what) {
        SCOPED_TRACE(what);
        const std::vector<std::string> edited = score.bytes(0);
        score.midiMeasure(0)->Refresh(true);
        EXPECT_EQ(score.bytes(0), edited);
        ASSERT_TRUE(score.undo().Undo());
        EXPECT_EQ(score.bytes(0), built);
    };

    score.step([&] { twin->ChangeNote(&t, key + 2, 100); });
    EXPECT_EQ(head->GetString(), 0);
    EXPECT_EQ(head->GetFret(), 7);
    EXPECT_EQ(head->GetVelocity(), 100);
    EXPECT_TRUE(hasEvent(score.bytes(0), hexEvent(120, 0x90, key + 2, 100)));
    rendersAndUndoes("key and velocity");
    EXPECT_EQ(head->GetFret(), 5);

    score.step([&] { head->GetMidiNote()->ChangeTiedDuration(&t, 240); });
    EXPECT_EQ(b->GetDurationCode(), 3);
    EXPECT_EQ(head->GetMidiNote()->GetDuration2(), 240);
    rendersAndUndoes("length");

    score.step([&] {
        EXPECT_TRUE(head->GetMidiNote()->ApplyFieldEdit(
            &t, CMidiChannelParam(3, true, nullptr, vl::midi::kColumnChannel)));
    });
    EXPECT_EQ(b->GetVoice(), 2);
    EXPECT_EQ(head->GetMidiNote()->GetVoice(), 2);
    rendersAndUndoes("voice");
    EXPECT_EQ(b->GetVoice(), 0);

    score.step([&] { head->GetMidiNote()->Delete(&t); });
    EXPECT_EQ(b->GetFirstNote(), nullptr);
    EXPECT_FALSE(hasEvent(score.bytes(0), hexEvent(120, 0x90, key, 0x55)));
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.bytes(0), built);
}

TEST(MidiElementTwins, DeletedColumnsAndTempoMarksStopPlayingUntilUndone)
{
    TwinScore score;
    CStemChunk* b = score.buildTwoQuarters();
    const std::vector<std::string> built = score.bytes(0);
    CUndoTransaction& t = score.transaction();

    // A tempo mark put in after the song was built gets its event.
    t.Begin(0);
    CTempoMarkChunk* mark = CTempoMarkChunk::Create(&t, score.at(0, 0), 200, 7000);
    t.End();
    ASSERT_NE(mark, nullptr);
    ASSERT_NE(mark->GetMidiTempo(), nullptr);
    EXPECT_EQ(mark->GetMidiTempo()->GetMeasure(), score.midiMeasure(0));
    const std::vector<std::string> marked = score.bytes(0);
    t.Begin(0);
    EXPECT_TRUE(mark->Delete(&t, 0));
    t.End();
    EXPECT_EQ(score.bytes(0), built);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.bytes(0), marked);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.bytes(0), built);

    // The second column goes with its note; undone, the note plays again.
    CVerticalEventChunk* column = b->GetVerticalEvent();
    t.Begin(0);
    EXPECT_TRUE(column->Delete(&t, 0));
    t.End();
    EXPECT_EQ(score.written(0).size(), 1u);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.bytes(0), built);
}

TEST(MidiElementTwins, TiesMadeAndTakenBackInTheScoreTieTheTwins)
{
    TwinScore score;
    score.stem(0, 100, 3);
    score.stem(0, 200);
    CStemChunk* last = score.stem(0, 300);
    CStemChunk* next = score.stem(1, 100);
    score.build();
    CMidiNote* a = TwinScore::Head(last)->GetMidiNote();
    CMidiNote* b = TwinScore::Head(next)->GetMidiNote();
    ASSERT_TRUE(a && b);
    const std::vector<std::string> apart0 = score.bytes(0), apart1 = score.bytes(1);

    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    ASSERT_NE(TwinScore::Head(last)->CreateTie(&t, TwinScore::Head(next), false, 0), nullptr);
    t.End();
    EXPECT_EQ(a->GetTieNext(), b);
    EXPECT_FALSE(hasEvent(score.bytes(0), hexEvent(480, 0x80, a->GetKey(), 0x40)));
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(a->GetTieNext(), nullptr);
    EXPECT_EQ(score.bytes(0), apart0);
    EXPECT_EQ(score.bytes(1), apart1);
}

TEST(MidiElementTwins, AGraceNoteKeepsItsLeadWhenItsMeasureRendersAgain)
{
    TwinScore score;
    CStemChunk* before = score.stem(0, 100);
    CStemChunk* grace = score.stem(0, 150, 5);
    grace->GetVerticalEvent()->SetGrace(1);
    score.stem(0, 200);
    score.build();
    const std::vector<std::string> built = score.bytes(0);
    score.midiMeasure(0)->Refresh(true);
    score.at(0, 0)->ComputeEventTimes();
    score.song()->CommitAllChanges(false);
    EXPECT_EQ(score.bytes(0), built);
    const CMidiNote* note = TwinScore::Head(before)->GetMidiNote();
    EXPECT_EQ(note->GetDuration(), 100);
    EXPECT_EQ(note->GetDuration2(), 120);
    EXPECT_EQ(TwinScore::Head(grace)->GetMidiNote()->GetTime(), 100);
}

// Each staff track holds one measure per system, each the twin of its staff's measure under its id.
void expectTracksFollowStaves(TwinScore& score, CMidiPart* part, const CPart* scorePart)
{
    const CSystemManager& grid = scorePart->GetSystemManager();
    ASSERT_EQ(part->GetTrackCount(), grid.GetStaffCount() + 1);
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        CMidiTrack* track = part->GetTrack(s + 1);
        const CStaff* staff = grid.GetStaff(s);
        EXPECT_EQ(track->GetStaff(), staff) << s;
        EXPECT_EQ(track->GetId(), staff->GetId()) << s;
        ASSERT_EQ(track->GetMeasureCount(), grid.GetSystemCount()) << s;
        for (int y = 0; y < grid.GetSystemCount(); ++y) {
            CMidiMeasure* measure = track->GetMeasureByIndex(y);
            EXPECT_EQ(measure->GetScoreMeasure(), staff->GetMeasureAt(y)) << s << " " << y;
            EXPECT_EQ(measure->GetId(), staff->GetMeasureAt(y)->GetId()) << s << " " << y;
        }
    }
    (void)score;
}

TEST(MidiElementTwins, StavesAndPartsInsertedLaterGetTwinsThatUndoAndRedoFollow)
{
    TwinScore score(2);
    score.stem(0, 100);
    score.build();
    CMidiPart* part = score.song()->GetPart(0);
    const CPart* scorePart = score.document.GetScore()->GetPart(0);
    const auto first = score.bytes(0);

    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    CStaff* added = score.grid().CreateStaff(&t, 1);
    t.End();
    ASSERT_NE(added, nullptr);
    expectTracksFollowStaves(score, part, scorePart);
    const std::uint32_t trackId = part->GetTrack(2)->GetId();
    EXPECT_EQ(score.bytes(0), first);

    // A note in the new staff plays there.
    CStemChunk* stem = score.AddStem(score.at(1, 0), 100, TwinScore::kMiddleLine, 0, 4);
    score.at(1, 0)->ComputeEventTimes();
    ASSERT_NE(TwinScore::Head(stem)->GetMidiNote(), nullptr);
    EXPECT_EQ(TwinScore::Head(stem)->GetMidiNote()->GetTrack(), part->GetTrack(2));

    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(part->GetTrackCount(), 2);
    expectTracksFollowStaves(score, part, scorePart);
    ASSERT_TRUE(score.undo().Redo());
    expectTracksFollowStaves(score, part, scorePart);
    EXPECT_EQ(part->GetTrack(2)->GetId(), trackId);
    EXPECT_EQ(score.bytes(0), first);

    // A part put in gets its MIDI part at its index, built whole; undo takes it away.
    CScore* scoreObject = score.document.GetScore();
    CPart* newPart = scoreObject->InsertNewPart(t, 1);
    ASSERT_NE(newPart, nullptr);
    ASSERT_EQ(score.song()->GetPartCount(), 2);
    CMidiPart* midiPart = score.song()->GetPart(1);
    EXPECT_EQ(midiPart->GetId(), newPart->GetId());
    EXPECT_EQ(midiPart->GetPeer(), newPart);
    EXPECT_EQ(midiPart->GetSystemCount(), newPart->GetSystemManager().GetSystemCount());
    expectTracksFollowStaves(score, midiPart, newPart);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.song()->GetPartCount(), 1);
    ASSERT_TRUE(score.undo().Redo());
    ASSERT_EQ(score.song()->GetPartCount(), 2);
    expectTracksFollowStaves(score, score.song()->GetPart(1), scoreObject->GetPart(1));
}

// (time, controller, value) of the measure's controller events, sorted.
std::vector<std::tuple<int, int, int>> controllersOf(const CMidiMeasure* measure)
{
    std::vector<std::tuple<int, int, int>> out;
    for (const CMidiTrackEvent* event : measure->GetEvents())
        if (auto* c = dynamic_cast<const CMidiControlEvent*>(event))
            out.emplace_back(c->GetTime(), c->GetController(), c->GetValue());
    std::sort(out.begin(), out.end());
    return out;
}

// Event lines in an order that does not depend on the order simultaneous events were put in.
std::vector<std::string> sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(MidiElementTwins, PedalsPlayAControllerEventPerValueAsTheirCountShrinksAndGrows)
{
    TwinScore score;
    score.stem(0, 100);
    score.build();
    CMidiMeasure* measure = score.midiMeasure(0);
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    CPedalChunk* pedal = CPedalChunk::Create(&t, score.at(0, 0), CPedalBaseChunk::kPed, 16384);
    t.End();
    ASSERT_NE(pedal, nullptr);
    const int tick = measure->ScoreToTicks(static_cast<std::uint32_t>(pedal->GetTimePosition(0)));
    std::vector<std::tuple<int, int, int>> ped;
    for (int voice = 0; voice < 4; ++voice) {
        ped.emplace_back(tick, 64, 0);
        ped.emplace_back(tick, 64, 127);
    }
    std::sort(ped.begin(), ped.end());
    EXPECT_EQ(controllersOf(measure), ped);
    ASSERT_EQ(pedal->GetControlEvents().size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const CMidiControlEvent* event = pedal->GetControlEvents()[static_cast<size_t>(i)];
        EXPECT_EQ(event->GetSource(), pedal);
        EXPECT_EQ(event->GetSourceIndex(), i);
        EXPECT_EQ(event->GetInstrument(), score.Staff()->GetVoiceInstrument(i / 2, false));
    }
    const std::vector<std::string> pedalled = score.bytes(0);

    // Fewer values: the surplus events go; more again: they get events at once.
    pedal->SetKindCode(CPedalBaseChunk::kStar);
    MakeMidiControlEvents(pedal, measure, nullptr);
    EXPECT_EQ(controllersOf(measure), (std::vector<std::tuple<int, int, int>>(4, {tick, 64, 0})));
    EXPECT_EQ(pedal->GetControlEvents().size(), 4u);
    pedal->SetKindCode(CPedalBaseChunk::kPed);
    MakeMidiControlEvents(pedal, measure, nullptr);
    EXPECT_EQ(controllersOf(measure), ped);
    // An event whose value is gone is deleted when it is refreshed, never read.
    pedal->SetKindCode(CPedalBaseChunk::kStar);
    EXPECT_EQ(MakeMidiControlEvents(pedal, measure, pedal->GetControlEvents().back()), nullptr);
    EXPECT_EQ(pedal->GetControlEvents().size(), 7u);
    measure->Refresh(true);
    EXPECT_EQ(pedal->GetControlEvents().size(), 4u);
    pedal->SetKindCode(CPedalBaseChunk::kPed);
    MakeMidiControlEvents(pedal, measure, nullptr);
    EXPECT_EQ(sorted(score.bytes(0)), sorted(pedalled));

    // Deleted it stops playing; undone it plays again.
    t.Begin(0);
    EXPECT_TRUE(pedal->Delete(&t, 0));
    t.End();
    EXPECT_TRUE(controllersOf(measure).empty());
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(sorted(score.bytes(0)), sorted(pedalled));
}

TEST(MidiElementTwins, MidiDataElementsPlayTheirEventsAndFollowTheirEdits)
{
    TwinScore score;
    score.stem(0, 100);
    score.build();
    CMidiMeasure* measure = score.midiMeasure(0);
    const std::vector<std::string> built = score.bytes(0);
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    CChanPressureChunk* pressure =
        CChanPressureChunk::Create(&t, score.at(0, 0), t.NewObjectId(), kQuarter, 1, 40);
    CProgramChangeChunk* program =
        CProgramChangeChunk::Create(&t, score.at(0, 0), t.NewObjectId(), 2 * kQuarter, 0, 300);
    CSysExEvChunk* sysEx = CSysExEvChunk::Create(&t, score.at(0, 0), t.NewObjectId(), 240, 0, {1, 2, 0xF7});
    CSysExEvChunk* escaped = CSysExEvChunk::Create(&t, score.at(0, 0), t.NewObjectId(), 99, 0, {0xF8});
    t.End();
    ASSERT_TRUE(pressure && program && sysEx && escaped);
    ASSERT_NE(pressure->GetMidiTwin(), nullptr);
    EXPECT_EQ(pressure->GetMidiTwin()->GetMeasure(), measure);
    EXPECT_EQ(pressure->GetMidiTwin()->GetTime(), 120);
    EXPECT_EQ(pressure->GetMidiTwin()->GetValue(), 40);
    EXPECT_EQ(pressure->GetMidiTwin()->GetInstrument(), score.Staff()->GetVoiceInstrument(1, false));
    ASSERT_NE(program->GetMidiTwin(), nullptr);
    EXPECT_EQ(program->GetMidiTwin()->GetTime(), 240);
    EXPECT_EQ(program->GetMidiTwin()->GetProgram(), 300 & 255 & 127);
    auto* sysExTwin = dynamic_cast<CMidiSysExEvent*>(sysEx->GetPeer());
    auto* escapedTwin = dynamic_cast<CMidiSysExEvent*>(escaped->GetPeer());
    ASSERT_TRUE(sysExTwin && escapedTwin);
    EXPECT_EQ(sysExTwin->GetStatus(), 240);
    EXPECT_EQ(sysExTwin->GetData(), (std::vector<BYTE>{1, 2, 0xF7}));
    EXPECT_EQ(escapedTwin->GetStatus(), 247);
    const std::vector<std::string> withData = score.bytes(0);

    // An edit of the value and of the time moves the event.
    t.Begin(0);
    EXPECT_TRUE(pressure->SetPressure(&t, 50));
    MidiEventData moved = pressure->GetEvent();
    moved.time = 3 * kQuarter;
    EXPECT_TRUE(pressure->ChangeEvent(&t, moved));
    t.End();
    EXPECT_EQ(pressure->GetMidiTwin()->GetValue(), 50);
    EXPECT_EQ(pressure->GetMidiTwin()->GetTime(), 360);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(sorted(score.bytes(0)), sorted(withData));

    // Deleted, the events go; undone, they come back.
    t.Begin(0);
    for (CMeasureChunk* element : std::vector<CMeasureChunk*>{pressure, program, sysEx, escaped})
        EXPECT_TRUE(element->Delete(&t, 0));
    t.End();
    EXPECT_EQ(score.bytes(0), built);
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(sorted(score.bytes(0)), sorted(withData));
}

TEST(MidiElementTwins, TheFirstVerseIsSungAsLyricEvents)
{
    TwinScore score;
    CStemChunk* a = score.stem(0, 100);
    CStemChunk* b = score.stem(0, 200);
    CVerticalEventChunk* columnA = a->GetVerticalEvent();
    CVerticalEventChunk* columnB = b->GetVerticalEvent();
    columnA->SetLyric(CLyricEntry("Hal", '-', 0), 0);
    columnB->SetLyric(CLyricEntry("_", ' ', 0), 0);
    columnB->SetLyric(CLyricEntry("two", ' ', 1), 1);
    score.build();
    auto lyric = [](CVerticalEventChunk* column) { return dynamic_cast<CMidiMetaText*>(column->GetPeer()); };
    ASSERT_TRUE(lyric(columnA) && lyric(columnB));
    EXPECT_EQ(lyric(columnA)->GetTypeValue(), 5);
    EXPECT_TRUE(lyric(columnA)->GetText() == "Hal");
    EXPECT_EQ(lyric(columnA)->GetTime(), 0);
    EXPECT_TRUE(lyric(columnB)->GetText() == " ");
    EXPECT_EQ(lyric(columnB)->GetTime(), 120);
    EXPECT_EQ(lyric(columnB)->GetMeasure(), score.midiMeasure(0));

    // The syllable changes: so does the event; it goes: so does the event.
    columnA->SetLyric(CLyricEntry("lo", ' ', 0), 0);
    EXPECT_TRUE(lyric(columnA)->GetText() == "lo ");
    columnB->SetLyric(CLyricEntry(), 0);
    CMidiSyncObject* left = columnB->GetPeer();
    EXPECT_TRUE(left == nullptr || dynamic_cast<CMidiMetaText*>(left) == nullptr);
    int lyrics = 0;
    for (const CMidiTrackEvent* event : score.midiMeasure(0)->GetEvents())
        lyrics += event->GetStatus() == 255 && event->GetTypeValue() == 5 ? 1 : 0;
    EXPECT_EQ(lyrics, 1);
}

// Notes play their heads' velocities scaled by the dynamics mark in force at their column, across the
// bar too; marks put in, taken out or given a new volume re-render the notes they govern, and undo and
// redo follow. A mark of volume 0 leaves the velocities as they are.
TEST(MidiElementTwins, NotesPlayAtTheLevelOfTheDynamicsMarkInForce)
{
    TwinScore score;
    score.stem(0, 100);
    score.stem(0, 200);
    CStemChunk* third = score.stem(0, 300);
    score.stem(1, 100);
    CUndoTransaction& t = score.transaction();
    CDynaSymbolChunk* piano = nullptr;
    score.step([&] { piano = CDynaSymbolChunk::Create(&t, score.at(0, 0), 5, 50); });
    ASSERT_NE(piano, nullptr);
    ASSERT_EQ(piano->GetVolume(), 65);
    score.build();
    const int key = TwinScore::Head(third)->GetMidiPitch(false);
    // The velocity of each note-on of the two measures in order.
    auto levels = [&] {
        std::vector<int> out;
        for (int system : {0, 1})
            for (const std::string& event : score.bytes(system))
                if (event.find(":90") != std::string::npos)
                    out.push_back(std::stoi(event.substr(event.size() - 2), nullptr, 16));
        return out;
    };
    // 85 x 65 / 100 = 55.25: the mark's level carries into the next measure.
    EXPECT_EQ(levels(), (std::vector<int>{55, 55, 55, 55}));
    const std::vector<std::string> piano0 = score.bytes(0), piano1 = score.bytes(1);

    // A forte between the second and third notes: 85 x 95 / 100 = 80 from there on.
    CDynaSymbolChunk* forte = nullptr;
    score.step([&] { forte = CDynaSymbolChunk::Create(&t, score.at(0, 0), 8, 250); });
    ASSERT_NE(forte, nullptr);
    ASSERT_EQ(forte->GetVolume(), 95);
    EXPECT_EQ(levels(), (std::vector<int>{55, 55, 80, 80}));
    EXPECT_TRUE(hasEvent(score.bytes(0), hexEvent(240, 0x90, key, 80)));
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.bytes(0), piano0);
    EXPECT_EQ(score.bytes(1), piano1);
    ASSERT_TRUE(score.undo().Redo());
    EXPECT_EQ(levels(), (std::vector<int>{55, 55, 80, 80}));
    // Redo put in a mark of its own.
    forte = dynamic_cast<CDynaSymbolChunk*>(score.at(0, 0)->FindLastChunkByTag(vl::makeTag("dyns")));
    ASSERT_NE(forte, nullptr);
    ASSERT_EQ(forte->GetKind(), 8);

    // The piano's new volume reaches only its own notes, through the measure's command as well.
    score.step([&] { score.at(0, 0)->ChangeDynamicsVolume(&t, 40, 5); });
    EXPECT_EQ(levels(), (std::vector<int>{34, 34, 80, 80}));
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(levels(), (std::vector<int>{55, 55, 80, 80}));
    // A volume of 0 is no level: the heads' own velocities play.
    score.step([&] { forte->ChangeVolume(&t, 0); });
    EXPECT_EQ(levels(), (std::vector<int>{55, 55, 85, 85}));
    ASSERT_TRUE(score.undo().Undo());

    // A deleted mark governs nothing: the piano's level goes on.
    score.step([&] { EXPECT_TRUE(forte->Delete(&t, 0)); });
    EXPECT_EQ(levels(), (std::vector<int>{55, 55, 55, 55}));
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(levels(), (std::vector<int>{55, 55, 80, 80}));
}

// The scaled level of a head, as its note-on plays it: truncated, a loud mark kept to 127 and a quiet one
// never silencing the note; kinds without a level and volume 0 leave the velocity.
TEST(MidiElementTwins, AScaledVelocityIsTruncatedAndKeptToTheMidiRange)
{
    struct Case
    {
        int kind, volume, velocity, sounds;
    };
    const Case cases[] = {
        {5, 65, 85, 55}, {8, 95, 100, 95}, {14, 125, 120, 127}, {3, 45, 1, 1},
        {7, 100, 77, 77}, {0, -1, 85, 85},   {8, 0, 85, 85},      {8, 95, 0, 1},
    };
    for (const Case& c : cases) {
        TwinScore score(1);
        CStemChunk* stem = score.stem(0, 100);
        CNoteChunk* head = TwinScore::Head(stem);
        head->SetVelocity(c.velocity);
        CUndoTransaction& t = score.transaction();
        CDynaSymbolChunk* mark = nullptr;
        score.step([&] { mark = CDynaSymbolChunk::Create(&t, score.at(0, 0), c.kind, 50); });
        ASSERT_NE(mark, nullptr);
        if (c.volume >= 0)
            mark->SetVolume(c.volume);
        score.build();
        const int key = head->GetMidiPitch(false);
        EXPECT_TRUE(hasEvent(score.bytes(0), hexEvent(0, 0x90, key, c.sounds)))
            << "kind " << c.kind << " volume " << c.volume << " velocity " << c.velocity;
        EXPECT_EQ(head->GetSoundingVelocity(), c.sounds);
    }
}

// A velocity typed into a note under a mark is what the note plays: the head stores the velocity that
// the mark's level brings to it; undo gives both back.
TEST(MidiElementTwins, AMidiVelocityEditUnderADynamicsMarkPlaysAsTyped)
{
    TwinScore score(1);
    CStemChunk* stem = score.stem(0, 100);
    CUndoTransaction& t = score.transaction();
    score.step([&] { CDynaSymbolChunk::Create(&t, score.at(0, 0), 5, 50); });
    score.build();
    CNoteChunk* head = TwinScore::Head(stem);
    CMidiNote* twin = head->GetMidiNote();
    ASSERT_NE(twin, nullptr);
    const int key = twin->GetKey();
    const std::vector<std::string> built = score.bytes(0);

    score.step([&] { twin->ChangeNote(&t, key, 70); });
    EXPECT_EQ(head->GetVelocity(), 108); // 108 x 65 / 100 = 70.2
    EXPECT_TRUE(hasEvent(score.bytes(0), hexEvent(0, 0x90, key, 70)));
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(head->GetVelocity(), 85);
    EXPECT_EQ(score.bytes(0), built);
    // Louder than the level can bring the stored maximum to: the loudest it can play.
    score.step([&] { twin->ChangeNote(&t, key, 120); });
    EXPECT_EQ(head->GetVelocity(), 127);
    EXPECT_TRUE(hasEvent(score.bytes(0), hexEvent(0, 0x90, key, 82)));
}

} // namespace

// An ornament on a note the score ties on plays its figure over the note's own length and goes on into the
// tied note: its last note is tied to it when it has its key, else followed by it. Taken off, the tie is
// the score's again.
TEST(MidiElementTwins, AnOrnamentOnATiedNoteGoesOnIntoTheTiedNote)
{
    struct Case
    {
        int mark;
        bool tiedOn; // the figure ends on the written key, where the tied note starts
    } cases[] = {{5, true}, {3, true}, {7, false}};
    for (const Case& c : cases) {
        for (bool acrossTheBar : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mark " << c.mark << (acrossTheBar ? " across the bar" : ""));
            TwinScore score;
            score.stem(0, 100, 3);
            CStemChunk* a = score.stem(0, acrossTheBar ? 300 : 200);
            CStemChunk* b = acrossTheBar ? score.stem(1, 100) : score.stem(0, 300);
            if (acrossTheBar)
                score.stem(0, 200);
            score.AddTie(TwinScore::Head(a), TwinScore::Head(b));
            score.build();
            const std::vector<std::string> plain0 = score.bytes(0), plain1 = score.bytes(1);
            CMidiNote* written = TwinScore::Head(a)->GetMidiNote();
            CMidiNote* tied = TwinScore::Head(b)->GetMidiNote();
            ASSERT_EQ(written->GetTieNext(), tied);

            CUndoTransaction& t = score.transaction();
            CArticulationSet marks = a->GetArticulations();
            marks.Set(c.mark, 1);
            score.step([&] { a->ChangeArticulations(&t, marks); });
            EXPECT_EQ(written->GetTieNext(), nullptr);
            CMidiNote* last = c.tiedOn ? tied->GetTiePrev() : tied->GetSequencePrev();
            ASSERT_NE(last, nullptr);
            EXPECT_NE(last->GetGeneratingGroup(), nullptr);
            EXPECT_EQ(last->GetKey(), tied->GetKey());
            if (c.tiedOn) {
                // One sounding note from the figure's last start to the tied note's end.
                EXPECT_EQ(static_cast<long long>(last->GetAbsoluteTime()) + last->GetDuration(),
                          tied->GetAbsoluteTime());
                EXPECT_EQ(last->GetTieEnd(), tied);
            } else {
                EXPECT_EQ(tied->GetTiePrev(), nullptr);
            }
            // The figure is the same whichever measure renders again, and in either order.
            const std::vector<std::string> ornamented0 = score.bytes(0), ornamented1 = score.bytes(1);
            EXPECT_NE(ornamented0, plain0);
            for (int first : {1, 0}) {
                score.midiMeasure(first)->Refresh(true);
                score.midiMeasure(1 - first)->Refresh(true);
                EXPECT_EQ(score.bytes(0), ornamented0);
                EXPECT_EQ(score.bytes(1), ornamented1);
            }
            ASSERT_TRUE(score.undo().Undo());
            EXPECT_EQ(written->GetTieNext(), tied);
            EXPECT_EQ(score.bytes(0), plain0);
            EXPECT_EQ(score.bytes(1), plain1);
            ASSERT_TRUE(score.undo().Redo());
            EXPECT_EQ(score.bytes(0), ornamented0);
            EXPECT_EQ(score.bytes(1), ornamented1);
        }
    }
}

// A trill on a tied note trills over the note's own length, ends on the upper note and goes on into the
// tied note.
TEST(MidiElementTwins, ATrillOnATiedNoteGoesOnIntoTheTiedNote)
{
    TwinScore score;
    score.stem(0, 100);
    CStemChunk* a = score.stem(0, 200);
    CStemChunk* b = score.stem(0, 300);
    score.AddTie(TwinScore::Head(a), TwinScore::Head(b));
    auto* trill = new CTrillChunkData(score.nextId++);
    trill->SetStaff(score.Staff());
    for (auto [position, tag] :
         {std::pair{190u, vl::makeTag("tri[")}, std::pair{210u, vl::makeTag("tri]")}}) {
        auto* anchor = new CLongChunkEnd(score.nextId++, tag);
        anchor->SetPosition(position);
        anchor->AttachToMeasure(score.at(0, 0));
        trill->AttachAnchor(anchor);
    }
    trill->SetValue(4);
    score.Arrange();
    score.build();
    ASSERT_NE(dynamic_cast<CMidiTrill*>(trill->GetPeer()), nullptr);

    CMidiNote* written = TwinScore::Head(a)->GetMidiNote();
    CMidiNote* tied = TwinScore::Head(b)->GetMidiNote();
    // Four notes a quarter: two pairs of 30 ticks, the last on the upper note.
    EXPECT_EQ(written->GetTieNext(), nullptr);
    EXPECT_EQ(written->GetDuration(), 30);
    CMidiNote* last = tied->GetSequencePrev();
    ASSERT_NE(last, nullptr);
    EXPECT_NE(last->GetGeneratingGroup(), nullptr);
    EXPECT_GT(last->GetKey(), tied->GetKey());
    EXPECT_EQ(last->GetTime() + last->GetDuration(), tied->GetTime());
    EXPECT_EQ(tied->GetTiePrev(), nullptr);
    const std::vector<std::string> trilled = score.bytes(0);
    score.midiMeasure(0)->Refresh(true);
    EXPECT_EQ(score.bytes(0), trilled);
}
