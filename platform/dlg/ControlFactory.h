#pragma once
// Making the controls of a dialog template: the standard classes by name ("button", "edit", "static",
// "listbox", "combobox", "msctls_trackbar32", "msctls_updown32", "msctls_progress32", "scrollbar",
// "SysTabControl32", "SysListView32") and window classes registered by the program, which become self-drawn
// windows.

#include "platform/res/Resources.h"

class CWnd;

namespace vl {

// A new control of the template's class, owned by its parent (deleted when destroyed); null on failure.
CWnd* createTemplateControl(const DialogControlTemplate& control, const CRect& pixels, CWnd* parent);
// Creates `object` (of the program's class) as the template's control.
BOOL createControlAs(CWnd* object, const DialogControlTemplate& control, const CRect& pixels, CWnd* parent);

} // namespace vl
