#pragma once
// Eight-connected components of a one-bit image, each cut into its own small image in which the
// component's pixels are clear and the rest of its box is set.

#include "recognition/text/Image.h"

#include <climits>
#include <memory>
#include <vector>

class CConnectedComponent
{
public:
    int Right() const { return x + width - 1; }
    int Bottom() const { return y + height - 1; }
    // Joins `other` into this record: the union box with both pictures pasted, this one first.
    void Merge(const CConnectedComponent& other);
    void ReplaceImage(std::shared_ptr<CImage> image) { this->image = std::move(image); }

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int leftGap = INT_MAX;
    int belowGap = INT_MAX;
    int filledDot = -1;     // -1 not tested, 0 no, 1 yes
    int dotPairOffset = -1; // 0: a merged pair of dots; above 0: such a pair lies this far above the top
    std::shared_ptr<CImage> image;
    int pixelCount = 0;
};

// Components larger than this are staff lines, beams or frames, never text.
constexpr int kMaxComponentWidth = 350;
constexpr int kMaxComponentHeight = 250;

// The set pixels of `image` are the ink; the image is blank afterwards. Ordered by top row, then by
// the column of the first pixel met. Throws std::bad_alloc when memory runs out.
std::vector<CConnectedComponent> ExtractConnectedComponents(CImage& image);
