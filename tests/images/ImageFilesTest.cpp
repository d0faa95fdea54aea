/*
 * Tests reading and writing of BMP and TIFF page files: polarity, resolution, pixel types,
 * compression, page numbers and the refusal of damaged input. Files the program would not write
 * itself are made here, byte by byte for BMP and for TIFFs with false claims, through libtiff for
 * unusual layouts. They are then read by two routes: LoadImageFileAsIs keeps the grey or colour
 * pixel type, and LoadImageFile yields bilevel pages with ink as set bits. Round trips save pages
 * made in memory and compare the pixels read back, and some open the result with libtiff as well,
 * so that the tags are judged independently of the program's reader.
 */
#include "images/ImageFiles.h"

#include "images/BmpFile.h"
#include "images/ImageOps.h"
#include "images/TiffFile.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <tiffio.h>

namespace {

using vl::test::bilevelFrom;
using vl::test::ImagePtr;
using vl::test::rowsOf;
using vl::test::SetPtr;

// Writes the low byte first, as both file formats here need it: 300 becomes 2C 01 00 00. It
// overwrites in place, so the string must already reach at least four bytes past the position.
void putU32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = char(v >> (8 * i));
}

// A bitmap file: header, palette, and rows as given (bottom row first, already padded).
std::string bmpFile(int bitCount, int width, int height, const std::vector<RGBQUAD>& palette,
                    const std::string& rows, std::uint32_t compression = 0,
                    std::uint32_t pelsPerMeter = 11811)
{
    // 14 bytes of file header and 40 of info header, all zero at first, so fields not set below
    // read as 0.
    std::string s(54, '\0');
    s[0] = 'B';
    s[1] = 'M';
    // The pixels start after the palette: two colours give 54 + 8 = 62, and with one padded row of
    // 4 bytes the stated file size is 66.
    const std::size_t offset = 54 + 4 * palette.size();
    putU32(s, 2, std::uint32_t(offset + rows.size()));
    putU32(s, 10, std::uint32_t(offset));
    putU32(s, 14, 40);
    putU32(s, 18, std::uint32_t(width));
    putU32(s, 22, std::uint32_t(height));
    // Plane count and bit count are two-byte fields. Their values fit in the low byte, and the
    // high one stays 0.
    s[26] = 1;
    s[28] = char(bitCount);
    putU32(s, 30, compression);
    putU32(s, 38, pelsPerMeter);
    putU32(s, 42, pelsPerMeter);
    for (const RGBQUAD& q : palette)
        s.append(reinterpret_cast<const char*>(&q), 4);
    return s + rows;
}

// The names give the colours in index order: what a 0 bit shows, then what a 1 bit shows.
const std::vector<RGBQUAD> kWhiteBlack = {{255, 255, 255, 0}, {0, 0, 0, 0}};
const std::vector<RGBQUAD> kBlackWhite = {{0, 0, 0, 0}, {255, 255, 255, 0}};

// A TIFF written with libtiff directly, for the layouts the program itself never writes.
struct TiffPage {
    // The defaults describe a small grey page, 8 by 2 with one 8-bit sample, so a test sets just
    // the fields it is about.
    std::uint32_t width = 8, height = 2;
    std::uint16_t bitsPerSample = 8, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
    std::uint16_t unit = 0; // 0: no ResolutionUnit tag
    // With xres at 0 neither resolution tag is written; otherwise both are.
    float xres = 0, yres = 0;
    std::uint16_t orientation = 0;
    BYTE value = 0; // every byte of every row
};

// The checks inside need a void function. A failed one ends this helper, not the test that called
// it.
void writeTiff(const std::string& path, const std::vector<TiffPage>& pages)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    for (const TiffPage& p : pages) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bitsPerSample);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samples);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        if (p.xres > 0) {
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, p.xres);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, p.yres);
        }
        if (p.unit)
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, p.unit);
        if (p.orientation)
            TIFFSetField(tif, TIFFTAG_ORIENTATION, p.orientation);
        // The row length comes from libtiff and depends on the fields above, so they have to be
        // set first: 8 RGB pixels need 24 bytes, 8 bilevel pixels one.
        std::vector<BYTE> row(std::size_t(TIFFScanlineSize(tif)), p.value);
        for (std::uint32_t y = 0; y < p.height; ++y) {
            // Only the first byte varies: a value of 40 gives rows beginning with 40 and 41. Tests
            // that want the plain value read a later byte.
            row[0] = BYTE(p.value + y); // rows tell themselves apart
            TIFFWriteScanline(tif, row.data(), y, 0);
        }
        // Closes the current page. The fields set on the next pass then belong to a new directory.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

// An A4 page at 300 dots per inch with staff-like lines and blocks, cheap to code and to compare.
ImagePtr a4Page(int seed)
{
    ImagePtr page(CreateBilevelImage(3508, 2480));
    SetBitsInRect(page.get(), 0, 0, 2480, 3508, 0);
    // The seed moves the lines down by 7 rows and the blocks right by 13 columns per step, so
    // pages with seeds 0, 1 and 2 differ and a mix-up of pages is noticed.
    for (int y = 200 + seed * 7; y < 3300; y += 24)
        SetBitsInRect(page.get(), 150, y, 2180, 3, 1);
    for (int x = 300 + seed * 13; x < 2300; x += 97)
        SetBitsInRect(page.get(), x, 400 + (x % 1000), 19, 15, 1);
    SetResolutionX(page.get(), 300);
    SetResolutionY(page.get(), 300);
    return page;
}

TEST(ImageFiles, BmpPolarityByPalette)
{
    vl::test::TempDir dir;
    // A0 is 1010 0000, and a width of 4 uses the first four bits. The three zero bytes pad the row
    // to the multiple of four that BMP demands; the explicit length keeps them in the string.
    const std::string rows = std::string("\xA0\0\0\0", 4); // "#.#" with ones as bits
    struct Case {
        const char* name;
        std::vector<RGBQUAD> palette;
        const char* row;
    } cases[] = {{"white, black kept", kWhiteBlack, "#.#."}, {"black, white inverted", kBlackWhite, ".#.#"}};
    for (const Case& c : cases) {
        vl::test::writeFile(dir.file("p.bmp"), bmpFile(1, 4, 1, c.palette, rows));
        DWORD format = 0;
        SetPtr set(LoadImageFile(dir.file("p.bmp").c_str(), false, &format));
        ASSERT_TRUE(set) << c.name;
        EXPECT_EQ(format, DWORD(kFormatBmp));
        // A palette with white first means that set bits are already ink and stay as they are.
        // With black first the set bits are paper, so the loader turns the row over.
        EXPECT_EQ(rowsOf(GetSetPage(set.get(), 0))[0], c.row) << c.name;
    }
}

TEST(ImageFiles, BmpResolutionsReadAsWholeDotsPerInch)
{
    vl::test::TempDir dir;
    const std::string rows = std::string("\xA0\0\0\0", 4);
    // No single division satisfies the first two cases: 11811 / 39.37 is 300 but 11700 / 39.37 is
    // about 297, while 11811 / 39 is about 303. The reader has to recognise both as 300.
    struct Case
    {
        std::uint32_t pelsPerMeter;
        int dpi;
    } cases[] = {
        {11811, 300},                 // true metric 300 dpi, as scanners and other programs write it
        {11700, 300},                 // 300 x 39, as this program writes it
        {2835, 72},                   // 72 dpi, metric
        {3937, 100},                  // 100 dpi, metric
        {0, 0},                       // none stated
        {0x7fffffff, kMaxResolution}, // nonsense is bounded
        {0x80000000, 0},              // a negative count states no resolution
    };
    for (const Case& c : cases) {
        vl::test::writeFile(dir.file("r.bmp"), bmpFile(1, 4, 1, kWhiteBlack, rows, 0, c.pelsPerMeter));
        SetPtr set(LoadImageFile(dir.file("r.bmp").c_str(), false, nullptr));
        ASSERT_TRUE(set) << c.pelsPerMeter;
        EXPECT_EQ(GetResolutionX(GetSetPage(set.get(), 0)), c.dpi) << c.pelsPerMeter;
        EXPECT_EQ(GetResolutionY(GetSetPage(set.get(), 0)), c.dpi) << c.pelsPerMeter;
    }
}

// Pages of 300 dpi written by ImageMagick (tests/data/images/README says how), read, saved as TIFF by this
// program and read again.
TEST(ImageFiles, ThreeHundredDpiPagesFromAnotherProgramStayThreeHundred)
{
    vl::test::TempDir dir;
    for (const char* name : {"density-300.bmp", "density-300-inch.tif", "density-118-cm.tif"}) {
        const std::string path = vl::test::sourceDir() + "/tests/data/images/" + name;
        SetPtr set(LoadImageFile(path.c_str(), false, nullptr));
        ASSERT_TRUE(set) << name;
        EXPECT_EQ(GetResolutionX(GetSetPage(set.get(), 0)), 300) << name;
        EXPECT_EQ(GetResolutionY(GetSetPage(set.get(), 0)), 300) << name;
        const std::string saved = dir.file("saved.tif");
        ASSERT_EQ(SaveImageSet(saved.c_str(), set.get(), kFormatTiffGroup4Alt), 0) << name;
        // The tag is read with libtiff itself, so an error that the program's writer and reader
        // share cannot hide.
        TIFF* tif = TIFFOpen(saved.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        float xres = 0;
        TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
        TIFFClose(tif);
        EXPECT_EQ(xres, 300.0f) << name;
        SetPtr back(LoadImageFile(saved.c_str(), false, nullptr));
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(GetResolutionX(GetSetPage(back.get(), 0)), 300) << name;
        // In memory the resolution is kept as dots per inch times 39, so 300 appears as 11700 and
        // not as the metric 11811.
        EXPECT_EQ(GetImageDib(GetSetPage(back.get(), 0))->biXPelsPerMeter, 300 * 39) << name;
        EXPECT_TRUE(vl::test::samePixels(GetSetPage(back.get(), 0), GetSetPage(set.get(), 0))) << name;
    }
}

TEST(ImageFiles, CompressedBmpIsRefusedWithItsOwnCode)
{
    vl::test::TempDir dir;
    vl::test::writeFile(dir.file("rle.bmp"), bmpFile(8, 4, 1, std::vector<RGBQUAD>(256), "\x04\x01\0\x01", 1));
    // The load yields nothing, but the format is still filled in, and it is the one thing that
    // tells a compressed bitmap from other refusals.
    DWORD format = 0;
    EXPECT_EQ(LoadImageFile(dir.file("rle.bmp").c_str(), false, &format), nullptr);
    EXPECT_EQ(format, DWORD(kFormatBmpCompressed));
    // Starts at a value the call would not give, so the 0 below proves that a refusal resets the
    // count.
    int count = 7;
    EXPECT_EQ(GetImageFilePageCount(dir.file("rle.bmp").c_str(), &count), kImageFileCompressedBmp);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(GetImageFilePageCount(dir.file("missing.bmp").c_str(), &count), -1);
    EXPECT_EQ(GetImageFilePageCount(dir.file("rle.bmp").c_str(), nullptr), -1);
}

TEST(ImageFiles, DamagedBmpHeadersGiveNoImage)
{
    const std::string good = bmpFile(1, 4, 2, kWhiteBlack, std::string(8, '\x80'));
    // The untouched file has to load first; otherwise the refusals below would prove nothing.
    ImagePtr image(ReadBmpImage(reinterpret_cast<const BYTE*>(good.data()), good.size(), nullptr));
    ASSERT_TRUE(image);
    // Each case overwrites one header field at its byte position. For example 0xfffffffe as height
    // is -2, which marks top-down rows, and 3 rows would need 12 bytes where the file has 8.
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
    } cases[] = {
        {"stated size beyond the file", 2, 1000},  {"pixel offset inside the header", 10, 20},
        {"pixel offset beyond the file", 10, 5000}, {"header size beyond the file", 14, 0x7fffffff},
        {"core header", 14, 12},                    {"rows beyond the data", 22, 3},
        {"huge width", 18, 0x7fffffff},             {"top-down rows", 22, 0xfffffffe},
        {"zero width", 18, 0},                      {"bit count 2", 28, 2},
        {"a million rows", 22, 1 << 20},            {"16384 square", 18, 16384},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        // The bit count is only two bytes wide and the compression follows it directly, so a
        // four-byte write would reach into the next field.
        if (c.at == 28)
            bad[28] = char(c.value);
        else
            putU32(bad, c.at, c.value);
        // The square case needs both sides changed: 16384 by 16384 at one bit per pixel claims 32
        // MiB from a file of 70 bytes.
        if (c.value == 16384)
            putU32(bad, 22, c.value);
        // Claimed sizes are refused before the picture is allocated.
        vl::test::LargestAllocation largest;
        EXPECT_EQ(ReadBmpImage(reinterpret_cast<const BYTE*>(bad.data()), bad.size(), nullptr), nullptr) << c.name;
        EXPECT_LT(largest.bytes(), vl::test::kSmallAllocation) << c.name;
    }
    // Tries each shorter length from 0 to 69 of the 70 bytes, so a file that lacks just its last
    // byte is refused too.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_EQ(ReadBmpImage(reinterpret_cast<const BYTE*>(good.data()), length, nullptr), nullptr) << length;
}

TEST(ImageFiles, GreyBmpIsBinarisedWithTheAutomaticThreshold)
{
    vl::test::TempDir dir;
    ImagePtr grey = vl::test::greyFrom(37, 9, [](int x, int y) { return (x * 7 + y * 31) % 256; });
    SetPtr one(NewImageSet());
    RasterImage copy;
    // The set gets a copy, so the grey original stays available for both comparisons below.
    ASSERT_EQ(CopyImage(&copy, grey.get()), 0);
    ASSERT_EQ(AddImage(one.get(), &copy), 0);
    ASSERT_EQ(SaveImageSet(dir.file("grey.bmp").c_str(), one.get(), kFormatBmp), 0);

    DWORD format = 0;
    SetPtr asIs(LoadImageFileAsIs(dir.file("grey.bmp").c_str(), &format));
    ASSERT_TRUE(asIs);
    EXPECT_TRUE(vl::test::samePixels(GetSetPage(asIs.get(), 0), grey.get()));
    SetPtr converted(LoadImageFile(dir.file("grey.bmp").c_str(), false, &format));
    ASSERT_TRUE(converted);
    RasterImage expected;
    // The expected page uses the same threshold and conversion functions as the program. What is
    // tested is that the loader applies them, not how good the threshold is.
    ASSERT_EQ(BinarizeGrey(&expected, grey.get(), ComputeAutoThreshold(grey.get())), 0);
    EXPECT_TRUE(vl::test::samePixels(GetSetPage(converted.get(), 0), &expected));
    FreeImagePixels(&expected);
}

TEST(ImageFiles, ColourBmpLoadsAsIsButNotForRecognition)
{
    vl::test::TempDir dir;
    // Two pixels of three bytes make 6, and two zero bytes pad the row to 8. Byte 4, checked
    // below, is the middle byte of the second pixel.
    const std::string rows("\x01\x02\x03\x04\x05\x06\0\0", 8);
    vl::test::writeFile(dir.file("c.bmp"), bmpFile(24, 2, 1, {}, rows));
    SetPtr set(LoadImageFileAsIs(dir.file("c.bmp").c_str(), nullptr));
    ASSERT_TRUE(set);
    EXPECT_EQ(GetPixelType(GetSetPage(set.get(), 0)), kPixelRgb24);
    EXPECT_EQ(GetImageRow(GetSetPage(set.get(), 0), 0)[4], 5);
    // A colour bitmap is refused here, whereas the colour TIFF page in TiffPixelLayoutsAndPolarity
    // is converted to bilevel.
    EXPECT_EQ(LoadImageFile(dir.file("c.bmp").c_str(), false, nullptr), nullptr);
}

TEST(ImageFiles, TiffResolutions)
{
    vl::test::TempDir dir;
    // Dots per centimetre are multiplied by 2.54, so 118.11 reads as 300. Without any resolution
    // 200 is assumed, and a ratio of 2 to 1 without a unit becomes 400 by 200.
    struct Case {
        const char* name;
        TiffPage page;
        int dpiX, dpiY;
    } cases[] = {
        {"no resolution", TiffPage{}, 200, 200},
        {"centimetres", [] { TiffPage p; p.unit = RESUNIT_CENTIMETER; p.xres = p.yres = 118.11f; return p; }(), 300, 300},
        {"inches", [] { TiffPage p; p.unit = RESUNIT_INCH; p.xres = 600; p.yres = 300; return p; }(), 600, 300},
        {"no unit keeps the ratio", [] { TiffPage p; p.width = 800; p.unit = RESUNIT_NONE; p.xres = 2; p.yres = 1; return p; }(), 400, 200},
    };
    for (const Case& c : cases) {
        writeTiff(dir.file("r.tif"), {c.page});
        SetPtr set(LoadImageFileAsIs(dir.file("r.tif").c_str(), nullptr));
        ASSERT_TRUE(set) << c.name;
        EXPECT_EQ(GetResolutionX(GetSetPage(set.get(), 0)), c.dpiX) << c.name;
        EXPECT_EQ(GetResolutionY(GetSetPage(set.get(), 0)), c.dpiY) << c.name;
    }
}

TEST(ImageFiles, TiffPixelLayoutsAndPolarity)
{
    vl::test::TempDir dir;
    TiffPage blackIsZero;
    blackIsZero.bitsPerSample = 1;
    blackIsZero.photometric = PHOTOMETRIC_MINISBLACK;
    // In this photometric a 1 bit is white, so F0 is four paper and four ink pixels and has to
    // load as 0F.
    blackIsZero.value = 0xF0;
    TiffPage bottomUp;
    bottomUp.orientation = ORIENTATION_BOTLEFT;
    // The file's rows begin with 40 and 41. With the bottom row stored first, the top row of the
    // loaded page is the one with 41.
    bottomUp.value = 40;
    TiffPage rgb;
    rgb.samples = 3;
    rgb.photometric = PHOTOMETRIC_RGB;
    rgb.value = 90;
    TiffPage greyWhiteIsZero;
    // Where 0 means white, a grey of 10 turns into 255 - 10 = 245. The check reads byte 1 because
    // byte 0 carries the row number.
    greyWhiteIsZero.photometric = PHOTOMETRIC_MINISWHITE;
    greyWhiteIsZero.value = 10;
    writeTiff(dir.file("p.tif"), {blackIsZero, bottomUp, rgb, greyWhiteIsZero});
    SetPtr set(LoadImageFileAsIs(dir.file("p.tif").c_str(), nullptr));
    ASSERT_TRUE(set);
    ASSERT_EQ(set->count, 4);
    EXPECT_EQ(rowsOf(GetSetPage(set.get(), 0))[0], "....####") << "white-is-one pages are inverted";
    EXPECT_EQ(GetImageRow(GetSetPage(set.get(), 1), 0)[0], 41) << "bottom-up rows are turned over";
    EXPECT_EQ(GetPixelType(GetSetPage(set.get(), 2)), kPixelRgb24);
    EXPECT_EQ(GetImageRow(GetSetPage(set.get(), 3), 0)[1], 245) << "grey pages read dark from 0";
    // The same file through the converting loader: grey and colour pages alike come out bilevel,
    // and none is dropped.
    SetPtr bilevel(LoadImageFile(dir.file("p.tif").c_str(), false, nullptr));
    ASSERT_TRUE(bilevel);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetPixelType(GetSetPage(bilevel.get(), i)), kPixelBilevel);
}

TEST(ImageFiles, OneUnreadablePageRefusesTheWholeFile)
{
    vl::test::TempDir dir;
    TiffPage sixteen;
    sixteen.bitsPerSample = 16;
    writeTiff(dir.file("bad.tif"), {TiffPage{}, sixteen});
    EXPECT_EQ(LoadImageFile(dir.file("bad.tif").c_str(), false, nullptr), nullptr);
    // Page 1 is readable by itself, yet it is refused because a later page is not. The page count
    // fails for the same reason, so a caller does not get part of a file.
    EXPECT_EQ(LoadImageFilePage(dir.file("bad.tif").c_str(), 1, false, nullptr), nullptr);
    int count = 0;
    EXPECT_EQ(GetImageFilePageCount(dir.file("bad.tif").c_str(), &count), -1);
}

TEST(ImageFiles, ThreePageGroup4A4RoundTripIsBitIdentical)
{
    vl::test::TempDir dir;
    SetPtr set(NewImageSet());
    std::vector<ImagePtr> originals;
    for (int i = 0; i < 3; ++i) {
        originals.push_back(a4Page(i));
        RasterImage copy;
        // A copy goes into the set, and the original stays behind as the reference for the
        // comparison after the round trip.
        ASSERT_EQ(CopyImage(&copy, originals.back().get()), 0);
        ASSERT_EQ(AddImage(set.get(), &copy), 0);
    }
    const std::string path = dir.file("three.tif");
    ASSERT_EQ(SaveImageSet(path.c_str(), set.get(), kFormatTiffGroup4Alt), 0);
    DWORD format = 0;
    SetPtr back(LoadImageFile(path.c_str(), false, &format));
    ASSERT_TRUE(back);
    // The reported format is the TIFF compression number, 4 for Group 4, and not the constant that
    // was passed to the save.
    EXPECT_EQ(format, 4u);
    ASSERT_EQ(back->count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(vl::test::samePixels(GetSetPage(back.get(), i), originals[i].get())) << i;
        EXPECT_EQ(GetResolutionX(GetSetPage(back.get(), i)), 300);
    }
    int count = 0;
    EXPECT_EQ(GetImageFilePageCount(path.c_str(), &count), 0);
    EXPECT_EQ(count, 3);
    ImagePtr second(LoadImageFilePage(path.c_str(), 2, false, &format));
    ASSERT_TRUE(second);
    EXPECT_TRUE(vl::test::samePixels(second.get(), originals[1].get()));
    // Pages run from 1 to 3 here, so both 4 and 0 yield nothing.
    EXPECT_EQ(LoadImageFilePage(path.c_str(), 4, false, nullptr), nullptr);
    EXPECT_EQ(LoadImageFilePage(path.c_str(), 0, false, nullptr), nullptr);

    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    // Both texts stay owned by libtiff: they are not freed here and must be read before the file
    // is closed.
    char* software = nullptr;
    char* stamp = nullptr;
    std::uint16_t photometric = 9;
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_SOFTWARE, &software), 1);
    EXPECT_STREQ(software, "NUVAR");
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_DATETIME, &stamp), 1);
    // A TIFF date has the fixed form YYYY:MM:DD HH:MM:SS, which is 19 characters.
    EXPECT_EQ(std::strlen(stamp), 19u);
    EXPECT_EQ(TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric), 1);
    // White is zero in the file, which means that ink is written as set bits without turning the
    // page over.
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE);
    TIFFClose(tif);
}

TEST(ImageFiles, GreyPagesRoundTripWithEachCompression)
{
    vl::test::TempDir dir;
    // A width of 61 is no multiple of four, so the padding of rows in memory is covered as well.
    ImagePtr grey = vl::test::greyFrom(61, 17, [](int x, int y) { return (x * y + x) % 256; });
    // Fax coding cannot hold grey levels: such pages go out with LZW.
    const std::pair<DWORD, DWORD> cases[] = {{kFormatTiffLzw, 5},
                                             {kFormatTiffPackBitsAlt, 32773},
                                             {kFormatTiffNone, 1},
                                             {kFormatTiffGroup4, 5}};
    // Each pair holds the format asked for and the compression number reported on reading. In the
    // last one Group 4 is asked for and 5, which is LZW, comes back.
    for (auto [format, compression] : cases) {
        RasterImage* pages[] = {grey.get()};
        ASSERT_EQ(SaveImagesAsFile(dir.file("g.tif").c_str(), pages, 1, format), 0) << format;
        DWORD reported = 0;
        SetPtr back(LoadImageFileAsIs(dir.file("g.tif").c_str(), &reported));
        ASSERT_TRUE(back) << format;
        EXPECT_EQ(GetPixelType(GetSetPage(back.get(), 0)), kPixelGrey8);
        EXPECT_TRUE(vl::test::samePixels(GetSetPage(back.get(), 0), grey.get())) << format;
        EXPECT_EQ(reported, compression) << format;
    }
}

TEST(ImageFiles, FailedSavesLeaveTheOldFileAlone)
{
    vl::test::TempDir dir;
    const std::string path = dir.file("keep.tif");
    vl::test::writeFile(path, "old contents");
    RasterImage rgb;
    ASSERT_EQ(CreateImage(&rgb, 2, 2, kPixelRgb24), 0);
    ImagePtr good = bilevelFrom({"#."});
    // The failures below are intended, so the report hook is taken out for them and put back once
    // they are done.
    SetRasterReportHook(nullptr);
    EXPECT_EQ(SaveImage(path.c_str(), &rgb, kFormatTiffNoneAlt), kRasterUnsupported);
    // The first page could be written and the second could not. The whole save has to fail, and
    // the file must not be left with one new page in it.
    RasterImage* pages[] = {good.get(), &rgb};
    EXPECT_EQ(SaveImagesAsFile(path.c_str(), pages, 2, kFormatTiffGroup4), kRasterUnsupported)
        << "a save that cannot write every page fails";
    EXPECT_EQ(SaveImagesAsFile(path.c_str(), pages, 1, 77), kRasterUnsupported);
    // The error for a folder that does not exist depends on the route: -5 for a single image,
    // kRasterFailed for a TIFF page list and -2 for a BMP.
    EXPECT_EQ(SaveImage(dir.file("no/such/folder.tif").c_str(), good.get(), 4), -5);
    EXPECT_EQ(SaveImagesAsFile(dir.file("no/such/folder.tif").c_str(), pages, 1, 4), kRasterFailed);
    EXPECT_EQ(SaveImagesAsFile(dir.file("no/such/folder.bmp").c_str(), pages, 1, kFormatBmp), -2);
    SetRasterReportHook(DefaultRasterReportHook);
    EXPECT_EQ(vl::test::readFile(path), "old contents");
    // Counts the entries of the folder: keep.tif must be the only one after all the failed saves.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";
    FreeImagePixels(&rgb);
}

TEST(ImageFiles, AppendingKeepsEarlierGreyPagesGrey)
{
    vl::test::TempDir dir;
    const std::string path = dir.file("a.tif");
    ImagePtr grey = vl::test::greyFrom(20, 10, [](int x, int) { return x * 10; });
    ImagePtr bilevel = bilevelFrom({"#..#", ".##."});
    ASSERT_EQ(AppendImageToTiff(path.c_str(), grey.get(), kFormatTiffLzw), 0) << "a missing file is started";
    // Group 4 cannot hold grey levels. That the first page still matches exactly shows that the
    // format of an appended page is not applied to the pages already there.
    ASSERT_EQ(AppendImageToTiff(path.c_str(), bilevel.get(), kFormatTiffGroup4), 0);
    SetPtr back(LoadImageFileAsIs(path.c_str(), nullptr));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->count, 2);
    EXPECT_TRUE(vl::test::samePixels(GetSetPage(back.get(), 0), grey.get()));
    EXPECT_EQ(rowsOf(GetSetPage(back.get(), 1)), rowsOf(bilevel.get()));
}

TEST(ImageFiles, DamagedTiffGivesAnErrorNeverACrash)
{
    vl::test::TempDir dir;
    ImagePtr page = bilevelFrom({"#...#...#..#", ".#.#.#.#.#.#", "##..##..##.."});
    RasterImage* pages[] = {page.get(), page.get()};
    ASSERT_EQ(SaveImagesAsFile(dir.file("ok.tif").c_str(), pages, 2, kFormatTiffGroup4), 0);
    const std::string good = vl::test::readFile(dir.file("ok.tif"));
    vl::test::ReportCatcher reports;
    int loaded = 0;
    // Damages the file at each of its bytes in three ways: cut off before it, with all its bits
    // flipped, or with the byte set to 0x7f. The first cut leaves an empty file.
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (int variant = 0; variant < 3; ++variant) {
            std::string bad = variant == 0 ? good.substr(0, i) : good;
            if (variant == 1)
                bad[i] = char(bad[i] ^ 0xff);
            if (variant == 2)
                bad[i] = char(0x7f);
            vl::test::writeFile(dir.file("bad.tif"), bad);
            SetPtr set(LoadImageFile(dir.file("bad.tif").c_str(), false, nullptr));
            // The count and the single page are not checked, since either outcome is allowed.
            // Getting through the loop is the test, and the smart pointers release whatever did
            // load.
            int count = 0;
            GetImageFilePageCount(dir.file("bad.tif").c_str(), &count);
            ImagePtr single(LoadImageFilePage(dir.file("bad.tif").c_str(), 2, false, nullptr));
            loaded += set != nullptr;
        }
    }
    EXPECT_FALSE(reports.lines().empty()) << "libtiff's complaints reach the report channel";
    // Some changes hit bytes that do not stop a load. If not one variant loaded, the loop would
    // have exercised nothing but early refusals.
    EXPECT_GT(loaded, 0);
    vl::test::writeFile(dir.file("text.tif"), "plain text, not a picture");
    EXPECT_EQ(LoadImageFile(dir.file("text.tif").c_str(), false, nullptr), nullptr);
    EXPECT_TRUE(reports.saw("Not a TIFF"));
}

// A little-endian TIFF file of one page whose single strip holds dataBytes bytes.
std::string tiffClaiming(std::uint32_t width, std::uint32_t height, std::uint16_t bits, std::uint16_t compression,
                         std::size_t dataBytes)
{
    struct Entry
    {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    const std::uint32_t dataAt = 8;
    // TIFF wants a directory at an even offset, so the data length is rounded up: 16 bytes put the
    // directory at 24, and 9 bytes would put it at 18.
    const std::uint32_t ifdAt = dataAt + std::uint32_t((dataBytes + 1) & ~std::size_t(1));
    // The entries are sorted by tag, as the format requires. Type 3 is a 16-bit and type 4 a
    // 32-bit number. Rows per strip equals the height, which makes the whole page one strip.
    const Entry entries[] = {
        {256, 4, width}, {257, 4, height}, {258, 3, bits}, {259, 3, compression},
        {262, 3, bits == 1 ? 0u : 1u}, {273, 4, dataAt}, {277, 3, 1}, {278, 4, height},
        {279, 4, std::uint32_t(dataBytes)},
    };
    // II stands for little-endian and the star is 42, TIFF's own number. Its high byte is a zero,
    // added separately because a literal would end there.
    std::string s = "II*";
    s += '\0';
    const auto put = [&s](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s += char(v >> (8 * i));
    };
    put(ifdAt, 4);
    s += std::string(ifdAt - dataAt, '\0');
    put(std::size(entries), 2);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(1, 4);
        // The value field is always four bytes. A 16-bit number fits as well, because its bytes
        // come first in little-endian order.
        put(e.value, 4);
    }
    // An offset of 0 to the next directory says that this page is the last.
    put(0, 4);
    return s;
}

// A page is allocated before its rows are decoded: a file too small to hold the page it claims, in its
// compression, is refused first.
TEST(ImageFiles, ATiffPageItsFileCannotHoldIsRefusedBeforeAllocation)
{
    vl::test::TempDir dir;
    vl::test::ReportCatcher reports;
    struct Case
    {
        const char* what;
        std::uint32_t width, height;
        std::uint16_t bits, compression;
        std::size_t dataBytes;
        bool loads;
    };
    // The first case needs 8 x 2 = 16 bytes and has exactly those, so it loads. The second claims
    // 16384 x 16384 = 268435456 bytes with 64 in the file, and the fax page 2500 x 100000 =
    // 250000000 with 100.
    const Case cases[] = {
        {"uncompressed, whole", 8, 2, 8, COMPRESSION_NONE, 16, true},
        {"uncompressed, 16384 square in 64 bytes", 16384, 16384, 8, COMPRESSION_NONE, 64, false},
        {"group 4, 100000 rows in 100 bytes", 20000, 100000, 1, COMPRESSION_CCITTFAX4, 100, false},
        {"LZW, 16000 square in 200 bytes", 16000, 16000, 8, COMPRESSION_LZW, 200, false},
        {"deflate, 16000 square in 200 bytes", 16000, 16000, 8, COMPRESSION_ADOBE_DEFLATE, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("claim.tif");
        std::string bytes = tiffClaiming(c.width, c.height, c.bits, c.compression, c.dataBytes);
        // The strip's bytes are a ramp, so that the whole uncompressed page has content.
        for (std::size_t i = 0; i < c.dataBytes; ++i)
            bytes[8 + i] = char(i * 16);
        vl::test::writeFile(path, bytes);
        vl::test::LargestAllocation largest;
        SetPtr set(LoadImageFile(path.c_str(), false, nullptr));
        int count = 0;
        GetImageFilePageCount(path.c_str(), &count);
        ImagePtr page(LoadImageFilePage(path.c_str(), 1, false, nullptr));
        // Loading the whole file and loading just page 1 have to agree. The allocation limit below
        // covers both of them and the page count between them.
        EXPECT_EQ(set != nullptr, c.loads);
        EXPECT_EQ(page != nullptr, c.loads);
        EXPECT_LT(largest.bytes(), vl::test::kSmallAllocation);
    }
}

TEST(ImageFiles, NextTiffImageOnAWritingHandleIsRefused)
{
    vl::test::TempDir dir;
    vl::test::ReportCatcher reports;
    TiffFileHandle handle;
    handle.tif = TIFFOpen(dir.file("w.tif").c_str(), "w");
    // The handle is filled by hand as one open for writing, with mode 1, the number the report
    // below begins with. For the same reason it is closed with libtiff directly.
    handle.mode = 1;
    ASSERT_NE(handle.tif, nullptr);
    EXPECT_EQ(NextTIFFImage(&handle), kRasterUnsupported);
    EXPECT_TRUE(reports.saw("1 NextTIFFImage: fichier TIFF pas en lecture"));
    TIFFClose(handle.tif);
}

} // namespace
