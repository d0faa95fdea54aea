#pragma once
// Small fixtures for the raster library's tests: pictures drawn from strings, and a report catcher.

#include "images/RasterImage.h"
#include "images/RasterReport.h"

#include <memory>
#include <string>
#include <vector>

namespace vl::test {

struct ImageDeleter {
    void operator()(RasterImage* image) const { DeleteImage(image); }
};
using ImagePtr = std::unique_ptr<RasterImage, ImageDeleter>;

struct SetDeleter {
    void operator()(RasterImageSet* set) const { DeleteImageSet(set); }
};
using SetPtr = std::unique_ptr<RasterImageSet, SetDeleter>;

// A bilevel picture from rows of '#' (set) and '.' (clear), top row first; padding bits clear.
ImagePtr bilevelFrom(const std::vector<std::string>& rows);
// A bilevel page of height x width that is all paper (a new image's rows are not cleared).
ImagePtr blankBilevel(int height, int width);
std::vector<std::string> rowsOf(const RasterImage* bilevel);
// A grey picture whose pixel (x, y) is level(x, y).
template <typename F>
ImagePtr greyFrom(int width, int height, F level)
{
    ImagePtr image(NewImageRecord());
    CreateImage(image.get(), height, width, kPixelGrey8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            GetImageRow(image.get(), y)[x] = static_cast<BYTE>(level(x, y));
    return image;
}
bool samePixels(const RasterImage* a, const RasterImage* b);

// Collects reports while alive (every level), restoring the channel afterwards.
class ReportCatcher
{
public:
    ReportCatcher();
    ~ReportCatcher();
    const std::vector<std::string>& lines() const;
    bool saw(const std::string& text) const;
};

} // namespace vl::test

namespace vl::test {
// The shared recognition test pages (../shared/omr beside the source tree), or "" when absent.
std::string omrDir();
} // namespace vl::test
