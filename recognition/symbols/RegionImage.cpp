/*
 * Copies the ink of a page rectangle into a new image run by run, with the rectangle's top left
 * corner as pixel 0, 0.
 */
#include "recognition/symbols/RegionImage.h"

#include "recognition/driver/RunLengthImage.h"
#include "recognition/text/Image.h"

#include <algorithm>

std::unique_ptr<CImage> CutRegionImage(const CRunLengthImage& runs, const TRect32& rect)
{
    if (rect.left < 0 || rect.top < 0 || rect.right > runs.GetInfo().width ||
        rect.bottom > runs.GetInfo().height || rect.right <= rect.left || rect.bottom <= rect.top)
        return nullptr;
    auto image = std::make_unique<CImage>(rect.right - rect.left, rect.bottom - rect.top);
    if (image->IsEmpty())
        return nullptr;
    image->Fill(0);
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right;) {
            int start = 0, end = 0;
            const bool black = runs.FindRunInRow(x, y, start, end) == 0;
            // The run is cut at the rectangle's right edge so no pixel is set outside the image,
            // and its end is at least `x + 1`, which keeps the loop moving.
            end = std::clamp(end, x + 1, int(rect.right));
            if (black)
                for (int p = x; p < end; ++p)
                    image->SetPixel(p - rect.left, y - rect.top, 1);
            x = end;
        }
    return image;
}
