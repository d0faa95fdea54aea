// TIFF file bytes through every loader: all pages as they are, all pages made bilevel, the page count
// and one page alone. The bytes live in a memory file so that the loaders open a real path.

#include "images/ImageFiles.h"
#include "images/RasterReport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SetRasterReportHook(nullptr);
    static const int fd = memfd_create("velmora-fuzz-tiff", 0);
    static char path[64];
    if (fd < 0)
        return 0;
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        return 0;
    DWORD format = 0;
    DeleteImageSet(LoadImageFileAsIs(path, &format));
    DeleteImageSet(LoadImageFile(path, false, &format));
    int count = 0;
    GetImageFilePageCount(path, &count);
    DeleteImage(LoadImageFilePage(path, 2, false, &format));
    return 0;
}
