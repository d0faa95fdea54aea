#pragma once
// Turning page images: exact quarter and half turns, and any other angle by pixel mapping.

#include "images/RasterImage.h"

// Quarter and half turns and the forward mapping (bilevel with `fill`) turn counter-clockwise on screen
// for a positive angle; the inverse mapping (grey, or bilevel without `fill`) turns clockwise.
int Rotate(RasterImage* target, const RasterImage* source, double degrees, bool fill);
// Rotate with `fill` set, in place; a quarter turn swaps the x and y resolutions.
int RotateImageInPlace(RasterImage* image, double degrees);
