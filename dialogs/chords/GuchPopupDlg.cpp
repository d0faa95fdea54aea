/*
 * Runs a modal dialog that ends itself: OnInitDialog starts one timer and its first tick closes
 * the window, while ShowReadyPopup waits in DoModal.
 */
#include "dialogs/chords/GuchPopupDlg.h"

#include <algorithm>

namespace {
constexpr UINT_PTR kCloseTimer = 1;
}

BEGIN_MESSAGE_MAP(CGuchPopupDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CGuchPopupDlg::CGuchPopupDlg(UINT milliseconds, CWnd* pParent)
    : CDialog(IDD, pParent), m_milliseconds(std::clamp<UINT>(milliseconds, 100, 5000))
{
}

BOOL CGuchPopupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Nothing else here ends the modal loop, so a failed timer must end it.
    if (!SetTimer(kCloseTimer, m_milliseconds))
        EndDialog(IDOK);
    return FALSE;
}

void CGuchPopupDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kCloseTimer)
        return;
    KillTimer(kCloseTimer);
    EndDialog(IDOK);
}

void ShowReadyPopup(UINT milliseconds, CWnd* pParent)
{
    CGuchPopupDlg popup(milliseconds, pParent);
    popup.DoModal();
}
