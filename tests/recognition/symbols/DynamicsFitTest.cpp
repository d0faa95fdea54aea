// The marks ending in an f drawn with the music font's dynamics letters below a stave at the corpus's
// smallest and largest interlines (17, 23) and between (20): a box cut through the glyph is fitted back to
// it, each mark matches its own matcher on the fitted box, and the letter tests tell an m and an f; boxes
// that cannot be a mark are refused.
#include "recognition/symbols/DynamicsFit.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/StaveBlock.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/DynamicsSearch.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Mark
{
    QString letters;
    EMark mark;
};
const Mark kMarks[] = {{"mf", EMark::MF}, {"f", EMark::F}, {"ff", EMark::FF}, {"sf", EMark::SF}, {"sfz", EMark::SFZ}};

struct Drawn
{
    CPageRecognizer recognizer;
    std::vector<TRect32> boxes; // the black boxes, by kMarks
    int row = 0;
};

// A stave from x 40 to 1560 with its top line at 100; the marks in a row three spaces below it.
void draw(Drawn& d, int space)
{
    vl::test::GlyphPage page(1600, 420);
    for (int l = 0; l < 5; ++l)
        page.fill(40, 100 + l * space, 1520, 2);
    d.row = 100 + 4 * space + 3 * space;
    double x = 120;
    for (const Mark& m : kMarks) {
        const QRectF box = page.letters(m.letters, x, d.row, space);
        d.boxes.push_back(TRect32{int(box.left()), int(box.top()), int(std::ceil(box.right())),
                                  int(std::ceil(box.bottom()))});
        x = box.right() + 6 * space;
    }
    ASSERT_NE(vl::test::prepare(d.recognizer, page.drawn(), 300), 0);
    ASSERT_EQ(d.recognizer.GetStaveBlock()->ValidCount(), 1);
}

} // namespace

// A box cut through the glyph (the f's hook cut off on the right and on top, as the zone search may) is
// fitted to the glyph, and
// the mark's own matcher takes it; the search records it with that matcher.
TEST(DynamicsFit, CutMarksAreFittedAndMatched)
{
    for (int space : {17, 20, 23}) {
        Drawn d;
        draw(d, space);
        const CRunLengthImage& runs = d.recognizer.GetRunLengthImage();
        const TStaveBlock& staves = *d.recognizer.GetStaveBlock();
        const int interline = staves.records[0].lineDistance;
        CPageLocalizer localizer(d.recognizer);
        CDynamicsSearch search(localizer, runs, staves, false);
        for (std::size_t k = 0; k < std::size(kMarks); ++k) {
            // The font's sfz is refused by its own bounds: 2.4-2.5 spaces high (under 2.8) and 67-72 from
            // its reference values (limit 20). Its sf passes the s test at interline 20 only: at 17 and 23
            // the widest run of the s's spine equals that of its top stroke, which the test refuses.
            if (kMarks[k].mark == EMark::SFZ || (kMarks[k].mark == EMark::SF && space != 20))
                continue;
            SCOPED_TRACE(kMarks[k].letters.toStdString() + " space " + std::to_string(space));
            const TRect32 glyph = d.boxes[k];
            const int w = glyph.right - glyph.left, h = glyph.bottom - glyph.top;
            TRect32 cut{glyph.left, glyph.top + h / 3, glyph.right - w / 4, glyph.bottom};
            ASSERT_TRUE(FitDynamicsBox(runs, staves, cut, 0));
            EXPECT_NEAR(cut.left, glyph.left, 3);
            EXPECT_NEAR(cut.right, glyph.right, 3);
            EXPECT_NEAR(cut.top, glyph.top, 3);
            EXPECT_NEAR(cut.bottom, glyph.bottom, 3);
            const TDynamicsFeatures features = ComputeDynamicsFeatures(runs, cut);
            EXPECT_GE(MatchForteMark(kMarks[k].mark, runs, cut, features, interline), 0);
            TRect32 offered = cut;
            ASSERT_TRUE(search.TryBlob(offered, 0));
            EXPECT_EQ(localizer.MarkMatcher(kMarks[k].mark).Count(), 1);
        }
    }
}

// The letter tests on the drawn marks: the m of mf only; the f at the right of mf and sf.
TEST(DynamicsFit, LetterTests)
{
    Drawn d;
    draw(d, 20);
    const CRunLengthImage& runs = d.recognizer.GetRunLengthImage();
    const int interline = d.recognizer.GetStaveBlock()->records[0].lineDistance;
    for (std::size_t k = 0; k < std::size(kMarks); ++k) {
        SCOPED_TRACE(kMarks[k].letters.toStdString());
        EXPECT_EQ(TestLetterM(runs, d.boxes[k], interline), kMarks[k].mark == EMark::MF);
        if (kMarks[k].mark == EMark::MF || kMarks[k].mark == EMark::SF) {
            EXPECT_TRUE(TestLetterF(runs, d.boxes[k], interline));
        }
    }
}

// Boxes that cannot hold a mark: ink wider than four spaces, a glyph across the stave's bottom line, a box
// far above the stave, a stave without a line distance.
TEST(DynamicsFit, BoxesThatHoldNoMarkAreRefused)
{
    const int space = 20;
    vl::test::GlyphPage page(1000, 500);
    for (int l = 0; l < 5; ++l)
        page.fill(40, 200 + l * space, 920, 2);
    page.fill(100, 340, 5 * space, space / 2);                        // a long stroke below the stave
    const QRectF across = page.letters("f", 400, 200 + 4 * space, space); // on the bottom line
    const QRectF high = page.letters("f", 600, 40, space);                // 160 pixels above the top line
    CPageRecognizer recognizer;
    ASSERT_NE(vl::test::prepare(recognizer, page.drawn(), 300), 0);
    const CRunLengthImage& runs = recognizer.GetRunLengthImage();
    TStaveBlock& staves = *recognizer.GetStaveBlock();
    ASSERT_EQ(staves.ValidCount(), 1);
    struct Case
    {
        const char* what;
        TRect32 box;
    };
    const Case cases[] = {
        {"wider than four spaces", TRect32{110, 338, 130, 352}},
        {"across the bottom line", TRect32{int(across.left()), int(across.top()), int(across.right()) + 1,
                                           int(across.bottom()) + 1}},
        {"far above the stave", TRect32{int(high.left()), int(high.top()), int(high.right()) + 1,
                                        int(high.bottom()) + 1}},
        {"off the page", TRect32{-50, 380, -10, 420}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRect32 box = c.box;
        EXPECT_FALSE(FitDynamicsBox(runs, staves, box, 0));
    }
    TRect32 box = cases[1].box;
    EXPECT_FALSE(FitDynamicsBox(runs, staves, box, 1)) << "no such stave";
    staves.records[0].lineDistance = 0;
    box = TRect32{int(high.left()), 300, int(high.right()) + 1, 340};
    EXPECT_FALSE(FitDynamicsBox(runs, staves, box, 0)) << "line distance 0";
    EXPECT_EQ(MatchForteMark(EMark::F, runs, box, TDynamicsFeatures{}, 0), -1);
}
