#include "ChordFixture.h"

#include "elements/RestChunk.h"
#include "elements/VeCollisionLayout.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using vl::test::ChordFixture;

// Steps of a treble staff.
constexpr std::uint32_t kE4 = 0x88000; // bottom line
constexpr std::uint32_t kB4 = 0x88004; // middle line
constexpr std::uint32_t kC5 = 0x88005;

struct AccidentalCase
{
    const char* name;
    std::uint32_t lower;
    std::uint32_t upper;
    std::int32_t lowerOffset;
    std::int32_t upperOffset;
};

// One stem up: the upper accidental stands next to the chord; the lower one joins its column only when
// its top clears the upper one's bottom.
TEST(CVeCollisionLayout, StacksAccidentalsInColumns)
{
    const AccidentalCase cases[] = {
        // A second: the upper head is pushed right of the stem; its sharp still reaches down to the lower
        // head, and the lower sharp goes one sharp's width further left.
        {"second", kB4, kC5, -5, -1},
        // A fifth: the sharps' extents overlap, two columns.
        {"fifth", kE4, kB4, -5, -1},
        // A sixth: the lower sharp's top is below the upper one's bottom, one column.
        {"sixth", kE4, kC5, -1, -1},
    };
    for (const AccidentalCase& c : cases) {
        ChordFixture fixture;
        CStemChunk* stem = fixture.addStem(fixture.addEvent(100));
        CNoteChunk* lower = fixture.addHead(stem, c.lower, vl::kSharp);
        CNoteChunk* upper = fixture.addHead(stem, c.upper, vl::kSharp);
        EXPECT_EQ(lower->GetAccidentalOffset(), c.lowerOffset) << c.name;
        EXPECT_EQ(upper->GetAccidentalOffset(), c.upperOffset) << c.name;
        EXPECT_EQ(stem->GetAccidentalSpace(), 4 - c.lowerOffset) << c.name;
    }
}

TEST(CVeCollisionLayout, FlatColumnFollowsItsOwnExtents)
{
    // A flat reaches four steps up but two down: below a natural on C5 it needs its own column on F4 and
    // joins the natural's column a seventh lower, on D4.
    for (const std::uint32_t flatStep : {kE4 + 1, kE4 - 1}) {
        ChordFixture fixture;
        CStemChunk* stem = fixture.addStem(fixture.addEvent(100));
        CNoteChunk* flat = fixture.addHead(stem, flatStep, vl::kFlat);
        CNoteChunk* natural = fixture.addHead(stem, kC5, vl::kNatural);
        EXPECT_EQ(natural->GetAccidentalOffset(), -1);
        EXPECT_EQ(flat->GetAccidentalOffset(), flatStep == kE4 + 1 ? -4 : -1) << flatStep;
    }
}

TEST(CVeCollisionLayout, UnisonHeadIsSharedOrSetBeside)
{
    // Voice 1 points down, voice 2 up, both on the middle line: a head that can be shared moves the second
    // stem one unit; one that cannot (a half note against a quarter) a whole head width.
    for (const std::int32_t secondCode : {4, 3}) {
        ChordFixture fixture;
        CVerticalEventChunk* event = fixture.addEvent(100);
        CStemChunk* down = fixture.addStem(event);
        fixture.addHead(down, kB4);
        down->SetStemLength(-CStemChunk::kDefaultLength);
        CStemChunk* up = fixture.addStem(event, secondCode);
        fixture.addHead(up, kB4);
        EXPECT_EQ(down->GetHorizontalShift(), 0);
        EXPECT_EQ(up->GetHorizontalShift(), secondCode == 4 ? 1 : 4) << secondCode;
    }
}

TEST(CVeCollisionLayout, RestGoesRightOfWhatHoldsItsSteps)
{
    ChordFixture fixture;
    CVerticalEventChunk* event = fixture.addEvent(100);
    CStemChunk* first = fixture.addStem(event);
    fixture.addHead(first, kB4);
    CRestChunk* rest = new CRestChunk(fixture.nextId++, 4, 0);
    ASSERT_TRUE(rest->SetVerticalEvent(event));
    CStemChunk* third = fixture.addStem(event);
    fixture.addHead(third, kB4 + 2);
    third->SetStemLength(-CStemChunk::kDefaultLength);
    // The first stem ends at 5 (head 4, stem line 1); the rest (4 wide) starts there; the third voice, a
    // stem down whose stem crosses the rest, starts after it.
    EXPECT_EQ(first->GetHorizontalShift(), 0);
    EXPECT_EQ(rest->GetHorizontalShift(), 5);
    EXPECT_EQ(third->GetHorizontalShift(), 9);

    // Moving the rest far below the voices arranges the column again.
    rest->SetBasePitch(kE4 - 12);
    EXPECT_EQ(rest->GetHorizontalShift(), 0);
    EXPECT_EQ(third->GetHorizontalShift(), 5);
}

TEST(CVeCollisionLayout, FlagBlocksItsStepsForLaterVoices)
{
    // A rest beside the upper part of a stem up: a quarter's stem line ends at 5, an eighth's flag at 10.
    for (const std::int32_t code : {4, 5}) {
        ChordFixture fixture;
        CVerticalEventChunk* event = fixture.addEvent(100);
        CStemChunk* stem = fixture.addStem(event, code);
        fixture.addHead(stem, kE4);
        CRestChunk* rest = new CRestChunk(fixture.nextId++, 4, 0);
        ASSERT_TRUE(rest->SetVerticalEvent(event));
        EXPECT_EQ(rest->GetHorizontalShift(), code == 4 ? 5 : 10) << code;
    }
}

// A voice alone in its column stands at no shift, whatever shift it held, its flag and its sharp
// included; the sharp still goes left of its head.
TEST(CVeCollisionLayout, ALoneVoiceStandsUnshifted)
{
    ChordFixture fixture;
    CVerticalEventChunk* event = fixture.addEvent(100);
    CStemChunk* stem = fixture.addStem(event, 5);
    CNoteChunk* head = fixture.addHead(stem, kB4, vl::kSharp);
    stem->SetHorizontalShift(6);
    CVeCollisionLayout(*event).Run();
    EXPECT_EQ(stem->GetHorizontalShift(), 0);
    EXPECT_EQ(head->GetAccidentalOffset(), -1);

    CVerticalEventChunk* restColumn = fixture.addEvent(200);
    CRestChunk* rest = new CRestChunk(fixture.nextId++, 4, 0);
    ASSERT_TRUE(rest->SetVerticalEvent(restColumn));
    rest->SetHorizontalShift(6);
    CVeCollisionLayout(*restColumn).Run();
    EXPECT_EQ(rest->GetHorizontalShift(), 0);
}

TEST(CVeCollisionLayout, StemWithoutHeadsStopsThePassAfterTheReset)
{
    ChordFixture fixture;
    CVerticalEventChunk* event = fixture.addEvent(100);
    CRestChunk* rest = new CRestChunk(fixture.nextId++, 4, 0);
    ASSERT_TRUE(rest->SetVerticalEvent(event));
    rest->SetHorizontalShift(7);
    CStemChunk* stem = fixture.addStem(event);
    EXPECT_FALSE(stem->HasHeads());
    EXPECT_EQ(rest->GetHorizontalShift(), 0);
    // A head far outside the grid's reach (another staff) is left alone, not placed.
    CNoteChunk* far = fixture.addHead(stem, vl::kNoteStaffAbove | 0x8004, vl::kSharp);
    far->SetAccidentalOffset(3);
    CVeCollisionLayout(*event).Run();
    EXPECT_EQ(far->GetAccidentalOffset(), 3);
}

} // namespace
