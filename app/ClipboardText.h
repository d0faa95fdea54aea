#pragma once
// Putting plain text on the system clipboard for the main window.

#include "platform/core/String.h"
#include "platform/core/Types.h"

// Replaces the clipboard's contents with the text (CF_TEXT). Returns the clipboard's data handle, null
// when the clipboard cannot be opened or refuses the text.
HANDLE CopyTextToClipboard(const CString& text);
