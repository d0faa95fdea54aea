/*
 * Fits numbers to what a SANE option accepts and turns the rows a scanner sent into a packed DIB.
 * The option helpers compare in plain doubles and go back to SANE words at the end, so integer and
 * fixed-point options share one path. On the picture side, the row size computed from the
 * parameters serves both the acceptance check and the conversion. Bit count and stride come from
 * one pair of helpers, so the pixel size checked is the one allocated. No state is kept between
 * calls.
 */
#include "platform/scan/ScanRows.h"

#include "platform/core/Dib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

double optionNumber(const SANE_Option_Descriptor& option, SANE_Word word)
{
    return option.type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
}

// Clamps before rounding, since a result outside the 32-bit word would overflow. The fixed limit
// is 32767 because the value is then scaled by 65536: 25.4 becomes 1664614.
SANE_Word optionWord(const SANE_Option_Descriptor& option, double value)
{
    const double limit = option.type == SANE_TYPE_FIXED ? 32767.0 : 2147483647.0;
    value = std::clamp(value, -limit, limit);
    if (option.type == SANE_TYPE_FIXED)
        return static_cast<SANE_Word>(std::lround(value * (1 << SANE_FIXED_SCALE_SHIFT)));
    return static_cast<SANE_Word>(std::lround(value));
}

} // namespace

SANE_Word NearestOptionValue(const SANE_Option_Descriptor& option, double value)
{
    if (option.constraint_type == SANE_CONSTRAINT_RANGE && option.constraint.range) {
        const SANE_Range& r = *option.constraint.range;
        const double low = optionNumber(option, r.min);
        const double high = optionNumber(option, r.max);
        // At or beyond an end the device's own word is returned, so no rounding can push it
        // outside the range.
        if (value <= low)
            return r.min;
        if (value >= high)
            return r.max;
        return optionWord(option, value);
    }
    if (option.constraint_type == SANE_CONSTRAINT_WORD_LIST && option.constraint.word_list &&
        option.constraint.word_list[0] > 0) {
        // Word 0 of a SANE word list is the item count and the items start at index 1; the cap
        // bounds the loop when the count is absurd.
        const SANE_Word* list = option.constraint.word_list;
        const int count = std::min<SANE_Word>(list[0], 4096);
        SANE_Word best = list[1];
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int i = 1; i <= count; ++i) {
            const double distance = std::fabs(optionNumber(option, list[i]) - value);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = list[i];
            }
        }
        return best;
    }
    return optionWord(option, value);
}

bool OptionBounds(const SANE_Option_Descriptor& option, double* low, double* high)
{
    if (option.type != SANE_TYPE_INT && option.type != SANE_TYPE_FIXED)
        return false;
    if (option.constraint_type == SANE_CONSTRAINT_RANGE && option.constraint.range) {
        *low = optionNumber(option, option.constraint.range->min);
        *high = optionNumber(option, option.constraint.range->max);
        // An inverted range is refused, so callers can rely on low <= high.
        return *low <= *high;
    }
    if (option.constraint_type == SANE_CONSTRAINT_WORD_LIST && option.constraint.word_list &&
        option.constraint.word_list[0] > 0) {
        const SANE_Word* list = option.constraint.word_list;
        const int count = std::min<SANE_Word>(list[0], 4096);
        *low = *high = optionNumber(option, list[1]);
        for (int i = 2; i <= count; ++i) {
            *low = std::min(*low, optionNumber(option, list[i]));
            *high = std::max(*high, optionNumber(option, list[i]));
        }
        return true;
    }
    return false;
}

double MapThousandOnto(double value, double low, double high)
{
    // 500 on a range of 0 to 255 gives 1500 / 2000 * 255 = 191.25; 0 lands in the middle.
    value = std::clamp(value, -1000.0, 1000.0);
    return low + (value + 1000.0) / 2000.0 * (high - low);
}

std::int64_t ScanRowBytesNeeded(const SANE_Parameters& params)
{
    if (params.pixels_per_line <= 0)
        return 0;
    int channels = 0;
    if (params.format == SANE_FRAME_GRAY)
        channels = 1;
    else if (params.format == SANE_FRAME_RGB)
        channels = 3;
    else
        return 0; // separate colour passes are not taken
    if (params.depth == 1 && channels != 1)
        return 0;
    if (params.depth != 1 && params.depth != 8 && params.depth != 16)
        return 0;
    // Rounded up to whole bytes in 64 bits: 100 line-art pixels need 13 bytes, 10 colour pixels of
    // 16 bits need 60.
    return (std::int64_t(params.pixels_per_line) * params.depth * channels + 7) / 8;
}

namespace {

int outputBitCount(const SANE_Parameters& params)
{
    if (params.format == SANE_FRAME_RGB)
        return 24;
    return params.depth == 1 ? 1 : 8;
}

// DIB rows are padded to a multiple of four bytes: 10 pixels of 24 bits are 240 bits, which gives
// 8 words or 32 bytes.
std::int64_t outputStride(int bitCount, std::int64_t width)
{
    return ((width * bitCount + 31) / 32) * 4;
}

} // namespace

bool ScanParametersUsable(const SANE_Parameters& params, const ScanLimits& limits)
{
    const std::int64_t needed = ScanRowBytesNeeded(params);
    if (needed <= 0 || params.pixels_per_line > limits.maxSide)
        return false;
    // Padding at a row's end is allowed, but not rows out of all proportion to the picture.
    if (params.bytes_per_line < needed || params.bytes_per_line > needed + 4096)
        return false;
    if (params.lines != -1 && (params.lines <= 0 || params.lines > limits.maxSide))
        return false;
    // The limit applies to the DIB's rows, not the device's. With lines at -1 there is no height
    // to test yet, so the caller has to ask again once the rows are counted.
    const std::int64_t stride = outputStride(outputBitCount(params), params.pixels_per_line);
    if (params.lines > 0 && stride * params.lines > limits.maxPixelBytes)
        return false;
    return true;
}

bool ConvertScanRows(const SANE_Parameters& params, const BYTE* data, std::size_t bytes, int lines,
                     double dpi, std::vector<BYTE>* dib)
{
    dib->clear();
    const std::int64_t needed = ScanRowBytesNeeded(params);
    if (needed <= 0 || params.bytes_per_line < needed || lines <= 0 || !data)
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(params.bytes_per_line);
    // Dividing avoids the overflow that lines * rowBytes could have; rowBytes is at least 1 here
    // because needed is positive.
    if (bytes / rowBytes < static_cast<std::size_t>(lines))
        return false;

    const int width = params.pixels_per_line;
    const int bitCount = outputBitCount(params);
    const std::int64_t stride = outputStride(bitCount, width);
    const int colours = bitCount == 1 ? 2 : bitCount == 8 ? 256 : 0;
    const std::size_t headerBytes = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);
    // Zero filling also clears the padding bytes at each row's end, which the loops below never
    // write.
    dib->assign(headerBytes + static_cast<std::size_t>(stride) * lines, 0);

    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = lines;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitCount);
    header.biSizeImage = static_cast<DWORD>(stride * lines);
    // DIB resolution is in pixels per metre: 300 dpi gives 11811. A missing or absurd dpi leaves
    // 0.
    const double ppm = dpi > 0 && dpi < 1e6 ? dpi * 39.37007874015748 : 0;
    header.biXPelsPerMeter = header.biYPelsPerMeter = static_cast<LONG>(ppm + 0.5);
    header.biClrUsed = static_cast<DWORD>(colours);
    std::memcpy(dib->data(), &header, sizeof header);
    RGBQUAD* table = reinterpret_cast<RGBQUAD*>(dib->data() + sizeof(BITMAPINFOHEADER));
    if (bitCount == 1) {
        table[0] = RGBQUAD{255, 255, 255, 0};
        table[1] = RGBQUAD{0, 0, 0, 0};
    } else if (bitCount == 8) {
        for (int i = 0; i < 256; ++i)
            table[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    }

    BYTE* pixels = dib->data() + headerBytes;
    const bool wide = params.depth == 16;
    for (int y = 0; y < lines; ++y) {
        const BYTE* in = data + rowBytes * y;
        BYTE* out = pixels + stride * (lines - 1 - y); // device rows come top first
        if (bitCount == 1) {
            std::memcpy(out, in, static_cast<std::size_t>(needed));
            // Clears the bits past the last pixel. At width 10 the remainder is 2, so the mask for
            // byte 1 is 0xC0 and keeps its top two bits.
            if (width % 8)
                out[width / 8] &= static_cast<BYTE>(0xFF << (8 - width % 8));
        } else if (bitCount == 8) {
            for (int x = 0; x < width; ++x) {
                if (wide) {
                    std::uint16_t sample;
                    // SANE delivers 16-bit samples in the machine's byte order, so the shift below
                    // finds the high byte whatever that order is; memcpy copes with rows that
                    // start at an odd address.
                    std::memcpy(&sample, in + 2 * x, 2);
                    out[x] = static_cast<BYTE>(sample >> 8);
                } else {
                    out[x] = in[x];
                }
            }
        } else {
            for (int x = 0; x < width; ++x) {
                BYTE rgb[3];
                for (int c = 0; c < 3; ++c) {
                    if (wide) {
                        std::uint16_t sample;
                        std::memcpy(&sample, in + 2 * (3 * x + c), 2);
                        rgb[c] = static_cast<BYTE>(sample >> 8);
                    } else {
                        rgb[c] = in[3 * x + c];
                    }
                }
                // DIB pixels are stored blue, green, red, the reverse of the order SANE sends.
                out[3 * x] = rgb[2];
                out[3 * x + 1] = rgb[1];
                out[3 * x + 2] = rgb[0];
            }
        }
    }
    return true;
}
