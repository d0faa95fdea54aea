#pragma once
// The binary interface of the PDF page renderer pdf2image (libpdf2image.so beside the program). The
// program includes this header but never links the library: it loads it by name and binds these exports.
// The renderer writes every page of a PDF file into one multi-page TIFF file.

#include <cstdint>

extern "C" {

// Results of PDFToImageConverterEx: 0 is success; the rest say what failed. Nothing is left at the
// output path after a failure.
enum Pdf2ImageResult : int {
    kPdf2ImageOk = 0,
    kPdf2ImageBadArgument = 1,   // a null name, a resolution, depth, compression or page range refused
    kPdf2ImageUnreadable = 2,    // not a PDF, or damaged beyond reading
    kPdf2ImageEncrypted = 3,     // the document needs a password that was not given or is wrong
    kPdf2ImageNoPages = 4,       // the document has no page in the range asked
    kPdf2ImageTooLarge = 5,      // a page raster or the page count passes what the program can read
    kPdf2ImageRenderFailed = 6,  // a page could not be rendered
    kPdf2ImageWriteFailed = 7,   // the output could not be written completely (a full disk, say)
    kPdf2ImageOutputExists = 8,  // something already has the output's name; it is never opened for writing
    kPdf2ImageInternalError = 9, // anything else (out of memory included)
};

// The limits of the pages written, equal to what the program's TIFF reader accepts.
constexpr std::int64_t kPdf2ImageMaxSide = std::int64_t(1) << 20;
constexpr std::int64_t kPdf2ImageMaxPixelBytes = std::int64_t(512) << 20; // rows padded to 4 bytes
constexpr int kPdf2ImageMaxPages = 1 << 16;

// Error diffusion (dithering) when pages are reduced to fewer grey levels than the renderer draws with.
// 8-bit pages keep every level, so the switch does not change them. Returns the previous setting.
typedef int (*PDFToImageEnableErrorDiffusionProc)(int enable);

// Renders pages `firstPage` to `lastPage` (1-based; -1 means the last page) of `pdfFile` into the new
// multi-page TIFF file `tiffFile`, which must not exist: it is created exclusively, and removed again
// when anything fails.
//   password      user or owner password of an encrypted document, or null
//   reserved1     0
//   reserved2     0
//   xDpi, yDpi    resolution, 1 to 4800 dots per inch; written into the resolution tags
//   bitsPerPixel  8: grey, black 0
//   compression   TIFF compression code: 1 none, 5 LZW, 32773 PackBits
//   quality       0 to 100; lossless codes ignore it
//   firstPage     from 1
//   multiPage     1: one file holds every page (the only form written)
//   lastPage      the last page, or -1
//   pageLimit     the most pages a document may have, or -1 for kPdf2ImageMaxPages; a document with
//                 more is refused
// Returns a Pdf2ImageResult; never throws.
typedef int (*PDFToImageConverterExProc)(const char* pdfFile, const char* tiffFile, const char* password,
                                         int reserved1, int reserved2, int xDpi, int yDpi, int bitsPerPixel,
                                         int compression, int quality, int firstPage, int multiPage,
                                         int lastPage, int pageLimit);

int PDFToImageEnableErrorDiffusion(int enable);
int PDFToImageConverterEx(const char* pdfFile, const char* tiffFile, const char* password, int reserved1,
                          int reserved2, int xDpi, int yDpi, int bitsPerPixel, int compression, int quality,
                          int firstPage, int multiPage, int lastPage, int pageLimit);
}
