#include "app/toolbars/MenuListBox.h"

#include "platform/dlg/ControlMessages.h"

IMPLEMENT_DYNAMIC(CMenuListBox, CListBox)

BEGIN_MESSAGE_MAP(CMenuListBox, CListBox)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

bool CMenuListBox::selectTo(CPoint point)
{
    const int count = GetCount();
    if (count <= 0) {
        m_lastIndex = -1;
        return false;
    }
    if (point.y < 0) {
        SelItemRange(FALSE, 0, count - 1);
        m_lastIndex = -1;
        return true;
    }
    const int height = GetItemHeight(0);
    if (height <= 0)
        return false;
    // Below the last entry still means all of them: never more steps than the list shows.
    int index = GetTopIndex() + point.y / height;
    if (index > count - 1)
        index = count - 1;
    SelItemRange(TRUE, 0, index);
    if (index + 1 <= count - 1)
        SelItemRange(FALSE, index + 1, count - 1);
    m_lastIndex = index;
    return true;
}

void CMenuListBox::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!selectTo(point) || !m_owner)
        return;
    if (m_lastIndex < 0)
        m_owner->SendMessage(WM_MOUSEMOVE, 0, 0);
    else
        m_owner->SendMessage(WM_MOUSEMOVE, nFlags, MAKELPARAM(0xFFFF, m_lastIndex));
}

void CMenuListBox::OnLButtonDown(UINT, CPoint)
{
    // The list's own selection handling must not run: the selection follows the mouse only.
}

void CMenuListBox::OnLButtonUp(UINT, CPoint point)
{
    if (!selectTo(point) || !m_owner)
        return;
    m_owner->SendMessage(WM_COMMAND, MAKEWPARAM(kChosenCommand, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(GetSafeHwnd()));
}
