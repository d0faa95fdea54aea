#pragma once
// Pictures on the system clipboard as one CF_DIB block.

#include "platform/core/Dib.h"

#include <cstddef>

// Empties the clipboard and puts a picture's header bytes (with the palette) and pixel bytes on it as one
// block in the device-independent bitmap format. False, nothing kept, when the block cannot be made or
// the clipboard cannot be opened, emptied or take the picture; false when it cannot be closed.
bool CopyDibToClipboard(const void* header, std::size_t headerBytes, const void* pixels,
                        std::size_t pixelBytes);

// Empties the clipboard and puts the header (with its palette) and the pixel rows on it as one block.
bool PutDibOnClipboard(const BITMAPINFOHEADER* header, std::size_t headerBytes, const BYTE* pixels,
                       std::size_t pixelBytes);
