#pragma once
// CBitmap: a device-dependent bitmap (colour or monochrome) that memory device contexts draw into,
// and the Win32 functions on device-independent bitmaps (1, 4, 8, 24 and 32 bits, palettes, rows
// bottom-up or top-down) and DIB sections.

#include "platform/gdi/GdiObject.h"

class CDC;

class CBitmap : public CGdiObject
{
public:
    // bitsPerPixel 1 makes a monochrome bitmap (bit 1 = white); other depths make a colour bitmap.
    // bits (may be null) holds rows top-down, each padded to 16 bits. Fails for sizes that cannot be
    // allocated, so that callers can fall back to a smaller picture.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    // Whether a bitmap of that size can be made at all (what CreateBitmap refuses before allocating).
    static bool CanHold(int width, int height);
    // A bitmap in the format of what dc draws on (monochrome for a memory DC that holds a
    // monochrome bitmap). A zero size gives a 1x1 monochrome bitmap, as on Windows.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* info) const;
    operator HBITMAP() const { return reinterpret_cast<HBITMAP>(m_hObject); }
};

// Copies part of a DIB to the device, stretching it; the source rectangle counts rows from the bottom
// for bottom-up DIBs. Returns the number of scan lines copied, 0 on failure.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);
// Copies without stretching from scan lines [startScan, startScan + scanLines) held in bits.
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage);
// With bits null: fills the header (and colour table) for the bitmap. Otherwise converts scan lines
// [start, start + lines) into the depth the header asks for. Returns the lines copied, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);
// A bitmap whose pixels live in DIB layout in memory the caller may read and write. GDI drawing into
// it reaches that memory when it leaves its device context or at GdiFlush; writes through the pointer
// reach the bitmap when it is next selected into a device context.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
BOOL GdiFlush();

namespace vl {
// The checked layout of a DIB header: false for headers this code does not read (compressed, odd
// depths, absurd sizes).
struct DibFormat
{
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    size_t stride = 0; // bytes per row, a multiple of four
    int colors = 0;    // colour table entries
    size_t imageSize = 0;
};
bool dibFormat(const BITMAPINFOHEADER& header, DibFormat* format);
} // namespace vl
