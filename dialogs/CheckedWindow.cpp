/*
 * Builds a modeless dialog from a template, puts a self-drawn bitmap control in the place of a
 * placeholder, and grows the window to fit the picture. Cancelling only stores the check box in
 * m_check and hides the window, so it can be shown again with its state kept.
 */
#include "dialogs/CheckedWindow.h"

#include "platform/docview/WinApp.h"

#include <QWidget>

CCheckedWindow::~CCheckedWindow()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL CCheckedWindow::Create(UINT titleId, UINT checkTextId, UINT bitmapId, BOOL show)
{
    CString title, checkText;
    title.LoadString(titleId);
    checkText.LoadString(checkTextId);
    if (!CDialog::Create(IDD, AfxGetMainWnd()))
        return FALSE;
    SetWindowText(title);
    if (CWnd* check = GetDlgItem(kCheckBox))
        check->SetWindowText(checkText);
    // The keypad draws itself, so it takes the place of the template's static.
    CRect place;
    // The placeholder goes before the new control is made, because that control takes over its id.
    if (CWnd* placeholder = GetDlgItem(kBitmapControl)) {
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
        placeholder->DestroyWindow();
    }
    m_bitmap.LoadBitmap(bitmapId);
    if (!m_bitmap.Create(place, this, kBitmapControl))
        return FALSE;
    layOut();
    UpdateData(FALSE);
    if (show)
        ShowWindow(SW_SHOW);
    return TRUE;
}

void CCheckedWindow::layOut()
{
    const CSize size = m_bitmap.GetBitmapSize();
    // Without a picture the window keeps its template size.
    if (size.cx <= 0 || size.cy <= 0)
        return;
    CRect place;
    m_bitmap.GetWindowRect(&place);
    ScreenToClient(&place);
    // The growth is negative for a smaller picture. A control from 10 to 110 with a picture 150
    // wide gives dx = 10 + 150 - 110 = 50.
    const int dx = place.left + size.cx - place.right;
    const int dy = place.top + size.cy - place.bottom;
    m_bitmap.MoveWindow(place.left, place.top, size.cx, size.cy);
    auto moveBy = [this](UINT id, int x, int y, int grow) {
        CWnd* control = GetDlgItem(int(id));
        if (!control)
            return;
        CRect r;
        control->GetWindowRect(&r);
        ScreenToClient(&r);
        control->MoveWindow(r.left + x, r.top + y, r.Width() + grow, r.Height());
    };
    moveBy(IDCANCEL, dx, dy, 0);
    moveBy(kCheckBox, 0, dy, dx);
    // A dialog keeps the fixed size of its template; it takes the grown size the same way.
    CRect client;
    GetClientRect(&client);
    if (QWidget* w = widget())
        w->setFixedSize(client.Width() + dx, client.Height() + dy);
}

void CCheckedWindow::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, kCheckBox, m_check);
}

void CCheckedWindow::OnCancel()
{
    // The base OnCancel is not called, so the check box must be read here for GetCheck to see its
    // last state.
    UpdateData(TRUE);
    ShowWindow(SW_HIDE);
}
