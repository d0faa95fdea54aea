#include "images/ui/ImageClipboard.h"

#include "platform/clip/Clipboard.h"

#include <cstdint>
#include <cstring>

bool CopyDibToClipboard(const void* header, std::size_t headerBytes, const void* pixels,
                        std::size_t pixelBytes)
{
    if (!header || (!pixels && pixelBytes != 0) || headerBytes > SIZE_MAX - pixelBytes)
        return false;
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
