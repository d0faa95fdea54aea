/*
 * Puts pictures on the clipboard as one block, a header followed directly by its pixels. A drawing
 * is painted into a memory bitmap, read back as 24-bit rows and handed through PutDibOnClipboard
 * to CopyDibToClipboard, which does the clipboard work. Rendering comes before the clipboard is
 * opened, so a failure there leaves the old content in place.
 */
#include "images/ui/ImageClipboard.h"

#include "platform/clip/Clipboard.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/WindowDC.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The largest picture a drawing puts on the clipboard: a side, and the pixel bytes.
constexpr std::int64_t kDrawingMaxSide = 16384, kDrawingMaxBytes = std::int64_t{256} << 20;

} // namespace

bool CopyDibToClipboard(const void* header, std::size_t headerBytes, const void* pixels,
                        std::size_t pixelBytes)
{
    // The last test keeps the sum of the two lengths from wrapping round; null pixels pass only
    // with a length of zero.
    if (!header || (!pixels && pixelBytes != 0) || headerBytes > SIZE_MAX - pixelBytes)
        return false;
    // SetClipboardData needs movable memory, so the bytes are written through a lock that is
    // released before the handover.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, headerBytes + pixelBytes);
    if (!block)
        return false;
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return false;
    }
    std::memcpy(bytes, header, headerBytes);
    if (pixelBytes != 0)
        std::memcpy(bytes + headerBytes, pixels, pixelBytes);
    GlobalUnlock(block);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(block);
        return false;
    }
    if (!EmptyClipboard()) {
        CloseClipboard();
        GlobalFree(block);
        return false;
    }
    // A block the clipboard took is its own from here on.
    const bool put = SetClipboardData(CF_DIB, block) != nullptr;
    if (!put)
        GlobalFree(block);
    const bool closed = CloseClipboard() != FALSE;
    return put && closed;
}

bool PutDibOnClipboard(const BITMAPINFOHEADER* header, std::size_t headerBytes, const BYTE* pixels,
                       std::size_t pixelBytes)
{
    if (!header || !pixels || headerBytes < sizeof(BITMAPINFOHEADER))
        return false;
    return CopyDibToClipboard(header, headerBytes, pixels, pixelBytes);
}

bool PutDrawingOnClipboard(CWnd& window, const CRect& rect,
                           const std::function<void(CDC&, const CRect&)>& draw)
{
    CRect band = rect;
    band.NormalizeRect();
    const std::int64_t width = band.Width(), height = band.Height();
    // DIB rows end on a four-byte boundary: 5 pixels need 15 bytes and take 16. At the full width
    // of 16384 a row takes 49152 bytes, so the byte cap limits the height to 5461.
    const std::int64_t stride = (width * 3 + 3) / 4 * 4;
    if (!window.GetSafeHwnd() || width <= 0 || height <= 0 || width > kDrawingMaxSide ||
        height > kDrawingMaxSide || stride * height > kDrawingMaxBytes)
        return false;
    CClientDC screen(&window);
    CBitmap bitmap;
    CDC memory;
    if (!bitmap.CreateCompatibleBitmap(&screen, static_cast<int>(width), static_cast<int>(height)) ||
        !memory.CreateCompatibleDC(&screen))
        return false;
    CBitmap* old = memory.SelectObject(&bitmap);
    // Lets draw keep using window coordinates: a band starting at (100, 40) lands at (0, 0) of the
    // bitmap.
    memory.SetViewportOrg(-band.left, -band.top);
    draw(memory, band);
    memory.SetViewportOrg(0, 0);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    GetDIBits(memory.GetSafeHdc(), bitmap, 0, static_cast<UINT>(height), nullptr, &info, DIB_RGB_COLORS);
    // The call above has no buffer and only describes the bitmap; asking for 24 bits makes the
    // rows match the stride and needs no palette.
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(stride * height);
    std::vector<BYTE> pixels(static_cast<size_t>(stride * height));
    const bool done =
        GetDIBits(memory.GetSafeHdc(), bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                  DIB_RGB_COLORS) == static_cast<int>(height) &&
        PutDibOnClipboard(&info.bmiHeader, sizeof(BITMAPINFOHEADER), pixels.data(), pixels.size());
    memory.SelectObject(old);
    return done;
}
