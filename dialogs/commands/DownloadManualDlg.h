#pragma once
// CDownloadManualDlg: "Download complete user manual": says where the manual (a PDF file) should be saved
// ("#" in the text stands for the program folder) and, with "OK - download it now", opens its web address
// in the default browser.

#include "platform/dlg/Dialog.h"

class CDownloadManualDlg : public CDialog
{
public:
    static constexpr UINT IDD = 364;
    static constexpr int IDC_TEXT = 1001;

    explicit CDownloadManualDlg(CWnd* parent = nullptr);

    // The text with every "#" replaced by the folder.
    static CString TextFor(const CString& text, const CString& folder);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
