/*
 * Asks for two counts, limiting them both in the spin buttons and when the fields are read back.
 */
#include "dialogs/commands/AddEmptyPagesDlg.h"

#include "platform/dlg/DataExchange.h"
#include "platform/dlg/SpinButtonCtrl.h"

CAddEmptyPagesDlg::CAddEmptyPagesDlg(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CAddEmptyPagesDlg::OnInitDialog()
{
    // The ranges are in place before the base class fills the fields from the members.
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SYSTEMS_SPIN)))
        spin->SetRange32(1, kMaxSystems);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_MEASURES_SPIN)))
        spin->SetRange32(1, kMaxMeasures);
    return CDialog::OnInitDialog();
}

void CAddEmptyPagesDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SYSTEMS, m_systems);
    // A range check must directly follow its own field's exchange, since a failure returns the
    // focus to the control exchanged last.
    DDV_MinMaxInt(pDX, m_systems, 1, kMaxSystems);
    DDX_Text(pDX, IDC_MEASURES, m_measures);
    DDV_MinMaxInt(pDX, m_measures, 1, kMaxMeasures);
}
