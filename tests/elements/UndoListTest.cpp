/*
 * Runs the undo history through small transactions that flip a boolean, so no score is needed.
 * Every step goes in through the same helper, which opens a transaction under a command number,
 * executes one operation and closes it again. The tests then move back and forth in the history
 * and read what it reports: the step names put into a list box, the number of changes and the line
 * stored with a step. The steps differ only in their command number, which decides the name shown.
 */
#include "app/Velmora4Doc.h"
#include "elements/Operation.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "platform/dlg/Dialog.h"
#include "platform/dlg/ListBox.h"
#include "platform/res/Resources.h"

#include <gtest/gtest.h>

namespace {

// Flips a flag; its inverse flips it back.
class COpFlip : public CAtomOperation
{
public:
    // Keeps a reference and shares it with its inverse, so the flag must outlive the history that
    // holds the operations.
    explicit COpFlip(bool& flag) : m_flag(flag) {}
    void SetDocument(IScoreHost*) override {}
    bool Execute() override
    {
        m_flag = !m_flag;
        return true;
    }
    COperation* CreateInverse() const override { return new COpFlip(m_flag); }

private:
    bool& m_flag;
};

// Counts the calls in place of the base class's handling, so a test can compare them with the
// history's own change count.
class CountingDocument : public CVelmora4Doc
{
public:
    void CountChange() override { ++counted; }
    int counted = 0;
};

// Leaves exactly one step behind: the flip cannot fail, and a transaction that executed nothing
// would record none.
void step(CUndoTransaction& transaction, UINT name, bool& flag)
{
    transaction.Begin(name);
    transaction.Execute(new COpFlip(flag));
    transaction.End();
}

} // namespace

TEST(CUndoList, FillsAListBoxWithTheStepsToUndoOrRedo)
{
    vl::DialogTemplate t;
    ASSERT_TRUE(vl::parseDialogTemplate(R"({"caption": "Undo", "size": [120, 80], "controls": [
        {"id": 100, "class": "listbox", "styles": ["LBS_NOTIFY"], "rect": [0, 0, 120, 80]}]})",
                                        "undo", t, nullptr));
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(t));
    auto* list = static_cast<CListBox*>(dialog.GetDlgItem(100));
    ASSERT_NE(list, nullptr);

    bool flag = false;
    CUndoList history;
    CUndoTransaction transaction(nullptr, &history, nullptr);
    step(transaction, 44040, flag); // "Delete symbol"
    step(transaction, 44134, flag); // "Change position"
    step(transaction, 44043, flag); // "Delete selection"
    // Moves one step to the redo side, so both lists have something to show.
    ASSERT_TRUE(history.Undo());

    // Reads the control afresh on every call. The vector is sized first because GetText writes
    // into an existing element.
    const auto rows = [&] {
        std::vector<CString> texts(static_cast<size_t>(list->GetCount()));
        for (int i = 0; i < list->GetCount(); ++i)
            list->GetText(i, texts[static_cast<size_t>(i)]);
        return texts;
    };
    // Filling has to clear the list first, or this row would appear among the steps.
    list->AddString("stale row");
    history.FillListBox(list, CUndoList::kUndoCommand);
    // The most recent step comes first.
    EXPECT_EQ(rows(), (std::vector<CString>{"Change position", "Delete symbol"}));
    history.FillListBox(list, CUndoList::kRedoCommand);
    EXPECT_EQ(rows(), std::vector<CString>{"Delete selection"});
    // A number that is neither command leaves the list empty rather than with the redo row of the
    // call before.
    history.FillListBox(list, 57600);
    EXPECT_TRUE(rows().empty());
    dialog.DestroyWindow();
}

TEST(CUndoList, CommitsUndoAndRedoCountTowardTheDocumentsAutosave)
{
    CountingDocument document;
    bool flag = false;
    CUndoList history;
    history.SetDocument(&document);
    CUndoTransaction transaction(&document, &history, document.GetIdCounter());
    step(transaction, 44040, flag);
    // An edit that executed nothing is no change.
    transaction.Begin(44040);
    transaction.End();
    EXPECT_EQ(document.counted, 1);
    ASSERT_TRUE(history.Undo());
    ASSERT_TRUE(history.Redo());
    EXPECT_FALSE(history.Redo());
    // The commit, the undo and the first redo make three; the refused second redo adds nothing.
    EXPECT_EQ(document.counted, 3);
    EXPECT_EQ(history.GetChangeCount(), 3);
}

// A step keeps the line its edit changed alone, for its undo and its redo; only the step just pushed takes
// one, and a step pushed over the redo tail starts without.
TEST(CUndoList, EachStepKeepsTheLineItChangedForItsUndoAndRedo)
{
    bool flag = false;
    CUndoList history;
    CUndoTransaction transaction(nullptr, &history, nullptr);
    const auto systemsOf = [](const CUndoList::LineReach& line) { return line.systemIds; };
    using Ids = std::vector<std::uint32_t>;
    history.SetLineOfNewestStep({1, {5}});
    EXPECT_TRUE(systemsOf(history.GetLineOfUndo()).empty()) << "no step yet";

    step(transaction, 44040, flag);
    history.SetLineOfNewestStep({1, {7, 8}});
    step(transaction, 44134, flag);
    EXPECT_TRUE(systemsOf(history.GetLineOfUndo()).empty()) << "the newer step changed no line alone";
    EXPECT_TRUE(systemsOf(history.GetLineOfRedo()).empty()) << "nothing to redo";

    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(history.GetLineOfUndo().partId, 1u);
    EXPECT_EQ(systemsOf(history.GetLineOfUndo()), (Ids{7, 8}));
    // The call is dropped: it neither replaces 7 and 8 on the step to undo nor marks the undone
    // one.
    history.SetLineOfNewestStep({1, {9}});
    EXPECT_EQ(systemsOf(history.GetLineOfUndo()), (Ids{7, 8})) << "with a step to redo, none is the newest";
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(systemsOf(history.GetLineOfRedo()), (Ids{7, 8}));
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(systemsOf(history.GetLineOfUndo()), (Ids{7, 8}));

    // Puts the step that holds 7 and 8 on the redo side, where the next push discards it.
    ASSERT_TRUE(history.Undo());
    step(transaction, 44043, flag);
    EXPECT_TRUE(systemsOf(history.GetLineOfUndo()).empty());
    EXPECT_TRUE(systemsOf(history.GetLineOfRedo()).empty()) << "the redo tail went with its line";
}
