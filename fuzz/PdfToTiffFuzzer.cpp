// PDF bytes through the page renderer at 36 dpi with a small page cap, into a private folder: whatever
// the bytes, the renderer answers with a code and leaves either a whole TIFF file or none.

#include "pdf2image/Pdf2Image.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int fd = memfd_create("velmora-fuzz-pdf", 0);
    static std::string folder = [] {
        char name[] = "/tmp/velmora-fuzz-pdf-XXXXXX";
        return std::string(mkdtemp(name) ? name : "");
    }();
    if (fd < 0 || folder.empty())
        return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        return 0;
    const std::string out = folder + "/out.tif";
    const int result =
        PDFToImageConverterEx(path, out.c_str(), nullptr, 0, 0, 36, 36, 8, 5, 100, 1, 1, -1, 4);
    const bool written = access(out.c_str(), F_OK) == 0;
    if ((result == kPdf2ImageOk) != written)
        std::abort();
    std::remove(out.c_str());
    return 0;
}
