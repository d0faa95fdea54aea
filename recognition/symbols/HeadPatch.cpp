#include "recognition/symbols/HeadPatch.h"

#include "images/RasterImage.h"
#include "recognition/symbols/RegionImage.h"
#include "recognition/text/Image.h"

#include <algorithm>
#include <vector>

CHeadPatch::CHeadPatch(const CRunLengthImage& page, const TRect32& area, const TRect32& head, int largest)
    : m_runs(m_info, m_dpiSixth, m_pageUnit)
{
    TRect32 r = area;
    page.ClampRect32ToPage(r);
    if (r.right - r.left < 3 || r.bottom - r.top < 3 || largest < 1)
        return;
    m_image = CutRegionImage(page, r);
    if (!m_image)
        return;
    m_left = r.left;
    m_top = r.top;
    m_filled =
        fillHoles({head.left - m_left, head.top - m_top, head.right - m_left, head.bottom - m_top}, largest);
    if (m_filled == 0)
        return;
    // The copy keeps ink as set bits.
    m_info = PageBitmapInfoOf(m_image->GetRasterImage());
    m_info.blackIsZero = false;
    if (!m_runs.Rebuild(m_info, GetImageBits(m_image->GetRasterImage())))
        m_filled = 0;
}

CHeadPatch::~CHeadPatch() = default;

// Each white region four-connected inside the copy that lies inside `head` (in the copy's coordinates)
// and whose extent stays within `largest` both ways turns black.
int CHeadPatch::fillHoles(const TRect32& head, int largest)
{
    CImage& image = *m_image;
    const int w = image.GetWidth(), h = image.GetHeight();
    std::vector<char> seen(std::size_t(w) * std::size_t(h), 0);
    std::vector<int> region, stack;
    int filled = 0;
    for (int start = 0; start < w * h; ++start) {
        if (seen[std::size_t(start)] || image.GetPixel(start % w, start / w))
            continue;
        region.clear();
        stack.assign(1, start);
        seen[std::size_t(start)] = 1;
        int left = w, right = -1, top = h, bottom = -1;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            region.push_back(p);
            const int x = p % w, y = p / w;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h)
                    continue;
                const int q = n[1] * w + n[0];
                if (!seen[std::size_t(q)] && !image.GetPixel(n[0], n[1])) {
                    seen[std::size_t(q)] = 1;
                    stack.push_back(q);
                }
            }
        }
        const bool inside =
            left >= head.left && top >= head.top && right < head.right && bottom < head.bottom;
        if (!inside || right - left >= largest || bottom - top >= largest)
            continue;
        for (const int p : region)
            image.SetPixel(p % w, p / w, 1);
        ++filled;
    }
    return filled;
}
