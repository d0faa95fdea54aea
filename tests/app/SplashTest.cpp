// The splash: 454 x 548 pixels at the screen's corner; its timer closes it, and a later close by start-up
// (or a second one) finds nothing left to destroy.

#include "app/Splash.h"
#include "tests/app/WindowPicture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

namespace {

TEST(CSplash, ShowsAtTheCornerAndItsTimerClosesIt)
{
    CSplash splash;
    ASSERT_TRUE(splash.Show());
    CRect r;
    splash.GetWindowRect(&r);
    EXPECT_EQ(r.Width(), CSplash::kWidth);
    EXPECT_EQ(r.Height(), CSplash::kHeight);
    EXPECT_EQ(r.TopLeft(), CPoint(0, 0));
    vl::test::lookAt(splash, vl::test::picturePath("splash.png"));
    // The timer may fire inside a start-up message box, before start-up closes the splash itself.
    splash.SendMessage(WM_TIMER, CSplash::kTimerId, 0);
    EXPECT_EQ(splash.GetSafeHwnd(), nullptr);
    splash.Close();
    splash.Close();
    QCoreApplication::processEvents();
}

TEST(CSplash, StartUpClosesItFirst)
{
    auto splash = std::make_unique<CSplash>();
    ASSERT_TRUE(splash->Show());
    splash->Close();
    EXPECT_EQ(splash->GetSafeHwnd(), nullptr);
    // A timer message still queued finds no window.
    splash->SendMessage(WM_TIMER, CSplash::kTimerId, 0);
    splash.reset();
    QCoreApplication::processEvents();
}

} // namespace
