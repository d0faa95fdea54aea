/*
 * Turns a DIB in place by three shears: rows sideways, columns up or down, then rows again.
 * ShearRotateDib checks the header, works out the padding mask and the paper value, and drives the
 * row and column shifts, which move whole pixels. The bitmap keeps its size, so pixels pushed over
 * an edge are lost and uncovered places become paper. DeskewImage applies this to an image record,
 * and RotatePageImage chooses between it and RotateImageInPlace.
 */
#include "images/ShearRotate.h"

#include "images/ImageOps.h"
#include "images/ImageRotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Byte 0 goes into the lowest bits on any host, so the last byte of a row lands in the top byte of
// the word, as DibRowPaddingMask expects.
std::uint32_t loadWord(const BYTE* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

void storeWord(BYTE* p, std::uint32_t w)
{
    p[0] = BYTE(w);
    p[1] = BYTE(w >> 8);
    p[2] = BYTE(w >> 16);
    p[3] = BYTE(w >> 24);
}

// Overwrites only the masked bits of the row's last four bytes; a zero mask means the pixels fill
// the row exactly.
void fillPadding(BYTE* row, int rowBytes, std::uint32_t mask, BYTE fill)
{
    if (!mask || rowBytes < 4)
        return;
    BYTE* last = row + rowBytes - 4;
    const std::uint32_t fillWord = fill * 0x01010101u;
    storeWord(last, (loadWord(last) & ~mask) | (fillWord & mask));
}

// Moves the bits under `mask` in one byte column of bottom-up rows by `shift` rows.
void shiftColumnBits(BYTE* bits, int byteIndex, BYTE mask, int shift, int height, int rowBytes, BYTE fill)
{
    // A shift past the height is cut to it: the copy loop then does nothing and every row is
    // filled.
    const int m = std::min(std::abs(shift), height);
    const BYTE keep = BYTE(~mask), fillBits = BYTE(fill & mask);
    BYTE* column = bits + byteIndex;
    auto at = [&](int r) -> BYTE& { return column[std::ptrdiff_t(r) * rowBytes]; };
    if (shift > 0) {
        // Goes from the highest row down so that row r - m is read before it is overwritten; a
        // negative shift needs the opposite order.
        for (int r = height - 1; r >= m; --r)
            at(r) = BYTE((at(r) & keep) | (at(r - m) & mask));
        for (int r = 0; r < m; ++r)
            at(r) = BYTE((at(r) & keep) | fillBits);
    } else if (shift < 0) {
        for (int r = 0; r < height - m; ++r)
            at(r) = BYTE((at(r) & keep) | (at(r + m) & mask));
        for (int r = height - m; r < height; ++r)
            at(r) = BYTE((at(r) & keep) | fillBits);
    }
}

// Moves whole pixels of `bytes` bytes in one column by `shift` rows.
void shiftColumnBytes(BYTE* bits, int offset, int bytes, int shift, int height, int rowBytes, BYTE fill)
{
    const int m = std::min(std::abs(shift), height);
    BYTE* column = bits + offset;
    auto at = [&](int r) { return column + std::ptrdiff_t(r) * rowBytes; };
    if (shift > 0) {
        // The same order rule as in shiftColumnBits: sources must be read before they are
        // replaced.
        for (int r = height - 1; r >= m; --r)
            std::memcpy(at(r), at(r - m), std::size_t(bytes));
        for (int r = 0; r < m; ++r)
            std::memset(at(r), fill, std::size_t(bytes));
    } else if (shift < 0) {
        for (int r = 0; r < height - m; ++r)
            std::memcpy(at(r), at(r + m), std::size_t(bytes));
        for (int r = height - m; r < height; ++r)
            std::memset(at(r), fill, std::size_t(bytes));
    }
}

// A shear amount in whole pixels, bounded so that huge angles near a half turn cannot overflow.
int wholeShift(double amount, int limit)
{
    // Halves round upwards: 2.5 gives 3 and -2.5 gives -2. The clamp must come before the cast,
    // because converting a double outside the range of int is undefined.
    const double bounded = std::clamp(std::floor(amount + 0.5), -double(limit), double(limit));
    return int(bounded);
}

// The byte value that is paper in a DIB of this kind.
BYTE paperFill(const BITMAPINFOHEADER* header)
{
    // The palette is consulted for 8-bit pixels only; at other depths paper is all bits set.
    if (header->biBitCount != 8)
        return 0xFF;
    const int entries = DibPaletteCount(header);
    const auto* palette =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(header) + header->biSize);
    int best = 0, bestLevel = -1;
    for (int i = 0; i < entries; ++i) {
        const int level = palette[i].rgbRed + palette[i].rgbGreen + palette[i].rgbBlue;
        // The strict comparison keeps the lowest index among equally bright entries.
        if (level > bestLevel) {
            best = i;
            bestLevel = level;
        }
    }
    return entries > 0 ? BYTE(best) : BYTE(0xFF);
}

// The column pass of a bilevel DIB: the pixels of one byte that share a shift move together.
void shearBilevelColumns(BYTE* bits, int width, int height, int rowBytes, double sine, BYTE fill)
{
    const int half = width / 2;
    for (int byteIndex = 0; byteIndex * 8 < width; ++byteIndex) {
        int x = byteIndex * 8;
        const int end = std::min(x + 8, width);
        while (x < end) {
            const int shift = wholeShift(-(half - x) * sine, height);
            BYTE mask = 0;
            // Gathers neighbouring columns with an equal shift. With width 16 and sine 0.2,
            // columns 8 to 10 stay put and 11 to 15 move one row together under mask 0x1F. The
            // condition repeats the formula for shift exactly, so at least one column is taken and
            // the outer loop advances.
            for (; x < end && wholeShift(-(half - x) * sine, height) == shift; ++x)
                mask = BYTE(mask | (0x80 >> (x & 7)));
            if (shift)
                shiftColumnBits(bits, byteIndex, mask, shift, height, rowBytes, fill);
        }
    }
}

} // namespace

// A stated biClrUsed wins at any bit count, capped at 256; zero means the full palette of the
// depth. ShearRotateDib relies on this count to find the rows behind the palette.
int DibPaletteCount(const BITMAPINFOHEADER* header)
{
    if (!header)
        return 0;
    if (header->biClrUsed)
        return int(std::min<DWORD>(header->biClrUsed, 256));
    switch (header->biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// Marks the unused bits at the end of a row, in loadWord's byte order. A bilevel row 10 pixels
// wide takes 4 bytes, leaving 22 spare bits and the mask 0xFFFF3F00: pixels 8 and 9 keep the top
// two bits of byte 1.
std::uint32_t DibRowPaddingMask(int width, int bitCount)
{
    const std::int64_t rowBits = std::int64_t(ImageStrideFor(bitCount, width)) * 8;
    const std::int64_t padding = std::min<std::int64_t>(rowBits - std::int64_t(width) * bitCount, 32);
    std::uint32_t mask = 0;
    // From the least significant bit of the last byte upwards, then into the byte before, and so on.
    for (int i = 0; i < padding; ++i)
        mask |= 1u << (24 - 8 * (i / 8) + i % 8);
    return mask;
}

void ShiftDibRow(BYTE* row, int shift, int bitCount, int rowBytes, std::uint32_t paddingMask, BYTE fill)
{
    if (!row || rowBytes <= 0)
        return;
    // Padding becomes paper first, because a left shift draws these bits into the picture.
    fillPadding(row, rowBytes, paddingMask, fill);
    const std::int64_t m = std::abs(std::int64_t(shift));
    if (bitCount == 1) {
        const std::int64_t wholeBytes = m / 8;
        const int bits = int(m % 8);
        if (wholeBytes >= rowBytes) {
            std::memset(row, fill, std::size_t(rowBytes));
        } else if (shift > 0) {
            // Runs from the right end, since each byte is built from bytes at or left of it that
            // must still be unshifted. For a shift of 11, byte 5 takes byte 4 moved right by 3,
            // with the low three bits of byte 3 on top.
            for (std::int64_t i = rowBytes - 1; i >= wholeBytes; --i) {
                const std::int64_t from = i - wholeBytes;
                const BYTE carry = from > 0 ? row[from - 1] : fill;
                row[i] = bits ? BYTE((row[from] >> bits) | (carry << (8 - bits))) : row[from];
            }
            std::memset(row, fill, std::size_t(wholeBytes));
        } else {
            // Runs from the left end for the same reason, with sources at or right of the target.
            for (std::int64_t i = 0; i + wholeBytes < rowBytes; ++i) {
                const std::int64_t from = i + wholeBytes;
                const BYTE carry = from + 1 < rowBytes ? row[from + 1] : fill;
                row[i] = bits ? BYTE((row[from] << bits) | (carry >> (8 - bits))) : row[from];
            }
            std::memset(row + rowBytes - wholeBytes, fill, std::size_t(wholeBytes));
        }
    } else if (bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32) {
        // Capped at the row length so that kept cannot go negative; a larger shift leaves only
        // fill. At 24 bits, a shift of 2 moves 6 bytes.
        const std::int64_t bytes = std::min<std::int64_t>(m * (bitCount / 8), rowBytes);
        const std::size_t kept = std::size_t(rowBytes - bytes);
        if (shift > 0) {
            std::memmove(row + bytes, row, kept);
            std::memset(row, fill, std::size_t(bytes));
        } else {
            std::memmove(row, row + bytes, kept);
            std::memset(row + kept, fill, std::size_t(bytes));
        }
    } else {
        return;
    }
    // A right shift pushes pixels into the padding, so it is filled again.
    fillPadding(row, rowBytes, paddingMask, fill);
}

// A positive shift moves pixels to higher storage rows, which is upwards on screen in a bottom-up
// DIB.
void ShiftDibColumn(BYTE* bits, int x, int shift, int bitCount, int height, int rowBytes, BYTE fill)
{
    if (!bits || x < 0 || height <= 0 || shift == 0)
        return;
    if (bitCount == 1 || bitCount == 2 || bitCount == 4) {
        const int perByte = 8 / bitCount;
        const int byteIndex = x / perByte;
        if (byteIndex >= rowBytes)
            return;
        // The leftmost pixel holds the highest bits: at 4 bits, x = 2 gives byte 1 with mask 0xF0
        // and x = 3 the same byte with 0x0F.
        const int position = 8 - bitCount * (x % perByte + 1);
        const BYTE mask = BYTE(((1 << bitCount) - 1) << position);
        shiftColumnBits(bits, byteIndex, mask, shift, height, rowBytes, fill);
    } else if (bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32) {
        const int bytes = bitCount / 8;
        if (std::int64_t(x + 1) * bytes > rowBytes)
            return;
        shiftColumnBytes(bits, x * bytes, bytes, shift, height, rowBytes, fill);
    }
}

// Returns 1 after turning the picture and 0 when it left everything untouched.
int ShearRotateDib(BYTE** dib, double degrees, int enable, BYTE* pixels)
{
    if (!enable || !dib || !*dib || !std::isfinite(degrees))
        return 0;
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(*dib);
    const int b = header->biBitCount;
    const int width = header->biWidth, height = header->biHeight;
    if (header->biSize < sizeof(BITMAPINFOHEADER) || header->biCompression != BI_RGB ||
        (b != 1 && b != 8 && b != 16 && b != 24 && b != 32) || width < 1 || height < 1 ||
        width > kMaxImageSide || height > kMaxImageSide)
        return 0;
    // Without a pointer from the caller, the rows are taken to follow the header and palette
    // directly.
    BYTE* bits =
        pixels ? pixels : *dib + header->biSize + sizeof(RGBQUAD) * std::size_t(DibPaletteCount(header));
    const int rowBytes = ImageStrideFor(b, width);
    const std::uint32_t padding = DibRowPaddingMask(width, b);
    const BYTE fill = paperFill(header);

    // Brings the angle into -180 to 180, so 350 turns as -10.
    const double a = std::remainder(degrees, 360.0) * std::numbers::pi / 180;
    // A row shear by tan(a / 2), a column shear by sin(a) and the same row shear again make up a
    // rotation by a, apart from rounding to whole pixels.
    const double t = std::tan(a / 2), s = std::sin(a);
    // Counter-clockwise on screen: rows below the centre move right, columns right of it move up.
    auto shearRows = [&] {
        for (int r = 0; r < height; ++r) {
            // With height 100 and 10 degrees, row 0 has k = 50 and moves right by 50 x 0.0875,
            // rounded to 4 pixels.
            const int k = height / 2 - r; // storage row r lies k rows below the centre
            ShiftDibRow(bits + std::ptrdiff_t(r) * rowBytes, wholeShift(k * t, width), b, rowBytes, padding,
                        fill);
        }
    };
    shearRows();
    // Bilevel columns go byte by byte, so that up to eight pixels move in one pass over the rows.
    if (b == 1) {
        shearBilevelColumns(bits, width, height, rowBytes, s, fill);
    } else {
        for (int x = 0; x < width; ++x)
            ShiftDibColumn(bits, x, wholeShift(-(width / 2 - x) * s, height), b, height, rowBytes, fill);
    }
    shearRows();
    return 1;
}

int DeskewImage(RasterImage* image, double degrees, int enable)
{
    if (!image || !image->dib)
        return 0;
    return ShearRotateDib(&image->dib, degrees, enable, image->bits);
}

int RotatePageImage(ImageHandle handle, double degrees, int mode)
{
    RasterImage* image = handle ? *handle : nullptr;
    if (!GetImageDib(image) || !std::isfinite(degrees))
        return kRasterFailed;
    // Mode 0 shears by the exact angle within the same bitmap; other modes rotate by whole
    // degrees.
    if (mode == 0)
        return DeskewImage(image, degrees, 1) ? kRasterOk : kRasterUnsupported;
    const bool bilevel = GetPixelType(image) == kPixelBilevel;
    // Rotate leaves clear bits where it uncovers a bilevel page: paper only in the file convention.
    if (bilevel)
        Invert(image);
    // Truncation is towards zero: 12.7 becomes 12 and -12.7 becomes -12.
    const int result = RotateImageInPlace(image, std::trunc(degrees));
    // Runs whatever the result was, to undo the first inversion after a failure too.
    if (bilevel)
        Invert(image);
    return result == kRasterOk ? kRasterOk : kRasterFailed;
}
