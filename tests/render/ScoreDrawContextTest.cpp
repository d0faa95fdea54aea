// The score drawing context: element colours, balanced pushes and pops on the device, the line width,
// and the page and staff geometry through which drawers find their y.

#include "render/ScoreDrawContext.h"
#include "app/settings/ProgramCatalogue.h"
#include "host/settings/PropertiesOwner.h"
#include "host/settings/PropertySet.h"
#include "tests/host/settings/SettingsStoreFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <gtest/gtest.h>

using vl::test::Canvas;

namespace {

// Keys of staff rows; the context only compares them.
const CLineStaff* row(int n)
{
    static char rows[16];
    return reinterpret_cast<const CLineStaff*>(&rows[n]);
}
const CLayoutPage* page(int n)
{
    static char pages[16];
    return reinterpret_cast<const CLayoutPage*>(&pages[n]);
}

struct DrawingContext : testing::Test
{
    Canvas cv{40, 40};
    CScoreDrawContext ctx{nullptr};
    void SetUp() override { ctx.BeginDraw(&cv.dc, false, false); }
};

} // namespace

TEST_F(DrawingContext, ElementColoursFromStateAndVoice)
{
    struct Case
    {
        int voice;
        signed char state;
        COLORREF own, expected;
    };
    const COLORREF red = RGB(255, 0, 0);
    const Case cases[] = {
        {-1, 8, 0, RGB(0, 0, 0)},          // full strength default
        {-1, 0, 0, 0xAAAAAA},              // faded toward the white page
        {2, -1, red, RGB(0, 0, 0)},        // negative: black whatever else
        {-1, 1, 0, 0x408080},              // selected, unfaded
        {-1, 1 | 16, 0, 0x408080},         // selection wins over hidden
        {-1, 4, 0, 0xFFF1BD},              // highlighted event, faded: (c + 2 * 255) / 3
        {-1, 2 | 4, 0, 0xFFD639},          // highlighted event first; highlighting stops the fade
        {-1, 32 | 1, 0, 0xFFFFFF},         // page background first
        {-1, 64, red, RGB(255, 170, 170)}, // own colour, faded
        {-1, 64 | 8, red, red},            // own colour, full strength
        {1, 8, 0, 0x0000CC},               // second voice
        {1, 16, 0, RGB(255, 221, 221)},    // second hidden voice 0x9999FF, faded
        {-1, 16 | 8, 0, 0x999999},         // hidden without a voice
        {3, 64 | 8, red, red},             // own colour beats the voice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "voice " << c.voice << " state " << int(c.state));
        EXPECT_EQ(ctx.GetElementColor(c.voice, c.state, c.own), c.expected);
    }
    ctx.SetVoiceColours(false);
    EXPECT_EQ(ctx.GetElementColor(2, 0, 0), 0xAAAAAAu); // the default colour, faded
    EXPECT_EQ(ctx.GetElementColor(1, 16 | 8, 0), 0x999999u);
    EXPECT_EQ(ctx.GetFaintColor(), RGB(223, 223, 223)); // (7 * 255 + 0) / 8
}

using ProgramColours = vl::test::SettingsStoreFixture;

TEST_F(ProgramColours, PassesReadTheScoreColourPreferences)
{
    IPropertiesOwner program;
    BuildProgramPreferences(program, 0);
    auto colour = [&](UINT id, COLORREF value) {
        auto* item = dynamic_cast<CPropertyItem_dword*>(program.GetPreferences()->Find(id));
        ASSERT_NE(item, nullptr) << id;
        item->SetValue(value);
    };
    Canvas cv(10, 10);
    CScoreDrawContext ctx(nullptr);
    ctx.SetProgramSettings(&program);
    ctx.BeginDraw(&cv.dc, false, false);
    EXPECT_EQ(ctx.GetElementColor(1, 8, 0), 0x0000CCu); // registered "2nd voice"
    EXPECT_EQ(ctx.GetColour(CScoreDrawContext::kMargins), 0x808080u);

    colour(1555, RGB(10, 20, 30));
    colour(1566, RGB(0, 0, 0));
    EXPECT_EQ(ctx.GetElementColor(1, 8, 0), 0x0000CCu); // fixed for the pass
    ctx.BeginDraw(&cv.dc, false, false);
    EXPECT_EQ(ctx.GetElementColor(1, 8, 0), RGB(10, 20, 30));
    EXPECT_EQ(ctx.GetElementColor(1, 0, 0), RGB(3, 6, 10)); // faded toward the black page
}

TEST_F(DrawingContext, PopsRestoreWhatPushesReplaced)
{
    CPen* pen = cv.dc.GetCurrentPen();
    CBrush* brush = cv.dc.GetCurrentBrush();
    cv.dc.SetTextColor(RGB(1, 2, 3));
    ctx.PushElementColors(8, -1, 0);
    ctx.PushElementColors(1, -1, 0);
    EXPECT_EQ(cv.dc.GetTextColor(), 0x408080u);
    EXPECT_NE(cv.dc.GetCurrentPen(), pen);
    ctx.PopElementColors(1);
    EXPECT_EQ(cv.dc.GetTextColor(), RGB(0, 0, 0));
    ctx.PopElementColors(2); // one more than is left: the extra is ignored
    EXPECT_EQ(cv.dc.GetCurrentPen(), pen);
    EXPECT_EQ(cv.dc.GetCurrentBrush(), brush);
    EXPECT_EQ(cv.dc.GetTextColor(), RGB(1, 2, 3));

    ctx.PushRop(R2_XORPEN);
    EXPECT_EQ(cv.dc.GetROP2(), R2_XORPEN);
    ctx.PopRops(0);
    EXPECT_EQ(cv.dc.GetROP2(), R2_XORPEN);
    ctx.PopRops(1);
    EXPECT_EQ(cv.dc.GetROP2(), R2_COPYPEN);

    // Drawing with pushed colours reaches the device.
    ctx.PushColor(RGB(255, 0, 0));
    cv.dc.Rectangle(5, 5, 15, 15);
    ctx.PopElementColors(1);
    EXPECT_EQ(cv.image.pixel(10, 10) & 0xFFFFFF, 0xFF0000u);
}

TEST(CScoreDrawContext, WithoutADevicePushesAndPopsDoNothing)
{
    CScoreDrawContext ctx(nullptr);
    ctx.BeginDraw(nullptr, true, true);
    ctx.PushElementColors(0, 0, 0);
    ctx.PushRop(R2_XORPEN);
    ctx.PopElementColors(1);
    ctx.PopRops(1);
    EXPECT_EQ(ctx.GetDrawDC(), nullptr);
    EXPECT_EQ(ctx.GetDrawHdc(), nullptr);
    EXPECT_TRUE(ctx.IsMonochrome());
    EXPECT_TRUE(ctx.IsCleanOutput());
}

TEST(CScoreDrawContext, LineWidthFollowsTheZoomAndPassesRenewFonts)
{
    Canvas cv(20, 20);
    CScoreDrawContext ctx(nullptr);
    for (auto [zoom, width] : {std::pair{100.0, 60}, {1.0, 1}, {0.5, 1}, {10.0, 6}}) {
        ctx.SetZoom(zoom);
        ctx.BeginDraw(&cv.dc, false, false);
        EXPECT_EQ(ctx.GetLineWidth(), width);
    }
    ctx.Attach(&cv.dc, 10);
    ctx.SelectFont(CScoreFontSet::kMusic);
    ctx.BeginDraw(&cv.dc, false, false);
    EXPECT_FALSE(ctx.IsFontCreated(CScoreFontSet::kMusic));
    ctx.EndDraw();
    EXPECT_EQ(ctx.GetDrawDC(), nullptr);
    EXPECT_NEAR(CScoreDrawContext::PrinterZoom(600), 6.3648, 1e-4);
}

TEST(CScoreDrawContext, PagesArrangeByViewMode)
{
    CScoreDrawContext ctx(nullptr);
    const int w = 24000, h = 30000, gap = 1371;
    // Facing pages: two to a row, the next row below the taller.
    ctx.Reset(2);
    for (int i = 0; i < 4; ++i)
        ctx.AddPage(page(i), w, i == 1 ? h + 100 : h, 0, 0, 0, 0, 0, 0, false);
    EXPECT_EQ(ctx.GetPage(0)->rect, CRect(3600, 3600, 3600 + w, 3600 + h));
    EXPECT_EQ(ctx.GetPage(1)->rect.left, 3600 + gap + w);
    EXPECT_EQ(ctx.GetPage(2)->rect.TopLeft(), CPoint(3600, 3600 + gap + h + 100));
    EXPECT_EQ(ctx.GetPage(3)->rect.left, 3600 + gap + w);
    EXPECT_EQ(ctx.GetCanvasWidth(), 3600 + gap + 2 * w);
    EXPECT_EQ(ctx.GetCanvasHeight(), 3600 + gap + h + 100 + h);
    EXPECT_EQ(ctx.IndexOfPage(page(2)), 2);
    EXPECT_EQ(ctx.IndexOfPage(page(9)), -1);

    // A row-ending first page starts a new row at once.
    ctx.Reset(2);
    ctx.AddPage(page(0), w, h, 0, 0, 0, 0, 0, 0, true);
    ctx.AddPage(page(1), w, h, 0, 0, 0, 0, 0, 0, false);
    EXPECT_EQ(ctx.GetPage(1)->rect.TopLeft(), CPoint(3600, 3600 + gap + h));

    // Horizontal, vertical and printing.
    ctx.Reset(0);
    ctx.AddPage(page(0), w, h, 0, 0, 0, 0, 0, 0, false);
    ctx.AddPage(page(1), w, h, 0, 0, 0, 0, 0, 0, false);
    EXPECT_EQ(ctx.GetPage(1)->rect.TopLeft(), CPoint(3600 + gap + w, 3600));
    ctx.Reset(1);
    ctx.AddPage(page(0), w, h, 0, 0, 0, 0, 0, 0, false);
    ctx.AddPage(page(1), w, h, 0, 0, 0, 0, 0, 0, false);
    EXPECT_EQ(ctx.GetPage(1)->rect.TopLeft(), CPoint(3600, 3600 + gap + h));
    ctx.Reset(4);
    for (int i = 0; i < 3; ++i) {
        ctx.AddPage(page(i), w, h, 0, 0, 0, 0, 0, 0, false);
        EXPECT_EQ(ctx.GetPage(i)->rect.TopLeft(), CPoint(0, 0));
    }
}

TEST(CScoreDrawContext, PageQueriesScaleAndCheckTheirIndex)
{
    CScoreDrawContext ctx(nullptr);
    ctx.SetZoom(50);
    ctx.Reset(0);
    ctx.AddPage(page(0), 1000, 2001, 10, 20, 30, 40, 0, 0, false);
    EXPECT_EQ(ctx.GetPage(0)->margins, (std::array<int, 4>{20, 10, 40, 30}));
    EXPECT_EQ(ctx.PageAtPoint(CPoint(3600, 3600)), 0);
    EXPECT_EQ(ctx.PageAtPoint(CPoint(4600, 3600)), -1); // right edge exclusive
    EXPECT_EQ(ctx.PageAtPoint(CPoint(0, 0)), -1);
    EXPECT_EQ(ctx.GetPageOrigin(0), CPoint(1800, 1800));
    EXPECT_EQ(ctx.GetPageRect(0), CRect(1800, 1800, 2300, 2800));
    EXPECT_EQ(ctx.GetPageRectWithGap(0), CRect(1800, 1800, 228 + 2300 + 1, 228 + 2800 + 1));
    EXPECT_EQ(ctx.GetPageOriginUnscaled(0), CPoint(3600, 3600));
    for (int bad : {-1, 1})
        EXPECT_EQ(ctx.GetPageRect(bad), CRect(0, 0, 0, 0));
    EXPECT_EQ(ctx.GetPageOrigin(5), CPoint(0, 0));
    EXPECT_EQ(ctx.GetPageOriginScaled(5), CPoint(0, 0));
    EXPECT_EQ(ctx.GetPageOriginUnscaled(-1), CPoint(0, 0));
    EXPECT_EQ(ctx.GetPageRectWithGap(-3), CRect(0, 0, 0, 0));
}

namespace {

// One page at zoom 100 with three neighbouring staves of one line, 100 units between lines, top line
// step 32776 and bottom line 32768, and 300 above and below each.
struct StaffGeometry : testing::Test
{
    CScoreDrawContext ctx{nullptr};
    void SetUp() override
    {
        ctx.Reset(4);
        ctx.AddPage(page(0), 20000, 30000, 500, 1000, 0, 0, 200, 0, false);
        for (int i = 0; i < 3; ++i)
            ctx.AddStaff(i, row(i), 50, 300, 100, 300, 3, false, false, i == 0, i == 2, false, {}, 32776,
                         32768);
        ctx.SelectStaff(row(1));
    }
};

} // namespace

TEST_F(StaffGeometry, RecordsStackDownThePage)
{
    const auto& staves = ctx.GetPage(0)->staves;
    ASSERT_EQ(staves.size(), 3u);
    EXPECT_EQ(staves[0].topY, 1000 + 200 + 300);
    EXPECT_EQ(staves[1].topY, 1500 + 400 + 300 + 300);
    EXPECT_EQ(staves[0].x, 550);
    EXPECT_EQ(staves[0].flags, CScoreDrawContext::kFirstRow);
    EXPECT_EQ(staves[2].flags, CScoreDrawContext::kLastRow);
    EXPECT_EQ(ctx.GetCurrentStaff(), 1);
    EXPECT_EQ(ctx.GetStaffSpace(), 100);
    ctx.UpdateStaffGeometry();
    EXPECT_EQ(ctx.GetCurrentX(), 550);
}

TEST_F(StaffGeometry, StepsAndPositionsBecomeDeviceY)
{
    const int top1 = ctx.GetPage(0)->staves[1].topY;
    EXPECT_EQ(ctx.StepToY(32776), top1);
    EXPECT_EQ(ctx.StepToY(32768 | 0x80000), top1 + 400);
    EXPECT_EQ(ctx.StepToY(32771), top1 + 250);
    EXPECT_EQ(ctx.StepToY(32776 | 0x10000), ctx.GetPage(0)->staves[2].topY);
    EXPECT_EQ(ctx.StepToY(32776 | 0x200000), ctx.GetPage(0)->staves[0].topY);
    EXPECT_EQ(ctx.PositionToY(0x8800000), top1 + 400);       // own staff's bottom line
    EXPECT_EQ(ctx.PositionToY(0x8800000 + 255), top1 + 350); // a whole step higher
    EXPECT_EQ(ctx.PositionToY(0x8800000 + 128), top1 + 375); // trunc(50 * 128 / 255)
    EXPECT_EQ(ctx.PositionToY(0x20000000 | (32776 << 8)), ctx.GetPage(0)->staves[0].topY);
    EXPECT_DOUBLE_EQ(ctx.StepToYExact(32771), top1 + 250.0);
    EXPECT_DOUBLE_EQ(ctx.PositionToYExact(0x8800000 + 128), top1 + 400.0 - 25);

    // Beyond the first row: the space above it is added once.
    ctx.SelectStaff(row(0));
    const int top0 = ctx.GetPage(0)->staves[0].topY;
    EXPECT_EQ(ctx.StepToY(32776 | 0x200000), top0 - 300);
    EXPECT_EQ(ctx.PositionToY(0x20000000 | (32776 << 8)), top0 - 300);
    EXPECT_DOUBLE_EQ(ctx.StepToYExact(32776 | 0x200000), top0 - 300.0);
    ctx.SelectStaff(row(2));
    EXPECT_EQ(ctx.StepToY(32768 | 0x10000), ctx.GetPage(0)->staves[2].topY + 400 + 300);
}

// A row the context was never given selects no record, and giving it later places it where it is added.
TEST_F(StaffGeometry, ARowNeverGivenSelectsNoRecord)
{
    ctx.SelectStaff(row(7));
    EXPECT_EQ(ctx.CurrentStaff(), nullptr);
    EXPECT_EQ(ctx.YToStep(ctx.GetPage(0)->staves[0].topY, 0, -1), 0);
    ctx.SelectStaff(row(1));
    ASSERT_NE(ctx.CurrentStaff(), nullptr);
    EXPECT_EQ(ctx.CurrentStaff(), &ctx.GetPage(0)->staves[1]);
    ctx.AddStaff(3, row(7), 50, 300, 100, 300, 3, false, false, false, false, false, {}, 32776, 32768);
    ctx.SelectStaff(row(7));
    EXPECT_EQ(ctx.CurrentStaff(), &ctx.GetPage(0)->staves[3]);
}

TEST_F(StaffGeometry, DeviceYBecomesSteps)
{
    const int top1 = ctx.GetPage(0)->staves[1].topY;
    for (int step = 32760; step <= 32784; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(ctx.YToStep(ctx.StepToY(step), 0, 1), step);
    }
    EXPECT_EQ(ctx.YToStep(top1 + 24, 0, 1), 32776);
    EXPECT_EQ(ctx.YToStep(top1 + 26, 0, 1), 32775);
    EXPECT_EQ(ctx.YToLineStep(top1 + 140, 0, 1), 32774);
    EXPECT_EQ(ctx.YToLineStep(top1 + 160, 0, 1), 32772);
    EXPECT_EQ(ctx.GetStaffLineStepAtY(top1), 32776 | 0x80000);
    EXPECT_EQ(ctx.YToStep(top1, 0, 7), 0); // no such staff
}

TEST_F(StaffGeometry, NeighbourStavesTakeStepsNearThem)
{
    const int top1 = ctx.GetPage(0)->staves[1].topY;
    // Just above the current staff (own step 32777): the upper row's step is far below its staff.
    const int y = top1 - 50;
    EXPECT_EQ(ctx.GetStaffStepAtY(y, false, 0), 32777 | 0x80000);
    EXPECT_EQ(ctx.GetStaffStepAtY(y, true, 0), 32777 | 0x80000);
    const int above = ctx.GetStaffStepAtY(y, true, 0x200000);
    EXPECT_EQ(above & 0x2F0000, 0x200000);
    EXPECT_LT(above & 0xFFFF, 32769);
    // Far up, within the upper staff: its step wins whatever is preferred.
    EXPECT_EQ(ctx.GetStaffStepAtY(ctx.GetPage(0)->staves[0].topY, true, 0), 32776 | 0x200000);
    // Below the bottom line, preferring the row below.
    const int below = ctx.GetStaffStepAtY(top1 + 450, true, 0x10000);
    EXPECT_EQ(below & 0x2F0000, 0x10000);
    // The first row has no neighbour above.
    ctx.SelectStaff(row(0));
    EXPECT_EQ(ctx.GetStaffStepAtY(ctx.GetPage(0)->staves[0].topY - 400, true, 0x200000) & 0x2F0000, 0x80000);
}

TEST(CScoreDrawContext, LineSpacingNeverFallsBelowTwoPixels)
{
    for (auto [zoom, spacing, expected] :
         {std::tuple{100.0, 2, 2}, {50.0, 2, 2}, {100.0, 3, 3}, {50.0, 4, 2}}) {
        CScoreDrawContext ctx(nullptr);
        ctx.SetZoom(zoom);
        ctx.Reset(0);
        ctx.AddPage(page(0), 1000, 1000, 0, 0, 0, 0, 0, 0, false);
        ctx.AddStaff(0, row(0), 0, 0, spacing, 0, 1, false, false, true, true, false, {}, 32776, 32768);
        ctx.SelectStaff(row(0));
        EXPECT_EQ(ctx.GetStaffSpace(), expected);
    }
}

TEST(CScoreDrawContext, UnknownRowsAndEmptyPagesAreHarmless)
{
    CScoreDrawContext ctx(nullptr);
    ctx.Reset(1);
    ctx.SelectStaff(row(5)); // entered as page 0, staff 0, of which there is none
    EXPECT_EQ(ctx.GetCurrentStaffId(), row(5));
    EXPECT_EQ(ctx.StepToY(32776), 0);
    EXPECT_EQ(ctx.PositionToY(0x8800000), 0);
    EXPECT_EQ(ctx.GetStaffStepAtY(10, true, 0), 0x80000);
    ctx.AddStaff(0, row(1), 0, 0, 100, 0, 1, false, false, true, true, false, {}, 32776, 32768);
    EXPECT_EQ(ctx.GetPageCount(), 0);
}

TEST(CScoreDrawContext, PartialRowsExistOnlyInTheirRanges)
{
    CScoreDrawContext::StaffRecord r;
    EXPECT_FALSE(CScoreDrawContext::IsOutsideStaffRanges(r, 5000));
    r.partial = true;
    EXPECT_TRUE(CScoreDrawContext::IsOutsideStaffRanges(r, 5));
    r.ranges = {{100, 200}, {400, 500}};
    for (auto [x, outside] : {std::pair{100, false}, {200, false}, {201, true}, {450, false}, {99, true}})
        EXPECT_EQ(CScoreDrawContext::IsOutsideStaffRanges(r, x), outside) << x;
}
