/*
 * Runs the modal spacing dialog on a laid-out score and checks what it writes into measures and
 * systems, how many undo steps remain, and whether cancelling or undoing gives the saved bytes
 * back. Each test hands run() a script that works the dialog's controls once it shows and must end
 * by closing it, since DoModal does not return before that. Scripts fill the test's locals by
 * reference, and these are checked after the dialog is gone. Typed lengths depend on the page
 * units preference, which is therefore set before the dialog opens; at 1, one typed unit is stored
 * as 360.
 */
#include "dialogs/layout/SpacingDlg.h"

#include "elements/UndoTransaction.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "score/Measure.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"
#include "tests/dialogs/layout/LayoutDialogFixture.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

using namespace vl::test;

namespace {

// The qualified name is needed: inside this namespace the function's own name hides the one from
// vl::test.
void pressCell(CENFSpacingDlg& d, int row, int column)
{
    vl::test::pressCell(d, CENFSpacingDlg::IDC_TABLE, row, column);
}

} // namespace

class SpacingDialog : public LayoutDialogs
{
protected:
    // The preferences live on for the test program's later tests: the page units go back to inches.
    void TearDown() override
    {
        // Done before the base class tears down, while the fixture's program is still whole.
        program.owner.SetPrefInt(CENFSpacingDlg::kPrefPageUnits, 0);
        LayoutDialogs::TearDown();
    }
    CLayoutLine* lineAt(int page, int line) const { return score()->GetPage(page)->GetLine(line); }
    CMeasure* rowMeasure(CLayoutLine* line, int row) const
    {
        return line->GetRow(row)->GetMeasures().front();
    }
    CSystem* system(int index) const { return score()->GetPart(0)->GetSystemManager().GetSystem(index); }
    // 0 means that no transaction is open; the tests expect 1 while the dialog is up and 0 after
    // it closes.
    int transactionLevel() const { return document->GetTransaction().GetNestingLevel(); }
    // Runs the dialog on the cursor's place with `script` once it shows.
    INT_PTR run(std::function<void(CENFSpacingDlg&)> script)
    {
        CENFSpacingDlg dlg(view);
        dlg.SetCursor(cursor());
        // The step is registered before DoModal, which blocks until the dialog ends. It waits for
        // the dialog to show and then passes it to the script, of which the step keeps its own
        // copy.
        runSteps({{whenShown<CENFSpacingDlg>(), [script] { script(*shown<CENFSpacingDlg>()); }}});
        return dlg.DoModal();
    }
};

TEST_F(SpacingDialog, TheTableShowsTheLinesStavesInTheProgramsUnits)
{
    CLayoutLine* line = lineAt(0, 0);
    for (CMeasure* m : line->GetRow(0)->GetMeasures())
        m->SetParam(2, 609);
    // With units 1 the text is 609 / 360 = 1.69. With units 0, inches, it is that divided by 2.54,
    // or 0.67.
    for (const auto& [units, shown] : {std::pair{1, "1.69"}, std::pair{0, "0.67"}}) {
        program.owner.SetPrefInt(CENFSpacingDlg::kPrefPageUnits, units);
        std::vector<std::string> rows;
        run([&](CENFSpacingDlg& d) {
            auto& table = *dynamic_cast<CScrollListBox*>(d.GetDlgItem(CENFSpacingDlg::IDC_TABLE));
            // The texts are copied out while the dialog is open, because the list goes away with
            // it.
            for (int i = 0; i < table.GetCount(); ++i) {
                CString text;
                table.GetText(i, text);
                rows.push_back(text.c_str());
            }
            // The click is posted and not sent, so the script returns before the dialog starts to
            // close.
            postClick(d, IDCANCEL);
        });
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].substr(0, 3), "1.\t");
        // What follows the last tab is the row's last column, the one that shows parameter 2.
        EXPECT_EQ(rows[0].substr(rows[0].rfind('\t') + 1), shown) << rows[0];
        EXPECT_EQ(rows[1].substr(0, 3), "2.\t");
    }
}

TEST_F(SpacingDialog, TypingChangesTheScoreAtOnceAndEveryWayOfCancellingTakesItBack)
{
    program.owner.SetPrefInt(CENFSpacingDlg::kPrefPageUnits, 1);
    // Taken before the dialog opens; a cancelled run must leave the count as it was.
    const int steps = undo().GetUndoCount();
    // Cancel, Escape, the close box.
    for (int ending : {0, 1, 2}) {
        SCOPED_TRACE(ending);
        std::int32_t whileOpen = 0;
        int levelWhileOpen = 0;
        const INT_PTR result = run([&](CENFSpacingDlg& d) {
            levelWhileOpen = transactionLevel();
            // Pressing a cell brings up its edit field and spin button, which the next checks
            // expect to be visible.
            pressCell(d, 0, 3);
            EXPECT_TRUE(d.GetDlgItem(CENFSpacingDlg::IDC_TOP)->IsWindowVisible());
            EXPECT_TRUE(d.GetDlgItem(CENFSpacingDlg::IDC_TOP_SPIN)->IsWindowVisible());
            d.SetDlgItemText(CENFSpacingDlg::IDC_TOP, "25.0");
            // Read while the dialog is still open: "25.0" has to be in the score already as 25 *
            // 360 = 9000, without any confirming click.
            whileOpen = rowMeasure(lineAt(0, 0), 0)->GetParam(0);
            if (ending == 0) {
                d.widget()->grab().save(QString::fromStdString(picturePath("spacing-cell-editor.png")));
                window->paint().save(QString::fromStdString(picturePath("spacing-page-after.png")));
                postClick(d, IDCANCEL);
                return;
            }
            if (ending == 2) {
                d.SendMessage(WM_CLOSE);
                return;
            }
            // Reached when ending is 1, as the other two ways have returned above.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(d.widget(), &key);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(levelWhileOpen, 1);
        EXPECT_EQ(whileOpen, 25 * 360);
        EXPECT_EQ(transactionLevel(), 0);
        // An unchanged count together with the saved bytes shows that cancelling rolls the open
        // transaction back and does not add a step that reverses it.
        EXPECT_EQ(undo().GetUndoCount(), steps);
        EXPECT_EQ(savedBytes(), saved);
    }
    window->paint().save(QString::fromStdString(picturePath("spacing-page-before.png")));
}

TEST_F(SpacingDialog, EachVisitedLineIsOneStepAndUndoGivesTheSavedScoreBack)
{
    program.owner.SetPrefInt(CENFSpacingDlg::kPrefPageUnits, 1);
    const int steps = undo().GetUndoCount();
    // The index is looked up before anything is edited, so the later checks address the system
    // that started the second line in the saved score.
    const int firstOfSecondLine = static_cast<int>(lineAt(0, 1)->GetFirstSystem()->GetIndex());
    std::vector<int> levels;
    int stepsAfterMove = 0;
    const INT_PTR result = run([&](CENFSpacingDlg& d) {
        d.SetDlgItemText(CENFSpacingDlg::IDC_SYSTEM_SPACING, "5.0");
        // The click is sent, not posted, so the move to the next line is finished when the count
        // is read. Moving closes the first line's step and opens another, which is why the level
        // is 1 again.
        d.SendDlgItemMessage(CEMFPrevNextDialog::IDC_NEXT_SYSTEM, BM_CLICK);
        stepsAfterMove = undo().GetUndoCount();
        levels.push_back(transactionLevel());
        d.SetDlgItemText(CENFSpacingDlg::IDC_SYSTEM_SPACING, "6.0");
        // A value of no length is raised to the smallest step; one beyond any length is refused.
        d.SetDlgItemText(CENFSpacingDlg::IDC_TOP_OFFSET, "-0");
        d.SetDlgItemText(CENFSpacingDlg::IDC_SYSTEM_SPACING, "0");
        // 36 is 0.1 * 360, so a typed 0 is stored as a tenth of a unit.
        EXPECT_EQ(system(firstOfSecondLine)->GetParam(0), 36);
        d.SetDlgItemText(CENFSpacingDlg::IDC_SYSTEM_SPACING, "1e12");
        d.SetDlgItemText(CENFSpacingDlg::IDC_SYSTEM_SPACING, "abc");
        // Neither the oversized number nor the letters replace the last accepted value; it is
        // still 36.
        EXPECT_EQ(system(firstOfSecondLine)->GetParam(0), 36);
        d.SetDlgItemText(CENFSpacingDlg::IDC_SYSTEM_SPACING, "6.0");
        postClick(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(stepsAfterMove, steps + 1);
    EXPECT_EQ(levels, std::vector<int>{1});
    EXPECT_EQ(transactionLevel(), 0);
    // One step per visited line makes two, although the second line's field was typed into several
    // times.
    EXPECT_EQ(undo().GetUndoCount(), steps + 2);
    EXPECT_EQ(system(0)->GetParam(0), 5 * 360);
    EXPECT_EQ(system(firstOfSecondLine)->GetParam(0), 6 * 360);
    ASSERT_TRUE(undo().Undo());
    ASSERT_TRUE(undo().Undo());
    EXPECT_EQ(savedBytes(), saved);
}

TEST_F(SpacingDialog, CopyCarriesTheLineToTheFollowingLinesOrTheWholePart)
{
    program.owner.SetPrefInt(CENFSpacingDlg::kPrefPageUnits, 1);
    CLayoutLine* second = lineAt(0, 1);
    // The second line starts at this system; copying to the following lines has to leave the
    // systems before it alone.
    const int first = static_cast<int>(second->GetFirstSystem()->GetIndex());
    const int count = score()->GetPart(0)->GetSystemManager().GetSystemCount();
    const std::int32_t oldSpacing = system(0)->GetParam(0);
    // The top offset of the line's second system, kept to show that the copy does not spread this
    // value.
    const std::int32_t oldOffset = system(first + 1)->GetParam(4);
    for (int target : {CENFSpacingDlg::kCopyNextSystems, CENFSpacingDlg::kCopyAllSystems}) {
        SCOPED_TRACE(target);
        // Both rounds start from the same place, so the next-line click leads to the second line
        // each time.
        cursor()->GoTo(1, 1);
        const INT_PTR result = run([&](CENFSpacingDlg& d) {
            d.SendDlgItemMessage(CEMFPrevNextDialog::IDC_NEXT_SYSTEM, BM_CLICK);
            // Row 1 is the second staff, and this column opens the line distance field.
            pressCell(d, 1, 5);
            d.SetDlgItemText(CENFSpacingDlg::IDC_LINE_DISTANCE, "2.50");
            d.SetDlgItemText(CENFSpacingDlg::IDC_SYSTEM_SPACING, "7.0");
            d.SetDlgItemText(CENFSpacingDlg::IDC_TOP_OFFSET, "3");
            // Confirming while a cell is being edited closes the editor and leaves the dialog
            // open, so a further OK is needed at the end.
            d.SendMessage(WM_COMMAND, IDOK); // finishes the cell edit only
            EXPECT_FALSE(d.GetDlgItem(CENFSpacingDlg::IDC_LINE_DISTANCE)->IsWindowVisible());
            dynamic_cast<CComboBox*>(d.GetDlgItem(CENFSpacingDlg::IDC_COPY_TARGET))->SetCurSel(target);
            d.SendDlgItemMessage(CENFSpacingDlg::IDC_COPY, BM_CLICK);
            EXPECT_EQ(transactionLevel(), 1); // the line's next step is open
            postClick(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        for (int y = 0; y < count; ++y) {
            // The edited line itself counts among the following ones, hence y >= first and not y >
            // first.
            const bool changed = target == CENFSpacingDlg::kCopyAllSystems || y >= first;
            EXPECT_EQ(system(y)->GetParam(0), changed ? 7 * 360 : oldSpacing) << y;
            // 900 is 2.50 * 360. Where nothing was copied, the second staff is compared with the
            // first staff of system 0, which the edit did not touch; this relies on both staves
            // starting out with the same distance.
            EXPECT_EQ(system(y)->GetMeasureAt(1)->GetParam(2),
                      changed ? 900 : system(0)->GetMeasureAt(0)->GetParam(2))
                << y;
        }
        // The offset belongs to the first system of the line; the system after it keeps its old
        // value even when the whole part is the target.
        EXPECT_EQ(system(first)->GetParam(4), 3 * 360);
        EXPECT_EQ(system(first + 1)->GetParam(4), oldOffset);
        // Undoing as far as possible gives the second round the saved score to start from.
        while (undo().CanUndo())
            undo().Undo();
        EXPECT_EQ(savedBytes(), saved);
    }
}

TEST_F(SpacingDialog, TheTopOffsetSpinStepsWholeUnitsWithinItsRange)
{
    program.owner.SetPrefInt(CENFSpacingDlg::kPrefPageUnits, 1);
    std::vector<std::string> texts;
    int lower = 0, upper = 0;
    run([&](CENFSpacingDlg& d) {
        auto* spin = dynamic_cast<CSpinButtonCtrl*>(d.GetDlgItem(CENFSpacingDlg::IDC_TOP_OFFSET_SPIN));
        spin->GetRange32(lower, upper);
        spin->step(+1);
        texts.push_back(textOf(d, CENFSpacingDlg::IDC_TOP_OFFSET));
        // One short of the limit: the first step reaches 3200 and the second has to stay there.
        // The same is done at the lower end with -3199.
        spin->SetPos32(3199);
        spin->step(+1);
        spin->step(+1);
        texts.push_back(textOf(d, CENFSpacingDlg::IDC_TOP_OFFSET));
        spin->SetPos32(-3199);
        spin->step(-1);
        spin->step(-1);
        texts.push_back(textOf(d, CENFSpacingDlg::IDC_TOP_OFFSET));
        postClick(d, IDCANCEL);
    });
    EXPECT_EQ(lower, -3200);
    EXPECT_EQ(upper, 3200);
    ASSERT_EQ(texts.size(), 3u);
    // A single step up gives 1, so the spin moves by whole units and its text has no decimals.
    EXPECT_EQ(texts[0], "1");
    EXPECT_EQ(texts[1], "3200");
    EXPECT_EQ(texts[2], "-3200");
    EXPECT_EQ(savedBytes(), saved);
}

TEST_F(SpacingDialog, TheStaffSpacingCommandRunsTheDialogWithTheWholeLineActive)
{
    program.owner.SetPrefBool(CScoreCursor::kPrefShowActiveStaff, true);
    cursor()->GoTo(1, 1);
    cursor()->NextLine();
    CLayoutLine* current = lineAt(0, 1);
    CLayoutLine* other = lineAt(0, 2);
    std::vector<bool> seen;
    // Registered before the command is sent, because the command runs the modal dialog and returns
    // only when it has closed.
    runSteps({{whenShown<CENFSpacingDlg>(), [&] {
                   CENFSpacingDlg& d = *shown<CENFSpacingDlg>();
                   seen = {cursor()->IsStaffSpacingMode(), cursor()->IsStaffEditable(current->GetRow(0)),
                           cursor()->IsStaffEditable(current->GetRow(1)),
                           cursor()->IsStaffEditable(other->GetRow(0))};
                   window->paint().save(QString::fromStdString(picturePath("spacing-line-active.png")));
                   postClick(d, IDCANCEL);
               }}});
    view->SendMessage(WM_COMMAND, 35025);
    // In order: the mode is on, both staves of the cursor's line can be edited, and a staff of the
    // next line cannot.
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true, false}));
    // The mode must end with the dialog, even when it is cancelled.
    EXPECT_FALSE(cursor()->IsStaffSpacingMode());
    EXPECT_EQ(transactionLevel(), 0);
    EXPECT_EQ(savedBytes(), saved);
}
