/*
 * Reads bitmap and TIFF files into image records and writes such records back. The general loaders
 * look at the first two bytes: a bitmap is read whole and decoded from memory as a single page,
 * anything else goes to libtiff through TiffReader, which steps from directory to directory.
 * Loading a set is all or nothing, as one page that cannot be read or converted discards it. TIFF
 * saves share writeTiffPages, which fills a temporary file and commits it at the end. AddImage
 * passes a page's pixels to the set, so the giving record has to let go of them.
 */
#include "images/ImageFiles.h"

#include "images/BmpFile.h"
#include "images/ImageOps.h"
#include "images/RasterReport.h"
#include "platform/core/ReplacingFile.h"
#include "images/TiffFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

namespace {

// Atomic, so that it can be installed on one thread while pages load on another.
std::atomic<ThresholdPicker> g_thresholdPicker{nullptr};

// A bitmap file is read whole; nothing larger than the largest image can be one.
constexpr long kMaxBmpFileBytes = long(kMaxImagePixelBytes) + (1 << 20);

struct SetDeleter {
    void operator()(RasterImageSet* set) const { DeleteImageSet(set); }
};
using SetPtr = std::unique_ptr<RasterImageSet, SetDeleter>;

struct ImageDeleter {
    void operator()(RasterImage* image) const { DeleteImage(image); }
};
using ImagePtr = std::unique_ptr<RasterImage, ImageDeleter>;

// Reads the start of a file to tell a bitmap from anything else; the whole file when it is one.
bool readBmpBytes(const char* fileName, std::vector<BYTE>& bytes, bool& isBmp)
{
    // False means the file could not be opened or read; true with isBmp false means a readable
    // file of another kind, for which bytes is left untouched.
    isBmp = false;
    std::FILE* f = fileName ? std::fopen(fileName, "rb") : nullptr;
    if (!f)
        return false;
    BYTE magic[2] = {0, 0};
    const std::size_t got = std::fread(magic, 1, 2, f);
    isBmp = LooksLikeBmp(magic, got);
    bool ok = true;
    if (isBmp) {
        ok = std::fseek(f, 0, SEEK_END) == 0;
        const long size = ok ? std::ftell(f) : -1;
        // The size is checked before the buffer grows, so an oversized file or a failed ftell (-1)
        // allocates nothing.
        ok = size > 0 && size <= kMaxBmpFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
        if (ok) {
            bytes.resize(std::size_t(size));
            ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
        }
    }
    std::fclose(f);
    return ok;
}

// Bilevel pages are kept, grey, colour and 16-bit pages thresholded automatically (or as the user picks).
bool convertToBilevel(RasterImage* page, bool thresholdDialog)
{
    const int type = GetPixelType(page);
    if (type == kPixelBilevel)
        return true;
    if (type != kPixelGrey8) {
        RasterImage grey;
        if (GreyFromColour(&grey, page) != kRasterOk)
            return false;
        TakeOverImage(page, grey);
    }
    int threshold = ComputeAutoThreshold(page);
    // Read once, so that the test and the call use the same pointer even if SetThresholdPicker
    // runs in between.
    ThresholdPicker picker = g_thresholdPicker;
    if (thresholdDialog && picker)
        threshold = picker(page, threshold);
    return BinarizeImage(page, threshold) == kRasterOk;
}

RasterImage* loadBmp(const std::vector<BYTE>& bytes, bool convert, DWORD* format)
{
    ImagePtr image(ReadBmpImage(bytes.data(), bytes.size(), format));
    if (!image)
        return nullptr;
    // A bitmap page is binarised automatically, never through the dialog; only grey ones can be.
    if (convert && GetPixelType(image.get()) != kPixelBilevel &&
        (GetPixelType(image.get()) != kPixelGrey8 || !convertToBilevel(image.get(), false)))
        return nullptr;
    return image.release();
}

// Owns the open TIFF file for one load and closes it on destruction, so a copy would close it
// twice. The current directory is shared state: readPage decodes whichever page is current, and a
// successful checkedPageCount ends back at the first.
class TiffReader
{
public:
    explicit TiffReader(const char* fileName)
    {
        InstallTiffReportHandlers();
        m_handle.tif = fileName ? TIFFOpen(fileName, "r") : nullptr;
    }
    ~TiffReader()
    {
        if (m_handle.tif)
            TIFFClose(m_handle.tif);
    }
    TiffReader(const TiffReader&) = delete;
    TiffReader& operator=(const TiffReader&) = delete;

    bool isOpen() const { return m_handle.tif; }
    TiffFileHandle* handle() { return &m_handle; }
    DWORD compression()
    {
        std::uint16_t c = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(m_handle.tif, TIFFTAG_COMPRESSION, &c);
        return c;
    }
    // Checks every directory without decoding; the number of pages, or -1 when one is refused.
    int checkedPageCount()
    {
        int count = 0;
        do {
            // The limit is tested before counting, so a file of exactly kMaxSetPages pages passes
            // and one page more gives -1.
            if (CheckTiffPage(&m_handle) != kRasterOk || count == kMaxSetPages)
                return -1;
            ++count;
        } while (NextTIFFImage(&m_handle) == 1);
        return TIFFSetDirectory(m_handle.tif, 0) ? count : -1;
    }
    RasterImage* readPage(bool convert, bool thresholdDialog)
    {
        ImagePtr page(NewImageRecord());
        if (!page || LoadTiff(&m_handle, page.get()) != kRasterOk ||
            (convert && !convertToBilevel(page.get(), thresholdDialog)))
            return nullptr;
        return page.release();
    }

private:
    TiffFileHandle m_handle;
};

RasterImageSet* loadTiffSet(const char* fileName, bool convert, bool thresholdDialog, DWORD* format)
{
    TiffReader reader(fileName);
    if (!reader.isOpen())
        return nullptr;
    if (format)
        *format = reader.compression();
    SetPtr set(NewImageSet());
    if (!set)
        return nullptr;
    do {
        ImagePtr page(reader.readPage(convert, thresholdDialog));
        // Until AddImage succeeds the page still owns its pixels, so an early return frees page
        // and set through their own owners.
        if (!page || set->count == kMaxSetPages || AddImage(set.get(), page.get()) != kRasterOk)
            return nullptr;
        page->dib = nullptr; // the set's page owns the pixels now
    } while (NextTIFFImage(reader.handle()) == 1);
    return set.release();
}

RasterImageSet* loadFile(const char* fileName, bool convert, bool thresholdDialog, DWORD* format)
{
    std::vector<BYTE> bytes;
    bool isBmp = false;
    if (!readBmpBytes(fileName, bytes, isBmp))
        return nullptr;
    if (!isBmp)
        return loadTiffSet(fileName, convert, thresholdDialog, format);
    ImagePtr image(loadBmp(bytes, convert, format));
    SetPtr set(image ? NewImageSet() : nullptr);
    if (!set || AddImage(set.get(), image.get()) != kRasterOk)
        return nullptr;
    image->dib = nullptr;
    return set.release();
}

// -1 marks a code without a TIFF compression, bitmap codes included, so SaveImageSet handles
// kFormatBmp before asking here.
int tiffCompression(DWORD format)
{
    switch (format) {
    case kFormatTiffNone:
    case kFormatTiffNoneAlt: return COMPRESSION_NONE;
    case kFormatTiffGroup4:
    case kFormatTiffGroup4Alt: return COMPRESSION_CCITTFAX4;
    case kFormatTiffLzw:
    case kFormatTiffLzwAlt: return COMPRESSION_LZW;
    case kFormatTiffPackBits:
    case kFormatTiffPackBitsAlt: return COMPRESSION_PACKBITS;
    default: return -1;
    }
}

// Writes every page or nothing: the old file is replaced only when all pages were written.
int writeTiffPages(const char* fileName, const RasterImage* const* pages, int count, int compression,
                   int openFailure)
{
    InstallTiffReportHandlers();
    if (!fileName)
        return openFailure;
    vl::ReplacingFile file(fileName);
    TiffFileHandle handle;
    handle.mode = 1;
    // libtiff writes to the temporary file's descriptor, so the old file keeps its content
    // meanwhile. openFailure is each caller's own code for a missing name or a file that does not
    // open.
    handle.tif = file.fd() >= 0 ? TIFFFdOpen(file.fd(), file.temporaryPath().c_str(), "w") : nullptr;
    if (!handle.tif)
        return openFailure;
    // TIFFClose will close the descriptor, so file must give it up or it would be closed twice.
    // Until the open succeeds it still belongs to file.
    file.releaseFd();
    int result = kRasterOk;
    std::vector<BYTE> row;
    for (int p = 0; p < count && result == kRasterOk; ++p) {
        const RasterImage* page = pages[p];
        result = CompressTIFF(page, &handle, compression);
        if (result != kRasterOk)
            break;
        // The encoder may scribble on the row it is given; it gets a copy.
        row.resize(std::size_t(page->stride));
        const int height = GetImageHeight(page);
        for (int y = 0; y < height && result == kRasterOk; ++y) {
            std::copy_n(GetImageRow(page, y), row.size(), row.begin());
            if (TIFFWriteScanline(handle.tif, row.data(), std::uint32_t(y), 0) < 0)
                result = kRasterFailed;
        }
        // Ends this page's directory; the next CompressTIFF then describes a new one.
        if (result == kRasterOk && !TIFFWriteDirectory(handle.tif))
            result = kRasterFailed;
    }
    // TIFFClose returns nothing, so a failed late write would go unseen; flushing first brings it
    // out. The close comes before commit so that the new file is complete when it replaces the old
    // one.
    if (result == kRasterOk && !TIFFFlush(handle.tif))
        result = kRasterFailed;
    TIFFClose(handle.tif);
    if (result == kRasterOk && !file.commit())
        result = kRasterFailed;
    return result;
}

} // namespace

void SetThresholdPicker(ThresholdPicker picker) { g_thresholdPicker = picker; }

RasterImageSet* LoadImageFile(const char* fileName, bool thresholdDialog, DWORD* format)
{
    return loadFile(fileName, true, thresholdDialog, format);
}

RasterImageSet* LoadImageFileAsIs(const char* fileName, DWORD* format) { return loadFile(fileName, false, false, format); }

RasterImageSet* LoadTiffPages(const char* fileName, bool thresholdDialog)
{
    return loadTiffSet(fileName, true, thresholdDialog, nullptr);
}

namespace {

RasterImage* loadPage(const char* fileName, int page, bool convert, bool thresholdDialog, DWORD* format)
{
    std::vector<BYTE> bytes;
    bool isBmp = false;
    if (page < 1 || !readBmpBytes(fileName, bytes, isBmp))
        return nullptr;
    if (isBmp)
        return page == 1 ? loadBmp(bytes, convert, format) : nullptr;
    TiffReader reader(fileName);
    if (!reader.isOpen())
        return nullptr;
    if (format)
        *format = reader.compression();
    // Checking all directories refuses a file with a bad page even when the wanted one is
    // readable. The count is then -1, which a page from 1 on always exceeds, so one test covers
    // both cases. Directories count from 0: page 3 is directory 2.
    const int count = reader.checkedPageCount();
    if (page > count || !TIFFSetDirectory(reader.handle()->tif, tdir_t(page - 1)))
        return nullptr;
    return reader.readPage(convert, thresholdDialog);
}

} // namespace

RasterImage* LoadImageFilePage(const char* fileName, int page, bool thresholdDialog, DWORD* format)
{
    return loadPage(fileName, page, true, thresholdDialog, format);
}

RasterImage* LoadImageFilePageAsIs(const char* fileName, int page, DWORD* format)
{
    return loadPage(fileName, page, false, false, format);
}

int GetImageFilePageCount(const char* fileName, int* count)
{
    if (!count)
        return -1;
    *count = 0;
    std::vector<BYTE> bytes;
    bool isBmp = false;
    if (!readBmpBytes(fileName, bytes, isBmp))
        return -1;
    if (isBmp) {
        DWORD format = 0;
        // A bitmap is loaded and converted to be counted, so one that cannot become bilevel gives
        // -1. The format code tells a compressed one apart from other failures.
        ImagePtr image(loadBmp(bytes, true, &format));
        if (!image)
            return format == kFormatBmpCompressed ? kImageFileCompressedBmp : -1;
        *count = 1;
        return 0;
    }
    // Every page's layout is checked, but none is decoded.
    TiffReader reader(fileName);
    const int pages = reader.isOpen() ? reader.checkedPageCount() : -1;
    if (pages < 0)
        return -1;
    *count = pages;
    return 0;
}

int SaveImageSet(const char* fileName, const RasterImageSet* set, DWORD format)
{
    // A bitmap file takes only the set's first page. The format is judged before the set, so an
    // unknown code gives kRasterUnsupported even for an empty set.
    if (format == kFormatBmp)
        return WriteBmpFile(fileName, GetSetPage(set, 0));
    const int compression = tiffCompression(format);
    if (compression < 0)
        return kRasterUnsupported;
    if (!set || set->count < 1)
        return kRasterFailed;
    return writeTiffPages(fileName, set->pages, set->count, compression, kRasterFailed);
}

int SaveImagesAsFile(const char* fileName, RasterImage* const* images, int count, DWORD format)
{
    if (!fileName || !images)
        return kRasterUnsupported;
    SetPtr set(NewImageSet());
    if (!set)
        return kRasterFailed;
    // The set frees the pixels it holds, so it gets copies and the caller keeps its images. When
    // AddImage fails the copy still owns its pixels and they must be freed here.
    for (int i = 0; i < count; ++i) {
        RasterImage copy;
        if (CopyImage(&copy, images[i]) != kRasterOk)
            return kRasterFailed;
        if (AddImage(set.get(), &copy) != kRasterOk) {
            FreeImagePixels(&copy);
            return kRasterFailed;
        }
    }
    return SaveImageSet(fileName, set.get(), format);
}

int SaveImage(const char* fileName, const RasterImage* image, DWORD format)
{
    if (!GetImageDib(image))
        return kRasterFailed;
    const int compression = format == kFormatTiffNoneAlt ? COMPRESSION_NONE : COMPRESSION_CCITTFAX4;
    // The address of the image pointer serves as a page array of one, so no copy is needed; -5
    // reports an output that cannot be opened.
    return writeTiffPages(fileName, &image, 1, compression, -5);
}

int AppendImageToTiff(const char* fileName, const RasterImage* image, DWORD format)
{
    if (!GetImageDib(image))
        return kRasterFailed;
    std::vector<BYTE> bytes;
    bool isBmp = false;
    SetPtr set;
    // The old pages are all decoded and the whole file is written again with the new page last, so
    // the requested compression is passed for the old pages too. A bitmap, or a file that is
    // missing or unreadable as TIFF, leaves the set empty, and the single page takes its place.
    if (readBmpBytes(fileName, bytes, isBmp) && !isBmp)
        set.reset(loadTiffSet(fileName, false, false, nullptr));
    if (!set)
        return SaveImage(fileName, image, format);
    RasterImage copy;
    if (CopyImage(&copy, image) != kRasterOk)
        return kRasterFailed;
    if (AddImage(set.get(), &copy) != kRasterOk) {
        FreeImagePixels(&copy);
        return kRasterFailed;
    }
    return SaveImageSet(fileName, set.get(), format);
}
