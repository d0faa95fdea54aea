/*
 * Checks that a bilevel image reached through a handle holds its paper as set bits, whatever
 * colour order the incoming DIB had, and that its resolution reads back per metre. scannerDib lays
 * out a DIB in a byte vector, MakeImageHandle turns it into a handle, and the pixels are read
 * through the image pointer that the handle points to. DeleteHandleImage takes the handle's
 * address, so it can set it to null.
 */
#include "images/ImageHandle.h"

#include "images/ImageOps.h"
#include "tests/images/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A packed 1-bit DIB as a scanner hands it over: header, two colours (black first), rows.
std::vector<BYTE> scannerDib(int width, int height, bool blackFirst)
{
    const int stride = ImageStrideFor(1, width);
    std::vector<BYTE> block(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD) + std::size_t(stride) * height, 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 1;
    h.biXPelsPerMeter = h.biYPelsPerMeter = 11811;
    std::memcpy(block.data(), &h, sizeof h);
    RGBQUAD colours[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    if (!blackFirst)
        std::swap(colours[0], colours[1]);
    std::memcpy(block.data() + sizeof h, colours, sizeof colours);
    // One dark pixel in the top-left corner on light paper.
    BYTE* rows = block.data() + sizeof h + sizeof colours;
    const BYTE paper = blackFirst ? 0xFF : 0x00;
    std::memset(rows, paper, std::size_t(stride) * height);
    // A DIB with a positive height stores its bottom row first, so the top row is the last one in
    // the block. Flipping 0x80 changes only the leftmost pixel: 0xFF becomes 0x7F, 0x00 becomes
    // 0x80.
    rows[std::size_t(stride) * (height - 1)] = BYTE(paper ^ 0x80);
    return block;
}

TEST(ImageHandle, ScannerPagesComeInWithPaperAsSetBits)
{
    for (bool blackFirst : {true, false}) {
        std::vector<BYTE> dib = scannerDib(20, 10, blackFirst);
        ImageHandle handle = nullptr;
        ASSERT_EQ(MakeImageHandle(0, 0, reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), &handle), 0);
        ASSERT_TRUE(HasHandleImage(handle));
        const BYTE* top = GetImageRow(*handle, 0);
        EXPECT_EQ(top[0] & 0x80, 0) << blackFirst << ": the dark pixel is a clear bit";
        EXPECT_EQ(top[0] & 0x40, 0x40) << blackFirst << ": the paper is set";
        EXPECT_EQ(GetHandleDib(handle)->biWidth, 20);
        EXPECT_EQ(GetHandleBits(handle), (*handle)->bits);
        EXPECT_EQ(InvertHandleImage(handle), 0);
        EXPECT_EQ(GetImageRow(*handle, 0)[0] & 0xC0, 0x80);
        EXPECT_EQ(DeleteHandleImage(&handle), 0);
        EXPECT_EQ(handle, nullptr);
    }
    ImageHandle blank = nullptr;
    // Without a DIB the size comes from the first two arguments, height before width.
    ASSERT_EQ(MakeImageHandle(30, 50, nullptr, &blank), 0);
    EXPECT_EQ(GetImageWidth(*blank), 50);
    EXPECT_EQ(GetImageHeight(*blank), 30);
    EXPECT_EQ(DeleteHandleImage(&blank), 0);

    BITMAPINFOHEADER bad{};
    bad.biSize = sizeof bad;
    bad.biBitCount = 1;
    bad.biWidth = -4;
    bad.biHeight = 4;
    // Starts out non-null, so the null found afterwards must have been written by the failing
    // call.
    ImageHandle refused = reinterpret_cast<ImageHandle>(1);
    EXPECT_EQ(MakeImageHandle(0, 0, &bad, &refused), -1);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(MakeImageHandle(0, 0, nullptr, nullptr), -1);
    EXPECT_FALSE(HasHandleImage(nullptr));
    EXPECT_EQ(InvertHandleImage(nullptr), -1);
    EXPECT_EQ(DeleteHandleImage(nullptr), -1);
}

TEST(ImageHandle, ResolutionsByUnit)
{
    ImageHandle handle = nullptr;
    ASSERT_EQ(MakeImageHandle(4, 4, nullptr, &handle), 0);
    // The cases share one handle and depend on their order: the second sets 5000 and 7000, which
    // the last three must leave alone. 600/2 per inch is 300 / 0.0254 = 11811 per metre. A bad
    // value on one axis also holds back the other: in the fourth case y is a valid 300/1, yet it
    // stays 7000.
    struct Case
    {
        std::uint32_t xNum, xDen, yNum, yDen;
        int unit;
        LONG xPerMetre, yPerMetre;
    } cases[] = {
        {600, 2, 400, 1, kUnitPerInch, 11811, 15748},     {5000, 1, 7000, 1, kUnitPerMetre, 5000, 7000},
        {300, 1, 300, 1, kUnitNone, 5000, 7000},          // no unit: unchanged
        {300, 0, 300, 1, kUnitPerInch, 5000, 7000},       // no denominator: unchanged
        {4000000000u, 1, 1, 1, kUnitPerInch, 5000, 7000}, // beyond a header: unchanged
    };
    for (const Case& c : cases) {
        // The setter answers 0 even when it leaves the resolution unchanged, so only reading it
        // back shows whether a value was taken.
        EXPECT_EQ(SetHandleResolution(handle, c.xNum, c.xDen, c.yNum, c.yDen, c.unit), 0);
        std::uint32_t xNum = 0, xDen = 0, yNum = 0, yDen = 0;
        int unit = 0;
        ASSERT_EQ(GetHandleResolution(handle, &xNum, &xDen, &yNum, &yDen, &unit), 0);
        EXPECT_EQ(LONG(xNum), c.xPerMetre) << c.xNum;
        EXPECT_EQ(LONG(yNum), c.yPerMetre) << c.yNum;
        EXPECT_EQ(xDen, 1u);
        EXPECT_EQ(unit, kUnitPerMetre);
    }
    EXPECT_DOUBLE_EQ(PelsPerMeterFromDpi(100), 3937.007874015748);
    EXPECT_EQ(GetHandleResolution(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(SetHandleResolution(nullptr, 1, 1, 1, 1, kUnitPerInch), -1);
    DeleteHandleImage(&handle);
}

} // namespace
