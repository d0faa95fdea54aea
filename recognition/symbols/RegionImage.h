#pragma once
// A rectangle of the page as the small one-bit image the symbol classifiers take: its ink read from the
// page's row runs, set pixels for ink.

#include "recognition/driver/Rect16.h"

#include <memory>

class CImage;
class CRunLengthImage;

// None when the rectangle is empty or not wholly on the page, or the image cannot be made.
std::unique_ptr<CImage> CutRegionImage(const CRunLengthImage& runs, const TRect32& rect);
