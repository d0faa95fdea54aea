#pragma once
// Window rectangles kept in profile entries (see ProfileEntries.h) and restored within the desktop's
// work area.

#include "platform/core/Geometry.h"
#include "platform/core/Types.h"

class CWnd;

// The desktop area that windows may use: the primary screen without panels and docks.
void GetWorkArea(CRect& rect);
// Moves the window to its stored rectangle, clipped to the work area (converted to the parent's client
// coordinates for a child window). False, and the window left where it is, when nothing is stored or the
// stored rectangle lies wholly outside the work area.
BOOL RestoreWindowRect(UINT profileEntry, CWnd* window);
// Stores the window's rectangle; false (nothing stored) while it is maximised or minimised, so that the
// last normal rectangle survives.
BOOL SaveWindowRect(UINT profileEntry, CWnd* window);
