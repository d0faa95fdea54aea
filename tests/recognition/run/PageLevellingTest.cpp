#include "recognition/run/PageLevelling.h"

#include "images/Gear.h"
#include "images/ImageHandle.h"
#include "images/ImageOps.h"
#include "images/InkMorphology.h"
#include "images/StaffGeometry.h"
#include "recognition/driver/PageRecognizer.h"
#include "tests/images/StaffPages.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using vl::test::ImagePtr;
using vl::test::StaffLayout;

int holderDpi(CGear& holder)
{
    const RasterImage* page = *holder.GetImageHandle();
    return (GetResolutionX(page) + GetResolutionY(page)) / 2;
}

// The holder with a page of staves tagged `dpi`; the resolution as the holder keeps it (its copy holds
// whole dots per inch times 39 pixels per metre).
int hold(CGear& holder, ImagePtr& page, int dpi)
{
    RasterImage* raw = page.get();
    SetHandleResolution(&raw, std::uint32_t(dpi), 1, std::uint32_t(dpi), 1, kUnitPerInch);
    EXPECT_EQ(holder.SetImageFrom(&raw), 0);
    return holder.GetImageHeader() ? holderDpi(holder) : 0;
}

// A page of staves `spacing` apart with lines `thickness` thick, its size in proportion to the spacing.
StaffLayout spacedLayout(int spacing, int thickness)
{
    StaffLayout layout;
    layout.spacing = spacing;
    layout.thickness = thickness;
    layout.firstStaff = 2 * spacing;
    layout.height = 40 * spacing;
    layout.width = 60 * spacing;
    return layout;
}

TEST(PageLevelling, ATiltedPageIsTurnedLevelAndKeepsItsScale)
{
    for (double degrees : {-4.5, 2.2}) {
        StaffLayout layout;
        layout.degrees = degrees;
        ImagePtr page = vl::test::staffPage(layout);
        CGear holder;
        const int tagged = hold(holder, page, 300);
        vl::TPageLevelling done;
        ASSERT_EQ(vl::LevelAndScalePage(holder, done), 0);
        EXPECT_TRUE(done.turned);
        EXPECT_NEAR(done.tiltDegrees, degrees, 0.03);
        EXPECT_EQ(done.scale, 1.0);
        EXPECT_EQ(done.dpi, tagged);
        EXPECT_GT(vl::test::lineSharpness(*holder.GetImageHandle(), layout), 0.9) << degrees;
    }
}

// A page bowed on the glass is not turned: a turn would level one half of its lines and tilt the other.
TEST(PageLevelling, ABowedPageIsNotTurned)
{
    StaffLayout layout;
    layout.width = 2400;
    layout.bow = 24;
    ImagePtr page = vl::test::staffPage(layout);
    CGear holder;
    hold(holder, page, 300);
    vl::TPageLevelling done;
    ASSERT_EQ(vl::LevelAndScalePage(holder, done), 0);
    EXPECT_FALSE(done.turned) << done.tiltDegrees;
    EXPECT_TRUE(vl::test::samePixels(*holder.GetImageHandle(), page.get()));
}

TEST(PageLevelling, ALevelPageOfUsualScaleIsLeftAlone)
{
    ImagePtr page = vl::test::staffPage(StaffLayout{});
    CGear holder;
    const int tagged = hold(holder, page, 300);
    vl::TPageLevelling done;
    ASSERT_EQ(vl::LevelAndScalePage(holder, done), 0);
    EXPECT_FALSE(done.turned);
    EXPECT_EQ(done.scale, 1.0);
    EXPECT_EQ(done.dpi, tagged);
    EXPECT_EQ(holderDpi(holder), tagged);
    EXPECT_NEAR(done.staffSpace, 20.0, 0.3);
    EXPECT_FALSE(done.smoothed);
    EXPECT_EQ(done.erodedPixels, 0);
    EXPECT_TRUE(vl::test::samePixels(*holder.GetImageHandle(), page.get()));
}

// Staff lines of a third of a millimetre and more say the ink spread: every stroke is thinned back
// towards three pixels at 300 dpi, judged at the page's own resolution; lines of fewer than four of the
// page's own pixels (a low resolution) are never thinned, as they would break up.
TEST(PageLevelling, APageWhoseInkSpreadIsThinnedBack)
{
    struct Case
    {
        int spacing;
        int thickness;
        int tagged;
        int eroded;
    };
    for (const Case c :
         {Case{20, 3, 300, 0}, Case{20, 4, 300, 1}, Case{20, 5, 300, 1}, Case{30, 7, 300, 2},
          Case{40, 7, 600, 0}, Case{40, 10, 600, 2}, Case{14, 3, 200, 0}, Case{10, 2, 150, 0}}) {
        const StaffLayout layout = spacedLayout(c.spacing, c.thickness);
        ImagePtr page = vl::test::staffPage(layout);
        CGear holder;
        hold(holder, page, c.tagged);
        vl::TPageLevelling done;
        ASSERT_EQ(vl::LevelAndScalePage(holder, done), 0);
        EXPECT_EQ(done.lineThickness, c.thickness) << c.thickness;
        EXPECT_EQ(done.erodedPixels, c.eroded) << c.thickness;
        if (done.scale == 1.0) {
            EXPECT_EQ(MeasureStaffSpace(*holder.GetImageHandle(), 0).lineThickness,
                      c.thickness - 2 * c.eroded)
                << c.thickness;
        }
    }
}

// Impulse noise is smoothed away before the page is measured, and the staves stay; on a page whose lines
// are thinner than three pixels, where a majority would break the pierced lines up, lone ink and pairs go
// and the lines stay as sharp.
TEST(PageLevelling, APageFullOfImpulseNoiseIsSmoothedFirst)
{
    for (const int thickness : {3, 2}) {
        StaffLayout layout;
        layout.thickness = thickness;
        ImagePtr page = vl::test::staffPage(layout);
        // Flip one pixel in about thirty, the same ones every run.
        unsigned state = 12345;
        for (int y = 0; y < layout.height; ++y)
            for (int x = 0; x < layout.width; ++x) {
                state = state * 1103515245u + 12345u;
                if ((state >> 16) % 30 == 0)
                    GetImageRow(page.get(), y)[x / 8] ^= BYTE(0x80 >> (x % 8));
            }
        CGear holder;
        hold(holder, page, 300);
        vl::TPageLevelling done;
        ASSERT_EQ(vl::LevelAndScalePage(holder, done), 0);
        EXPECT_GT(done.lonePixelShare, 0.01) << thickness;
        EXPECT_TRUE(done.smoothed) << thickness;
        EXPECT_NEAR(done.staffSpace, 20.0, 0.3) << thickness;
        // The sparing smoothing leaves the middles of noise triples in a row, far under the noisy share.
        EXPECT_LT(LonePixelShare(*holder.GetImageHandle(), 0), thickness >= 3 ? 0.0001 : 0.0005) << thickness;
        EXPECT_GT(vl::test::lineSharpness(*holder.GetImageHandle(), layout), 0.9) << thickness;
    }
}

// A filled head with a speck of white dust on it: on a page strewn with dark specks clear of the print the
// pinhole is filled; on a clean page it is left as it is.
TEST(PageLevelling, APageStrewnWithSpecksHasItsPinholesFilled)
{
    StaffLayout layout;
    const int cx = 600, cy = layout.firstStaff + 5 * layout.spacing / 2;
    for (const bool dirty : {true, false}) {
        ImagePtr page = vl::test::staffPage(layout);
        // The staff page keeps paper as set bits.
        auto ink = [&](int x, int y, bool on) { SetBitsInRect(page.get(), x, y, 1, 1, on ? 0 : 1); };
        for (int y = -9; y <= 9; ++y)
            for (int x = -13; x <= 13; ++x)
                if (x * x * 81 + y * y * 169 <= 169 * 81)
                    ink(cx + x, cy + y, x * x + y * y > 9);
        // Three-pixel specks down the left margin, clear of the staves and of each other.
        for (int y = 30; dirty && y + 3 < layout.height; y += 26)
            for (int k = 0; k < 9; ++k)
                ink(40 + k % 3, y + k / 3, true);
        CGear holder;
        hold(holder, page, 300);
        vl::TPageLevelling done;
        ASSERT_EQ(vl::LevelAndScalePage(holder, done), 0);
        const RasterImage* held = *holder.GetImageHandle();
        const bool filled = ((GetImageRow(held, cy)[cx / 8] >> (7 - cx % 8)) & 1) == 0;
        EXPECT_EQ(filled, dirty);
        EXPECT_EQ(done.pinholesFilled, dirty ? 1 : 0);
        EXPECT_GE(done.clearSpecks, dirty ? 40 : 0);
        EXPECT_LT(done.clearSpecks, dirty ? 100 : 1);
    }
}

// A stave engraved by MuseScore with two-pixel lines under strong impulse noise
// (tests/data/recognition/staves): the noise is taken off without the majority, and the lines keep their
// thickness and spacing.
TEST(PageLevelling, ImpulseNoiseComesOffARealPageWithThinLines)
{
    CGear holder;
    vl::TPageLevelling done;
    ASSERT_TRUE(vl::test::loadLevelled(
        holder, vl::test::sourceDir() + "/tests/data/recognition/staves/musescore-impulse-noise.tif", done));
    EXPECT_GT(done.lonePixelShare, 0.005);
    EXPECT_TRUE(done.smoothed);
    const RasterImage* held = *holder.GetImageHandle();
    EXPECT_LT(LonePixelShare(held, 0), done.lonePixelShare / 10);
    const StaffSpace after = MeasureStaffSpace(held, 0);
    EXPECT_EQ(after.lineThickness, 2);
    EXPECT_NEAR(after.space, 20.9, 0.5);
}

// Two piano systems of a LilyPond page at a small staff size (17 pixels between lines) whose strokes grew
// two pixels on each side, as a heavy copy grows them: the lines, six pixels high, fill more than a third of
// the space. The space is still the lines', so the page keeps its scale and the spread ink is thinned back.
TEST(PageLevelling, AHeavyCopyOfASmallStaffKeepsItsSpace)
{
    CGear holder;
    vl::TPageLevelling done;
    ASSERT_TRUE(vl::test::loadLevelled(
        holder, vl::test::sourceDir() + "/tests/data/recognition/staves/lilypond-small-staff-thick-lines.tif", done));
    EXPECT_NEAR(done.staffSpace, 17.0, 0.5);
    EXPECT_EQ(done.scale, 1.0);
    EXPECT_EQ(done.lineThickness, 6);
    EXPECT_EQ(done.erodedPixels, 2);
}

// A LilyPond page scanned at 200 dpi, turned two degrees, blurred and thresholded thin: along a tilted row no
// line runs long enough to give a staff space, yet the page must be turned level by the tilt its lines and
// beams tell, or no stave is found on it at all.
TEST(PageLevelling, AThinTiltedPageIsTurnedThoughItsSpaceReadsNothingYet)
{
    CGear holder;
    vl::TPageLevelling done;
    ASSERT_TRUE(vl::test::loadLevelled(
        holder,
        vl::test::sourceDir() +
            "/tests/data/recognition/staves/lilypond-200dpi-thin-blurred-page-turned-two-degrees.tif",
        done));
    EXPECT_TRUE(done.turned);
    EXPECT_NEAR(std::abs(done.tiltDegrees), 1.99, 0.2);
}

// The staff space decides the scale: pages far from the usual space are resampled to it, a page of a
// higher resolution is brought down to 300 dpi (a lower one keeps its pixels), and a tag that no printed
// staff could fit gives way to the resolution the space implies.
TEST(PageLevelling, TheStaffSpaceSetsScaleAndResolution)
{
    struct Case
    {
        int spacing;
        int thickness;
        int tagged;
        double scale;
        int dpi; // 0: the tag is kept
    };
    for (const Case c : {Case{10, 1, 150, 2.0, 300}, Case{13, 1, 300, 20.0 / 13, 300},
                         Case{40, 4, 600, 0.5, 300}, Case{18, 2, 600, 1.0, 270}, Case{24, 2, 400, 0.75, 300},
                         Case{15, 2, 300, 1.0, 0}, Case{16, 2, 200, 1.0, 0}}) {
        const StaffLayout layout = spacedLayout(c.spacing, c.thickness);
        ImagePtr page = vl::test::staffPage(layout);
        CGear holder;
        const int tagged = hold(holder, page, c.tagged);
        vl::TPageLevelling done;
        ASSERT_EQ(vl::LevelAndScalePage(holder, done), 0) << c.spacing;
        EXPECT_NEAR(done.staffSpace, c.spacing, 0.3) << c.spacing;
        EXPECT_NEAR(done.scale, c.scale, 0.02) << c.spacing;
        EXPECT_EQ(done.dpi, c.dpi ? c.dpi : tagged) << c.spacing;
        EXPECT_EQ(holderDpi(holder), done.dpi) << c.spacing;
        // The page recognizer scales its stages by the resolution the levelling chose.
        CPageRecognizer recognizer;
        recognizer.SetResolution(holder.GetImageHeader()->biXPelsPerMeter,
                                 holder.GetImageHeader()->biYPelsPerMeter);
        EXPECT_EQ(recognizer.GetDpi(), done.dpi) << c.spacing;
        const RasterImage* held = *holder.GetImageHandle();
        EXPECT_NEAR(GetImageWidth(held), layout.width * c.scale, 1.0) << c.spacing;
        EXPECT_NEAR(MeasureStaffSpace(held, 0).space, c.spacing * c.scale, 0.6) << c.spacing;
    }
}

// A guitar page tagged 300 dpi whose staves of notes are too small for the tag while its tablature's space
// is comfortable keeps its pixels, and the stages read it at the resolution its notes' space implies (it
// was scanned coarser than tagged), 200 dpi at least; a page whose notes fit the tag keeps the tag.
TEST(PageLevelling, AGuitarPageKeptByItsTablatureTakesItsNotesResolution)
{
    struct Case
    {
        int staff;
        int tablature;
        int dpi;
    };
    for (const Case c : {Case{12, 18, 200}, Case{13, 20, 200}, Case{20, 30, 300}}) {
        ImagePtr page = vl::test::guitarPage(c.staff, c.tablature);
        CGear holder;
        hold(holder, page, 300);
        vl::TPageLevelling done;
        ASSERT_EQ(vl::LevelAndScalePage(holder, done), 0) << c.staff;
        EXPECT_DOUBLE_EQ(done.scale, 1.0) << c.staff;
        EXPECT_EQ(done.dpi, c.dpi) << c.staff;
        EXPECT_EQ(holderDpi(holder), c.dpi) << c.staff;
    }
}

// The file's pixels per metre are read as the image library reads them: its own whole dpi times 39 exactly,
// anything else as true pixels per metre.
TEST(PageLevelling, ThePagesResolutionIsReadAsTheImageLibraryStoresIt)
{
    struct Case
    {
        LONG pelsPerMeter;
        int dpi;
    };
    for (const Case c : {Case{300 * 39, 300}, Case{11811, 300}, Case{400 * 39, 400}, Case{15748, 400}}) {
        ImagePtr page = vl::test::staffPage(StaffLayout{});
        SetPelsPerMeterX(page.get(), c.pelsPerMeter);
        SetPelsPerMeterY(page.get(), c.pelsPerMeter);
        CGear holder;
        RasterImage* raw = page.get();
        ASSERT_EQ(holder.SetImageFrom(&raw), 0);
        vl::TPageLevelling done;
        ASSERT_EQ(vl::LevelAndScalePage(holder, done), 0);
        EXPECT_EQ(done.scannedDpi, c.dpi) << c.pelsPerMeter;
        EXPECT_NEAR(done.scale, 300.0 / c.dpi, 0.001) << c.pelsPerMeter;
        EXPECT_EQ(holderDpi(holder), done.dpi) << c.pelsPerMeter;
    }
}

// A resolution the caller states stands for the tag: the rescale of a low-resolution page stores its new
// dpi in true pixels per metre, and 106 dpi so stored (4173) is the image library's own 107. On a page
// without staves nothing else tells the resolution.
TEST(PageLevelling, AStatedResolutionStandsForTheTag)
{
    struct Case
    {
        int stated;
        int dpi;
    };
    for (const Case c : {Case{0, 107}, Case{106, 106}}) {
        StaffLayout blank;
        blank.firstStaff = blank.height;
        ImagePtr page = vl::test::staffPage(blank);
        SetPelsPerMeterX(page.get(), 4173);
        SetPelsPerMeterY(page.get(), 4173);
        CGear holder;
        RasterImage* raw = page.get();
        ASSERT_EQ(holder.SetImageFrom(&raw), 0);
        vl::TPageLevelling done;
        ASSERT_EQ(vl::LevelAndScalePage(holder, done, true, c.stated), 0);
        EXPECT_EQ(done.dpi, c.dpi) << c.stated;
        EXPECT_EQ(holder.GetImageHeader()->biXPelsPerMeter, 4173) << c.stated;
    }
}

TEST(PageLevelling, OnlyBilevelPagesAreLevelled)
{
    ImageHandle grey = vl::test::greyStaffScan(20, 300, 2.0);
    CGear holder;
    ASSERT_EQ(holder.SetImageFrom(grey), 0);
    DeleteHandleImage(&grey);
    vl::TPageLevelling done;
    EXPECT_EQ(vl::LevelAndScalePage(holder, done), -1);
    CGear empty;
    EXPECT_EQ(vl::LevelAndScalePage(empty, done), -1);
}

} // namespace
