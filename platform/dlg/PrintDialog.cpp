/*
 * Runs the print and set-up dialogs on a temporary QPrinter and prints a view's pages with the
 * outcome. DoModal loads the printer name, output file and m_pd into the QPrinter, lets Qt's
 * dialog change it, and writes the choices back only when the user accepts. printViewWithDialog
 * first asks the client for its page limits, runs that dialog, then hands the device, file and
 * range to printViewPages, which makes the printer DC and runs the job.
 */
#include "platform/dlg/PrintDialog.h"

#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/QtText.h"
#include "platform/gdi/DC.h"
#include "platform/print/PrintJob.h"
#include "platform/print/Printers.h"

#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd) : m_pParent(pParentWnd)
{
    // DoModal looks only at the flag, so PD_PRINTSETUP given in dwFlags selects set-up just as
    // bPrintSetupOnly does.
    m_pd.Flags = dwFlags | (bPrintSetupOnly ? PD_PRINTSETUP : 0);
}

BOOL CPrintDialog::GetDefaults()
{
    m_device = vl::defaultPrinterName();
    // With no port, DoModal falls back to the default PDF file when the default printer is the PDF
    // printer.
    m_port.Empty();
    return TRUE;
}

INT_PTR CPrintDialog::DoModal()
{
    if (m_device.IsEmpty())
        GetDefaults();
    const bool setup = (m_pd.Flags & PD_PRINTSETUP) != 0;
    QPrinter printer;
    const QString presetFile = vl::toQt(vl::defaultPdfOutput("").c_str());
    if (m_device == vl::kPdfPrinterName) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_port.IsEmpty() ? presetFile : vl::toQt(m_port.c_str()));
    } else {
        printer.setPrinterName(vl::toQt(m_device.c_str()));
    }
    printer.setCopyCount(std::max<int>(m_pd.nCopies, 1));
    printer.setCollateCopies((m_pd.Flags & PD_COLLATE) != 0);
    const int minPage = std::max<int>(m_pd.nMinPage, 1);
    const int maxPage = std::max<int>(m_pd.nMaxPage, minPage);
    if (!setup) {
        // Both ends are forced into the page limits and into order: with pages 1 to 10, a request
        // for 12 to 3 becomes 10 to 10.
        const int from = std::clamp<int>(m_pd.nFromPage, minPage, maxPage);
        printer.setFromTo(from, std::clamp<int>(m_pd.nToPage, from, maxPage));
    }
    printer.setPrintRange((m_pd.Flags & PD_PAGENUMS) && !setup    ? QPrinter::PageRange
                          : (m_pd.Flags & PD_SELECTION) && !setup ? QPrinter::Selection
                                                                  : QPrinter::AllPages);

    QPrintDialog dialog(&printer, vl::commonDialogOwner(m_pParent));
    dialog.setMinMax(minPage, maxPage); // before the options: a page range turns its choice on
    // The PDF printer is one of the program's printers, so printing to a file is always offered.
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintToFile |
                                                       QAbstractPrintDialog::PrintShowPageSize |
                                                       QAbstractPrintDialog::PrintCollateCopies;
    if (!setup && !(m_pd.Flags & PD_NOPAGENUMS))
        options |= QAbstractPrintDialog::PrintPageRange;
    if (!setup && !(m_pd.Flags & PD_NOSELECTION))
        options |= QAbstractPrintDialog::PrintSelection;
    dialog.setOptions(options);
    if (!vl::runCommonDialog(dialog))
        return IDCANCEL;

    if (printer.outputFormat() == QPrinter::PdfFormat) {
        m_device = vl::kPdfPrinterName;
        const QString file = printer.outputFileName();
        // A file left at the preset counts as not named, so the port stays empty.
        m_port = file == presetFile ? CString() : vl::fromQt(file);
    } else {
        m_device =
            printer.printerName().isEmpty() ? vl::defaultPrinterName() : vl::fromQt(printer.printerName());
        m_port.Empty();
    }
    m_pd.nCopies = static_cast<WORD>(std::clamp(printer.copyCount(), 1, 0xFFFF));
    // Old choices are cleared before the new ones are set, so a set-up run also drops an earlier
    // page range or selection.
    m_pd.Flags &= ~(PD_PAGENUMS | PD_SELECTION | PD_COLLATE);
    if (printer.collateCopies())
        m_pd.Flags |= PD_COLLATE;
    if (!setup && printer.printRange() == QPrinter::PageRange) {
        m_pd.Flags |= PD_PAGENUMS;
        // Qt keeps whatever was typed; the range is kept within the document's pages and in order.
        const int from = std::clamp(printer.fromPage(), minPage, maxPage);
        // The lower bound is from, not minPage: 8 to 3 typed for 10 pages becomes 8 to 8.
        const int to = std::clamp(printer.toPage(), from, maxPage);
        m_pd.nFromPage = static_cast<WORD>(from);
        m_pd.nToPage = static_cast<WORD>(to);
    } else if (!setup && printer.printRange() == QPrinter::Selection) {
        m_pd.Flags |= PD_SELECTION;
    }
    return IDOK;
}

namespace vl {

bool printViewPages(IPrintClient& client, const CString& title, const char* printerName, const char* output,
                    UINT fromPage, UINT toPage)
{
    CDC printer;
    if (!createPrinterDC(printer, printerName))
        return false;
    CPrintInfo info;
    info.m_nFromPage = fromPage;
    info.m_nToPage = toPage;
    return runPrintJob(client, printer, info, title, output) != FALSE;
}

bool printViewWithDialog(CWnd* parent, IPrintClient& client, const CString& title)
{
    CPrintDialog dialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION, parent);
    // The dialog offers the document's own pages.
    CPrintInfo pages;
    // Set before the call, so the client prepares as for a preview.
    pages.m_bPreview = TRUE;
    if (client.OnPreparePrinting(&pages) && pages.GetMaxPage() != CPrintInfo::kUnknownMaxPage) {
        dialog.m_pd.nMinPage = static_cast<WORD>(pages.GetMinPage());
        // Keeps a long document from wrapping in the WORD: 70000 pages become 65534, where the
        // bare cast would give 4464.
        dialog.m_pd.nMaxPage = static_cast<WORD>(std::min<UINT>(pages.GetMaxPage(), 0xFFFE));
        dialog.m_pd.nFromPage = dialog.m_pd.nMinPage;
        dialog.m_pd.nToPage = dialog.m_pd.nMaxPage;
    }
    if (dialog.DoModal() != IDOK)
        return true;
    const CString port = dialog.GetPortName();
    // Without a page range GetFromPage gives -1, which would turn into a huge UINT; 0 asks for the
    // first and last page instead.
    const UINT from = dialog.PrintRange() ? static_cast<UINT>(dialog.GetFromPage()) : 0;
    const UINT to = dialog.PrintRange() ? static_cast<UINT>(dialog.GetToPage()) : 0;
    return printViewPages(client, title, dialog.GetDeviceName(), port.IsEmpty() ? nullptr : port.c_str(),
                          from, to);
}

} // namespace vl
