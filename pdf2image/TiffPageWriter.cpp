/*
 * Writes a multi-page grey TIFF through libtiff on a descriptor it opens itself. The calls run
 * Create, then BeginPage, WriteRow once for each row and EndPage for each page, then Finish. A
 * libtiff failure in a page step sets m_failed, which blocks the later steps and turns Finish into
 * Abandon. The stored path marks a file that is still unfinished and has to be removed.
 */
#include "pdf2image/TiffPageWriter.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

namespace pdf2image {
namespace {

// libtiff's messages about our own file stay quiet: the result code says what failed, and the program's
// process-wide handlers are left alone.
int quiet(TIFF*, void*, const char*, const char*, va_list)
{
    // Nonzero tells libtiff that the message is dealt with, so it does not go on to the global
    // handler.
    return 1;
}

} // namespace

TiffPageWriter::~TiffPageWriter()
{
    Abandon();
}

bool TiffPageWriter::Create(const std::string& path, bool& exists)
{
    exists = false;
    if (m_tif || m_fd >= 0 || path.empty())
        return false;
    // libtiff reads earlier directories back to link each new page.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        exists = errno == EEXIST;
        return false;
    }
    // Kept only once this call has made the file: when the name was taken, Abandon has no path and
    // leaves the existing file alone.
    m_path = path;
    m_failed = false;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options) {
        TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
        m_tif = TIFFFdOpenExt(m_fd, path.c_str(), "w", options);
        TIFFOpenOptionsFree(options);
    }
    // Also reached when the options could not be allocated; Abandon then closes the bare
    // descriptor and removes the new file.
    if (!m_tif) {
        Abandon();
        return false;
    }
    return true;
}

bool TiffPageWriter::BeginPage(std::uint32_t width, std::uint32_t height, int xDpi, int yDpi, int compression,
                               int index, int count)
{
    if (!m_tif || m_failed)
        return false;
    m_row = 0;
    m_height = height;
    // The strip size comes last because libtiff works it out from the width, sample layout and
    // compression set before it.
    bool ok =
        TIFFSetField(m_tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE) &&
        TIFFSetField(m_tif, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(m_tif, TIFFTAG_IMAGELENGTH, height) &&
        TIFFSetField(m_tif, TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(m_tif, TIFFTAG_SAMPLESPERPIXEL, 1) &&
        TIFFSetField(m_tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) &&
        TIFFSetField(m_tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
        TIFFSetField(m_tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
        TIFFSetField(m_tif, TIFFTAG_COMPRESSION, compression) &&
        TIFFSetField(m_tif, TIFFTAG_XRESOLUTION, float(xDpi)) &&
        TIFFSetField(m_tif, TIFFTAG_YRESOLUTION, float(yDpi)) &&
        TIFFSetField(m_tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
        TIFFSetField(m_tif, TIFFTAG_PAGENUMBER, index, count) &&
        TIFFSetField(m_tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(m_tif, 0));
    m_failed = !ok;
    return ok;
}

bool TiffPageWriter::WriteRow(const std::uint8_t* row)
{
    if (!m_tif || m_failed || m_row >= m_height)
        return false;
    // libtiff takes a non-const buffer but does not change it for these codecs.
    if (TIFFWriteScanline(m_tif, const_cast<std::uint8_t*>(row), m_row, 0) != 1) {
        m_failed = true;
        return false;
    }
    ++m_row;
    return true;
}

bool TiffPageWriter::EndPage()
{
    // A page short of rows fails the whole file: with height 100, ending after 99 rows sets
    // m_failed.
    if (!m_tif || m_failed || m_row != m_height || !TIFFWriteDirectory(m_tif)) {
        m_failed = true;
        return false;
    }
    return true;
}

bool TiffPageWriter::Finish()
{
    // The flush must come before fsync, which can only sync what libtiff has already written to
    // the descriptor.
    if (!m_tif || m_failed || !TIFFFlush(m_tif) || ::fsync(m_fd) != 0) {
        Abandon();
        return false;
    }
    // TIFFClose closes the descriptor and reports nothing; the data is on the disk already.
    TIFFClose(m_tif);
    m_tif = nullptr;
    m_fd = -1;
    m_path.clear();
    return true;
}

void TiffPageWriter::Abandon()
{
    // One branch or the other closes the descriptor, not both. After Finish all three members are
    // reset, so the destructor's call does nothing.
    if (m_tif)
        TIFFClose(m_tif); // closes m_fd too
    else if (m_fd >= 0)
        ::close(m_fd);
    if (!m_path.empty())
        ::unlink(m_path.c_str());
    m_tif = nullptr;
    m_fd = -1;
    m_path.clear();
}

} // namespace pdf2image
