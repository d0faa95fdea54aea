/*
 * Carries the Windows-style clipboard calls over to Qt's clipboard. One shared State holds the
 * open flag, the QMimeData being put together and the blocks to free. SetClipboardData turns a
 * block into text or an image in the pending data, and CloseClipboard publishes that and frees the
 * blocks. GetClipboardData goes the other way, into new blocks, and reads pending data before the
 * system's. Putting, getting and emptying need an open clipboard; asking for a format does not.
 */
#include "platform/clip/Clipboard.h"

#include "platform/core/Dib.h"
#include "platform/core/Log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct State
{
    bool open = false;
    // Null when nothing was put or emptied since opening; closing then leaves the system clipboard
    // as it is.
    std::unique_ptr<QMimeData> pending;
    // Blocks taken in by SetClipboardData and blocks handed out by GetClipboardData, freed
    // together at close.
    std::vector<HGLOBAL> handles;
};

State& state()
{
    static State s;
    return s;
}

constexpr std::uint32_t kInfoHeaderSize = 40;
// At this limit a 32-bit picture takes 131072 bytes a row and 2^32 bytes in all, so the size check
// needs 64 bits.
constexpr std::int32_t kMaxSide = 32768;

// Every size and offset is checked against the block, so a damaged picture is refused.
bool dibToImage(const BYTE* data, size_t size, QImage& image)
{
    if (size < kInfoHeaderSize)
        return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, data, sizeof header);
    const std::uint32_t headerSize = header.biSize;
    const std::int32_t width = header.biWidth;
    const std::int32_t rawHeight = header.biHeight;
    const WORD bits = header.biBitCount;
    std::uint32_t colors = header.biClrUsed;
    if (headerSize < kInfoHeaderSize || headerSize > size || header.biPlanes != 1 ||
        header.biCompression != BI_RGB)
        return false;
    // The lower bound on the height also makes sure that negating it below cannot overflow.
    if (width <= 0 || width > kMaxSide || rawHeight == 0 || rawHeight < -kMaxSide || rawHeight > kMaxSide)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    // A count of 0 stands for the full palette, so 8 bits gives 256 entries; a larger count is cut
    // to that.
    if (bits <= 8 && (colors == 0 || colors > (1u << bits)))
        colors = 1u << bits;
    if (bits > 8)
        colors = 0;
    const bool topDown = rawHeight < 0;
    const std::int32_t height = topDown ? -rawHeight : rawHeight;
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which gives 4 words
    // or 16 bytes.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
    const std::uint64_t paletteAt = headerSize;
    const std::uint64_t bitsAt = paletteAt + 4ull * colors;
    if (bitsAt + stride * static_cast<std::uint64_t>(height) > size)
        return false;
    std::vector<QRgb> palette(colors);
    for (std::uint32_t i = 0; i < colors; ++i) {
        const BYTE* q = data + paletteAt + 4 * i;
        // Palette entries are stored blue, green, red and a reserved byte.
        palette[i] = qRgb(q[2], q[1], q[0]);
    }
    image = QImage(width, height, QImage::Format_RGB32);
    for (std::int32_t y = 0; y < height; ++y) {
        // A positive height means the bottom row is stored first, so image row 0 is then read from
        // stored row height - 1.
        const BYTE* row = data + bitsAt + stride * static_cast<std::uint64_t>(topDown ? y : height - 1 - y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::int32_t x = 0; x < width; ++x) {
            switch (bits) {
            case 1:
                // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 shifted right by
                // 5.
                out[x] = palette[(row[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                // Even pixels are in the high half of the byte, odd ones in the low half.
                out[x] = palette[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF];
                break;
            case 8:
                out[x] = palette[row[x]];
                break;
            case 24:
                out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            default:
                out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
                break;
            }
        }
    }
    return true;
}

// Whatever the source format, the result is a 40-byte header and 24-bit rows without a palette, so
// any alpha is lost.
std::vector<BYTE> imageToDib(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const std::uint32_t stride = ((static_cast<std::uint32_t>(image.width()) * 24 + 31) / 32) * 4;
    BITMAPINFOHEADER header{};
    header.biSize = kInfoHeaderSize;
    header.biWidth = image.width();
    header.biHeight = image.height(); // bottom-up
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = stride * static_cast<std::uint32_t>(image.height());
    header.biXPelsPerMeter = header.biYPelsPerMeter = 3780; // 96 dots per inch
    std::vector<BYTE> out(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
    out.reserve(sizeof header + header.biSizeImage);
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        size_t written = 0;
        for (int x = 0; x < image.width(); ++x, written += 3) {
            out.push_back(static_cast<BYTE>(qBlue(row[x])));
            out.push_back(static_cast<BYTE>(qGreen(row[x])));
            out.push_back(static_cast<BYTE>(qRed(row[x])));
        }
        // Zeros fill the row up to the stride: 5 pixels write 15 bytes and get 1 more.
        out.insert(out.end(), stride - written, 0);
    }
    return out;
}

// The new block is listed in the state, so the clipboard frees it at close and the receiver must
// not.
HGLOBAL copyToGlobal(const void* data, size_t size)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!h)
        return nullptr;
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    state().handles.push_back(h);
    return h;
}

void releaseHandles()
{
    for (HGLOBAL h : state().handles)
        GlobalFree(h);
    state().handles.clear();
}

} // namespace

BOOL OpenClipboard(HWND)
{
    State& s = state();
    // A second open without a close is refused; the window argument plays no part.
    if (s.open || !QGuiApplication::clipboard())
        return FALSE;
    s.open = true;
    return TRUE;
}

BOOL CloseClipboard()
{
    State& s = state();
    if (!s.open)
        return FALSE;
    // Qt takes ownership of the released data, and pending becomes null, so the next session reads
    // the system clipboard again.
    if (s.pending)
        QGuiApplication::clipboard()->setMimeData(s.pending.release());
    releaseHandles();
    s.open = false;
    return TRUE;
}

BOOL EmptyClipboard()
{
    State& s = state();
    if (!s.open)
        return FALSE;
    // Drops what was put earlier in this session. The system clipboard keeps its contents until
    // the close.
    s.pending = std::make_unique<QMimeData>();
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem)
{
    State& s = state();
    if (!s.open || !hMem)
        return nullptr;
    const SIZE_T size = GlobalSize(hMem);
    const auto* data = static_cast<const BYTE*>(GlobalLock(hMem));
    if (!data)
        return nullptr;
    // Putting without emptying first also starts from nothing, so the close replaces the system
    // contents as a whole, not one format.
    if (!s.pending)
        s.pending = std::make_unique<QMimeData>();
    bool ok = true;
    switch (uFormat) {
    case CF_TEXT:
        // The scan stops at the block's end, so text without a terminator is still taken.
        s.pending->setText(
            QString::fromUtf8(reinterpret_cast<const char*>(data),
                              static_cast<qsizetype>(strnlen(reinterpret_cast<const char*>(data), size))));
        break;
    case CF_UNICODETEXT: {
        const auto* text = reinterpret_cast<const char16_t*>(data);
        size_t n = 0;
        // Half the byte size bounds the scan in 16-bit units: a 7-byte block gives 3 at most.
        while (n < size / 2 && text[n])
            ++n;
        s.pending->setText(QString::fromUtf16(text, static_cast<qsizetype>(n)));
        break;
    }
    case CF_DIB: {
        QImage image;
        ok = dibToImage(data, size, image);
        if (ok)
            s.pending->setImageData(image);
        else
            VL_LOG_WARNING("refused a damaged picture for the clipboard");
        break;
    }
    default:
        ok = false;
        break;
    }
    GlobalUnlock(hMem);
    // A refused block is not listed, so it still belongs to the caller.
    if (!ok)
        return nullptr;
    // The block is the clipboard's now; it goes when the clipboard closes.
    s.handles.push_back(hMem);
    return hMem;
}

HANDLE GetClipboardData(UINT uFormat)
{
    State& s = state();
    if (!s.open)
        return nullptr;
    const QMimeData* mime = s.pending ? s.pending.get() : QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return nullptr;
    switch (uFormat) {
    case CF_TEXT: {
        if (!mime->hasText())
            return nullptr;
        const QByteArray text = mime->text().toUtf8();
        // The extra byte copies the terminating zero that QByteArray keeps after its data.
        return copyToGlobal(text.constData(), static_cast<size_t>(text.size()) + 1);
    }
    case CF_UNICODETEXT: {
        if (!mime->hasText())
            return nullptr;
        const QString text = mime->text();
        // Two characters give 6 bytes: two UTF-16 units and the terminating zero.
        return copyToGlobal(text.utf16(), (static_cast<size_t>(text.size()) + 1) * 2);
    }
    case CF_DIB: {
        if (!mime->hasImage())
            return nullptr;
        const std::vector<BYTE> dib = imageToDib(qvariant_cast<QImage>(mime->imageData()));
        return copyToGlobal(dib.data(), dib.size());
    }
    default:
        return nullptr;
    }
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    const QMimeData* mime =
        state().pending ? state().pending.get() : QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return FALSE;
    switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT:
        return mime->hasText();
    case CF_DIB:
        return mime->hasImage();
    default:
        return FALSE;
    }
}
