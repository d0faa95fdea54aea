// Bitmap file bytes through the bitmap reader and the conversion recognition uses.

#include "images/BmpFile.h"
#include "images/ImageOps.h"
#include "images/RasterReport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SetRasterReportHook(nullptr);
    DWORD format = 0;
    RasterImage* image = ReadBmpImage(data, size, &format);
    if (image && GetPixelType(image) != kPixelBilevel)
        BinarizeImage(image, 128);
    DeleteImage(image);
    return 0;
}
