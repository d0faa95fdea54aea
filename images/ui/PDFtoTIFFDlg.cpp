/*
 * Opens the conversion window and, once its controls exist, shows both file names there.
 */
#include "images/ui/PDFtoTIFFDlg.h"

BOOL CPDFtoTIFFDlg::Create(CWnd* pParentWnd)
{
    return CDialog::Create(IDD, pParentWnd);
}

BOOL CPDFtoTIFFDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_PDF_NAME, m_pdfName);
    SetDlgItemText(IDC_TIFF_NAME, m_tiffName);
    return TRUE;
}
