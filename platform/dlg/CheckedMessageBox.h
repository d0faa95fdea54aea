#pragma once
// A message box with a check box under its text ("do not ask again"): the chosen button's ID* as
// MessageBox gives it, and whether the user ticked the box. Under the message box hook the hook answers
// the button and the check box hook the tick.

#include "platform/dlg/MessageBox.h"

int MessageBoxWithCheck(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType, LPCTSTR checkText,
                        bool& checked);

namespace vl {
// Whether a hooked box's check box (of the text given) is ticked; unset, it is left clear.
void setCheckBoxHook(std::function<bool(const MessageBoxRequest&, const CString& checkText)> hook);
} // namespace vl
