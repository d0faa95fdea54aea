#pragma once
// Message boxes: MB_* buttons, icons and default button in, ID* of the chosen button out. Tests and
// scripted runs answer them through a hook instead of showing a window.

#include "platform/core/StdIds.h"
#include "platform/core/String.h"

#include <functional>

int MessageBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType);
// The caption is the application's name.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));

// The system's alert sound.
BOOL MessageBeep(UINT uType);

namespace vl {
// How many beeps the program has made (tests).
int beepCount();
struct MessageBoxRequest
{
    CString text;
    CString caption;
    UINT type;
};
// While set, message boxes return the hook's answer without showing anything; an empty function
// restores the real boxes.
void setMessageBoxHook(std::function<int(const MessageBoxRequest&)> hook);
} // namespace vl
