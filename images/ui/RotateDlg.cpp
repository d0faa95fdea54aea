/*
 * Exchanges the angle and the clip-or-expand choice with the controls.
 */
#include "images/ui/RotateDlg.h"

void CRotateDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1152, m_angle);
    DDX_Radio(pDX, 1056, m_mode);
}
