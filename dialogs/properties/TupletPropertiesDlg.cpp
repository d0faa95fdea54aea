/*
 * Exchanges a tuplet's two counts and display choices with the controls, and builds its text from
 * them. SetText takes just the display form from a text; the counts come from the fields.
 */
#include "dialogs/properties/TupletPropertiesDlg.h"

#include "platform/dlg/DataExchange.h"
#include "platform/dlg/SpinButtonCtrl.h"

#include <cstring>
#include <utility>

CTupletPropertiesDlg::CTupletPropertiesDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CTupletPropertiesDlg::SetText(const CString& text)
{
    m_valueNumber = std::strchr(text.c_str(), ':') ? FALSE : TRUE;
}

CString CTupletPropertiesDlg::GetText() const
{
    CString text;
    if (m_valueNumber)
        text.Format("%i", m_actual);
    else
        text.Format("%i:%i", m_actual, m_normal);
    return text;
}

BOOL CTupletPropertiesDlg::OnInitDialog()
{
    // Ranges are set before the base call, whose data exchange fills the fields.
    for (int spin : {IDC_DIVISION_SPIN, IDC_VALUE_SPIN})
        static_cast<CSpinButtonCtrl*>(GetDlgItem(spin))->SetRange32(kSpinMin, kSpinMax);
    CDialog::OnInitDialog();
    GetDlgItem(IDC_SYMBOL)->EnableWindow(FALSE);
    GetDlgItem(IDC_APPLY_SUBSEQUENT)->EnableWindow(FALSE);
    return TRUE;
}

void CTupletPropertiesDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // Small or negative counts are taken (they become 1); what the tuplet cannot hold is refused and the
    // fields keep their values.
    for (auto [id, count] : {std::pair{IDC_DIVISION, &m_actual}, std::pair{IDC_VALUE, &m_normal}}) {
        // Works on a copy: a refused entry leaves the exchange by an exception, before the count
        // is assigned.
        int typed = *count;
        DDX_Text(pDX, id, typed);
        // Checked above the limit alone, so 0 or -5 passes here and becomes 1 at the end, while
        // 70000 is refused.
        if (typed > kMaxCount)
            DDV_MinMaxInt(pDX, typed, kSpinMin, kMaxCount);
        *count = typed;
    }
    DDX_Check(pDX, IDC_VALUE_NUMBER, m_valueNumber);
    DDX_Check(pDX, IDC_SYMBOL, m_hidden);
    DDX_CBIndex(pDX, IDC_APPLY_TO, m_applyTo);
    DDX_CBIndex(pDX, IDC_APPLY_SUBSEQUENT, m_applySubsequent);
    if (!pDX->m_bSaveAndValidate)
        return;
    // A count below 2 is 1.
    if (m_actual < 2)
        m_actual = 1;
    if (m_normal < 2)
        m_normal = 1;
}
