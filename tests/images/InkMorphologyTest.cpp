#include "images/InkMorphology.h"
#include "images/ImageOps.h"
#include "tests/images/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using vl::test::bilevelFrom;
using vl::test::rowsOf;

// Pictures hold ink as set bits ('#'), as files do; the page holder's polarity is tried on inverted copies.
struct InkMorphologyCase
{
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

void expectForBothPolarities(const InkMorphologyCase& c, int (*operation)(RasterImage*, int))
{
    SCOPED_TRACE(c.name);
    vl::test::ImagePtr files = bilevelFrom(c.before);
    ASSERT_EQ(operation(files.get(), 1), 0);
    EXPECT_EQ(rowsOf(files.get()), c.after);
    vl::test::ImagePtr holder = bilevelFrom(c.before);
    InvertImage(holder.get());
    ASSERT_EQ(operation(holder.get(), 0), 0);
    InvertImage(holder.get());
    EXPECT_EQ(rowsOf(holder.get()), c.after);
}

TEST(InkMorphology, ErodingTakesOneLayerOffEveryEdge)
{
    const InkMorphologyCase cases[] = {
        {"a thick bar across a byte boundary grows thinner and shorter",
         {"...........", ".#########.", ".#########.", ".#########.", "..........."},
         {"...........", "...........", "..#######..", "...........", "..........."}},
        {"a lone pixel and a one-pixel line vanish",
         {"..........", ".#........", "..........", "..######..", ".........."},
         {"..........", "..........", "..........", "..........", ".........."}},
        {"ink at the page edge meets paper beyond it", {"###", "###", "###"}, {"...", ".#.", "..."}},
    };
    for (const InkMorphologyCase& c : cases)
        expectForBothPolarities(c, [](RasterImage* image, int ink) { return ErodeInk(image, ink, 1); });
}

TEST(InkMorphology, ErodingByTwoTakesTwoLayers)
{
    vl::test::ImagePtr bar = bilevelFrom(
        {"..........", ".########.", ".########.", ".########.", ".########.", ".########.", ".........."});
    ASSERT_EQ(ErodeInk(bar.get(), 1, 2), 0);
    EXPECT_EQ(rowsOf(bar.get()),
              (std::vector<std::string>{"..........", "..........", "..........", "...####...", "..........",
                                        "..........", ".........."}));
}

TEST(InkMorphology, MajorityRemovesLonePixelsAndKeepsStrokes)
{
    const InkMorphologyCase cases[] = {
        {"lone ink and a lone hole go, a two-pixel line stays",
         {"#.......#.", "..........", "....#.....", "..........", "##########", "####.#####", ".........."},
         {"..........", "..........", "..........", "..........", ".########.", ".########.", ".........."}},
    };
    for (const InkMorphologyCase& c : cases)
        expectForBothPolarities(c, SmoothInkByMajority);
}

// Kept from three and filled from seven of the nine: one-pixel lines and the holes in two-pixel lines
// stay, lone ink and pairs go, and a hole inside ink is filled.
TEST(InkMorphology, SparingSmoothingKeepsThinLines)
{
    const InkMorphologyCase cases[] = {
        {"lone ink and a pair go, a one-pixel line stays",
         {"#.......##", "..........", "##########", "..........", "....#.....", ".........."},
         {"..........", "..........", ".########.", "..........", "..........", ".........."}},
        {"a hole in a two-pixel line stays, a hole inside ink is filled",
         {"..........", "####.#####", "##########", "..........", "###.......", "#.#.......", "###......."},
         {"..........", "####.#####", "##########", "..........", "###.......", "###.......", "###......."}},
    };
    for (const InkMorphologyCase& c : cases)
        expectForBothPolarities(c, [](RasterImage* image, int ink) { return SmoothInk(image, ink, 3, 7); });
}

// Holes up to three pixels across with ink at least two deep on all four sides of their middle are filled;
// a loop of one-pixel strokes (an accidental's), a slit (a hollow head's) and a larger hole stay.
TEST(InkMorphology, PinholesInSolidInkAreFilled)
{
    const InkMorphologyCase cases[] = {
        {"a pinhole deep in a block is filled",
         {"..........", ".########.", ".########.", ".###..###.", ".###..###.", ".########.", ".########.",
          ".........."},
         {"..........", ".########.", ".########.", ".########.", ".########.", ".########.", ".########.",
          ".........."}},
        {"a loop of thin strokes stays",
         {"..........", "..#...#...", ".#######..", "..#...#...", "..#...#...", ".#######..", "..#...#...",
          ".........."},
         {"..........", "..#...#...", ".#######..", "..#...#...", "..#...#...", ".#######..", "..#...#...",
          ".........."}},
        {"a slit stays",
         {"..........", ".########.", ".########.", ".##...###.", ".########.", ".########.", ".........."},
         {"..........", ".########.", ".########.", ".##...###.", ".########.", ".########.", ".........."}},
        {"a hole wider than the largest stays",
         {"...........", ".#########.", ".#########.", ".##....###.", ".##....###.", ".##....###.",
          ".##....###.", ".#########.", ".#########.", "..........."},
         {"...........", ".#########.", ".#########.", ".##....###.", ".##....###.", ".##....###.",
          ".##....###.", ".#########.", ".#########.", "..........."}},
    };
    for (const InkMorphologyCase& c : cases)
        expectForBothPolarities(
            c, [](RasterImage* image, int ink) { return FillPinholes(image, ink, 3, 2, 0) >= 0 ? 0 : -1; });
    vl::test::ImagePtr block = bilevelFrom(cases[0].before);
    EXPECT_EQ(FillPinholes(block.get(), 1, 3, 2, 0), 1);
    EXPECT_EQ(FillPinholes(nullptr, 1, 3, 2, 0), -1);
}

// A pinhole whose walls above and below are thinner than the wall is filled where ink runs on `reach` pixels
// right and left of it, following a slanting stroke (a beam); a ring whose sides end sooner stays.
TEST(InkMorphology, PinholesInBeamsAreFilled)
{
    const InkMorphologyCase cases[] = {
        {"a hole in a slanting beam is filled",
         {"......................", "..............########", "..........############",
          "......################", "..#######..####.......", "#########..#######....",
          "##############........", "##########............", "......................"},
         {"......................", "..............########", "..........############",
          "......################", "..#############.......", "##################....",
          "##############........", "##########............", "......................"}},
        {"a ring's hole stays",
         {"...........", "...#####...", "..###.###..", "..##...##..", "..###.###..", "...#####...",
          "..........."},
         {"...........", "...#####...", "..###.###..", "..##...##..", "..###.###..", "...#####...",
          "..........."}},
    };
    for (const InkMorphologyCase& c : cases)
        expectForBothPolarities(
            c, [](RasterImage* image, int ink) { return FillPinholes(image, ink, 3, 2, 5) >= 0 ? 0 : -1; });
    // Without the reach the beam keeps its hole.
    vl::test::ImagePtr beam = bilevelFrom(cases[0].before);
    EXPECT_EQ(FillPinholes(beam.get(), 1, 3, 2, 0), 0);
    EXPECT_EQ(FillPinholes(beam.get(), 1, 3, 2, 5), 1);
}

// Specks at most `largest` pixels across count when nothing else stands within the clearance of their box.
TEST(InkMorphology, ClearSpecksStandAwayFromOtherInk)
{
    const std::vector<std::string> rows = {"................", ".#..............", "................",
                                           "................", "........######..", "......#.######..",
                                           "........######..", "................", "..###...........",
                                           "..###...........", "................", "................"};
    for (const int ink : {1, 0}) {
        vl::test::ImagePtr page = bilevelFrom(rows);
        if (ink == 0)
            InvertImage(page.get());
        // The lone pixel and the three-pixel blob; the speck beside the bar is within its clearance.
        EXPECT_EQ(CountClearSpecks(page.get(), ink, 3, 2), 2) << ink;
        EXPECT_EQ(CountClearSpecks(page.get(), ink, 2, 2), 1) << ink;
        EXPECT_EQ(CountClearSpecks(page.get(), ink, 3, 1), 3) << ink;
    }
    EXPECT_EQ(CountClearSpecks(nullptr, 1, 3, 2), 0);
}

TEST(InkMorphology, LonePixelShareCountsLoneInkAndLoneHoles)
{
    vl::test::ImagePtr page = bilevelFrom(
        {"#.........", "..........", "....#.....", "..........", "######....", "#.####....", "######...."});
    // Two lone ink pixels and one hole among 70 pixels.
    EXPECT_DOUBLE_EQ(LonePixelShare(page.get(), 1), 3.0 / 70.0);
    EXPECT_EQ(ErodeInk(nullptr, 1, 1), -1);
    EXPECT_EQ(SmoothInkByMajority(nullptr, 1), -1);
    EXPECT_EQ(SmoothInk(nullptr, 1, 3, 7), -1);
    EXPECT_EQ(LonePixelShare(nullptr, 1), 0.0);
}

// Pages of every width around the word boundaries, in both polarities, counted pixel by pixel here.
TEST(InkMorphology, LonePixelShareCountsAcrossWordsAndPageEdges)
{
    std::mt19937 random(7);
    for (const int width : {1, 7, 63, 64, 65, 127, 130}) {
        for (const int inkPercent : {8, 92}) {
            std::vector<std::string> rows(5, std::string(std::size_t(width), '.'));
            for (std::string& row : rows)
                for (char& pixel : row)
                    pixel = int(random() % 100) < inkPercent ? '#' : '.';
            const auto inkAt = [&](int x, int y) {
                return x >= 0 && y >= 0 && x < width && y < 5 && rows[std::size_t(y)][std::size_t(x)] == '#';
            };
            long lone = 0;
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < width; ++x) {
                    int around = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            around += (dx || dy) && inkAt(x + dx, y + dy);
                    lone += inkAt(x, y) ? around == 0 : around == 8;
                }
            const double expected = double(lone) / (5.0 * width);
            vl::test::ImagePtr files = bilevelFrom(rows);
            EXPECT_DOUBLE_EQ(LonePixelShare(files.get(), 1), expected) << width << " " << inkPercent;
            InvertImage(files.get());
            EXPECT_DOUBLE_EQ(LonePixelShare(files.get(), 0), expected) << width << " " << inkPercent;
        }
    }
}

} // namespace
