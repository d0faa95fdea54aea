#pragma once
// Writes a file under a temporary name beside it and renames it over the old one only when complete,
// so that a failed save never damages the file it was replacing.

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

private:
    std::string m_path;
    std::string m_temporary;
    int m_fd = -1;
    bool m_committed = false;
};

} // namespace vl
