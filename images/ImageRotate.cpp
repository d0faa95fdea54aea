/*
 * Turns bilevel and 8-bit grey images by any angle. Rotate reduces the angle and picks the route:
 * quarter and half turns move each pixel exactly, a zero angle is a copy, and other angles go to
 * turnFreely, which sizes the target to hold the whole turned page. RotateImageInPlace puts that
 * result into the caller's record. TurnBilevelInPlace is a separate route for pages with paper as
 * set bits: it keeps the page size and weighs four neighbours for each pixel.
 */
#include "images/ImageRotate.h"

#include "images/RasterReport.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Maps a byte to its mirror image, for example 0xB0 to 0x0D, so that a half turn can work on whole
// bytes.
const std::array<BYTE, 256>& reversedBits()
{
    static const std::array<BYTE, 256> table = [] {
        std::array<BYTE, 256> t{};
        for (int i = 0; i < 256; ++i) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                if (i & (1 << b))
                    r |= 0x80 >> b;
            t[i] = BYTE(r);
        }
        return t;
    }();
    return table;
}

void clearPixels(RasterImage* image)
{
    std::memset(image->bits, 0, std::size_t(image->stride) * GetImageHeight(image));
}

int unsupported()
{
    RasterReport("Rotate", kReportError, "Image type not supported");
    return kRasterUnsupported;
}

// The angle brought into (-180, 180].
double normalisedDegrees(double degrees)
{
    // fmod keeps the sign and stays within one turn of zero, so a single correction is enough: 270
    // becomes -90, -270 becomes 90 and -180 becomes 180.
    double d = std::fmod(degrees, 360.0);
    if (d > 180)
        d -= 360;
    else if (d <= -180)
        d += 360;
    return d;
}

// Quarter turns (quarter = 1 for 90, -1 for -90) and the half turn (quarter = 2).
int turn(RasterImage* target, const RasterImage* source, int quarter)
{
    const int type = GetPixelType(source);
    if (type != kPixelBilevel && type != kPixelGrey8)
        return unsupported();
    const int w = GetImageWidth(source), h = GetImageHeight(source);
    const bool half = quarter == 2;
    const int result = CreateImage(target, half ? h : w, half ? w : h, type);
    if (result != kRasterOk)
        return result;
    SetResolutionX(target, GetResolutionX(source));
    SetResolutionY(target, GetResolutionY(source));
    // Where a source pixel lands. For a page 4 wide and 3 high, quarter 1 sends (3, 0) to (0, 0),
    // and quarter -1 sends (0, 0) to (2, 0).
    auto destination = [&](int x, int y, int& tx, int& ty) {
        if (quarter == 1) {
            tx = y;
            ty = w - 1 - x;
        } else if (quarter == -1) {
            tx = h - 1 - y;
            ty = x;
        } else {
            tx = w - 1 - x;
            ty = h - 1 - y;
        }
    };
    if (type == kPixelGrey8) {
        for (int y = 0; y < h; ++y) {
            const BYTE* in = GetImageRow(source, y);
            for (int x = 0; x < w; ++x) {
                int tx, ty;
                destination(x, y, tx, ty);
                GetImageRow(target, ty)[tx] = in[x];
            }
        }
    } else if (half && w % 8 == 0) {
        // With a width that is a multiple of 8 the mirrored row still starts on a byte boundary,
        // so bytes go in reverse order with their bits mirrored. Other widths would need shifting
        // and take the bit route below.
        const auto& reverse = reversedBits();
        const int bytes = w / 8;
        for (int y = 0; y < h; ++y) {
            const BYTE* in = GetImageRow(source, y);
            BYTE* out = GetImageRow(target, h - 1 - y);
            std::memset(out, 0, target->stride);
            for (int b = 0; b < bytes; ++b)
                out[bytes - 1 - b] = reverse[in[b]];
        }
    } else {
        clearPixels(target);
        const int bytes = (w + 7) / 8;
        for (int y = 0; y < h; ++y) {
            const BYTE* in = GetImageRow(source, y);
            for (int b = 0; b < bytes; ++b) {
                // A byte without set bits has nothing to move, as the target is already clear;
                // this skips most of a page with little ink.
                if (!in[b])
                    continue;
                for (int x = b * 8; x < b * 8 + 8 && x < w; ++x)
                    if (GetRowBit(in, x)) {
                        int tx, ty;
                        destination(x, y, tx, ty);
                        SetRowBit(GetImageRow(target, ty), tx);
                    }
            }
        }
    }
    const double pi = std::numbers::pi;
    // The offsets are where the source's corner (0, 0) lands. They are measured on pixel edges,
    // hence w and h and not w - 1 and h - 1.
    if (quarter == 1)
        TransformPlacement(source, target, 0, w, pi / 2);
    else if (quarter == -1)
        TransformPlacement(source, target, h, 0, -pi / 2);
    else
        TransformPlacement(source, target, w, h, pi);
    return kRasterOk;
}

int turnFreely(RasterImage* target, const RasterImage* source, double degrees, bool fill)
{
    const int type = GetPixelType(source);
    if (type != kPixelBilevel && type != kPixelGrey8)
        return unsupported();
    const int w = GetImageWidth(source), h = GetImageHeight(source);
    const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    // Size of the box around the turned page, rounded to the nearest pixel: 1000 by 500 at 30
    // degrees gives 1116 by 933.
    const double newW = std::floor(std::fabs(s) * h + std::fabs(c) * w + 0.5);
    const double newH = std::floor(std::fabs(s) * w + std::fabs(c) * h + 0.5);
    // Tested while still double, before the conversion to int.
    if (newW > kMaxImageSide || newH > kMaxImageSide)
        return kRasterFailed;
    const int tw = int(newW), th = int(newH);
    // An angle too small to change the rounded size ends as a plain copy: 100 by 100 at 0.1
    // degrees comes to about 100.17, which rounds to 100.
    if (tw == w && th == h)
        return CopyImage(target, source);
    const int result = CreateImage(target, th, tw, type);
    if (result != kRasterOk)
        return result;
    SetResolutionX(target, GetResolutionX(source));
    SetResolutionY(target, GetResolutionY(source));
    // Here each set source pixel is sent forward to its place in the target, so the cost follows
    // the amount of ink and the uncovered corners stay clear.
    if (type == kPixelBilevel && fill) {
        clearPixels(target);
        const int bytes = (w + 7) / 8;
        for (int y = 0; y < h; ++y) {
            const BYTE* in = GetImageRow(source, y);
            const double yc = y - h / 2.0;
            for (int b = 0; b < bytes; ++b) {
                if (!in[b])
                    continue;
                for (int x = b * 8; x < b * 8 + 8 && x < w; ++x) {
                    if (!GetRowBit(in, x))
                        continue;
                    const double xc = x - w / 2.0;
                    const double fx = std::floor(c * xc + s * yc + tw / 2.0);
                    const double fy = std::floor(c * yc - s * xc + th / 2.0);
                    // The target size was rounded, so a pixel at a corner can land just outside
                    // it.
                    if (fx >= 0 && fy >= 0 && fx < tw && fy < th)
                        SetRowBit(GetImageRow(target, int(fy)), int(fx));
                }
            }
        }
        // The offsets are the forward mapping above applied to source point (0, 0); a change to
        // one needs the same change in the other.
        TransformPlacement(source, target, tw / 2.0 - (w / 2.0) * c - (h / 2.0) * s,
                           th / 2.0 - (h / 2.0) * c + (w / 2.0) * s, a);
        return kRasterOk;
    }
    // Grey pages, and bilevel ones without fill, go the other way: each target pixel looks up its
    // nearest source pixel, so every one gets a value.
    for (int row = 0; row < th; ++row) {
        BYTE* out = GetImageRow(target, row);
        if (type == kPixelBilevel)
            std::memset(out, 0, target->stride);
        const int j = row - th / 2;
        for (int col = 0; col < tw; ++col) {
            const int i = col - tw / 2;
            // The inverse of the forward mapping, so that both turn the same way.
            const double fx = std::floor(c * i - s * j + w / 2 + 0.5);
            const double fy = std::floor(c * j + s * i + h / 2 + 0.5);
            const bool inside = fx >= 0 && fy >= 0 && fx < w && fy < h;
            if (type == kPixelGrey8) {
                out[col] = inside ? GetImageRow(source, int(fy))[int(fx)] : BYTE(fill ? 255 : 0);
            } else {
                // Bilevel pages get here only with fill off, so places outside the source become
                // set bits, the paper of the page holder.
                if (inside ? GetRowBit(GetImageRow(source, int(fy)), int(fx)) : !fill)
                    SetRowBit(out, col);
            }
        }
    }
    // Uses whole-number halves, as the lookup above does, so that the placement matches the
    // pixels.
    TransformPlacement(source, target, tw / 2 - (w / 2) * c - (h / 2) * s, th / 2 - (h / 2) * c + (w / 2) * s,
                       a);
    return kRasterOk;
}

} // namespace

int Rotate(RasterImage* target, const RasterImage* source, double degrees, bool fill)
{
    RasterReport("Rotate", kReportInfo, "Rotation d'image d'un angle = %f", degrees);
    // The finite test comes before the angle is reduced, because fmod of an infinity is NaN and
    // would match none of the cases below.
    if (!target || GetPixelType(source) < 0 || !std::isfinite(degrees))
        return kRasterFailed;
    const double d = normalisedDegrees(degrees);
    // Exact comparison works because fmod is exact: 450 gives precisely 90. An angle of 89.999
    // takes the free route.
    if (d == 90)
        return turn(target, source, 1);
    if (d == -90)
        return turn(target, source, -1);
    if (d == 180)
        return turn(target, source, 2);
    if (d == 0)
        return CopyImage(target, source);
    return turnFreely(target, source, d, fill);
}

int RotateImageInPlace(RasterImage* image, double degrees)
{
    RasterImage turned;
    if (!image || Rotate(&turned, image, degrees, true) != kRasterOk)
        return kRasterFailed;
    // Read before the old pixels are freed and the record is overwritten.
    const int dpiX = GetResolutionX(image), dpiY = GetResolutionY(image);
    FreeImagePixels(image);
    *image = turned;
    const double d = normalisedDegrees(degrees);
    // Rotate copies the resolutions unswapped, but a quarter turn exchanges the axes: a page of
    // 200 by 100 dpi becomes 100 by 200.
    if (d == 90 || d == -90) {
        SetResolutionX(image, dpiY);
        SetResolutionY(image, dpiX);
    }
    return kRasterOk;
}

// Width, height and stride stay as they were, so whatever turns past the edge is lost and the
// corners that open up become paper.
int TurnBilevelInPlace(RasterImage* image, double degrees)
{
    if (GetPixelType(image) != kPixelBilevel || !std::isfinite(degrees))
        return kRasterUnsupported;
    const int w = GetImageWidth(image), h = GetImageHeight(image);
    const std::size_t rowBytes = std::size_t(GetImageStride(image));
    std::vector<const BYTE*> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[std::size_t(y)] = GetImageRow(image, y);
    // Starts as all paper, padding included, and the loop only clears bits for ink. A separate
    // buffer is needed because `ink` goes on reading the old rows until the last pixel is done.
    std::vector<BYTE> turned(rowBytes * std::size_t(h), 0xFF);
    // Ink is a clear bit; outside the page is paper.
    const auto ink = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && !GetRowBit(rows[std::size_t(y)], x);
    };
    // Source places in 16.16 fixed point, stepped along each row: the inverse of the forward mapping of
    // Rotate, so that both turn the same way.
    constexpr int kShift = 16;
    constexpr std::int64_t kOne = std::int64_t(1) << kShift, kHalf = kOne / 2;
    const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    const auto fixed = [&](double v) { return std::int64_t(std::llround(v * double(kOne))); };
    const std::int64_t stepX = fixed(c), stepY = fixed(s);
    for (int row = 0; row < h; ++row) {
        BYTE* out = turned.data() + rowBytes * std::size_t(row);
        const double j = row - h / 2.0, i = -w / 2.0;
        // Each row starts from a freshly computed place, so the rounding of the steps does not
        // build up from row to row; over 10000 columns it stays below 0.08 pixel.
        std::int64_t fx = fixed(c * i - s * j + w / 2.0), fy = fixed(c * j + s * i + h / 2.0);
        for (int col = 0; col < w; ++col, fx += stepX, fy += stepY) {
            // The shift rounds down for negative places too: -0.5 is -32768 and gives -1, where a
            // division would give 0 and pull in the edge pixel.
            const int x0 = int(fx >> kShift), y0 = int(fy >> kShift);
            const bool a00 = ink(x0, y0), a10 = ink(x0 + 1, y0), a01 = ink(x0, y0 + 1),
                       a11 = ink(x0 + 1, y0 + 1);
            if (!(a00 || a10 || a01 || a11))
                continue;
            // The fraction within the pixel, never negative: for -32768 it is 32768, one half.
            const std::int64_t tx = fx & (kOne - 1), ty = fy & (kOne - 1);
            const std::int64_t cover = (a00 ? (kOne - tx) * (kOne - ty) : 0) + (a10 ? tx * (kOne - ty) : 0) +
                                       (a01 ? (kOne - tx) * ty : 0) + (a11 ? tx * ty : 0);
            // The four weights add up to kOne * kOne, which is 2 to the power 32 and needs 64
            // bits. Half or more makes ink: at the middle of four pixels each weighs a quarter, so
            // two of them are enough.
            if (cover >= kHalf * kOne)
                out[col >> 3] &= BYTE(~(0x80 >> (col & 7)));
        }
    }
    for (int row = 0; row < h; ++row)
        std::memcpy(GetImageRow(image, row), turned.data() + rowBytes * std::size_t(row), rowBytes);
    return kRasterOk;
}
