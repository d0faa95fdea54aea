/*
 * Copies a page record into a new GDI DIB section and returns its handle, which the caller then
 * owns. The record's own header describes the section, so both share one pixel layout.
 */
#include "images/ui/ImageDibSection.h"

#include "images/RasterImage.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/Wnd.h"

#include <cstring>
#include <memory>

HBITMAP CreateDibSectionFromImage(const RasterImage* image)
{
    const BITMAPINFOHEADER* header = GetImageDib(image);
    const BYTE* bits = GetImageBits(image);
    if (!header || !bits)
        return nullptr;
    vl::DibFormat format;
    if (!vl::dibFormat(*header, &format))
        return nullptr;
    std::unique_ptr<CDC> dc;
    if (CWnd* focus = CWnd::GetFocus())
        dc = std::make_unique<CClientDC>(focus);
    else {
        dc = std::make_unique<CDC>();
        if (!dc->CreateCompatibleDC(nullptr))
            return nullptr;
    }
    void* pixels = nullptr;
    HBITMAP section = CreateDIBSection(*dc, reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS,
                                       &pixels, nullptr, 0);
    if (!section || !pixels)
        return nullptr;
    // The length comes from the format worked out from the header, and one block copy is enough
    // because the rows are laid out alike.
    std::memcpy(pixels, bits, format.imageSize);
    return section;
}
