/*
 * Connects two percentages, each an edit paired with a scroll bar, to the dialog's messages. Both
 * start at 100, and from then on each CScrollNumber keeps its own edit and bar in step; this class
 * only passes the messages on.
 */
#include "dialogs/midi/MidiVelocityDurationDialog.h"

#include "platform/dlg/ControlMessages.h"
#include "platform/wnd/WindowMessageMap.h"

BEGIN_MESSAGE_MAP(CMidiVelocityDurationDialog, CDialog)
ON_WM_HSCROLL()
ON_CONTROL(EN_CHANGE, CMidiVelocityDurationDialog::kVelocityEdit, OnVelocityChange)
ON_CONTROL(EN_CHANGE, CMidiVelocityDurationDialog::kDurationEdit, OnDurationChange)
ON_CONTROL(EN_KILLFOCUS, CMidiVelocityDurationDialog::kVelocityEdit, OnVelocityKillFocus)
ON_CONTROL(EN_KILLFOCUS, CMidiVelocityDurationDialog::kDurationEdit, OnDurationKillFocus)
END_MESSAGE_MAP()

CMidiVelocityDurationDialog::CMidiVelocityDurationDialog(CWnd* pParent) : CDialog(IDD, pParent) {}

BOOL CMidiVelocityDurationDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_velocity.Init(*this, 100);
    m_duration.Init(*this, 100);
    return TRUE;
}

void CMidiVelocityDurationDialog::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // Both bars report through the same WM_HSCROLL, so the sender decides which number moves. A
    // scroll from any other source is ignored.
    if (m_velocity.IsBar(*this, pScrollBar))
        m_velocity.OnScroll(*this, nSBCode, nPos);
    else if (m_duration.IsBar(*this, pScrollBar))
        m_duration.OnScroll(*this, nSBCode, nPos);
}
