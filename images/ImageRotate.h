#pragma once
// Turning page images: exact quarter and half turns, and any other angle by pixel mapping.

#include "images/RasterImage.h"

// One direction on every road: a positive angle turns the picture counter-clockwise on screen (quarter
// and half turns, the forward mapping of bilevel pages with `fill`, the inverse mapping of grey pages
// or bilevel pages without `fill`, and the shear rotation of ShearRotate.h).
int Rotate(RasterImage* target, const RasterImage* source, double degrees, bool fill);
// Rotate with `fill` set, in place; a quarter turn swaps the x and y resolutions.
int RotateImageInPlace(RasterImage* image, double degrees);
