#pragma once
// CNewEmfDlg: the new-score dialog. It offers the system templates by name and takes the title and
// composer; after OK it holds the new-score settings and the staff layout of the chosen template.

#include "app/SystemTemplateTable.h"
#include "platform/dlg/Dialog.h"

struct CNewScoreSettings
{
    CString title = "Untitled";
    CString composer;
    // The chosen system template; -1 for none.
    int systemTemplate = -1;
};

class CNewEmfDlg : public CDialog
{
public:
    static constexpr UINT IDD = 153;

    explicit CNewEmfDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    CNewScoreSettings m_settings;
    CSystemStaffLayout m_layout;
    CSystemTemplateTable m_table;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
