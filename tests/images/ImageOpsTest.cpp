/*
 * Exercises pixel operations on small images whose results can be counted by hand, from
 * thresholding and inversion to cropping and reduction. Pictures are written as strings in which
 * '#' is a set bit, built by bilevelFrom and read back by rowsOf. A set bit is ink after
 * BinarizeGrey but paper after NormalizeBilevelPolarity, so the expected strings depend on which
 * step ran last. A RasterImage on the stack gives up its pixels through FreeImagePixels, while one
 * released from its ImagePtr goes to DeleteImage.
 */
#include "images/ImageOps.h"

#include "tests/images/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using vl::test::bilevelFrom;
using vl::test::ImagePtr;
using vl::test::rowsOf;

TEST(ImageOps, AutomaticThresholdOfTheTextbookPages)
{
    // The expected threshold is the split level plus 20, held to at most 254: the inks 50 and 200
    // split at 50 and give 70, while 250 + 20 = 270 is cut to 254.
    struct Case {
        const char* name;
        int (*level)(int x, int y);
        int threshold;
    } cases[] = {
        {"black and white halves split at 0", [](int x, int) { return x < 8 ? 0 : 255; }, 20},
        {"uniform grey keeps k = 0", [](int, int) { return 128; }, 20},
        {"two inks split at the darker", [](int x, int) { return x < 4 ? 50 : 200; }, 70},
        {"light paper is capped", [](int x, int) { return x < 8 ? 250 : 255; }, 254},
    };
    for (const Case& c : cases) {
        ImagePtr grey = vl::test::greyFrom(16, 4, c.level);
        EXPECT_EQ(ComputeAutoThreshold(grey.get()), c.threshold) << c.name;
    }
    ImagePtr bilevel(CreateBilevelImage(2, 2));
    EXPECT_EQ(ComputeAutoThreshold(bilevel.get()), kRasterUnsupported);
}

TEST(ImageOps, HistogramIsNormalised)
{
    ImagePtr grey = vl::test::greyFrom(4, 2, [](int x, int) { return x == 0 ? 7 : 9; });
    double histogram[256];
    GreyHistogram(grey.get(), histogram);
    EXPECT_DOUBLE_EQ(histogram[7], 0.25);
    EXPECT_DOUBLE_EQ(histogram[9], 0.75);
    // Rows that do not end on a fourth pixel count their last pixels too.
    ImagePtr odd = vl::test::greyFrom(7, 3, [](int x, int) { return x >= 5 ? 7 : 9; });
    GreyHistogram(odd.get(), histogram);
    EXPECT_DOUBLE_EQ(histogram[7], 2.0 / 7.0);
    EXPECT_DOUBLE_EQ(histogram[9], 5.0 / 7.0);
}

TEST(ImageOps, BinarisingMakesDarkPixelsInkAndClearsPadding)
{
    ImagePtr grey = vl::test::greyFrom(10, 2, [](int x, int y) { return (x + y) % 3 == 0 ? 10 : 200; });
    SetResolutionX(grey.get(), 300);
    RasterImage bilevel;
    ASSERT_EQ(BinarizeGrey(&bilevel, grey.get(), 100), 0);
    EXPECT_EQ(rowsOf(&bilevel), (std::vector<std::string>{"#..#..#..#", "..#..#..#."}));
    // Ten pixels fill byte 0 and the top two bits of byte 1, so the mask 0x3f picks out six
    // padding bits. Byte 3 is padding altogether.
    EXPECT_EQ(GetImageRow(&bilevel, 0)[1] & 0x3f, 0);
    EXPECT_EQ(GetImageRow(&bilevel, 0)[3], 0);
    EXPECT_EQ(GetResolutionX(&bilevel), 300);
    FreeImagePixels(&bilevel);
}

TEST(ImageOps, BinarizeImageConvertsColourInPlaceAndRefusesPalettes)
{
    RasterImage rgb;
    ASSERT_EQ(CreateImage(&rgb, 1, 2, kPixelRgb24), 0);
    // The averages are 30 and 210 against a threshold of 128, so only the first pixel becomes ink.
    const BYTE pixels[6] = {30, 30, 30, 200, 210, 220};
    std::copy(pixels, pixels + 6, GetImageRow(&rgb, 0));
    rgb.user = 5;
    ASSERT_EQ(BinarizeImage(&rgb, 128), 0);
    EXPECT_EQ(GetPixelType(&rgb), kPixelBilevel);
    EXPECT_EQ(rowsOf(&rgb)[0], "#.");
    EXPECT_EQ(rgb.user, 5u);
    FreeImagePixels(&rgb);

    RasterImage palette;
    ASSERT_EQ(CreateImage(&palette, 1, 2, kPixelGrey4), 0);
    EXPECT_EQ(BinarizeImage(&palette, 128), kRasterFailed);
    EXPECT_EQ(GetPixelType(&palette), kPixelGrey4) << "a failed step leaves the record as it was";
    FreeImagePixels(&palette);
}

TEST(ImageOps, GreyConversionsAverageOrTakeTheLowByte)
{
    RasterImage rgb32, word16, grey;
    ASSERT_EQ(CreateImage(&rgb32, 1, 1, kPixelRgb32), 0);
    const BYTE bgra[4] = {10, 20, 33, 255};
    std::copy(bgra, bgra + 4, GetImageRow(&rgb32, 0));
    ASSERT_EQ(GreyFromRgb32(&grey, &rgb32), 0);
    // (10 + 20 + 33) / 3 = 21; the fourth byte, 255, takes no part.
    EXPECT_EQ(GetImageRow(&grey, 0)[0], 21);
    FreeImagePixels(&grey);
    EXPECT_EQ(GreyFromRgb24(&grey, &rgb32), kRasterUnsupported);
    ASSERT_EQ(CreateImage(&word16, 1, 1, kPixelWord16), 0);
    // The low byte comes first. The high byte is dropped, not scaled in: 256 + 77 still gives 77.
    GetImageRow(&word16, 0)[0] = 77;
    GetImageRow(&word16, 0)[1] = 1;
    ASSERT_EQ(GreyFromWord16(&grey, &word16), 0);
    EXPECT_EQ(GetImageRow(&grey, 0)[0], 77);
    FreeImagePixels(&grey);
    FreeImagePixels(&word16);
    FreeImagePixels(&rgb32);
}

TEST(ImageOps, InvertComplementsBilevelAndGreyOnly)
{
    ImagePtr bilevel = bilevelFrom({"#.#"});
    ASSERT_EQ(Invert(bilevel.get()), 0);
    EXPECT_EQ(rowsOf(bilevel.get())[0], ".#.");
    EXPECT_EQ(GetImageRow(bilevel.get(), 0)[3], 0xff) << "padding is inverted too";

    vl::test::ReportCatcher reports;
    RasterImage rgb;
    ASSERT_EQ(CreateImage(&rgb, 1, 1, kPixelRgb24), 0);
    GetImageRow(&rgb, 0)[0] = 12;
    EXPECT_EQ(Invert(&rgb), kRasterUnsupported);
    EXPECT_EQ(GetImageRow(&rgb, 0)[0], 12);
    EXPECT_TRUE(reports.saw("1 Invert: Image type not handled"));
    EXPECT_EQ(InvertImage(&rgb), 0);
    FreeImagePixels(&rgb);
}

TEST(ImageOps, BlackFractionCountsWholeBytes)
{
    ImagePtr image = bilevelFrom({"########........", "################"});
    EXPECT_DOUBLE_EQ(BlackFraction(image.get()), 24.0 / 32);
    ImagePtr narrow = bilevelFrom({"###"});
    // The divisor is whole bytes times eight, so a row of three set pixels counts as 3/8 and not
    // as 1.
    EXPECT_DOUBLE_EQ(BlackFraction(narrow.get()), 3.0 / 8);
}

TEST(ImageOps, PolarityPutsThePaperOnSetBits)
{
    // Two of the twelve pixels are set, so set bits are the minority and the page is inverted,
    // with palette entry 0 turned white and entry 1 black to match. The function takes the address
    // of the page pointer, so the page leaves its ImagePtr here and is deleted by hand at the end.
    RasterImage* page = bilevelFrom({"#...", "....", "..#."}).release();
    NormalizeBilevelPolarity(&page, nullptr);
    EXPECT_EQ(rowsOf(page), (std::vector<std::string>{".###", "####", "##.#"}));
    EXPECT_EQ(GetImagePalette(page)[0].rgbRed, 255);
    EXPECT_EQ(GetImagePalette(page)[1].rgbRed, 0);
    // Already mostly set: left alone.
    NormalizeBilevelPolarity(&page, nullptr);
    EXPECT_EQ(rowsOf(page)[0], ".###");
    RasterImage* reference = bilevelFrom({"#"}).release();
    GetImagePalette(reference)[0] = RGBQUAD{1, 2, 3, 4};
    // With a reference, the page takes its colours from there and keeps its bits.
    NormalizeBilevelPolarity(&page, &reference);
    EXPECT_EQ(GetImagePalette(page)[0].rgbGreen, 2);
    EXPECT_EQ(rowsOf(page)[0], ".###");
    DeleteImage(reference);
    DeleteImage(page);
}

TEST(ImageOps, ThresholdingAGreyPageLeavesPaperSet)
{
    RasterImage* page = vl::test::greyFrom(8, 8, [](int x, int y) { return x == y ? 0 : 255; }).release();
    ASSERT_EQ(ThresholdPageImage(&page, 128), 0);
    ASSERT_EQ(GetPixelType(page), kPixelBilevel);
    // BinarizeGrey alone would give the dark diagonal as '#'. Here it ends as '.', because the
    // paper has to be the set bits.
    EXPECT_EQ(rowsOf(page)[2], "##.#####");
    DeleteImage(page);
    EXPECT_EQ(ThresholdPageImage(nullptr, 128), kRasterFailed);
}

TEST(ImageOps, SetBitsInRectIsClippedToTheImage)
{
    ImagePtr image = bilevelFrom({"......", "......", "......"});
    // Arguments run x, y, width, height, value. The 10 by 10 square at (4, 1) is cut to columns 4
    // and 5 of rows 1 and 2; the 3 by 3 square at (-2, -2) leaves just pixel (0, 0).
    ASSERT_EQ(SetBitsInRect(image.get(), 4, 1, 10, 10, 1), 0);
    ASSERT_EQ(SetBitsInRect(image.get(), -2, -2, 3, 3, 1), 0);
    ASSERT_EQ(SetBitsInRect(image.get(), 5, 2, 1, 1, 0), 0);
    EXPECT_EQ(rowsOf(image.get()), (std::vector<std::string>{"#.....", "....##", "....#."}));
    EXPECT_EQ(GetImageRow(image.get(), 1)[1], 0) << "nothing written past the width";
    ImagePtr grey = vl::test::greyFrom(2, 2, [](int, int) { return 0; });
    EXPECT_EQ(SetBitsInRect(grey.get(), 0, 0, 1, 1, 1), kRasterFailed);
}

TEST(ImageOps, CropClampsCopiesAndMovesThePlacement)
{
    ImagePtr image = bilevelFrom({"#.....#...", ".#........", "..#......#"});
    image->user = 3;
    ImagePtr whole(CropImage(image.get(), 0, 0, 10, 3));
    EXPECT_EQ(rowsOf(whole.get()), rowsOf(image.get()));
    // The size is clamped but the start is not: 100 by 100 from (6, 1) becomes 4 by 2, whereas a
    // start of -1, or of 10, the width itself, gives nullptr. The origin moves by minus the start.
    ImagePtr corner(CropImage(image.get(), 6, 1, 100, 100));
    EXPECT_EQ(rowsOf(corner.get()), (std::vector<std::string>{"....", "...#"}));
    EXPECT_EQ(corner->originX, -6);
    EXPECT_EQ(corner->originY, -1);
    EXPECT_EQ(corner->user, 3u);
    EXPECT_EQ(CropImage(image.get(), 10, 0, 1, 1), nullptr);
    EXPECT_EQ(CropImage(image.get(), -1, 0, 1, 1), nullptr);
    EXPECT_EQ(CropImage(image.get(), 0, 0, 0, 1), nullptr);

    ImagePtr grey = vl::test::greyFrom(5, 4, [](int x, int y) { return 10 * y + x; });
    ImagePtr part(CropImage(grey.get(), 1, 2, 2, 2));
    // Pixel (1, 1) of the part is (2, 3) of the source, hence 10 * 3 + 2 = 32.
    EXPECT_EQ(GetImageRow(part.get(), 1)[1], 32);
    RasterImage palette;
    ASSERT_EQ(CreateImage(&palette, 2, 2, kPixelPalette8), 0);
    GetImagePalette(&palette)[1].rgbRed = 5;
    EXPECT_EQ(CropImage(&palette, 0, 0, 1, 1), nullptr);
    FreeImagePixels(&palette);
}

TEST(ImageOps, HalfReductionAveragesTwoByTwoBlocks)
{
    ImagePtr tiny = bilevelFrom({"#..", ".#.", "..."});
    RasterImage reduced;
    // The odd third column and row are dropped. The one block left has two of its four bits set:
    // 255 * 2 / 4 = 127 after truncation.
    ASSERT_EQ(ReduceHalfToGrey(&reduced, tiny.get()), 0);
    EXPECT_EQ(GetImageWidth(&reduced), 1);
    EXPECT_EQ(GetImageHeight(&reduced), 1);
    EXPECT_EQ(GetImageRow(&reduced, 0)[0], 127);
    FreeImagePixels(&reduced);

    // The table path (whole bytes) and the direct path (row ends) agree with counting by hand.
    std::mt19937 random(7);
    // A row of 45 pixels is five whole bytes and five bits. The bytes give 20 grey pixels, the row
    // end gives 2 more, and the last bit is left over. The fixed seed repeats the same picture on
    // each run.
    std::vector<std::string> rows(6, std::string(45, '.'));
    for (auto& row : rows)
        for (auto& c : row)
            c = random() % 3 ? '.' : '#';
    ImagePtr image = bilevelFrom(rows);
    ASSERT_EQ(ResizeToGrey(&reduced, image.get(), 22, 3), 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 22; ++c) {
            int set = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    set += rows[2 * r + dy][2 * c + dx] == '#';
            EXPECT_EQ(GetImageRow(&reduced, r)[c], 255 * (4 - set) / 4) << r << "," << c;
        }
    FreeImagePixels(&reduced);
}

TEST(ImageOps, ResizeBoxFiltersAndBinarises)
{
    ImagePtr image = bilevelFrom({"###...", "###...", "......"});
    RasterImage grey;
    // Each target pixel averages a 3 by 3 box. The left box has 6 of 9 bits set, giving 255 - 170
    // = 85; the right box has none.
    ASSERT_EQ(ResizeToGrey(&grey, image.get(), 2, 1), 0);
    EXPECT_EQ(GetImageRow(&grey, 0)[0], 255 - 6 * 255 / 9);
    EXPECT_EQ(GetImageRow(&grey, 0)[1], 255);
    FreeImagePixels(&grey);
    ImagePtr larger(ResizeBilevel(image.get(), 12, 6, 128));
    ASSERT_TRUE(larger);
    EXPECT_EQ(rowsOf(larger.get())[0], "######......");
    EXPECT_EQ(rowsOf(larger.get())[5], "............");
}

} // namespace
