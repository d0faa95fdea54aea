/*
 * Maps a whole file for reading and owns that mapping through one pointer and its length. Each
 * failure in the constructor leaves both at null and zero, so callers test data() rather than
 * catch an error. Moves hand the pair over and leave the source empty, so a mapping is released
 * once.
 */
#include "platform/core/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace vl {

MappedFile::MappedFile(const std::string& path, std::size_t mostBytes)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return;
    struct stat status
    {
    };
    // An empty file is refused here because mmap fails on a length of zero. The sign is checked
    // before the size is cast to unsigned.
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        static_cast<std::uintmax_t>(status.st_size) <= mostBytes) {
        const auto size = static_cast<std::size_t>(status.st_size);
        // Mapped at once: the file's pages, already in the cache after a save or an earlier open, arrive
        // in one call instead of one fault each.
        if (void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file, 0);
            mapped != MAP_FAILED) {
            m_data = static_cast<const unsigned char*>(mapped);
            m_size = size;
        }
    }
    ::close(file);
}

MappedFile::~MappedFile()
{
    unmap();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        // The mapping held so far is released first, or overwriting its pointer would leak it.
        unmap();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

void MappedFile::unmap()
{
    if (m_data)
        ::munmap(const_cast<unsigned char*>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
}

} // namespace vl
