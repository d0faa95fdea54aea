/*
 * Exercises the status bar of a running main frame by sending it mouse messages at the centres of
 * its panes. The outcome is read in three ways: the state kept for each icon pane, the picture it
 * shows, and the commands waiting in the frame's message queue. Those commands are taken out of
 * the queue before they are dispatched, so clicks are checked without being carried out. Panes
 * must have been laid out before a click can be aimed, and text panes must be enabled first.
 */
#include "tests/app/AppFixture.h"

#include "app/toolbars/ToolbarIds.h"
#include "app/toolbars/VLStatusBar.h"
#include "platform/msg/MessageQueue.h"
#include "platform/res/Resources.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

namespace vl::test {
namespace {

class StatusBar : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(start());
        bar = &frame()->GetStatusBar();
        // The panes get their rectangles only once the layout has run. Waiting for pane 9, the
        // last one, to have a width keeps centreOf from aiming at an empty rectangle.
        ASSERT_TRUE(spinUntil([&] {
            CRect r;
            return bar->GetItemRect(9, &r) && r.Width() > 0;
        }));
    }
    CPoint centreOf(int index) const
    {
        CRect r;
        bar->GetItemRect(index, &r);
        return r.CenterPoint();
    }
    void click(int index)
    {
        const CPoint p = centreOf(index);
        // The press alone triggers a pane, and it is sent, so whatever it posts is already queued
        // when this returns.
        bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    }
    // Clears only the disabled bit and keeps the other style bits of the pane.
    void enablePane(int index) { bar->SetPaneStyle(index, bar->GetPaneStyle(index) & ~SBPS_DISABLED); }
    // The commands posted to the main window since the last call.
    std::vector<UINT> posted()
    {
        std::vector<UINT> ids;
        MSG msg;
        while (PeekMessage(&msg, frame()->GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
            ids.push_back(LOWORD(msg.wParam));
        return ids;
    }
    // Which of its four pictures the icon pane shows.
    int shownState(int iconPane) const
    {
        const QImage* icon = bar->GetPaneIcon(CVLStatusBar::kFirstIconPane + iconPane);
        if (!icon || icon->isNull())
            return -1;
        for (int s = 0; s < 4; ++s)
            if (*icon ==
                vl::Resources::instance().icon(IDI_STATUS_FIRST + static_cast<UINT>(4 * iconPane + s)))
                return s;
        return -1;
    }

    CVLStatusBar* bar = nullptr;
};

TEST_F(StatusBar, HasTenPanesWithTipsAndDisabledPageButtons)
{
    const UINT ids[] = {0, 22, 40000, 18, 360, 361, 362, 363, 364, 16};
    ASSERT_EQ(bar->GetCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bar->GetItemID(i), ids[i]) << i;
    EXPECT_EQ(bar->GetTipText(4), CString("Add New Page"));
    EXPECT_EQ(bar->GetTipText(7), CString("Facing Pages"));
    EXPECT_EQ(bar->GetTipText(8), CString("Long View"));
    EXPECT_GE(bar->widget()->minimumHeight(), 22);
    for (int k = 0; k < CVLStatusBar::kIconPanes; ++k) {
        EXPECT_EQ(bar->GetIconState(k), CVLStatusBar::kDisabled);
        EXPECT_EQ(shownState(k), CVLStatusBar::kDisabled) << k;
    }
}

TEST_F(StatusBar, IconsFollowTheMouseTheCurrentLayoutAndDisabling)
{
    // The fifth icon pane alone stays disabled, which gives the 3 at the end of the expected list;
    // the current layout gives the 2 in the middle.
    bar->SetPaneEnables(true, true, true, true, false);
    bar->m_currentLayout = 1; // vertical
    bar->UpdateButtonStates();
    const int expectedStill[] = {0, 0, 2, 0, 3};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(bar->GetIconState(k), expectedStill[k]) << k;

    // Over the current layout's pane it keeps its picture; over Facing that one lights up.
    CPoint p = centreOf(6);
    bar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(bar->GetIconState(2), CVLStatusBar::kCurrentLayout);
    p = centreOf(7);
    bar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(bar->GetIconState(3), CVLStatusBar::kMouseOver);
    EXPECT_EQ(shownState(3), CVLStatusBar::kMouseOver);
    EXPECT_EQ(shownState(2), CVLStatusBar::kCurrentLayout);
    // The disabled Long View stays disabled under the mouse.
    p = centreOf(8);
    bar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(bar->GetIconState(4), CVLStatusBar::kDisabled);
    EXPECT_EQ(shownState(4), CVLStatusBar::kDisabled);

    // Leaving the bar returns the enabled, non-current panes to normal.
    p = centreOf(7);
    // The mouse is put back over an enabled pane first, so that leaving has a lit icon to reset.
    bar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    bar->SendMessage(WM_MOUSELEAVE, 0, 0);
    const int expectedLeft[] = {0, 0, 2, 0, 3};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(bar->GetIconState(k), expectedLeft[k]) << k;
        EXPECT_EQ(shownState(k), expectedLeft[k]) << k;
    }
}

TEST_F(StatusBar, ClicksBecomeCommandsForTheFrame)
{
    // Throws away commands left over from starting up, which would otherwise be counted with the
    // first click.
    posted();
    for (int i : {1, 2, 3})
        enablePane(i);
    app->ClearActionFlag(ACTION_GOTO_FIELD);
    click(1);
    // Panes 1 and 2 post the same command, so this field is what tells them apart: 0x200 for pane
    // 1 and 0x300 for pane 2.
    EXPECT_EQ(app->GetActionFlags() & ACTION_GOTO_FIELD, 0x200u);
    EXPECT_EQ(posted(), std::vector<UINT>{ID_EDIT_GOTO});
    click(2);
    EXPECT_EQ(app->GetActionFlags() & ACTION_GOTO_FIELD, 0x300u);
    EXPECT_EQ(posted(), std::vector<UINT>{ID_EDIT_GOTO});
    // Nobody takes Page without a score view: the image information answers instead.
    click(3);
    EXPECT_EQ(posted(), std::vector<UINT>{ID_IMAGE_INFORMATION});

    // Disabled page buttons do nothing; enabled ones raise their commands.
    for (int i = 4; i <= 8; ++i)
        click(i);
    EXPECT_TRUE(posted().empty());
    bar->SetPaneEnables(true, true, true, true, true);
    for (int i = 4; i <= 8; ++i)
        click(i);
    // The commands are not the pane ids 360 to 364 and do not rise with the pane position, so the
    // order of this list matters.
    EXPECT_EQ(posted(), (std::vector<UINT>{906, 904, 905, 903, 902}));

    // A disabled text pane is not a button.
    bar->SetPaneStyle(1, bar->GetPaneStyle(1) | SBPS_DISABLED);
    click(1);
    EXPECT_TRUE(posted().empty());
}

TEST_F(StatusBar, TheZoomPaneOpensTheZoomMenu)
{
    enablePane(9);
    QStringList texts;
    // The click does not return while the menu is up, so the timer is set first and closes the
    // menu from inside its loop.
    QTimer::singleShot(50, [&] {
        if (auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // Separators are not skipped here, so they count towards the size and towards index 9
            // used for 100%.
            for (QAction* a : shown->actions())
                texts << a->text();
            shown->close();
        }
    });
    click(9);
    ASSERT_GE(texts.size(), 16);
    EXPECT_EQ(texts.front(), "8%");
    EXPECT_EQ(texts[9], "100%");
    EXPECT_EQ(texts.back(), "Fit page height");
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace vl::test
