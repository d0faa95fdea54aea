/*
 * Lets the user edit the custom numbers behind a palette tool. EditCustomValues picks the dialog
 * and its slice of the five shared values: index 0 for the rest, 1 and 2 for the time signature, 3
 * and 4 for the rhythmic group. The slice is copied into the dialog and copied back after OK, so
 * cancelling leaves the array untouched.
 */
#include "app/toolbars/PalCustomDialogs.h"

#include "platform/dlg/SpinButtonCtrl.h"

CPalCustomValueDlg::CPalCustomValueDlg(UINT idd, int fields, int firstMax, int secondMax, CWnd* parent)
    : CDialog(idd, parent), m_fields(fields), m_max{firstMax, secondMax}
{
}

BOOL CPalCustomValueDlg::OnInitDialog()
{
    const int edits[2] = {IDC_FIRST, IDC_SECOND}, spins[2] = {IDC_FIRST_SPIN, IDC_SECOND_SPIN};
    for (int i = 0; i < m_fields; ++i)
        if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(spins[i]))) {
            spin->SetBuddy(GetDlgItem(edits[i]));
            // The range comes before the position, because a spin clamps its position to the range
            // it has at that moment.
            spin->SetRange32(1, m_max[i]);
            spin->SetPos32(m_values[i]);
        }
    return CDialog::OnInitDialog();
}

void CPalCustomValueDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FIRST, m_values[0]);
    // Must directly follow the exchange of the same field: a failed check returns the focus to the
    // control exchanged last.
    DDV_MinMaxInt(pDX, m_values[0], 1, m_max[0]);
    if (m_fields > 1) {
        DDX_Text(pDX, IDC_SECOND, m_values[1]);
        DDV_MinMaxInt(pDX, m_values[1], 1, m_max[1]);
    }
}

namespace vl::palette {

namespace {

bool run(CPalCustomValueDlg& dlg, std::array<std::uint16_t, 5>& values, size_t first, int fields)
{
    for (int i = 0; i < fields; ++i)
        dlg.m_values[i] = values[first + static_cast<size_t>(i)];
    if (dlg.DoModal() != IDOK)
        return false;
    // Fits into 16 bits, because OK lets through nothing outside 1 to the field's maximum, at most
    // 127.
    for (int i = 0; i < fields; ++i)
        values[first + static_cast<size_t>(i)] = static_cast<std::uint16_t>(dlg.m_values[i]);
    return true;
}

} // namespace

bool EditCustomValues(int id, std::array<std::uint16_t, 5>& values, CWnd* parent)
{
    switch (id) {
    case 16431: {
        CPalCustomRestDlg dlg(parent);
        return run(dlg, values, 0, 1);
    }
    case 16497: {
        CPalCustomTimeSignatureDlg dlg(parent);
        return run(dlg, values, 1, 2);
    }
    case 16503: {
        CPalCustomRhytmicGroupDlg dlg(parent);
        return run(dlg, values, 3, 2);
    }
    default:
        return false;
    }
}

} // namespace vl::palette
