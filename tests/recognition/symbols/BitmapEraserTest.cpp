// The bitmap eraser on drawn one-bit pages: the pixel masks of a row span, sparing the staff-line strips
// while erasing or redrawing them after, the strips a stave makes, the four-sided erase, the snapshot and
// the bitmap swap, and the runs rebuilt from the erased page.
#include "recognition/symbols/BitmapEraser.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/driver/StaveBlock.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/DibPage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

namespace {

using vl::test::DibPage;

// One stave of five lines 3 rows thick (the record holds their sum), its rows at 40, 52, ..., 88 between two
// slices.
TStaveBlock oneStave(int slices)
{
    TStaveBlock block;
    block.count = 1;
    TStaveRecord& r = block.records[0];
    r.lineThickness = 15; // five lines of 3
    r.lineDistance = 12;
    r.sliceCount = slices;
    for (int s = 0; s < slices; ++s) {
        r.slices[s].x = 20 + 160 * s / std::max(slices - 1, 1);
        r.slices[s].lineCount = 5;
        for (int l = 0; l < 5; ++l)
            r.slices[s].lineY[l] = 40 + 12 * l;
    }
    return block;
}

vl::test::DrawnPage staffPage()
{
    vl::test::DrawnPage drawn(200, 140);
    for (int l = 0; l < 5; ++l)
        drawn.fill(20, 39 + 12 * l, 180, 42 + 12 * l);
    drawn.fill(100, 30, 104, 100); // a stroke across every line
    return drawn;
}

} // namespace

TEST(BitmapEraser, RowSpansClearExactlyTheirBits)
{
    struct Case
    {
        int x0, x1;
        std::vector<BYTE> paper; // bits set to paper in bytes 0, 1, 2
    } cases[] = {
        {6, 8, {0x03, 0x00, 0x00}},  {0, 8, {0xff, 0x00, 0x00}},  {3, 5, {0x18, 0x00, 0x00}},
        {6, 10, {0x03, 0xc0, 0x00}}, {4, 20, {0x0f, 0xff, 0xf0}}, {5, 5, {0x00, 0x00, 0x00}},
        {-4, 2, {0xc0, 0x00, 0x00}},
    };
    // An all-ink page and an eraser for it.
    struct Inked
    {
        static vl::test::DrawnPage inked()
        {
            vl::test::DrawnPage drawn(64, 8);
            drawn.fill(0, 0, 64, 8);
            return drawn;
        }
        vl::test::DrawnPage drawn = inked();
        CPageRecognizer recognizer;
        DibPage page{recognizer, drawn};
        CBitmapEraser eraser{recognizer.GetRunLengthImageToRebuild()};
    };
    for (const Case& c : cases) {
        Inked t;
        ASSERT_TRUE(t.eraser.Begin(t.page.slot, TStaveBlock(), 3));
        t.eraser.EraseRect(TRect32{c.x0, 2, c.x1, 3});
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(t.page.row(2)[b], c.paper[std::size_t(b)]) << c.x0 << ".." << c.x1 << " byte " << b;
        EXPECT_EQ(t.page.row(1)[0], 0x00);
        EXPECT_EQ(t.page.row(3)[0], 0x00);
    }
    // A rectangle of no height or no width changes nothing.
    Inked t;
    ASSERT_TRUE(t.eraser.Begin(t.page.slot, TStaveBlock(), 3));
    t.eraser.EraseRect(TRect32{0, 4, 64, 4});
    t.eraser.EraseRect(TRect32{10, 0, 10, 8});
    EXPECT_EQ(t.page.inkIn(0, 0, 64, 8), 64 * 8);
}

TEST(BitmapEraser, StripsOfAStave)
{
    vl::test::DrawnPage drawn = staffPage();
    CPageRecognizer recognizer;
    DibPage page(recognizer, drawn);
    CBitmapEraser eraser(recognizer.GetRunLengthImageToRebuild());
    // Slices - 1 pieces of each of five lines, each in 2^level strips.
    const std::tuple<int, int, int> cases[] = {{2, 3, 40}, {3, 2, 40}, {1, 3, 0}, {0, 3, 0}, {2, 0, 5}};
    for (const auto& [slices, level, strips] : cases) {
        ASSERT_TRUE(eraser.Begin(page.slot, oneStave(slices), level));
        EXPECT_EQ(eraser.StripCount(), strips) << slices << " slices, level " << level;
    }
    ASSERT_TRUE(eraser.Begin(page.slot, oneStave(2), 3));
    // 160 columns in 8 pieces of 20; the line's middle row, half the thickness either side.
    EXPECT_EQ(eraser.Step(), 18);
    const TRect32& first = eraser.Strip(0);
    EXPECT_EQ(first.left, 20);
    EXPECT_EQ(first.right, 40);
    EXPECT_EQ(first.top, 39);
    EXPECT_EQ(first.bottom, 41);
}

TEST(BitmapEraser, SparesTheLinesOrRedrawsThem)
{
    for (int mode : {0, 1}) {
        vl::test::DrawnPage drawn = staffPage();
        CPageRecognizer recognizer;
        DibPage page(recognizer, drawn);
        CBitmapEraser eraser(recognizer.GetRunLengthImageToRebuild());
        ASSERT_TRUE(eraser.Begin(page.slot, oneStave(2), 3));
        eraser.SetMode(mode);
        eraser.EraseRect(TRect32{100, 30, 104, 100});
        // Above, between and below the lines the stroke is gone.
        EXPECT_EQ(page.inkIn(100, 30, 104, 39), 0) << mode;
        EXPECT_EQ(page.inkIn(100, 43, 104, 51), 0) << mode;
        EXPECT_EQ(page.inkIn(100, 91, 104, 100), 0) << mode;
        // The strips keep the line rows in mode 0 and lose them in mode 1 until they are redrawn.
        EXPECT_EQ(page.inkIn(100, 39, 104, 42), mode == 0 ? 12 : 0) << mode;
        eraser.RestoreStrips();
        EXPECT_EQ(page.inkIn(100, 39, 104, 42), 12) << mode;
        EXPECT_EQ(page.inkIn(20, 87, 180, 90), 160 * 3) << mode;
        // The runs follow the bitmap once rebuilt.
        ASSERT_TRUE(eraser.Rebuild());
        int start = 0, end = 0;
        EXPECT_EQ(recognizer.GetRunLengthImage().FindRunInColumn(102, 35, start, end), 1) << mode;
        EXPECT_EQ(recognizer.GetRunLengthImage().FindRunInColumn(102, 40, start, end), 0) << mode;
    }
}

TEST(BitmapEraser, FourSidedAreas)
{
    vl::test::DrawnPage drawn(64, 64);
    drawn.fill(0, 0, 64, 64);
    CPageRecognizer recognizer;
    DibPage page(recognizer, drawn);
    CBitmapEraser eraser(recognizer.GetRunLengthImageToRebuild());
    ASSERT_TRUE(eraser.Begin(page.slot, TStaveBlock(), 3));
    eraser.SetMode(1);
    // Sides of no width erase nothing (and divide by nothing).
    eraser.EraseQuad(20, 10, 20, 20, 30, 40);
    EXPECT_EQ(page.inkIn(0, 0, 64, 64), 64 * 64);
    // A beam rising 10 rows over 40 columns, 4 rows thick.
    eraser.EraseQuad(10, 30, 34, 50, 20, 24);
    EXPECT_FALSE(page.ink(10, 30));
    EXPECT_FALSE(page.ink(10, 33));
    EXPECT_TRUE(page.ink(10, 34));
    EXPECT_TRUE(page.ink(10, 29));
    EXPECT_FALSE(page.ink(30, 25));
    EXPECT_TRUE(page.ink(30, 20));
    EXPECT_TRUE(page.ink(30, 30));
    EXPECT_FALSE(page.ink(49, 21));
    EXPECT_TRUE(page.ink(50, 21));
    EXPECT_TRUE(page.ink(9, 31));
    // Given right to left it is the same area.
    vl::test::DrawnPage again(64, 64);
    again.fill(0, 0, 64, 64);
    DibPage other(recognizer, again);
    ASSERT_TRUE(eraser.Begin(other.slot, TStaveBlock(), 3));
    eraser.SetMode(1);
    eraser.EraseQuad(50, 20, 24, 10, 30, 34);
    EXPECT_EQ(other.inkIn(0, 0, 64, 64), page.inkIn(0, 0, 64, 64));
}

TEST(BitmapEraser, SnapshotAndSwap)
{
    vl::test::DrawnPage drawn = staffPage();
    CPageRecognizer recognizer;
    DibPage page(recognizer, drawn);
    BITMAPINFOHEADER* original = page.slot;
    CBitmapEraser eraser(recognizer.GetRunLengthImageToRebuild());
    ASSERT_TRUE(eraser.Begin(page.slot, oneStave(2), 3));
    std::unique_ptr<BYTE[]> saved = eraser.Snapshot();
    ASSERT_TRUE(saved);
    eraser.SetMode(1);
    eraser.EraseRect(TRect32{0, 0, 200, 140});
    EXPECT_EQ(page.inkIn(0, 0, 200, 140), 0);
    // The saved page takes the slot and is erased no more; the erased one comes back.
    BITMAPINFOHEADER* erased = eraser.SwapBitmap(reinterpret_cast<BITMAPINFOHEADER*>(saved.get()));
    EXPECT_EQ(erased, original);
    EXPECT_EQ(page.inkIn(100, 30, 104, 39), 4 * 9);
    EXPECT_EQ(eraser.SwapBitmap(erased), reinterpret_cast<BITMAPINFOHEADER*>(saved.get()));
    EXPECT_EQ(page.slot, original);
    // A header of another page is refused; so is a page that is not the recognizer's.
    BITMAPINFOHEADER wrong = *original;
    wrong.biWidth = 10;
    EXPECT_EQ(eraser.SwapBitmap(&wrong), nullptr);
    EXPECT_EQ(page.slot, original);
    BITMAPINFOHEADER* none = &wrong;
    EXPECT_FALSE(eraser.Begin(none, oneStave(2), 3));
    EXPECT_EQ(eraser.StripCount(), 0);
}
