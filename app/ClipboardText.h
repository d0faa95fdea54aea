#pragma once
// Plain text on the system clipboard: put there for the main window, and read back.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <cstddef>

// Replaces the clipboard's contents with the text (CF_TEXT). Returns the clipboard's data handle, null
// when the clipboard cannot be opened or refuses the text.
HANDLE CopyTextToClipboard(const CString& text);

// The clipboard's CF_TEXT up to its terminating zero and at most limit bytes; empty when the clipboard
// cannot be opened or holds no text.
CString GetClipboardText(std::size_t limit);
