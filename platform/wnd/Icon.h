#pragma once
// Icons: the program's icons from the resource tree (icons/<id>.png), and the icon a window shows in its
// title bar. Each loaded handle owns its picture until DestroyIcon; a window keeps its own copy of the
// picture, so a handle may go once it is set.

#include "platform/core/Types.h"
#include "platform/wnd/Cursor.h" // MAKEINTRESOURCE

class QImage;
class QWidget;

// A program icon by number (the program's instance handle and MAKEINTRESOURCE(id)); null without an
// instance, for a name, or when the resource tree has no such picture. Every call gives a new handle.
HICON LoadIcon(HINSTANCE hInstance, LPCTSTR lpIconName);
// FALSE for a handle that is not a live icon.
BOOL DestroyIcon(HICON hIcon);

namespace vl {
// The picture of a live icon; an empty image for any other handle.
QImage iconImage(HICON icon);
// Shows the icon in the title bar of `widget`, a window of its own; a child, a null or a dead handle
// leave it as it is.
void setWindowIcon(QWidget* widget, HICON icon);
} // namespace vl
