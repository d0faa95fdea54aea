#include "platform/core/ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vl {

ReplacingFile::ReplacingFile(std::string path) : m_path(std::move(path))
{
    std::vector<char> name(m_path.begin(), m_path.end());
    const char suffix[] = ".tmp-XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    m_fd = mkstemp(name.data());
    if (m_fd < 0)
        return;
    m_temporary = name.data();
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
