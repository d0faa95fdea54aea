#pragma once
// The desktop shell: special folders, the temporary folder and opening files, programs and web pages
// with the desktop's handler.

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <functional>

#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_COMMON_APPDATA 0x0023

// ShellExecute results at or below 32 are errors.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

// The user's temporary folder ($TMPDIR/velmora-<uid>/, created private), with a trailing slash.
// Returns the length, or the size needed when the buffer is too small.
DWORD GetTempPath(DWORD nBufferLength, LPTSTR lpBuffer);
// Documents, the user's application data ($XDG_DATA_HOME) and the shared data folder.
BOOL SHGetSpecialFolderPath(HWND hwnd, LPTSTR lpszPath, int csidl, BOOL fCreate);
// "open" (or no verb): a web address (scheme://, mailto:) or a document goes to the desktop's handler;
// an executable file is started with the parameters in `directory`. Does not wait.
HINSTANCE ShellExecute(HWND hwnd, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR lpParameters,
                       LPCTSTR lpDirectory, INT nShowCmd);

namespace vl {
// While set, ShellExecute hands web addresses to the hook (its answer: opened) instead of the desktop.
void setOpenUrlHook(std::function<bool(const CString& address)> hook);
CString tempFolder();
// The per-user data folder $XDG_DATA_HOME/Velmora (created on first use), without a trailing slash.
CString userDataFolder();
} // namespace vl
