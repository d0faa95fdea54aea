#pragma once
// TIFF pages through libtiff: one directory read into a raster record, or one record set up to be
// written. libtiff's complaints go to the raster report channel.

#include "images/RasterImage.h"

typedef struct tiff TIFF;

struct TiffFileHandle {
    TIFF* tif = nullptr;
    int mode = 0; // 0 reading, 1 writing
};

// Routes libtiff's errors (level 1) and warnings (level 2) to the report channel; done once.
void InstallTiffReportHandlers();

// 0, or -4 for a page the program does not read (bits per sample other than 1 or 8, more than four
// samples, planes stored apart, a size out of bounds); does not decode the pixels.
int CheckTiffPage(TiffFileHandle* handle);
// Reads the current directory; 0, -4 for an unsupported page, -1 for damaged data or no memory.
int LoadTiff(TiffFileHandle* handle, RasterImage* image);
// Sets the tags of one page to be written: bilevel or grey only (0), else -4.
int CompressTIFF(const RasterImage* image, TiffFileHandle* handle, int compression);
// 1 when there is a next directory, 0 at the end, -4 on a handle open for writing.
int NextTIFFImage(TiffFileHandle* handle);
