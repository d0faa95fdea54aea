#pragma once
// Files dropped onto a window that accepts them arrive as WM_DROPFILES with an HDROP that the handler
// queries and then releases with DragFinish.

#include "platform/core/Geometry.h"
#include "platform/msg/Messages.h"

#include <string>
#include <vector>

// With iFile 0xFFFFFFFF: the number of files. Otherwise the length of that file's path; the path is copied
// (at most cch - 1 bytes, terminated) when lpszFile is not null.
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPTSTR lpszFile, UINT cch);
// The drop point in the client coordinates of the window.
BOOL DragQueryPoint(HDROP hDrop, LPPOINT lppt);
void DragFinish(HDROP hDrop);
void DragAcceptFiles(HWND hWnd, BOOL fAccept);

namespace vl {
HDROP makeDrop(std::vector<std::string> files, POINT point);
} // namespace vl
