/*
 * Checks how a measure inserts notes and rests at a time given as a fraction of the measure, and
 * how it removes empty columns. An insertion looks for a column at that time, joins it if the
 * voice slot allows, or makes a new one, and returns null when it refuses. Column times follow
 * from the durations in the voices, so music placed directly needs ComputeEventTimes before a
 * fraction can match it. Most tests end with one undo and compare the saved bytes.
 */
#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/TypeTag.h"
#include "tests/elements/VoiceFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using vl::makeTag;
using vl::test::VoiceFixture;

namespace {

// The length of a whole note in time units; a quarter is 43008.
constexpr std::int32_t kWhole = 172032;

} // namespace

TEST(CMeasureInsert, DurationMaskGivesCodeAndDots)
{
    struct Case
    {
        std::uint32_t mask;
        std::int32_t code;
        std::int32_t dots;
    };
    // The highest bit from 0x400 down to 0x004 picks the code, 1 to 9, and each bit set directly
    // below it adds a dot. 0x380 is 0x200 with 0x100 and 0x80, so code 2 with two dots. In 0x240
    // the next lower bit is missing, so there is no dot. 0x003 has no bit that picks a code and
    // falls back to a plain quarter, as 0 does.
    const Case cases[] = {
        {0x000, 4, 0}, {0x0C0, 4, 1}, {0x400, 1, 0}, {0x200, 2, 0}, {0x380, 2, 2},
        {0x004, 9, 0}, {0x007, 9, 2}, {0x003, 4, 0}, {0x240, 2, 0},
    };
    for (const Case& c : cases) {
        VoiceFixture f;
        f.Transaction().Begin(1);
        CRestChunk* rest = f.measure->InsertRestAt(&f.Transaction(), 0.0, c.mask, 0);
        f.Transaction().End();
        ASSERT_NE(rest, nullptr) << std::hex << c.mask;
        EXPECT_EQ(rest->GetDurationCode(), c.code) << std::hex << c.mask;
        EXPECT_EQ(rest->GetDots(), c.dots) << std::hex << c.mask;
    }
}

TEST(CMeasureInsert, NotesAtOneTimeShareTheStemAndUndoRestoresTheSavedBytes)
{
    VoiceFixture f;
    const auto saved = f.Saved();

    // Times come from the voices, so a quarter rest first puts the chord's column a quarter in.
    f.Transaction().Begin(1);
    // Without this rest the measure would have no column at time 0.25 and no music leading up to
    // it.
    ASSERT_NE(f.measure->InsertRestAt(&f.Transaction(), 0.0, 0x80, 1), nullptr);
    CNoteChunk* low = f.measure->InsertNoteAt(&f.Transaction(), 60, 0.25, 0xC0, 1);
    CNoteChunk* high = f.measure->InsertNoteAt(&f.Transaction(), 67, 0.25, 0xC0, 1);
    f.Transaction().End();
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(low->GetMidiPitch(false), 60);
    EXPECT_EQ(high->GetMidiPitch(false), 67);
    ASSERT_EQ(low->GetStem(), high->GetStem()) << "a stem of the same code and dots takes the second head";
    CStemChunk* stem = low->GetStem();
    EXPECT_EQ(stem->GetDurationCode(), 4);
    EXPECT_EQ(stem->GetDots(), 1);
    EXPECT_EQ(stem->GetVoiceSlot(), 1);
    ASSERT_EQ(f.measure->GetVerticalEvents().size(), 2u);
    CVerticalEventChunk* event = f.measure->GetVerticalEvents().back();
    // A quarter of the measure is 32768 / 4 = 8192 as a position and 172032 / 4 = 43008 as a time.
    EXPECT_EQ(event->GetPosition(), 8192u);
    EXPECT_EQ(event->GetTime(), kWhole / 4);

    // Another duration, a rest in the slot, a bad voice or fraction: nothing is made.
    f.Transaction().Begin(1);
    // The stem in the slot is a dotted quarter. A plain quarter cannot join it, and a rest cannot
    // share a slot with a stem.
    EXPECT_EQ(f.measure->InsertNoteAt(&f.Transaction(), 62, 0.25, 0x80, 1), nullptr);
    EXPECT_EQ(f.measure->InsertRestAt(&f.Transaction(), 0.25, 0xC0, 1), nullptr);
    EXPECT_EQ(f.measure->InsertNoteAt(&f.Transaction(), 62, 0.25, 0xC0, 4), nullptr);
    EXPECT_EQ(f.measure->InsertNoteAt(&f.Transaction(), 62, 1.5, 0xC0, 0), nullptr);
    // Every comparison with NaN is false, so a check that only looks for values below 0 or above 1
    // would let it through.
    EXPECT_EQ(f.measure->InsertNoteAt(&f.Transaction(), 62, std::numeric_limits<double>::quiet_NaN(), 0xC0, 0),
              nullptr);
    f.Transaction().End();
    EXPECT_EQ(stem->GetNotes().size(), 2u);
    EXPECT_EQ(f.measure->GetVerticalEvents().size(), 2u);

    // A single undo reaches the first transaction, so the refused insertions must not have left a
    // step of their own.
    ASSERT_TRUE(f.Undo().Undo());
    EXPECT_EQ(f.Saved(), saved);
    EXPECT_TRUE(f.measure->GetVerticalEvents().empty());
}

TEST(CMeasureInsert, RestJoinsTheColumnAtItsTimeAndRefusesATakenSlot)
{
    VoiceFixture f;
    CVerticalEventChunk* first = f.AddEvent(100, 0);
    VoiceFixture::AddRest(first, 110, 4, 0);
    CVerticalEventChunk* second = f.AddEvent(120, 8192);
    VoiceFixture::AddRest(second, 130, 4, 0);
    // The columns were placed directly, so their times have to be computed first. The quarter rest
    // in the first column puts the second at 43008, the time that the fraction 0.25 is matched
    // against.
    f.measure->ComputeEventTimes();
    ASSERT_EQ(second->GetTime(), kWhole / 4);
    const auto saved = f.Saved();

    f.Transaction().Begin(1);
    // Slot 0 of the second column already holds a rest, so the first insertion fails. Slot 2 is
    // free, and mask 0x100 gives code 3 without a new column being made.
    EXPECT_EQ(f.measure->InsertRestAt(&f.Transaction(), 0.25, 0x80, 0), nullptr);
    CRestChunk* rest = f.measure->InsertRestAt(&f.Transaction(), 0.25, 0x100, 2);
    f.Transaction().End();
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->GetVerticalEvent(), second);
    EXPECT_EQ(rest->GetVoiceSlot(), 2);
    EXPECT_EQ(rest->GetDurationCode(), 3);
    EXPECT_EQ(f.measure->GetVerticalEvents().size(), 2u);

    ASSERT_TRUE(f.Undo().Undo());
    EXPECT_EQ(f.Saved(), saved);
}

TEST(CMeasureInsert, MeasureRestIsAWholeRestInTheMiddle)
{
    VoiceFixture f;
    const auto saved = f.Saved();
    f.Transaction().Begin(1);
    CRestChunk* rest = f.measure->InsertMeasureRest(&f.Transaction());
    f.Transaction().End();
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->GetDurationCode(), 2);
    EXPECT_EQ(rest->GetDots(), 0);
    EXPECT_EQ(rest->GetVoiceSlot(), 0);
    // The rest stands at 32768 / 2, the middle of the measure, although its time starts at 0.
    EXPECT_EQ(rest->GetPosition(), 16384u);

    ASSERT_TRUE(f.Undo().Undo());
    EXPECT_EQ(f.Saved(), saved);
}

TEST(CMeasureInsert, EmptyColumnsGoAndComeBackWithUndo)
{
    VoiceFixture f;
    f.AddEvent(100, 0);
    CVerticalEventChunk* kept = f.AddEvent(110, 8192);
    VoiceFixture::AddRest(kept, 120, 4, 0);
    // Two empty columns stand next to each other at the end, and another one at the front. A loop
    // that skips an element after each removal would leave one of them behind.
    f.AddEvent(130, 16384);
    f.AddEvent(140, 24576);
    const auto saved = f.Saved();

    f.Transaction().Begin(1);
    f.measure->DeleteEmptyVerticalEvents(&f.Transaction());
    f.Transaction().End();
    ASSERT_EQ(f.measure->GetVerticalEvents().size(), 1u);
    EXPECT_EQ(f.measure->GetVerticalEvents().front(), kept);

    ASSERT_TRUE(f.Undo().Undo());
    EXPECT_EQ(f.measure->GetVerticalEvents().size(), 4u);
    EXPECT_EQ(f.Saved(), saved);
}
