/*
 * Moves plain text to and from the system clipboard as a zero-terminated CF_TEXT block, closing
 * the clipboard on every path that opened it.
 */
#include "app/ClipboardText.h"

#include "platform/clip/Clipboard.h"
#include "platform/docview/WinApp.h"
#include "platform/wnd/Wnd.h"

#include <algorithm>
#include <cstring>
#include <string>

HANDLE CopyTextToClipboard(const CString& text)
{
    CWnd* main = AfxGetMainWnd();
    if (!OpenClipboard(main ? main->GetSafeHwnd() : nullptr))
        return nullptr;
    EmptyClipboard();
    // The extra byte holds the terminating zero that CF_TEXT requires.
    const size_t size = static_cast<size_t>(text.GetLength()) + 1;
    HANDLE handle = nullptr;
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size)) {
        if (void* data = GlobalLock(block)) {
            std::memcpy(data, text.c_str(), size);
            GlobalUnlock(block);
            // A successful call hands the block to the system, so it is freed below only when
            // handle stayed null.
            handle = SetClipboardData(CF_TEXT, block);
        }
        // A refused block stays ours.
        if (!handle)
            GlobalFree(block);
    }
    CloseClipboard();
    return handle;
}

CString GetClipboardText(std::size_t limit)
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return CString();
    if (HGLOBAL block = GetClipboardData(CF_TEXT)) {
        if (const auto* data = static_cast<const char*>(GlobalLock(block))) {
            // The scan stops at the block's end even without a terminating zero.
            text.assign(data, strnlen(data, std::min(GlobalSize(block), limit)));
            GlobalUnlock(block);
        }
    }
    CloseClipboard();
    return CString(text);
}
