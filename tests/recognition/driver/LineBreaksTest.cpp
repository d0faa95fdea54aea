#include "recognition/driver/LineBreaks.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/driver/StaveBlock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A stave of five (or six) lines three rows thick, a space of 20 rows, with a barline and a stem, on a
// one-bit page kept as the page holder keeps it (a 0 bit is ink, the bottom row first).
class StavePage
{
public:
    static constexpr int kWidth = 200, kHeight = 140, kLeft = 10, kRight = 190;
    static constexpr int kLines[6] = {20, 40, 60, 80, 100, 120};

    explicit StavePage(int lines = 5)
    {
        m_info.width = kWidth;
        m_info.height = kHeight;
        m_info.bytesPerRow = ((kWidth + 31) / 32) * 4;
        m_info.imageSize = std::uint32_t(m_info.bytesPerRow) * kHeight;
        m_info.blackIsZero = true;
        m_bits.assign(m_info.imageSize, 0xFF);
        for (int l = 0; l < lines; ++l)
            fill(kLeft, kLines[l] - 1, kRight, kLines[l] + 1, true);
        fill(100, 19, 102, 101, true); // barline
        fill(150, 30, 151, 90, true);  // stem
        m_block.count = 1;
        TStaveRecord& record = m_block.records[0];
        record.sliceCount = 2;
        for (int i = 0; i < 2; ++i) {
            record.slices[i].x = i == 0 ? kLeft : kRight;
            record.slices[i].lineCount = lines;
            for (int l = 0; l < lines; ++l)
                record.slices[i].lineY[l] = kLines[l];
        }
    }

    void fill(int left, int top, int right, int bottom, bool ink)
    {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                BYTE& byte = m_bits[std::size_t(kHeight - 1 - y) * m_info.bytesPerRow + std::size_t(x >> 3)];
                const BYTE bit = BYTE(0x80 >> (x & 7));
                byte = ink ? BYTE(byte & ~bit) : BYTE(byte | bit);
            }
    }
    bool ink(int x, int y) const
    {
        return ((m_bits[std::size_t(kHeight - 1 - y) * m_info.bytesPerRow + std::size_t(x >> 3)] >>
                 (7 - (x & 7))) &
                1) == 0;
    }
    bool columnInked(int x, int top, int bottom) const
    {
        for (int y = top; y <= bottom; ++y)
            if (!ink(x, y))
                return false;
        return true;
    }
    int mend() { return MendLineBreaks(m_info, m_bits.data(), m_block); }
    int draw() { return DrawStaveLines(m_info, m_bits.data(), m_block); }
    int drawStems() { return DrawStemTraces(m_info, m_bits.data(), m_block); }
    void setEnds(int left, int right)
    {
        m_block.records[0].left = left;
        m_block.records[0].right = right;
    }
    // The row slice `i` gives line `line`.
    void setSliceRow(int i, int line, int row) { m_block.records[0].slices[i].lineY[line] = row; }
    // The row both slices give line `line`.
    void setLineRow(int line, int row)
    {
        for (int i = 0; i < 2; ++i)
            m_block.records[0].slices[i].lineY[line] = row;
    }
    const std::vector<BYTE>& bits() const { return m_bits; }

private:
    TPageBitmapInfo m_info;
    std::vector<BYTE> m_bits;
    TStaveBlock m_block;
};

} // namespace

TEST(MendLineBreaks, LeavesWholeLinesAsTheyAre)
{
    StavePage page;
    const std::vector<BYTE> before = page.bits();
    EXPECT_EQ(page.mend(), 0);
    EXPECT_EQ(page.bits(), before);
}

TEST(MendLineBreaks, InksShortGapsAndTheStrokesTheyCut)
{
    StavePage page;
    // Gaps cut across lines as a scan's breaks do, four rows either way: the barline's foot on the
    // bottom line, the stem where it crosses the middle line, and a plain gap in the top line.
    page.fill(99, 96, 104, 104, false);
    page.fill(148, 56, 153, 64, false);
    page.fill(60, 16, 65, 24, false);
    // A white stretch longer than half a space is no break.
    page.fill(30, 36, 45, 44, false);
    EXPECT_EQ(page.mend(), 3);
    for (int x : {60, 62, 65, 99, 104, 148, 153})
        EXPECT_TRUE(page.ink(x, x < 90 ? 20 : x < 140 ? 100 : 60)) << x;
    // The barline reaches the bottom line again and the stem is whole.
    EXPECT_TRUE(page.columnInked(101, 19, 100));
    EXPECT_TRUE(page.columnInked(150, 30, 90));
    // Nothing above or below a plain gap is inked, and the long stretch stays white.
    EXPECT_FALSE(page.ink(62, 17));
    EXPECT_FALSE(page.ink(62, 23));
    EXPECT_FALSE(page.ink(38, 40));
}

// A beam lying along the middle line pulled the row the slices give it two rows low; a break cut the line
// and the beam's upper rows, leaving its lower rows on that row. Where the line stands alone its middle
// moves the row back, so the break is found and the beam is inked whole again.
TEST(MendLineBreaks, FollowsTheLineWhereTheSlicesPlaceItOff)
{
    StavePage page;
    page.fill(40, 59, 90, 67, true);
    page.fill(60, 56, 66, 63, false);
    page.setLineRow(2, 62);
    EXPECT_EQ(page.mend(), 1);
    for (int x : {60, 63, 66})
        EXPECT_TRUE(page.columnInked(x, 60, 67)) << x;
    // Nothing is inked above the line.
    EXPECT_FALSE(page.ink(63, 57));
}

// A break took the top line from the barline on, with the barline's top rows: the barline's last column
// holds ink only two rows below the line's row, where the stroke goes on. That is no row of the line: the
// line is inked across the break on its own rows, as beside it, not along the barline's bitten end.
TEST(MendLineBreaks, InksABreakBesideABarlineBittenWithItOnTheLinesRows)
{
    StavePage page;
    page.fill(100, 17, 108, 21, false);
    EXPECT_EQ(page.mend(), 1);
    for (int x : {103, 105, 108})
        EXPECT_TRUE(page.columnInked(x, 19, 21)) << x;
    EXPECT_FALSE(page.ink(105, 23));
}

// A beam half a space thick lies along the top line, as a tilted scan's beams over a line do; a break as
// tall as the beam cut it with the line. The rows the beam inks on both sides are inked across, so that it
// joins its stems again; nothing above or below it is.
TEST(MendLineBreaks, InksABeamAlongALineAcrossItsBreak)
{
    StavePage page;
    page.fill(40, 15, 90, 25, true);
    page.fill(60, 14, 66, 26, false);
    EXPECT_EQ(page.mend(), 1);
    for (int x : {60, 63, 66})
        EXPECT_TRUE(page.columnInked(x, 15, 25)) << x;
    EXPECT_FALSE(page.ink(63, 13));
    EXPECT_FALSE(page.ink(63, 27));
}

TEST(MendLineBreaks, LeavesALineLostOverALongStretch)
{
    StavePage page;
    // The fourth line is gone for two spaces either side of the barline; a sign's stroke stands just
    // after the barline. The white between them is no break of a line that goes on.
    page.fill(40, 78, 99, 82, false);
    page.fill(103, 78, 140, 82, false);
    page.fill(108, 70, 109, 90, true);
    EXPECT_EQ(page.mend(), 0);
    EXPECT_FALSE(page.ink(105, 80));
}

TEST(MendLineBreaks, LeavesTablatureLinesStoppedAroundFretNumbers)
{
    StavePage page(6);
    page.fill(58, 56, 68, 64, false);
    page.fill(61, 55, 65, 65, true); // a fret number on the third line, the line stopped either side
    EXPECT_EQ(page.mend(), 0);
    EXPECT_FALSE(page.ink(59, 60));
}

TEST(MendLineBreaks, LeavesTheInsideOfAHollowHeadOnALineTheScanLost)
{
    // The middle line is gone from the stave's start to the barline, as a thin line is at low resolution;
    // a hollow head sits on it, its white inside as narrow as a break. Inked, the head would read filled.
    struct Case
    {
        const char* what;
        int left, right; // the head's outline, 4 columns thick at the sides, 4 rows at top and bottom
    };
    const Case cases[] = {{"half note", 40, 56}, {"whole note", 60, 77}};
    for (const Case& c : cases) {
        StavePage page;
        page.fill(10, 58, 98, 62, false);
        page.fill(c.left, 52, c.right, 68, true);
        page.fill(c.left + 4, 56, c.right - 4, 64, false);
        EXPECT_EQ(page.mend(), 0) << c.what;
        EXPECT_FALSE(page.ink((c.left + c.right) / 2, 60)) << c.what;
        EXPECT_FALSE(page.ink((c.left + c.right) / 2, 57)) << c.what;
    }
}

TEST(MendLineBreaks, MendsABreakAmongTheStrokesOfAKeySignature)
{
    // Upright strokes every six columns leave the line only short pieces between them; its row is inked
    // along most of the stretch, so a gap there is a break.
    StavePage page;
    for (int x = 30; x <= 90; x += 6)
        page.fill(x, 28, x + 1, 52, true);
    page.fill(56, 36, 59, 44, false);
    EXPECT_EQ(page.mend(), 1);
    for (int x = 56; x <= 59; ++x)
        EXPECT_TRUE(page.ink(x, 40)) << x;
}

// A stave whose lines were all wiped gets them again along its slices, from its left end to its right one.
TEST(DrawStaveLines, DrawsEveryLineOnTheSlicesRowsBetweenTheStaveEnds)
{
    StavePage page;
    page.fill(0, 0, StavePage::kWidth - 1, StavePage::kHeight - 1, false);
    page.setEnds(StavePage::kLeft, StavePage::kRight);
    // Tilted: the right slice four rows lower.
    for (int l = 0; l < 5; ++l)
        page.setSliceRow(1, l, StavePage::kLines[l] + 4);
    EXPECT_EQ(page.draw(), 5);
    for (int l = 0; l < 5; ++l) {
        for (const int x : {StavePage::kLeft, 100, StavePage::kRight - 1}) {
            const int row =
                StavePage::kLines[l] + 4 * (x - StavePage::kLeft) / (StavePage::kRight - StavePage::kLeft);
            EXPECT_TRUE(page.ink(x, row)) << "line " << l << " x " << x;
            EXPECT_FALSE(page.ink(x, row + 3)) << "line " << l << " x " << x;
        }
        EXPECT_FALSE(page.ink(StavePage::kRight + 2, StavePage::kLines[l] + 4)) << "line " << l;
    }
}

// A thinned page kept of a stem only the dots where it crossed the lines: the dots on neighbouring lines are
// joined, and the stroke reaches on to the head below them; a lone dot stays as it is.
TEST(DrawStemTraces, JoinsTheDotsOfAStemOnNeighbouringLinesDownToItsHead)
{
    StavePage page;
    page.fill(0, 0, StavePage::kWidth - 1, StavePage::kHeight - 1, false);
    page.setEnds(StavePage::kLeft, StavePage::kRight);
    for (const int row : {40, 60, 80})
        page.fill(65, row - 1, 68, row + 2, true);
    page.fill(54, 84, 68, 96, true);   // the head, in the space under the fourth line
    page.fill(120, 59, 123, 62, true); // a lone dot
    EXPECT_EQ(page.drawStems(), 2);
    EXPECT_TRUE(page.columnInked(66, 40, 88));
    EXPECT_FALSE(page.ink(66, 30));
    EXPECT_FALSE(page.ink(121, 50));
    EXPECT_FALSE(page.ink(121, 70));
}

namespace {

// What a blur leaves of a stem two rows wide crossing a line at `row`: a cross of the stem's stub and the
// line's, eight rows high and eight columns wide, about the stem's columns `x` and `x + 1`.
void blurredCrossing(StavePage& page, int x, int row)
{
    page.fill(x, row - 4, x + 1, row + 3, true);
    page.fill(x - 3, row - 1, x + 4, row, true);
}

} // namespace

// A blurred page kept of a stem only crosses where it crossed the lines, and of a stem that crossed a single
// line between its head and its beam, that one cross: the crosses of neighbouring lines are joined down to
// the head, and a lone cross with a head and a beam within reach above and below it is joined to both.
TEST(DrawStemTraces, JoinsTheBlurredCrossesOfStemsAndALoneCrossBetweenHeadAndBeam)
{
    StavePage page;
    page.fill(0, 0, StavePage::kWidth - 1, StavePage::kHeight - 1, false);
    page.setEnds(StavePage::kLeft, StavePage::kRight);
    blurredCrossing(page, 66, 40);
    blurredCrossing(page, 66, 60);
    page.fill(54, 66, 67, 78, true); // its head, low in the space under the third line
    blurredCrossing(page, 140, 20);
    page.fill(128, 30, 141, 42, true); // a head on the second line
    page.fill(140, 2, 170, 10, true);  // and the beam over the stave
    // The pair, the pair's lower cross lying between its upper one and the head, and the lone cross.
    EXPECT_EQ(page.drawStems(), 3);
    if (page.columnInked(66, 40, 66)) {
        EXPECT_FALSE(page.ink(66, 30));
    } else {
        ADD_FAILURE() << "the stem down to its head";
    }
    EXPECT_TRUE(page.columnInked(140, 10, 30)) << "the lone cross's stem from the beam to the head";
}

// A rest's slanted stroke crosses a line as a dot, and its foot lies on the next line a few columns aside: no
// stem is drawn between them, nor from a lone dot to the bare pieces of lines above and below it.
TEST(DrawStemTraces, DrawsNoStemThroughARestsSlantedStrokeOrBetweenPiecesOfLines)
{
    StavePage page;
    page.fill(0, 0, StavePage::kWidth - 1, StavePage::kHeight - 1, false);
    page.setEnds(StavePage::kLeft, StavePage::kRight);
    for (int y = 33; y <= 52; ++y)
        page.fill(72 - (y - 33) / 3, y, 74 - (y - 33) / 3, y, true);
    page.fill(62, 59, 70, 61, true); // its foot on the third line
    blurredCrossing(page, 140, 60);
    page.fill(130, 39, 151, 41, true); // pieces of the lines over and under the dot
    page.fill(130, 79, 151, 81, true);
    EXPECT_EQ(page.drawStems(), 0);
    EXPECT_FALSE(page.ink(71, 50));
    EXPECT_FALSE(page.ink(140, 50));
    EXPECT_FALSE(page.ink(140, 70));
}
