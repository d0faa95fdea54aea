#include "app/ClipboardText.h"

#include "platform/clip/Clipboard.h"
#include "platform/docview/WinApp.h"
#include "platform/wnd/Wnd.h"

#include <cstring>

HANDLE CopyTextToClipboard(const CString& text)
{
    CWnd* main = AfxGetMainWnd();
    if (!OpenClipboard(main ? main->GetSafeHwnd() : nullptr))
        return nullptr;
    EmptyClipboard();
    const size_t size = static_cast<size_t>(text.GetLength()) + 1;
    HANDLE handle = nullptr;
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size)) {
        if (void* data = GlobalLock(block)) {
            std::memcpy(data, text.c_str(), size);
            GlobalUnlock(block);
            handle = SetClipboardData(CF_TEXT, block);
        }
        // A refused block stays ours.
        if (!handle)
            GlobalFree(block);
    }
    CloseClipboard();
    return handle;
}
