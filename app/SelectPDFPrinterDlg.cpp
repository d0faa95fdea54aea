/*
 * Fills the combo box with printers once the dialog's controls exist, then lets the data exchange
 * carry the chosen text between the combo and m_printerName.
 */
#include "app/SelectPDFPrinterDlg.h"

#include "app/PdfPrinters.h"
#include "app/StartupIds.h"
#include "platform/dlg/ComboBox.h"

CSelectPDFPrinterDlg::CSelectPDFPrinterDlg(CWnd* parent) : CDialog(IDD_SELECT_PDF_PRINTER, parent)
{
}

BOOL CSelectPDFPrinterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* list = dynamic_cast<CComboBox*>(GetDlgItem(kPrinterList)))
        FillPrinterList(*list);
    return TRUE;
}

void CSelectPDFPrinterDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_CBString(pDX, kPrinterList, m_printerName);
}
