#pragma once
// The picture the grace-note classifier is shown, cut from a rendered stave the way the page's grace
// search narrows its region: the fullest column (the grace stem) with half a hollow-head width on either
// side, from that column's longest run's top down through the head's rows. The arithmetic is the page's
// (TestGraceShape, which needs a page localizer's stem): when that changes, this must follow.

#include <memory>

class CImage;

namespace trainer {

struct GraceSearchArea
{
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
};

// The narrowed picture, or null where the page's shape test would refuse the area (too little ink, a
// stem under 1.5 or over 3.1 spaces, a head reaching beyond 3.5 spaces); space and hollowWidth in pixels.
std::unique_ptr<CImage> CutGraceRegion(const CImage& page, GraceSearchArea area, int space, int hollowWidth);

} // namespace trainer
