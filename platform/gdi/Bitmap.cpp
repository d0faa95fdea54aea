/*
 * Converts between packed DIB rows and the 32-bit QImage in which a bitmap keeps its pixels. A
 * header first passes dibFormat, which yields the stride, row order and colour count that readRows
 * and writeRow rely on without checking again. A DIB section holds its pixels twice, as image and
 * as dibBits: the image is current while a device context has the bitmap selected, the bytes at
 * other times, and dibToImage and imageToDib carry the pixels across at each change. Drawing a DIB
 * decodes the wanted part into a temporary image and leaves stretching, clipping and raster
 * operations to CDC::StretchBlt.
 */
#include "platform/gdi/Bitmap.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiData.h"

#include <QHash>
#include <QPainter>
#include <cstring>
#include <limits>

namespace vl {

namespace {

// Larger pictures fail to allocate, so callers can fall back (a page view zooms out).
constexpr long long kMaxPixels = 1LL << 28;
// Both limits hold at once: a picture 65536 pixels wide may have at most 4096 rows, since 65536 *
// 4096 is exactly kMaxPixels.
constexpr int kMaxSide = 1 << 16;

// Gives a null image when the size is refused or the memory cannot be had, so callers test isNull.
// The pixels of a good image are uninitialised and must be filled before use.
QImage newImage(int w, int h)
{
    if (!CBitmap::CanHold(w, h))
        return QImage();
    QImage img(w, h, QImage::Format_RGB32);
    return img;
}

// Expects f to come from dibFormat, which keeps f.colors within what the depth can index, and info
// to carry that many entries. An 8-bit DIB with 16 colours gives 256 entries, of which 16 to 255
// stay black; 24 and 32 bits give an empty table.
std::vector<QRgb> colourTable(const BITMAPINFO* info, const DibFormat& f)
{
    // Padded to the full depth so that any index in the pixels finds an entry.
    std::vector<QRgb> table(f.bitCount <= 8 ? (size_t{1} << f.bitCount) : 0, qRgb(0, 0, 0));
    for (int i = 0; i < f.colors; ++i) {
        const RGBQUAD& q = info->bmiColors[i];
        table[static_cast<size_t>(i)] = qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    return table;
}

// The table for a bitmap that has no palette of the wanted depth. Depths other than 1 and 4 get
// 256 greys in which the index is the brightness.
std::vector<QRgb> defaultTable(int bitCount)
{
    std::vector<QRgb> t;
    if (bitCount == 1) {
        t = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    } else if (bitCount == 4) {
        // The sixteen colours of the standard VGA palette.
        static const QRgb vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                     0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                     0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
        // The literals above have a zero top byte; setting it makes the entries opaque like those
        // qRgb builds.
        for (QRgb c : vga)
            t.push_back(c | 0xff000000u);
    } else {
        for (int i = 0; i < 256; ++i)
            t.push_back(qRgb(i, i, i));
    }
    return t;
}

// Converts DIB rows into image rows. Row r of the DIB memory is image row (topDown ? r : height-1-r).
void readRows(const DibFormat& f, const std::vector<QRgb>& table, const unsigned char* bits, int firstScan,
              int scans, QImage& img, int imageRowOfScan0, int rowStep, int xSrc)
{
    // s counts the rows present in bits, while firstScan + s is the row's number in the whole DIB,
    // so bits points at row firstScan and not at row 0.
    for (int s = 0; s < scans; ++s) {
        // For a bottom-up DIB of 10 rows, imageRowOfScan0 is 9 and rowStep is -1; with firstScan 2
        // the first row in bits lands on image row 7.
        const int y = imageRowOfScan0 + (firstScan + s) * rowStep;
        // Rows outside the image are skipped, which lets SetDIBits pass a DIB taller than the
        // bitmap.
        if (y < 0 || y >= img.height())
            continue;
        const unsigned char* row = bits + static_cast<size_t>(s) * f.stride;
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        // The image's width sets how many pixels are read from a row, so the caller must keep xSrc
        // + img.width() within f.width.
        for (int x = 0; x < img.width(); ++x) {
            const int sx = x + xSrc;
            QRgb c = 0;
            switch (f.bitCount) {
            case 1:
                // The leftmost pixel is the highest bit of its byte: pixel 10 is in byte 1,
                // shifted down by 5.
                c = table[(row[sx >> 3] >> (7 - (sx & 7))) & 1];
                break;
            case 4:
                // Two pixels share a byte, the even one in the high half.
                c = table[(row[sx >> 1] >> ((sx & 1) ? 0 : 4)) & 0xF];
                break;
            case 8:
                c = table[row[sx]];
                break;
            case 24:
                // DIB pixels are stored blue, green, red, hence the reversed offsets.
                c = qRgb(row[sx * 3 + 2], row[sx * 3 + 1], row[sx * 3]);
                break;
            case 32:
                c = qRgb(row[sx * 4 + 2], row[sx * 4 + 1], row[sx * 4]);
                break;
            }
            out[x] = c | 0xff000000u;
        }
    }
}

// The nearest table entry, remembered per colour.
class PaletteMatcher
{
public:
    // Keeps a reference to the table, so the table must outlive the matcher.
    explicit PaletteMatcher(const std::vector<QRgb>& table) : m_table(table) {}
    // Searches by squared distance in red, green and blue, and a tie goes to the lower index.
    // Between black and white, grey 127 gives 48387 against 49152 and becomes black, while grey
    // 128 becomes white.
    int index(QRgb c)
    {
        // Without the alpha byte, pixels of the same colour share one cache entry.
        c &= 0xffffff;
        auto it = m_cache.constFind(c);
        if (it != m_cache.constEnd())
            return it.value();
        int best = 0;
        long long bestDist = std::numeric_limits<long long>::max();
        for (size_t i = 0; i < m_table.size(); ++i) {
            const long long dr = qRed(m_table[i]) - qRed(c), dg = qGreen(m_table[i]) - qGreen(c),
                            db = qBlue(m_table[i]) - qBlue(c);
            const long long d = dr * dr + dg * dg + db * db;
            if (d < bestDist) {
                bestDist = d;
                best = static_cast<int>(i);
            }
        }
        m_cache.insert(c, best);
        return best;
    }

private:
    const std::vector<QRgb>& m_table;
    QHash<QRgb, int> m_cache;
};

// Packs one image row into one DIB row. The row buffer must hold f.stride bytes and width must not
// exceed f.width; match is consulted for depths up to 8 bits.
void writeRow(const DibFormat& f, PaletteMatcher* match, const QRgb* in, int width, unsigned char* row)
{
    // The 1-bit and 4-bit cases OR into the row, so it must start at zero. This also clears the
    // padding and the fourth byte of each 32-bit pixel.
    std::memset(row, 0, f.stride);
    for (int x = 0; x < width; ++x) {
        const QRgb c = in[x];
        switch (f.bitCount) {
        case 1:
            if (match->index(c))
                row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
            break;
        case 4:
            row[x >> 1] |= static_cast<unsigned char>(match->index(c) << ((x & 1) ? 0 : 4));
            break;
        case 8:
            row[x] = static_cast<unsigned char>(match->index(c));
            break;
        case 24:
            row[x * 3] = static_cast<unsigned char>(qBlue(c));
            row[x * 3 + 1] = static_cast<unsigned char>(qGreen(c));
            row[x * 3 + 2] = static_cast<unsigned char>(qRed(c));
            break;
        case 32:
            row[x * 4] = static_cast<unsigned char>(qBlue(c));
            row[x * 4 + 1] = static_cast<unsigned char>(qGreen(c));
            row[x * 4 + 2] = static_cast<unsigned char>(qRed(c));
            break;
        }
    }
}

// The returned pointer shares ownership, which keeps the bitmap's data alive until the calling
// function is done; callers test it for null.
std::shared_ptr<BitmapData> bitmapOf(HBITMAP handle)
{
    return lookupAs<BitmapData>(reinterpret_cast<HGDIOBJ>(handle), GdiKind::Bitmap);
}

} // namespace

// Leaves *f untouched on failure. A result of true means positive sizes within the limits, a
// supported depth and a colour count no larger than the depth can index.
bool dibFormat(const BITMAPINFOHEADER& h, DibFormat* f)
{
    // The smallest LONG has no positive counterpart, so negating it below would overflow.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        h.biHeight == 0 || h.biHeight == std::numeric_limits<LONG>::min() || h.biPlanes > 1)
        return false;
    if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 24 &&
        h.biBitCount != 32)
        return false;
    DibFormat out;
    out.width = h.biWidth;
    out.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    out.topDown = h.biHeight < 0;
    out.bitCount = h.biBitCount;
    if (out.width > kMaxSide || out.height > kMaxSide ||
        static_cast<long long>(out.width) * out.height > kMaxPixels)
        return false;
    // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 is 3,
    // so the stride is 12 bytes for 9 bytes of pixels.
    out.stride = ((static_cast<size_t>(out.width) * out.bitCount + 31) / 32) * 4;
    out.imageSize = out.stride * static_cast<size_t>(out.height);
    if (out.bitCount <= 8) {
        // A biClrUsed of zero means the full table. A larger count than the depth can index is
        // refused, because colourTable writes that many entries into a table of the full size.
        const DWORD full = 1u << out.bitCount;
        if (h.biClrUsed > full)
            return false;
        out.colors = static_cast<int>(h.biClrUsed ? h.biClrUsed : full);
    }
    *f = out;
    return true;
}

// Takes over what was written into the section's memory. Does nothing for an ordinary bitmap.
void BitmapData::dibToImage()
{
    DibFormat f;
    if (!isDibSection || !dibFormat(dibHeader, &f))
        return;
    readRows(f, palette, dibBits.data(), 0, f.height, image, f.topDown ? 0 : f.height - 1, f.topDown ? 1 : -1,
             0);
}

// The way back, from image to memory. At 8 bits or less a drawn colour that is not in the palette
// becomes the nearest entry, so a round trip can change it.
void BitmapData::imageToDib()
{
    DibFormat f;
    if (!isDibSection || !dibFormat(dibHeader, &f))
        return;
    // One matcher serves the whole picture, so each distinct colour is searched for once.
    PaletteMatcher match(palette);
    for (int r = 0; r < f.height; ++r) {
        const int y = f.topDown ? r : f.height - 1 - r;
        writeRow(f, &match, reinterpret_cast<const QRgb*>(image.constScanLine(y)), f.width,
                 dibBits.data() + static_cast<size_t>(r) * f.stride);
    }
}

} // namespace vl

bool CBitmap::CanHold(int width, int height)
{
    // The product is taken in long long because two sides of 65536 multiply to 2^32, past the
    // range of int.
    return width > 0 && height > 0 && width <= vl::kMaxSide && height <= vl::kMaxSide &&
           static_cast<long long>(width) * height <= vl::kMaxPixels;
}

// The new data is built apart and handed over at the end, so a failure returns before the object
// is changed.
BOOL CBitmap::CreateBitmap(int width, int height, UINT /*planes*/, UINT bitsPerPixel, const void* bits)
{
    auto d = std::make_shared<vl::BitmapData>();
    d->image = vl::newImage(width, height);
    if (d->image.isNull())
        return FALSE;
    d->bitsPixel = bitsPerPixel == 1 ? 1 : 32;
    d->image.fill(0xff000000u);
    if (bits) {
        const auto* src = static_cast<const unsigned char*>(bits);
        // These rows are padded to 16 bits, unlike DIB rows: 10 monochrome pixels take (10 + 15) /
        // 16 * 2 = 2 bytes here and 4 in a DIB.
        const size_t stride = ((static_cast<size_t>(width) * (d->monochrome() ? 1 : 32) + 15) / 16) * 2;
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = src + stride * static_cast<size_t>(y);
            auto* out = reinterpret_cast<QRgb*>(d->image.scanLine(y));
            for (int x = 0; x < width; ++x)
                out[x] = d->monochrome() ? (((row[x >> 3] >> (7 - (x & 7))) & 1) ? 0xffffffffu : 0xff000000u)
                                         : qRgb(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
        }
    }
    return adopt(std::move(d));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    if (width == 0 || height == 0)
        return CreateBitmap(1, 1, 1, 1, nullptr);
    // A null dc gives a colour bitmap. A fresh memory DC still holds the 1x1 monochrome default,
    // so asking with it gives a monochrome bitmap; ask with the DC that holds the colour picture.
    const bool mono = dc && dc->GetDeviceCaps(BITSPIXEL) == 1;
    return CreateBitmap(width, height, 1, mono ? 1 : 32, nullptr);
}

int CBitmap::GetBitmap(BITMAP* info) const
{
    return GetObject(sizeof(BITMAP), info);
}

// Decodes just the rows and columns of the source rectangle that exist, sets them on a canvas of
// the rectangle's full size, and has StretchBlt draw that canvas from a temporary DC.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT /*usage*/,
                  DWORD rop)
{
    CDC* target = CDC::FromHandle(dc);
    vl::DibFormat f;
    if (!target || !bits || !info || !vl::dibFormat(info->bmiHeader, &f) || srcWidth == 0 || srcHeight == 0)
        return 0;
    // The source rectangle in top-down image rows; bottom-up DIBs count ySrc from the bottom.
    QRect src(QPoint(std::min(xSrc, xSrc + srcWidth), 0), QSize(std::abs(srcWidth), std::abs(srcHeight)));
    // A negative height runs back from ySrc: ySrc 10 with height -4 covers rows 6 to 9.
    const int yTop = std::min(ySrc, ySrc + srcHeight);
    // In a bottom-up DIB of 100 rows, yTop 10 with 20 source rows gives top 100 - 10 - 20 = 70, so
    // image rows 70 to 89.
    src.moveTop(f.topDown ? yTop : f.height - yTop - src.height());
    const QRect clipped = src.intersected(QRect(0, 0, f.width, f.height));
    if (clipped.isEmpty())
        return 0;
    // The canvas keeps the full source size so that the scale to the destination stays right when
    // part of the rectangle lies outside the DIB; that part shows white.
    QImage pixels(src.size(), QImage::Format_RGB32);
    pixels.fill(Qt::white);
    QImage part(clipped.size(), QImage::Format_RGB32);
    const auto table = vl::colourTable(info, f);
    // Scans holding the clipped rows.
    const int firstScan = f.topDown ? clipped.top() : f.height - 1 - clipped.bottom();
    // base already points at the first wanted row, which is why readRows gets 0 as its first scan.
    const auto* base = static_cast<const unsigned char*>(bits) + static_cast<size_t>(firstScan) * f.stride;
    if (f.topDown)
        vl::readRows(f, table, base, 0, clipped.height(), part, 0, 1, clipped.left());
    else
        vl::readRows(f, table, base, 0, clipped.height(), part, clipped.height() - 1, -1, clipped.left());
    {
        // The block closes the painter before the picture is mirrored and shared.
        QPainter p(&pixels);
        p.drawImage(clipped.topLeft() - src.topLeft(), part);
    }
    if ((srcWidth < 0) || (srcHeight < 0))
        pixels = pixels.mirrored(srcWidth < 0, srcHeight < 0);
    CDC mem;
    QImage holder = pixels;
    mem.attachImage(&holder);
    const BOOL ok = target->StretchBlt(xDest, yDest, destWidth, destHeight, &mem, 0, 0, holder.width(),
                                       holder.height(), rop);
    // holder is declared after mem and is destroyed before it, so mem must let go of the pointer
    // first.
    mem.detachImage();
    return ok ? std::abs(srcHeight) : 0;
}

namespace {
constexpr DWORD kMaxSideForDevice = 1 << 16;
}

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    vl::DibFormat f;
    // startScan is tested here so that the unsigned subtraction below cannot wrap, and the size
    // limits make the later casts to int exact.
    if (!info || !vl::dibFormat(info->bmiHeader, &f) || startScan >= static_cast<UINT>(f.height) ||
        width > static_cast<DWORD>(kMaxSideForDevice) || height > static_cast<DWORD>(kMaxSideForDevice))
        return 0;
    // bits hold scans [startScan, startScan + scanLines): treat them as a DIB of that many rows.
    const UINT scans = std::min<UINT>(scanLines, static_cast<UINT>(f.height) - startScan);
    BITMAPINFOHEADER h = info->bmiHeader;
    // The sign carries the row order over. With scanLines 0 the height becomes 0, which dibFormat
    // refuses inside StretchDIBits, so the result is 0.
    h.biHeight = f.topDown ? -static_cast<LONG>(scans) : static_cast<LONG>(scans);
    // One entry more than the colours, because BITMAPINFO itself contains one even when a DIB has
    // no table.
    std::vector<unsigned char> copy(sizeof(BITMAPINFOHEADER) +
                                    sizeof(RGBQUAD) * static_cast<size_t>(f.colors + 1));
    std::memcpy(copy.data(), &h, sizeof h);
    std::memcpy(copy.data() + sizeof h, info->bmiColors, sizeof(RGBQUAD) * static_cast<size_t>(f.colors));
    const auto* part = reinterpret_cast<const BITMAPINFO*>(copy.data());
    // Source y counts in scans (from the bottom for bottom-up DIBs); shift it into the part's scans.
    const int y = ySrc - static_cast<int>(startScan);
    const int w = static_cast<int>(width), hgt = static_cast<int>(height);
    return StretchDIBits(dc, xDest, yDest, w, hgt, xSrc, y, w, hgt, bits, part, usage, SRCCOPY)
               ? static_cast<int>(scans)
               : 0;
}

int GetDIBits(HDC /*dc*/, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
              UINT /*usage*/)
{
    auto b = vl::bitmapOf(bitmap);
    if (!b || !info)
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    const QImage& img = b->image;
    // A depth of zero with no buffer asks for the bitmap's own format: the header is filled and
    // the colour table left alone.
    if (!bits && h.biBitCount == 0) {
        h.biWidth = img.width();
        h.biHeight = img.height();
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(b->monochrome()   ? 1
                                         : b->isDibSection ? b->dibHeader.biBitCount
                                                           : 32);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(((static_cast<size_t>(img.width()) * h.biBitCount + 31) / 32) * 4 *
                                           static_cast<size_t>(img.height()));
        return img.height();
    }
    // The caller's size may be stale: rows come at the bitmap's width, in the order the sign asks.
    h.biWidth = img.width();
    h.biHeight = h.biHeight < 0 ? -img.height() : img.height();
    h.biCompression = BI_RGB;
    h.biClrUsed = 0;
    vl::DibFormat f;
    // biClrUsed was just cleared, so f.colors is the full 2, 16 or 256 and the caller's bmiColors
    // must have room for that many.
    if (!vl::dibFormat(h, &f))
        return 0;
    h.biSizeImage = static_cast<DWORD>(f.imageSize);
    std::vector<QRgb> table;
    // The same table goes to the caller and to the matcher below, so the indices in the rows agree
    // with the colours handed out.
    if (f.bitCount <= 8) {
        table =
            b->palette.size() == static_cast<size_t>(f.colors) ? b->palette : vl::defaultTable(f.bitCount);
        for (int i = 0; i < f.colors; ++i)
            info->bmiColors[i] = RGBQUAD{static_cast<BYTE>(qBlue(table[static_cast<size_t>(i)])),
                                         static_cast<BYTE>(qGreen(table[static_cast<size_t>(i)])),
                                         static_cast<BYTE>(qRed(table[static_cast<size_t>(i)])), 0};
    }
    if (!bits)
        return img.height();
    // Outside a device context the section's memory is current; img refers to the same image and
    // sees the refresh.
    if (b->isDibSection && b->selectedCount == 0)
        b->dibToImage();
    if (start >= static_cast<UINT>(f.height))
        return 0;
    // Comparing with the rows left after start avoids adding start and lines, which could
    // overflow.
    const UINT count = std::min<UINT>(lines, static_cast<UINT>(f.height) - start);
    vl::PaletteMatcher match(table);
    for (UINT s = 0; s < count; ++s) {
        const int scan = static_cast<int>(start + s);
        const int y = f.topDown ? scan : f.height - 1 - scan;
        vl::writeRow(f, &match, reinterpret_cast<const QRgb*>(img.constScanLine(y)), f.width,
                     static_cast<unsigned char*>(bits) + static_cast<size_t>(s) * f.stride);
    }
    return static_cast<int>(count);
}

int SetDIBits(HDC /*dc*/, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT /*usage*/)
{
    auto b = vl::bitmapOf(bitmap);
    vl::DibFormat f;
    if (!b || !bits || !info || !vl::dibFormat(info->bmiHeader, &f) || start >= static_cast<UINT>(f.height))
        return 0;
    const UINT count = std::min<UINT>(lines, static_cast<UINT>(f.height) - start);
    const auto table = vl::colourTable(info, f);
    // Outside a DC a DIB section's memory is what counts: start from it and write back to it.
    const bool section = b->isDibSection && b->selectedCount == 0;
    // Rows this call does not cover must be current too, because imageToDib below rewrites the
    // whole memory from the image.
    if (section)
        b->dibToImage();
    // Scan s of the DIB lands on image row (topDown ? s : height-1-s), clipped to the bitmap.
    QImage rows(std::min(f.width, b->image.width()), b->image.height(), QImage::Format_RGB32);
    // The working copy is no wider than the DIB, since readRows reads as many pixels per row as
    // its image is wide. Rows the DIB does not reach keep their old pixels.
    rows = b->image.copy(0, 0, std::min(f.width, b->image.width()), b->image.height());
    vl::readRows(f, table, static_cast<const unsigned char*>(bits), static_cast<int>(start),
                 static_cast<int>(count), rows, f.topDown ? 0 : f.height - 1, f.topDown ? 1 : -1, 0);
    for (int y = 0; y < rows.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(b->image.scanLine(y));
        const auto* in = reinterpret_cast<const QRgb*>(rows.constScanLine(y));
        for (int x = 0; x < rows.width(); ++x)
            out[x] = b->monochrome() ? vl::monoColor(in[x]) : in[x];
    }
    if (section)
        b->imageToDib();
    return static_cast<int>(count);
}

HBITMAP CreateDIBSection(HDC /*dc*/, const BITMAPINFO* info, UINT /*usage*/, void** bits, HANDLE /*section*/,
                         DWORD /*offset*/)
{
    vl::DibFormat f;
    // Cleared first, so that a caller who looks at the pointer after a failure finds null.
    if (bits)
        *bits = nullptr;
    if (!info || !vl::dibFormat(info->bmiHeader, &f))
        return nullptr;
    auto d = std::make_shared<vl::BitmapData>();
    d->image = vl::newImage(f.width, f.height);
    if (d->image.isNull())
        return nullptr;
    d->image.fill(Qt::black);
    d->bitsPixel = f.bitCount;
    d->isDibSection = true;
    d->dibHeader = info->bmiHeader;
    d->dibHeader.biClrUsed = static_cast<DWORD>(f.colors);
    d->dibHeader.biSizeImage = static_cast<DWORD>(f.imageSize);
    // Padded to the full depth, this is the size GetDIBits looks for when it is asked for the
    // section's own depth.
    d->palette = vl::colourTable(info, f);
    // The caller is given a pointer into this buffer, so it must not be resized while the section
    // lives.
    d->dibBits.assign(f.imageSize, 0);
    if (bits)
        *bits = d->dibBits.data();
    return reinterpret_cast<HBITMAP>(vl::registerObject(std::move(d)));
}

// Writes back sections that are selected at the moment. For the others the memory is current, and
// copying the image over it would lose what the caller wrote there.
BOOL GdiFlush()
{
    vl::forEachObject([](vl::GdiData& d) {
        if (d.kind == vl::GdiKind::Bitmap) {
            auto& b = static_cast<vl::BitmapData&>(d);
            if (b.isDibSection && b.selectedCount > 0)
                b.imageToDib();
        }
    });
    return TRUE;
}
