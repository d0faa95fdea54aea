/*
 * Checks cursor handles, the class cursor a window shows under the mouse, and the fixed answers
 * for system metrics and colours, including those for unknown indices.
 */
#include "platform/wnd/Cursor.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowClass.h"
#include "platform/wnd/Wnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

namespace {

TEST(Cursor, StandardCursorsAreSharedAndApplyToTheWindowUnderTheMouse)
{
    HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(LoadCursor(nullptr, IDC_CROSS), cross);
    EXPECT_EQ(vl::qtCursor(cross)->shape(), Qt::CrossCursor);
    // An unknown number and a name both give null instead of a default cursor.
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
    EXPECT_EQ(LoadCursor(nullptr, "named"), nullptr);

    // A class cursor is set when the mouse moves over the window.
    CWnd w;
    ASSERT_TRUE(w.Create(AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_SIZEWE)), "c", WS_VISIBLE,
                         CRect(0, 0, 40, 40), nullptr, 0));
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Sending the event directly needs no real pointer. It also makes w the window that the
    // SetCursor call below acts on, so it must come first.
    QApplication::sendEvent(w.widget(), &move);
    EXPECT_EQ(w.widget()->cursor().shape(), Qt::SizeHorCursor);
    // SetCursor returns the cursor it replaces; comparing handles works because loading a standard
    // cursor again gives the same one.
    EXPECT_EQ(SetCursor(cross), LoadCursor(nullptr, IDC_SIZEWE));
    EXPECT_EQ(w.widget()->cursor().shape(), Qt::CrossCursor);
}

TEST(SystemMetrics, FixedValuesAndClassicColours)
{
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    EXPECT_EQ(GetSystemMetrics(9999), 0);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    EXPECT_EQ(GetSysColor(-1), RGB(0, 0, 0));
}

} // namespace
