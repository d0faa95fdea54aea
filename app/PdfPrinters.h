#pragma once
// The printers through which pages are saved as PDF: the three drivers the program knows by name, any
// other printer the user chose, and the built-in PDF printer that stands in when none of the three is
// installed. Names match exactly, case and length included.

#include "platform/core/String.h"

#include <array>
#include <memory>

class CComboBox;
class CDC;

// "CutePDF Writer", "PDF995", "PDFCreator": the drivers 1 to 3 of the save-as-PDF option.
const std::array<const char*, 3>& KnownPdfPrinters();

// Sets the application's three printer flags from the printers installed now.
void DetectPdfPrinters();
// The save-as-PDF driver a fresh preference starts with: the first known printer found, else 4 (the
// printer named by preference 8337, which then names the built-in one).
int DefaultPdfDriver();
// Adds every printer's name to the list, in the system's order, selecting none.
void FillPrinterList(CComboBox& list);
// The printer of the driver of preference 8336; empty when it names no printer that exists now.
CString PdfPrinterName();
// A printer DC for that printer; null without one.
std::unique_ptr<CDC> CreatePdfPrinterDC();
