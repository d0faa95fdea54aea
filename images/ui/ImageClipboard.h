#pragma once
// Pictures on the system clipboard as one CF_DIB block.

#include "platform/core/Dib.h"
#include "platform/core/Geometry.h"

#include <cstddef>
#include <functional>

class CDC;
class CWnd;

// Empties the clipboard and puts a picture's header bytes (with the palette) and pixel bytes on it as one
// block in the device-independent bitmap format. False, nothing kept, when the block cannot be made or
// the clipboard cannot be opened, emptied or take the picture; false when it cannot be closed.
bool CopyDibToClipboard(const void* header, std::size_t headerBytes, const void* pixels,
                        std::size_t pixelBytes);

// Empties the clipboard and puts the header (with its palette) and the pixel rows on it as one block.
bool PutDibOnClipboard(const BITMAPINFOHEADER* header, std::size_t headerBytes, const BYTE* pixels,
                       std::size_t pixelBytes);

// Empties the clipboard and puts what `draw` paints of the window's band (its pixels, right and bottom
// exclusive) on it as a 24-bit picture. `draw` paints on a bitmap like the window's with the band's
// top-left corner at the origin. False, the clipboard unchanged, without a window, for an empty band or
// one whose side or pixel bytes pass the caps (16384 pixels, 256 MB).
bool PutDrawingOnClipboard(CWnd& window, const CRect& band,
                           const std::function<void(CDC&, const CRect&)>& draw);
