#pragma once
// Page pictures as plain records over one packed device-independent bitmap (header, palette, rows
// bottom-up), and the pages of one file as a set. Free functions; 0 means success, -1 failure or no
// memory, -4 an unsupported pixel type or parameter.

#include "platform/core/Dib.h"

#include <cstddef>
#include <cstdint>

// One-bit rows hold pixel x in bit 7 - x % 8 of byte x / 8.
inline bool GetRowBit(const BYTE* row, int x)
{
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}
inline void SetRowBit(BYTE* row, int x)
{
    row[x >> 3] |= BYTE(0x80 >> (x & 7));
}

struct RasterImage
{
    BYTE* dib = nullptr;  // BITMAPINFOHEADER, palette, pixel rows: one allocation owned by the record
    BYTE* bits = nullptr; // first stored byte of the pixel rows (the bottom row)
    std::int32_t stride = 0;
    BYTE* top = nullptr; // row 0, the top of the picture
    std::uint32_t user = 0;
    double originX = 0; // where the source page's origin lies in this image
    double originY = 0;
    double angle = 0; // radians turned from the source page
};

struct RasterImageSet
{
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    RasterImage** pages = nullptr;
};

enum RasterPixelType {
    kPixelBilevel = 0,
    kPixelGrey8 = 1,
    kPixelRgb24 = 2,
    kPixelPalette8 = 3,
    kPixelGrey4 = 4,
    kPixelRgb32 = 6,
    kPixelWord16 = 7,
};

enum RasterResult { kRasterOk = 0, kRasterFailed = -1, kRasterUnsupported = -4 };

// Bounds on what any image may be, so that sizes from files and callers never overflow.
constexpr int kMaxImageSide = 1 << 20;
constexpr std::int64_t kMaxImagePixelBytes = std::int64_t(512) << 20;
constexpr int kMaxSetPages = 1 << 16;
// Dots per inch, far above any scanner, so that resolutions from files never overflow.
constexpr int kMaxResolution = 100000;

int CreateImage(RasterImage* image, int height, int width, int pixelType);
RasterImage* NewImageRecord();
RasterImage* CreateBilevelImage(int height, int width);
void DeleteImage(RasterImage* image);
void FreeImagePixels(RasterImage* image);
int CopyImage(RasterImage* target, const RasterImage* source);

int GetPixelType(const RasterImage* image);
BITMAPINFOHEADER* GetImageDib(const RasterImage* image);
RGBQUAD* GetImagePalette(const RasterImage* image);
int GetImagePaletteSize(const RasterImage* image);
BYTE* GetImageBits(const RasterImage* image);
int GetImageStride(const RasterImage* image);
BYTE* GetImageRow(const RasterImage* image, int y);
int GetImageRowStep(const RasterImage* image);
int GetImageWidth(const RasterImage* image);
int GetImageHeight(const RasterImage* image);
int GetImageSize(const RasterImage* image, int* width, int* height);
int GetImageBitCount(const RasterImage* image);
// True for a one-bit picture (false without pixels).
inline bool IsBilevelImage(const RasterImage* image)
{
    return GetImageDib(image) && GetImageBitCount(image) == 1;
}
// Bytes per stored row for a bit count and width: rows are padded to 4 bytes.
std::int32_t ImageStrideFor(int bitCount, int width);

// Whole dots per inch of a header's pixels per metre: a multiple of 39 is the library's own dpi x 39;
// anything else is taken as true pixels per metre, so that another program's 11811 reads as the 300 dpi
// it means. 0 for none; at most kMaxResolution.
int DpiFromPelsPerMeter(LONG pelsPerMeter);
int GetResolutionX(const RasterImage* image);
int GetResolutionY(const RasterImage* image);
void SetResolutionX(RasterImage* image, int dpi);
void SetResolutionY(RasterImage* image, int dpi);
void SetPelsPerMeterX(RasterImage* image, LONG pelsPerMeter);
void SetPelsPerMeterY(RasterImage* image, LONG pelsPerMeter);

void TransformPlacement(const RasterImage* source, RasterImage* target, double shiftX, double shiftY,
                        double angle);

// A new record from a DIB header, its palette (or none) and its rows; ink arrives as set bits.
// `pixelBytes` bounds the rows read; the header's rows must fit in it.
RasterImage* CreateImageFromDib(const BITMAPINFOHEADER* header, const RGBQUAD* palette, int paletteEntries,
                                const BYTE* pixels, std::size_t pixelBytes);

// A scanner's packed DIB (header, colour table, rows) of `size` bytes into `image`: 0, or -1 for an
// unsupported bit count or a block too short for what its header states. The palette is not kept (an
// 8-bit source becomes grey levels of its indices); 1-bit sources come in with ink as set bits.
int ImageFromGlobalDib(const void* block, std::size_t size, RasterImage* image);
RasterImage* NewImageFromGlobalDib(const void* block, std::size_t size);

RasterImageSet* NewImageSet();
RasterImage* GetSetPage(const RasterImageSet* set, int index);
int ReserveSetPages(RasterImageSet* set, int capacity);
// The new page takes over the record's DIB; the caller keeps (and frees) only its own record.
int AddImage(RasterImageSet* set, const RasterImage* image);
void DeleteImageSet(RasterImageSet* set);
