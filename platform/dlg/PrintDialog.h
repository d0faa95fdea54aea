#pragma once
// CPrintDialog: the print and print set-up dialogs on Qt's print dialog, choosing among the system's
// printers and the built-in PDF printer (Qt's "print to file" entry). The program then makes its printer
// DC with vl::createPrinterDC(dc, GetDeviceName()) and passes GetPortName() as the job's output file.

#include "platform/core/StdIds.h"
#include "platform/core/String.h"

class CWnd;
class IPrintClient;

#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_USEDEVMODECOPIES 0x00040000
#define PD_HIDEPRINTTOFILE 0x00100000

struct PRINTDLG
{
    DWORD Flags = 0;
    WORD nFromPage = 1;
    WORD nToPage = 1;
    WORD nMinPage = 1;
    WORD nMaxPage = 0xFFFF;
    WORD nCopies = 1;
};

class CPrintDialog
{
public:
    // Set-up only chooses the printer and its copies; the print dialog adds the page range.
    explicit CPrintDialog(BOOL bPrintSetupOnly,
                          DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS |
                                          PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                          CWnd* pParentWnd = nullptr);
    INT_PTR DoModal();
    // The default printer without showing anything.
    BOOL GetDefaults();

    CString GetDeviceName() const { return m_device; }
    // The file the PDF printer writes into when the user named one; empty otherwise.
    CString GetPortName() const { return m_port; }
    int GetCopies() const { return m_pd.nCopies; }
    BOOL PrintAll() const { return !PrintRange() && !PrintSelection(); }
    BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
    BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
    BOOL PrintCollate() const { return (m_pd.Flags & PD_COLLATE) != 0; }
    int GetFromPage() const { return PrintRange() ? m_pd.nFromPage : -1; }
    int GetToPage() const { return PrintRange() ? m_pd.nToPage : -1; }

    PRINTDLG m_pd;

private:
    CWnd* m_pParent;
    CString m_device;
    CString m_port;
};

namespace vl {

// Prints a view's pages (from fromPage to toPage, 0 for the first and the last) on the named printer, or
// into output (the PDF printer's file) when given, as a job named after the document's title. False when
// the printer cannot be made or the job fails.
bool printViewPages(IPrintClient& client, const CString& title, const char* printerName, const char* output,
                    UINT fromPage = 0, UINT toPage = 0);

// File Print: asks for the printer and the pages, then prints them there. False only when the job failed
// (a cancelled dialog prints nothing and is no failure).
bool printViewWithDialog(CWnd* parent, IPrintClient& client, const CString& title);

} // namespace vl
