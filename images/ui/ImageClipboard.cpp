#include "images/ui/ImageClipboard.h"

#include "platform/clip/Clipboard.h"

#include <cstring>

bool PutDibOnClipboard(const BITMAPINFOHEADER* header, std::size_t headerBytes, const BYTE* pixels,
                       std::size_t pixelBytes)
{
    if (!header || !pixels || headerBytes < sizeof(BITMAPINFOHEADER))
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
    std::memcpy(bytes + headerBytes, pixels, pixelBytes);
    GlobalUnlock(block);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    const bool put = SetClipboardData(CF_DIB, block) != nullptr;
    CloseClipboard();
    if (!put)
        GlobalFree(block);
    return put;
}
