// The dynamics and pedal matchers as managers: the distance to a mark's reference features and its limit,
// the dynamics levels of the marks' names, the claim of a rectangle by any mark, and marks dropped from
// inside recognized words by the words' length.
#include "recognition/symbols/SymbolMatchers.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/text/TextRecognizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(SymbolMatchers, DistanceToTheReference)
{
    struct Case
    {
        EMark mark;
        int offset; // added to feature 37
        int distance;
    } cases[] = {
        {EMark::PP, 0, 0},     {EMark::PP, 60, 60},  {EMark::PP, 61, -1},
        {EMark::PP, -60, 60},  {EMark::SFZ, 20, 20}, {EMark::SFZ, 21, -1},
        {EMark::Star, 35, 35}, {EMark::PPP, 0, -1},  {EMark::FF, 0, -1},
    };
    for (const Case& c : cases) {
        const TMarkReference& r = MarkReference(c.mark);
        TBlobFeatures f;
        for (int k = 0; k < 6; ++k)
            f.f[std::size_t(37 + k)] = r.values[k];
        f.f[37] += c.offset;
        EXPECT_EQ(CSymbol(c.mark).Distance(f), c.distance) << int(c.mark) << " " << c.offset;
    }
    // A distance of 5.9 is truncated.
    TBlobFeatures f;
    const TMarkReference& p = MarkReference(EMark::P);
    for (int k = 0; k < 6; ++k)
        f.f[std::size_t(37 + k)] = p.values[k];
    f.f[37] += 4;
    f.f[38] += 4;
    f.f[39] += 1;
    EXPECT_EQ(CSymbol(EMark::P).Distance(f), int(std::sqrt(33.0)));
}

TEST(SymbolMatchers, LevelsOfTheMarksNames)
{
    EXPECT_EQ(CDynamicSymbol::LevelOf(MarkReference(EMark::PP).stringId), 4);
    EXPECT_EQ(CDynamicSymbol::LevelOf(MarkReference(EMark::FP).stringId), 15);
    EXPECT_EQ(CDynamicSymbol::LevelOf(MarkReference(EMark::FF).stringId), 9);
    EXPECT_EQ(CDynamicSymbol::LevelOf(MarkReference(EMark::SF).stringId), 5);
    EXPECT_EQ(CDynamicSymbol::LevelOf(0), 5);
    EXPECT_EQ(CDynamicSymbol::LevelOf(16515), 10);
}

TEST(SymbolMatchers, ClaimsAndMarksInsideWords)
{
    CPageRecognizer recognizer;
    CPageLocalizer localizer(recognizer);
    localizer.MarkMatcher(EMark::PPP).Add(0, TRect32{100, 100, 140, 120});
    localizer.MarkMatcher(EMark::PP).Add(0, TRect32{105, 100, 130, 120});
    localizer.MarkMatcher(EMark::PP).Add(0, TRect32{110, 100, 135, 120});
    localizer.MarkMatcher(EMark::MF).Add(0, TRect32{100, 100, 130, 120});
    localizer.MarkMatcher(EMark::FP).Add(1, TRect32{300, 300, 330, 320});
    localizer.MarkMatcher(EMark::P).Add(1, TRect32{500, 300, 510, 320});
    localizer.MarkMatcher(EMark::Ped).Add(1, TRect32{600, 300, 640, 330});
    localizer.MarkMatcher(EMark::MP).Add(1, TRect32{700, 300, 760, 330});
    localizer.MarkMatcher(EMark::MF).Add(1, TRect32{800, 300, 860, 330});

    // Pedals are asked first; the query becomes the claiming mark's rectangle.
    TRect32 q{630, 330, 700, 400};
    EXPECT_TRUE(localizer.IsClaimedByMarks(q));
    EXPECT_EQ(q.left, 600);
    q = TRect32{320, 310, 325, 315};
    EXPECT_TRUE(localizer.IsClaimedByMarks(q));
    EXPECT_EQ(q.left, 300);
    q = TRect32{0, 0, 10, 10};
    EXPECT_FALSE(localizer.IsClaimedByMarks(q));

    auto word = [](RECT rect, const char* text) {
        CGlyphRecord w;
        w.rect = rect;
        w.text = text;
        return w;
    };
    std::vector<CTextLine> lines{
        {{word(RECT{95, 95, 145, 125}, "süß"), // three letters (five bytes): pp (one of two) and mf, not ppp
          word(RECT{495, 295, 515, 325}, "p")}, // one letter: nothing
         RECT{95, 95, 145, 125}},
        {{word(RECT{290, 290, 340, 330}, "fpp")}, RECT{290, 290, 340, 330}},
        // A mark's own letters read as text: the word is no larger than the mark (2 pixels spare), so the
        // mark stays; one pixel more and it is a word around the mark.
        {{word(RECT{698, 302, 762, 330}, "htp"), word(RECT{800, 297, 860, 330}, "Btf")},
         RECT{698, 297, 860, 330}},
    };
    localizer.DropMarksInsideWords(lines);
    EXPECT_EQ(localizer.MarkMatcher(EMark::PPP).Count(), 1);
    EXPECT_EQ(localizer.MarkMatcher(EMark::PP).Count(), 1);
    EXPECT_EQ(localizer.MarkMatcher(EMark::MF).Count(), 0);
    EXPECT_EQ(localizer.MarkMatcher(EMark::P).Count(), 1);
    EXPECT_EQ(localizer.MarkMatcher(EMark::FP).Count(), 0);
    EXPECT_EQ(localizer.MarkMatcher(EMark::Ped).Count(), 1);
    EXPECT_EQ(localizer.MarkMatcher(EMark::MP).Count(), 1);

    localizer.ResetPage();
    EXPECT_EQ(localizer.MarkMatcher(EMark::PPP).Count(), 0);
    EXPECT_EQ(localizer.MarkMatcher(EMark::Ped).Count(), 0);
}
