#include "view/LineScroll.h"

namespace vl::view {

std::optional<CPoint> lineScrollTarget(const CRect& line, int dx, const CRect* visible)
{
    CPoint target(line.left + dx, line.top);
    if (!visible)
        return target;
    const CRect& r = *visible;
    // The start is asked about, not the point a tenth before it: a line brought in once stays put.
    if (target.x >= r.left && target.x < r.right)
        target.x = r.left;
    else
        target.x -= r.Width() / 10;
    if (line.top < r.top || line.bottom > r.bottom) {
        if (r.Height() > line.Height())
            target.y -= (r.Height() - line.Height()) / 6;
    } else {
        target.y = r.top;
    }
    if (target == r.TopLeft())
        return std::nullopt;
    return target;
}

} // namespace vl::view
