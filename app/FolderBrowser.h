#pragma once
// Asking the user for a folder, for File Open and the recognition dialog.

#include "platform/core/String.h"
#include "platform/core/Types.h"

// Shows the folder chooser over the main window, titled with the string `titleId`, starting at `path`.
// Returns 1 with the chosen folder in `path`, or 2 (path unchanged) when the user cancels.
int BrowseForFolder(UINT titleId, CString& path);
