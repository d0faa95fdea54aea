#pragma once
// The staff space and the tilt of a whole bilevel page, measured from its staff lines wherever they
// stand on it: what recognition needs to turn a scanned page level and to bring it to the scale its
// stages expect, whatever the file's resolution tag says. Both read the pixels once and allocate tables
// of a few values per row or per sampled column.

#include "images/RasterImage.h"

struct StaffSpace
{
    // Distance between the centres of neighbouring staff lines, pixels; 0 when no staff lines were seen.
    double space = 0.0;
    // The commonest height of a thin ink run across the lines, pixels.
    int lineThickness = 0;
    // On a guitar page, the space of the tablature staves under the staves of notes (a space and a half),
    // pixels; 0 on other pages.
    double tablatureSpace = 0.0;
};

// `ink` is the bit value of ink pixels: 1 in files, 0 in the page holder.
StaffSpace MeasureStaffSpace(const RasterImage* bilevel, int ink);

// The tilt of the page's rows of ink, in degrees in the raster library's sense (positive counter-
// clockwise: staves falling to the right give a negative angle, and turning the page by the negated
// angle levels them), found within +-maxDegrees to about a hundredth of a degree; 0.0 for a page without
// ink or too narrow to tell.
double MeasurePageTilt(const RasterImage* bilevel, int ink, double maxDegrees);
