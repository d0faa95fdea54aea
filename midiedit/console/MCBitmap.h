#pragma once
// A picture of the console kit's cache: the bitmap and its size in pixels.

#include "platform/gdi/Bitmap.h"

#include <memory>

struct CMCBitmap
{
    std::unique_ptr<CBitmap> bitmap;
    int width = 0;
    int height = 0;
};
