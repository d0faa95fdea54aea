#pragma once
// Synthetic pages of staves for the deskew and staff estimate tests, in the page holder's convention
// (paper as set bits, ink clear).

#include "images/ImageHandle.h"
#include "tests/images/ImageTestSupport.h"

namespace vl::test {

struct StaffLayout
{
    int width = 1200;
    int height = 1600;
    int spacing = 20; // between line centres
    int thickness = 2;
    double degrees = 0; // the page turned counter-clockwise by this much
    double bow = 0;     // pixels the ends of every line rise above its middle (sink where negative)
    int firstStaff = 160;
};

// Staves of five lines every eight spacings down the page, across the middle four fifths of its width.
ImagePtr staffPage(const StaffLayout& layout);
// Guitar systems down a 1200 x 1700 page: a five-line staff `staff` apart (none where 0) over a six-line
// tablature `tablature` apart, four tablature spaces between them and between systems; lines 2 pixels thick.
ImagePtr guitarPage(int staff, int tablature);
// Ink (clear) pixels per row, top row first.
std::vector<int> rowInk(const RasterImage* page);
// How level the staff lines lie: the mean over the page's `lines` darkest rows of their ink, as a
// fraction of the drawn line length. Near 1 for level lines, small for tilted ones.
double lineSharpness(const RasterImage* page, const StaffLayout& layout);
// A grey scan of staves `spacing` apart on a 1000 x 1300 page (or one of the size given) at `dpi`, with
// stems down each staff, as a scanner would hand it over (a new handle).
ImageHandle greyStaffScan(int spacing, int dpi, double degrees = 0, int width = 1000, int height = 1300);

} // namespace vl::test
