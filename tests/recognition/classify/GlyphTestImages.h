#pragma once
// Small one-bit pictures drawn in code for the classifier tests.

#include "recognition/text/Image.h"

#include <memory>
#include <string>
#include <vector>

namespace vl::test {
// An image from rows of text: '#' set, anything else clear.
inline std::unique_ptr<CImage> imageFromRows(const std::vector<std::string>& rows)
{
    const int height = int(rows.size()), width = rows.empty() ? 0 : int(rows[0].size());
    auto image = std::make_unique<CImage>(width, height);
    image->Fill(0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width && x < int(rows[size_t(y)].size()); ++x)
            image->SetPixel(x, y, rows[size_t(y)][size_t(x)] == '#');
    return image;
}

inline std::unique_ptr<CImage> blankImage(int width, int height)
{
    auto image = std::make_unique<CImage>(width, height);
    image->Fill(0);
    return image;
}

inline void fillRect(CImage& image, int left, int top, int right, int bottom)
{
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            image.SetPixel(x, y, 1);
}
} // namespace vl::test
