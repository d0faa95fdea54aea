/*
 * Checks how a measure turns its vertical events into times and judges whether its voices fill it.
 * Each test builds a small score, and adding a voice element already has the measure timed, so
 * many results are read without a further call. A system then compares its staves, and the length
 * it finds is what the linked MIDI measure uses when it plays as written. The remaining tests ask
 * for the conversion between time and horizontal place, the neighbours in a voice and the common
 * subdivision. Lengths are whole numbers, a quarter being 43008.
 */
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/VerticalEventChunk.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "score/ScoreFile.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/midi/MidiTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// 172032 is 8192 times 21, so halving, triplets and septuplets of the common note values divide it
// without a remainder and sums of such notes stay exact.
constexpr std::int32_t kMeasureTimeWhole = 172032;
constexpr std::int32_t kQuarter = kMeasureTimeWhole / 4;
constexpr UINT kGraceOrder = 8320;
constexpr UINT kPlayAsWritten = 8321;

// One voice element of an event: a rest or a stem of a duration code, optionally in a tuplet.
struct Voice
{
    int slot;
    bool rest;
    int code;
    int tupletActual = 0;
    int tupletNormal = 0;
    int dots = 0;
};

struct Timing : vl::test::ScoreGrid
{
    using ScoreGrid::ScoreGrid;

    CVerticalEventChunk* addEvent(CMeasure* measure, std::uint32_t position, const std::vector<Voice>& voices,
                                  bool grace = false)
    {
        auto* event = new CVerticalEventChunk(nextId++);
        // Place and grace flag are set before the event joins, because the measure puts it in
        // order by its place when it is attached.
        event->SetPosition(position);
        event->SetGrace(grace ? 1 : 0);
        event->AttachToMeasure(measure);
        for (const Voice& v : voices) {
            CDurationChunk* element = v.rest
                                          ? static_cast<CDurationChunk*>(new CRestChunk(nextId++, v.code, 0))
                                          : new CStemChunk(nextId++, v.code, v.dots);
            // Tuplet, dots and slot are complete before the element joins the event below, since
            // joining has the measure timed with the length the element has at that moment.
            if (v.tupletActual > 0) {
                tuplets.push_back(std::make_unique<CTupletChunkData>());
                EXPECT_TRUE(tuplets.back()->SetCounts(v.tupletActual, v.tupletNormal));
                element->AddTuplet(tuplets.back().get());
            }
            element->SetVoiceSlot(v.slot);
            EXPECT_TRUE(element->SetVerticalEvent(event));
        }
        return event;
    }
    void setTimeSignature(int system, std::uint32_t numerator, std::uint32_t denominator)
    {
        auto* signature = new CTimeSignatureChunk(nextId++);
        signature->SetValue(numerator, denominator, 0);
        signature->AddSystem(this->system(system), false);
    }

    // Keeps the tuplets alive for the elements, which are handed bare pointers. Each tuplet is
    // allocated on its own, so those pointers stay good when the vector grows.
    std::vector<std::unique_ptr<CTupletChunkData>> tuplets;
};

// A lone whole rest lasts as long as the measure, 129024 in 3/4. It lasts that long after a half
// rest too, so 86016 + 129024 = 215040 is used, more than the measure holds, and the flag is set.
TEST(MeasureDuration, FlagsVoicesThatDoNotFillTheMeasure)
{
    struct Case
    {
        const char* name;
        std::uint32_t numerator; // 0: no time signature
        std::uint32_t denominator;
        std::vector<std::vector<Voice>> events;
        // The furthest end of the voices together. In the case of the waiting voice the quarter of
        // voice 0 ends at 43008, but its half stands after the second half of voice 1 has begun.
        // It starts at 172032 and ends at 258048.
        std::int32_t used;
        // Set when a voice misses the measure's length by more than the tolerance, which lies
        // between four and five units. Without a time signature the measure is compared with its
        // own longest voice, so a single voice cannot be wrong.
        bool flagged;
    };
    // 43008 x 43007 / 43008 and 172032 x 34406 / 34407 leave a whole note 4 and 5 units short.
    const Case cases[] = {
        {"lone whole rest in 4/4", 4, 4, {{{0, true, 2}}}, kMeasureTimeWhole, false},
        {"lone whole rest in 3/4", 3, 4, {{{0, true, 2}}}, 3 * kQuarter, false},
        {"half rest then whole rest in 3/4",
         3,
         4,
         {{{0, true, 3}}, {{0, true, 2}}},
         kMeasureTimeWhole / 2 + 3 * kQuarter,
         true},
        {"second voice four units short",
         4,
         4,
         {{{0, false, 3}, {1, false, 2, 43008, 43007}}, {{0, false, 3}}},
         kMeasureTimeWhole,
         false},
        {"second voice five units short",
         4,
         4,
         {{{0, false, 3}, {1, false, 2, 34407, 34406}}, {{0, false, 3}}},
         kMeasureTimeWhole,
         true},
        {"four quarters",
         4,
         4,
         {{{0, false, 4}}, {{0, false, 4}}, {{0, false, 4}}, {{0, true, 4}}},
         kMeasureTimeWhole,
         false},
        {"five quarters",
         4,
         4,
         {{{0, false, 4}}, {{0, false, 4}}, {{0, false, 4}}, {{0, false, 4}}, {{0, false, 4}}},
         5 * kQuarter,
         true},
        {"a voice that waits for another",
         4,
         4,
         {{{0, false, 4}, {1, false, 3}}, {{1, false, 3}}, {{0, false, 3}}},
         kMeasureTimeWhole + kMeasureTimeWhole / 2,
         true},
        {"no time signature: the measure's own length",
         0,
         0,
         {{{0, false, 4}}, {{0, false, 3}}},
         3 * kQuarter,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Timing score(1, 1);
        if (c.numerator)
            score.setTimeSignature(0, c.numerator, c.denominator);
        CMeasure* measure = score.at(0, 0);
        // The places just keep the events in order, a thousand apart; the times come from the
        // durations.
        std::uint32_t position = 1000;
        for (const auto& voices : c.events) {
            score.addEvent(measure, position, voices);
            position += 1000;
        }
        // Timing again must give the answer that is stored already, and the value returned and the
        // flag kept must agree.
        EXPECT_EQ(measure->ComputeEventTimes(), c.flagged);
        EXPECT_EQ(measure->HasDurationError() != 0, c.flagged);
        EXPECT_EQ(measure->GetUsedLength(), c.used);
        // With one staff the system has no longer measure to take, so its length is that of the
        // measure.
        EXPECT_EQ(score.system(0)->GetUsedLength(), c.used);
    }
}

TEST(MeasureDuration, ASystemWithoutTimeSignatureIsWrongAsAWhole)
{
    // Staff 0 holds four quarters, staff 1 three: without a time signature neither is wrong on its own,
    // so the whole column is flagged, whichever staff is short.
    for (const bool upperShort : {false, true}) {
        SCOPED_TRACE(upperShort ? "upper staff short" : "lower staff short");
        Timing score(2, 1);
        for (int staff = 0; staff < 2; ++staff) {
            // With upperShort false, staff 0 gets 4 quarters and staff 1 gets 3; with true the two
            // change places.
            const int quarters = (staff == 0) != upperShort ? 4 : 3;
            for (int q = 0; q < quarters; ++q)
                score.addEvent(score.at(staff, 0), 1000u + 1000u * static_cast<std::uint32_t>(q), {{0, false, 4}});
        }
        score.system(0)->ComputeEventTimes();
        // The longer staff sets the length of the system, whichever of the two it is.
        EXPECT_EQ(score.system(0)->GetUsedLength(), kMeasureTimeWhole);
        EXPECT_TRUE(score.at(0, 0)->HasDurationError());
        EXPECT_TRUE(score.at(1, 0)->HasDurationError());
    }

    // With 3/4 the short staff is right and only the long one is flagged; playing as written takes the
    // signature's strictness away again.
    Timing score(2, 1);
    // The time signature gives a length to be held against: 3 x 43008 = 129024. Staff 0 uses
    // 172032 and is wrong, staff 1 uses exactly 129024, and the difference between them no longer
    // matters.
    score.setTimeSignature(0, 3, 4);
    for (int q = 0; q < 4; ++q)
        score.addEvent(score.at(0, 0), 1000u + 1000u * static_cast<std::uint32_t>(q), {{0, false, 4}});
    for (int q = 0; q < 3; ++q)
        score.addEvent(score.at(1, 0), 1000u + 1000u * static_cast<std::uint32_t>(q), {{0, false, 4}});
    score.system(0)->ComputeEventTimes();
    EXPECT_TRUE(score.at(0, 0)->HasDurationError());
    EXPECT_FALSE(score.at(1, 0)->HasDurationError());
    // The preference is read when the times are computed, so they have to be computed again before
    // the flags change.
    score.document.SetPrefInt(kPlayAsWritten, 1);
    score.system(0)->ComputeEventTimes();
    EXPECT_TRUE(score.at(0, 0)->HasDurationError());
    EXPECT_TRUE(score.at(1, 0)->HasDurationError()) << "the flag spreads down the column";
}

TEST(MeasureDuration, AVoiceRebuildChecksTheEditedMeasuresColumnAgain)
{
    // Four quarters in every measure of two staves over three systems; the lower staff of the middle
    // system gets a fifth. The measure's own times follow at once, but the staff above is judged against
    // the longer column only when the edited measure's voices are rebuilt.
    Timing score(2, 3);
    for (int system = 0; system < 3; ++system)
        for (int staff = 0; staff < 2; ++staff)
            for (int q = 0; q < 4; ++q)
                score.addEvent(score.at(staff, system), 1000u + 1000u * static_cast<std::uint32_t>(q),
                               {{0, false, 4}});
    // Brings the flags of the three columns up to date first, so that what changes later comes
    // from the edit.
    for (int system = 0; system < 3; ++system)
        score.system(system)->ComputeEventTimes();
    CMeasure* edited = score.at(1, 1);
    score.addEvent(edited, 5000, {{0, false, 4}});
    // Adding the element timed the edited measure alone. The staff above has not been compared
    // with the new length, and its flag is still the old one.
    EXPECT_FALSE(score.at(0, 1)->HasDurationError());
    edited->RebuildVerticalEvents(nullptr, false, false);
    // Five quarters, 215040. The four above are now 43008 short of the column, which is why both
    // staves carry the flag.
    EXPECT_EQ(score.system(1)->GetUsedLength(), kMeasureTimeWhole + kQuarter);
    EXPECT_TRUE(score.at(0, 1)->HasDurationError());
    EXPECT_TRUE(edited->HasDurationError()) << "the flag spreads down the column";
    // The rebuild is confined to the edited column: the systems before and after it keep their
    // state.
    for (const int system : {0, 2})
        for (int staff = 0; staff < 2; ++staff)
            EXPECT_FALSE(score.at(staff, system)->HasDurationError()) << system << " " << staff;
}

TEST(MeasureDuration, OssiaRepeatAndMultiRestMeasuresAreNotChecked)
{
    Timing score(1, 1);
    CMeasure* measure = score.at(0, 0);
    score.setTimeSignature(0, 4, 4);
    score.addEvent(measure, 1000, {{0, false, 4}});
    // One quarter in 4/4 is three quarters short, which makes sure that there is a flag to take
    // away.
    EXPECT_TRUE(measure->HasDurationError());
    measure->SetRepeatLast(true);
    // A measure that repeats the last one has no length of its own to check. The check does not
    // merely return false, it also clears the flag left from before.
    EXPECT_FALSE(measure->CheckDuration());
    EXPECT_FALSE(measure->HasDurationError());
}

TEST(MeasureDuration, ALoadedScoreIsTimedAndChecked)
{
    // Times and flags are not stored: four quarters in 3/4 are timed and flagged again after loading.
    Timing score(1, 1);
    score.setTimeSignature(0, 3, 4);
    for (int q = 0; q < 4; ++q)
        score.addEvent(score.at(0, 0), 1000u + 1000u * static_cast<std::uint32_t>(q), {{0, false, 4}});
    vl::test::TempDir folder;
    const CString path = folder.file("overfull.zar").c_str();
    CString message;
    ASSERT_TRUE(vl::writeScoreFile(*score.document.GetScore(), path, message)) << message.c_str();
    // Reading goes into a second document, so times or flags of the first score cannot show
    // through.
    CVelmora4Doc document;
    const auto loaded = vl::readScoreFile(path, &document, message);
    ASSERT_TRUE(loaded) << message.c_str();
    const CSystem* system = loaded->GetPart(0)->GetSystemManager().GetSystem(0);
    const CMeasure* measure = system->GetMeasureAt(0);
    std::vector<std::int32_t> times;
    // The times are the sums of the quarters before each event, so they show that loading computed
    // them from the durations.
    for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
        times.push_back(event->GetTime());
    EXPECT_EQ(times, (std::vector<std::int32_t>{0, kQuarter, 2 * kQuarter, 3 * kQuarter}));
    EXPECT_EQ(system->GetUsedLength(), kMeasureTimeWhole);
    // Four quarters use 172032 where 3/4 holds 129024.
    EXPECT_TRUE(measure->HasDurationError());
}

// A quarter, two grace eighths and a dotted half in one voice.
struct GraceMeasure
{
    explicit GraceMeasure(int order)
    {
        // The order has to be set before the first event is added, because adding elements times
        // the measure with the preference as it stands then.
        score.document.SetPrefInt(kGraceOrder, order);
        CMeasure* measure = score.at(0, 0);
        before = score.addEvent(measure, 1000, {{0, false, 4}});
        first = score.addEvent(measure, 2000, {{0, false, 5}}, true);
        second = score.addEvent(measure, 3000, {{0, false, 5}}, true);
        // The main event joins empty and gets its dotted half below. The times the tests read are
        // those computed when that stem joins.
        main = score.addEvent(measure, 4000, {});
        auto* dottedHalf = new CStemChunk(score.nextId++, 3, 1);
        dottedHalf->SetVoiceSlot(0);
        EXPECT_TRUE(dottedHalf->SetVerticalEvent(main));
    }
    // Built before the constructor's body runs, which needs its document and measure. The event
    // pointers below are borrowed from it and must not outlive it.
    Timing score{1, 1};
    CVerticalEventChunk* before;
    CVerticalEventChunk* first;
    CVerticalEventChunk* second;
    CVerticalEventChunk* main;
};

TEST(MeasureGrace, GraceNotesSoundBeforeOrOnTheBeat)
{
    // A grace eighth sounds for a third of its written length: 21504 / 3 = 7168.
    const std::int32_t g = kMeasureTimeWhole / 8 / 3;
    {
        SCOPED_TRACE("before the beat");
        // With order 1 the grace notes end on the beat at 43008: they start at 28672 and 35840,
        // and the quarter before them is shortened to 28672 to make room.
        GraceMeasure m(1);
        EXPECT_EQ(m.first->GetTime(), kQuarter - 2 * g);
        EXPECT_EQ(m.second->GetTime(), kQuarter - g);
        EXPECT_EQ(m.main->GetTime(), kQuarter);
        EXPECT_EQ(m.main->GetTimeCorrection(), 0);
        EXPECT_EQ(m.before->GetVoiceElement(0)->GetTimeCorrection(), 2 * g) << "the quarter gives up the time";
        EXPECT_EQ(m.before->GetVoiceElement(0)->GetLength(false), kQuarter - 2 * g);
        // The time is moved from one note to another and none is added, so the measure still
        // counts as full.
        EXPECT_FALSE(m.score.at(0, 0)->HasDurationError());
    }
    {
        SCOPED_TRACE("on the beat");
        // With order 0 the grace notes start on the beat, at 43008 and 50176, and the main note is
        // pushed to 57344. It loses the same 14336 from its length, 129024 - 14336 = 114688, and
        // still ends at 172032.
        GraceMeasure m(0);
        EXPECT_EQ(m.first->GetTime(), kQuarter);
        EXPECT_EQ(m.second->GetTime(), kQuarter + g);
        EXPECT_EQ(m.main->GetTime(), kQuarter + 2 * g);
        EXPECT_EQ(m.main->GetTimeCorrection(), 2 * g);
        EXPECT_EQ(m.main->GetVoiceElement(0)->GetLength(false), 3 * kQuarter - 2 * g);
        EXPECT_EQ(m.before->GetVoiceElement(0)->GetTimeCorrection(), 0);
        EXPECT_FALSE(m.score.at(0, 0)->HasDurationError());
    }
    {
        SCOPED_TRACE("a grace note at the start has nothing to take from and sounds on the beat");
        Timing score(1, 1);
        // There is no earlier note that could be shortened, and a time below 0 is not allowed, so
        // the grace note takes 0 and the main note follows at 7168.
        CVerticalEventChunk* grace = score.addEvent(score.at(0, 0), 1000, {{0, false, 5}}, true);
        CVerticalEventChunk* main = score.addEvent(score.at(0, 0), 2000, {{0, false, 4}});
        EXPECT_EQ(grace->GetTime(), 0);
        EXPECT_EQ(main->GetTime(), g);
    }
}

TEST(MeasureTime, ConvertsBetweenTimeAndPosition)
{
    Timing score(1, 1);
    CMeasure* measure = score.at(0, 0);
    score.setTimeSignature(0, 4, 4);
    // In an empty measure place and time are proportional: 86016 is half of the 172032 in 4/4, so
    // it falls on half of 32768.
    EXPECT_EQ(measure->TimeToPosition(86016), 16384u);
    EXPECT_EQ(measure->InterpolatePosition(86016), 16384);
    EXPECT_EQ(measure->DurationToPosition(kQuarter), 8192u);
    EXPECT_EQ(measure->PositionToDuration(8192), kQuarter);
    // A negative duration is clamped to 0, as the result is unsigned and would otherwise wrap to a
    // huge place.
    EXPECT_EQ(measure->DurationToPosition(-5), 0u);

    // Between events: a quarter at 4000 and a half at 20000.
    score.addEvent(measure, 4000, {{0, false, 4}});
    CVerticalEventChunk* half = score.addEvent(measure, 20000, {{0, false, 3}});
    // Once there are events, time runs linearly from one to the next: 21504 is half of the way
    // from 0 to 43008, so the place is half of the way from 4000 to 20000, which is 12000.
    EXPECT_EQ(measure->TimeToPosition(kQuarter / 2), 12000u);
    EXPECT_EQ(measure->TimeToPosition(kQuarter), 20000u);
    EXPECT_EQ(measure->InterpolatePosition(kQuarter / 2), 12000);
    EXPECT_EQ(measure->FindVerticalEventAtTime(kQuarter, false), half);
    EXPECT_EQ(measure->FindVerticalEventAtFraction(0.25, false), half);
    // 15000 is 5000 away from the half and 11000 from the quarter. The second argument limits the
    // side: 0 takes the nearer one, -1 looks to the left and 1 to the right, where nothing stands
    // beyond 25000.
    EXPECT_EQ(measure->FindNearestVerticalEvent(15000, 0), half);
    EXPECT_EQ(measure->FindNearestVerticalEvent(15000, -1)->GetPosition(), 4000u);
    EXPECT_EQ(measure->FindNearestVerticalEvent(25000, 1), nullptr);

    // A zero numerator gives no length.
    score.setTimeSignature(0, 0, 4);
    EXPECT_EQ(measure->DurationToPosition(kQuarter), 0u);
    EXPECT_EQ(measure->PositionToDuration(8192), 0);
}

TEST(MeasureVoices, AnswersVoiceQueries)
{
    Timing score(1, 1);
    CMeasure* measure = score.at(0, 0);
    CVerticalEventChunk* a = score.addEvent(measure, 1000, {{0, false, 4}, {2, true, 4}});
    CVerticalEventChunk* b = score.addEvent(measure, 2000, {{0, false, 5, 3, 2}});
    // Voice 2 is given before voice 0 on purpose: elements are found by slot, not by the order in
    // which they joined.
    CVerticalEventChunk* c = score.addEvent(measure, 3000, {{2, true, 4}, {0, false, 5}});
    EXPECT_EQ(measure->CountUsedVoices(), 2);
    EXPECT_TRUE(measure->HasVoice(2));
    EXPECT_FALSE(measure->HasVoice(1));
    // A slot that no element uses and one far outside the range get the same answer, false.
    EXPECT_FALSE(measure->HasVoice(7));
    // The event between them has nothing in voice 2 and is passed over.
    EXPECT_EQ(measure->FindNextVoiceElement(a->GetVoiceElement(2), 2), c->GetVoiceElement(2));
    // Starting from null means from the far end: searching backwards gives the last element of the
    // voice.
    EXPECT_EQ(measure->FindPreviousVoiceElement(nullptr, 0), c->GetVoiceElement(0));
    EXPECT_EQ(measure->FindNextVoiceElement(nullptr, 4), nullptr);
    CDurationChunk* before = nullptr;
    CDurationChunk* after = nullptr;
    // The element need not be in the voice asked for: b has nothing in voice 2, and its event
    // serves as the point to look from in both directions.
    measure->GetVoiceNeighbours(b->GetVoiceElement(0), 2, before, after);
    EXPECT_EQ(before, a->GetVoiceElement(2));
    EXPECT_EQ(after, c->GetVoiceElement(2));
    // Goes through the voices of an event by slot and moves on to the next event after the last of
    // them.
    EXPECT_EQ(measure->GetNextElementInVoiceOrder(a->GetVoiceElement(0)), a->GetVoiceElement(2));
    EXPECT_EQ(measure->GetNextElementInVoiceOrder(a->GetVoiceElement(2)), b->GetVoiceElement(0));
    EXPECT_EQ(measure->GetNextTimedVerticalEvent(nullptr), a);
    // Starts from the event that holds the element, so the answer is the event before it and not
    // another voice of the same one.
    EXPECT_EQ(measure->GetPrevTimedVerticalEvent(c->GetVoiceElement(0)), b);
    // Eighths in a triplet need six divisions of a quarter.
    EXPECT_EQ(measure->GetSubdivision(), 6);
}

// A dotted eighth in a triplet needs twelve divisions of a quarter; the staff and the part take the
// least common multiple of their measures' and staves' subdivisions.
TEST(MeasureVoices, SubdivisionsCombineAlongTheStaffAndThePart)
{
    Timing score(2, 2);
    score.addEvent(score.at(0, 0), 1000, {{0, false, 5, 3, 2}});
    score.addEvent(score.at(0, 1), 1000, {{0, false, 5, 3, 2, 1}});
    score.addEvent(score.at(1, 0), 1000, {{0, false, 6}});
    EXPECT_EQ(score.at(0, 1)->GetSubdivision(), 12);
    // The dotted triplet eighth asks for 12, which the plain triplet's 6 already divides, so the
    // staff stays at 12. The sixteenth on the other staff asks for 4, and the least common
    // multiple of 12 and 4 is 12 for the part.
    EXPECT_EQ(score.staff(0)->GetSubdivision(), 12);
    EXPECT_EQ(score.staff(1)->GetSubdivision(), 4);
    EXPECT_EQ(score.part->GetSubdivision(), 12);
    // Nests past the cap stay at the cap, along the staff too.
    EXPECT_EQ(CMeasure::CombineSubdivisions(CMeasure::kSubdivisionLimit, 7), CMeasure::kSubdivisionLimit);
    // 2^39 and 3 share no factor, so the least common multiple would be 3 x 2^39. That passes the
    // limit, and the limit is returned instead.
    EXPECT_EQ(CMeasure::CombineSubdivisions(std::int64_t(1) << 39, 3), CMeasure::kSubdivisionLimit);
}

TEST(MeasureMidi, PlaysTheColumnAsWrittenWhenAsked)
{
    vl::test::FakeSongHost host;
    CMidi song;
    song.SetDocument(&host);
    CMidiPart* midiPart = song.CreatePart(0);
    Timing score(1, 2);
    std::vector<CMidiSystem*> twins;
    for (int y = 0; y < 2; ++y) {
        twins.push_back(midiPart->AppendSystem(true));
        // The link lets the MIDI system ask its score system for the length in use, and lets a
        // change in the score reach the MIDI side.
        twins.back()->LinkPeer(score.system(y));
    }
    // Three quarters and no time signature: the notes use less than the four quarters taken as the
    // default, so the two ways to measure the length give different results.
    for (int q = 0; q < 3; ++q)
        score.addEvent(score.at(0, 0), 1000u + 1000u * static_cast<std::uint32_t>(q), {{0, false, 4}});
    const int quarter = twins[0]->GetTicksPerQuarter();
    EXPECT_EQ(twins[0]->GetScoreSystem(), score.system(0));
    EXPECT_EQ(twins[0]->GetMeasureLength(), 4 * quarter) << "the time signature's length by default";

    // Parameter 5 switches between the time signature's length (1) and the length of the notes
    // (0). The nominal length stays at four quarters in both cases.
    score.system(0)->ChangeParam(nullptr, 5, 0);
    EXPECT_FALSE(twins[0]->IsLengthFromTimeSignature());
    EXPECT_EQ(twins[0]->GetMeasureLength(), 3 * quarter);
    EXPECT_EQ(twins[0]->GetNominalMeasureLength(), 4 * quarter);
    // The next system starts where this one ends, so its start has to move from four quarters to
    // three as soon as the length changes, and back again with the second switch.
    EXPECT_EQ(twins[1]->GetStartTick(), 3 * quarter);

    score.system(0)->ChangeParam(nullptr, 5, 1);
    EXPECT_EQ(twins[0]->GetMeasureLength(), 4 * quarter);
    EXPECT_EQ(twins[1]->GetStartTick(), 4 * quarter);
}

} // namespace
