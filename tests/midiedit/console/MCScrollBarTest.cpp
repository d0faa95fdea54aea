/*
 * Drives the console's scroll bars with mouse and timer messages sent by hand, so dragging and
 * repeating are tested without waiting for a pointer or a clock. One fixture is a horizontal
 * slider on which a position equals a pixel, the other a vertical bar; in both a recording parent
 * notes the scroll code and position word it is sent. The test on passing the pointer steps the
 * bar itself, in the parent's place.
 */
#include "midiedit/console/MCScrollBar.h"
#include "midiedit/console/LScroll.h"
#include "platform/dlg/Dialog.h"
#include "tests/midiedit/console/ConsoleKitSupport.h"

#include <gtest/gtest.h>

namespace {

// The console's slider pictures: a 10-pixel thumb (762) on a track (761).
constexpr UINT kTrack = 761, kThumb = 762;

using Scrolls = std::vector<std::pair<UINT, UINT>>;

// A horizontal bar 110 pixels long whose whole length is the track: a travel of 100.
struct Bar
{
    vl::test::KitRecorder host;
    CLScroll bar;
    explicit Bar(int length = 110)
    {
        bar.Create(WS_VISIBLE, CRect(0, 0, length, 12), &host, 21103);
        bar.SetBitmaps(kTrack, kThumb, 0, 0, length, 12);
        bar.SetRange(0, 100);
    }
};

// A vertical bar of the pop-up list's pictures, 110 pixels long, at position 0 of 0..100.
struct VerticalBar
{
    vl::test::KitRecorder host;
    CMCScrollBar bar;
    VerticalBar()
    {
        bar.Create(WS_VISIBLE | SBS_VERT, CRect(0, 0, 11, 110), &host, 40);
        bar.SetBitmaps(20817, 20819, 0, 0, 11, 110);
        bar.SetRange(0, 100);
        // The thumb starts at the top, so that presses at y 40 and 100 land on the track below it.
        bar.SetPos(0, FALSE);
    }
};

} // namespace

TEST(CMCScrollBar, ThePositionPlacesTheThumbAlongTheTravel)
{
    Bar b;
    // With a travel of 110 - 10 = 100 pixels over a range of 100, one unit is one pixel; 150 and
    // -5 lie outside the range and are held to its ends.
    const std::pair<int, int> cases[] = {{50, 50}, {0, 0}, {100, 100}, {33, 33}, {150, 100}, {-5, 0}};
    for (const auto& [pos, left] : cases) {
        b.bar.SetPos(pos, FALSE);
        EXPECT_EQ(b.bar.GetThumbRect().left, left) << pos;
        EXPECT_EQ(b.bar.GetThumbRect().Width(), 10);
    }
    // An empty range centres the thumb.
    b.bar.SetRange(7, 7);
    // The range's span is 0 here and gives no proportion to divide by, so half the travel is
    // expected: 100 / 2 = 50.
    b.bar.SetPos(7, FALSE);
    EXPECT_EQ(b.bar.GetThumbRect().left, 50);
}

TEST(CMCScrollBar, DraggingTheThumbTracksThenReportsTheReleasePosition)
{
    Bar b;
    b.bar.SetPos(50, FALSE);
    b.bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(55, 6)); // five pixels into the thumb
    EXPECT_TRUE(b.bar.IsDragging());
    // The grip taken at the press is kept: the thumb starts at 79 - 5 = 74, which is also position
    // 74.
    b.bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(79, 6));
    b.bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(79, 8)); // same place: nothing new
    b.bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(79, 6));
    EXPECT_EQ(b.host.scrolls, (Scrolls{{SB_THUMBTRACK, 74}, {SB_THUMBPOSITION, 74}}));
    EXPECT_EQ(b.bar.GetThumbRect().left, 74);
    EXPECT_EQ(b.bar.GetTrackPos(), 74);
    EXPECT_FALSE(b.bar.IsDragging());
}

TEST(CLScroll, ThePositionOfALongSongIsReadInFull)
{
    Bar b;
    // Each pixel of the 100-pixel travel now stands for 2000 units, so the 40-pixel drag from 2 to
    // 42 ends at 80000.
    b.bar.SetRange(0, 200000);
    b.bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 6));
    b.bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(42, 6));
    b.bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(42, 6));
    // The message's word holds 80000 - 65536; the bar holds all of it.
    EXPECT_EQ(b.bar.GetTrackPos(), 80000);
    ASSERT_FALSE(b.host.scrolls.empty());
    EXPECT_EQ(b.host.scrolls.back().second, 80000u & 0xFFFF);
}

TEST(CMCScrollBar, AThumbAsLongAsItsTrackGivesTheStartOfTheRange)
{
    // A 10-pixel bar leaves its 10-pixel thumb no travel, and a proportion would divide by zero;
    // whatever the start, the low end 20 is expected.
    Bar b(10);
    b.bar.SetRange(20, 300);
    for (int start : {0, 3, 10})
        EXPECT_EQ(b.bar.PosForThumbStart(start), 20) << start;
}

TEST(CMCScrollBar, PressingTheTrackRepeatsAfter350Then150ThenEvery50Ms)
{
    VerticalBar v;
    auto& [host, bar] = v;
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 100)); // below the thumb
    EXPECT_EQ(host.scrolls, (Scrolls{{SB_LINEDOWN, 0}}));
    ASSERT_TRUE(bar.IsRepeating());
    const UINT_PTR timer = bar.GetRepeatTimer();
    EXPECT_GE(timer, CMCRepetition::kFirstTimerId);
    EXPECT_LT(timer, CMCRepetition::kFirstTimerId + CMCRepetition::kTimerIds);
    std::vector<int> repeatTicks;
    for (int tick = 1; tick <= 13; ++tick) {
        // A tick counts as a repeat when the parent got a message during it. The loop leaves the
        // bar's position alone, so the thumb does not come to the pointer and end the repeats.
        const size_t before = host.scrolls.size();
        bar.SendMessage(WM_TIMER, timer, 0);
        if (host.scrolls.size() > before)
            repeatTicks.push_back(tick);
    }
    // Ticks of 50 ms: 7 (350 ms), 10 (+150 ms), then every tick.
    EXPECT_EQ(repeatTicks, (std::vector<int>{7, 10, 11, 12, 13}));
    // Outside the bar the ticks do not count.
    bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 100));
    const size_t outside = host.scrolls.size();
    for (int tick = 0; tick < 5; ++tick)
        bar.SendMessage(WM_TIMER, timer, 0);
    EXPECT_EQ(host.scrolls.size(), outside);
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 100));
    EXPECT_FALSE(bar.IsRepeating());
}

TEST(CMCScrollBar, DisablingTheBarStopsItsRepeats)
{
    VerticalBar v;
    auto& [host, bar] = v;
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 100));
    ASSERT_TRUE(bar.IsRepeating());
    // The id is read while the repeat runs, so that the ticks sent with it after the stop stand in
    // for late timer messages.
    const UINT_PTR timer = bar.GetRepeatTimer();
    bar.EnableWindow(FALSE);
    EXPECT_FALSE(bar.IsRepeating());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    const size_t stopped = host.scrolls.size();
    for (int tick = 0; tick < 10; ++tick)
        bar.SendMessage(WM_TIMER, timer, 0);
    EXPECT_EQ(host.scrolls.size(), stopped);
    // Enabled again it waits for the next press.
    bar.EnableWindow(TRUE);
    EXPECT_FALSE(bar.IsRepeating());
}

// Only one bar repeats at a time (it holds the capture); a window that loses the activation stops the one
// inside it and no other.
TEST(CMCScrollBar, ARepeatStopsWhenItsWindowLosesTheActivation)
{
    VerticalBar first, second;
    first.bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 100));
    ASSERT_TRUE(first.bar.IsRepeating());
    CMCRepetition::StopRepeatWithin(&second.host);
    EXPECT_TRUE(first.bar.IsRepeating());
    EXPECT_EQ(CWnd::GetCapture(), &first.bar);
    // The second press takes the capture from the first bar, which ends the first repeat without a
    // button release.
    second.bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 100));
    EXPECT_FALSE(first.bar.IsRepeating());
    ASSERT_TRUE(second.bar.IsRepeating());
    EXPECT_EQ(CWnd::GetCapture(), &second.bar);
    CMCRepetition::StopRepeatWithin(&second.host);
    EXPECT_FALSE(second.bar.IsRepeating());
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST(CMCScrollBar, RepeatsStopOnceTheThumbPassesThePointer)
{
    VerticalBar v;
    auto& [host, bar] = v;
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 40));
    // The parent steps the bar on each line down, as the console does.
    for (int tick = 0; tick < 60; ++tick) {
        // Each line down must move the bar once: a handled entry is overwritten with 99, otherwise
        // ticks that send nothing would step it again. The message from the press itself is
        // handled on the first pass.
        if (!host.scrolls.empty() && host.scrolls.back().first == SB_LINEDOWN) {
            bar.SetPos(bar.GetPos() + 10, FALSE);
            host.scrolls.back().first = 99; // handled
        }
        bar.SendMessage(WM_TIMER, bar.GetRepeatTimer(), 0);
    }
    // The thumb ends up over y 40. Sixty ticks allow far more than the ten steps of 10 that reach
    // the end of the range, so it was the bar that stopped.
    EXPECT_GE(bar.GetThumbRect().bottom, 40);
    EXPECT_LE(bar.GetThumbRect().top, 40);
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 40));
}

TEST(CMCScrollBar, TakingOverADialogsScrollBarMovesItsValuesToTwiceTheId)
{
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(vl::test::oneControlDialog(30, "scrollbar", 0, CRect(10, 10, 110, 20)),
                                      nullptr));
    auto* old = dynamic_cast<CScrollBar*>(dialog.GetDlgItem(30));
    ASSERT_NE(old, nullptr);
    CRect oldRect;
    old->GetWindowRect(&oldRect);
    old->SetScrollRange(0, 50);
    old->SetScrollPos(20);
    CMCScrollBar bar;
    ASSERT_TRUE(bar.SubclassScrollBar(old));
    // The replaced bar stays in the dialog, hidden, under 2 x 30 = 60, where the combo's takeover
    // halves the id; the new bar answers to 30 in the same place.
    EXPECT_EQ(dialog.GetDlgItem(60), old);
    EXPECT_FALSE(old->IsWindowVisible());
    EXPECT_EQ(dialog.GetDlgItem(30), &bar);
    CRect rect;
    bar.GetWindowRect(&rect);
    EXPECT_EQ(rect, oldRect);
    EXPECT_EQ(bar.GetPos(), 20);
    bar.DestroyWindow();
    dialog.DestroyWindow();
}
