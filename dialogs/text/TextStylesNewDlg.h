#pragma once
// CTextStylesNewDlg: the "Style name" dialog, one text field read after OK.

#include "platform/dlg/Dialog.h"

class CTextStylesNewDlg : public CDialog
{
public:
    static constexpr UINT IDD = 24812;
    static constexpr int IDC_NAME = 1031;

    explicit CTextStylesNewDlg(CWnd* pParent = nullptr) : CDialog(IDD, pParent) {}

    CString m_name;

protected:
    void OnOK() override
    {
        GetDlgItemText(IDC_NAME, m_name);
        CDialog::OnOK();
    }
};
