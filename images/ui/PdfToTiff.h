#pragma once
// Opening PDF files: the PDF page renderer (pdf2image, a library beside the program) writes the pages
// into a multi-page TIFF file, which then opens like any scanned file.

#include "platform/core/String.h"

#include <string>

// True when the TIFF file is there to be opened: converted now, or kept from before at the user's word.
// A TIFF file already there is replaced only once a new conversion has succeeded.
bool ConvertPdfToTiff(const CString& pdfName, const CString& tiffName);
// True when the renderer's file in the program folder can be opened for reading.
bool IsPdfLibraryPresent();
// True when the file opens for reading (it is closed again).
bool FileCanBeOpened(const CString& fileName);

namespace vl {
// Whether the file's extension (after its last '.') is "pdf" in any letter case.
bool hasPdfExtension(const CString& path);
// The TIFF file a PDF file converts into: the same path with "tif" after its last '.'.
CString tiffNameForPdf(const CString& pdfName);
// The folder the renderer is loaded from: the program folder unless a test names another (empty: back
// to the program folder).
void setPdfLibraryFolder(const CString& folder);
CString pdfLibraryPath();
// The Debian package that holds the library a loader's complaint names as missing, or empty.
CString debianPackageForLoaderError(const std::string& reason);
} // namespace vl
