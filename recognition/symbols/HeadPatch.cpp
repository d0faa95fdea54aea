/*
 * Cuts the area out of the page, fills the enclosed specks in the cut and builds a run image from
 * the result, all in the constructor; a failed step leaves Filled() at 0.
 */
#include "recognition/symbols/HeadPatch.h"

#include "images/InkMorphology.h"
#include "images/RasterImage.h"
#include "recognition/symbols/RegionImage.h"
#include "recognition/text/Image.h"

#include <algorithm>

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
    // The origin is needed before the fill, which takes the head's box in the copy's coordinates.
    m_left = r.left;
    m_top = r.top;
    // The copy keeps ink as set bits.
    m_filled =
        std::max(0, FillEnclosedPaper(m_image->GetRasterImage(), 1, head.left - m_left, head.top - m_top,
                                      head.right - m_left, head.bottom - m_top, largest));
    if (m_filled == 0)
        return;
    m_info = PageBitmapInfoOf(m_image->GetRasterImage());
    m_info.blackIsZero = false;
    if (!m_runs.Rebuild(m_info, GetImageBits(m_image->GetRasterImage())))
        m_filled = 0;
}

// Defined here because destroying the unique_ptr needs the complete CImage, which the header only
// declares.
CHeadPatch::~CHeadPatch() = default;
