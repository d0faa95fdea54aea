/*
 * Makes page images from a packed DIB or a blank size and lets callers read, change and free them
 * through a pointer to a record pointer. The calls that take a handle by value go through imageOf,
 * so a null handle and a handle without a record are treated alike. A handle from MakeImageHandle
 * owns two allocations, the record and the pointer cell, and DeleteHandleImage gives back both.
 */
#include "images/ImageHandle.h"

#include "images/ImageOps.h"
#include "images/ShearRotate.h"

#include <limits>
#include <new>

namespace {

RasterImage* imageOf(ImageHandle handle)
{
    return handle ? *handle : nullptr;
}

} // namespace

int MakeImageHandle(int height, int width, const BITMAPINFOHEADER* dib, ImageHandle* out)
{
    if (!out)
        return kRasterFailed;
    *out = nullptr;
    RasterImage* image = nullptr;
    if (dib) {
        // Heights below 1 are refused, which also keeps out top-down DIBs, whose biHeight is
        // negative. The size below relies on these bounds.
        if (dib->biSize < sizeof(BITMAPINFOHEADER) || dib->biBitCount == 0 || dib->biBitCount > 32 ||
            dib->biWidth < 1 || dib->biHeight < 1 || dib->biWidth > kMaxImageSide ||
            dib->biHeight > kMaxImageSide)
            return kRasterFailed;
        const std::size_t size =
            std::size_t(dib->biSize) + sizeof(RGBQUAD) * std::size_t(DibPaletteCount(dib)) +
            std::size_t(ImageStrideFor(dib->biBitCount, dib->biWidth)) * std::size_t(dib->biHeight);
        image = NewImageFromGlobalDib(dib, size);
    } else {
        image = CreateBilevelImage(height, width);
    }
    if (!image)
        return kRasterFailed;
    auto* handle = new (std::nothrow) RasterImage*(image);
    if (!handle) {
        DeleteImage(image);
        return kRasterFailed;
    }
    NormalizeBilevelPolarity(handle, nullptr);
    *out = handle;
    return kRasterOk;
}

int InvertHandleImage(ImageHandle handle)
{
    RasterImage* image = imageOf(handle);
    return image ? Invert(image) : kRasterFailed;
}

BITMAPINFOHEADER* GetHandleDib(ImageHandle handle)
{
    return GetImageDib(imageOf(handle));
}

BYTE* GetHandleBits(ImageHandle handle)
{
    return GetImageBits(imageOf(handle));
}

bool HasHandleImage(ImageHandle handle)
{
    return GetImageDib(imageOf(handle)) != nullptr;
}

// Frees the pointer cell with delete, so it suits handles from MakeImageHandle but not a holder's
// own handle, which points into the holder.
int DeleteHandleImage(ImageHandle* handle)
{
    if (!handle || !*handle)
        return kRasterFailed;
    DeleteImage(**handle);
    delete *handle;
    *handle = nullptr;
    return kRasterOk;
}

int GetHandleResolution(ImageHandle handle, std::uint32_t* xNum, std::uint32_t* xDen, std::uint32_t* yNum,
                        std::uint32_t* yDen, int* unit)
{
    const BITMAPINFOHEADER* header = GetHandleDib(handle);
    if (!header)
        return kRasterFailed;
    if (xNum)
        *xNum = std::uint32_t(header->biXPelsPerMeter);
    if (xDen)
        *xDen = 1;
    if (yNum)
        *yNum = std::uint32_t(header->biYPelsPerMeter);
    if (yDen)
        *yDen = 1;
    if (unit)
        *unit = kUnitPerMetre;
    return kRasterOk;
}

int SetHandleResolution(ImageHandle handle, std::uint32_t xNum, std::uint32_t xDen, std::uint32_t yNum,
                        std::uint32_t yDen, int unit)
{
    BITMAPINFOHEADER* header = GetHandleDib(handle);
    if (!header)
        return kRasterFailed;
    if ((unit != kUnitPerMetre && unit != kUnitPerInch) || xDen == 0 || yDen == 0)
        return kRasterOk;
    auto perMetre = [unit](std::uint32_t num, std::uint32_t den) {
        // Whole-number division drops the fraction before any conversion: 601/2 inch gives 300
        // dpi, then 11811.02, stored as 11811.
        const std::uint32_t value = num / den;
        return unit == kUnitPerMetre ? double(value) : PelsPerMeterFromDpi(value);
    };
    const double x = perMetre(xNum, xDen), y = perMetre(yNum, yDen);
    constexpr double kLargest = std::numeric_limits<LONG>::max();
    // Both axes are tested before either is written, so the header never ends up with one new
    // value and one old.
    if (x > kLargest || y > kLargest)
        return kRasterOk;
    header->biXPelsPerMeter = LONG(x);
    header->biYPelsPerMeter = LONG(y);
    return kRasterOk;
}

double PelsPerMeterFromDpi(double dpi)
{
    return dpi * 39.37007874015748;
}
