/*
 * Sends raw mouse messages to a multi-select list and checks both the rows it selects and what it
 * reports to its owner. The owner window records the two message kinds of interest, and the
 * fixture creates it first because the list is its child and notifies it. Pointer positions are
 * computed from the measured row height, so the tests do not depend on the font.
 */
#include "app/toolbars/MenuListBox.h"

#include "platform/dlg/ControlMessages.h"
#include "platform/dlg/ControlStyles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The drop-down that owns the list: records what the list tells it.
class OwnerWnd : public CWnd
{
public:
    struct Message
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Message> received;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Creating and destroying the child can send the owner other messages too. Recording just
        // these two keeps the counts in the tests exact.
        if (message == WM_MOUSEMOVE || message == WM_COMMAND)
            received.push_back({message, wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

struct HistoryList : ::testing::Test
{
    OwnerWnd owner;
    CMenuListBox list;
    int height = 0;

    void SetUp() override
    {
        ASSERT_TRUE(owner.Create(nullptr, "owner", WS_CHILD, CRect(0, 0, 200, 200), nullptr, 1));
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_MULTIPLESEL, CRect(0, 0, 150, 150), &owner, 2));
        list.SetNotifyOwner(&owner);
        height = list.GetItemHeight(0);
    }
    void fill(int n)
    {
        for (int i = 0; i < n; ++i)
            list.AddString("step");
        // The height is read again now that rows exist, since the value from SetUp was taken on an
        // empty list.
        height = list.GetItemHeight(0);
    }
    std::vector<int> selected()
    {
        std::vector<int> rows;
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetSel(i) > 0)
                rows.push_back(i);
        return rows;
    }
    void TearDown() override
    {
        list.DestroyWindow();
        owner.DestroyWindow();
    }
};

TEST_F(HistoryList, TheMouseSelectsFromTheFirstEntryToTheOneUnderIt)
{
    fill(5);
    ASSERT_GT(height, 0);
    // Over the third entry: the first three, and the owner hears the index.
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 2 * height + 1));
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(owner.received.size(), 1u);
    EXPECT_EQ(owner.received[0].message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(owner.received[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
    // The low word is 0xFFFF and the high word carries the row. A y of 2 * height + 1 lies one
    // pixel into the third row, so the index is 2.
    EXPECT_EQ(owner.received[0].lParam, MAKELPARAM(0xFFFF, 2));

    // Back up to the first entry deselects the others.
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 0));
    EXPECT_EQ(selected(), std::vector<int>{0});

    // Above the list: nothing chosen, reported with zero flags and position.
    owner.received.clear();
    // Cast to a WORD, -4 becomes 0xFFFC. The list must read it back as signed, or the pointer
    // would seem to be far below the last row.
    list.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, static_cast<WORD>(-4)));
    EXPECT_TRUE(selected().empty());
    ASSERT_EQ(owner.received.size(), 1u);
    EXPECT_EQ(owner.received[0].wParam, 0u);
    EXPECT_EQ(owner.received[0].lParam, 0);
}

TEST_F(HistoryList, ReleasingTellsTheOwnerAndNeverChoosesMoreThanListed)
{
    fill(3);
    // Far below the last entry: all three, not more.
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 1));
    EXPECT_TRUE(selected().empty()) << "the press itself selects nothing";
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 40 * height));
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2}));
    // Row 40 does not exist, so the index is held at the last of the three entries.
    EXPECT_EQ(list.GetLastIndex(), 2);
    ASSERT_EQ(owner.received.size(), 1u);
    EXPECT_EQ(owner.received[0].message, static_cast<UINT>(WM_COMMAND));
    // A release is reported as a command: the id and the notification code share wParam, and
    // lParam is the list's handle.
    EXPECT_EQ(owner.received[0].wParam, MAKEWPARAM(CMenuListBox::kChosenCommand, LBN_SELCHANGE));
    EXPECT_EQ(owner.received[0].lParam, reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
}

TEST_F(HistoryList, AnEmptyListReportsNothing)
{
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 5));
    EXPECT_TRUE(owner.received.empty());
    // With no rows there is no index to clamp to, so it stays at -1 and the owner hears neither
    // the move nor the release.
    EXPECT_EQ(list.GetLastIndex(), -1);
}

} // namespace
