// The main frame's Undo drop-down over the active score document's history.

#include "dialogs/commands/DialogUndoRedo.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "platform/docview/MDIChildWnd.h"
#include "tests/app/AppFixture.h"

using namespace vl::test;

// Six separate transactions give the score a known history, and a mouse click in the drop-down's
// fifth row then undoes several of them at once. The test checks the title, the hiding of the list
// and the layout count, and opens the Redo list in the same window. The edits have to come first,
// since the list is filled from the active document's history.
TEST_F(AppFixture, TheUndoDropDownTakesStepsOfTheActiveDocumentAndLaysItOutAgain)
{
    ASSERT_TRUE(start());
    DialogAnswer ok("OK");
    auto* doc = dynamic_cast<CVelmora4Doc*>(scoreTemplate()->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    CScore& score = *doc->GetScore();
    CUndoTransaction& transaction = doc->GetTransaction();
    for (int i = 0; i < 6; ++i) {
        transaction.Begin(44040);
        score.ChangeTitleComposer(transaction, CString(("Title " + std::to_string(i)).c_str()), "Composer");
        transaction.End();
    }
    // Read after the edits, so the comparison below counts only the layouts that the undo itself
    // brings.
    const std::uint32_t generation = score.GetLayoutGeneration();
    frame()->DropDownUndoList(CUndoList::kUndoCommand, CRect(20, 30, 40, 50));
    CDialogUndoRedo* dropDown = frame()->GetUndoDropDown();
    ASSERT_NE(dropDown, nullptr);
    EXPECT_TRUE(dropDown->IsWindowVisible());
    CMenuListBox& list = dropDown->GetList();
    ASSERT_GE(list.GetCount(), 6);
    // The fifth row undoes five steps.
    list.SendMessage(WM_LBUTTONUP, MK_LBUTTON, MAKELPARAM(5, 4 * list.GetItemHeight(0) + 2));
    // The newest title is "Title 5"; undoing five steps takes back 5, 4, 3, 2 and 1, which leaves
    // the first edit standing.
    EXPECT_EQ(score.GetTitle(), CString("Title 0"));
    EXPECT_FALSE(dropDown->IsWindowVisible());
    EXPECT_GE(score.GetLayoutGeneration(), generation + 2) << "laid out twice";
    // Made once: the next drop-down is the same window.
    frame()->DropDownUndoList(CUndoList::kRedoCommand, CRect(20, 30, 40, 50));
    EXPECT_EQ(frame()->GetUndoDropDown(), dropDown);
    // Just the five undone steps can be redone; the edit that set "Title 0" is still in force.
    EXPECT_EQ(dropDown->GetList().GetCount(), 5);
    doc->OnCloseDocument();
}
