/*
 * Splits paths at the last slash of either kind and composes folder paths as plain text, falling
 * back step by step where the environment gives no user folder.
 */
#include "host/Paths.h"

#include "platform/dl/Module.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

int lastSeparator(const CString& path)
{
    // ReverseFind gives -1 for a character that is absent, so the larger index is the last
    // separator of either kind, or -1 for none.
    return std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
}

} // namespace

CString ExtractFolder(const CString& path, BOOL withSeparator)
{
    const int at = lastSeparator(path);
    if (at < 0)
        return CString();
    return path.Left(withSeparator ? at + 1 : at);
}

CString ExtractFileName(const CString& path)
{
    // Without a separator the start is -1 + 1 = 0, the whole path; "a/b.txt" has its separator at
    // 1 and gives "b.txt".
    return path.Mid(lastSeparator(path) + 1);
}

CString GetProgramFolderPath(const CString& name)
{
    return CString(vl::programFolder() + "/") + name;
}

CString GetProgramFolder()
{
    return GetProgramFolderPath(CString());
}

CString GetHomeFolder()
{
    const char* home = std::getenv("HOME");
    return CString(home ? home : "");
}

CString GetUserDataPath(const CString& name)
{
    return CString(vl::userDataHome() + "/Velmora/") + name;
}

namespace vl {

std::string userDataHome()
{
    // Relative values are invalid by the XDG rules and are ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // Reached only when HOME is unset or empty.
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
            home = pw->pw_dir;
    }
    if (home && *home)
        return std::string(home) + "/.local/share";
    const char* tmp = std::getenv("TMPDIR");
    // The user id keeps the folders of users who share a temporary directory apart.
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora-" + std::to_string(::getuid());
}

} // namespace vl
