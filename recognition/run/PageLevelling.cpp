#include "recognition/run/PageLevelling.h"

#include "images/Gear.h"
#include "images/ImageOps.h"
#include "images/StaffGeometry.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// The page holder keeps paper as set bits.
constexpr int kHolderInk = 0;
// Tilts are looked for this far either way; smaller ones than the least are left: the staff finder
// follows lines that drift a few pixels over the page.
constexpr double kMaxTilt = 8.0;
constexpr double kLeastTilt = 0.1;
// The stages' lengths are measured for a staff space of about 20 pixels at 300 dpi.
constexpr double kUsualSpace = 20.0;

// A band of staff spaces, pixels at 300 dpi.
struct LevellingSpaceBand
{
    double smallest = 0.0;
    double largest = 0.0;
    bool holds(double space) const { return space >= smallest && space <= largest; }
};

// Pages whose space lies outside the comfortable band are resampled to the usual space. A resolution
// tag is believed when the staff space it implies lies in the plausible band (printed staves run from
// cue size to the largest rastral).
constexpr LevellingSpaceBand kComfortableSpaces{14.0, 30.0};
constexpr LevellingSpaceBand kPlausibleSpaces{12.0, 32.0};
constexpr double kInchesPerMetre = 39.37007874015748;

int tagDpi(const RasterImage* page)
{
    const BITMAPINFOHEADER* header = GetImageDib(page);
    const long mean = header ? (long(header->biXPelsPerMeter) + long(header->biYPelsPerMeter)) / 2 : 0;
    const int dpi = int(std::lround(double(mean) / kInchesPerMetre));
    return dpi > 0 ? dpi : 300;
}

// The dpi at which a staff space of `space` pixels is the usual one.
int dpiForSpace(double space)
{
    return int(std::lround(space * 300.0 / kUsualSpace));
}

bool resample(CGear& holder, double scale)
{
    RasterImage* page = *holder.GetImageHandle();
    const int width = std::max(1, int(std::lround(GetImageWidth(page) * scale)));
    const int height = std::max(1, int(std::lround(GetImageHeight(page) * scale)));
    if (width > kMaxImageSide || height > kMaxImageSide)
        return false;
    // Each new pixel takes the colour that covers most of it, whichever colour the set bits stand for.
    RasterImage* resized = ResizeBilevel(page, width, height, 128);
    if (!resized)
        return false;
    if (GetImagePaletteSize(resized) >= 2 && GetImagePaletteSize(page) >= 2)
        std::copy_n(GetImagePalette(page), 2, GetImagePalette(resized));
    const int copied = holder.SetImageFrom(&resized);
    DeleteImage(resized);
    return copied == 0;
}

void setDpi(RasterImage* page, int dpi)
{
    const LONG perMetre = LONG(std::lround(dpi * kInchesPerMetre));
    SetPelsPerMeterX(page, perMetre);
    SetPelsPerMeterY(page, perMetre);
}

} // namespace

int LevelAndScalePage(CGear& holder, TPageLevelling& done, bool turn)
{
    done = TPageLevelling();
    RasterImage* page = *holder.GetImageHandle();
    if (!page || GetPixelType(page) != kPixelBilevel)
        return -1;
    const int tagged = tagDpi(page);
    done.dpi = tagged;
    done.tiltDegrees = turn ? MeasurePageTilt(page, kHolderInk, kMaxTilt) : 0.0;
    if (std::abs(done.tiltDegrees) >= kLeastTilt) {
        if (holder.RotatePage(-done.tiltDegrees, 0) != 0)
            return -1;
        done.turned = true;
        page = *holder.GetImageHandle();
    }
    done.staffSpace = MeasureStaffSpace(page, kHolderInk).space;
    const double space = done.staffSpace;
    if (space > 0.0 && !kComfortableSpaces.holds(space)) {
        done.scale = kUsualSpace / space;
        if (!resample(holder, done.scale))
            return -1;
        page = *holder.GetImageHandle();
        done.dpi = dpiForSpace(space * done.scale);
    } else if (space > 0.0) {
        if (!kPlausibleSpaces.holds(space * 300.0 / tagged))
            done.dpi = dpiForSpace(space);
    }
    if (done.dpi != tagged)
        setDpi(page, done.dpi);
    VL_LOG_INFO("page levelled: tilt %.2f degrees%s, staff space %.1f pixels, scale %.3f, %d dpi (tagged %d)",
                done.tiltDegrees, done.turned ? " (turned)" : "", space, done.scale, done.dpi, tagged);
    return 0;
}

} // namespace vl
