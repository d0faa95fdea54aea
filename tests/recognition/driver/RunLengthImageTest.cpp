/*
 * Tests the run-length encoding of a one-bit page, kept both by rows and by columns, and the
 * queries answered from it: run lookups, ink counts, projections, rectangle growth and line
 * traces. Pages are drawn as strings, packed into a bitmap and encoded by Rebuild, which has to
 * succeed before records can be read. Several tests then compare the answers with a plain count
 * over the same strings. The bridging of gaps, which works on the bitmap itself, is tested here
 * too, as are a scanned page and bitmaps the encoder refuses.
 */
#include "recognition/driver/RunLengthImage.h"

#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/RasterImage.h"
#include "tests/images/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A page in the page holder's polarity (paper as set bits) from rows of '#' (ink) and '.'.
struct Page {
    // The first string sets the width, and each row must be at least that long because its
    // characters are read by index up to it.
    explicit Page(const std::vector<std::string>& rows, bool blackPadding = false)
    {
        const int w = int(rows.at(0).size()), h = int(rows.size());
        image.reset(CreateBilevelImage(h, w));
        for (int y = 0; y < h; ++y) {
            BYTE* row = GetImageRow(image.get(), y);
            // The whole stride is filled first, since the pixel loop stops at the page width:
            // whatever colour is laid here stays in the padding bits. Black padding lets a test
            // see whether ink beyond the page leaks into a result.
            for (int b = 0; b < image->stride; ++b)
                row[b] = blackPadding ? 0x00 : 0xff;
            for (int x = 0; x < w; ++x) {
                const BYTE mask = BYTE(0x80 >> (x % 8));
                // The leftmost pixel is the highest bit of its byte. Ink clears the bit and paper
                // sets it, so the result does not depend on the fill.
                row[x / 8] = rows[y][x] == '#' ? BYTE(row[x / 8] & ~mask) : BYTE(row[x / 8] | mask);
            }
        }
        info = PageBitmapInfoOf(image.get());
        runs = std::make_unique<CRunLengthImage>(info, dpiSixth, unit);
        built = runs->Rebuild(info, GetImageBits(image.get()));
    }
    struct Deleter {
        void operator()(RasterImage* i) const { DeleteImage(i); }
    };
    // Members are destroyed in reverse order, so the encoding goes before the unit values, the
    // bitmap description and the image it was built from.
    std::unique_ptr<RasterImage, Deleter> image;
    TPageBitmapInfo info;
    std::int16_t dpiSixth = 50;
    std::int16_t unit = 4;
    std::unique_ptr<CRunLengthImage> runs;
    bool built = false;
};

// Word 0 of a record is its full length in words, the eight header words included; what follows
// the header is pairs of run start and run end, the end being one past the last ink pixel.
std::vector<int> boundaries(const std::uint16_t* record)
{
    return std::vector<int>(record + 8, record + record[0]);
}

std::vector<std::string> blank(int w, int h) { return std::vector<std::string>(h, std::string(w, '.')); }

TEST(CRunLengthImage, RowRecordsHoldBoundaryPairs)
{
    Page page({"..........", "..##....##", "#........#", "##########"});
    ASSERT_TRUE(page.built);
    struct Case {
        int row;
        std::vector<int> bounds;
        int count;
    } cases[] = {
        {0, {32, 32}, 0}, // white: the empty pair at L
        {1, {2, 4, 8, 10, 32, 32}, 4},
        {2, {0, 1, 9, 10, 32, 32}, 2},
        {3, {0, 10, 32, 32}, 10},
    };
    // Word 1 holds the length of the record before, 0 for the first, which allows stepping
    // backwards. Row 0 has 8 + 2 = 10 words, so row 1 must carry 10, and row 2 the 14 of row 1.
    int previous = 0;
    for (const Case& c : cases) {
        const std::uint16_t* record = page.runs->GetRowRecord(c.row);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(boundaries(record), c.bounds) << c.row;
        EXPECT_EQ(record[2], c.count);
        EXPECT_EQ(record[1], previous);
        EXPECT_EQ(record[0], 8 + c.bounds.size());
        previous = record[0];
    }
    EXPECT_EQ(page.runs->GetRowRecord(4), nullptr);
    EXPECT_EQ(page.runs->GetRowRecord(-1), nullptr);
}

// The row a record describes, as '#' and '.', cut at the page width.
std::string decode(const std::uint16_t* record, int width)
{
    std::string row(std::size_t(width), '.');
    // An empty closing pair paints nothing. The test against the width keeps a run that goes on
    // into the padding from writing past the string.
    for (int k = 8; k + 1 < record[0]; k += 2)
        for (int x = record[k]; x < record[k + 1] && x < width; ++x)
            row[std::size_t(x)] = '#';
    return row;
}

TEST(CRunLengthImage, RowsAcrossByteBoundariesDecodeBack)
{
    // The runs start, end and cross at multiples of eight: columns 7 and 8 straddle two bytes, 8
    // to 15 fill one exactly, and column 32 is the first pixel of the second group of 32 bits.
    const std::vector<std::string> rows = {
        "########.........................",
        ".......##........................",
        "........########.................",
        "...............##################",
        "#...............................#",
        "#################################",
        "#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#",
    };
    Page page(rows);
    ASSERT_TRUE(page.built);
    for (int y = 0; y < int(rows.size()); ++y) {
        EXPECT_EQ(decode(page.runs->GetRowRecord(y), 33), rows[std::size_t(y)]) << y;
        const std::uint16_t* record = page.runs->GetRowRecord(y);
        // 33 pixels take two groups of 32 bits, and with white padding the closing pair stands at
        // 64, not at 33.
        EXPECT_EQ(record[record[0] - 1], 64) << "rows are as long as their padded bytes";
    }
    for (int x = 0; x < 33; ++x) {
        std::string column;
        for (const auto& row : rows)
            column += row[std::size_t(x)];
        EXPECT_EQ(decode(page.runs->GetColumnRecord(x), int(rows.size())), column) << x;
    }
}

TEST(CRunLengthImage, RowEndingInBlackHasNoEmptyPair)
{
    // The ink reaches column 32, which is also the padded length, so the last run itself closes
    // the record and no pair 32, 32 follows.
    Page page({std::string(31, '.') + "#"});
    EXPECT_EQ(boundaries(page.runs->GetRowRecord(0)), (std::vector<int>{31, 32}));
    int start = 0, end = 0;
    Page padded({"........##"}, true);
    EXPECT_EQ(padded.runs->FindRunInRow(9, 0, start, end), 0);
    EXPECT_EQ(start, 8);
    EXPECT_EQ(end, 10) << "the run is clipped at the page width, not at the padding's end";
}

TEST(CRunLengthImage, EncodingsMatchThePixelsEverywhere)
{
    // The generator has a fixed seed, so the page is the same on each run. Ink covers about 30
    // percent of the left part and 65 percent right of column 30, which gives both longer white
    // runs and dense short ones.
    std::mt19937 random(11);
    const int w = 45, h = 50;
    std::vector<std::string> rows(h, std::string(w, '.'));
    for (auto& row : rows)
        for (int x = 0; x < w; ++x)
            row[x] = random() % 10 < 3 || (x > 30 && random() % 2) ? '#' : '.';
    // A bottom row full of ink makes the last run of each column end at the page's edge, with no
    // white after it.
    for (int x = 0; x < w; ++x)
        rows[h - 1][x] = '#';
    Page page(rows);
    ASSERT_TRUE(page.built);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int s = 0, e = 0;
            // A result of 0 means the pixel lies in ink and 1 in white; either way the start and
            // end returned are those of the run around it.
            const bool black = page.runs->FindRunInRow(x, y, s, e) == 0;
            ASSERT_EQ(black, rows[y][x] == '#') << x << "," << y;
            ASSERT_TRUE(s <= x && x < e);
            for (int i = s; i < e; ++i)
                ASSERT_EQ(rows[y][i] == '#', black);
            // The run must be the longest possible: the pixel on either side has the other colour,
            // unless the run stops at the page's edge.
            ASSERT_TRUE(s == 0 || (rows[y][s - 1] == '#') != black);
            ASSERT_TRUE(e == w || (rows[y][e] == '#') != black);
            const bool columnBlack = page.runs->FindRunInColumn(x, y, s, e) == 0;
            ASSERT_EQ(columnBlack, black);
            for (int i = s; i < e; ++i)
                ASSERT_EQ(rows[i][x] == '#', black);
            ASSERT_TRUE(e == h || (rows[e][x] == '#') != black);
        }
    for (int x = 0; x < w; ++x) {
        int ink = 0;
        for (int y = 0; y < h; ++y)
            ink += rows[y][x] == '#';
        EXPECT_EQ(page.runs->GetColumnRecord(x)[2], ink);
        EXPECT_EQ(page.runs->GetColumnRecord(x)[page.runs->GetColumnRecord(x)[0] - 1], h);
    }
    EXPECT_EQ(page.runs->GetColumnRecord(w), nullptr);
}

TEST(CRunLengthImage, InkInSpans)
{
    // Ink lies in columns 2 to 4 and 8 to 12. Spans are half-open, so 3 to 10 takes columns 3, 4,
    // 8 and 9, which is 4. Empty and reversed spans give 0, and spans reaching off the page count
    // only what lies on it.
    Page page({"..###...#####..."});
    const std::uint16_t* record = page.runs->GetRowRecord(0);
    struct Case {
        int a, b, count;
    } cases[] = {
        {5, 5, 0}, {6, 2, 0}, {0, 2, 0}, {32, 40, 0}, {2, 5, 3}, {0, 16, 8}, {3, 10, 4}, {-5, 3, 1}, {12, 100, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountInkInSpan(c.a, c.b, record), c.count) << c.a << ".." << c.b;
}

TEST(CRunLengthImage, ProjectionsOfValidAndInvalidRectangles)
{
    Page page({"#.........", "##........", "####......"});
    std::int16_t counts[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    int minimum = -1, maximum = -1, mean = -1;
    EXPECT_EQ(page.runs->ProjectRows(TRect16{0, 0, 10, 2}, minimum, maximum, mean, counts), 1);
    EXPECT_EQ(mean, 2) << "(1 + 2 + 1) / 2";
    EXPECT_EQ(counts[1], 2);
    // One column too wide for the page, the rectangle is refused with 0. The three outputs still
    // hold values from the call before, so a sum of 0 shows they are cleared; the next call does
    // the same with a rectangle without rows.
    EXPECT_EQ(page.runs->ProjectRows(TRect16{0, 0, 11, 2}, minimum, maximum, mean, counts), 0);
    EXPECT_EQ(minimum + maximum + mean, 0);
    EXPECT_EQ(page.runs->ProjectRows(TRect16{0, 1, 10, 1}, minimum, maximum, mean, counts), 0);
    EXPECT_EQ(page.runs->ProjectColumns(TRect16{0, 0, 4, 3}, minimum, maximum, mean, counts), 2);
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(counts[3], 1);
    EXPECT_EQ(minimum, 1);
    // The mean is rounded to the nearest: the columns hold 3, 2, 1 and 1, and (7 + 2) / 4 gives 2
    // where plain division would give 1.
    EXPECT_EQ(mean, 2);
}

// Every rectangle of a random page, projected both ways, counts the pixels; columns next to each other
// cross runs at other places, and a rebuild from other pixels is read afresh.
TEST(CRunLengthImage, ProjectionsCountThePixelsOfEveryRectangle)
{
    std::mt19937 random(5);
    const int w = 70, h = 40;
    std::vector<std::string> rows(h, std::string(w, '.'));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[y][x] = random() % 3 == 0 || y % 9 == 4 || x % 13 == 6 ? '#' : '.';
    Page page(rows);
    ASSERT_TRUE(page.built);
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 0; n < 300; ++n) {
            // Right and bottom come out at least one past left and top and at most at the page's
            // edge, so no rectangle here is empty or refused.
            const int left = int(random() % w), top = int(random() % h);
            const int right = left + 1 + int(random() % (w - left)),
                      bottom = top + 1 + int(random() % (h - top));
            const TRect16 rect{std::int16_t(left), std::int16_t(top), std::int16_t(right),
                               std::int16_t(bottom)};
            // One buffer serves both directions, because the width of 70 is more than the height
            // of 40.
            std::int16_t counts[w];
            int minimum = 0, maximum = 0, mean = 0;
            page.runs->ProjectColumns(rect, minimum, maximum, mean, counts);
            for (int x = left; x < right; ++x) {
                int ink = 0;
                for (int y = top; y < bottom; ++y)
                    ink += rows[y][x] == '#';
                ASSERT_EQ(counts[x - left], ink) << pass << " column " << x;
            }
            page.runs->ProjectRows(rect, minimum, maximum, mean, counts);
            for (int y = top; y < bottom; ++y)
                ASSERT_EQ(counts[y - top], std::count(rows[y].begin() + left, rows[y].begin() + right, '#'))
                    << pass << " row " << y;
        }
        // The page's pixels turned over, built again into the same encodings.
        for (int y = 0; y < h; ++y) {
            // The whole stride is inverted, so in the second pass the padding is ink, and
            // rectangles ending at the page's right edge must still leave it out.
            BYTE* row = GetImageRow(page.image.get(), y);
            for (int b = 0; b < page.image->stride; ++b)
                row[b] = BYTE(~row[b]);
            for (char& c : rows[y])
                c = c == '#' ? '.' : '#';
        }
        ASSERT_TRUE(page.runs->Rebuild(page.info, GetImageBits(page.image.get())));
    }
}

TEST(CRunLengthImage, RunSearchesAtAndBeyondThePageEdges)
{
    Page page({"..........", "...###...."});
    struct Case {
        int x, y, start, end, result;
    } cases[] = {
        {4, 0, 0, 10, 1}, {10, 1, 10, 10, 1}, {-1, 1, 0, 0, 1}, {4, -1, 0, 0, 1},
        {4, 2, 0, 0, 1},  {4, 1, 3, 6, 0},    {7, 1, 6, 10, 1},
    };
    for (const Case& c : cases) {
        // The odd starting values show that both outputs are written even off the page: 0, 0 for a
        // negative column or a missing row, and 10, 10 for a column at the width.
        int start = -9, end = -9;
        EXPECT_EQ(page.runs->FindRunInRow(c.x, c.y, start, end), c.result) << c.x << "," << c.y;
        EXPECT_EQ(start, c.start) << c.x << "," << c.y;
        EXPECT_EQ(end, c.end) << c.x << "," << c.y;
    }
}

TEST(CRunLengthImage, RectangleGrowth)
{
    auto rows = blank(20, 12);
    for (int x = 4; x < 11; ++x)
        rows[3][x] = '#';
    for (int y = 2; y < 6; ++y)
        rows[y][6] = '#';
    rows[7][6] = '#'; // a short stroke under the blob, shorter than the gap
    Page page(rows);
    // The seed is the single pixel where the bar and the upright cross. The bar covers columns 4
    // to 10, and the right edge ends on 10 itself, not one past it as in a half-open rectangle.
    TRect16 rect{6, 3, 7, 4};
    page.runs->ExtendRectToBlankColumns(rect);
    EXPECT_EQ(rect.left, 4) << "edges end on the last inked columns";
    EXPECT_EQ(rect.right, 10);
    TRect16 down{4, 3, 10, 3};
    page.runs->ExtendRectDownToBlankRow(down, 3);
    EXPECT_EQ(down.bottom, 3) << "the row below holds one short run: growth ends";
    // Already larger than 5 both ways, it is returned unchanged with 0. The one-pixel seed on the
    // ink grows to 3 columns, also with 0, while the one on blank paper gives 1.
    TRect16 large{0, 0, 15, 10};
    EXPECT_EQ(page.runs->GrowRectToMinSize(large, 5), 0);
    EXPECT_EQ(large.right, 15);
    TRect16 small{6, 3, 7, 4};
    EXPECT_EQ(page.runs->GrowRectToMinSize(small, 3), 0);
    EXPECT_EQ(small.right - small.left, 3);
    TRect16 lonely{15, 9, 16, 10};
    EXPECT_EQ(page.runs->GrowRectToMinSize(lonely, 3), 1);
    TRect16 wide{-5, -2, 40, 30};
    page.runs->ClampRectToPage(wide);
    EXPECT_EQ(wide.left, 0);
    EXPECT_EQ(wide.right, 20);
    EXPECT_EQ(wide.bottom, 12);
    // 40000 does not fit in 16 bits, which is why this case needs the 32-bit rectangle.
    TRect32 wide32{-5, -2, 40000, 30};
    page.runs->ClampRect32ToPage(wide32);
    EXPECT_EQ(wide32.right, 20);
}

TEST(CRunLengthImage, HorizontalTraces)
{
    // A straight line.
    auto rows = blank(400, 20);
    for (int x = 37; x < 351; ++x)
        rows[9][x] = '#';
    Page straight(rows);
    TPoint16 left, right;
    // The rectangle only says where to look: the trace runs on past both its sides to the ends of
    // the line. The right end is one past the last ink column, 350.
    straight.runs->TraceHorizontalLine(TRect16{100, 5, 200, 15}, left, right);
    EXPECT_EQ(left.x, 37);
    EXPECT_EQ(right.x, 351);
    EXPECT_EQ(left.y, 9);
    EXPECT_EQ(right.y, 9);

    // Two pixels thick, one row up every 100 pixels: followed to both far ends.
    rows = blank(640, 30);
    for (int x = 20; x < 620; ++x) {
        // Neighbouring steps share a row, such as rows 20 and 21 followed by 19 and 20, and that
        // overlap is what the trace can follow from step to step.
        const int y = 20 - (x - 20) / 100;
        rows[y][x] = rows[y + 1][x] = '#';
    }
    Page stepped(rows);
    stepped.runs->TraceHorizontalLine(TRect16{300, 10, 360, 20}, left, right);
    EXPECT_EQ(left.x, 20);
    EXPECT_EQ(right.x, 620);
    EXPECT_GT(left.y, right.y);

    // One pixel thick with steps that do not overlap: the topmost step in the rectangle.
    rows = blank(640, 30);
    for (int x = 20; x < 620; ++x)
        rows[20 - (x - 20) / 100][x] = '#';
    Page apart(rows);
    // Columns 200 to 359 touch the steps on rows 19, 18 and 17. The one on row 17 covers columns
    // 320 to 419, hence the ends 320 and 420.
    apart.runs->TraceHorizontalLine(TRect16{200, 10, 360, 25}, left, right);
    EXPECT_EQ(left.x, 320);
    EXPECT_EQ(right.x, 420);
    EXPECT_EQ(left.y, 17);
}

TEST(CRunLengthImage, VerticalTracePrefersTheFirstColumnAndBridgesGaps)
{
    auto rows = blank(20, 60);
    for (int y = 10; y < 40; ++y)
        rows[y][5] = rows[y][12] = '#';
    for (int y = 42; y < 50; ++y)
        rows[y][5] = '#'; // beyond a gap of two rows
    Page page(rows);
    TPoint16 top, bottom;
    // Both strokes fill the rectangle's height, so the left one is taken. With a gap of 0 allowed,
    // the trace stops at row 40, where the two white rows begin.
    page.runs->TraceVerticalLine(TRect16{0, 15, 20, 35}, 0, top, bottom);
    EXPECT_EQ(top.x, 5);
    EXPECT_EQ(top.y, 10);
    EXPECT_EQ(bottom.y, 40);
    page.runs->TraceVerticalLine(TRect16{0, 15, 20, 35}, 4, top, bottom);
    EXPECT_EQ(bottom.y, 50) << "the gap is shorter than 4 rows";
}

// The rows of a bridged copy as '#' (ink) and '.', top row first.
std::vector<std::string> bridgedRows(const Page& page, int gap, int dash)
{
    const std::vector<BYTE> bits = BridgeRowGaps(page.info, GetImageBits(page.image.get()), gap, dash);
    std::vector<std::string> rows;
    for (int y = 0; y < page.info.height; ++y) {
        // The bitmap keeps its bottom row first, so the row index is turned round to list the top
        // row first.
        const BYTE* row = bits.data() + std::size_t(page.info.height - 1 - y) * page.info.bytesPerRow;
        std::string text;
        for (int x = 0; x < page.info.width; ++x)
            text += (row[x / 8] >> (7 - x % 8)) & 1 ? '.' : '#';
        rows.push_back(text);
    }
    return rows;
}

TEST(CRunLengthImage, BridgingClosesGapsBetweenDashesAndLeavesSpecksApart)
{
    // Gaps of two and three between dashes close, one of four does not; dashes chain on, a speck stops
    // them; specks stay apart; a run up to the page's edge counts.
    Page page(
        {"####..####...####....####...", "###.###.###.#..####.........", "#.#..#.#.#...........###.###"});
    // Both limits count as within: a gap of exactly 3 closes, and a run of exactly 3 is a dash.
    EXPECT_EQ(bridgedRows(page, 3, 3),
              (std::vector<std::string>{"#################....####...", "###########.#..####.........",
                                        "#.#..#.#.#...........#######"}));
    EXPECT_TRUE(BridgeRowGaps(TPageBitmapInfo(), GetImageBits(page.image.get()), 3, 3).empty());
}

TEST(CRunLengthImage, ScannedPageCountsEveryInkPixel)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no shared test pages";
    RasterImage* page = LoadImageFilePage((dir + "/dev-l3-001/page-1.tif").c_str(), 1, false, nullptr);
    ASSERT_NE(page, nullptr);
    const double inkFraction = BlackFraction(page);
    // The call takes the address of the pointer and may change the image, so the description and
    // the bits are fetched only afterwards. The ink fraction is measured before it and serves as
    // an independent reference.
    NormalizeBilevelPolarity(&page, nullptr);
    const TPageBitmapInfo info = PageBitmapInfoOf(page);
    std::int16_t sixth = 50, unit = 4;
    CRunLengthImage runs(info, sixth, unit);
    ASSERT_TRUE(runs.Rebuild(info, GetImageBits(page)));
    // Both encodings describe the same pixels, so their ink totals must agree exactly.
    std::int64_t byRows = 0, byColumns = 0;
    for (int y = 0; y < info.height; ++y)
        byRows += runs.GetRowRecord(y)[2];
    for (int x = 0; x < info.width; ++x)
        byColumns += runs.GetColumnRecord(x)[2];
    EXPECT_EQ(byRows, byColumns);
    const double pixels = double(info.width) * info.height;
    EXPECT_NEAR(double(byRows) / pixels, inkFraction, 0.002);
    // Staff lines are the longest rows: the busiest row holds more than half a page width of ink.
    std::vector<std::int16_t> counts(info.height);
    int minimum = 0, maximum = 0, mean = 0;
    // The rectangle has 16-bit corners, so the page must be no more than 32767 pixels either way.
    runs.ProjectRows(TRect16{0, 0, std::int16_t(info.width), std::int16_t(info.height)}, minimum, maximum, mean,
                     counts.data());
    EXPECT_GT(maximum, info.width / 2);
    EXPECT_EQ(minimum, 0);
    DeleteImage(page);
}

TEST(CRunLengthImage, RefusesPagesThatDoNotFit)
{
    TPageBitmapInfo info;
    info.width = 40000;
    info.height = 10;
    // 5000 bytes hold 40000 pixels, are a multiple of four and agree with the image size, which
    // leaves the width as the reason for the refusal.
    info.bytesPerRow = 5000;
    info.imageSize = 50000;
    std::vector<BYTE> bits(50000, 0xff);
    TRunBuffer buffer;
    EXPECT_EQ(CRunLengthImage::BuildRowRuns(info, bits.data(), buffer), 0u);
    info.width = 30;
    info.bytesPerRow = 3; // not padded to four bytes
    EXPECT_EQ(CRunLengthImage::BuildColumnRuns(info, bits.data(), buffer), 0u);
    std::int16_t sixth = 50, unit = 4;
    // Rebuild is never called on this object, so there are no records to find.
    CRunLengthImage empty(info, sixth, unit);
    int s = 0, e = 0;
    EXPECT_EQ(empty.FindRunInRow(3, 3, s, e), 1) << "nothing built reads as white";
    EXPECT_EQ(empty.GetColumnRecord(0), nullptr);
}

} // namespace
