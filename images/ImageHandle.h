#pragma once
// Images passed around by handle: the page holder, the scan dialog and the skew estimate create, pass
// and replace page images through a pointer to a record pointer. A holder's own handle points into the
// holder.

#include "images/RasterImage.h"

using ImageHandle = RasterImage**;

// A new handle holding a copy of a packed DIB (header, colour table, rows), or a blank bilevel page of
// the given size without one; bilevel pages are brought to the holder's polarity (paper as set bits).
// 0, or -1 (the out handle is then none).
int MakeImageHandle(int height, int width, const BITMAPINFOHEADER* dib, ImageHandle* out);
int InvertHandleImage(ImageHandle handle);
BITMAPINFOHEADER* GetHandleDib(ImageHandle handle);
BYTE* GetHandleBits(ImageHandle handle);
bool HasHandleImage(ImageHandle handle);
// Frees the image and the handle and clears the caller's pointer; -1 without a handle.
int DeleteHandleImage(ImageHandle* handle);

// Resolution units as scanners state them.
enum ResolutionUnit { kUnitNone = 1, kUnitPerMetre = 2, kUnitPerInch = 3 };

// Pixels per metre as numerator and denominator (x, then y), unit 2.
int GetHandleResolution(ImageHandle handle, std::uint32_t* xNum, std::uint32_t* xDen, std::uint32_t* yNum,
                        std::uint32_t* yDen, int* unit);
// Unit 2: pixels per metre; unit 3: dots per inch; other units change nothing. A zero denominator, or
// a value beyond what a header holds, changes nothing either. 0, or -1 without an image.
int SetHandleResolution(ImageHandle handle, std::uint32_t xNum, std::uint32_t xDen, std::uint32_t yNum,
                        std::uint32_t yDen, int unit);
double PelsPerMeterFromDpi(double dpi);
