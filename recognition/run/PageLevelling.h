#pragma once
// A scanned page brought to what the recognizer's stages are measured for, before its staves are looked
// for: turned level when its staff lines are tilted, brought down to 300 dpi from a higher resolution, and
// resampled when its staff space lies far from the usual one. Its resolution then follows the staff space
// whenever the file's tag cannot be right for it (a 200-dpi scan tagged 300 dpi is common): every length
// of the stages is taken from it.

class CGear;

namespace vl {

struct TPageLevelling
{
    // The share of the page's pixels that stood alone, and whether the page was smoothed for it as a
    // page full of impulse noise.
    double lonePixelShare = 0.0;
    bool smoothed = false;
    // The tilt found, degrees, positive counter-clockwise; the page was turned by its negation when
    // `turned` is set.
    double tiltDegrees = 0.0;
    bool turned = false;
    // The staff space measured on the (turned) page before resampling, pixels; 0 when no staff line
    // was seen.
    double staffSpace = 0.0;
    // The commonest staff line thickness measured there, pixels, and the layers of ink taken off every
    // stroke because the lines were far too thick for the space (0 when none).
    int lineThickness = 0;
    int erodedPixels = 0;
    // The factor by which the page was resampled (1 when it was not).
    double scale = 1.0;
    // The specks of dirt that stand clear of the print, and the pinholes filled in solid ink because there
    // were many.
    int clearSpecks = 0;
    int pinholesFilled = 0;
    // The page's own resolution as read (the tag, or the staff space's where the tag cannot be right), and
    // the resolution it is recognized at, after any resampling.
    int scannedDpi = 0;
    int dpi = 0;
};

// Smooths a page full of impulse noise, levels it (unless `turn` is false), thins the strokes of a page
// whose ink spread, fills the pinholes of a page strewn with dirt, and scales the holder's bilevel page in
// place and sets its resolution; 0, or -1 when the page is not bilevel or could not be turned or resampled
// (it is then as it was, or turned only). `statedDpi`, when above 0, is the page's resolution as the caller
// set it, in place of the tag (a true pixels-per-metre figure the caller stored may read back a dot off as
// the tag).
int LevelAndScalePage(CGear& holder, TPageLevelling& done, bool turn = true, int statedDpi = 0);

} // namespace vl
