/*
 * Defines the Windows vocabulary that the platform code is written in: fixed-width integers,
 * pointer-sized message parameters, handle types, and macros that split and join words. Text types
 * are plain char, so an LPCTSTR is an ordinary C string and CString converts to it directly.
 */
#pragma once
// Win32 integer, handle and helper types with their Windows widths, so that code written in Windows
// terms keeps its arithmetic on Linux (LONG and DWORD stay 32-bit, WPARAM/LPARAM are 64-bit).

#include <cstddef>
#include <cstdint>

// An int, not a bool: any non-zero value counts as true, so test it for zero instead of comparing
// it with TRUE.
typedef int BOOL;
typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::int16_t SHORT;
typedef std::uint16_t USHORT;
// Not long, which has 64 bits on 64-bit Linux.
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef std::int64_t LONGLONG;
typedef std::uint64_t ULONGLONG;
typedef int INT;
typedef unsigned int UINT;
typedef char CHAR;
typedef char TCHAR;
typedef unsigned char UCHAR;
typedef float FLOAT;
typedef std::int32_t HRESULT;

// These have the width of a pointer, so a pointer can travel in a WPARAM or LPARAM and come back
// whole.
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef std::uintptr_t DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;

typedef void* HANDLE;
// Each handle gets its own struct type, so the compiler refuses an HWND where an HMENU is
// expected, while both still convert to the untyped HANDLE.
#define VL_DECLARE_HANDLE(name)                                                                              \
    struct name##__;                                                                                         \
    typedef struct name##__* name
VL_DECLARE_HANDLE(HWND);
VL_DECLARE_HANDLE(HINSTANCE);
VL_DECLARE_HANDLE(HMENU);
VL_DECLARE_HANDLE(HACCEL);
VL_DECLARE_HANDLE(HICON);
VL_DECLARE_HANDLE(HCURSOR);
VL_DECLARE_HANDLE(HBITMAP);
VL_DECLARE_HANDLE(HFONT);
VL_DECLARE_HANDLE(HPEN);
VL_DECLARE_HANDLE(HBRUSH);
VL_DECLARE_HANDLE(HRGN);
VL_DECLARE_HANDLE(HDC);
VL_DECLARE_HANDLE(HGDIOBJ);
VL_DECLARE_HANDLE(HPALETTE);
typedef HINSTANCE HMODULE;
// An iteration position in a list (documents, views, templates, collections).
typedef struct __POSITION* POSITION;
typedef HANDLE HGLOBAL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Differs from null, so a null test does not detect it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#define MAX_PATH 260

#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
// Takes bits 16 to 31 and ignores anything above them in a 64-bit value.
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define MAKEWORD(a, b) (static_cast<WORD>(LOBYTE(a) | (static_cast<WORD>(LOBYTE(b)) << 8)))
// Both halves are masked first, so a negative low part cannot spill into the high one:
// MAKELONG(-1, 2) is 0x0002FFFF.
#define MAKELONG(a, b) (static_cast<LONG>(static_cast<DWORD>(LOWORD(a)) | (static_cast<DWORD>(LOWORD(b)) << 16)))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
// The step through DWORD prevents sign extension: MAKELPARAM(0, 0x8000) is 0x80000000, with the
// upper 32 bits zero.
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))

// A 64-bit value also reachable as two 32-bit halves.
union LARGE_INTEGER {
    // The low half comes first to match little-endian memory: a QuadPart of 0x100000002 reads as
    // LowPart 2 and HighPart 1.
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
