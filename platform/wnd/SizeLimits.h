#pragma once
// The sizes a top-level window may take: the user's drags on its border keep to them, and so does the
// program's own MoveWindow. Sizes hold the frame, as GetWindowRect gives it.

#include "platform/core/Geometry.h"

class CWnd;

// A limit of 0 leaves that side free (no minimum, or no maximum). Child windows are left alone.
void SetWindowSizeLimits(CWnd* wnd, CSize minimum, CSize maximum);
