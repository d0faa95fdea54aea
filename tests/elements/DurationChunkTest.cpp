/*
 * Checks the arithmetic of note lengths on rests: how duration code, dots, tuplets, tremolo and
 * grace status turn into an integer time, and into divisions of a quarter for a coarser grid.
 * Rests serve as the concrete elements, with a small subclass that switches grace and tremolo on
 * by flag. Further tests cover the links between tuplets and elements, which either side may break
 * by being destroyed first, and the limits on dots, duration codes and tuplet counts.
 */
#include "elements/DurationChunk.h"
#include "elements/RestChunk.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A rest that can stand for the kinds that are grace notes or in two-note tremolos.
class CTestElement : public CRestChunk
{
public:
    using CRestChunk::CRestChunk;
    bool IsGrace() const override { return m_grace; }
    bool IsInTwoNoteTremolo() const override { return m_tremolo; }
    // Setting a flag on a finished element changes its next GetLength, so one element can be
    // measured both as a normal and as a grace note.
    bool m_grace = false;
    bool m_tremolo = false;
};

struct LengthCase
{
    const char* what;
    int code;
    int dots;
    std::vector<std::pair<int, int>> tuplets; // actual, normal
    bool grace;
    bool tremolo;
    // Expected time in units where a quarter is 43008; fractions are cut off, not rounded.
    std::int32_t length;
};

TEST(CDurationChunk, LengthsFollowCodeDotsTupletsTremoloAndGrace)
{
    // Each code halves the one before, and each dot adds half of the previous addition: a
    // double-dotted quarter is 43008 + 21504 + 10752 = 75264. Tuplets multiply by normal/actual,
    // so two nested triplets give 21504 * 4 / 9 = 9557.33, stored as 9557, and the quintuplet
    // sixteenth 8601.6 becomes 8601. A grace note takes a third, a two-note tremolo half.
    const LengthCase cases[] = {
        {"breve", 1, 0, {}, false, false, 344064},
        {"whole", 2, 0, {}, false, false, 172032},
        {"half", 3, 0, {}, false, false, 86016},
        {"quarter", 4, 0, {}, false, false, 43008},
        {"eighth", 5, 0, {}, false, false, 21504},
        {"sixteenth", 6, 0, {}, false, false, 10752},
        {"thirty-second", 7, 0, {}, false, false, 5376},
        {"sixty-fourth", 8, 0, {}, false, false, 2688},
        {"hundred-twenty-eighth", 9, 0, {}, false, false, 1344},
        {"dotted half", 3, 1, {}, false, false, 129024},
        {"double-dotted quarter", 4, 2, {}, false, false, 75264},
        {"quarter with six dots", 4, 6, {}, false, false, 85344},
        {"eighth triplet", 5, 0, {{3, 2}}, false, false, 14336},
        {"eighth in two nested triplets", 5, 0, {{3, 2}, {3, 2}}, false, false, 9557},
        {"quintuplet sixteenth", 6, 0, {{5, 4}}, false, false, 8601},
        {"grace eighth", 5, 0, {}, true, false, 7168},
        {"half in a two-note tremolo", 3, 0, {}, false, true, 43008},
    };
    for (const LengthCase& c : cases) {
        CTestElement element(1, c.code, c.dots);
        element.m_grace = c.grace;
        element.m_tremolo = c.tremolo;
        // Declared after the element, so the tuplets are destroyed first and must detach
        // themselves from it.
        std::vector<std::unique_ptr<CTupletChunkData>> tuplets;
        for (auto [actual, normal] : c.tuplets) {
            tuplets.push_back(std::make_unique<CTupletChunkData>());
            ASSERT_TRUE(tuplets.back()->SetCounts(actual, normal));
            element.AddTuplet(tuplets.back().get());
        }
        EXPECT_EQ(element.GetLength(true), c.length) << c.what;
        // Without a column or a correction of its own, the element sounds for its full raw length.
        EXPECT_EQ(element.GetLength(false), c.length) << c.what << " (no corrections)";
        // DottedDurationToTime knows only code and dots, so rows with any other influence are left
        // out.
        if (c.tuplets.empty() && !c.grace && !c.tremolo) {
            EXPECT_EQ(CDurationChunk::DottedDurationToTime(c.code, c.dots), c.length) << c.what;
        }
    }
}

TEST(CDurationChunk, CorrectionsShortenTheSoundingLengthButNotTheRawOneNorAGraceNote)
{
    CVerticalEventChunk event(1);
    auto* element = new CTestElement(2, 4, 0);
    ASSERT_TRUE(element->SetVerticalEvent(&event));
    event.SetTimeCorrection(7168);
    element->SetTimeCorrection(100);
    EXPECT_EQ(element->GetLength(true), 43008);
    // The column's correction and the element's own add up: 43008 - 7168 - 100 = 35740.
    EXPECT_EQ(element->GetLength(false), 43008 - 7168 - 100);
    element->m_grace = true;
    // A grace note is a third of the raw length, 14336, with neither correction taken off.
    EXPECT_EQ(element->GetLength(false), 43008 / 3);
}

TEST(CDurationChunk, TupletCountsBelowOneAreRefusedAndTupletsForgetTheirElements)
{
    CTupletChunkData tuplet;
    EXPECT_FALSE(tuplet.SetCounts(0, 2));
    EXPECT_FALSE(tuplet.SetCounts(3, 0));
    EXPECT_FALSE(tuplet.SetCounts(-3, 2));
    // Refused counts change nothing, so the 3:2 of a new tuplet remains.
    EXPECT_EQ(tuplet.GetActual(), 3);
    EXPECT_EQ(tuplet.GetNormal(), 2);
    {
        CRestChunk rest(1, 5, 0);
        rest.AddTuplet(&tuplet);
        // Adding the same tuplet twice leaves a single link on both sides.
        rest.AddTuplet(&tuplet);
        EXPECT_EQ(rest.GetTuplets().size(), 1u);
        EXPECT_EQ(tuplet.GetElements().size(), 1u);
    }
    EXPECT_TRUE(tuplet.GetElements().empty());
    // Extreme counts: lengths and division counts saturate instead of overflowing.
    std::vector<std::unique_ptr<CTupletChunkData>> extreme;
    CRestChunk breve(3, 1, 6);
    for (int i = 0; i < 6; ++i) {
        extreme.push_back(std::make_unique<CTupletChunkData>());
        // The counts alternate between 65535:1 and 1:65535, so actual and normal each multiply up
        // to 65535 cubed, far beyond 32 bits.
        ASSERT_TRUE(extreme.back()->SetCounts(i % 2 ? 1 : 0xFFFF, i % 2 ? 0xFFFF : 1));
        breve.AddTuplet(extreme.back().get());
    }
    EXPECT_GT(breve.GetLength(true), 0);
    EXPECT_GT(breve.GetRequiredDivisions(), 0);
    std::int64_t actual = 0, normal = 0;
    ASSERT_TRUE(breve.GetTupletRatio(actual, normal));
    EXPECT_GT(actual, 0);
    // 65535 was accepted above, so 65536 is the first count too large.
    EXPECT_FALSE(tuplet.SetCounts(0x10000, 2));

    auto* second = new CTupletChunkData;
    CRestChunk rest(2, 5, 0);
    rest.AddTuplet(second);
    delete second;
    EXPECT_EQ(rest.GetTupletByIndex(0), nullptr);
}

TEST(CDurationChunk, DivisionsOfAQuarterCoverDotsAndTuplets)
{
    CTupletChunkData triplet;
    CRestChunk eighth(1, 5, 0);
    eighth.AddTuplet(&triplet);
    // The eighth needs 2 divisions per quarter and the triplet multiplies that by 3; the note then
    // fills 6 / 2 * 2 / 3 = 2 of them.
    EXPECT_EQ(eighth.GetRequiredDivisions(), 6);
    EXPECT_EQ(eighth.GetLengthInDivisions(6), 2);
    std::int64_t actual = 0, normal = 0;
    ASSERT_TRUE(eighth.GetTupletRatio(actual, normal));
    EXPECT_EQ(actual, 3);
    EXPECT_EQ(normal, 2);

    CRestChunk dottedHalf(2, 3, 1);
    EXPECT_EQ(dottedHalf.GetRequiredDivisions(), 2);
    EXPECT_EQ(dottedHalf.GetLengthInDivisions(2), 6);
    EXPECT_FALSE(dottedHalf.GetTupletRatio(actual, normal));
    CRestChunk doubleDotted128th(3, 9, 2);
    // A 128th is 1/32 of a quarter and two dots multiply the divisions by 4, giving 128; the note
    // fills 4 + 2 + 1 = 7.
    EXPECT_EQ(doubleDotted128th.GetRequiredDivisions(), 128);
    EXPECT_EQ(doubleDotted128th.GetLengthInDivisions(128), 7);
}

TEST(CDurationChunk, ParametersAreClampedAndVoiceNumbersFollowTheSlot)
{
    CUndoTransaction direct(nullptr, nullptr, nullptr);
    CRestChunk rest(1, 4, 0);
    const struct
    {
        int start;
        int count;
        bool relative;
        int dots;
    } dots[] = {{5, 3, true, 6}, {1, -4, true, 0}, {2, 1, true, 3}, {4, 9, false, 6}, {4, -1, false, 0}};
    for (const auto& c : dots) {
        rest.SetDots(c.start);
        rest.ChangeDots(&direct, c.count, c.relative);
        EXPECT_EQ(rest.GetDots(), c.dots) << c.start << " " << c.count;
    }
    // Codes outside 1 to 9 are ignored rather than clamped: the quarter stays 4.
    rest.ChangeDurationCode(&direct, 0);
    rest.ChangeDurationCode(&direct, 10);
    EXPECT_EQ(rest.GetDurationCode(), 4);
    rest.ChangeDurationCode(&direct, 9);
    EXPECT_EQ(rest.GetParam(CDurationChunk::kParamDurationCode), 9);
    EXPECT_EQ(rest.GetParam(99), 0);

    rest.SetVoiceSlot(2);
    EXPECT_EQ(rest.GetVoiceNumber(), 3);
    // Returning to slot 0 does not bring the number back to 1; the 3 gained from slot 2 stays.
    rest.SetVoiceSlot(0);
    EXPECT_EQ(rest.GetVoiceNumber(), 3);
}

} // namespace
