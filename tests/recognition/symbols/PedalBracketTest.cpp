// The long pedal line below a stave, drawn: hooked and plain ends, a pedal change joined at its middle,
// boxes in the stave and degenerate staves.
#include "recognition/symbols/PedalBracket.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/StemStore.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

constexpr int kPedalBracketSpace = 20, kPedalBracketTop = 100,
              kLineY = kPedalBracketTop + 4 * kPedalBracketSpace + 60;

struct PedalPage : vl::test::GlyphPage
{
    std::vector<int> rows;
    PedalPage() : GlyphPage(600, 300)
    {
        for (int l = 0; l < 5; ++l) {
            rows.push_back(kPedalBracketTop + l * kPedalBracketSpace);
            fill(20, kPedalBracketTop + l * kPedalBracketSpace - 1, 560, 2);
        }
    }
    // A 2-pixel stroke between two points.
    void stroke(int x0, int y0, int x1, int y1)
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(x0, y0, x1, y1);
    }
    void line(int x0, int x1) { fill(x0, kLineY - 1, x1 - x0, 2); }
    void hook(int x) { fill(x, kLineY - 20, 2, 21); }
};

struct Result
{
    bool accepted = false;
    double combined = 0;
    int left = -1, right = -1, joins = 0;
    std::vector<int> junctions;
};

// The stave's recorded line thickness gives the thinness tolerance: 6 over 5 lines allows 3 pixels.
Result test(const PedalPage& page, TRect32 box, const std::vector<int>* rows = nullptr, int lineDistance = -1,
            int thickness = 6)
{
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page.drawn(), 300);
    TStaveRecord record = vl::test::staveFromRows(rows ? *rows : page.rows, 20, 580, thickness);
    if (lineDistance >= 0)
        record.lineDistance = lineDistance;
    TStaveContext context;
    context.stave = &record;
    context.page = &recognizer.GetPageInfo();
    Result r;
    {
        TPedalBracketTest scorer(recognizer.GetRunLengthImage(), context);
        r.combined = scorer.CombinedScore(box, true);
    }
    TPedalBracketTest bracket(recognizer.GetRunLengthImage(), context);
    r.accepted = bracket.TestBox(box);
    r.left = bracket.EndState(-1);
    r.right = bracket.EndState(1);
    r.joins = bracket.JoinCount();
    r.junctions = bracket.Junctions();
    return r;
}

const TRect32 kBox{100, kLineY - 1, 300, kLineY + 1};

} // namespace

TEST(TPedalBracketTest, HookedAndPlainEnds)
{
    PedalPage hooked;
    hooked.line(100, 300);
    hooked.hook(100);
    Result r = test(hooked, kBox);
    EXPECT_DOUBLE_EQ(r.combined, 1.0);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right, 1);
    EXPECT_EQ(r.joins, 0);

    PedalPage plain;
    plain.line(100, 300);
    r = test(plain, kBox);
    EXPECT_DOUBLE_EQ(r.combined, 1.0) << "a thin line 10 spaces long, both ends plain";
    EXPECT_FALSE(r.accepted) << "a bracket needs a hook or a joined continuation";
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right, 1);

    PedalPage both;
    both.line(100, 300);
    both.hook(100);
    both.hook(298);
    r = test(both, kBox);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right, 2);
}

TEST(TPedalBracketTest, PedalChangeJoinedAtItsMiddle)
{
    PedalPage page;
    page.hook(100);
    page.line(100, 205);
    page.stroke(204, kLineY, 210, kLineY - 16); // the change: steeply up to a point and down again
    page.stroke(210, kLineY - 16, 216, kLineY);
    page.line(215, 400);
    page.hook(398);
    const Result r = test(page, TRect32{100, kLineY - 1, 190, kLineY + 1});
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right, 2) << "the rise of the change";
    EXPECT_EQ(r.joins, 1);
    ASSERT_EQ(r.junctions.size(), 1u);
    EXPECT_NEAR(r.junctions[0], 210, 4);
}

TEST(TPedalBracketTest, BoxesInTheStaveAndDegenerateStaves)
{
    PedalPage page;
    page.line(100, 300);
    page.hook(100);
    page.fill(100, kPedalBracketTop + 2 * kPedalBracketSpace + 5, 200, 2); // a thin line inside the stave
    EXPECT_FALSE(test(page, TRect32{100, kPedalBracketTop + 2 * kPedalBracketSpace + 4, 300,
                                    kPedalBracketTop + 2 * kPedalBracketSpace + 7})
                     .accepted);
    EXPECT_FALSE(
        test(page, TRect32{100, kPedalBracketTop + 4 * kPedalBracketSpace - 5, 300, kLineY + 1}).accepted)
        << "a box whose top reaches into the stave";
    const std::vector<int> none;
    EXPECT_FALSE(test(page, kBox, &none).accepted) << "no lines";
    EXPECT_FALSE(test(page, kBox, nullptr, 0).accepted) << "line distance 0";
    EXPECT_FALSE(test(page, TRect32{700, kLineY - 1, 900, kLineY + 1}).accepted) << "off the page";
    EXPECT_FALSE(test(page, TRect32{100, 400, 300, 420}).accepted) << "below the page";
}

TEST(TPedalBracketTest, LineSteppingRowsOnATurnedScanIsWalkedToItsEnd)
{
    // A line of a turned scan, one row thick, stepping up a row at a time: where two steps overlap it is
    // three rows thick, more than the thin lines' 2 pixels, and rises like a hook. The continuation read
    // past such a rise ends short of it, and the walk stops there.
    PedalPage page;
    const int rows[][3] = {{-2, 100, 138}, {-2, 360, 411}, {-1, 28, 47}, {-1, 100, 229},
                           {-1, 230, 320}, {-1, 360, 488}, {0, 47, 134}, {0, 138, 258},
                           {0, 320, 394},  {0, 411, 488},  {1, 229, 258}};
    for (const auto& row : rows)
        page.fill(row[1], kLineY + row[0], row[2] - row[1], 1);
    const Result r = test(page, TRect32{100, kLineY - 1, 390, kLineY + 1}, nullptr, -1, 4);
    EXPECT_EQ(r.right, 2);
    EXPECT_EQ(r.joins, 1);
}
