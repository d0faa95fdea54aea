/*
 * Keeps each picture as one heap block in device-independent bitmap layout: header, palette, then
 * rows stored bottom-up. CreateImage lays out that block and sets the record's pointers into it;
 * the copying and importing functions go through it and then fill in pixels, resolution and
 * palette. Nearly all getters read the header again on each call, so the header is the one source
 * for size, depth and resolution. Records and image sets come from new, pixel blocks and page
 * arrays from malloc or realloc, and each must be released by its matching call. A set owns its
 * page records and frees their pixels when it is deleted.
 */
#include "images/RasterImage.h"

#include "images/ImageOps.h"
#include "images/RasterReport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Pixels per metre for one dot per inch; the library has always used 39.
constexpr LONG kPelsPerDpi = 39;

int bitCountOf(int pixelType)
{
    switch (pixelType) {
    case kPixelBilevel: return 1;
    case kPixelGrey8:
    case kPixelPalette8: return 8;
    case kPixelRgb24: return 24;
    case kPixelGrey4: return 4;
    case kPixelRgb32: return 32;
    case kPixelWord16: return 16;
    default: return 0;
    }
}

// The number of colours CreateImage reserves between header and pixels. 16-bit images get 256
// entries in the block although GetImagePaletteSize reports 0 for them, so the pixel start must be
// taken from `bits`, not worked out from the reported size.
int defaultPaletteSize(int pixelType)
{
    switch (pixelType) {
    case kPixelBilevel: return 2;
    case kPixelGrey4: return 16;
    case kPixelGrey8:
    case kPixelPalette8:
    case kPixelWord16: return 256;
    default: return 0;
    }
}

const BITMAPINFOHEADER* header(const RasterImage* image)
{
    return image && image->dib ? reinterpret_cast<const BITMAPINFOHEADER*>(image->dib) : nullptr;
}

// An unweighted sum from 0 (black) to 765 (white), enough to tell which of two palette entries is
// darker.
int brightness(const RGBQUAD& q) { return q.rgbBlue + q.rgbGreen + q.rgbRed; }

} // namespace

int DpiFromPelsPerMeter(LONG pelsPerMeter)
{
    if (pelsPerMeter <= 0)
        return 0;
    // Multiples of 39 are divided exactly, so a value written by SetResolutionX or SetResolutionY
    // reads back unchanged: 200 dpi is stored as 7800 and gives 200, where the metric factor would
    // give 198. Other values are taken as true metric ones: 7874 is no multiple of 39 and rounds
    // to 200.
    const long long dpi =
        pelsPerMeter % kPelsPerDpi == 0 ? pelsPerMeter / kPelsPerDpi : std::llround(pelsPerMeter * 0.0254);
    return int(std::min<long long>(dpi, kMaxResolution));
}

// Bytes in a row, padded to a multiple of four as the bitmap format demands. A bilevel row 33
// pixels wide needs (33 + 31) / 32 = 2 words, so 8 bytes. The product is taken in 64 bits so that
// a large width cannot overflow before the division.
std::int32_t ImageStrideFor(int bitCount, int width)
{
    return static_cast<std::int32_t>(((static_cast<std::int64_t>(bitCount) * width + 31) / 32) * 4);
}

// Fills an existing record with a new block. The palette is set, but the pixel bytes hold whatever
// malloc returned, so the caller must write every row. An unsupported type returns before the
// record is touched; later failures leave its pointers null.
int CreateImage(RasterImage* image, int height, int width, int pixelType)
{
    const int bitCount = bitCountOf(pixelType);
    if (bitCount == 0)
        return kRasterUnsupported;
    if (!image)
        return kRasterFailed;
    // Old pointers are dropped, not freed: a record that still owns pixels must go through
    // FreeImagePixels first.
    image->dib = image->bits = image->top = nullptr;
    image->stride = 0;
    image->user = 0;
    image->originX = image->originY = image->angle = 0;
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
        return kRasterFailed;
    const std::int32_t stride = ImageStrideFor(bitCount, width);
    const std::int64_t pixelBytes = std::int64_t(stride) * height;
    // The size is checked in 64 bits before allocating, because two sides that are each within the
    // limit can still multiply to too many bytes.
    if (pixelBytes > kMaxImagePixelBytes)
        return kRasterFailed;
    const int paletteSize = defaultPaletteSize(pixelType);
    const std::size_t headerBytes = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * paletteSize;
    BYTE* dib = static_cast<BYTE*>(std::malloc(headerBytes + static_cast<std::size_t>(pixelBytes)));
    if (!dib)
        return kRasterFailed;
    std::memset(dib, 0, headerBytes);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib);
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bitCount);
    h->biCompression = BI_RGB;
    h->biSizeImage = static_cast<DWORD>(pixelBytes);
    h->biXPelsPerMeter = h->biYPelsPerMeter = 200 * kPelsPerDpi;
    h->biClrUsed = h->biClrImportant = static_cast<DWORD>(paletteSize);
    auto* palette = reinterpret_cast<RGBQUAD*>(dib + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < paletteSize; ++i) {
        // Bilevel images have white at index 0 and black at index 1. The 4-bit step of 17 spreads
        // 16 levels over the full range, 15 * 17 = 255. The others get level i at index i, the
        // exact ramp GetPixelType looks for, so a new palette image reads as grey until its
        // colours are changed.
        BYTE level = pixelType == kPixelBilevel ? BYTE(i ? 0 : 255)
                     : pixelType == kPixelGrey4 ? BYTE(17 * i)
                                                : BYTE(i);
        palette[i] = RGBQUAD{level, level, level, 0};
    }
    image->dib = dib;
    image->bits = dib + headerBytes;
    image->stride = stride;
    // The top row is last in memory: with height 3 and stride 8 it starts at bits + 16, and the
    // bottom row at bits.
    image->top = image->bits + std::size_t(height - 1) * stride;
    return kRasterOk;
}

RasterImage* NewImageRecord() { return new (std::nothrow) RasterImage{}; }

RasterImage* CreateBilevelImage(int height, int width)
{
    RasterImage* image = NewImageRecord();
    if (image && CreateImage(image, height, width, kPixelBilevel) != kRasterOk) {
        // A failed CreateImage leaves no pixel block behind, so deleting the record is enough.
        delete image;
        return nullptr;
    }
    return image;
}

// Releases the block but not the record, for records that live on the stack or are to be filled
// again. `bits` and `top` point into the same block and must not be used afterwards.
void FreeImagePixels(RasterImage* image)
{
    if (image)
        std::free(image->dib);
}

void DeleteImage(RasterImage* image)
{
    FreeImagePixels(image);
    delete image;
}

// Makes a deep copy in a new block. The target's earlier pixels are not freed, as in CreateImage.
// Resolution passes through whole dpi, so a source with 7874 pixels per metre gives a copy with
// 7800.
int CopyImage(RasterImage* target, const RasterImage* source)
{
    const int type = GetPixelType(source);
    if (!target || type < 0)
        return type < 0 ? type : kRasterFailed;
    const int result = CreateImage(target, GetImageHeight(source), GetImageWidth(source), type);
    if (result != kRasterOk)
        return result;
    // One copy covers all rows, since both images have the same width and depth and thus should
    // share a stride.
    std::memcpy(target->bits, source->bits, std::size_t(source->stride) * GetImageHeight(source));
    SetResolutionX(target, GetResolutionX(source));
    SetResolutionY(target, GetResolutionY(source));
    const int entries = GetImagePaletteSize(source);
    // A source with fewer colours than the target overwrites only the first entries; the rest keep
    // the grey ramp.
    if (entries > 0 && entries <= GetImagePaletteSize(target))
        std::memcpy(GetImagePalette(target), GetImagePalette(source), sizeof(RGBQUAD) * entries);
    target->originX = source->originX;
    target->originY = source->originY;
    target->angle = source->angle;
    target->user = source->user;
    return kRasterOk;
}

// Derives the type from the header rather than from a stored field. Eight-bit images count as grey
// only with 256 entries where entry i is level i in all three channels; a reversed or shorter ramp
// makes them palette images. Changing a palette can therefore change the type.
int GetPixelType(const RasterImage* image)
{
    const BITMAPINFOHEADER* h = header(image);
    if (!h)
        return kRasterUnsupported;
    switch (h->biBitCount) {
    case 1: return kPixelBilevel;
    case 4: return kPixelGrey4;
    case 16: return kPixelWord16;
    case 24: return kPixelRgb24;
    case 32: return kPixelRgb32;
    case 8: {
        if (GetImagePaletteSize(image) != 256)
            return kPixelPalette8;
        const RGBQUAD* palette = GetImagePalette(image);
        for (int i = 0; i < 256; ++i)
            if (palette[i].rgbBlue != i || palette[i].rgbGreen != i || palette[i].rgbRed != i)
                return kPixelPalette8;
        return kPixelGrey8;
    }
    default: return kRasterUnsupported;
    }
}

BITMAPINFOHEADER* GetImageDib(const RasterImage* image) { return const_cast<BITMAPINFOHEADER*>(header(image)); }

// Gives the address just after the header even for images without colours, where the pixels start
// there. Check GetImagePaletteSize before reading or writing entries.
RGBQUAD* GetImagePalette(const RasterImage* image)
{
    return image && image->dib ? reinterpret_cast<RGBQUAD*>(image->dib + sizeof(BITMAPINFOHEADER)) : nullptr;
}

int GetImagePaletteSize(const RasterImage* image)
{
    const BITMAPINFOHEADER* h = header(image);
    if (!h || h->biBitCount > 8)
        return 0;
    // In this format a count of zero stands for the full palette of the depth, such as 16 colours
    // for 4 bits.
    return h->biClrUsed ? static_cast<int>(h->biClrUsed) : 1 << h->biBitCount;
}

BYTE* GetImageBits(const RasterImage* image) { return image ? image->bits : nullptr; }
int GetImageStride(const RasterImage* image) { return image ? image->stride : 0; }
// Row 0 is the top of the picture, and higher rows lie at lower addresses. Neither the image nor y
// is checked, so callers must keep y within 0 to height - 1.
BYTE* GetImageRow(const RasterImage* image, int y) { return image->top - std::ptrdiff_t(y) * image->stride; }
int GetImageRowStep(const RasterImage* image) { return -GetImageStride(image); }
int GetImageWidth(const RasterImage* image) { return header(image) ? header(image)->biWidth : 0; }
int GetImageHeight(const RasterImage* image) { return header(image) ? header(image)->biHeight : 0; }

int GetImageSize(const RasterImage* image, int* width, int* height)
{
    if (width)
        *width = GetImageWidth(image);
    if (height)
        *height = GetImageHeight(image);
    return GetImageHeight(image);
}

int GetImageBitCount(const RasterImage* image) { return header(image) ? header(image)->biBitCount : 0; }

int GetResolutionX(const RasterImage* image)
{
    return header(image) ? DpiFromPelsPerMeter(header(image)->biXPelsPerMeter) : 0;
}
int GetResolutionY(const RasterImage* image)
{
    return header(image) ? DpiFromPelsPerMeter(header(image)->biYPelsPerMeter) : 0;
}

void SetResolutionX(RasterImage* image, int dpi)
{
    SetPelsPerMeterX(image, std::clamp(dpi, 0, kMaxResolution) * kPelsPerDpi);
}
void SetResolutionY(RasterImage* image, int dpi)
{
    SetPelsPerMeterY(image, std::clamp(dpi, 0, kMaxResolution) * kPelsPerDpi);
}

void SetPelsPerMeterX(RasterImage* image, LONG pelsPerMeter)
{
    if (header(image))
        GetImageDib(image)->biXPelsPerMeter = pelsPerMeter;
}

void SetPelsPerMeterY(RasterImage* image, LONG pelsPerMeter)
{
    if (header(image))
        GetImageDib(image)->biYPelsPerMeter = pelsPerMeter;
}

// Carries the origin and angle, in radians, over to a turned and shifted image. With a quarter
// turn and no shift, origin (10, 0) becomes (0, -10). The source origin is read before anything is
// written, so both arguments may be the same image.
void TransformPlacement(const RasterImage* source, RasterImage* target, double shiftX, double shiftY,
                        double angle)
{
    if (!source || !target)
        return;
    const double c = std::cos(angle), s = std::sin(angle);
    const double x = source->originX, y = source->originY;
    target->angle = source->angle + angle;
    target->originX = c * x + s * y + shiftX;
    target->originY = c * y - s * x + shiftY;
    target->user = source->user;
}

// Builds a new image from separate header, palette and pixel buffers, or returns null. Only
// bottom-up pictures are taken, as a height below 1 is refused. The given palette is not copied:
// just its first two colours are compared, and the image keeps the palette CreateImage made.
RasterImage* CreateImageFromDib(const BITMAPINFOHEADER* h, const RGBQUAD* palette, int paletteEntries,
                                const BYTE* pixels, std::size_t pixelBytes)
{
    if (!h || !pixels || h->biBitCount == 0 || h->biBitCount > 32)
        return nullptr;
    int type;
    switch (h->biBitCount) {
    case 1: type = kPixelBilevel; break;
    case 4: type = kPixelGrey4; break;
    case 8: type = kPixelPalette8; break;
    case 16: type = kPixelWord16; break;
    case 24: type = kPixelRgb24; break;
    case 32: type = kPixelRgb32; break;
    default: return nullptr;
    }
    if (h->biWidth < 1 || h->biHeight < 1 || h->biWidth > kMaxImageSide || h->biHeight > kMaxImageSide)
        return nullptr;
    const std::int64_t needed = std::int64_t(ImageStrideFor(h->biBitCount, h->biWidth)) * h->biHeight;
    // The buffer must hold every padded row, or the copy below would read past its end.
    if (needed > std::int64_t(pixelBytes))
        return nullptr;
    RasterImage* image = NewImageRecord();
    if (!image)
        return nullptr;
    if (CreateImage(image, h->biHeight, h->biWidth, type) != kRasterOk) {
        delete image;
        return nullptr;
    }
    SetPelsPerMeterX(image, h->biXPelsPerMeter);
    SetPelsPerMeterY(image, h->biYPelsPerMeter);
    std::memcpy(image->bits, pixels, static_cast<std::size_t>(needed));
    // Bilevel and grey pictures whose palette starts dark come in the other way round.
    const int t = GetPixelType(image);
    if (palette && paletteEntries >= 2 && (t == kPixelBilevel || t == kPixelGrey8) &&
        brightness(palette[0]) < brightness(palette[1]))
        Invert(image);
    return image;
}

// Reads a packed bitmap, where header, colours and pixels follow one another in one block, into an
// existing record. Unlike CreateImageFromDib it refuses 16-bit pictures and rounds the resolution
// to whole dpi.
int ImageFromGlobalDib(const void* block, std::size_t size, RasterImage* image)
{
    if (!block || !image || size < sizeof(BITMAPINFOHEADER))
        return kRasterFailed;
    const BYTE* bytes = static_cast<const BYTE*>(block);
    BITMAPINFOHEADER h;
    // The header is copied out because the block may not be aligned for direct access.
    std::memcpy(&h, bytes, sizeof h);
    int type;
    switch (h.biBitCount) {
    case 1: type = kPixelBilevel; break;
    case 4: type = kPixelGrey4; break;
    case 8: type = kPixelPalette8; break;
    case 24: type = kPixelRgb24; break;
    case 32: type = kPixelRgb32; break;
    default: return kRasterFailed;
    }
    // Deep pictures may still carry a colour table; it is counted so that the pixel start comes
    // out right.
    const std::uint64_t colours =
        h.biClrUsed ? h.biClrUsed : (h.biBitCount == 24 || h.biBitCount == 32 ? 0 : 1u << h.biBitCount);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size || colours > 256 ||
        h.biWidth < 1 || h.biHeight < 1 || h.biWidth > kMaxImageSide || h.biHeight > kMaxImageSide)
        return kRasterFailed;
    // Longer header variants are allowed for by using biSize. A bilevel picture with a 40-byte
    // header and two colours has its pixels at 40 + 8 = 48. The sums are 64-bit, so a large size
    // cannot wrap past the check against `size`.
    const std::uint64_t pixelStart = std::uint64_t(h.biSize) + 4 * colours;
    const std::uint64_t pixelBytes = std::uint64_t(ImageStrideFor(h.biBitCount, h.biWidth)) * std::uint64_t(h.biHeight);
    if (pixelStart + pixelBytes > size)
        return kRasterFailed;
    const int result = CreateImage(image, h.biHeight, h.biWidth, type);
    if (result != kRasterOk)
        return result;
    SetResolutionX(image, DpiFromPelsPerMeter(h.biXPelsPerMeter));
    SetResolutionY(image, DpiFromPelsPerMeter(h.biYPelsPerMeter));
    std::memcpy(image->bits, bytes + pixelStart, std::size_t(pixelBytes));
    const auto* palette = reinterpret_cast<const RGBQUAD*>(bytes + h.biSize);
    // A 4-bit picture is kept as it came: the library cannot invert its type.
    if (type == kPixelBilevel && colours >= 2 && brightness(palette[0]) < brightness(palette[1]))
        Invert(image);
    return kRasterOk;
}

RasterImage* NewImageFromGlobalDib(const void* block, std::size_t size)
{
    RasterImage* image = NewImageRecord();
    if (image && ImageFromGlobalDib(block, size, image) != kRasterOk) {
        DeleteImage(image);
        return nullptr;
    }
    return image;
}

RasterImageSet* NewImageSet() { return new (std::nothrow) RasterImageSet{}; }

// The returned record still belongs to the set and must not be deleted by the caller.
RasterImage* GetSetPage(const RasterImageSet* set, int index)
{
    if (!set || index < 0 || index >= set->count)
        return nullptr;
    return set->pages[index];
}

// Changes the room for page pointers without touching the pages, and refuses to go below the pages
// held.
int ReserveSetPages(RasterImageSet* set, int capacity)
{
    if (!set || capacity < set->count)
        return kRasterFailed;
    void* grown = capacity <= kMaxSetPages ? std::realloc(set->pages, sizeof(RasterImage*) * std::size_t(capacity))
                                           : nullptr;
    // A capacity over the limit takes the same path as a failed allocation. In both cases the old
    // array and capacity stay valid, because they are replaced only after success.
    if (!grown && capacity > 0) {
        RasterReport("AddImage", kReportError, "Out of memory");
        return kRasterFailed;
    }
    set->pages = static_cast<RasterImage**>(grown);
    set->capacity = capacity;
    return kRasterOk;
}

// Appends a new record made from the given one, growing the array by 128 places when it is full.
// DeleteImageSet frees the pixels through that new record, so where both records point to one
// block, the caller must not free it after success. On failure the set holds no new page and the
// caller keeps the image.
int AddImage(RasterImageSet* set, const RasterImage* image)
{
    if (!set || !image)
        return kRasterFailed;
    if (set->count == set->capacity && ReserveSetPages(set, set->count + 128) != kRasterOk)
        return kRasterFailed;
    RasterImage* page = new (std::nothrow) RasterImage(*image);
    if (!page) {
        RasterReport("PutInShell", kReportError, "Out of memory");
        return kRasterFailed;
    }
    set->pages[set->count++] = page;
    return kRasterOk;
}

void DeleteImageSet(RasterImageSet* set)
{
    if (!set)
        return;
    for (int i = 0; i < set->count; ++i)
        DeleteImage(set->pages[i]);
    std::free(set->pages);
    delete set;
}
