#pragma once
// Turning a page in place by a small angle without resampling: three shear passes that move rows and
// columns by whole pixels, so bilevel pages stay crisp and no second image is needed.
//
// Direction: as everywhere in the raster library (ImageRotate.h), a positive angle turns the picture
// counter-clockwise on screen. A page's skew (StaffSkew.h) is measured in the same sense, so turning
// by the negated skew levels it.
//
// What a turn uncovers is paper: set bits in bilevel pages (the page holder's convention, ImageOps.h),
// the brightest palette entry in 8-bit palette pages, all bits set (white) in 8-, 16-, 24- and 32-bit
// pages.

#include "images/ImageHandle.h"

#include <cstdint>

// Colour table entries of a DIB: biClrUsed, else 2, 16 or 256 for 1, 4 and 8 bits, else 0.
int DibPaletteCount(const BITMAPINFOHEADER* header);

// The padding bits of a row as a mask over its last four bytes read as a little-endian word.
std::uint32_t DibRowPaddingMask(int width, int bitCount);

// Shifts one row by `shift` pixels (positive towards the row's end) for bit counts 1, 8, 16, 24 and 32;
// vacated pixels and the padding bits get `fill`. A shift of the whole row or more fills it.
void ShiftDibRow(BYTE* row, int shift, int bitCount, int rowBytes, std::uint32_t paddingMask, BYTE fill);
// Shifts column x of bottom-up rows by `shift` rows (positive towards higher storage rows, the top of
// the picture); vacated places get `fill`. Bit counts 1, 2, 4, 8, 16, 24 and 32.
void ShiftDibColumn(BYTE* bits, int x, int shift, int bitCount, int height, int rowBytes, BYTE fill);

// Turns a bottom-up, uncompressed DIB of 1, 8, 16, 24 or 32 bits in place. Without `pixels` the rows
// follow the header and its colour table. 1 after turning; 0 when `enable` is 0, the angle is not a
// number, or the DIB is of a kind it cannot turn (nothing changes then).
int ShearRotateDib(BYTE** dib, double degrees, int enable, BYTE* pixels);

// ShearRotateDib on a record; 0 when the record has no DIB.
int DeskewImage(RasterImage* image, double degrees, int enable);

// Mode 0: ShearRotateDib in place (size kept, corners lost). Other modes: Rotate by the whole degrees of
// the angle into a page large enough to hold it (bilevel pages are inverted around the turn so that the
// uncovered corners stay paper). 0; -1 without an image or when the turn fails; -4 for a page the shear
// cannot turn.
int RotatePageImage(ImageHandle handle, double degrees, int mode);
