/*
 * Checks the raster image record through its whole life: creation, row layout, pixel type,
 * resolution, copying, placement, import from device-independent bitmaps, and storage in page
 * sets. Records declared on the stack have their pixels released by hand with FreeImagePixels,
 * while images returned by pointer are held in ImagePtr, which deletes them. Bilevel results are
 * compared as '#' and '.' rows, where '#' is a set bit.
 */
#include "images/RasterImage.h"

#include "images/ImageOps.h"
#include "tests/images/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using vl::test::ImagePtr;

// A stride is the row's bits rounded up to whole 32-bit groups: 33 bilevel pixels need two groups,
// so 8 bytes, and 9 four-bit pixels take 36 bits, also 8 bytes.
TEST(RasterImage, StridesPadRowsToFourBytes)
{
    struct Case {
        int type, width, stride, bitCount;
    } cases[] = {
        {kPixelBilevel, 1, 4, 1},  {kPixelBilevel, 32, 4, 1}, {kPixelBilevel, 33, 8, 1}, {kPixelGrey4, 9, 8, 4},
        {kPixelGrey8, 5, 8, 8},    {kPixelPalette8, 4, 4, 8}, {kPixelWord16, 3, 8, 16}, {kPixelRgb24, 1, 4, 24},
        {kPixelRgb24, 2, 8, 24},   {kPixelRgb32, 3, 12, 32},
    };
    for (const Case& c : cases) {
        RasterImage image;
        ASSERT_EQ(CreateImage(&image, 3, c.width, c.type), 0) << c.type;
        EXPECT_EQ(GetImageStride(&image), c.stride) << c.type << " " << c.width;
        EXPECT_EQ(GetImageBitCount(&image), c.bitCount);
        EXPECT_EQ(GetImageDib(&image)->biSizeImage, DWORD(c.stride * 3));
        // Row 2 is the bottom of three, so it sits at the start of the pixel block, and stepping
        // down the picture moves backwards in memory.
        EXPECT_EQ(GetImageRow(&image, 2), GetImageBits(&image)) << "rows are stored bottom-up";
        EXPECT_EQ(GetImageRowStep(&image), -c.stride);
        FreeImagePixels(&image);
    }
    // With a single row, the top row and the start of the pixel block are the same address.
    ImagePtr one(CreateBilevelImage(1, 1));
    EXPECT_EQ(one->top, one->bits);
    EXPECT_EQ(GetImageStride(one.get()), 4);
}

// A refused creation must leave dib null, which is why nothing is freed here. The bad types give
// kRasterUnsupported and the bad sizes kRasterFailed.
TEST(RasterImage, RefusesUnknownTypesAndImpossibleSizesWithoutAllocating)
{
    for (int type : {5, 8, -1}) {
        RasterImage image;
        EXPECT_EQ(CreateImage(&image, 2, 2, type), kRasterUnsupported);
        EXPECT_EQ(image.dib, nullptr);
    }
    RasterImage image;
    EXPECT_EQ(CreateImage(&image, 0, 5, kPixelGrey8), kRasterFailed);
    EXPECT_EQ(CreateImage(&image, 5, -3, kPixelGrey8), kRasterFailed);
    // 2^20 by 2^20 pixels at 4 bytes each is 2^42 bytes, far more than the 32-bit size field of a
    // bitmap header can hold.
    EXPECT_EQ(CreateImage(&image, 1 << 20, 1 << 20, kPixelRgb32), kRasterFailed);
    EXPECT_EQ(image.dib, nullptr);
    EXPECT_EQ(GetPixelType(&image), kRasterUnsupported);
}

// The type is worked out from the image rather than remembered from creation: a new kPixelPalette8
// image reads as grey until a palette entry stops being grey.
TEST(RasterImage, PixelTypeFollowsHeaderAndPalette)
{
    RasterImage image;
    ASSERT_EQ(CreateImage(&image, 2, 2, kPixelPalette8), 0);
    EXPECT_EQ(GetPixelType(&image), kPixelGrey8);
    GetImagePalette(&image)[7].rgbRed = 99;
    EXPECT_EQ(GetPixelType(&image), kPixelPalette8);
    FreeImagePixels(&image);
    ASSERT_EQ(CreateImage(&image, 2, 2, kPixelGrey4), 0);
    EXPECT_EQ(GetPixelType(&image), kPixelGrey4);
    EXPECT_EQ(GetImagePalette(&image)[15].rgbGreen, 255);
    FreeImagePixels(&image);
}

// Setting 300 dpi stores 300 * 39 = 11700 pixels per metre, yet a true 11811 must also read as
// 300. Plain division by 39 would give about 302.8, so reading has to cope with both forms.
TEST(RasterImage, ResolutionsUseThirtyNinePixelsPerMetrePerDot)
{
    ImagePtr image(CreateBilevelImage(4, 4));
    EXPECT_EQ(GetResolutionX(image.get()), 200);
    SetResolutionX(image.get(), 300);
    EXPECT_EQ(GetResolutionX(image.get()), 300);
    SetPelsPerMeterY(image.get(), 11811);
    EXPECT_EQ(GetResolutionY(image.get()), 300) << "true pixels per metre read as the nearest whole dpi";
    RasterImage copy;
    ASSERT_EQ(CopyImage(&copy, image.get()), 0);
    EXPECT_EQ(GetImageDib(&copy)->biYPelsPerMeter, 300 * 39) << "copies keep whole dots per inch";
    FreeImagePixels(&copy);
}

// The fields get unusual values first, so a copy that merely kept its defaults would fail.
TEST(RasterImage, CopyKeepsPixelsPaletteAndPlacement)
{
    ImagePtr source = vl::test::bilevelFrom({"#..#.", ".##..", "....#"});
    source->user = 77;
    source->originX = 3.5;
    source->angle = 0.25;
    GetImagePalette(source.get())[0] = RGBQUAD{1, 2, 3, 0};
    RasterImage copy;
    ASSERT_EQ(CopyImage(&copy, source.get()), 0);
    EXPECT_EQ(vl::test::rowsOf(&copy), vl::test::rowsOf(source.get()));
    EXPECT_EQ(copy.user, 77u);
    EXPECT_EQ(copy.originX, 3.5);
    EXPECT_EQ(copy.angle, 0.25);
    EXPECT_EQ(GetImagePalette(&copy)[0].rgbGreen, 2);
    FreeImagePixels(&copy);
}

// The turn comes before the shift: a quarter turn takes (10, 20) to (20, -10), and adding (1, 2)
// gives (21, -8). Shifting first would give (22, -11). Angles add up, and user is carried over.
TEST(RasterImage, PlacementComposesTurnsAndShifts)
{
    RasterImage source, target;
    source.originX = 10;
    source.originY = 20;
    source.angle = 0.5;
    source.user = 9;
    TransformPlacement(&source, &target, 1, 2, std::numbers::pi / 2);
    EXPECT_NEAR(target.originX, 20 + 1, 1e-9);
    EXPECT_NEAR(target.originY, -10 + 2, 1e-9);
    EXPECT_NEAR(target.angle, 0.5 + std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(target.user, 9u);
}

// 0x40 starts with the bits 010. When palette entry 0 is black, the clear bits are the dark ones,
// so the import flips them to 101; when entry 0 is white, the bits stay as they are.
TEST(RasterImage, DibWithDarkFirstPaletteEntryComesInWithInkSet)
{
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = 3;
    header.biHeight = 1;
    header.biBitCount = 1;
    const BYTE pixels[4] = {0x40, 0, 0, 0}; // .#.
    const RGBQUAD blackFirst[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    const RGBQUAD whiteFirst[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    ImagePtr inverted(CreateImageFromDib(&header, blackFirst, 2, pixels, sizeof pixels));
    ImagePtr kept(CreateImageFromDib(&header, whiteFirst, 2, pixels, sizeof pixels));
    EXPECT_EQ(vl::test::rowsOf(inverted.get())[0], "#.#");
    EXPECT_EQ(vl::test::rowsOf(kept.get())[0], ".#.");
    // Even a three-pixel row occupies 4 bytes after padding, so 3 bytes of data are too few.
    EXPECT_EQ(CreateImageFromDib(&header, nullptr, 0, pixels, 3), nullptr) << "rows larger than the data";
    header.biBitCount = 24;
    header.biWidth = 1;
    const BYTE colour[4] = {10, 20, 30, 0};
    ImagePtr rgb(CreateImageFromDib(&header, nullptr, 0, colour, sizeof colour));
    EXPECT_EQ(GetPixelType(rgb.get()), kPixelRgb24);
    EXPECT_EQ(GetImageRow(rgb.get(), 0)[2], 30);
}

// Builds a one-row bitmap in a single block: a 40-byte header, then 4 bytes per palette entry,
// then the pixels. The caller must supply rows already padded to a multiple of four bytes.
std::vector<BYTE> packedDib(int bitCount, int width, std::vector<RGBQUAD> palette, std::vector<BYTE> rows)
{
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = 1;
    header.biBitCount = WORD(bitCount);
    header.biClrUsed = DWORD(palette.size());
    header.biXPelsPerMeter = 11811;
    std::vector<BYTE> block(reinterpret_cast<BYTE*>(&header), reinterpret_cast<BYTE*>(&header) + 40);
    for (const RGBQUAD& q : palette)
        block.insert(block.end(), reinterpret_cast<const BYTE*>(&q), reinterpret_cast<const BYTE*>(&q) + 4);
    block.insert(block.end(), rows.begin(), rows.end());
    return block;
}

TEST(RasterImage, ScannerDibsComeInWithInkSet)
{
    const auto rgb = packedDib(24, 1, {}, {1, 2, 3, 0});
    ImagePtr colour(NewImageFromGlobalDib(rgb.data(), rgb.size()));
    ASSERT_TRUE(colour);
    EXPECT_EQ(GetPixelType(colour.get()), kPixelRgb24);
    EXPECT_EQ(GetImageRow(colour.get(), 0)[2], 3);
    EXPECT_EQ(GetResolutionX(colour.get()), 300) << "rounded to whole dots per inch";
    const auto blackFirst = packedDib(1, 3, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {0x40, 0, 0, 0});
    ImagePtr bilevel(NewImageFromGlobalDib(blackFirst.data(), blackFirst.size()));
    ASSERT_TRUE(bilevel);
    EXPECT_EQ(vl::test::rowsOf(bilevel.get())[0], "#.#");
    // The full block is 40 + 8 + 4 = 52 bytes, so 51 cut off the end of the only row.
    EXPECT_EQ(NewImageFromGlobalDib(blackFirst.data(), blackFirst.size() - 1), nullptr) << "short block";
    // This block is complete, as two 16-bit pixels fill 4 bytes, so the refusal comes from the bit
    // depth and not from the length.
    const auto sixteen = packedDib(16, 2, {}, {0, 0, 0, 0});
    RasterImage record;
    EXPECT_EQ(ImageFromGlobalDib(sixteen.data(), sixteen.size(), &record), kRasterFailed);
}

// Page 128 is the 129th, the first that does not fit, and it raises the capacity to 256. The set
// takes over each page's pixels, so the loop must not free them.
TEST(RasterImageSet, GrowsBy128PagesAndOwnsThem)
{
    vl::test::SetPtr set(NewImageSet());
    for (int i = 0; i < 129; ++i) {
        RasterImage page;
        ASSERT_EQ(CreateImage(&page, 1, 1, kPixelBilevel), 0);
        page.user = std::uint32_t(i);
        ASSERT_EQ(AddImage(set.get(), &page), 0);
        EXPECT_EQ(set->capacity, i < 128 ? 128 : 256);
    }
    EXPECT_EQ(set->count, 129);
    EXPECT_EQ(GetSetPage(set.get(), 128)->user, 128u);
    EXPECT_EQ(GetSetPage(set.get(), 129), nullptr);
    EXPECT_EQ(GetSetPage(set.get(), -1), nullptr);
}

// The catcher has to exist before the failing call to record its report. The leading 1 in the
// expected text is the report level, and the label is AddImage although ReserveSetPages is called
// directly. Afterwards the count, the capacity and the stored page must be unchanged.
TEST(RasterImageSet, FailureToGrowIsReportedAndKeepsTheSet)
{
    vl::test::ReportCatcher reports;
    vl::test::SetPtr set(NewImageSet());
    RasterImage page;
    ASSERT_EQ(CreateImage(&page, 1, 1, kPixelBilevel), 0);
    ASSERT_EQ(AddImage(set.get(), &page), 0);
    EXPECT_EQ(ReserveSetPages(set.get(), kMaxSetPages + 1), kRasterFailed);
    EXPECT_TRUE(reports.saw("1 AddImage: Out of memory"));
    EXPECT_EQ(set->count, 1);
    EXPECT_EQ(set->capacity, 128);
    EXPECT_NE(GetSetPage(set.get(), 0), nullptr);
}

} // namespace
