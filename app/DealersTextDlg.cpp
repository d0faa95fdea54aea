/*
 * Creates the child dialog from its template and, once its controls exist, attaches a link object
 * to each address.
 */
#include "app/DealersTextDlg.h"

#include "app/StartupIds.h"

BOOL CDealersTextDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_DEALERS_TEXT, parent);
}

BOOL CDealersTextDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < kLinks; ++i)
        m_links[static_cast<size_t>(i)].SubclassDlgItem(static_cast<UINT>(LinkId(i)), this);
    return TRUE;
}
