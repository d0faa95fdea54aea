// A window class's background brush: a system colour index plus one, a stock brush or a brush of the
// program's all give the windows of the class their colour.

#include "platform/wnd/WindowClass.h"
#include "platform/gdi/GdiObject.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/Wnd.h"

#include <gtest/gtest.h>

#include <QImage>

// Each brush is checked in three places that must agree: the colour the class reports, the colour
// a window of the class reports, and a pixel of the window's backing image. A hollow brush and no
// brush both give COLOR_WINDOW.
TEST(WindowClass, TheClassBrushGivesTheWindowsBackground)
{
    // Outlives the loop, since the table below and the registered class hold only its handle.
    CBrush own(RGB(10, 20, 30));
    struct Case
    {
        const char* name;
        HBRUSH brush;
        COLORREF background;
    };
    const Case cases[] = {
        {"system colour", reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1)),
         GetSysColor(COLOR_BTNFACE)},
        {"grey stock brush", reinterpret_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)), RGB(128, 128, 128)},
        {"black stock brush", reinterpret_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)), RGB(0, 0, 0)},
        {"own brush", own, RGB(10, 20, 30)},
        {"hollow brush", reinterpret_cast<HBRUSH>(::GetStockObject(NULL_BRUSH)), GetSysColor(COLOR_WINDOW)},
        {"none", nullptr, GetSysColor(COLOR_WINDOW)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LPCTSTR name = AfxRegisterWndClass(0, nullptr, c.brush, nullptr);
        EXPECT_EQ(vl::windowClassInfo(name).background, c.background);
        CWnd window;
        ASSERT_TRUE(window.CreateEx(0, name, "w", WS_POPUP, CRect(0, 0, 30, 20), nullptr, 0));
        EXPECT_EQ(window.backgroundColor(), c.background);
        ASSERT_NE(window.backingImage(), nullptr);
        // QRgb keeps red in the high colour byte and COLORREF keeps it in the low one, so the
        // channels are repacked: 10, 20, 30 becomes 0x001E140A.
        const QRgb pixel = window.backingImage()->pixel(5, 5);
        EXPECT_EQ(RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)), c.background);
    }
}
