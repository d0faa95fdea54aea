#pragma once
// A file's bytes mapped read-only into memory, for readers that take a large file whole. The pages come
// from the system's file cache as they are read instead of being copied into memory of the program's own,
// which a fresh process has to fault in first. The mapping lives as long as the object. A file that
// another program cuts short while it is mapped ends this one when the lost bytes are read; the program's
// own saves never cut a file, they replace it (platform/core/ReplacingFile).

#include <cstddef>
#include <string>

namespace vl {

class MappedFile
{
public:
    MappedFile() = default;
    // Maps the regular file at `path` when it holds between 1 and `mostBytes` bytes; else nothing is
    // mapped.
    MappedFile(const std::string& path, std::size_t mostBytes);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // The file's bytes, null when nothing is mapped.
    const unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    void unmap();

    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace vl
