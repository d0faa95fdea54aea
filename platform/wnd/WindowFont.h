#pragma once
// A window's font. A standard control shows its text in the font of its widget (a dialog's controls start
// with the dialog's font); a window that draws itself keeps the font it is given with WM_SETFONT and
// selects it when it draws.

#include "platform/gdi/GdiDefs.h"

class CWnd;

// Gives the window a font: its widget shows text in it, and the window hears WM_SETFONT (wParam the handle,
// lParam the redraw flag). A null handle gives the widget its parent's font again. The caller keeps the
// font as long as the window uses it.
void SetWindowFont(CWnd* wnd, HFONT font, BOOL redraw = TRUE);
// The font the window's widget shows its text in; FALSE for a window without a widget.
BOOL GetWindowLogFont(const CWnd* wnd, LOGFONT* logFont);
