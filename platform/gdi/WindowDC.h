#pragma once
// Drawing contexts of a window. They draw into the window's backing image, inside or outside WM_PAINT;
// a client or window DC shows what it drew when it is destroyed, a paint DC brackets BeginPaint and
// EndPaint and is shown by the paint cycle that sent WM_PAINT.

#include "platform/gdi/DC.h"
#include "platform/wnd/Wnd.h"

// The whole window. Windows hosted here have no drawn frame, so it is the client area.
class CWindowDC : public CDC
{
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

protected:
    CWnd* m_pWnd;
};

class CClientDC : public CWindowDC
{
public:
    explicit CClientDC(CWnd* wnd) : CWindowDC(wnd) {}
};

// Clipped to the area to be painted (ps.rcPaint).
class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps{};

protected:
    CWnd* m_pWnd;
};
