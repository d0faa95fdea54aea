/*
 * Packs red, green and blue into one COLORREF and takes them out again.
 */
#pragma once
// COLORREF: 0x00bbggrr as on Windows.

#include "platform/core/Types.h"

typedef DWORD COLORREF;

constexpr COLORREF RGB(int r, int g, int b)
{
    // The masks drop higher bits: RGB(256, 2, 3) gives 0x00030200.
    return static_cast<COLORREF>((r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16));
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xff); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xff); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xff); }

#define CLR_INVALID 0xFFFFFFFFu
