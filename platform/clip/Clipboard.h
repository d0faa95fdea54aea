#pragma once
// The system clipboard in the Windows shape: open, empty, put or get text and device-independent
// pictures (CF_DIB: an info header, a palette for 8 bits or less, bottom-up rows padded to 4 bytes), close.
// Text is the program's UTF-8 (CF_TEXT) or UTF-16 (CF_UNICODETEXT). Handles passed in become the
// clipboard's; handles handed out stay valid until the clipboard is closed.

#include "platform/clip/GlobalMemory.h"
#include "platform/msg/Messages.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_DIB 8
#define CF_UNICODETEXT 13

BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// Null when the clipboard is not open, the format is not supported or the data is damaged.
HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
HANDLE GetClipboardData(UINT uFormat);
BOOL IsClipboardFormatAvailable(UINT format);
