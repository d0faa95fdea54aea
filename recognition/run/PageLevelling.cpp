#include "recognition/run/PageLevelling.h"

#include "images/Gear.h"
#include "images/ImageOps.h"
#include "images/ImageRotate.h"
#include "images/InkMorphology.h"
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
constexpr int kStagesDpi = 300;
// A page within this share of the stages' scale is left as it is.
constexpr double kLeastRescale = 0.05;
// The stages' rules for coarser pages are for scans the run enlarges; a page kept at its pixels is read
// at this resolution at least.
constexpr int kLeastKeptDpi = 200;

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

// Impulse noise flips single pixels all over the page; printed music and specks of dirt leave almost no
// pixel alone. Above this share of lone pixels the page is smoothed by its 3 x 3 majority first.
constexpr double kNoisyLoneShare = 0.001;
// The majority keeps lines of three pixels and more whole; thinner lines that the noise pierced would
// break up. On such pages only ink that is alone or one of a pair goes (a pixel of a one-pixel line has
// two ink neighbours), and only holes deep inside ink are filled (a hole in a two-pixel line has five).
constexpr int kLeastSmoothedLine = 3;
constexpr int kThinLineKeepAt = 3;
constexpr int kThinLineFillAt = 7;

// Staff lines are printed 0.15 to 0.25 mm thick (2 to 3 pixels at 300 dpi) whatever the staff size.
// Lines of a third of a millimetre and more say the ink spread (a dark copy, a heavy scan): every stroke
// spread as much, strokes merge and the stages' thickness tests fail, so the page is thinned back towards
// 3 pixels. Thin print spreads to 4 pixels already, so the bar cannot sit higher; and it cannot be set by
// the staff space, as large staves keep thin lines. A line drawn in fewer than 4 of the page's own pixels
// (a low resolution) is never thinned: taking a layer off would break it up.
constexpr double kUsualLinePixelsAt300 = 3.0;
constexpr double kSpreadLinePixelsAt300 = 4.0;
constexpr int kLeastThinnedLine = 4;
constexpr int kMostErodedPixels = 3;

// Dust comes dark and light: a page with this many specks standing clear of the print (a dot stands closer
// to its head or letter than the clearance) has white specks on its ink too, and those that pierce a filled
// head are filled: round holes up to the largest pinhole across with ink the pinhole wall deep on all four
// sides of their middle, where a hollow head's ring and an accidental's, clef's or digit's strokes are
// thinner on some side. A pinhole in a beam has thin walls above and below, but the beam runs on a staff
// space and more either side of it, farther than a whole note's ring or a sign's stroke. Lengths in staff
// spaces.
constexpr int kDirtyPageSpecks = 40;
constexpr double kSpeckClearance = 0.6;
constexpr double kLargestPinhole = 0.45;
constexpr double kPinholeWall = 0.25;
constexpr double kBeamReach = 1.0;

// The layers of ink to take off a page whose staff lines are `lines` pixels thick at `dpi`.
int spreadInkPixels(int lines, int dpi)
{
    const double perPixelAt300 = dpi > 0 ? 300.0 / dpi : 1.0;
    if (lines < kLeastThinnedLine || lines * perPixelAt300 < kSpreadLinePixelsAt300)
        return 0;
    const double excess = lines - kUsualLinePixelsAt300 / perPixelAt300;
    return std::clamp(int(std::lround(excess / 2.0)), 1, kMostErodedPixels);
}

// The resolution the file states, read as the image library reads it (so that a page it stored at 300 dpi
// is not taken for 297); 300 where none is stated.
int tagDpi(const RasterImage* page)
{
    const int dpi = (GetResolutionX(page) + GetResolutionY(page) + 1) / 2;
    return dpi > 0 ? dpi : 300;
}

// The dpi at which a staff space of `space` pixels is the usual one.
int dpiForSpace(double space)
{
    return int(std::lround(space * 300.0 / kUsualSpace));
}

// The staff space a page is scaled by, its own resolution and the factor that brings it to the stages'.
struct PageScale
{
    double space = 0.0;
    int pageDpi = 0;
    double scale = 1.0;
};

PageScale scaleFor(const StaffSpace& measured, int tagged)
{
    PageScale result;
    // A guitar page is measured by its staves of notes, unless they are too small to be comfortable where
    // its tablature is: enlarged, a scan's blocky strokes read worse than as they are, and the page keeps
    // its pixels as a page of the tablature's space would.
    const double notes = measured.space * kStagesDpi / tagged;
    const double tablature = measured.tablatureSpace * kStagesDpi / tagged;
    const bool byTablature = notes < kComfortableSpaces.smallest && kComfortableSpaces.holds(tablature);
    const double space = result.space = byTablature ? measured.tablatureSpace : measured.space;
    // The page's own resolution: the tag where it can be right for the staff space, else the space's. A
    // guitar page kept by its tablature has its notes' (the tag leaves them too small: a coarser scan).
    const bool spaceDpi = space > 0.0 && !kPlausibleSpaces.holds(space * kStagesDpi / tagged);
    result.pageDpi = byTablature ? std::max(kLeastKeptDpi, dpiForSpace(measured.space))
                     : spaceDpi  ? dpiForSpace(space)
                                 : tagged;
    // The stages' thresholds for ink (the thickness of lines and stems, the size of dots) are measured in
    // pixels at 300 dpi: a page of a higher resolution is brought down to it, and any page to the usual
    // space where its staves are far from it (a resolution taken from the space has it already). A page
    // of a lower resolution keeps its pixels while its space is comfortable: enlarged, its blocky
    // strokes read worse than as they are.
    const double toStages =
        !spaceDpi && result.pageDpi > kStagesDpi ? double(kStagesDpi) / result.pageDpi : 1.0;
    result.scale = space <= 0.0                                 ? 1.0
                   : kComfortableSpaces.holds(space * toStages) ? toStages
                                                                : kUsualSpace / space;
    return result;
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
    SetResolutionX(page, dpi);
    SetResolutionY(page, dpi);
}

} // namespace

int LevelAndScalePage(CGear& holder, TPageLevelling& done, bool turn, int statedDpi)
{
    done = TPageLevelling();
    RasterImage* page = *holder.GetImageHandle();
    if (!page || GetPixelType(page) != kPixelBilevel)
        return -1;
    const int tagged = statedDpi > 0 ? statedDpi : tagDpi(page);
    done.dpi = tagged;
    done.lonePixelShare = LonePixelShare(page, kHolderInk);
    if (done.lonePixelShare > kNoisyLoneShare) {
        if (MeasureStaffSpace(page, kHolderInk).lineThickness >= kLeastSmoothedLine)
            SmoothInkByMajority(page, kHolderInk);
        else
            SmoothInk(page, kHolderInk, kThinLineKeepAt, kThinLineFillAt);
        done.smoothed = true;
    }
    done.tiltDegrees = turn ? MeasurePageTilt(page, kHolderInk, kMaxTilt) : 0.0;
    const bool tilted = std::abs(done.tiltDegrees) >= kLeastTilt;
    const auto turnLevel = [&] {
        if (TurnBilevelInPlace(page, -done.tiltDegrees) != 0)
            return false;
        done.turned = true;
        return true;
    };
    // The turn leaves a step of a pixel now and then in every upright stroke. A page enlarged below is
    // turned once enlarged, as its steps would grow with it to a stroke's width and part a barline into
    // pieces side by side; the space reads the same on the tilted page, as it is measured across the
    // lines.
    StaffSpace measured = MeasureStaffSpace(page, kHolderInk);
    const bool turnEnlarged = tilted && scaleFor(measured, tagged).scale > 1.0 + kLeastRescale;
    if (tilted && !turnEnlarged) {
        if (!turnLevel())
            return -1;
        measured = MeasureStaffSpace(page, kHolderInk);
    }
    const PageScale scaling = scaleFor(measured, tagged);
    done.staffSpace = scaling.space;
    done.lineThickness = measured.lineThickness;
    const double space = scaling.space;
    done.erodedPixels = spreadInkPixels(measured.lineThickness, scaling.pageDpi);
    if (done.erodedPixels > 0)
        ErodeInk(page, kHolderInk, done.erodedPixels);
    done.scannedDpi = done.dpi = scaling.pageDpi;
    const double scale = scaling.scale;
    if (std::abs(scale - 1.0) > kLeastRescale) {
        done.scale = scale;
        if (!resample(holder, done.scale))
            return -1;
        page = *holder.GetImageHandle();
        done.dpi = kStagesDpi;
    }
    if (turnEnlarged && !turnLevel())
        return -1;
    if (space > 0.0) {
        const double levelled = space * done.scale;
        const int largest = int(std::lround(kLargestPinhole * levelled));
        done.clearSpecks =
            CountClearSpecks(page, kHolderInk, largest, int(std::lround(kSpeckClearance * levelled)));
        if (done.clearSpecks >= kDirtyPageSpecks)
            done.pinholesFilled =
                std::max(0, FillPinholes(page, kHolderInk, largest, int(std::lround(kPinholeWall * levelled)),
                                         int(std::lround(kBeamReach * levelled))));
    }
    if (done.dpi != tagged)
        setDpi(page, done.dpi);
    VL_LOG_INFO("page levelled: lone pixels %.5f%s, tilt %.2f degrees%s, staff space %.1f pixels, lines %d "
                "pixels (%d taken off), "
                "scale %.3f, %d dpi (scanned %d, tagged %d), %d clear specks (%d pinholes filled)",
                done.lonePixelShare, done.smoothed ? " (smoothed)" : "", done.tiltDegrees,
                done.turned ? " (turned)" : "", space, done.lineThickness, done.erodedPixels, done.scale,
                done.dpi, done.scannedDpi, tagged, done.clearSpecks, done.pinholesFilled);
    return 0;
}

} // namespace vl
