/*
 * Drives the console's button, check box and channel box with real window messages and checks the
 * picture, state or text that results. A KitRecorder serves as parent window and collects the
 * commands the controls send, so clicks are judged by what reaches the parent. Expected pictures
 * are fetched from the same shared cache and compared by handle.
 */
#include "midiedit/console/MCButton.h"
#include "midiedit/console/ChanBox.h"
#include "midiedit/console/MCBitmapCache.h"
#include "midiedit/console/MCCheckBox.h"
#include "tests/midiedit/console/ConsoleKitSupport.h"

#include <gtest/gtest.h>

namespace {

// The transport pictures of the program: Stop's normal, pushed, disabled and hover, Play's normal and
// pushed as a second variant.
constexpr UINT kStopNormal = 665, kStopPushed = 664, kStopDisabled = 666, kStopHover = 667;
constexpr UINT kPlayNormal = 653, kPlayPushed = 652;

HBITMAP picture(UINT id)
{
    // The cache returns the same handle for the same id, which is what makes comparing handles a
    // valid test of the chosen picture.
    return CMCBitmapCache::Instance().GetBitmap(id);
}

} // namespace

TEST(CMCButton, ChoosesThePictureOfItsStateAndFallsBackToTheFirstDisabledOne)
{
    // Declared before the button so that it is destroyed after it, and the parent outlives its
    // child.
    vl::test::KitRecorder host;
    CMCButton button;
    ASSERT_TRUE(button.Create("Stop", WS_VISIBLE, CRect(0, 0, 29, 24), &host, 20984));
    // The first pair belongs to variant 0, the second to variant 1. The disabled and hover
    // pictures below are given for variant 0 only, which sets up the fallback cases.
    ASSERT_TRUE(button.SetBitmaps(kStopNormal, kStopPushed, kPlayNormal, kPlayPushed));
    ASSERT_TRUE(button.SetDisabledBitmaps(kStopDisabled));
    ASSERT_TRUE(button.SetHoverBitmaps(kStopHover));

    struct Case
    {
        int variant;
        UINT state;
        bool hover;
        UINT expected;
    };
    const Case cases[] = {
        {0, 0, false, kStopNormal},
        {0, ODS_SELECTED, false, kStopPushed},
        {0, 0, true, kStopHover},
        {0, ODS_DISABLED, true, kStopDisabled},
        {1, 0, false, kPlayNormal},
        {1, ODS_SELECTED, true, kPlayPushed},
        {1, 0, true, kPlayNormal},               // no hover picture in variant 1
        {1, ODS_DISABLED, false, kStopDisabled}, // disabled[1] missing: disabled[0]
    };
    for (const Case& c : cases) {
        button.SetVariant(c.variant);
        // Hover is carried over from one case to the next, so a move or leave message is sent only
        // when the wanted state differs from the current one.
        if (c.hover != button.IsHovering())
            button.SendMessage(c.hover ? WM_MOUSEMOVE : WM_MOUSELEAVE, 0, MAKELPARAM(3, 3));
        EXPECT_EQ(button.ChooseBitmap(c.state, nullptr), picture(c.expected))
            << "variant " << c.variant << " state " << c.state << " hover " << c.hover;
    }
    EXPECT_EQ(button.GetBitmapSize(), CSize(29, 24));
}

TEST(CMCButton, OnlyTheThreeVariantsAndAChangeAreAccepted)
{
    CMCButton button;
    // One button goes through the whole list, so each kept value depends on the pairs before it: 3
    // and -1 leave the initial 0, and 5 leaves the 1 set just before.
    for (const auto& [asked, kept] :
         std::vector<std::pair<int, int>>{{3, 0}, {-1, 0}, {2, 2}, {2, 2}, {1, 1}, {5, 1}}) {
        button.SetVariant(asked);
        EXPECT_EQ(button.GetVariant(), kept) << asked;
    }
}

TEST(CMCButton, AClickReachesTheParentAndADoubleClickPressesAgain)
{
    vl::test::KitRecorder host;
    CMCButton button;
    ASSERT_TRUE(button.Create("Play", WS_VISIBLE, CRect(0, 0, 29, 24), &host, 20985));
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // Windows sends the second press of a fast pair as a double click message in place of a button
    // down, so the button must treat it as a press or the click is lost.
    button.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // Released outside: no click.
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    // The button is 29 pixels wide, so x 60 lies outside it when the mouse is released.
    button.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 5));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(60, 5));
    const std::vector<std::pair<UINT, UINT>> clicks{{20985, BN_CLICKED}, {20985, BN_CLICKED}};
    EXPECT_EQ(host.commands, clicks);
}

TEST(CMCCheckBox, APressTogglesAndThePushedPictureShowsItOn)
{
    vl::test::KitRecorder host;
    CMCCheckBox box;
    ASSERT_TRUE(box.Create("", WS_VISIBLE, CRect(0, 0, 16, 16), &host, 21207));
    ASSERT_TRUE(box.SetBitmaps(20815, 20814));
    ASSERT_TRUE(box.SetMaskBitmap(20813));
    // The box starts unchecked, so three clicks give on, off, on; each one also notifies the
    // parent, the switch to off included.
    for (int expected : {1, 0, 1}) {
        box.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
        box.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
        EXPECT_EQ(box.GetCheck(), expected);
    }
    EXPECT_EQ(host.commands.size(), 3u);
}

TEST(CChanBox, ShowsTheNumberFromOneInTextThatStandsOutFromItsColour)
{
    vl::test::KitRecorder host;
    struct Case
    {
        int channel;
        COLORREF color;
        int height;
        const char* text;
        COLORREF textColor;
        int fontHeight;
    };
    // Channels count from 0 and are shown from 1, so 9 reads "10", while -1 shows no text. The
    // font is two thirds of the box height in these rows: 21 gives 14, 12 gives 8 and 30 gives 20.
    const Case cases[] = {
        {9, RGB(255, 255, 0), 21, "10", RGB(0, 0, 0), 14},
        {0, RGB(0, 0, 128), 21, "1", RGB(255, 255, 255), 14},
        {-1, RGB(128, 128, 128), 12, "", RGB(0, 0, 0), 8}, // 2 x 128 + 256 = 512
        {15, RGB(100, 50, 100), 30, "16", RGB(255, 255, 255), 20},
    };
    for (const Case& c : cases) {
        CChanBox box;
        ASSERT_TRUE(box.Create(c.channel, c.color, CRect(0, 0, 24, c.height), &host, 21201));
        EXPECT_EQ(box.GetText(), CString(c.text)) << c.channel;
        EXPECT_EQ(box.GetTextColor(), c.textColor) << c.channel;
        EXPECT_EQ(box.GetFontHeight(), c.fontHeight) << c.channel;
    }
}
