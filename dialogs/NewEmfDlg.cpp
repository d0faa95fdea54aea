#include "dialogs/NewEmfDlg.h"

#include "host/Paths.h"
#include "platform/dlg/ControlMessages.h"

namespace {

constexpr int IDC_TITLE = 1001;
constexpr int IDC_COMPOSER = 1002;
constexpr int IDC_SYSTEM = 1003;

} // namespace

CNewEmfDlg::CNewEmfDlg(CWnd* pParent) : CDialog(IDD, pParent)
{
    // The custom one-staff system unless the table lacks it.
    m_settings.systemTemplate = m_table.GetCount() > 3 ? 3 : m_table.GetCount() - 1;
}

BOOL CNewEmfDlg::OnInitDialog()
{
    for (int i = 0; i < m_table.GetCount(); ++i) {
        // Templates are shown by their file's name.
        CString name = ExtractFileName(m_table.GetTemplate(i).templateFile);
        if (const int dot = name.ReverseFind('.'); dot > 0)
            name = name.Left(dot);
        SendDlgItemMessage(IDC_SYSTEM, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    return CDialog::OnInitDialog();
}

void CNewEmfDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TITLE, m_settings.title);
    DDX_Text(pDX, IDC_COMPOSER, m_settings.composer);
    DDX_CBIndex(pDX, IDC_SYSTEM, m_settings.systemTemplate);
}

void CNewEmfDlg::OnOK()
{
    CDialog::OnOK();
    CopySystemTemplateStaves(m_layout, m_table, m_settings.systemTemplate, 0);
}
