#pragma once
// Pictures on the system clipboard as one CF_DIB block.

#include "platform/core/Dib.h"

#include <cstddef>

// Empties the clipboard and puts the header (with its palette) and the pixel rows on it as one block.
bool PutDibOnClipboard(const BITMAPINFOHEADER* header, std::size_t headerBytes, const BYTE* pixels,
                       std::size_t pixelBytes);
