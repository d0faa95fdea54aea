#pragma once
// Writes a file under a temporary name beside it and renames it over the old one only when complete,
// so that a failed save never damages the file it was replacing. A save that was killed leaves its
// temporary behind; the next save of the same file, or removeStale, takes it away.

#include <cstddef>
#include <string>

namespace vl {

class ReplacingFile
{
public:
    explicit ReplacingFile(std::string path);
    ~ReplacingFile(); // removes the temporary file unless committed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The temporary file's descriptor, or -1 when it could not be created.
    int fd() const { return m_fd; }
    const std::string& temporaryPath() const { return m_temporary; }
    // Hands the descriptor to a writer that closes it itself.
    void releaseFd() { m_fd = -1; }
    bool writeAll(const void* data, std::size_t size);
    // Flushes to disk, closes and renames over the target; false (target untouched) on any failure.
    bool commit();

    // The whole save in one call.
    static bool write(const std::string& path, const void* data, std::size_t size);
    // Removes the temporaries that killed saves of path left beside it. A save holds a lock on its
    // temporary while it runs, so a save still going on in another process keeps its own.
    static void removeStale(const std::string& path);

private:
    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
    // A second descriptor of the temporary that holds its lock while the writer owns m_fd.
    int m_lock = -1;
    bool m_committed = false;
};

} // namespace vl
