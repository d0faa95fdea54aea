#pragma once
// Path helpers shared by the shell and the subsystems: splitting paths, the program folder and the
// per-user data folder (page templates, styles, chord library, instrument templates).

#include "platform/core/String.h"
#include "platform/core/Types.h"

#include <string>

// The part of `path` before its last separator ('/' or '\'), followed by that separator when asked; empty
// when there is none (and for a separator at the very start when it is not asked for).
CString ExtractFolder(const CString& path, BOOL withSeparator);
// The part after the last '/' or '\'; the whole path when it has neither.
CString ExtractFileName(const CString& path);
// The program's folder, a separator, then `name`.
CString GetProgramFolderPath(const CString& name);
// The program's own folder, with a separator at its end.
CString GetProgramFolder();
// The user's home folder: $HOME, empty when it is not set.
CString GetHomeFolder();
// The per-user data folder "Velmora/" under the user's data home, then `name`.
CString GetUserDataPath(const CString& name);

namespace vl {
// The user's data home: $XDG_DATA_HOME, else ~/.local/share (from $HOME or the password database),
// else the per-user folder under the temporary directory. No trailing separator.
std::string userDataHome();
} // namespace vl
