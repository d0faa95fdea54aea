#pragma once
// Windows bitmap files: uncompressed, 1 to 32 bits per pixel, bottom-up rows.

#include "images/RasterImage.h"

#include <cstddef>

// The picture of a bitmap file's bytes in its own pixel type (ink as set bits, grey pages the right way
// round), or none. `format` becomes 1024, or 1025 for a compressed bitmap (refused).
RasterImage* ReadBmpImage(const BYTE* data, std::size_t size, DWORD* format);
bool LooksLikeBmp(const BYTE* data, std::size_t size);
// 0, or -2 when there is no page or the file cannot be written.
int WriteBmpFile(const char* fileName, const RasterImage* image);
