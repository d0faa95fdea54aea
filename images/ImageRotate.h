#pragma once
// Turning page images: exact quarter and half turns, and any other angle by pixel mapping.

#include "images/RasterImage.h"

// One direction on every road: a positive angle turns the picture counter-clockwise on screen (quarter
// and half turns, the forward mapping of bilevel pages with `fill`, the inverse mapping of grey pages
// or bilevel pages without `fill`, and the shear rotation of ShearRotate.h).
int Rotate(RasterImage* target, const RasterImage* source, double degrees, bool fill);
// Rotate with `fill` set, in place; a quarter turn swaps the x and y resolutions.
int RotateImageInPlace(RasterImage* image, double degrees);
// Turns a bilevel page in place about its middle, its size kept (corners lost, what the turn uncovers
// paper, as the page holder keeps its pages: set bits). Each pixel is read between the four pixels around
// the point it comes from and is ink where ink covers at least half of it: thin strokes keep their width
// and straight edges stay straight, where a turn by whole-pixel moves steps them a row or a column now and
// then. 0, or -4 for a page that is not bilevel.
int TurnBilevelInPlace(RasterImage* image, double degrees);
