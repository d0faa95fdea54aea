#pragma once
// The four pictures of a tool-box button (normal, mouse over, disabled, pressed). Standard commands (open,
// save, print, undo, zoom, play ...) take their picture from the desktop's icon theme by its freedesktop
// name, disabled as Qt greys a disabled icon; the music tools and any command the theme lacks take the
// pictures drawn for the program, whose disabled state is grey ink.

#include "platform/core/Types.h"
#include "platform/gdi/Bitmap.h"

#include <array>

class QImage;

namespace vl::toolbox {

// The theme name of a command's standard picture; null for a command that has none.
const char* StandardIconName(UINT command);

struct ToolPictures
{
    std::array<CBitmap, 4> images;
    std::array<bool, 4> loaded{};
};

// Fills the pictures of a w x h button of the command: from the theme, else from the bitmaps of `ids`.
void LoadToolPictures(ToolPictures& pictures, UINT command, const std::array<UINT, 4>& ids, int w, int h);

// The program's drawn picture of the id (magenta see-through); a null image when there is none.
QImage DrawnPicture(UINT id);
// The picture as a bitmap that DrawTransparentBitmap draws (magenta see-through); false for a null image.
bool BitmapFromImage(CBitmap& bitmap, const QImage& image);

} // namespace vl::toolbox
