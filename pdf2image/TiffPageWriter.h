#pragma once
// One multi-page grey TIFF file being written by the renderer. The file is created exclusively, so an
// existing file is never opened for writing; until Finish succeeds the file is the writer's, and it is
// removed again when the writer is abandoned or destroyed unfinished.

#include <cstdint>
#include <string>

typedef struct tiff TIFF;

namespace pdf2image {

class TiffPageWriter
{
public:
    TiffPageWriter() = default;
    ~TiffPageWriter();
    TiffPageWriter(const TiffPageWriter&) = delete;
    TiffPageWriter& operator=(const TiffPageWriter&) = delete;

    // False with `exists` set when the name is taken; false for any other failure.
    bool Create(const std::string& path, bool& exists);
    // Starts page `index` of `count` (both from 0 / total) with its size and resolution.
    bool BeginPage(std::uint32_t width, std::uint32_t height, int xDpi, int yDpi, int compression, int index,
                   int count);
    // Writes the next row of the current page (`width` bytes of grey, black 0).
    bool WriteRow(const std::uint8_t* row);
    bool EndPage();
    // Flushes the file to the disk and closes it; false (and the file gone) when any of it failed.
    bool Finish();
    void Abandon();

private:
    TIFF* m_tif = nullptr;
    int m_fd = -1;
    std::string m_path;
    std::uint32_t m_row = 0;
    std::uint32_t m_height = 0;
    bool m_failed = false;
};

} // namespace pdf2image
