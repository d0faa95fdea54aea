#pragma once
// CMCListBox: the item list of the console's combo pop-up. The item under the mouse becomes the
// selection without a notification; a click on an item notifies the parent (LBN_SELCHANGE) even when
// hovering had selected it already.

#include "platform/dlg/ListBox.h"

class CMCListBox : public CListBox
{
    DECLARE_DYNAMIC(CMCListBox)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    UINT GetId() const { return m_id; }

private:
    UINT m_id = 0;
};
