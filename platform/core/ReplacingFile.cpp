#include "platform/core/ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vl {

namespace {

constexpr char kSuffix[] = ".tmp-XXXXXX";
constexpr std::size_t kSuffixLength = sizeof kSuffix - 1;
constexpr std::size_t kRandomLength = 6;

// name is base followed by the suffix with its six random characters.
bool isTemporaryOf(const char* name, const std::string& base)
{
    const std::size_t length = std::strlen(name);
    if (length != base.size() + kSuffixLength || base.compare(0, base.size(), name, base.size()) != 0 ||
        std::strncmp(name + base.size(), kSuffix, kSuffixLength - kRandomLength) != 0)
        return false;
    for (const char* c = name + length - kRandomLength; *c; ++c)
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z')))
            return false;
    return true;
}

} // namespace

ReplacingFile::ReplacingFile(std::string path) : m_path(std::move(path))
{
    removeStale(m_path);
    std::vector<char> name(m_path.begin(), m_path.end());
    name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix);
    m_fd = mkstemp(name.data());
    if (m_fd < 0)
        return;
    m_temporary = name.data();
    // Nobody else knows the new name yet, so the lock is granted at once; it ends with the process.
    m_lock = fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (m_lock >= 0)
        flock(m_lock, LOCK_EX | LOCK_NB);
    // The new file gets the old one's permissions, or the usual ones for a new file (mkstemp makes it
    // private).
    struct stat old;
    if (stat(m_path.c_str(), &old) == 0) {
        fchmod(m_fd, old.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(m_fd, 0666 & ~mask);
    }
}

ReplacingFile::~ReplacingFile()
{
    if (m_fd >= 0)
        close(m_fd);
    if (!m_committed && !m_temporary.empty())
        unlink(m_temporary.c_str());
    if (m_lock >= 0)
        close(m_lock);
}

void ReplacingFile::removeStale(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty())
        return;
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return;
    const int at = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        if (!isTemporaryOf(entry->d_name, base))
            continue;
        // Only our own plain files, and only when no running save holds the lock; the name must still
        // be the file that was locked when it is removed.
        const int fd = openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened, named;
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            unlinkat(at, entry->d_name, 0);
        close(fd);
    }
    closedir(listing);
}

bool ReplacingFile::writeAll(const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0 && m_fd >= 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= std::size_t(n);
    }
    return m_fd >= 0;
}

bool ReplacingFile::commit()
{
    if (m_temporary.empty())
        return false;
    // The data must be on disk before the rename, or a power cut could leave an empty file under the
    // old name. A writer that closed the descriptor itself is flushed through a new one.
    if (m_fd < 0)
        m_fd = open(m_temporary.c_str(), O_RDONLY);
    if (m_fd < 0)
        return false;
    const bool synced = fsync(m_fd) == 0;
    const bool closed = close(m_fd) == 0;
    m_fd = -1;
    if (!synced || !closed)
        return false;
    if (std::rename(m_temporary.c_str(), m_path.c_str()) != 0)
        return false;
    m_committed = true;
    return true;
}

bool ReplacingFile::write(const std::string& path, const void* data, std::size_t size)
{
    ReplacingFile file(path);
    return file.writeAll(data, size) && file.commit();
}

} // namespace vl
