/*
 * Works out which printer saves pages as PDF and opens it. DetectPdfPrinters() stores flags in the
 * application, DefaultPdfDriver() turns them into a driver number, and PdfPrinterName() turns the
 * stored number back into a name for CreatePdfPrinterDC(). Drivers 1 to 3 are table indexes plus
 * one, so reordering the names would change what a stored preference means.
 */
#include "app/PdfPrinters.h"

#include "app/StartupIds.h"
#include "app/Velmora4App.h"
#include "platform/dlg/ComboBox.h"
#include "platform/gdi/DC.h"
#include "platform/print/Printers.h"

#include <algorithm>

const std::array<const char*, 3>& KnownPdfPrinters()
{
    static const std::array<const char*, 3> names = {"CutePDF Writer", "PDF995", "PDFCreator"};
    return names;
}

void DetectPdfPrinters()
{
    CVelmora4App* app = GetVelmoraApp();
    if (!app)
        return;
    // Cleared first, so a printer removed since the last call loses its flag.
    app->m_pdfPrinters = {};
    const std::vector<CString> printers = vl::enumPrinterNames();
    for (size_t i = 0; i < KnownPdfPrinters().size(); ++i)
        if (std::find(printers.begin(), printers.end(), CString(KnownPdfPrinters()[i])) != printers.end())
            app->m_pdfPrinters[i] = 1;
}

// Reads the flags, so DetectPdfPrinters() must have run before. With just "PDF995" installed,
// index 1 is set and the result is 2.
int DefaultPdfDriver()
{
    const CVelmora4App* app = GetVelmoraApp();
    if (app)
        for (size_t i = 0; i < app->m_pdfPrinters.size(); ++i)
            if (app->m_pdfPrinters[i])
                return static_cast<int>(i) + 1;
    return 4;
}

void FillPrinterList(CComboBox& list)
{
    for (const CString& name : vl::enumPrinterNames())
        list.AddString(name);
    // The list offers the printers; choosing one is the user's.
    list.SetCurSel(-1);
}

CString PdfPrinterName()
{
    const IPropertiesOwner* app = IPropertiesOwner::GetProgramSettings();
    if (!app)
        return CString();
    const int driver = app->GetPrefInt(PREF_PDF_DRIVER);
    CString name;
    // Any other driver number leaves the name empty, which gives the empty result below.
    if (driver >= 1 && driver <= 3)
        name = KnownPdfPrinters()[static_cast<size_t>(driver - 1)];
    else if (driver == 4)
        name = app->GetPrefString(PREF_PDF_PRINTER_NAME);
    // A stored name of a printer that has gone gives none: the caller reports it.
    const std::vector<CString> printers = vl::enumPrinterNames();
    if (name.IsEmpty() || std::find(printers.begin(), printers.end(), name) == printers.end())
        return CString();
    return name;
}

std::unique_ptr<CDC> CreatePdfPrinterDC()
{
    const CString name = PdfPrinterName();
    if (name.IsEmpty())
        return nullptr;
    auto dc = std::make_unique<CDC>();
    if (!vl::createPrinterDC(*dc, name))
        return nullptr;
    return dc;
}
