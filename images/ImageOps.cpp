/*
 * Turns colour pages into grey and grey pages into bilevel ones, shrinks and crops them, and
 * measures how dark they are. The usual path is GreyFromColour, then a threshold, then
 * TakeOverImage, which puts the new pixels into the caller's record. Conversions make ink the set
 * bits, and NormalizeBilevelPolarity afterwards makes the majority value the set one for the page
 * holder. Functions with a target create its pixels themselves once the source kind has been
 * accepted.
 */
#include "images/ImageOps.h"

#include "images/RasterReport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace {

bool isBilevel(const RasterImage* image) { return GetPixelType(image) == kPixelBilevel; }

void copyResolution(RasterImage* target, const RasterImage* source)
{
    SetResolutionX(target, GetResolutionX(source));
    SetResolutionY(target, GetResolutionY(source));
}

// Shared loop of the grey conversions: toGrey gets a pointer to the first byte of a pixel and
// returns its grey value. A source of the wrong kind is refused before the target is touched.
template <typename PixelToGrey>
int greyFrom(RasterImage* target, const RasterImage* source, int wantedType, int bytesPerPixel, PixelToGrey toGrey)
{
    if (GetPixelType(source) != wantedType)
        return kRasterUnsupported;
    const int width = GetImageWidth(source), height = GetImageHeight(source);
    const int result = CreateImage(target, height, width, kPixelGrey8);
    if (result != kRasterOk)
        return result;
    copyResolution(target, source);
    for (int y = 0; y < height; ++y) {
        const BYTE* in = GetImageRow(source, y);
        BYTE* out = GetImageRow(target, y);
        for (int x = 0; x < width; ++x, in += bytesPerPixel)
            out[x] = toGrey(in);
    }
    return kRasterOk;
}

// Four grey pixels for each pair of source bytes (upper row, lower row).
const std::array<std::uint32_t, 65536>& halfTable()
{
    // Built once, on the first call, and kept on the heap because it takes 256 KiB. The index is
    // the upper byte times 256 plus the lower byte.
    static const auto table = [] {
        auto t = std::make_unique<std::array<std::uint32_t, 65536>>();
        for (int upper = 0; upper < 256; ++upper)
            for (int lower = 0; lower < 256; ++lower) {
                std::uint32_t packed = 0;
                for (int j = 0; j < 4; ++j) {
                    // The leftmost pixel is the highest bit, so j = 0 takes bits 7 and 6 of both
                    // rows and its result goes into the lowest byte of the packed value.
                    const int shift = 6 - 2 * j;
                    const int set = std::popcount(unsigned((upper >> shift) & 3)) +
                                    std::popcount(unsigned((lower >> shift) & 3));
                    // None to four set bits give 255, 191, 127, 63 and 0. Upper 0xC0 with lower
                    // 0x80 has three set bits in the first block, so the low byte is 63 and the
                    // other three are 255.
                    packed |= std::uint32_t(255 * (4 - set) / 4) << (8 * j);
                }
                (*t)[upper * 256 + lower] = packed;
            }
        return t;
    }();
    return *table;
}

} // namespace

// The placement and user fields go into `result` first because the whole record is then
// overwritten by it. Afterwards the pixels belong to `image`, so the caller must not free `result`
// as well.
void TakeOverImage(RasterImage* image, RasterImage& result)
{
    result.user = image->user;
    result.originX = image->originX;
    result.originY = image->originY;
    result.angle = image->angle;
    FreeImagePixels(image);
    *image = result;
}

int GreyFromRgb24(RasterImage* target, const RasterImage* source)
{
    // A plain mean of the three bytes, so the channel order does not matter: 255, 0, 0 gives 85.
    return greyFrom(target, source, kPixelRgb24, 3, [](const BYTE* p) { return BYTE((p[0] + p[1] + p[2]) / 3); });
}

int GreyFromRgb32(RasterImage* target, const RasterImage* source)
{
    return greyFrom(target, source, kPixelRgb32, 4, [](const BYTE* p) { return BYTE((p[0] + p[1] + p[2]) / 3); });
}

int GreyFromWord16(RasterImage* target, const RasterImage* source)
{
    return greyFrom(target, source, kPixelWord16, 2, [](const BYTE* p) { return p[0]; });
}

int GreyFromColour(RasterImage* target, const RasterImage* source)
{
    switch (GetPixelType(source)) {
    case kPixelRgb24:
        return GreyFromRgb24(target, source);
    case kPixelRgb32:
        return GreyFromRgb32(target, source);
    case kPixelWord16:
        return GreyFromWord16(target, source);
    default:
        return kRasterUnsupported;
    }
}

// Gives null when no record can be made or the conversion fails; since the source is gone by then
// too, the caller cannot try again with it.
RasterImage* ConvertToGreyAndFree(RasterImage* rgb24)
{
    RasterImage* grey = NewImageRecord();
    if (grey && GreyFromRgb24(grey, rgb24) != kRasterOk) {
        DeleteImage(grey);
        grey = nullptr;
    }
    DeleteImage(rgb24);
    return grey;
}

// The comparison is strict: with a threshold of 128, grey 127 becomes ink and 128 stays paper. A
// threshold of 0 gives no ink at all, and one of 256 gives only ink. The check is on bit depth and
// not on pixel type, so the bytes are compared as they stand, without a look at the palette.
int BinarizeGrey(RasterImage* target, const RasterImage* grey, int threshold)
{
    if (GetImageBitCount(grey) != 8)
        return kRasterUnsupported;
    const int width = GetImageWidth(grey), height = GetImageHeight(grey);
    const int result = CreateImage(target, height, width, kPixelBilevel);
    if (result != kRasterOk)
        return result;
    copyResolution(target, grey);
    for (int y = 0; y < height; ++y) {
        const BYTE* in = GetImageRow(grey, y);
        BYTE* out = GetImageRow(target, y);
        // SetRowBit only turns bits on, so the row has to start clear.
        std::memset(out, 0, target->stride);
        for (int x = 0; x < width; ++x)
            if (in[x] < threshold)
                SetRowBit(out, x);
    }
    return kRasterOk;
}

// An image that is already bilevel is left as it is and counts as success. Otherwise the caller's
// image stays untouched until TakeOverImage at the end, so a failed conversion or threshold leaves
// the old picture in place.
int BinarizeImageWith(RasterImage* image,
                      const std::function<int(RasterImage*, const RasterImage*)>& binarize)
{
    if (!image)
        return kRasterFailed;
    const int type = GetPixelType(image);
    if (type == kPixelBilevel)
        return kRasterOk;
    RasterImage grey, bilevel;
    const RasterImage* source = image;
    if (type != kPixelGrey8) {
        if (GreyFromColour(&grey, image) != kRasterOk)
            return kRasterFailed;
        source = &grey;
    }
    const int r = binarize(&bilevel, source);
    // `source` may point at this temporary page, so it can go only after `binarize` has finished.
    // For an image that was grey from the start the record is still empty here.
    FreeImagePixels(&grey);
    if (r != kRasterOk)
        return kRasterFailed;
    TakeOverImage(image, bilevel);
    return kRasterOk;
}

int BinarizeImage(RasterImage* image, int threshold)
{
    return BinarizeImageWith(image, [threshold](RasterImage* target, const RasterImage* grey) {
        return BinarizeGrey(target, grey, threshold);
    });
}

int ReduceHalfToGrey(RasterImage* target, const RasterImage* bilevel)
{
    if (!isBilevel(bilevel))
        return kRasterUnsupported;
    // An odd last column or row is dropped: 1001 columns give 500.
    const int width = GetImageWidth(bilevel) / 2, height = GetImageHeight(bilevel) / 2;
    const int result = CreateImage(target, height, width, kPixelGrey8);
    if (result != kRasterOk)
        return result;
    copyResolution(target, bilevel);
    const auto& table = halfTable();
    // One source byte holds eight pixels and so yields four target pixels. A target 10 wide takes
    // 2 bytes through the table, and columns 8 and 9 are counted bit by bit below.
    const int wholeBytes = width / 4;
    for (int r = 0; r < height; ++r) {
        const BYTE* upper = GetImageRow(bilevel, 2 * r);
        const BYTE* lower = GetImageRow(bilevel, 2 * r + 1);
        BYTE* out = GetImageRow(target, r);
        for (int b = 0; b < wholeBytes; ++b) {
            const std::uint32_t four = table[upper[b] * 256 + lower[b]];
            out[4 * b] = BYTE(four);
            out[4 * b + 1] = BYTE(four >> 8);
            out[4 * b + 2] = BYTE(four >> 16);
            out[4 * b + 3] = BYTE(four >> 24);
        }
        for (int c = wholeBytes * 4; c < width; ++c) {
            const int set = GetRowBit(upper, 2 * c) + GetRowBit(upper, 2 * c + 1) + GetRowBit(lower, 2 * c) +
                            GetRowBit(lower, 2 * c + 1);
            out[c] = BYTE(255 * (4 - set) / 4);
        }
    }
    return kRasterOk;
}

// Each target pixel is the mean of the box of source pixels it covers, with set bits counted as
// black.
int ResizeToGrey(RasterImage* target, const RasterImage* bilevel, int newWidth, int newHeight)
{
    if (!isBilevel(bilevel))
        return kRasterUnsupported;
    const int width = GetImageWidth(bilevel), height = GetImageHeight(bilevel);
    // Exact halves take the table route, whose rounding differs slightly: one set pixel of four
    // gives 191 there, while the formula below would give 192.
    if (newWidth == width / 2 && newHeight == height / 2)
        return ReduceHalfToGrey(target, bilevel);
    const int result = CreateImage(target, newHeight, newWidth, kPixelGrey8);
    if (result != kRasterOk)
        return result;
    copyResolution(target, bilevel);
    // Neighbouring columns share a bound, so when reducing no source column is missed or counted
    // twice. Going from 10 to 4 columns the bounds are 0, 2, 5, 7 and 10. The product is 64-bit
    // because two int sizes can overflow an int.
    auto columnBound = [&](int i) { return i == newWidth ? width : int(std::int64_t(i) * width / newWidth); };
    int rowStart = 0;
    for (int r = 0; r < newHeight; ++r) {
        const int rowEnd = int(std::min<std::int64_t>(std::int64_t(r + 1) * height / newHeight, height));
        // An empty box (when enlarging) still covers one source row or column.
        const int y0 = std::min(rowStart, height - 1), y1 = std::max(rowEnd, y0 + 1);
        BYTE* out = GetImageRow(target, r);
        for (int c = 0; c < newWidth; ++c) {
            const int x0 = std::min(columnBound(c), width - 1), x1 = std::max(columnBound(c + 1), x0 + 1);
            std::int64_t set = 0;
            for (int y = y0; y < y1; ++y) {
                const BYTE* row = GetImageRow(bilevel, y);
                for (int x = x0; x < x1; ++x)
                    set += GetRowBit(row, x);
            }
            // A box of 3 by 2 with two set pixels gives 255 - 510 / 6 = 170.
            out[c] = BYTE(255 - set * 255 / (std::int64_t(x1 - x0) * (y1 - y0)));
        }
        rowStart = rowEnd;
    }
    return kRasterOk;
}

// The grey step lets the threshold decide how much ink a box needs. When halving with 128, one set
// pixel of four gives 191 and stays paper, while two give 127 and become ink. Returns null on
// failure; the caller owns the new record.
RasterImage* ResizeBilevel(const RasterImage* image, int newWidth, int newHeight, int threshold)
{
    RasterImage grey;
    if (ResizeToGrey(&grey, image, newWidth, newHeight) != kRasterOk)
        return nullptr;
    RasterImage* result = NewImageRecord();
    if (result && BinarizeGrey(result, &grey, threshold) != kRasterOk) {
        DeleteImage(result);
        result = nullptr;
    }
    FreeImagePixels(&grey);
    return result;
}

// The entries are shares of the pixel count, so they add up to about 1. An image that is not 8-bit
// leaves them all zero.
void GreyHistogram(const RasterImage* grey, double histogram[256])
{
    std::fill(histogram, histogram + 256, 0.0);
    if (GetImageBitCount(grey) != 8)
        return;
    const int width = GetImageWidth(grey), height = GetImageHeight(grey);
    // Four counts of every value, one for each pixel of four: a run of equal pixels (paper) then does not
    // wait on one counter's last increment at every pixel.
    std::array<std::array<std::int64_t, 256>, 4> counts{};
    for (int y = 0; y < height; ++y) {
        const BYTE* row = GetImageRow(grey, y);
        int x = 0;
        for (; x + 4 <= width; x += 4)
            for (std::size_t k = 0; k < 4; ++k)
                ++counts[k][row[x + int(k)]];
        for (; x < width; ++x)
            ++counts[0][row[x]];
    }
    const double total = double(width) * height;
    for (std::size_t i = 0; i < 256; ++i)
        histogram[i] = double(counts[0][i] + counts[1][i] + counts[2][i] + counts[3][i]) / total;
}

// Tries every split k and scores how well the page correlates with a two-level picture made from
// the mean of the values up to k and the mean of those above. The split with the highest
// correlation wins. For a page of only 40s and 200s every k from 40 to 199 scores the same, the
// first one is kept, and the result is 60.
int ComputeAutoThreshold(const RasterImage* grey)
{
    if (GetImageBitCount(grey) != 8)
        return kRasterUnsupported;
    double p[256];
    GreyHistogram(grey, p);
    double mean = 0, square = 0;
    for (int i = 0; i < 256; ++i) {
        mean += i * p[i];
        square += double(i) * i * p[i];
    }
    const double variance = square - mean * mean;
    // Sums over the low class 0..k; a class is empty when it holds no probability at all.
    double lowP = 0, lowM = 0, highP = 0, highM = 0;
    int best = 0;
    double bestScore = 0;
    for (int k = 0; k < 256; ++k) {
        lowP += p[k];
        lowM += k * p[k];
        // The high class is summed afresh for each k and not found by subtraction, whose rounding
        // could leave a tiny remainder and hide that the class is empty.
        highP = 0;
        highM = 0;
        for (int i = k + 1; i < 256; ++i) {
            highP += p[i];
            highM += i * p[i];
        }
        const double m0 = lowP > 0 ? lowM / lowP : 0.0;
        const double m1 = highP > 0 ? highM / highP : 255.0;
        const double q = lowP * m0 + highP * m1;
        const double q2 = lowP * m0 * m0 + highP * m1 * m1;
        const double product = (q2 - q * q) * variance;
        // The product is zero when the page or its two-level picture has no spread; such a split
        // scores 0 instead of dividing by zero.
        const double score = product == 0 ? 0.0 : (lowM * m0 + highM * m1 - q * mean) / std::sqrt(product);
        if (k == 0 || score > bestScore) {
            best = k;
            bestScore = score;
        }
    }
    // BinarizeGrey uses a strict comparison, so the added 20 takes the values up to best + 19 into
    // the ink; the cap keeps 254 and 255 as paper.
    return std::min(best + 20, 254);
}

// Counts set bits whatever the palette says they look like. Only whole bytes are looked at: a
// width of 20 counts 16 columns, and a width under 8 counts one full byte with its padding.
// Without rows the result is NaN, which fails every comparison, so NormalizeBilevelPolarity does
// not invert then.
double BlackFraction(const RasterImage* bilevel)
{
    const int width = GetImageWidth(bilevel), height = GetImageHeight(bilevel);
    const int bytes = std::max(width, 8) / 8;
    std::int64_t set = 0;
    for (int y = 0; y < height; ++y) {
        const BYTE* row = GetImageRow(bilevel, y);
        // Eight bytes a count where the row has them: the count is a library call on plain x86-64.
        int b = 0;
        for (; b + 8 <= bytes; b += 8) {
            std::uint64_t word;
            // Copied because a row address plus b need not suit a direct 64-bit read.
            std::memcpy(&word, row + b, sizeof word);
            set += std::popcount(word);
        }
        for (; b < bytes; ++b)
            set += std::popcount(unsigned(row[b]));
    }
    const double total = 8.0 * bytes * height;
    return total > 0 ? double(set) / total : std::numeric_limits<double>::quiet_NaN();
}

int Invert(RasterImage* image)
{
    const int type = GetPixelType(image);
    if (type == kPixelBilevel) {
        // Covers whole strides, so the padding bits at the row ends are flipped too. The palette
        // stays as it is, which means the picture itself changes.
        const std::size_t n = std::size_t(image->stride) * GetImageHeight(image);
        // Through a copy of the pointer: a byte stored through the image's own could change it, which
        // keeps the loop from running many bytes at a time.
        BYTE* bits = image->bits;
        for (std::size_t i = 0; i < n; ++i)
            bits[i] = BYTE(~bits[i]);
        return kRasterOk;
    }
    if (type == kPixelGrey8) {
        const int width = GetImageWidth(image), height = GetImageHeight(image);
        for (int y = 0; y < height; ++y) {
            BYTE* row = GetImageRow(image, y);
            for (int x = 0; x < width; ++x)
                row[x] = BYTE(255 - row[x]);
        }
        return kRasterOk;
    }
    RasterReport("Invert", kReportError, "Image type not handled");
    return kRasterUnsupported;
}

// Answers kRasterOk even for a kind that Invert refuses; a caller who needs to know calls Invert.
int InvertImage(RasterImage* image)
{
    Invert(image);
    return kRasterOk;
}

int SetBitsInRect(RasterImage* bilevel, int x, int y, int width, int height, int value)
{
    if (!isBilevel(bilevel))
        return kRasterFailed;
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // Added in 64 bits, so a large x plus width cannot overflow before the clip. With x = -5 and
    // width = 10, columns 0 to 4 are written; a negative width writes nothing.
    const int x1 = int(std::min<std::int64_t>(std::int64_t(x) + std::max(width, 0), GetImageWidth(bilevel)));
    const int y1 = int(std::min<std::int64_t>(std::int64_t(y) + std::max(height, 0), GetImageHeight(bilevel)));
    for (int row = y0; row < y1; ++row) {
        BYTE* bits = GetImageRow(bilevel, row);
        for (int col = x0; col < x1; ++col) {
            // Column 10 is byte 1 with mask 0x20.
            const BYTE mask = BYTE(0x80 >> (col & 7));
            bits[col >> 3] = value ? BYTE(bits[col >> 3] | mask) : BYTE(bits[col >> 3] & ~mask);
        }
    }
    return kRasterOk;
}

// The top left corner must lie inside the image, but a size reaching past the edge is cut down to
// what is there. The caller owns the result, and null means a refused kind, a bad rectangle or a
// failed creation.
RasterImage* CropImage(const RasterImage* image, int x, int y, int width, int height)
{
    const int type = GetPixelType(image);
    const int imageWidth = GetImageWidth(image), imageHeight = GetImageHeight(image);
    if (type < 0 || type == kPixelPalette8 || type == kPixelGrey4 || x < 0 || y < 0 || x >= imageWidth ||
        y >= imageHeight || width < 1 || height < 1)
        return nullptr;
    width = std::min(width, imageWidth - x);
    height = std::min(height, imageHeight - y);
    RasterImage* crop = NewImageRecord();
    if (!crop || CreateImage(crop, height, width, type) != kRasterOk) {
        delete crop;
        return nullptr;
    }
    copyResolution(crop, image);
    // This is 0 for a bilevel image, whose rows are copied bit by bit because x need not fall on a
    // byte boundary.
    const int bytesPerPixel = GetImageBitCount(image) / 8;
    for (int row = 0; row < height; ++row) {
        const BYTE* in = GetImageRow(image, y + row);
        BYTE* out = GetImageRow(crop, row);
        if (type == kPixelBilevel) {
            std::memset(out, 0, crop->stride);
            for (int col = 0; col < width; ++col)
                if (GetRowBit(in, x + col))
                    SetRowBit(out, col);
        } else {
            std::memcpy(out, in + std::size_t(x) * bytesPerPixel, std::size_t(width) * bytesPerPixel);
        }
    }
    // Source pixel (x, y) becomes (0, 0) of the crop, hence the negative offsets and no angle.
    TransformPlacement(image, crop, -x, -y, 0);
    return crop;
}

void NormalizeBilevelPolarity(RasterImage** handle, RasterImage** reference)
{
    if (!handle || !*handle || !(*handle)->dib)
        return;
    RasterImage* image = *handle;
    // With a reference only the first two palette entries are taken over; pixels and polarity stay
    // as they are.
    if (reference && *reference) {
        if (GetImagePaletteSize(image) >= 2 && GetImagePaletteSize(*reference) >= 2) {
            GetImagePalette(image)[0] = GetImagePalette(*reference)[0];
            GetImagePalette(image)[1] = GetImagePalette(*reference)[1];
        }
        return;
    }
    if (!isBilevel(image))
        return;
    // A page with fewer than half its bits set is taken to have clear bits as paper. After the
    // inversion more than half are set, so a second call does not flip it back.
    if (BlackFraction(image) < 0.5)
        Invert(image);
    RGBQUAD* palette = GetImagePalette(image);
    palette[0].rgbBlue = palette[0].rgbGreen = palette[0].rgbRed = 255;
    palette[1].rgbBlue = palette[1].rgbGreen = palette[1].rgbRed = 0;
}

int ThresholdPageImage(RasterImage** handle, int threshold)
{
    if (!handle || !*handle)
        return kRasterFailed;
    // Has to be read before BinarizeImage changes the type. Only a page thresholded just now has
    // ink as set bits and needs its polarity settled; one that came in bilevel keeps its own.
    const bool wasBilevel = isBilevel(*handle);
    if (BinarizeImage(*handle, threshold) != kRasterOk)
        return kRasterFailed;
    if (!wasBilevel)
        NormalizeBilevelPolarity(handle, nullptr);
    return kRasterOk;
}
