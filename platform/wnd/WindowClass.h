#pragma once
// Window classes registered by name: the class style (double clicks), cursor, background and icon that
// windows created with the class name get.

#include "platform/core/Color.h"
#include "platform/msg/Atom.h"
#include "platform/msg/Messages.h"

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASS
{
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // A system colour index plus one, as the class library passes it ((HBRUSH)(COLOR_WINDOW + 1)), or a
    // brush (a stock one too).
    HBRUSH hbrBackground;
    LPCTSTR lpszMenuName;
    LPCTSTR lpszClassName;
};

// Registers (or replaces) a class; 0 for a missing name.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL AfxRegisterClass(WNDCLASS* wc);
BOOL GetClassInfo(HINSTANCE hInstance, LPCTSTR lpszClassName, WNDCLASS* wc);
// A class with these attributes, registered under a generated name that stays valid for the run.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);

namespace vl {
// The class style, cursor, background colour and icon for a class name (the default class when unknown).
struct WindowClassInfo
{
    UINT style = CS_DBLCLKS;
    HCURSOR cursor = nullptr;
    COLORREF background = RGB(255, 255, 255);
    HICON icon = nullptr;
};
WindowClassInfo windowClassInfo(LPCTSTR className);
} // namespace vl
