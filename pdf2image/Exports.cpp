// The renderer's two exports. Every page is measured before any is rendered, so a document the
// program could not read back is refused before work is spent on it; pages are rendered in bands so a
// large page never needs more than a band's memory besides its row.

#include "pdf2image/Pdf2Image.h"
#include "pdf2image/TiffPageWriter.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace pdf2image {
namespace {

// Grey bytes rendered at once; a band is at least one row.
constexpr std::int64_t kBandBytes = std::int64_t(32) << 20;

// Atomic, so calls from several threads each get a consistent previous value. convert doesn't read
// it.
std::atomic<int> g_errorDiffusion{1};

// Swallows poppler's messages, which would otherwise go to the program's error stream.
void quietPoppler(const std::string&, void*) {}

// Page raster in pixels; measurePage raises each side to at least 1.
struct PageSize
{
    int width = 0;
    int height = 0;
};

// The raster size the renderer gives the page at these resolutions (it rounds to the nearest pixel).
int measurePage(const poppler::page& page, int xDpi, int yDpi, PageSize& size)
{
    const poppler::rectf box = page.page_rect(poppler::crop_box);
    // The absolute value keeps the size positive whichever corner of the box comes first.
    double widthPoints = std::fabs(box.width());
    double heightPoints = std::fabs(box.height());
    const auto orientation = page.orientation();
    // The box is that of the unturned page; landscape and seascape are quarter turns, so the sides
    // change places.
    if (orientation == poppler::page::landscape || orientation == poppler::page::seascape)
        std::swap(widthPoints, heightPoints);
    // A point is 1/72 inch: 595 points at 300 dpi give 2479.17, rounded to 2479 pixels.
    const double width = std::floor(widthPoints * xDpi / 72.0 + 0.5);
    const double height = std::floor(heightPoints * yDpi / 72.0 + 0.5);
    // Must precede the limits and the casts: a NaN compares false with any limit, and converting
    // it to int is undefined.
    if (!std::isfinite(width) || !std::isfinite(height))
        return kPdf2ImageUnreadable;
    if (width > double(kPdf2ImageMaxSide) || height > double(kPdf2ImageMaxSide))
        return kPdf2ImageTooLarge;
    size.width = std::max(1, static_cast<int>(width));
    size.height = std::max(1, static_cast<int>(height));
    // Rounds the row up to a multiple of 4: 2479 becomes 2480. The product needs 64 bits, since
    // two sides at the limit give 2^40.
    const std::int64_t stride = (std::int64_t(size.width) + 3) & ~std::int64_t(3);
    if (stride * size.height > kPdf2ImageMaxPixelBytes)
        return kPdf2ImageTooLarge;
    return kPdf2ImageOk;
}

// Runs before any file is touched. Pointers are tested before their first character is read.
// Whether firstPage exists in the document is left to convert.
bool validArguments(const char* pdfFile, const char* tiffFile, int reserved1, int reserved2, int xDpi,
                    int yDpi, int bitsPerPixel, int compression, int quality, int firstPage, int multiPage,
                    int lastPage, int pageLimit)
{
    auto dpiOk = [](int dpi) { return dpi >= 1 && dpi <= 4800; };
    return pdfFile && *pdfFile && tiffFile && *tiffFile && reserved1 == 0 && reserved2 == 0 && dpiOk(xDpi) &&
           dpiOk(yDpi) && bitsPerPixel == 8 &&
           (compression == 1 || compression == 5 || compression == 32773) && quality >= 0 && quality <= 100 &&
           firstPage >= 1 && multiPage == 1 && (lastPage == -1 || lastPage >= firstPage) &&
           (pageLimit == -1 || (pageLimit >= 1 && pageLimit <= kPdf2ImageMaxPages));
}

// Failures return at once with no cleanup here, so removing a partial output rests on
// TiffPageWriter.
int convert(const char* pdfFile, const char* tiffFile, const char* password, int xDpi, int yDpi,
            int compression, int firstPage, int lastPage, int pageLimit)
{
    poppler::set_debug_error_function(quietPoppler, nullptr);
    // The one password is tried as both owner and user password.
    const std::string secret = password ? password : "";
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(pdfFile, secret, secret));
    // Null means the file couldn't be read as a PDF; a missing or wrong password still yields a
    // document, but a locked one.
    if (!doc)
        return kPdf2ImageUnreadable;
    if (doc->is_locked())
        return kPdf2ImageEncrypted;
    // The limit applies to the whole document, not the range: with a limit of 100, a document of
    // 500 pages is refused even for one page.
    const int pages = doc->pages();
    if (pages > (pageLimit == -1 ? kPdf2ImageMaxPages : pageLimit))
        return kPdf2ImageTooLarge;
    // A last page past the end is cut back: 3 to 10 in a document of 4 pages gives 3 to 4, while
    // starting at 5 gives no pages.
    const int last = lastPage == -1 ? pages : std::min(lastPage, pages);
    if (pages < 1 || firstPage > last)
        return kPdf2ImageNoPages;

    // Parallel lists: sizes[p] belongs to chosen[p].
    std::vector<std::unique_ptr<poppler::page>> chosen;
    std::vector<PageSize> sizes;
    for (int i = firstPage; i <= last; ++i) {
        // Poppler counts pages from 0, the caller from 1.
        std::unique_ptr<poppler::page> page(doc->create_page(i - 1));
        if (!page)
            return kPdf2ImageUnreadable;
        PageSize size;
        if (const int measured = measurePage(*page, xDpi, yDpi, size); measured != kPdf2ImageOk)
            return measured;
        chosen.push_back(std::move(page));
        sizes.push_back(size);
    }

    // Created after all pages are measured, so a refused document leaves no output file.
    TiffPageWriter writer;
    bool exists = false;
    if (!writer.Create(tiffFile, exists))
        return exists ? kPdf2ImageOutputExists : kPdf2ImageWriteFailed;

    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    const int count = static_cast<int>(chosen.size());
    for (int p = 0; p < count; ++p) {
        const PageSize size = sizes[p];
        if (!writer.BeginPage(std::uint32_t(size.width), std::uint32_t(size.height), xDpi, yDpi, compression,
                              p, count))
            return kPdf2ImageWriteFailed;
        // A page 2479 wide gets bands of 13535 rows, so 3508 rows fit in one; at the widest side,
        // 2^20, a band has 32 rows.
        const int bandRows = static_cast<int>(std::max<std::int64_t>(1, kBandBytes / size.width));
        for (int top = 0; top < size.height; top += bandRows) {
            const int rows = std::min(bandRows, size.height - top);
            // The offsets and sizes are pixels of the whole page raster at this resolution, so
            // consecutive bands join without gap or overlap.
            const poppler::image band = renderer.render_page(chosen[p].get(), xDpi, yDpi, 0, top, size.width,
                                                             rows, poppler::rotate_0);
            // WriteRow gets a bare pointer without a length, so a band of another width or format
            // must be stopped here.
            if (!band.is_valid() || band.format() != poppler::image::format_gray8 ||
                band.width() != size.width || band.height() != rows)
                return kPdf2ImageRenderFailed;
            // Rows may be padded, so steps use bytes_per_row, not the width; the offset is
            // computed in ptrdiff_t to avoid int overflow.
            const char* data = band.const_data();
            for (int r = 0; r < rows; ++r)
                if (!writer.WriteRow(reinterpret_cast<const std::uint8_t*>(data + std::ptrdiff_t(r) *
                                                                                      band.bytes_per_row())))
                    return kPdf2ImageWriteFailed;
        }
        if (!writer.EndPage())
            return kPdf2ImageWriteFailed;
    }
    // Success is reported only once Finish has succeeded too.
    return writer.Finish() ? kPdf2ImageOk : kPdf2ImageWriteFailed;
}

} // namespace
} // namespace pdf2image

// Any nonzero value is stored as 1, so the result is 0 or 1; the first call returns 1.
extern "C" __attribute__((visibility("default"))) int PDFToImageEnableErrorDiffusion(int enable)
{
    return pdf2image::g_errorDiffusion.exchange(enable != 0 ? 1 : 0);
}

// quality, bitsPerPixel and multiPage are checked but not passed on, as they don't alter the
// output.
extern "C" __attribute__((visibility("default"))) int
PDFToImageConverterEx(const char* pdfFile, const char* tiffFile, const char* password, int reserved1,
                      int reserved2, int xDpi, int yDpi, int bitsPerPixel, int compression, int quality,
                      int firstPage, int multiPage, int lastPage, int pageLimit)
{
    if (!pdf2image::validArguments(pdfFile, tiffFile, reserved1, reserved2, xDpi, yDpi, bitsPerPixel,
                                   compression, quality, firstPage, multiPage, lastPage, pageLimit))
        return kPdf2ImageBadArgument;
    // Nothing thrown inside may cross the C boundary.
    try {
        return pdf2image::convert(pdfFile, tiffFile, password, xDpi, yDpi, compression, firstPage, lastPage,
                                  pageLimit);
    } catch (const std::bad_alloc&) {
        return kPdf2ImageInternalError;
    } catch (...) {
        return kPdf2ImageInternalError;
    }
}
