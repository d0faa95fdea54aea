#pragma once
// A small five-line stave drawn in the region above a stave (an ossia): found from the rows of the region
// that are mostly ink, evenly spaced, and added to the page's staves so that the later stages treat it as a
// stave of its own.

#include "recognition/driver/Rect16.h"
#include "recognition/driver/StaveBlock.h"

class CRunLengthImage;

// Searches `region` (its bottom raised by the host stave's interline first) for five evenly spaced lines.
// A stave found is inserted at `index` (joined to the stave that follows) or appended, with the ossia mark
// set; `right` receives its right edge. False when none is found or the block already holds 36 staves.
bool DetectExtraStave(const CRunLengthImage& runs, const TStaveRecord& host, TRect32 region, int index,
                      int& right, TStaveBlock& block, bool insert);
