/*
 * Shows the name of the existing TIFF file and exchanges the chosen radio button with m_choice.
 */
#include "images/ui/PdfToTiffFileExistDlg.h"

void CPdfToTiffFileExistDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_CONVERT_AGAIN, m_choice);
}

BOOL CPdfToTiffFileExistDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_FILE_NAME, m_fileName);
    return TRUE;
}
