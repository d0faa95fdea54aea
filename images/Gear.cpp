/*
 * Holds one page picture and keeps the image and display rectangles, the zoom and a reduced
 * bilevel copy in step with it. Loading and turning change the page, then recompute the rectangles
 * and after them the working copy, because the copy takes its size from the display rectangle.
 * Painting draws either that copy pixel for pixel or a stretched part of the page itself. Status
 * results are also left in m_state; since UpdateWorkingCopy sets that to 0, a caller with another
 * result must store it afterwards.
 */
#include "images/Gear.h"

#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "images/ScanRequests.h"
#include "images/ShearRotate.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kMaxZoom = 10000;
// A reduced pixel stays paper only where nearly all of its box is paper, so thin lines survive.
constexpr int kWorkingCopyThreshold = 20;

const BITMAPINFO* infoOf(const RasterImage* image)
{
    return reinterpret_cast<const BITMAPINFO*>(image->dib);
}

void copyPaperAndInk(RasterImage* target, const RasterImage* source)
{
    if (GetImagePaletteSize(target) >= 2 && GetImagePaletteSize(source) >= 2) {
        GetImagePalette(target)[0] = GetImagePalette(source)[0];
        GetImagePalette(target)[1] = GetImagePalette(source)[1];
    }
}

// The product is formed in 64 bits and the division drops the fraction: 2480 pixels at 33 percent
// give 818 from 818.4. The upper limit is the largest side at 10000 percent.
int scaled(int size, int zoom)
{
    return int(
        std::clamp<std::int64_t>(std::int64_t(size) * zoom / 100, 0, kMaxImageSide * std::int64_t(100)));
}

} // namespace

CGear::CGear() : m_rop(SRCCOPY)
{
    ResetScanFrame();
}

CGear::~CGear()
{
    ClearImages();
}

void CGear::ClearImages()
{
    DeleteImage(m_image);
    DeleteImage(m_working);
    m_image = m_working = nullptr;
    m_state = 0;
}

int CGear::LoadPage(const char* fileName, int page, bool thresholdDialog)
{
    return load(fileName, page, [thresholdDialog](const char* name, int number) {
        return LoadImageFilePage(name, number, thresholdDialog, nullptr);
    });
}

int CGear::LoadPageAsIs(const char* fileName, int page)
{
    return load(fileName, page,
                [](const char* name, int number) { return LoadImageFilePageAsIs(name, number, nullptr); });
}

int CGear::load(const char* fileName, int page, const std::function<RasterImage*(const char*, int)>& reader)
{
    m_state = -1;
    if (!fileName)
        return m_state;
    // The trial open comes before ClearImages, so a file that does not open leaves the held page
    // in place. Once it opens, the old page is gone whatever the reading gives.
    if (std::FILE* f = std::fopen(fileName, "rb")) {
        std::fclose(f);
        ClearImages();
        int count = 0;
        RasterImage* loaded = nullptr;
        if (GetImageFilePageCount(fileName, &count) != 0)
            m_state = kGearNotAnImage;
        else if (page < 1 || page > count)
            m_state = kGearPageOutOfRange;
        else if (!(loaded = reader(fileName, page)))
            m_state = kGearNotAnImage;
        if (loaded) {
            m_image = loaded;
            NormalizeBilevelPolarity(m_handle, nullptr);
            UpdateDisplayRect();
            m_state = 0;
        }
    }
    // UpdateWorkingCopy resets m_state to 0, which would hide a failed load, so the result is
    // carried across the call.
    const int state = m_state;
    UpdateWorkingCopy();
    return m_state = state;
}

// The copy is finished before ClearImages runs, because the handle may lead to this holder's own
// page, which would otherwise be deleted before it was read.
int CGear::SetImageFrom(ImageHandle handle)
{
    const RasterImage* source = handle ? *handle : nullptr;
    RasterImage* copy = GetImageDib(source)
                            ? CropImage(source, 0, 0, GetImageWidth(source), GetImageHeight(source))
                            : nullptr;
    if (copy)
        copyPaperAndInk(copy, source);
    ClearImages();
    if (!copy)
        return m_state = -1;
    m_image = copy;
    UpdateDisplayRect();
    UpdateWorkingCopy();
    return m_state = 0;
}

// SetImageFrom builds the rectangles and a working copy at this holder's old zoom, so the copy is
// made again once the other's zoom and rectangles are in place. Colours, display mode, extra word
// and raster operation are not taken over.
int CGear::CopyFrom(const CGear& other)
{
    RasterImage* page = other.m_image;
    if (SetImageFrom(&page) != 0)
        return m_state;
    m_zoom = other.m_zoom;
    m_displayRect = other.m_displayRect;
    m_imageRect = other.m_imageRect;
    UpdateWorkingCopy();
    return m_state = 0;
}

int CGear::SaveToFile(const char* fileName, DWORD format, int append)
{
    if (!m_image || !fileName)
        return m_state = -1;
    // The file gets ink as set bits under a white-then-black palette, whatever the page shows with.
    RasterImage copy;
    if (CopyImage(&copy, m_image) != kRasterOk)
        return m_state = -1;
    // Paper, held as 1, becomes 0 and gets white from entry 0; ink becomes 1 and gets black. The
    // colours set for display are dropped from the file.
    if (GetPixelType(&copy) == kPixelBilevel) {
        Invert(&copy);
        GetImagePalette(&copy)[0] = RGBQUAD{255, 255, 255, 0};
        GetImagePalette(&copy)[1] = RGBQUAD{0, 0, 0, 0};
    }
    RasterImage* pages[] = {&copy};
    const int result = append > 0 && format != kFormatBmp ? AppendImageToTiff(fileName, &copy, format)
                                                          : SaveImagesAsFile(fileName, pages, 1, format);
    FreeImagePixels(&copy);
    return m_state = result == 0 ? 0 : result == kRasterUnsupported ? kRasterUnsupported : -1;
}

int CGear::GetImageInfo(int* width, int* height, int* bitCount)
{
    if (!m_image)
        return m_state = -1;
    if (width)
        *width = GetImageWidth(m_image);
    if (height)
        *height = GetImageHeight(m_image);
    if (bitCount)
        *bitCount = GetImageBitCount(m_image);
    return m_state = 0;
}

int CGear::GetImageDimensions(CSize* size)
{
    int width = 0, height = 0, bitCount = 0;
    GetImageInfo(&width, &height, &bitCount);
    if (size)
        *size = CSize(width, height);
    return bitCount;
}

BITMAPINFOHEADER* CGear::GetImageHeader() const
{
    return GetImageDib(m_image);
}

BYTE* CGear::GetImageBits() const
{
    return ::GetImageBits(m_image);
}

bool CGear::IsPlainBilevel() const
{
    const BITMAPINFOHEADER* header = GetImageHeader();
    return header && header->biBitCount <= 1 && header->biCompression == BI_RGB;
}

int CGear::SetDisplayColors(DWORD mode, LONG paper, LONG ink)
{
    if (!m_image)
        return m_state = -1;
    m_displayMode = mode;
    m_paper = paper == -1 ? 0xFFFFFF : COLORREF(paper);
    m_ink = ink == -1 ? 0 : COLORREF(ink);
    return m_state = 0;
}

int CGear::GetDisplayRect(CRect* rect)
{
    if (!m_image)
        return m_state = -1;
    if (rect)
        *rect = m_displayRect;
    return m_state = 0;
}

int CGear::SetExtraWord(DWORD word)
{
    m_extraWord = word;
    return m_state = 0;
}

// Only the right and bottom edges move, so a corner set by SetZoomRect or FitToWindow survives a
// change of zoom. With the display corner at (10, 20), a 1000 by 2000 page at 50 percent ends at
// (510, 1020).
void CGear::UpdateDisplayRect()
{
    const int width = GetImageWidth(m_image), height = GetImageHeight(m_image);
    m_imageRect.right = m_imageRect.left + width;
    m_imageRect.bottom = m_imageRect.top + height;
    m_displayRect.right = m_displayRect.left + scaled(width, m_zoom);
    m_displayRect.bottom = m_displayRect.top + scaled(height, m_zoom);
}

int CGear::SetZoom(int zoom)
{
    if (zoom < 1 || zoom > kMaxZoom)
        return m_state = -1;
    if (zoom == m_zoom && m_working)
        return m_state = 0;
    m_zoom = zoom;
    UpdateDisplayRect();
    UpdateWorkingCopy();
    return m_state = 0;
}

int CGear::SetZoomRect(const CRect& rect, int dx, int dy)
{
    if (!m_image || rect.Width() < 1 || rect.Height() < 1)
        return m_state = -1;
    m_displayRect = rect;
    m_displayRect.OffsetRect(dx, dy);
    // Cut to a whole percent: a rectangle 625 wide for a page 2480 wide gives 25 from 25.2. The
    // rectangle itself is kept, so Paint with -1 still has the exact scale in each direction.
    m_zoom = int(std::int64_t(rect.Width()) * 100 / GetImageWidth(m_image));
    // Moving the page keeps the working copy; only a new size needs a new one.
    if (!m_working || GetImageWidth(m_working) != rect.Width() || GetImageHeight(m_working) != rect.Height())
        UpdateWorkingCopy();
    return m_state = 0;
}

int CGear::FitToWindow(const CRect& client, CRect* rect, int* zoom)
{
    const int cw = client.Width(), ch = client.Height();
    const int width = GetImageWidth(m_image), height = GetImageHeight(m_image);
    if (cw <= 0 || ch <= 0 || width <= 0 || height <= 0)
        return m_state = -1;
    // A page narrower in proportion than the window is limited by the height, others by the width.
    // A 2000 by 3000 page in a 900 by 600 window is tall: the scale is 0.2, it shows as 400 by
    // 600, and the 500 spare columns put its left edge at 250.
    const bool tall = double(width) / height < double(cw) / ch;
    const double scale = tall ? double(ch) / height : double(cw) / width;
    const int shownWidth = int(std::floor(width * scale)), shownHeight = int(std::floor(height * scale));
    const int dx = tall ? int(std::floor(cw - width * scale)) / 2 : 0;
    const int dy = tall ? 0 : int(std::floor(ch - height * scale)) / 2;
    m_displayRect = CRect(dx, dy, dx + shownWidth, dy + shownHeight);
    m_zoom =
        tall ? int(std::int64_t(shownHeight) * 100 / height) : int(std::int64_t(shownWidth) * 100 / width);
    // A thousandths digit of 6 or more raises the cut percentage by one: a scale of 0.2575 gives
    // 25, then 26. At 0.997 this reaches 100, so no working copy is made.
    if (std::int64_t(std::floor(scale * 1000)) % 10 > 5)
        ++m_zoom;
    UpdateWorkingCopy();
    if (rect)
        *rect = m_displayRect;
    if (zoom)
        *zoom = m_zoom;
    return m_state = 0;
}

int CGear::Paint(CDC* dc, int zoom, bool clamp)
{
    if (!m_image || !dc)
        return m_state = -1;
    const int width = GetImageWidth(m_image), height = GetImageHeight(m_image);
    const bool ownScale = zoom == -1;
    const double sx = ownScale ? double(m_displayRect.Width()) / width : zoom / 100.0;
    const double sy = ownScale ? double(m_displayRect.Height()) / height : zoom / 100.0;
    const int shownZoom = ownScale ? m_zoom : zoom;
    if (sx <= 0 || sy <= 0)
        return m_state = 0;

    // The part of the shown page to draw, relative to the display rectangle's corner.
    CRect area(0, 0, int(std::floor(width * sx)), int(std::floor(height * sy)));
    // A printer context gets the full page; for others the clip box is shifted to the page's
    // corner and limits the area.
    if (!dc->IsPrinting()) {
        // The clip box lies inside the window's surface (its client area), in logical units.
        CRect visible;
        dc->GetClipBox(&visible);
        visible.OffsetRect(-m_displayRect.left, -m_displayRect.top);
        area.IntersectRect(&area, &visible);
    }
    if (area.IsRectEmpty())
        return m_state = 0;

    // The working copy is at the holder's own scale; another zoom stretches the page.
    const bool ownWorkingScale = ownScale || zoom == m_zoom;
    if (shownZoom < 100 && ownWorkingScale && !m_working)
        UpdateWorkingCopy();
    // SetDIBitsToDevice takes no raster operation, so anything but SRCCOPY has to go through the
    // stretch below.
    if (m_working && shownZoom < 100 && ownWorkingScale && m_rop == SRCCOPY) {
        // The page's palette may have been recoloured since the copy was made, so its first two
        // entries are taken over at each paint.
        copyPaperAndInk(m_working, m_image);
        const int w = GetImageWidth(m_working), h = GetImageHeight(m_working);
        int xs = area.left, ys = area.top;
        // Pulls the source corner back so the area ends inside the copy: in a copy 500 wide, an
        // area 200 wide starting at 350 starts at 300 instead.
        if (clamp) {
            xs = std::max(0, std::min(xs, w - area.Width()));
            ys = std::max(0, std::min(ys, h - area.Height()));
        }
        // Source rows count from the bottom of the bitmap: in a copy 800 high, 50 rows from row
        // 100 start at 800 - 150 = 650.
        SetDIBitsToDevice(dc->GetSafeHdc(), m_displayRect.left + area.left, m_displayRect.top + area.top,
                          DWORD(area.Width()), DWORD(area.Height()), xs, h - (ys + area.Height()), 0, UINT(h),
                          m_working->bits, infoOf(m_working), DIB_RGB_COLORS);
        return m_state = 0;
    }
    // Whole source pixels covering the area, so that every pixel lands where the scale puts it.
    const int x0 = int(std::floor(area.left / sx)), y0 = int(std::floor(area.top / sy));
    const int x1 = std::min(width, int(std::ceil(area.right / sx)));
    const int y1 = std::min(height, int(std::ceil(area.bottom / sy)));
    if (x1 <= x0 || y1 <= y0)
        return m_state = 0;
    const int left = m_displayRect.left + int(std::lround(x0 * sx)),
              top = m_displayRect.top + int(std::lround(y0 * sy));
    const int right = m_displayRect.left + int(std::lround(x1 * sx));
    const int bottom = m_displayRect.top + int(std::lround(y1 * sy));
    StretchDIBits(dc->GetSafeHdc(), left, top, right - left, bottom - top, x0, height - y1, x1 - x0, y1 - y0,
                  m_image->bits, infoOf(m_image), DIB_RGB_COLORS, m_rop);
    return m_state = 0;
}

int CGear::RotatePage(double degrees, int mode)
{
    if (!m_image)
        return m_state = -1;
    // The colours are saved by value and later written through a newly fetched palette, since the
    // turn may replace the image behind the handle.
    RGBQUAD kept[2] = {};
    const bool hasPalette = GetImagePaletteSize(m_image) >= 2;
    if (hasPalette)
        std::copy_n(GetImagePalette(m_image), 2, kept);
    const int result = RotatePageImage(m_handle, degrees, mode);
    if (hasPalette && GetImagePaletteSize(m_image) >= 2)
        std::copy_n(kept, 2, GetImagePalette(m_image));
    UpdateDisplayRect();
    UpdateWorkingCopy();
    return m_state = result;
}

// The old copy goes first, so when no new one is due (no page, 100 percent or more, another pixel
// type, an empty rectangle) m_working is null and Paint stretches the page.
int CGear::UpdateWorkingCopy()
{
    DeleteImage(m_working);
    m_working = nullptr;
    if (m_image && m_zoom < 100 && GetPixelType(m_image) == kPixelBilevel && m_displayRect.Width() > 0 &&
        m_displayRect.Height() > 0)
        m_working =
            ResizeBilevel(m_image, m_displayRect.Width(), m_displayRect.Height(), kWorkingCopyThreshold);
    return m_state = 0;
}
