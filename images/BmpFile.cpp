/*
 * Turns an uncompressed BMP held in memory into a RasterImage and writes a RasterImage out as a
 * BMP file. The reader checks the stated sizes against the byte count, finds the palette between
 * header and pixels, and hands all three to CreateImageFromDib. The writer lays out the same parts
 * in the same order and commits the file last.
 */
#include "images/BmpFile.h"

#include "images/ImageFiles.h"
#include "images/ImageOps.h"
#include "platform/core/ReplacingFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kFileHeaderBytes = 14;

// Assembles little-endian bytes one at a time, so p needs no alignment; data + 2 has none to rely
// on.
DWORD readU32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

void putU16(BYTE* p, unsigned v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}

void putU32(BYTE* p, DWORD v)
{
    putU16(p, v & 0xffff);
    putU16(p + 2, v >> 16);
}

} // namespace

bool LooksLikeBmp(const BYTE* data, std::size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

RasterImage* ReadBmpImage(const BYTE* data, std::size_t size, DWORD* format)
{
    // 18 bytes are the file header plus the four-byte header size read next. Bytes beyond the
    // stated file size are tolerated, missing ones are not.
    if (!data || size < 18 || !LooksLikeBmp(data, size) || readU32(data + 2) > size)
        return nullptr;
    // Held in 64 bits so that adding 14 to a huge stated size cannot wrap past the check below.
    const std::uint64_t headerSize = readU32(data + kFileHeaderBytes);
    // Anything shorter than an info header (an old core header) is not read.
    if (headerSize < sizeof(BITMAPINFOHEADER) || kFileHeaderBytes + headerSize > size)
        return nullptr;
    BITMAPINFOHEADER header;
    std::memcpy(&header, data + kFileHeaderBytes, sizeof header);
    if (header.biCompression != BI_RGB) {
        // The format is set despite the null result, so the caller can tell a compressed bitmap
        // from the other failures, which leave it untouched.
        if (format)
            *format = kFormatBmpCompressed;
        return nullptr;
    }
    // With a pixel offset of 1078 and a 40-byte header this gives 1024, or 256 entries. It is
    // signed so that an offset inside the headers turns negative and is refused.
    const std::int64_t paletteBytes = std::int64_t(readU32(data + 10)) - std::int64_t(headerSize) - 14;
    if (paletteBytes < 0 || kFileHeaderBytes + headerSize + std::uint64_t(paletteBytes) >= size)
        return nullptr;
    const std::size_t pixelOffset = kFileHeaderBytes + std::size_t(headerSize) + std::size_t(paletteBytes);
    // Top-down bitmaps (negative height) are not read.
    if (header.biWidth < 1 || header.biHeight < 1)
        return nullptr;
    const int bitCount = header.biBitCount;
    int entries = 0;
    // The bit depth caps the entries: 1024 bytes at 4 bits still give 16. Above 8 bits the gap is
    // skipped unread.
    if (bitCount <= 8)
        entries = int(std::min<std::int64_t>(paletteBytes / 4, std::int64_t(1) << bitCount));
    std::vector<RGBQUAD> palette(static_cast<std::size_t>(entries));
    if (entries)
        std::memcpy(palette.data(), data + kFileHeaderBytes + headerSize, sizeof(RGBQUAD) * std::size_t(entries));
    RasterImage* image = CreateImageFromDib(&header, entries ? palette.data() : nullptr, entries,
                                            data + pixelOffset, size - pixelOffset);
    if (!image)
        return nullptr;
    // A grey page was turned by its palette above; turning it back keeps the picture as it looked.
    if (bitCount > 1 && GetPixelType(image) == kPixelGrey8)
        Invert(image);
    if (format)
        *format = kFormatBmp;
    return image;
}

int WriteBmpFile(const char* fileName, const RasterImage* image)
{
    const BITMAPINFOHEADER* header = GetImageDib(image);
    if (!fileName || !header)
        return -2;
    const int bitCount = header->biBitCount;
    const std::size_t entries = bitCount <= 8 ? std::size_t(1) << bitCount : 0;
    const std::size_t pixelBytes = std::size_t(image->stride) * GetImageHeight(image);
    // For 8 bits and a 40-byte header: 14 + 40 + 1024 = 1078.
    const std::size_t offset = kFileHeaderBytes + header->biSize + 4 * entries;
    BYTE fileHeader[kFileHeaderBytes] = {'B', 'M'};
    putU32(fileHeader + 2, DWORD(offset + pixelBytes));
    putU32(fileHeader + 10, DWORD(offset));
    // Entries that the image lacks stay black, so the palette always fills the space counted in
    // offset.
    std::vector<RGBQUAD> palette(entries, RGBQUAD{0, 0, 0, 0});
    const std::size_t held = std::min<std::size_t>(entries, std::size_t(GetImagePaletteSize(image)));
    if (held)
        std::memcpy(palette.data(), GetImagePalette(image), sizeof(RGBQUAD) * held);
    vl::ReplacingFile file(fileName);
    // The first failed write ends the chain, so commit runs only after all parts are written.
    if (!file.writeAll(fileHeader, sizeof fileHeader) || !file.writeAll(header, header->biSize) ||
        !file.writeAll(palette.data(), sizeof(RGBQUAD) * entries) || !file.writeAll(image->bits, pixelBytes) ||
        !file.commit())
        return -2;
    return 0;
}
