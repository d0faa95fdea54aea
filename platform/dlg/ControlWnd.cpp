/*
 * Attaches a Qt widget to its control object under a parent window and carries the control's
 * notifications out. A command code is first offered to the control's own message map and goes to
 * the parent only if no handler there takes it; WM_NOTIFY records go straight to the parent.
 */
#include "platform/dlg/ControlWnd.h"

#include "platform/dlg/ControlReflect.h"

#include <QWidget>

namespace vl {

namespace {

// Runs the control's own handler of a notification it is about to send (ControlReflect.h); true when the
// handler took it.
bool reflect(CWnd* control, UINT code)
{
    // Walks from the most derived class to its bases. The first matching entry decides, even when
    // it returns FALSE.
    for (const AFX_MSGMAP* map = control->GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e)
            if (e->nMessage == VL_WM_REFLECT_COMMAND && e->nCode == code)
                return e->pfn(control, vl::MsgCall{VL_WM_REFLECT_COMMAND, code, 0, 0, nullptr}) != FALSE;
    return false;
}

} // namespace

BOOL ControlWnd::createControl(QWidget* widget, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Takes over the widget in every case: on refusal it is deleted here, so callers must not
    // touch it after FALSE.
    if (m_hWnd || !pParentWnd || !pParentWnd->widget()) {
        delete widget;
        return FALSE;
    }
    widget->setParent(pParentWnd->widget());
    widget->setGeometry(rect.left, rect.top, std::max<int>(rect.right - rect.left, 0),
                        std::max<int>(rect.bottom - rect.top, 0));
    widget->setFocusPolicy((dwStyle & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    return attachWidget(widget, pParentWnd, nID, dwStyle | WS_CHILD, 0, nullptr, nullptr);
}

void ControlWnd::notifyParent(UINT code)
{
    if (reflect(this, code))
        return;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), code), reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT ControlWnd::sendNotify(NMHDR* header)
{
    header->hwndFrom = m_hWnd;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    if (CWnd* parent = GetParent())
        return parent->SendMessage(WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
    return 0;
}

void ControlWnd::PostNcDestroy()
{
    // Nothing may use the object after this.
    if (m_bAutoDelete)
        delete this;
}

} // namespace vl
