#pragma once
// A GDI DIB section holding a page record's pixels, so that a picture can be read back in another depth
// with GetDIBits.

#include "platform/core/Types.h"

struct RasterImage;

// Made on the focus window's device context, or, without one (offscreen runs, tests), on a memory DC
// compatible with the screen; never on a null DC. Null for a record without a DIB or when GDI refuses.
HBITMAP CreateDibSectionFromImage(const RasterImage* image);
