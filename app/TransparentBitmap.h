#pragma once
// Drawing a bitmap with one colour left out: tool-box images, console and task buttons, and some score
// symbols keep magenta as their transparent colour.

#include "platform/core/Color.h"

class CDC;
class CBitmap;

// Draws the width x height part of the bitmap that starts at (xSrc, ySrc) at (x, y) in dc, leaving the
// pixels of the transparent colour unpainted. The bitmap is left as it was.
void DrawTransparentBitmap(CDC* dc, CBitmap* bitmap, int x, int y, int width, int height,
                           COLORREF transparent, int xSrc, int ySrc);
