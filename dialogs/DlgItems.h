#pragma once
// Enabling and showing a dialog's controls by id; an id the dialog lacks is passed over.

#include "platform/wnd/Wnd.h"

#include <initializer_list>

namespace vl {

inline void EnableDlgItems(CWnd& dialog, std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        if (CWnd* control = dialog.GetDlgItem(id))
            control->EnableWindow(on);
}

inline void ShowDlgItems(CWnd& dialog, std::initializer_list<int> ids, bool visible)
{
    for (int id : ids)
        if (CWnd* control = dialog.GetDlgItem(id))
            control->ShowWindow(visible ? SW_SHOW : SW_HIDE);
}

} // namespace vl
