#include "recognition/run/PageLevelling.h"

#include "images/Gear.h"
#include "images/ImageHandle.h"
#include "images/StaffGeometry.h"
#include "tests/images/StaffPages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vl::test::ImagePtr;
using vl::test::StaffLayout;

int holderDpi(CGear& holder)
{
    const BITMAPINFOHEADER* header = holder.GetImageHeader();
    return int(std::lround((header->biXPelsPerMeter + header->biYPelsPerMeter) / 2 / 39.37007874015748));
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
    EXPECT_TRUE(vl::test::samePixels(*holder.GetImageHandle(), page.get()));
}

// The staff space decides the scale: pages far from the usual space are resampled to it, and a tag
// that no printed staff could fit gives way to the resolution the space implies.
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
                         Case{40, 4, 600, 0.5, 300}, Case{18, 2, 600, 1.0, 270}, Case{24, 2, 400, 1.0, 0}}) {
        StaffLayout layout;
        layout.spacing = c.spacing;
        layout.thickness = c.thickness;
        layout.firstStaff = 2 * c.spacing;
        layout.height = 40 * c.spacing;
        layout.width = 60 * c.spacing;
        ImagePtr page = vl::test::staffPage(layout);
        CGear holder;
        const int tagged = hold(holder, page, c.tagged);
        vl::TPageLevelling done;
        ASSERT_EQ(vl::LevelAndScalePage(holder, done), 0) << c.spacing;
        EXPECT_NEAR(done.staffSpace, c.spacing, 0.3) << c.spacing;
        EXPECT_NEAR(done.scale, c.scale, 0.02) << c.spacing;
        EXPECT_EQ(done.dpi, c.dpi ? c.dpi : tagged) << c.spacing;
        EXPECT_EQ(holderDpi(holder), done.dpi) << c.spacing;
        const RasterImage* held = *holder.GetImageHandle();
        EXPECT_NEAR(GetImageWidth(held), layout.width * c.scale, 1.0) << c.spacing;
        EXPECT_NEAR(MeasureStaffSpace(held, 0).space, c.spacing * c.scale, 0.6) << c.spacing;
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
