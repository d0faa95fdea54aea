#pragma once
// The printer list: the system's printers (through Qt) and the built-in PDF printer, which writes
// each document into a PDF file.

#include "platform/core/String.h"

#include <functional>
#include <vector>

class CDC;

namespace vl {

struct DeviceCaps;

constexpr const char* kPdfPrinterName = "Velmora PDF";

// Every printer name, the PDF printer last.
std::vector<CString> enumPrinterNames();
// Tests: while set, enumPrinterNames answers the hook's list instead of the system's.
void setPrinterListHook(std::function<std::vector<CString>()> hook);
// The system's default printer, or the PDF printer when there is none.
CString defaultPrinterName();
// Makes dc a printer DC for the named printer; FALSE for an unknown name (matched exactly).
BOOL createPrinterDC(CDC& dc, const char* printerName);
// The file the PDF printer writes when a document names none: the document's name (made safe as a
// file name) with ".pdf", in the user's documents folder.
CString defaultPdfOutput(const char* docName);

} // namespace vl
