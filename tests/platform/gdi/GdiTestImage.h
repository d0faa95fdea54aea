#pragma once
// Small helpers for drawing tests: a white image with a DC on it, pixel sets, PNGs to look at.

#include "platform/gdi/DC.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QImage>
#include <set>
#include <string>
#include <utility>

namespace vl::test {

struct Canvas
{
    QImage image;
    CDC dc;
    Canvas(int w, int h, QRgb fill = 0xffffffff) : image(w, h, QImage::Format_RGB32)
    {
        image.fill(fill);
        dc.attachImage(&image);
    }
    QImage done()
    {
        dc.detachImage();
        return image;
    }
};

// The pixels that are not the background colour.
inline std::set<std::pair<int, int>> inked(const QImage& img, QRgb background = 0xffffffff)
{
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xffffff) != (background & 0xffffff))
                out.insert({x, y});
    return out;
}

// Where pictures worth looking at go.
inline std::string picturePath(const std::string& name)
{
    const std::string dir = programDir() + "/test-pictures";
    QDir().mkpath(QString::fromStdString(dir));
    return dir + "/" + name;
}

} // namespace vl::test
