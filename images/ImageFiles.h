#pragma once
// Page image files: BMP (one page) and TIFF (one or many pages), read into raster records and written
// from them. Saves replace the old file only once the new one is complete.

#include "images/RasterImage.h"

// Format codes: what the savers take and the loaders report.
enum ImageFileFormat : DWORD {
    kFormatTiffNone = 1,
    kFormatTiffNoneAlt = 40,
    kFormatTiffGroup4 = 4,
    kFormatTiffGroup4Alt = 0x40028,
    kFormatTiffLzw = 5,
    kFormatTiffLzwAlt = 0x80028,
    kFormatTiffPackBits = 32773,
    kFormatTiffPackBitsAlt = 0x10028,
    kFormatBmp = 1024,
    kFormatBmpCompressed = 1025,
};

// GetImageFilePageCount's answer for a compressed bitmap, which the program cannot read.
constexpr int kImageFileCompressedBmp = -2040;

// The threshold dialog, installed by the user interface: given a grey page and the automatic threshold,
// returns the threshold to use. Without one the automatic threshold is taken.
using ThresholdPicker = int (*)(const RasterImage* grey, int suggested);
void SetThresholdPicker(ThresholdPicker picker);

// Every page converted to bilevel, ink as set bits; none when any page cannot be read or converted.
RasterImageSet* LoadImageFile(const char* fileName, bool thresholdDialog, DWORD* format);
// Every page in its own pixel type.
RasterImageSet* LoadImageFileAsIs(const char* fileName, DWORD* format);
RasterImageSet* LoadTiffPages(const char* fileName, bool thresholdDialog);
// Page `page` (from 1) converted to bilevel, decoding no other page; none for a page out of range or a
// file that LoadImageFile would refuse.
RasterImage* LoadImageFilePage(const char* fileName, int page, bool thresholdDialog, DWORD* format);
// The same page in its own pixel type.
RasterImage* LoadImageFilePageAsIs(const char* fileName, int page, DWORD* format);
// 0 and the page count; -1 for no out-pointer or an unreadable file; -2040 for a compressed bitmap.
int GetImageFilePageCount(const char* fileName, int* count);

int SaveImageSet(const char* fileName, const RasterImageSet* set, DWORD format);
int SaveImagesAsFile(const char* fileName, RasterImage* const* images, int count, DWORD format);
// One TIFF page: format 40 uncompressed, any other Group 4 (grey pages LZW).
int SaveImage(const char* fileName, const RasterImage* image, DWORD format);
// Adds a page after the pages of a readable TIFF file, keeping those in their own pixel types; without
// such a file the page is saved alone (SaveImage).
int AppendImageToTiff(const char* fileName, const RasterImage* image, DWORD format);
