/*
 * Moves pages between libtiff and the raster record. Loading first checks the tags of the file's
 * current page, then allocates the picture, decodes it row by row straight into the record, and
 * brings resolution, row order and ink polarity to the record's conventions. For writing, only the
 * tags of a page are set here; its rows are left to the caller. A multi-page file is read by
 * loading a page, advancing to the next directory and loading again.
 */
#include "images/TiffFile.h"

#include "images/ImageOps.h"
#include "images/RasterReport.h"

#include <cmath>
#include <ctime>
#include <mutex>
#include <tiffio.h>
#include <vector>

namespace {

const char kSoftwareLabel[] = "NUVAR";

void reportError(const char* module, const char* fmt, va_list args) { RasterReportV(module, kReportError, fmt, args); }
void reportWarning(const char* module, const char* fmt, va_list args)
{
    RasterReportV(module, kReportWarning, fmt, args);
}

// A resolution from a file as its nearest whole dots per inch (118.11 per centimetre is 299.9994 and means
// 300); nonsense counts as absent.
int wholeDpi(double value)
{
    // Absent resolution tags arrive here as 0 and so become 200. The finite test must come first,
    // since a NaN would pass the comparison and reach the rounding.
    if (!std::isfinite(value) || value < 1)
        return 200;
    // Clamping before the conversion keeps huge values from overflowing the integer.
    return value >= kMaxResolution ? kMaxResolution : int(std::lround(value));
}

// Whether the file is large enough to hold a page of these raw bytes and rows in its compression: the
// picture is allocated before its rows are decoded, so a few bytes claiming a huge page are refused
// first. Fax codes take at least a bit a row; other codes expand a byte at most some thousand times.
bool dataCanHold(TIFF* tif, std::uint64_t rawBytes, std::uint32_t rows)
{
    constexpr std::uint64_t kMostExpansion = 4096;
    // Asking through the handle's own size callback works for whatever source it was opened on.
    // The size is that of the whole file, so in a multi-page file each page is measured against
    // all of it.
    const std::uint64_t fileBytes = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // A bilevel page of 2550 by 3300 has 319 bytes a row, 1052700 in all: uncompressed it needs a
    // file at least that large, fax-coded 413 bytes, and with other codes 258.
    switch (compression) {
    case COMPRESSION_NONE: return fileBytes >= rawBytes;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return fileBytes * 8 >= rows;
    default: return fileBytes * kMostExpansion >= rawBytes;
    }
}

} // namespace

void InstallTiffReportHandlers()
{
    // libtiff's handlers are global to the process, so one installation serves every handle, even
    // when several threads get here first together.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(reportError);
        TIFFSetWarningHandler(reportWarning);
    });
}

// Checks the current directory of a handle open for reading, without decoding anything. It does
// not install the report handlers itself; LoadTiff does that before calling it.
int CheckTiffPage(TiffFileHandle* handle)
{
    if (!handle || !handle->tif || handle->mode != 0)
        return kRasterFailed;
    TIFF* tif = handle->tif;
    std::uint32_t width = 0, height = 0;
    // TIFFGetField leaves its target alone when a tag is absent, so these start at the TIFF
    // defaults. Width and height start at 0, which makes a page without them fail the range test.
    std::uint16_t bitsPerSample = 1, samples = 1, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    // This bound also makes the later casts of width and height to int lossless.
    if (width < 1 || height < 1 || width > std::uint32_t(kMaxImageSide) || height > std::uint32_t(kMaxImageSide))
        return kRasterUnsupported;
    // What passes is one bit with one sample, or eight bits with one to four samples interleaved
    // in a single plane.
    if ((bitsPerSample != 1 && bitsPerSample != 8) || samples < 1 || samples > 4 ||
        (bitsPerSample == 1 && samples != 1) || (samples > 1 && planar != PLANARCONFIG_CONTIG))
        return kRasterUnsupported;
    // The decoder must deliver exactly the row the record holds (no subsampled or tiled layouts).
    if (TIFFIsTiled(tif) ||
        TIFFScanlineSize64(tif) != (std::uint64_t(bitsPerSample) * samples * width + 7) / 8)
        return kRasterUnsupported;
    // The scanline size has just been shown to equal the computed row size, so the product is the
    // true size of the raw page.
    if (!dataCanHold(tif, TIFFScanlineSize64(tif) * height, height))
        return kRasterFailed;
    return kRasterOk;
}

int LoadTiff(TiffFileHandle* handle, RasterImage* image)
{
    InstallTiffReportHandlers();
    // This must precede any use of handle->tif, as it also covers a null handle and one not open
    // for reading.
    const int check = CheckTiffPage(handle);
    if (check != kRasterOk || !image)
        return check != kRasterOk ? check : kRasterFailed;
    TIFF* tif = handle->tif;
    std::uint32_t width = 0, height = 0;
    std::uint16_t photometric = 0, bitsPerSample = 1, samples = 1, orientation = ORIENTATION_TOPLEFT;
    std::uint16_t unit = RESUNIT_INCH;
    float xres = 0, yres = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    // Presence is kept apart from the value because 0 is itself a valid setting, MINISWHITE:
    // without the flag, a grey page lacking the tag would be inverted at the end.
    const bool hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
    double x = xres, y = yres;
    // Without a unit tag the values are taken as dots per inch, the TIFF default.
    if (TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit) == 1) {
        if (unit == RESUNIT_NONE) {
            // Only the aspect ratio is known: assume a page four inches wide.
            const double assumed = double(width / 4);
            if (y > 0)
                x = x * assumed / y;
            // Set last, since scaling x needs the old y. At width 1600 a ratio of 2 to 1 becomes y
            // = 400 and x = 800; with y at 0, x stays as read.
            y = assumed;
        } else if (unit == RESUNIT_CENTIMETER) {
            x *= 2.54;
            y *= 2.54;
        }
    }
    // The check has limited samples to 1 to 4, so the last branch means four. Two 8-bit samples
    // are held as one 16-bit pixel.
    int type = kPixelBilevel;
    if (bitsPerSample == 8)
        type = samples == 1 ? kPixelGrey8 : samples == 2 ? kPixelWord16 : samples == 3 ? kPixelRgb24 : kPixelRgb32;
    const int created = CreateImage(image, int(height), int(width), type);
    if (created != kRasterOk)
        return created;
    SetResolutionX(image, wholeDpi(x));
    SetResolutionY(image, wholeDpi(y));
    // Only a bottom-up row order is corrected below; pages in the remaining orientations are
    // loaded as stored, with a warning.
    if (orientation != ORIENTATION_TOPLEFT && orientation != ORIENTATION_BOTLEFT)
        RasterReport("LoadTiff", kReportWarning, "Orientation non geree: %d", orientation);
    for (std::uint32_t i = 0; i < height; ++i) {
        // In a bottom-up file of 100 rows, the first scanline goes to row 99. The file is still
        // read in ascending order, which compressed data requires.
        const int row = orientation == ORIENTATION_BOTLEFT ? int(height - 1 - i) : int(i);
        BYTE* bits = GetImageRow(image, row);
        // Decoding straight into the row relies on the scanline size matching, as CheckTiffPage
        // made sure.
        if (TIFFReadScanline(tif, bits, i, 0) < 0) {
            // One unreadable row fails the whole page. The pointers are cleared so that the record
            // does not keep referring to freed pixels.
            FreeImagePixels(image);
            image->dib = image->bits = image->top = nullptr;
            return kRasterFailed;
        }
        // The decoder fills only the picture's bytes; the row's padding must not be left undefined.
        for (std::int32_t b = std::int32_t((std::uint64_t(GetImageBitCount(image)) * width + 7) / 8);
             b < image->stride; ++b)
            bits[b] = 0;
    }
    // Ink is a set bit, and grey pages read dark to light from 0.
    if (hasPhotometric && ((type == kPixelBilevel && photometric == PHOTOMETRIC_MINISBLACK) ||
                           (type == kPixelGrey8 && photometric == PHOTOMETRIC_MINISWHITE)))
        Invert(image);
    return kRasterOk;
}

// Prepares the directory of a page on a handle open for writing. The tags have to be in place
// before the caller writes the first row.
int CompressTIFF(const RasterImage* image, TiffFileHandle* handle, int compression)
{
    InstallTiffReportHandlers();
    if (!handle || !handle->tif || handle->mode != 1)
        return kRasterFailed;
    const int type = GetPixelType(image);
    if (type != kPixelBilevel && type != kPixelGrey8) {
        RasterReport("CompressTIFF", kReportError, "Ne gere pas ce type d'image");
        return kRasterUnsupported;
    }
    // Fax coding holds one bit per pixel; grey pages keep their levels with LZW instead.
    if (type == kPixelGrey8 && (compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4))
        compression = COMPRESSION_LZW;
    TIFF* tif = handle->tif;
    const std::uint32_t width = std::uint32_t(GetImageWidth(image)), height = std::uint32_t(GetImageHeight(image));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, std::uint16_t(compression));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, std::uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(1));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(type == kPixelBilevel ? 1 : 8));
    // This matches what LoadTiff treats as native, set bits for ink and grey from dark to light,
    // so a page written this way reads back without inversion.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 std::uint16_t(type == kPixelBilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
    // Puts the whole page into a single strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    char stamp[80];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The TIFF date format is fixed at 19 characters with colons in the date as well; tm_year
    // counts from 1900 and tm_mon from 0.
    std::snprintf(stamp, sizeof stamp, "%04d:%02d:%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    TIFFSetField(tif, TIFFTAG_DATETIME, stamp);
    TIFFSetField(tif, TIFFTAG_SOFTWARE, kSoftwareLabel);
    const int dpiX = GetResolutionX(image), dpiY = GetResolutionY(image);
    // If either value is 0, both tags are left out, and LoadTiff would then fall back to 200. No
    // unit tag is set, so readers take the values as dots per inch.
    if (dpiX && dpiY) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpiX));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpiY));
    }
    return kRasterOk;
}

int NextTIFFImage(TiffFileHandle* handle)
{
    InstallTiffReportHandlers();
    if (!handle || !handle->tif)
        return kRasterFailed;
    if (handle->mode != 0) {
        RasterReport("NextTIFFImage", kReportError, "fichier TIFF pas en lecture");
        return kRasterUnsupported;
    }
    // On success the next page becomes the current one for CheckTiffPage and LoadTiff. A 0 means
    // that there is no further directory or that it could not be read; libtiff does not tell the
    // two apart here.
    return TIFFReadDirectory(handle->tif) ? 1 : 0;
}
