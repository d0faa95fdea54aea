/*
 * Routes the list's reflected selection-change and focus-loss notifications to the shared
 * m_editing, and creates the control as a drop-down list: the caller's type bits are replaced, its
 * other styles kept.
 */
#include "midiedit/MidiParamCombo.h"

#include "platform/dlg/ControlReflect.h"
#include "platform/dlg/ControlStyles.h"

BEGIN_MESSAGE_MAP(CMidiParamCombo, MidiParamList<CComboBox>)
ON_CONTROL_REFLECT(CBN_SELCHANGE, m_editing.selectionChanged)
ON_CONTROL_REFLECT(CBN_KILLFOCUS, m_editing.focusLost)
END_MESSAGE_MAP()

BOOL CMidiParamCombo::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    dwStyle &= ~static_cast<DWORD>(CBS_DROPDOWN | CBS_SIMPLE);
    return CComboBox::Create(dwStyle | CBS_DROPDOWNLIST, rect, pParentWnd, nID);
}
