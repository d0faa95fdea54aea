/*
 * Reuses the standard OK and Cancel buttons for a question whose text and captions the caller
 * supplies: they are copied in the constructor and put on the controls at start-up.
 */
#include "dialogs/recognition/RecognitionWarningDlg.h"

CRecognitionWarningDlg::CRecognitionWarningDlg(const CString& text, const CString& first,
                                               const CString& second, CWnd* pParent)
    : CDialog(IDD, pParent), m_text(text), m_first(first), m_second(second)
{
}

BOOL CRecognitionWarningDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_TEXT, m_text);
    SetDlgItemText(IDOK, m_first);
    SetDlgItemText(IDCANCEL, m_second);
    return TRUE;
}

void CRecognitionWarningDlg::OnOK()
{
    EndDialog(1);
}

void CRecognitionWarningDlg::OnCancel()
{
    EndDialog(2);
}
