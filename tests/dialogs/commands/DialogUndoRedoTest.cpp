// The undo drop-down over a history of thirty steps, driven with the mouse as a user would.

#include "dialogs/commands/DialogUndoRedo.h"
#include "elements/Operation.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "tests/host/settings/SettingsStoreFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Counts up; its inverse counts down. A step fails while `refuse` is set.
class COpCount : public CAtomOperation
{
public:
    // The value and the refuse flag are held by reference, so a test can make steps fail that are
    // already in the history. Both must outlive the operation.
    COpCount(int& value, int by, const bool& refuse) : m_value(value), m_by(by), m_refuse(refuse) {}
    void SetDocument(IScoreHost*) override {}
    bool Execute() override
    {
        if (m_refuse)
            return false;
        m_value += m_by;
        return true;
    }
    // The inverse shares both references, so undoing a step lowers the same value and fails under
    // the same flag.
    COperation* CreateInverse() const override { return new COpCount(m_value, -m_by, m_refuse); }

private:
    int& m_value;
    int m_by;
    const bool& m_refuse;
};

struct UndoDropDown : vl::test::SettingsStoreFixture
{
    void SetUp() override
    {
        vl::test::SettingsStoreFixture::SetUp();
        ASSERT_TRUE(frame.Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 500), nullptr, 0));
        ASSERT_TRUE(dropDown.Create(&frame));
        frame.ShowWindow(SW_SHOW);
        CUndoTransaction transaction(nullptr, &history, nullptr);
        for (int i = 0; i < 30; ++i) {
            // Each step has its own Begin and End, which makes thirty separate entries in the
            // history and leaves value at 30.
            transaction.Begin(44040); // "Delete symbol"
            transaction.Execute(new COpCount(value, 1, refuse));
            transaction.End();
        }
    }
    // Sends the message straight to the list, two pixels below the top edge of the given row. Row
    // 4 is at four row heights plus 2. A move carries no button flag, so it counts as hovering.
    void mouse(UINT message, int row)
    {
        CMenuListBox& list = dropDown.GetList();
        const int y = row * list.GetItemHeight(0) + 2;
        list.SendMessage(message, message == WM_MOUSEMOVE ? 0 : MK_LBUTTON, MAKELPARAM(5, y));
    }
    CString status()
    {
        CString text;
        dropDown.GetDlgItemText(CDialogUndoRedo::IDC_STATUS, text);
        return text;
    }

    // Members are destroyed in reverse order, so the drop-down goes before the frame that is its
    // parent.
    CWnd frame;
    CDialogUndoRedo dropDown;
    CUndoList history;
    int value = 0;
    bool refuse = false;
    int refreshed = 0;
};

} // namespace

TEST_F(UndoDropDown, FifteenRowsShowThirtyStepsAndTheFifthClickUndoesFive)
{
    dropDown.ShowList(history, CUndoList::kUndoCommand, CPoint(10, 20), [this] { ++refreshed; });
    CMenuListBox& list = dropDown.GetList();
    ASSERT_EQ(list.GetCount(), 30);
    CRect box;
    list.GetClientRect(&box);
    // All thirty steps are in the list, but its height shows only kMaxRows of them. The rest are
    // reached by scrolling.
    EXPECT_EQ(box.Height() / list.GetItemHeight(0), CDialogUndoRedo::kMaxRows);
    EXPECT_TRUE(dropDown.IsWindowVisible());

    mouse(WM_MOUSEMOVE, 0);
    EXPECT_EQ(status(), CString("Undo 1 action"));
    // Pointing at a row takes in all rows above it, so row 4, counted from zero, stands for five
    // steps.
    mouse(WM_MOUSEMOVE, 4);
    EXPECT_EQ(status(), CString("Undo 5 actions"));
    dropDown.widget()->grab().save(QString::fromStdString(vl::test::picturePath("undo-drop-down.png")));
    // Releasing the button on row 4 undoes five steps, 30 down to 25. The callback runs once for
    // the whole batch, not once for each step.
    mouse(WM_LBUTTONUP, 4);
    EXPECT_EQ(value, 25);
    EXPECT_EQ(history.GetUndoCount(), 25);
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(dropDown.IsWindowVisible());

    // The same window is shown again with the other command. It lists the five steps just undone.
    dropDown.ShowList(history, CUndoList::kRedoCommand, CPoint(10, 20), [this] { ++refreshed; });
    EXPECT_EQ(dropDown.GetList().GetCount(), 5);
    mouse(WM_MOUSEMOVE, 2);
    EXPECT_EQ(status(), CString("Redo 3 actions"));
}

TEST_F(UndoDropDown, UndoingStopsAtTheFirstStepThatFails)
{
    dropDown.ShowList(history, CUndoList::kUndoCommand, CPoint(0, 0), [this] { ++refreshed; });
    refuse = true;
    // Row 9 asks for ten steps, but the first one fails, so none is undone and the callback is not
    // run.
    mouse(WM_LBUTTONUP, 9);
    EXPECT_EQ(value, 30);
    EXPECT_EQ(history.GetUndoCount(), 30) << "the failed step stays where it was";
    EXPECT_EQ(refreshed, 0);
    // Steps could succeed again from here, so the 0 from TakeSteps comes from the closed drop-down
    // and not from a refusal.
    refuse = false;
    EXPECT_EQ(dropDown.TakeSteps(3), 0) << "a closed drop-down holds no history";
    dropDown.ShowList(history, CUndoList::kUndoCommand, CPoint(0, 0), [this] { ++refreshed; });
    // TakeSteps returns how many steps were really undone, here three, which takes value from 30
    // to 27.
    EXPECT_EQ(dropDown.TakeSteps(3), 3);
    EXPECT_EQ(value, 27);
}
