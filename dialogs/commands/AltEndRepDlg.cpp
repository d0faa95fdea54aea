/*
 * Converts between a bit mask and eight check boxes in one exchange routine.
 */
#include "dialogs/commands/AltEndRepDlg.h"

#include "platform/dlg/DataExchange.h"

CAltEndRepDlg::CAltEndRepDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CAltEndRepDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // Collected separately and stored only when saving: ticks on endings 1 and 3 give 5.
    std::uint8_t mask = 0;
    for (int n = 0; n < kEndings; ++n) {
        int ticked = (m_mask >> n) & 1;
        DDX_Check(pDX, IDC_ENDING + n, ticked);
        if (ticked)
            mask = static_cast<std::uint8_t>(mask | (1u << n));
    }
    if (pDX->m_bSaveAndValidate)
        m_mask = mask;
}
