#pragma once
// Grey pages thresholded against the paper around each pixel instead of one level for the whole page.
// A scanned page is seldom lit evenly: one side darker than the other, a grey or yellowed paper, the
// music of the other side showing through. The paper's brightness is estimated block by block (a
// bright share of each block's grey values, the brightest of the block and its neighbours, so that a
// block filled by a beam or a note head still sees paper), interpolated between the blocks' centres, and
// every pixel is divided by it; the levelled page is then thresholded with the page's automatic
// threshold (ComputeAutoThreshold). Ink stays dark where the light falls off, shaded paper and faint
// show-through become paper, and a page lit evenly is thresholded as the plain automatic threshold would.

#include "images/RasterImage.h"

// An 8-bit grey page into a bilevel `target` (ink as set bits, the source's resolution), with blocks of
// `block` pixels (at least 8). 0, or -4 for a source that is not 8-bit grey, -1 without memory.
int BinarizeGreyByPaperLevel(RasterImage* target, const RasterImage* grey, int block);

// A page behind a handle made bilevel so: grey pages as above, colour and 16-bit pages through grey,
// bilevel pages kept; the result has the page holder's polarity (NormalizeBilevelPolarity). 0, or -1
// when the page cannot be converted (it is then unchanged).
int ThresholdPageByPaperLevel(RasterImage** handle, int block);
