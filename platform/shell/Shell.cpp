/*
 * Finds per-user and shared folders and opens files, programs and addresses for callers of the
 * Win32 shell functions, mostly through Qt. Folder paths are copied out only when the buffer holds
 * them whole. GetTempPath takes its folder from vl::tempFolder on each call, and ShellExecute
 * gives addresses to a process-wide hook if one is set, otherwise to the desktop.
 */
#include "platform/shell/Shell.h"

#include "platform/core/Log.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vl {
namespace {

BOOL copyOut(const QString& path, LPTSTR buffer, size_t size)
{
    // QByteArray keeps a zero byte after its data, so copying size + 1 bytes brings the terminator
    // along. A 10-byte path therefore needs a buffer of 11.
    const QByteArray bytes = path.toUtf8();
    if (!buffer || static_cast<size_t>(bytes.size()) + 1 > size)
        return FALSE;
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return TRUE;
}

HINSTANCE result(std::uintptr_t code)
{
    return reinterpret_cast<HINSTANCE>(code);
}

} // namespace

CString tempFolder()
{
    const std::string base = QDir::tempPath().toStdString();
    // The user id keeps users apart under a shared base: with base /tmp and id 1000 the folder is
    // /tmp/velmora-1000.
    const std::string folder = base + "/velmora-" + std::to_string(::getuid());
    // EEXIST is the usual outcome once the folder has been made; the lstat below decides whether
    // it can be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        VL_LOG_WARNING("temporary folder %s cannot be made", folder.c_str());
    struct stat info
    {
    };
    // Only a real folder of ours: a link planted at the name (or another user's folder) would carry
    // our files wherever it points.
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()) {
        ::chmod(folder.c_str(), 0700);
        return CString(folder + "/");
    }
    // The replacement folder is remembered per base path, so later calls in this process get the
    // same one. The lock covers both the map and the creation, so two threads cannot each make a
    // folder.
    static std::mutex guard;
    static std::map<std::string, std::string> fresh;
    const std::lock_guard lock(guard);
    std::string& made = fresh[base];
    if (made.empty()) {
        std::string pattern = folder + "-XXXXXX";
        // mkdtemp writes the chosen name over the X characters in place. If it fails, the entry
        // stays empty, this call returns the base folder and the next call tries again.
        if (::mkdtemp(pattern.data()))
            made = pattern;
        VL_LOG_WARNING("%s is not a folder of this user; temporary files go to %s", folder.c_str(),
                       made.empty() ? base.c_str() : made.c_str());
    }
    return CString((made.empty() ? base : made) + "/");
}

CString userDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = base + "/Velmora";
    QDir().mkpath(folder);
    return folder.toStdString();
}

} // namespace vl

DWORD GetTempPath(DWORD nBufferLength, LPTSTR lpBuffer)
{
    const CString folder = vl::tempFolder();
    const auto length = static_cast<DWORD>(folder.GetLength());
    // The length leaves out the terminator, so a buffer of exactly that length is still too small:
    // a 20-byte path with a 20-byte buffer returns 21 and copies nothing.
    if (!lpBuffer || nBufferLength <= length)
        return length + 1;
    std::memcpy(lpBuffer, folder.c_str(), length + 1u);
    return length;
}

BOOL SHGetSpecialFolderPath(HWND, LPTSTR lpszPath, int csidl, BOOL fCreate)
{
    QString path;
    switch (csidl) {
    case CSIDL_PERSONAL:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case CSIDL_COMMON_APPDATA: {
        const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        // Qt lists the user's own writable folder first, so a shared folder can be expected only
        // when there is more than one entry.
        path = all.size() > 1 ? all.last() : QString("/usr/share");
        break;
    }
    default:
        return FALSE;
    }
    if (path.isEmpty())
        return FALSE;
    if (fCreate && !QDir().mkpath(path))
        return FALSE;
    return vl::copyOut(path, lpszPath, MAX_PATH);
}

namespace {
// Created on first use, so it can be set during static initialisation. It has no lock: do not set
// it while another thread may be in ShellExecute.
std::function<bool(const CString&)>& openUrlHook()
{
    static std::function<bool(const CString&)> hook;
    return hook;
}
} // namespace

void vl::setOpenUrlHook(std::function<bool(const CString& address)> hook)
{
    openUrlHook() = std::move(hook);
}

HINSTANCE ShellExecute(HWND, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR lpParameters, LPCTSTR lpDirectory,
                       INT)
{
    if (!lpFile || !*lpFile)
        return vl::result(SE_ERR_FNF);
    if (lpOperation && *lpOperation && std::strcmp(lpOperation, "open") != 0) {
        VL_LOG_WARNING("shell verb %s is not supported", lpOperation);
        return vl::result(SE_ERR_NOASSOC);
    }
    const QString file = QString::fromUtf8(lpFile);
    if (file.contains("://") || file.startsWith("mailto:")) {
        const bool opened = openUrlHook() ? openUrlHook()(CString(lpFile)) : QDesktopServices::openUrl(QUrl(file));
        // 33 is the smallest result that callers do not take for an error.
        return opened ? vl::result(33) : vl::result(SE_ERR_NOASSOC);
    }
    const QString dir = lpDirectory && *lpDirectory ? QString::fromUtf8(lpDirectory) : QString();
    // A relative name is joined to the given directory, so "tools/run" with "/opt" becomes
    // "/opt/tools/run". Without a directory it is resolved against the process's current one.
    QFileInfo info(QDir::isAbsolutePath(file) || dir.isEmpty() ? file : dir + "/" + file);
    if (!info.exists())
        return vl::result(SE_ERR_FNF);
    // Folders usually carry the execute permission too, so isFile keeps them out of this branch
    // and they open in the desktop's handler.
    if (info.isFile() && info.isExecutable()) {
        const QStringList args =
            lpParameters ? QProcess::splitCommand(QString::fromUtf8(lpParameters)) : QStringList();
        // Without a directory the program starts in the folder that holds it, not in the caller's
        // current one.
        return QProcess::startDetached(info.absoluteFilePath(), args,
                                       dir.isEmpty() ? info.absolutePath() : dir)
                   ? vl::result(33)
                   : vl::result(SE_ERR_ACCESSDENIED);
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()))
               ? vl::result(33)
               : vl::result(SE_ERR_NOASSOC);
}
