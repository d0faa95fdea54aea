#include "images/InkMorphology.h"
#include "images/ImageOps.h"
#include "tests/images/ImageTestSupport.h"

#include <gtest/gtest.h>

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

TEST(InkMorphology, LonePixelShareCountsLoneInkAndLoneHoles)
{
    vl::test::ImagePtr page = bilevelFrom(
        {"#.........", "..........", "....#.....", "..........", "######....", "#.####....", "######...."});
    // Two lone ink pixels and one hole among 70 pixels.
    EXPECT_DOUBLE_EQ(LonePixelShare(page.get(), 1), 3.0 / 70.0);
    EXPECT_EQ(ErodeInk(nullptr, 1, 1), -1);
    EXPECT_EQ(SmoothInkByMajority(nullptr, 1), -1);
    EXPECT_EQ(LonePixelShare(nullptr, 1), 0.0);
}

} // namespace
