/*
 * Sends the list's reflected selection and focus notifications to m_editing, and fits the
 * selection field to the parent's font once the window exists.
 */
#include "midiedit/MidiColorParamCombo.h"

#include "platform/dlg/ControlReflect.h"

#include <QFontMetrics>
#include <QWidget>

BEGIN_MESSAGE_MAP(CMidiColorParamCombo, MidiParamList<CColorCombo>)
ON_CONTROL_REFLECT(CBN_SELCHANGE, m_editing.selectionChanged)
ON_CONTROL_REFLECT(CBN_KILLFOCUS, m_editing.focusLost)
END_MESSAGE_MAP()

BOOL CMidiColorParamCombo::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!CColorCombo::Create(dwStyle, rect, pParentWnd, nID))
        return FALSE;
    // Item -1 is the selection field, not a list row.
    if (pParentWnd && pParentWnd->widget())
        SetItemHeight(-1, static_cast<UINT>(QFontMetrics(pParentWnd->widget()->font()).height()));
    return TRUE;
}
