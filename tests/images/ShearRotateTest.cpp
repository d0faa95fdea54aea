/*
 * Tests rotation from its smallest steps up: the shift of one row or column of a DIB, then
 * DeskewImage, which turns a page in place, then Rotate and RotatePageImage, whose results can be
 * larger than their input. Pictures are drawn as text or rectangles, turned, and read back pixel
 * by pixel. Positive angles must mean counter-clockwise throughout, and areas the turned page no
 * longer covers must become paper. Whether a set bit means ink or paper varies between tests, so
 * read it from how each page is drawn.
 */
#include "images/ShearRotate.h"

#include "images/ImageOps.h"
#include "images/ImageRotate.h"
#include "tests/images/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using vl::test::bilevelFrom;
using vl::test::ImagePtr;
using vl::test::rowsOf;

// The leftmost pixel is the highest bit of its byte: x = 10 reads row[1] shifted right by 5.
bool bit(const BYTE* row, int x)
{
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

TEST(ShearRotate, RowShiftsFillWithPaperAndKeepPaddingSet)
{
    // Width 100: 16 row bytes, 28 padding bits.
    struct Case
    {
        // Positive moves right. By 9, columns 0..19 land on 9..28; by -5 the first five columns
        // drop off and 5..19 land on 0..14; by 99 only column 0 is left, at 99.
        int shift;
        int firstInk, lastInk; // where the ink of columns 0..19 lands
    } cases[] = {{9, 9, 28}, {-5, 0, 14}, {0, 0, 19}, {100, -1, -1}, {-100000, -1, -1}, {99, 99, 99}};
    for (const Case& c : cases) {
        std::vector<BYTE> row(16, 0xFF);
        row[0] = row[1] = 0;
        row[2] = 0x0F; // columns 0..19 ink (clear), the rest paper
        const std::uint32_t padding = DibRowPaddingMask(100, 1);
        std::memset(row.data() + 12, 0x00, 4); // padding starts clear and ends set
        // Byte 12 carries columns 96..99 in its high half. Setting those back to paper leaves just
        // the 28 padding bits clear, so the shift itself has to set them, even when it is 0.
        std::memset(row.data() + 12, 0xF0, 1);
        ShiftDibRow(row.data(), c.shift, 1, 16, padding, 0xFF);
        // Both stay -1 when the shift has pushed all the ink off the row.
        int first = -1, last = -1;
        for (int x = 0; x < 100; ++x)
            if (!bit(row.data(), x)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        EXPECT_EQ(first, c.firstInk) << c.shift;
        EXPECT_EQ(last, c.lastInk) << c.shift;
        for (int x = 100; x < 128; ++x)
            EXPECT_TRUE(bit(row.data(), x)) << c.shift << " padding bit " << x;
    }
}

// The mask applies to a row's last four bytes read as a little-endian word, so the row's final
// byte is the top one. Width 31 leaves one spare bit, the lowest of that byte: 0x01000000. Width
// 100 leaves the low half of byte 12 and all of bytes 13..15: 0xFFFFFF0F.
TEST(ShearRotate, PaddingMasksCountFromTheLastByteUp)
{
    EXPECT_EQ(DibRowPaddingMask(32, 1), 0u);
    EXPECT_EQ(DibRowPaddingMask(31, 1), 0x01000000u);
    EXPECT_EQ(DibRowPaddingMask(100, 1), 0xFFFFFF0Fu);
    EXPECT_EQ(DibRowPaddingMask(3, 8), 0xFF000000u);
    EXPECT_EQ(DibRowPaddingMask(1, 24), 0xFF000000u);
}

TEST(ShearRotate, ColumnShiftsMoveOnlyTheirColumn)
{
    // Bottom-up rows of a 3 x 4 grey picture; column 1 moves two rows towards the top.
    std::vector<BYTE> bits(4 * 4);
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 3; ++x)
            bits[r * 4 + x] = BYTE(10 * r + x);
    // Storage row 0 is the bottom of the picture, so moving towards the top means a higher row
    // index. The 1 and 11 of rows 0 and 1 arrive in rows 2 and 3, 21 and 31 fall off, and the two
    // emptied rows take the fill value 255.
    ShiftDibColumn(bits.data(), 1, 2, 8, 4, 4, 255);
    EXPECT_EQ(bits[0 * 4 + 1], 255);
    EXPECT_EQ(bits[1 * 4 + 1], 255);
    EXPECT_EQ(bits[2 * 4 + 1], 1);
    EXPECT_EQ(bits[3 * 4 + 1], 11);
    EXPECT_EQ(bits[3 * 4 + 0], 30) << "other columns stay";
    ShiftDibColumn(bits.data(), 1, -9, 8, 4, 4, 7);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(bits[r * 4 + 1], 7) << "a shift past the height fills the column";

    // Bilevel: only the column's bit moves.
    ImagePtr image = bilevelFrom({"........", "........", "..#.#..."});
    // Columns 2 and 4 share a byte, so the shift has to mask out its own bit. A set bit is '#',
    // and the fill of 0x00 leaves '.' behind.
    ShiftDibColumn(image->bits, 2, 1, 1, 3, image->stride, 0x00);
    EXPECT_EQ(rowsOf(image.get()), (std::vector<std::string>{"........", "..#.....", "....#..."}));
}

// Returns the topmost row with ink in the right half. The scan starts one column left of the
// centre because a quarter turn puts the dot straight above it, where rounding may move it a
// pixel. On 8-bit images dark means below 128 and inkIsSet is ignored.
int inkRowRightOfCentre(const RasterImage* image, bool inkIsSet)
{
    for (int y = 0; y < GetImageHeight(image); ++y)
        for (int x = GetImageWidth(image) / 2 - 1; x < GetImageWidth(image); ++x) {
            if (GetImageBitCount(image) == 8 ? GetImageRow(image, y)[x] < 128
                                             : bit(GetImageRow(image, y), x) == inkIsSet)
                return y;
        }
    return -1;
}

// Every road turns a positive angle counter-clockwise: a dot right of the centre moves up.
TEST(ShearRotate, OneDirectionOnEveryRoad)
{
    const int side = 41, centre = side / 2;
    // Draws the same dot in either convention; '#' is a set bit, so the background is '.' when ink
    // is set and '#' when ink is clear.
    auto dotPage = [&](bool inkIsSet) {
        std::vector<std::string> rows(side, std::string(side, inkIsSet ? '.' : '#'));
        rows[centre][centre + 15] = inkIsSet ? '#' : '.';
        return bilevelFrom(rows);
    };
    auto greyDot = [&] {
        return vl::test::greyFrom(side, side,
                                  [&](int x, int y) { return x == centre + 15 && y == centre ? 0 : 255; });
    };
    // The dot sits 15 pixels right of the centre, so it should rise by about 7.5 rows at 30
    // degrees and by 15 at 90.
    for (double degrees : {30.0, 90.0}) {
        RasterImage target;
        ImagePtr ink = dotPage(true);
        ASSERT_EQ(Rotate(&target, ink.get(), degrees, true), 0);
        EXPECT_LT(inkRowRightOfCentre(&target, true), GetImageHeight(&target) / 2)
            << "forward mapping " << degrees;
        FreeImagePixels(&target);

        ImagePtr grey = greyDot();
        ASSERT_EQ(Rotate(&target, grey.get(), degrees, true), 0);
        EXPECT_LT(inkRowRightOfCentre(&target, true), GetImageHeight(&target) / 2) << "grey " << degrees;
        FreeImagePixels(&target);

        ImagePtr paper = dotPage(false);
        ASSERT_EQ(Rotate(&target, paper.get(), degrees, false), 0);
        EXPECT_LT(inkRowRightOfCentre(&target, false), GetImageHeight(&target) / 2) << "inverse " << degrees;
        FreeImagePixels(&target);

        for (int mode : {0, 1}) {
            ImagePtr held = dotPage(false);
            // RotatePageImage takes the address of the page pointer and may change it. The holder
            // lets go first and adopts whatever pointer comes back, so that it never frees a stale
            // one.
            RasterImage* page = held.release();
            ASSERT_EQ(RotatePageImage(&page, degrees, mode), 0);
            held.reset(page);
            EXPECT_LT(inkRowRightOfCentre(page, false), GetImageHeight(page) / 2) << "page, mode " << mode;
            grey = greyDot();
            page = grey.release();
            ASSERT_EQ(RotatePageImage(&page, degrees, mode), 0);
            grey.reset(page);
            EXPECT_LT(inkRowRightOfCentre(page, true), GetImageHeight(page) / 2)
                << "grey page, mode " << mode;
        }
    }
}

TEST(ShearRotate, TopEdgeMovesLeftAndRightEdgeUp)
{
    // Creation takes height before width, while SetBitsInRect takes x, y, width, height: this page
    // is 300 wide and 200 high.
    ImagePtr page(CreateBilevelImage(200, 300));
    SetBitsInRect(page.get(), 0, 0, 300, 200, 1);
    SetBitsInRect(page.get(), 100, 20, 100, 2, 0); // a bar above the centre
    SetBitsInRect(page.get(), 270, 60, 2, 80, 0);  // a bar right of the centre
    // Centroids of the ink of each bar.
    auto centroid = [&](bool top) {
        double sx = 0, sy = 0, n = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                if (!bit(GetImageRow(page.get(), y), x) && (top ? y < 50 : x > 240)) {
                    sx += x;
                    sy += y;
                    n += 1;
                }
        return std::pair{sx / n, sy / n};
    };
    ASSERT_EQ(DeskewImage(page.get(), 5, 1), 1);
    const auto [topX, topY] = centroid(true);
    const auto [rightX, rightY] = centroid(false);
    // Turning (x, y) about the centre by 5 degrees: the top bar moves about 7 left, the right bar 10.5 up.
    EXPECT_NEAR(topX, 149.5 - 6.9, 1.0);
    // The top bar lies 79 rows above the centre: 79 * sin 5 is the 6.9 to the left, 79 * (1 - cos
    // 5) the 0.3 down.
    EXPECT_NEAR(topY, 20.5 + 0.3, 1.0);
    // The right bar lies 121 columns out, giving 121 * (1 - cos 5) = 0.5 to the left and 121 * sin
    // 5 = 10.5 up.
    EXPECT_NEAR(rightX, 270.5 - 0.5, 1.0);
    EXPECT_NEAR(rightY, 99.5 - 10.5, 1.0);
}

// Result 1 means the page is as asked, even if no pixel had to move; 0 means nothing was done,
// because turning is disabled, the angle is not a number or there are no pixels.
TEST(ShearRotate, NoTurnAndDisabledLeaveThePage)
{
    ImagePtr page = bilevelFrom({"#..#....##.", "..#..#.....", "#.........#"});
    const auto before = rowsOf(page.get());
    EXPECT_EQ(DeskewImage(page.get(), 0, 1), 1);
    EXPECT_EQ(rowsOf(page.get()), before);
    EXPECT_EQ(DeskewImage(page.get(), 12, 0), 0);
    EXPECT_EQ(rowsOf(page.get()), before);
    EXPECT_EQ(DeskewImage(page.get(), std::numeric_limits<double>::quiet_NaN(), 1), 0);
    EXPECT_EQ(rowsOf(page.get()), before);
    RasterImage empty;
    EXPECT_EQ(DeskewImage(&empty, 3, 1), 0);
    BYTE* none = nullptr;
    EXPECT_EQ(ShearRotateDib(&none, 3, 1, nullptr), 0);
}

// Angles near a half turn shear by more than the page; nothing may be written outside its rows.
TEST(ShearRotate, HugeAnglesStayInsideThePage)
{
    // At 29 pixels wide, a bilevel row ends in 3 padding bits and a 24-bit row of 87 bytes in one
    // padding byte, so the row ends are uneven ones.
    for (int type : {kPixelBilevel, kPixelGrey8, kPixelRgb24, kPixelRgb32}) {
        for (double degrees : {179.99, -179.999, 180.0, 1e9, 89.0, -135.0}) {
            RasterImage page;
            ASSERT_EQ(CreateImage(&page, 37, 29, type), 0);
            std::memset(page.bits, 0x5A, std::size_t(page.stride) * 37);
            EXPECT_EQ(DeskewImage(&page, degrees, 1), 1) << type << " " << degrees;
            FreeImagePixels(&page);
        }
    }
}

TEST(ShearRotate, GreyAndColourPagesGetWhiteCorners)
{
    for (int type : {kPixelGrey8, kPixelRgb24, kPixelRgb32}) {
        RasterImage page;
        ASSERT_EQ(CreateImage(&page, 60, 80, type), 0);
        std::memset(page.bits, 0x40, std::size_t(page.stride) * 60);
        ASSERT_EQ(DeskewImage(&page, 10, 1), 1);
        const int bytes = GetImageBitCount(&page) / 8;
        // Turned by 10 degrees, a corner 40 across and 30 down from the centre reaches 44.6 across
        // or 36.5 down, so none of the four is covered by the old page. The fourth byte of 32-bit
        // pixels is left out of the check.
        for (auto [x, y] : {std::pair{0, 0}, {79, 0}, {0, 59}, {79, 59}})
            for (int b = 0; b < std::min(bytes, 3); ++b)
                EXPECT_EQ(GetImageRow(&page, y)[x * bytes + b], 255) << type << " corner " << x << "," << y;
        EXPECT_EQ(GetImageRow(&page, 30)[40 * bytes], 0x40) << type;
        FreeImagePixels(&page);
    }
}

// 32-bit pages turn like the others: their columns move too.
TEST(ShearRotate, ThirtyTwoBitPagesTurnLikeGreyOnes)
{
    RasterImage grey, colour;
    ASSERT_EQ(CreateImage(&grey, 50, 70, kPixelGrey8), 0);
    ASSERT_EQ(CreateImage(&colour, 50, 70, kPixelRgb32), 0);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 70; ++x) {
            // Values stop at 249, so none is mistaken for the white fill, and neighbours differ,
            // so a pixel out of place shows. All four colour bytes are equal, which is why
            // comparing the first is enough.
            const BYTE v = BYTE((x * 7 + y * 13) % 250);
            GetImageRow(&grey, y)[x] = v;
            std::memset(GetImageRow(&colour, y) + 4 * x, v, 4);
        }
    ASSERT_EQ(DeskewImage(&grey, -7, 1), 1);
    ASSERT_EQ(DeskewImage(&colour, -7, 1), 1);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 70; ++x)
            ASSERT_EQ(GetImageRow(&colour, y)[4 * x], GetImageRow(&grey, y)[x]) << x << "," << y;
    FreeImagePixels(&grey);
    FreeImagePixels(&colour);
}

TEST(ShearRotate, PaletteCounts)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    // A biClrUsed of 0 stands for the full table of 2 to the power of the bit count up to 8 bits,
    // and for no table at 24 and 32. A stated count wins: 12 at 8 bits gives 12.
    for (auto [bits, used, expected] :
         {std::tuple{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {24, 0, 0}, {8, 12, 12}, {32, 0, 0}}) {
        h.biBitCount = WORD(bits);
        h.biClrUsed = DWORD(used);
        EXPECT_EQ(DibPaletteCount(&h), expected) << bits << " " << used;
    }
    EXPECT_EQ(DibPaletteCount(nullptr), 0);
}

TEST(ShearRotate, WholeDegreeTurnsOfBilevelPagesKeepPaperCorners)
{
    ImagePtr held(CreateBilevelImage(100, 100));
    SetBitsInRect(held.get(), 0, 0, 100, 100, 1);
    RasterImage* page = held.release();
    ASSERT_EQ(RotatePageImage(&page, 10.7, 1), 0);
    held.reset(page);
    // The expected width is that of a 10 degree turn: 100 * (0.985 + 0.174) rounds to 116. Turning
    // by 10.7 or by 11 would give 117, so this shows that mode 1 drops the fraction.
    EXPECT_EQ(GetImageWidth(page),
              int(std::floor(100 * (std::cos(0.17453292519943295) + std::sin(0.17453292519943295)) + 0.5)));
    EXPECT_TRUE(bit(GetImageRow(page, 0), 0)) << "the uncovered corner is paper (set)";
    EXPECT_EQ(RotatePageImage(nullptr, 3, 0), -1);
}

} // namespace
