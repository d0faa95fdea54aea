// The drawing context's element operations on one registered staff: what the picture of a page hides.

#include "render/ArticulationStack.h"
#include "render/ScoreDrawContext.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using vl::test::Canvas;
using vl::test::inked;

namespace {

const CLineStaff* row()
{
    static char key;
    return reinterpret_cast<const CLineStaff*>(&key);
}
const CLayoutPage* sheet()
{
    static char key;
    return reinterpret_cast<const CLayoutPage*>(&key);
}

// One five-line staff at zoom 1 (a hundredth of a layout unit a pixel): line spacing 10 pixels, top line
// at y 100, thin lines one pixel.
struct OneStaff : testing::Test
{
    Canvas cv{400, 500};
    CScoreDrawContext ctx{nullptr};
    void SetUp() override
    {
        ctx.SetZoom(1.0);
        ctx.Reset(4);
        ctx.AddPage(sheet(), 40000, 30000, 0, 0, 0, 0, 0, 0, false);
        ctx.AdvanceRunningY(10000 - 2000);
        ctx.AddStaff(0, row(), 0, 2000, 1000, 2000, 1, false, false, true, true, false, {}, 32776, 32768);
        ctx.SelectStaff(row());
        ctx.UpdateStaffGeometry();
        ctx.BeginDraw(&cv.dc, true, true);
        ctx.PushElementColors(8, -1, 0);
    }
};

} // namespace

TEST_F(OneStaff, BarlinesAtTheStartAndEndOfALine)
{
    struct Case
    {
        int kind;
        bool start, end;
        int drawn;
    };
    const Case cases[] = {
        {1, false, false, 1}, {4, false, false, 4}, {7, false, false, 4}, {8, false, false, 4},
        {2, true, false, 1},  {6, true, false, 1},  {4, false, true, 1},  {6, false, true, 5},
        {7, false, true, 2},  {8, false, true, 3},  {0, false, false, 0}, {9, false, false, 0},
        {-3, true, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ctx.RenderBarline(c.kind, c.start, c.end), c.drawn) << c.kind << c.start << c.end;
}

TEST_F(OneStaff, PageImagePartsStartAtTheClipsOffset)
{
    const CRect page(100, 50, 500, 650);
    struct Case
    {
        CRect clip;
        bool drawn;
        CRect part;
        CPoint source;
    };
    const Case cases[] = {
        {CRect(0, 0, 1000, 1000), true, CRect(100, 50, 500, 650), CPoint(0, 0)},
        {CRect(150, 80, 300, 200), true, CRect(150, 80, 300, 200), CPoint(50, 30)},
        {CRect(450, 600, 900, 900), true, CRect(450, 600, 500, 650), CPoint(350, 550)},
        {CRect(600, 0, 700, 100), false, CRect(), CPoint()},
        {CRect(0, 700, 100, 800), false, CRect(), CPoint()},
    };
    for (const Case& c : cases) {
        CRect part;
        CPoint source;
        EXPECT_EQ(CScoreDrawContext::PageImagePart(page, c.clip, part, source), c.drawn);
        if (c.drawn) {
            EXPECT_EQ(part, c.part);
            EXPECT_EQ(source, c.source);
        }
    }
}

TEST_F(OneStaff, MezzoSopranoAltoAndTenorClefsAllDrawTheCClef)
{
    // The three C clefs differ only in the line the clef stands on: at one step they draw the same ink.
    for (const bool small : {false, true}) {
        cv.image.fill(0xffffffff);
        ctx.RenderClef(4, 5000, 32772, small);
        const auto alto = inked(cv.image);
        EXPECT_FALSE(alto.empty());
        for (const int kind : {3, 5}) {
            cv.image.fill(0xffffffff);
            ctx.RenderClef(kind, 5000, 32772, small);
            EXPECT_EQ(inked(cv.image), alto) << "kind " << kind << (small ? " small" : "");
        }
    }
}

TEST_F(OneStaff, DamagedKindsDrawSafely)
{
    // A clef kind outside 1..11 draws as the treble clef.
    ctx.RenderClef(1, 5000, 32770, false);
    const auto treble = inked(cv.image);
    cv.image.fill(0xffffffff);
    ctx.RenderClef(99, 5000, 32770, false);
    EXPECT_EQ(inked(cv.image), treble);
    // Key counts past seven stop at seven signs.
    cv.image.fill(0xffffffff);
    const int steps[12] = {32776, 32773, 32777, 32774, 32771, 32775,
                           32772, 32770, 32770, 32770, 32770, 32770};
    ctx.RenderKeySignature(2000, 128, 12, steps, 12, steps);
    EXPECT_FALSE(inked(cv.image).empty());
    // Jump kind 10 and unknown barlines draw nothing.
    cv.image.fill(0xffffffff);
    ctx.RenderJump(5000, 0x8800400, 10);
    ctx.RenderJump(5000, 0x8800400, 40);
    EXPECT_TRUE(inked(cv.image).empty());
}

TEST_F(OneStaff, LedgerLinesStopFiftyStepsBeyondTheStaff)
{
    // A head sixty steps below: lines from two below the bottom line down to fifty below, every two.
    ctx.RenderLedgerLines(20000, 32768 - 60, 32768 - 60, 0xFFFF, 0, 0, 32768 | 0x80000, 32776 | 0x80000);
    int lines = 0;
    for (int y = 0; y < cv.image.height(); ++y)
        lines += (cv.image.pixel(200, y) & 0xffffff) != 0xffffff ? 1 : 0;
    EXPECT_EQ(lines, 25);
}

TEST_F(OneStaff, ABeamWithoutLengthOrClipDrawsNothing)
{
    ctx.RenderBeamSegment(0, 0, 5000, 0, 30000, 0x8800800, false, false);
    ctx.RenderBeamSegment(10000, 0, 5000, 30000, 30000, 0x8800800, false, false);
    EXPECT_TRUE(inked(cv.image).empty());
    ctx.RenderBeamSegment(10000, 256, 5000, 0, 30000, 0x8800800, false, false);
    EXPECT_FALSE(inked(cv.image).empty());
}

TEST(RenderTables, EndingTextAndLyricFillRuns)
{
    EXPECT_EQ(CScoreDrawContext::EndingText(0b101), CString(" 1. 3."));
    EXPECT_EQ(CScoreDrawContext::EndingText(0b11), CString(" 1. 2."));
    EXPECT_EQ(CScoreDrawContext::EndingText(0), CString(""));
    EXPECT_EQ(CScoreDrawContext::EndingText(0x80000000u), CString(" 32."));

    struct
    {
        int x1, x2, width;
        bool snap, drawn;
        int start, copies;
    } const runs[] = {
        {100, 290, 30, true, true, 120, 6},  // the snapped run: 120 to 270, five widths
        {120, 290, 30, true, true, 150, 5},  // a start on a multiple moves a whole width on
        {100, 290, 30, false, true, 100, 7}, // unsnapped: (290 - 100) / 30 = 6 widths
        {100, 110, 30, true, false, 0, 0},   // no room between the snapped ends
        {100, 290, 0, true, false, 0, 0},    // a filler without width
        {290, 100, 30, false, false, 0, 0},  // ends the wrong way round
        {0, 2000000000, 1, false, true, 0, 4096},
    };
    for (const auto& c : runs) {
        int start = 0, copies = 0;
        EXPECT_EQ(CScoreDrawContext::LyricFillRun(c.x1, c.x2, c.width, c.snap, start, copies), c.drawn)
            << c.x1 << ".." << c.x2;
        if (c.drawn) {
            EXPECT_EQ(start, c.start) << c.x1 << ".." << c.x2;
            EXPECT_EQ(copies, c.copies) << c.x1 << ".." << c.x2;
        }
    }
}

namespace {

// Ink between device columns [left, right] of the canvas.
int inkIn(const QImage& image, int left, int right)
{
    int count = 0;
    for (const auto& [x, y] : inked(image.convertToFormat(QImage::Format_RGB32)))
        count += x >= left && x <= right ? 1 : 0;
    return count;
}

} // namespace

TEST_F(OneStaff, ASlurIsCutAtItsSegmentsClip)
{
    // Zoom 1: x / 100 is the device column.
    const int xs[4] = {2000, 8000, 22000, 28000};
    const int positions[4] = {0x08800A00, 0x08801400, 0x08801400, 0x08800A00};
    struct
    {
        int clipLeft, clipRight;
    } const clips[] = {{2000, 28000}, {2000, 12000}, {12000, 20000}, {20000, 28000}};
    for (const auto& c : clips) {
        cv.image.fill(0xffffffff);
        ctx.RenderSlurCurve(xs, positions, c.clipLeft, c.clipRight);
        const int inside = inkIn(cv.image, c.clipLeft / 100, c.clipRight / 100);
        const int all = static_cast<int>(inked(cv.image.convertToFormat(QImage::Format_RGB32)).size());
        EXPECT_GT(inside, 20) << c.clipLeft;
        EXPECT_LE(all - inside, 2) << c.clipLeft;
    }
}

TEST_F(OneStaff, ArticulationsStackAwayFromTheHeadsInTheirOrder)
{
    // A mark, a small accidental or the sforzato symbol at a step; above or below.
    struct Drawn
    {
        char what; // 'm' mark, 'a' accidental, 's' dynamics symbol
        int value, step;
        bool above;
    };
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> bytes; // record index, value
        int upper, lower, fermata;
        std::vector<Drawn> drawn;
    };
    constexpr int kSharp = 0x80, kFlat = 0x20;
    const Case cases[] = {
        {"all above: a space from the head, two steps each, ornament kept outside the staff with its "
         "accidental over it",
         {{4, 0xFF}, {0, 0xFF}, {1, 0xFF}, {5, 0xFF}, {13, kSharp}, {8, 255}},
         32778,
         32766,
         -1,
         {{'m', 1, 32777, true},
          {'m', 0, 32779, true},
          {'m', 2, 32781, true},
          {'m', 5, 32783, true},
          {'a', kSharp, 32786, true},
          {'m', 6, 32788, true},
          {'m', 9, 32790, true}}},
        {"all below: three steps for the tall marks, accidentals on both sides of byte 3",
         {{0, 1}, {2, 1}, {6, 1}, {14, kFlat}, {3, 1}, {13, kSharp}, {8, 2}},
         32778,
         32766,
         1,
         {{'m', 0, 32767, false},
          {'m', 3, 32764, false},
          {'m', 4, 32761, false},
          {'a', kFlat, 32759, false},
          {'a', kSharp, 32757, false},
          {'m', 8, 32754, false},
          {'a', kFlat, 32752, false},
          {'m', 7, 32750, false},
          {'m', 9, 32746, false}}},
        {"inside the staff the dots, lines and accents stand in spaces, never on lines",
         {{0, 0xFF}, {1, 0xFF}, {4, 1}},
         32773,
         32767,
         0,
         {{'m', 0, 32773, true}, {'m', 2, 32775, true}, {'m', 1, 32767, false}}},
        {"ornaments from heads inside the staff move out of it",
         {{5, 1}, {6, 0xFF}},
         32770,
         32770,
         0,
         {{'m', 5, 32764, false}, {'m', 4, 32779, true}}},
        {"byte 3 above: accidental below the mark, then the mark, then the other one",
         {{3, 0xFF}, {13, kSharp}, {14, kFlat}},
         32778,
         32766,
         0,
         {{'a', kFlat, 32778, true}, {'m', 8, 32780, true}, {'a', kSharp, 32783, true}}},
        {"sforzando over the marks; a fermata below, clear of the staff, still lifts it",
         {{0, 0xFF}, {9, 2}},
         32778,
         32766,
         1,
         {{'m', 0, 32777, true}, {'m', 9, 32763, false}, {'s', 12, 32785, true}}},
        {"no record: the fermata alone, clear of the staff", {}, 32778, 32766, -1, {{'m', 9, 32779, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char record[15] = {};
        for (const auto& [index, value] : c.bytes)
            record[index] = static_cast<unsigned char>(value);
        cv.image.fill(0xffffffff);
        ctx.RenderArticulations(5000, c.upper, c.lower, c.bytes.empty() ? nullptr : record, c.fermata);
        const QImage stacked = cv.image.copy();
        ASSERT_FALSE(inked(stacked).empty());

        cv.image.fill(0xffffffff);
        ctx.Attach(&cv.dc, ctx.GetStaffSpace());
        for (const Drawn& d : c.drawn) {
            const int y = ctx.StepToY(d.step);
            // The staccato dot centres on its step: its glyph stands a third of a space higher.
            if (d.what == 'm')
                ctx.DrawArticulation(50, y + (d.value == 0 ? ctx.GetStaffSpace() / 3 : 0), d.value, d.above);
            else if (d.what == 'a')
                ctx.DrawSmallAccidental(50, y, d.value, false);
            else
                ctx.DrawDynamic(50, y, d.value);
        }
        EXPECT_TRUE(stacked == cv.image);
    }
}

TEST_F(OneStaff, TheLowestStepOfAStackIsWhereItsInkEnds)
{
    // Each kind of mark under the heads alone, and stacks of several: the stack's lowest step is at or
    // under the lowest ink, by less than a space, so that what stands under the notes keeps clear of it.
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> bytes; // record index, value
        int fermata;
    };
    constexpr int kSharp = 0x80;
    const Case cases[] = {
        {"staccato", {{0, 1}}, 0},
        {"tenuto", {{4, 1}}, 0},
        {"accent", {{1, 1}}, 0},
        {"marcato", {{2, 1}}, 0},
        {"turn with its accidentals", {{3, 1}, {13, kSharp}, {14, kSharp}}, 0},
        {"mordent with its accidental", {{5, 1}, {13, kSharp}}, 0},
        {"inverted mordent with its accidental", {{6, 1}, {14, kSharp}}, 0},
        {"down bow", {{8, 1}}, 0},
        {"up bow", {{8, 2}}, 0},
        {"fermata", {}, 1},
        {"staccato, accent and fermata", {{0, 1}, {1, 1}}, 1},
        {"tenuto and marcato", {{4, 1}, {2, 1}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char record[15] = {};
        for (const auto& [index, value] : c.bytes)
            record[index] = static_cast<unsigned char>(value);
        const unsigned char* marks = c.bytes.empty() ? nullptr : record;
        cv.image.fill(0xffffffff);
        ctx.RenderArticulations(5000, 32778, 32766, marks, c.fermata);
        const auto ink = inked(cv.image);
        ASSERT_FALSE(ink.empty());
        int inkBottom = 0;
        for (const auto& [x, y] : ink)
            inkBottom = std::max(inkBottom, y);
        const int lowest = ctx.StepToY(vl::stackArticulations(32778, 32766, marks, c.fermata).lowest);
        EXPECT_LE(inkBottom, lowest + 1);
        EXPECT_GT(inkBottom, lowest - ctx.GetStaffSpace());
    }
}
