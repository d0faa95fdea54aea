#pragma once
// Cursors: the standard shapes by their IDC_ numbers, the program's cursors from
// resources/cursors/<id>.png (hot spots in resources/cursors/hotspots.tsv: "id<TAB>x<TAB>y"), and
// cursors made from pictures. Handles stay valid for the whole run.

#include "platform/core/Types.h"

class QCursor;
class QImage;

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#endif

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

// A standard cursor (null instance, IDC_*) or a program cursor by number; null when unknown.
HCURSOR LoadCursor(HINSTANCE hInstance, LPCTSTR lpCursorName);
// Sets the cursor of the window under the mouse (or of the capture); returns the previous one.
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();

namespace vl {
// A program cursor (resources/cursors/<id>.png); null and one log line when missing.
HCURSOR loadCursorResource(UINT id);
HCURSOR cursorFromImage(const QImage& image, int hotX, int hotY);
const QCursor* qtCursor(HCURSOR cursor);
} // namespace vl
