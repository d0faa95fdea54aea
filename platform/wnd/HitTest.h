#pragma once
// WM_NCHITTEST: where on a window a point lies. The platform asks a top-level window hosted by a Qt widget
// (a dialog) when the left button goes down on a part of it that no control takes; the answer HTCAPTION
// moves the window with the mouse (CaptionDrag).

#include "platform/core/Types.h"

class CWnd;

#ifndef WM_NCHITTEST
#define WM_NCHITTEST 0x0084
#endif
// Hit-test answers (HTCLIENT is a cursor message's code too).
#define HTNOWHERE 0
#define HTCAPTION 2

namespace vl {
// The default answer (lParam the screen point): HTCLIENT inside the window, else HTNOWHERE.
LRESULT defaultHitTest(const CWnd* wnd, LPARAM lParam);
} // namespace vl
