/*
 * Draws staff and tablature pages with exactly known geometry and measures how level their lines
 * are. The bilevel pages start as all paper, set bits, and lines are cleared into them;
 * greyStaffScan redraws such a page in two greys and adds stems. lineSharpness judges a page by
 * the layout it was drawn from, so staffPage, lineCount and lineLength must agree on where staves
 * go and how long lines are.
 */
#include "tests/images/StaffPages.h"

#include "images/ImageOps.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace vl::test {

namespace {
int lineLength(const StaffLayout& l)
{
    return l.width * 8 / 10;
}
// Walks the staves with the same loop as staffPage; change both together. The default layout has
// tops at 160, 320 up to 1280, so 8 staves and 40 lines.
int lineCount(const StaffLayout& l)
{
    int lines = 0;
    for (int top = l.firstStaff; top + 4 * l.spacing < l.height * 9 / 10; top += 8 * l.spacing)
        lines += 5;
    return lines;
}
} // namespace

ImagePtr staffPage(const StaffLayout& l)
{
    ImagePtr page(CreateBilevelImage(l.height, l.width));
    SetBitsInRect(page.get(), 0, 0, l.width, l.height, 1);
    const double slope = std::tan(l.degrees * std::numbers::pi / 180);
    const int x0 = l.width / 10, x1 = x0 + lineLength(l), cx = l.width / 2;
    for (int top = l.firstStaff; top + 4 * l.spacing < l.height * 9 / 10; top += 8 * l.spacing)
        for (int line = 0; line < 5; ++line)
            for (int x = x0; x < x1; ++x) {
                // Counter-clockwise: the right end of a line rises.
                const double across = (x - cx) / (lineLength(l) / 2.0);
                // Row numbers grow downwards, so subtracting lifts the line. The term across runs
                // from -1 to 1 over the line, so its square lifts both ends by the full bow and
                // leaves the middle alone. Adding 0.5 before floor rounds to the nearest row.
                const int y = int(
                    std::floor(top + line * l.spacing - (x - cx) * slope - l.bow * across * across + 0.5));
                SetBitsInRect(page.get(), x, y, 1, l.thickness, 0);
            }
    return page;
}

ImagePtr guitarPage(int staff, int tablature)
{
    ImagePtr page(CreateBilevelImage(1700, 1200));
    SetBitsInRect(page.get(), 0, 0, 1200, 1700, 1);
    const auto lines = [&](int top, int count, int spacing) {
        for (int l = 0; l < count; ++l)
            SetBitsInRect(page.get(), 120, top + l * spacing, 960, 2, 0);
        return top + (count - 1) * spacing;
    };
    // Has no step of its own: the body moves top on. With 20 and 30, the staff spans 100..180, the
    // tablature 300..450, and the next system starts at 570.
    for (int top = 100; top + 4 * staff + 5 * tablature + 40 < 1600;) {
        const int staffBottom = staff ? lines(top, 5, staff) : top;
        top = lines(staffBottom + 4 * tablature, 6, tablature) + 4 * tablature;
    }
    return page;
}

std::vector<int> rowInk(const RasterImage* page)
{
    std::vector<int> ink;
    const int width = GetImageWidth(page);
    for (int y = 0; y < GetImageHeight(page); ++y) {
        const BYTE* row = GetImageRow(page, y);
        int count = 0;
        // Stops at the width, so padding bits are never taken for ink.
        for (int x = 0; x < width; ++x)
            count += !((row[x / 8] >> (7 - x % 8)) & 1);
        ink.push_back(count);
    }
    return ink;
}

double lineSharpness(const RasterImage* page, const StaffLayout& l)
{
    std::vector<int> ink = rowInk(page);
    const int lines = lineCount(l);
    // Brings just the fullest rows to the front. The layout needs at least one staff, because the
    // sum is divided by the line count.
    std::partial_sort(ink.begin(), ink.begin() + lines, ink.end(), std::greater<int>());
    double sum = 0;
    for (int i = 0; i < lines; ++i)
        sum += ink[i];
    return sum / lines / lineLength(l);
}

ImageHandle greyStaffScan(int spacing, int dpi, double degrees, int width, int height)
{
    StaffLayout layout;
    layout.width = width;
    layout.height = height;
    layout.spacing = spacing;
    layout.degrees = degrees;
    layout.firstStaff = 120;
    ImagePtr page = staffPage(layout);
    RasterImage* grey = NewImageRecord();
    CreateImage(grey, layout.height, layout.width, kPixelGrey8);
    // Paper becomes 235 and ink 25 rather than pure white and black.
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x)
            GetImageRow(grey, y)[x] = (GetImageRow(page.get(), y)[x >> 3] >> (7 - (x & 7))) & 1 ? 235 : 25;
    // Stems down each staff, so that the music reads as content between the lines too.
    for (int top = layout.firstStaff; top + 4 * spacing < layout.height * 9 / 10; top += 8 * spacing)
        for (int x = layout.width / 10 + 20; x < layout.width * 9 / 10 - 20; x += 37)
            for (int y = top - spacing; y < top + 5 * spacing && y < layout.height; ++y)
                GetImageRow(grey, y)[x] = GetImageRow(grey, y)[x + 1] = 25;
    // In pixels per metre as a scanner states them (SetResolutionX's whole 39 per dpi would give 297).
    const auto perMetre = static_cast<LONG>(PelsPerMeterFromDpi(dpi) + 0.5);
    SetPelsPerMeterX(grey, perMetre);
    SetPelsPerMeterY(grey, perMetre);
    // The caller receives a pointer to a pointer and has both the handle and the image behind it
    // to release; the bilevel page goes away on return.
    auto* handle = new RasterImage*(grey);
    return handle;
}

} // namespace vl::test
