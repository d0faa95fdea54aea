// The arpeggio stroke list and the fuzzy rule score.
#include "recognition/symbols/ArpeggioList.h"
#include "elements/ArpeggioChunk.h"
#include "elements/VerticalEventChunk.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/FuzzyScore.h"
#include "recognition/symbols/PageLocalizer.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

// Checks the weighted rule score, the narrowing of rectangles to 16 bits, and the list that
// gathers arpeggio strokes and offers them to chords. The list tests add strokes in a fixed order,
// since a later stroke may extend an earlier entry instead of making a new one, and the checks
// that follow rely on the joined extent. The last test runs whole engraved pages and looks at the
// arpeggios on the finished chords.
TEST(FuzzyRuleScore, TrapezoidMembershipsAndTheWeightedMean)
{
    struct Case
    {
        double value, score;
    };
    for (const Case c :
         {Case{5, 1.0}, Case{2, 0.5}, Case{8, 0.5}, Case{11, 0.0}, Case{-1, 0.0}, Case{4, 1.0}}) {
        // The fields are weight, outer limits 0 and 10, shoulders 4 and 6, value and membership.
        // Value 2 lies half-way up the left slope, 2/4 = 0.5, and 8 half-way down the right one,
        // (10 - 8)/4 = 0.5. The empty last entry receives the result, so the count passed is one
        // more than the number of rules.
        TFuzzyRule rules[2] = {{2, 0, 10, 4, 6, c.value, 0}, {}};
        EXPECT_DOUBLE_EQ(FuzzyRuleScore(rules, 2), c.score) << c.value;
        EXPECT_DOUBLE_EQ(rules[1].value, c.score);
        EXPECT_DOUBLE_EQ(rules[1].membership, c.score);
        EXPECT_DOUBLE_EQ(rules[0].membership, c.score);
    }
    // Weighted mean of two rules; a vertical edge scores 0.5.
    TFuzzyRule two[3] = {{3, 0, 10, 4, 6, 5, 0}, {1, 0, 10, 0, 6, 8, 0}, {}};
    EXPECT_DOUBLE_EQ(FuzzyRuleScore(two, 3), (3 * 1.0 + 1 * 0.5) / 4);
    // The left limit and shoulder are both 0, so the slope has no width. A value right there must
    // score 1 and not divide by zero.
    TFuzzyRule edge[2] = {{1, 0, 10, 0, 6, 0, 0}, {}};
    EXPECT_DOUBLE_EQ(FuzzyRuleScore(edge, 2), 1.0) << "on the shoulder";
    // The weights add up to 0, so the mean has no divisor and the score is defined as 0.
    TFuzzyRule none[3] = {{0, 0, 10, 4, 6, 5, 0}, {0, 0, 10, 4, 6, 5, 0}, {}};
    EXPECT_DOUBLE_EQ(FuzzyRuleScore(none, 3), 0.0) << "all weights 0";
    EXPECT_DOUBLE_EQ(FuzzyRuleScore(nullptr, 0), 0.0);

    TRect16 r;
    // Only the low 16 bits survive: 70000 becomes 4464 and 65535 becomes -1, without clamping to
    // the 16-bit range.
    Rect32To16(r, {70000, -3, 65535, 12});
    EXPECT_EQ(r.left, 70000 - 65536);
    EXPECT_EQ(r.top, -3);
    EXPECT_EQ(r.right, -1);
    EXPECT_EQ(r.bottom, 12);
}

namespace {

// Two staves: lines 100..140 and 220..260 (distance 10), stores for both.
struct TwoStaves
{
    CPageRecognizer recognizer;
    // Built from the recognizer, so it is declared after it and destroyed before it.
    std::unique_ptr<CPageLocalizer> localizer;
    TwoStaves()
    {
        vl::test::DrawnPage page(600, 400);
        vl::test::prepare(recognizer, page, 300);
        // The staves are entered before the localizer is built from the recognizer.
        TStaveBlock& block = *recognizer.GetStaveBlock();
        block.count = 2;
        block.records[0] = vl::test::staveFromRows(std::vector<int>{100, 110, 120, 130, 140}, 20, 580);
        block.records[1] = vl::test::staveFromRows(std::vector<int>{220, 230, 240, 250, 260}, 20, 580);
        localizer = std::make_unique<CPageLocalizer>(recognizer);
        localizer->GetStemStore(0);
        localizer->GetStemStore(1);
    }
};

} // namespace

TEST(TArpeggioList, StrokesJoinAcrossStavesAndMeetChords)
{
    TwoStaves f;
    TArpeggioList list(f.localizer.get());
    // The first stroke spans the upper stave exactly. The next ends 2 rows above it and the third
    // starts 4 rows below it, both within the join distance of 8.
    EXPECT_TRUE(list.AddStroke(200, 100, 204, 140, 0));
    EXPECT_DOUBLE_EQ(list.JoinDistance(), 8.0);
    // Just above the first: joined, the top moves up.
    EXPECT_TRUE(list.AddStroke(201, 40, 205, 98, 0));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Stroke(0).top, 40);
    EXPECT_EQ(list.Stroke(0).bottom, 140);
    // Continued downwards into the stave below.
    EXPECT_TRUE(list.AddStroke(200, 144, 204, 230, 0));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Stroke(0).bottom, 230);
    EXPECT_EQ(list.UpperStave(0), 0);
    EXPECT_EQ(list.LowerStave(0), 1) << "reaches below the top line of stave 1";

    // Offered to chords of both staves.
    TRect32 stroke;
    int index = -1;
    // The first argument is the chord's stave, the second its rectangle. On success the stroke's
    // joined rectangle and its index in the list are handed back.
    EXPECT_TRUE(list.FindForEvent(0, {210, 110, 230, 130}, stroke, index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(stroke.top, 40);
    EXPECT_TRUE(list.FindForEvent(1, {210, 220, 230, 235}, stroke, index));
    EXPECT_FALSE(list.FindForEvent(1, {260, 220, 280, 235}, stroke, index)) << "too far right";
    EXPECT_FALSE(list.FindForEvent(0, {210, 300, 230, 320}, stroke, index)) << "below the stroke";
    EXPECT_FALSE(list.FindForEvent(0, {195, 110, 204, 130}, stroke, index)) << "not right of the stroke";

    // A stroke at another x is a new entry; a second stave's stroke does not reach stave 0.
    EXPECT_TRUE(list.AddStroke(400, 225, 404, 255, 1));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.UpperStave(1), 1);
    EXPECT_EQ(list.LowerStave(1), 1) << "no store below the last stave";

    list.Reset();
    EXPECT_EQ(list.Count(), 0);
    // Neighbours in turn lie at rows 100 to 140 and 300 to 340, and strokes at the same height are
    // 10 columns apart. None of them joins another, so the list really fills up.
    for (int i = 0; i < kMaxArpeggioStrokes; ++i)
        ASSERT_TRUE(list.AddStroke(10 + 5 * i, i % 2 ? 100 : 300, 12 + 5 * i, i % 2 ? 140 : 340, 0));
    // This one stands far right of the last stroke, at 505, so it can't be taken by joining and
    // needs a free entry.
    EXPECT_FALSE(list.AddStroke(590, 10, 592, 20, 0)) << "the 101st stroke";
    EXPECT_EQ(list.Count(), kMaxArpeggioStrokes);
}

// A piano page whose arpeggios run through both staves, and the same chords without them.
TEST(TArpeggioList, EngravedArpeggiosBelongToTheChordsTheyStandBefore)
{
    // The page without arpeggios guards against false finds: the chords are the same, and both
    // counts must be 0.
    struct Case
    {
        const char* page;
        int perStave;
    };
    for (const Case c : {Case{"arpeggios.tif", 4}, Case{"plain-chords.tif", 0}}) {
        CRecogPageResult result{nullptr, 0};
        ASSERT_TRUE(vl::test::recognizeEngravedPage(c.page, result)) << c.page;
        std::vector<int> arpeggios, joined;
        for (int s = 0; s < 2; ++s) {
            arpeggios.push_back(0);
            joined.push_back(0);
            for (const CVerticalEventChunk* event : vl::test::staffEvents(result, s))
                if (const CArpeggioChunk* arpeggio = event->GetArpeggio()) {
                    ++arpeggios.back();
                    // A link in one direction is counted per stave: down from the upper stave, up
                    // from the lower. Equal counts in both show that the partners are set on both
                    // sides.
                    joined.back() +=
                        (s == 0 ? arpeggio->GetLowerPartner() : arpeggio->GetUpperPartner()) != nullptr;
                }
        }
        EXPECT_EQ(arpeggios, (std::vector<int>{c.perStave, c.perStave})) << c.page;
        // One stroke through both staves: the lower stave's arpeggio continues the upper one's.
        EXPECT_EQ(joined, (std::vector<int>{c.perStave, c.perStave})) << c.page;
    }
}
