/*
 * Drives the modal system dialog as a user would and checks what it shows, what it returns and
 * what it does to the score. A test queues steps with runSteps, which wait for a dialog to be
 * shown, and then blocks in DoModal until a step has posted a closing click. The steps copy what
 * they see into locals of the test, which are mostly checked once the dialog has gone. The tests
 * share the fixture's score, view, cursor, undo history and the serialized bytes in saved; they
 * compare against those bytes after Cancel or Undo to prove that the score is as it was. Code that
 * changes the score outside the undo history has to take saved again.
 */
#include "dialogs/layout/SystemDlg.h"

#include "app/CheckedMessageBox.h"
#include "dialogs/templates/InstrumentTemplatesDialog.h"
#include "elements/UndoTransaction.h"
#include "platform/dlg/ComboBox.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/layout/LayoutLine.h"
#include "tests/dialogs/layout/LayoutDialogFixture.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QListWidget>
#include <QWidget>

using namespace vl::test;

namespace {

// Chooses an entry of one of the dialog's combo boxes as the user does.
void choose(CEMFSystemDlg& d, UINT combo, int index)
{
    // As in Win32, setting the selection from code sends no notification, so this line alone would
    // leave the dialog in its old mode.
    dynamic_cast<CComboBox*>(d.GetDlgItem(static_cast<int>(combo)))->SetCurSel(index);
    // The notification is sent by hand: control id in the low word, CBN_SELCHANGE in the high
    // word, the combo's handle as LPARAM. It is sent and not posted, so the dialog has reacted by
    // the time this returns.
    d.SendMessage(WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(d.GetDlgItem(static_cast<int>(combo))->GetSafeHwnd()));
}

} // namespace

// Runs the dialog on the fixture's view and cursor and reads the outcome from the first part's
// grid, where staves are rows and systems are columns.
class SystemManager : public LayoutDialogs
{
protected:
    // Queues the script before DoModal, because DoModal does not return while the dialog is open.
    // The script has to end with a click that closes the dialog. Callers may capture locals by
    // reference, as the script has run before this returns.
    INT_PTR run(std::function<void(CEMFSystemDlg&)> script)
    {
        CEMFSystemDlg dlg(view);
        dlg.SetCursor(cursor());
        runSteps({{whenShown<CEMFSystemDlg>(), [script] { script(*shown<CEMFSystemDlg>()); }}});
        return dlg.DoModal();
    }
    // Covers the first part alone; a test that needs the second part goes through
    // score()->GetPart(1).
    CSystemManager& grid() const { return score()->GetPart(0)->GetSystemManager(); }
    // Shown measures of a staff over the first line's systems.
    int shownInFirstLine(CStaff* staff) const
    {
        CLayoutLine* line = score()->GetPage(0)->GetLine(0);
        int shown = 0;
        // Both ends are included: a line from system 0 to system 3 gives four columns, so the
        // result lies between 0 and 4. Zero means that the staff is hidden through the whole line.
        for (int y = static_cast<int>(line->GetFirstSystem()->GetIndex());
             y <= static_cast<int>(line->GetLastSystem()->GetIndex()); ++y)
            shown += grid().GetSystem(y)->GetMeasureAt(staff->GetIndex())->IsShown() ? 1 : 0;
        return shown;
    }
};

// The table has three rows here: two staves of the first part and one of the second. The cursor's
// part can be changed, the other part's row is displayed but locked.
TEST_F(SystemManager, TheTableHoldsEveryPartAndTheModesDecideWhatCanBeChanged)
{
    // The null transaction means that the renaming leaves no undo step behind.
    grid().GetStaff(0)->ChangeNameAndAbbreviation(nullptr, "Violin", "Vln.");
    grid().GetStaff(1)->ChangeNameAndAbbreviation(nullptr, "Violoncello and a long name", "Vc.");
    score()->GetPart(1)->GetSystemManager().GetStaff(0)->ChangeNameAndAbbreviation(nullptr, "Piano", "Pno.");
    // The names above are part of the saved form, so the baseline is taken again; the final
    // comparison would otherwise fail on the renaming and not on the dialog.
    saved = savedBytes();
    std::vector<std::string> texts;
    std::vector<std::uint8_t> flags;
    std::vector<bool> checks, checksEnabled;
    std::vector<bool> namesBox, visibilityBox;
    bool okAtFirst = true;
    run([&](CEMFSystemDlg& d) {
        // Results are copied out because the dialog is a local of run() and is gone when the
        // checks below are made.
        flags = d.GetRowFlags();
        for (int r = 0; r < 3; ++r) {
            CString text;
            dynamic_cast<CScrollListBox*>(d.GetDlgItem(CEMFSystemDlg::IDC_TABLE))->GetText(r, text);
            texts.push_back(text.c_str());
        }
        // There is a fixed set of boxes beside the table, whatever the number of rows. With three
        // rows the first three are visible and the other five hidden.
        for (int k = 0; k < CEMFSystemDlg::kRowChecks; ++k) {
            CWnd* box = d.GetDlgItem(static_cast<int>(CEMFSystemDlg::IDC_ROW_CHECK) + k);
            checks.push_back(box->IsWindowVisible() != FALSE);
            checksEnabled.push_back(box->IsWindowEnabled() != FALSE);
        }
        // Nothing has been ticked for applying yet, so OK has to be grey at this point.
        okAtFirst = enabled(d, IDOK);
        // "All" in "Active": names can be edited; "System" takes that away; "Super" fixes the staves.
        namesBox.push_back(enabled(d, CEMFSystemDlg::IDC_APPLY_NAMES));
        choose(d, CEMFSystemDlg::IDC_APPLY_TO, CEMFSystemDlg::kApplySystem);
        namesBox.push_back(enabled(d, CEMFSystemDlg::IDC_APPLY_NAMES));
        choose(d, CEMFSystemDlg::IDC_APPLY_TO, CEMFSystemDlg::kApplyPart);
        namesBox.push_back(enabled(d, CEMFSystemDlg::IDC_APPLY_NAMES));
        // Visibility is sampled under "Active" first and again under "Super", where both the apply
        // box and the boxes of the rows must be grey.
        visibilityBox.push_back(enabled(d, CEMFSystemDlg::IDC_APPLY_VISIBILITY));
        choose(d, CEMFSystemDlg::IDC_CONTROLLING, CEMFSystemDlg::kSuper);
        visibilityBox.push_back(enabled(d, CEMFSystemDlg::IDC_APPLY_VISIBILITY));
        visibilityBox.push_back(enabled(d, CEMFSystemDlg::IDC_ROW_CHECK));
        // Puts the dialog back into "Active" with "System" for the picture; the checks do not
        // depend on it.
        choose(d, CEMFSystemDlg::IDC_CONTROLLING, CEMFSystemDlg::kActive);
        choose(d, CEMFSystemDlg::IDC_APPLY_TO, CEMFSystemDlg::kApplySystem);
        d.widget()->grab().save(QString::fromStdString(picturePath("system-manager.png")));
        postClick(d, IDCANCEL);
    });
    using F = std::vector<std::uint8_t>;
    // The row of the other part starts ticked as well, so its flags are the two bits together and
    // not the other-part bit alone.
    EXPECT_EQ(flags, (F{CEMFSystemDlg::kRowTicked, CEMFSystemDlg::kRowTicked,
                        CEMFSystemDlg::kRowTicked | CEMFSystemDlg::kRowOtherPart}));
    EXPECT_EQ(checks, (std::vector<bool>{true, true, true, false, false, false, false, false}));
    // Row 0 belongs to the cursor's part and row 2 to the other part, which is why one box can be
    // used and the other cannot though both are visible.
    EXPECT_EQ(checksEnabled[0], true);
    EXPECT_EQ(checksEnabled[2], false);
    EXPECT_FALSE(okAtFirst);
    ASSERT_EQ(texts.size(), 3u);
    // Eleven characters are a tab, the six of "Violin", a tab and the three of "Vln". The text
    // starts with a tab because the first column is empty; the voice cells that follow are left
    // out of the comparison.
    EXPECT_EQ(texts[0].substr(0, 11), "\tViolin\tVln");
    // This row is compared whole, so it also proves that no voice cells follow the abbreviation
    // for another part's staff.
    EXPECT_EQ(texts[2], "\tPiano\tPno.");
    EXPECT_EQ(namesBox, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(visibilityBox, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(savedBytes(), saved);
}

// The same two clicks mean different things by scope: over the line the staff stays in the grid
// with its measures hidden, over everything the staff is removed.
TEST_F(SystemManager, AnUntickedStaffIsHiddenInTheLineOrDeletedAsOneStepThatUndoes)
{
    // With the warning on, OK would first bring up a message box that no step here answers.
    program.owner.SetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss, false);
    CStaff* second = grid().GetStaff(1);
    const int shownBefore = shownInFirstLine(second);
    // Without a shown measure at the start, the later check for zero would pass even if the dialog
    // did nothing.
    ASSERT_GT(shownBefore, 0);
    for (int scope : {CEMFSystemDlg::kApplySystem, CEMFSystemDlg::kApplyAll}) {
        SCOPED_TRACE(scope);
        // Read again in each round, since the check below is that OK adds exactly one step to the
        // history as it stands now.
        const int steps = undo().GetUndoCount();
        const INT_PTR result = run([&](CEMFSystemDlg& d) {
            choose(d, CEMFSystemDlg::IDC_APPLY_TO, scope);
            // Row boxes have consecutive ids, so + 1 is the second staff. It starts ticked, and
            // one click unticks it.
            d.SendDlgItemMessage(CEMFSystemDlg::IDC_ROW_CHECK + 1, BM_CLICK);
            // Unticking a row is not enough to change the score: the visibility box has to be
            // ticked too. The click toggles it, hence the check on the next line that it ended up
            // ticked.
            d.SendDlgItemMessage(CEMFSystemDlg::IDC_APPLY_VISIBILITY, BM_CLICK);
            EXPECT_EQ(d.IsDlgButtonChecked(CEMFSystemDlg::IDC_APPLY_VISIBILITY), BST_CHECKED);
            EXPECT_TRUE(enabled(d, IDOK));
            postClick(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(undo().GetUndoCount(), steps + 1);
        // After "System" the staff still exists and shows 0 measures in the line; after "All" the
        // count of staves falls from 2 to 1.
        if (scope == CEMFSystemDlg::kApplySystem) {
            EXPECT_EQ(shownInFirstLine(second), 0);
        } else {
            EXPECT_EQ(grid().GetStaffCount(), 1);
        }
        ASSERT_TRUE(undo().Undo());
        EXPECT_EQ(grid().GetStaffCount(), 2);
        // The staff is looked up again because the second round has removed it and undo has put it
        // back; the pointer taken at the top is used just in the first round, where the staff
        // stays in the grid.
        EXPECT_EQ(shownInFirstLine(grid().GetStaff(1)), shownBefore);
        EXPECT_EQ(savedBytes(), saved);
        // The next round opens the dialog at the cursor, so the cursor has to follow what undo did
        // to the score.
        cursor()->SyncWithScore();
    }
    program.owner.SetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss, true);
}

// Opens the dialog through the view's command, not directly, to check what the view adds: staff
// spacing mode is on while the dialog is up and off again afterwards, and the starting mode of the
// dialog is respected.
TEST_F(SystemManager, TheViewsCommandOpensItOnTheCursorsLine)
{
    bool lineMode = false;
    std::vector<int> controlling;
    // Queued first, because the command below runs the dialog modally and SendMessage returns
    // after it has closed.
    runSteps({{whenShown<CEMFSystemDlg>(), [&] {
                   lineMode = cursor()->IsStaffSpacingMode();
                   controlling.push_back(shown<CEMFSystemDlg>()->m_controlling);
                   postClick(*shown<CEMFSystemDlg>(), IDCANCEL);
               }}});
    view->SendMessage(WM_COMMAND, 32819);
    EXPECT_TRUE(lineMode);
    // Asked for from the report after a recognition it opens in "Super", once.
    CEMFSystemDlg::OpenNextInSuperMode();
    // Two openings are needed to show that the request for "Super" is used up: the first gives
    // kSuper, the second is back at kActive.
    for (int i = 0; i < 2; ++i) {
        runSteps({{whenShown<CEMFSystemDlg>(), [&] {
                       controlling.push_back(shown<CEMFSystemDlg>()->m_controlling);
                       postClick(*shown<CEMFSystemDlg>(), IDCANCEL);
                   }}});
        view->SendMessage(WM_COMMAND, 32819);
    }
    EXPECT_EQ(controlling,
              (std::vector<int>{CEMFSystemDlg::kActive, CEMFSystemDlg::kSuper, CEMFSystemDlg::kActive}));
    EXPECT_FALSE(cursor()->IsStaffSpacingMode());
    EXPECT_EQ(savedBytes(), saved);
}

// Goes through the answers to the data loss box in one sequence. The cases depend on their order,
// since the third turns the warning off and the fourth relies on that.
TEST_F(SystemManager, UntickingAStaffAsksBeforeOkUnlessTheWarningIsOff)
{
    program.owner.SetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss, true);
    CStaff* second = grid().GetStaff(1);
    const int shownBefore = shownInFirstLine(second);
    const struct
    {
        UINT answer; // the box's button: OK-New, OK, Cancel
        bool tick;
        // What DoModal returns. The ids and the captions of the box do not match: IDOK is the
        // button "OK-New" and gives kResultApplyToNew, IDCANCEL is "OK" and gives IDOK with the
        // score changed, and the third button is the real "Cancel".
        INT_PTR result;
        bool applied;
        // The preference after the round. It turns false in the case that ticks the box's check
        // box and stays false in the next one.
        bool warnAfter;
    } cases[] = {
        {CCheckedMessageBox::IDC_THIRD_BUTTON, false, IDCANCEL, false, true},
        {IDOK, false, CEMFSystemDlg::kResultApplyToNew, false, true},
        {IDCANCEL, true, IDOK, true, false},
        {0, false, IDOK, true, false}, // the warning is off now: no box
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        std::vector<std::string> labels;
        CEMFSystemDlg dlg(view);
        dlg.SetCursor(cursor());
        // The first step ends in a posted OK, so that it can finish before the message box comes
        // up and the following step can answer that box.
        std::vector<Step> steps{{whenShown<CEMFSystemDlg>(), [&] {
                                     CEMFSystemDlg& d = *shown<CEMFSystemDlg>();
                                     choose(d, CEMFSystemDlg::IDC_APPLY_TO, CEMFSystemDlg::kApplySystem);
                                     d.SendDlgItemMessage(CEMFSystemDlg::IDC_ROW_CHECK + 1, BM_CLICK);
                                     d.SendDlgItemMessage(CEMFSystemDlg::IDC_APPLY_VISIBILITY, BM_CLICK);
                                     postClick(d, IDOK);
                                 }}};
        // With the warning off no box appears, and a step waiting for one would hold up the
        // script. The labels then stay empty, which is how the check below knows that nothing was
        // asked.
        if (c.answer)
            steps.push_back(answerCheckedBox(c.answer, c.tick, labels));
        // After Cancel in the box the dialog stays with its changes.
        if (c.result == IDCANCEL)
            steps.push_back({[] { return shown<CEMFSystemDlg>() && !shown<CCheckedMessageBox>(); },
                             [] { postClick(*shown<CEMFSystemDlg>(), IDCANCEL); }});
        runSteps(steps);
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(!labels.empty(), c.answer != 0);
        if (c.answer) {
            EXPECT_EQ(labels, (std::vector<std::string>{"OK-New", "OK", "Cancel"}));
        }
        // Zero shown measures in the line stands for "applied"; "OK-New" and "Cancel" must both
        // leave the current score alone.
        EXPECT_EQ(shownInFirstLine(second) == 0, c.applied);
        EXPECT_EQ(program.owner.GetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss), c.warnAfter);
        // A round that applied nothing has added no undo step, so an Undo there would have nothing
        // of its own to take back.
        if (c.applied) {
            ASSERT_TRUE(undo().Undo());
            cursor()->SyncWithScore();
        }
        EXPECT_EQ(shownInFirstLine(second), shownBefore);
        EXPECT_EQ(savedBytes(), saved);
    }
    program.owner.SetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss, true);
}

namespace {

CString editorText(CEMFSystemDlg& d, UINT id)
{
    CString text;
    d.GetDlgItem(static_cast<int>(id))->GetWindowText(text);
    return text;
}

// The id must belong to a combo box, because the result of the cast is dereferenced directly.
CComboBox& comboBox(CEMFSystemDlg& d, UINT id)
{
    return *dynamic_cast<CComboBox*>(d.GetDlgItem(static_cast<int>(id)));
}

} // namespace

// Follows a cell editor through its life: refused by the mode, cancelled, committed with Enter and
// committed by a press elsewhere. The edits gather in the dialog's rows and reach the score with
// the final OK.
TEST_F(SystemManager, CellEditorsOpenWhereTheModeAllowsAndEnterCommitsWithoutClosing)
{
    grid().GetStaff(0)->ChangeNameAndAbbreviation(nullptr, "Violin", "Vln.");
    grid().GetStaff(1)->ChangeNameAndAbbreviation(nullptr, "Cello", "Vc.");
    saved = savedBytes();
    const int steps = undo().GetUndoCount();
    const INT_PTR result = run([&](CEMFSystemDlg& d) {
        auto click = [&d](UINT id) { d.SendDlgItemMessage(static_cast<int>(id), BM_CLICK); };
        // "Active" with "System": names are grey, voices can be edited.
        choose(d, CEMFSystemDlg::IDC_APPLY_TO, CEMFSystemDlg::kApplySystem);
        // The last two arguments are row and column. Column 1 is the name, 2 the abbreviation and
        // 3 to 6 the four voices; an open editor of 0 means that none is open.
        pressCell(d, CEMFSystemDlg::IDC_TABLE, 0, 1);
        EXPECT_EQ(d.GetOpenEditor(), 0);
        pressCell(d, CEMFSystemDlg::IDC_TABLE, 0, 3);
        ASSERT_EQ(d.GetOpenEditor(), static_cast<int>(CEMFSystemDlg::IDC_VOICE_EDITOR));
        EXPECT_EQ(comboBox(d, CEMFSystemDlg::IDC_VOICE_EDITOR).GetCount(), 128);
        // OK stays usable while an editor is open because it commits the cell then; both Apply
        // buttons have to wait until the editor is closed.
        EXPECT_TRUE(enabled(d, IDOK));
        EXPECT_FALSE(enabled(d, CEMFSystemDlg::IDC_APPLY));
        EXPECT_FALSE(enabled(d, CEMFSystemDlg::IDC_APPLY_TO_NEW));
        // Cancel in the editor drops the choice and keeps the dialog.
        comboBox(d, CEMFSystemDlg::IDC_VOICE_EDITOR).SetCurSel(40);
        click(IDCANCEL);
        EXPECT_EQ(d.GetOpenEditor(), 0);
        EXPECT_FALSE(d.GetDlgItem(CEMFSystemDlg::IDC_VOICE_EDITOR)->IsWindowVisible());
        // The chosen entry 40 must not have reached the row, and with no other edit made the
        // dialog has nothing pending.
        EXPECT_NE(d.GetRows()[0].voicePrograms[0], 40);
        EXPECT_FALSE(d.IsPending());

        // "Score \ Part" makes names editable.
        choose(d, CEMFSystemDlg::IDC_APPLY_TO, CEMFSystemDlg::kApplyPart);
        pressCell(d, CEMFSystemDlg::IDC_TABLE, 0, 1);
        ASSERT_EQ(d.GetOpenEditor(), static_cast<int>(CEMFSystemDlg::IDC_NAME_EDITOR));
        EXPECT_EQ(editorText(d, CEMFSystemDlg::IDC_NAME_EDITOR), CString("Violin"));
        // The first entry of the name list is a command and the names start at index 1. Code that
        // selects by index has to allow for that shift.
        CString first, second, third;
        comboBox(d, CEMFSystemDlg::IDC_NAME_EDITOR).GetLBText(0, first);
        comboBox(d, CEMFSystemDlg::IDC_NAME_EDITOR).GetLBText(1, second);
        comboBox(d, CEMFSystemDlg::IDC_NAME_EDITOR).GetLBText(2, third);
        EXPECT_EQ(first, CString("Add New Part..."));
        EXPECT_EQ(second, CString("Violin"));
        EXPECT_EQ(third, CString("Cello"));
        // The blanks at both ends are there to be trimmed. The commit also replaces the
        // abbreviation, by the first 14 characters of the new name and a period: "Viola da
        // gamba.".
        comboBox(d, CEMFSystemDlg::IDC_NAME_EDITOR).SetWindowText("  Viola da gamba consort ");
        d.widget()->grab().save(QString::fromStdString(picturePath("system-manager-editor.png")));
        click(IDOK); // Enter: commits, the dialog stays
        EXPECT_EQ(d.GetOpenEditor(), 0);
        EXPECT_EQ(d.GetRows()[0].name, CString("Viola da gamba consort"));
        EXPECT_EQ(d.GetRows()[0].abbreviation, CString("Viola da gamba."));
        // Neither box was clicked in this test, so the commit of the name has ticked both by
        // itself.
        EXPECT_EQ(d.IsDlgButtonChecked(CEMFSystemDlg::IDC_APPLY_NAMES), BST_CHECKED);
        EXPECT_EQ(d.IsDlgButtonChecked(CEMFSystemDlg::IDC_APPLY_VOICES), BST_CHECKED);
        EXPECT_TRUE(enabled(d, CEMFSystemDlg::IDC_APPLY));
        CString row;
        dynamic_cast<CScrollListBox*>(d.GetDlgItem(CEMFSystemDlg::IDC_TABLE))->GetText(0, row);
        // The 39 characters are a tab, the 22 of the name, a tab and the 15 of the abbreviation;
        // the voice cells after them are not compared.
        EXPECT_EQ(std::string(row.c_str()).substr(0, 39), "\tViola da gamba consort\tViola da gamba.");

        pressCell(d, CEMFSystemDlg::IDC_TABLE, 1, 2);
        ASSERT_EQ(d.GetOpenEditor(), static_cast<int>(CEMFSystemDlg::IDC_ABBREVIATION_EDITOR));
        d.SetDlgItemText(CEMFSystemDlg::IDC_ABBREVIATION_EDITOR, " Vc.2 ");
        click(IDOK);
        EXPECT_EQ(d.GetRows()[1].abbreviation, CString("Vc.2"));

        // Column 6 is the last voice cell. Voices are counted from 0 and start in column 3, so it
        // lands in voicePrograms[3].
        pressCell(d, CEMFSystemDlg::IDC_TABLE, 1, 6);
        ASSERT_EQ(d.GetOpenEditor(), static_cast<int>(CEMFSystemDlg::IDC_VOICE_EDITOR));
        comboBox(d, CEMFSystemDlg::IDC_VOICE_EDITOR).SetCurSel(40);
        // A press beside the table commits as Enter does.
        d.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        EXPECT_EQ(d.GetOpenEditor(), 0);
        EXPECT_EQ(d.GetRows()[1].voicePrograms[3], 40);
        postClick(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // Edits of a name, an abbreviation and a voice in two different rows still make a single undo
    // step.
    EXPECT_EQ(undo().GetUndoCount(), steps + 1);
    EXPECT_EQ(grid().GetStaff(0)->GetName(), CString("Viola da gamba consort"));
    EXPECT_EQ(grid().GetStaff(1)->GetAbbreviation(), CString("Vc.2"));
    EXPECT_EQ(grid().GetStaff(1)->GetVoiceProgram(3), 40);
    ASSERT_TRUE(undo().Undo());
    EXPECT_EQ(savedBytes(), saved);
}

// Checks first in which modes "Apply to New" is offered, then makes edits and applies them to a
// second document. The dialog is a local here, not made by run(), because its rows are still
// needed by ApplyToPart after DoModal has returned.
TEST_F(SystemManager, ApplyToNewLeavesTheScoreAndApplyToPartChangesACopyOfThePart)
{
    program.owner.SetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss, false);
    std::vector<bool> offered;
    bool untickedRowEdits = true;
    CEMFSystemDlg dlg(view);
    dlg.SetCursor(cursor());
    runSteps({{whenShown<CEMFSystemDlg>(), [&] {
                   CEMFSystemDlg& d = *shown<CEMFSystemDlg>();
                   d.SendDlgItemMessage(CEMFSystemDlg::IDC_APPLY_VOICES, BM_CLICK);
                   // The order of these loops gives the order of the ten flags checked below: the
                   // five scopes under "Active" come first, then the same five under "Super".
                   for (int controlling : {CEMFSystemDlg::kActive, CEMFSystemDlg::kSuper})
                       for (int scope : {CEMFSystemDlg::kApplySystem, CEMFSystemDlg::kApplySystemPlus,
                                         CEMFSystemDlg::kApplyPart, CEMFSystemDlg::kApplySuperSystem,
                                         CEMFSystemDlg::kApplyAll}) {
                           choose(d, CEMFSystemDlg::IDC_CONTROLLING, controlling);
                           choose(d, CEMFSystemDlg::IDC_APPLY_TO, scope);
                           // The box is set and not clicked, since a click would toggle whatever
                           // state the change of mode left it in.
                           d.SendDlgItemMessage(CEMFSystemDlg::IDC_APPLY_VOICES, BM_SETCHECK, BST_CHECKED);
                           // BM_SETCHECK does not notify the dialog, so the command is sent by
                           // hand. The high word is 0, which is BN_CLICKED.
                           d.SendMessage(WM_COMMAND, CEMFSystemDlg::IDC_APPLY_VOICES);
                           offered.push_back(enabled(d, CEMFSystemDlg::IDC_APPLY_TO_NEW));
                       }
                   // One of the two combinations in which "Apply to New" is offered; the loops
                   // have left the dialog in "Super", where it is not.
                   choose(d, CEMFSystemDlg::IDC_CONTROLLING, CEMFSystemDlg::kActive);
                   choose(d, CEMFSystemDlg::IDC_APPLY_TO, CEMFSystemDlg::kApplyAll);
                   d.SendDlgItemMessage(CEMFSystemDlg::IDC_ROW_CHECK + 1, BM_CLICK);
                   d.SendDlgItemMessage(CEMFSystemDlg::IDC_APPLY_VISIBILITY, BM_CLICK);
                   // An unticked row opens no editor in "Active".
                   pressCell(d, CEMFSystemDlg::IDC_TABLE, 1, 1);
                   untickedRowEdits = d.GetOpenEditor() != 0;
                   pressCell(d, CEMFSystemDlg::IDC_TABLE, 0, 1);
                   comboBox(d, CEMFSystemDlg::IDC_NAME_EDITOR).SetWindowText("Oboe");
                   EXPECT_FALSE(enabled(d, CEMFSystemDlg::IDC_APPLY_TO_NEW)) << "not while an editor is open";
                   // With the name editor open this commits "Oboe" and the dialog stays. It has to
                   // come before the next click, as "Apply to New" is grey until the editor has
                   // closed.
                   d.SendDlgItemMessage(IDOK, BM_CLICK);
                   postClick(d, CEMFSystemDlg::IDC_APPLY_TO_NEW);
               }}});
    EXPECT_EQ(dlg.DoModal(), CEMFSystemDlg::kResultApplyToNew);
    // The two true values are "Active" with kApplyPart and with kApplyAll; narrower scopes and
    // "Super" do not offer the button.
    EXPECT_EQ(offered, (std::vector<bool>{false, false, true, false, true, false, false, false, false, false}));
    EXPECT_FALSE(untickedRowEdits);
    EXPECT_EQ(savedBytes(), saved) << "the current score stays as it was";

    // The new document's part: a copy read from the same file, changed without undo history.
    CVelmora4Doc copy;
    // The document is on the stack, so the framework must not delete it when it is closed.
    copy.m_bAutoDelete = FALSE;
    ASSERT_TRUE(copy.OnOpenDocument(path.c_str()));
    CPart& part = *copy.GetScore()->GetPart(0);
    std::uint32_t ids = 900000;
    // There is no document and no history behind this transaction, just the local id counter,
    // which has to outlive it.
    CUndoTransaction straight(nullptr, nullptr, &ids);
    dlg.ApplyToPart(straight, part);
    const CSystemManager& copied = part.GetSystemManager();
    ASSERT_EQ(copied.GetStaffCount(), 1) << "the unticked staff is deleted";
    EXPECT_EQ(copied.GetStaff(0)->GetName(), CString("Oboe"));
    // Goes through the columns of the whole part, not just those of the cursor's line, because the
    // scope was "All". Index 0 is the one staff that is left.
    for (int y = 0; y < copied.GetSystemCount(); ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(copied.GetSystem(y)->GetParam(0), 914);
        const CMeasure* m = copied.GetSystem(y)->GetMeasureAt(0);
        EXPECT_EQ(m->GetParam(0), 2743);
        EXPECT_EQ(m->GetParam(1), 2743);
        EXPECT_EQ(m->GetParam(2), 457);
    }
    // ApplyToPart has to close whatever it opened on the caller's transaction.
    EXPECT_EQ(straight.GetNestingLevel(), 0);
    program.owner.SetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss, true);
}

// Adds two templates in one session, one through the entry in the name editor and one through the
// button. They go into the score at once, so Cancel in the system dialog does not take them back.
TEST_F(SystemManager, TemplatesEditedFromTheDialogChangeTheScoreVoicesAsOneStep)
{
    const int templatesBefore = score()->GetInstrumentTemplates().GetCount();
    const int steps = undo().GetUndoCount();
    using Templates = CInstrumentTemplatesDialog;
    // Two steps, because IDOK does two things in the templates dialog: while the name is being
    // edited it commits the name, and once no column is being edited it closes the dialog. The
    // name is kept as a plain pointer, so it has to outlive the script; literals do.
    auto nameNewTemplate = [](const char* name) {
        return std::vector<Step>{
            {[] { return shown<Templates>() && shown<Templates>()->GetEditColumn() == Templates::kName; },
             [name] {
                 shown<Templates>()->SetDlgItemText(Templates::kEdit, name);
                 postClick(*shown<Templates>(), IDOK);
             }},
            {[] { return shown<Templates>() && shown<Templates>()->GetEditColumn() == Templates::kNone; },
             [] { postClick(*shown<Templates>(), IDOK); }}};
    };
    // The choice of "Add New Part..." is posted here: it opens the templates dialog modally, and a
    // sent message would keep this step from ending, so that the next steps could not work on that
    // dialog.
    std::vector<Step> script{{whenShown<CEMFSystemDlg>(), [] {
                                  CEMFSystemDlg& d = *shown<CEMFSystemDlg>();
                                  choose(d, CEMFSystemDlg::IDC_APPLY_TO, CEMFSystemDlg::kApplyPart);
                                  pressCell(d, CEMFSystemDlg::IDC_TABLE, 1, 1);
                                  // "Add New Part..."
                                  comboBox(d, CEMFSystemDlg::IDC_NAME_EDITOR).SetCurSel(0);
                                  ::PostMessage(
                                      d.GetSafeHwnd(), WM_COMMAND,
                                      MAKEWPARAM(CEMFSystemDlg::IDC_NAME_EDITOR, CBN_SELCHANGE),
                                      reinterpret_cast<LPARAM>(
                                          d.GetDlgItem(CEMFSystemDlg::IDC_NAME_EDITOR)->GetSafeHwnd()));
                              }}};
    for (const Step& step : nameNewTemplate("Oboe d'amore"))
        script.push_back(step);
    CString rowName;
    // A start value other than 0, so that the check for "no editor open" fails if the step below
    // has not run.
    int openEditor = -1;
    // The templates dialog opens on top of this one, so its absence is what tells that control has
    // come back. The new name must be in the row by then and the cell editor closed.
    script.push_back({[] { return shown<CEMFSystemDlg>() && !shown<Templates>(); }, [&] {
                          CEMFSystemDlg& d = *shown<CEMFSystemDlg>();
                          openEditor = d.GetOpenEditor();
                          rowName = d.GetRows()[1].name;
                          ::PostMessage(d.GetDlgItem(CEMFSystemDlg::IDC_TEMPLATES)->GetSafeHwnd(), BM_CLICK,
                                        0, 0);
                      }});
    // Opened by the button, the dialog needs a click on Add before a name can be typed. Opened
    // from the name editor, it was already waiting for one.
    script.push_back({whenShown<Templates>(), [] { postClick(*shown<Templates>(), Templates::kAdd); }});
    for (const Step& step : nameNewTemplate("Cor anglais"))
        script.push_back(step);
    script.push_back({[] { return shown<CEMFSystemDlg>() && !shown<Templates>(); },
                      [] { postClick(*shown<CEMFSystemDlg>(), IDCANCEL); }});
    CEMFSystemDlg dlg(view);
    dlg.SetCursor(cursor());
    runSteps(script);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(openEditor, 0);
    EXPECT_EQ(rowName, CString("Oboe d'amore"));
    const CInstrumentTemplateTable& templates = score()->GetInstrumentTemplates();
    ASSERT_EQ(templates.GetCount(), templatesBefore + 2);
    EXPECT_EQ(templates.GetName(templatesBefore), CString("Oboe d'amore"));
    EXPECT_EQ(templates.GetName(templatesBefore + 1), CString("Cor anglais"));
    // The two visits to the templates dialog are separate steps, so two Undo calls are needed to
    // get back to the saved bytes.
    EXPECT_EQ(undo().GetUndoCount(), steps + 2) << "one \"Change score voices\" step each";
    ASSERT_TRUE(undo().Undo());
    ASSERT_TRUE(undo().Undo());
    EXPECT_EQ(savedBytes(), saved);
}

namespace {

// Selects a table row as a click on it does: the list tells the dialog of the new selection.
void selectRow(CEMFSystemDlg& d, int row)
{
    // Going through the Qt widget makes the list emit its change signal. Selecting the row that is
    // already current emits nothing.
    qobject_cast<QListWidget*>(d.GetDlgItem(CEMFSystemDlg::IDC_TABLE)->widget())->setCurrentRow(row);
}

// State of the four voice boxes at one moment; both vectors are indexed by voice, from 0 to 3.
struct VoiceBoxes
{
    std::vector<bool> enabled, ticked;
};

VoiceBoxes voiceBoxes(CEMFSystemDlg& d)
{
    VoiceBoxes boxes;
    for (int v = 0; v < 4; ++v) {
        boxes.enabled.push_back(enabled(d, CEMFSystemDlg::IDC_VOICE_CHECK + static_cast<UINT>(v)));
        boxes.ticked.push_back(d.IsDlgButtonChecked(static_cast<int>(CEMFSystemDlg::IDC_VOICE_CHECK) + v) ==
                               BST_CHECKED);
    }
    return boxes;
}

std::string rowText(CEMFSystemDlg& d, int row)
{
    CString text;
    dynamic_cast<CScrollListBox*>(d.GetDlgItem(CEMFSystemDlg::IDC_TABLE))->GetText(row, text);
    return text.c_str();
}

// The texts of the row's four voice cells.
std::vector<std::string> voiceCells(CEMFSystemDlg& d, int row)
{
    const std::string text = rowText(d, row);
    std::vector<std::string> cells;
    size_t at = 0;
    // Skips the empty first column, the name and the abbreviation. In "\tPiano\tPno." the tabs are
    // at 0 and 6 and the third search finds none; npos + 1 wraps to 0, the loop below is skipped
    // and the result is empty.
    for (int tab = 0; tab < 3; ++tab)
        at = text.find('\t', at) + 1;
    // A cell starts behind a tab, so a start of 0 is free to mean the end of the text. A blank
    // cell gives an empty string and keeps its place: cells 1 to 4 stay matched to their voices.
    while (at != 0 && cells.size() < 4) {
        const size_t next = text.find('\t', at);
        cells.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next == std::string::npos ? 0 : next + 1;
    }
    return cells;
}

} // namespace

// Adds notes in two voices to the fixture's score, so that hiding a voice has something to act on.
class SystemManagerVoices : public SystemManager
{
protected:
    void SetUp() override
    {
        // The base has to run first: the document, the score and the cursor used below come from
        // it.
        SystemManager::SetUp();
        // Two voices on the upper staff, one on the lower, in every column; written straight into the
        // score so that the saved bytes hold them.
        CUndoTransaction straight(document.get(), nullptr, document->GetIdCounter());
        // The last argument is the voice. The upper staff gets voices 0 and 1 and the lower staff
        // voice 0, the same in each column, so a difference between columns later on comes from
        // the dialog.
        for (int y = 0; y < kSystems; ++y) {
            grid().GetSystem(y)->GetMeasureAt(0)->InsertNoteAt(&straight, 72, 0.0, kHalfMask, 0);
            grid().GetSystem(y)->GetMeasureAt(0)->InsertNoteAt(&straight, 60, 0.0, kQuarterMask, 1);
            grid().GetSystem(y)->GetMeasureAt(1)->InsertNoteAt(&straight, 48, 0.0, kHalfMask, 0);
        }
        score()->Repaginate(nullptr);
        cursor()->SyncWithScore();
        // Taken after the repagination, so that the baseline includes the new layout along with
        // the notes.
        saved = savedBytes();
        // The file that "Apply to New" copies the part from.
        CString message;
        ASSERT_TRUE(vl::writeScoreFile(*score(), path.c_str(), message)) << message.c_str();
    }
    // Columns of the upper staff whose second voice shows.
    std::vector<bool> secondVoice() const
    {
        std::vector<bool> shown;
        // IsVoiceShown takes a voice and a range of columns with both ends included; y to y asks
        // about a single column.
        for (int y = 0; y < kSystems; ++y)
            shown.push_back(grid().GetStaff(0)->IsVoiceShown(1, y, y));
        return shown;
    }
    // The columns of the cursor's line.
    std::pair<int, int> firstLine() const
    {
        // Both numbers belong to the line, so a loop over it runs up to and including the second.
        CLayoutLine* line = score()->GetPage(0)->GetLine(0);
        return {static_cast<int>(line->GetFirstSystem()->GetIndex()),
                static_cast<int>(line->GetLastSystem()->GetIndex())};
    }
};

// Takes eight samples of the voice boxes while the selection and the modes change, and leaves by
// Cancel. The positions in seen matter, since the checks below refer to them by index.
TEST_F(SystemManagerVoices, TheBoxesFollowTheSelectedTickedRowInActiveOnly)
{
    std::vector<VoiceBoxes> seen;
    std::vector<std::string> cells;
    run([&](CEMFSystemDlg& d) {
        cells = voiceCells(d, 0);
        seen.push_back(voiceBoxes(d)); // nothing selected
        selectRow(d, 0);
        seen.push_back(voiceBoxes(d));
        // The second voice box belongs to the row selected at the moment, so this unticks voice 1
        // of row 0 and must not show when row 1 is selected next.
        d.SendDlgItemMessage(CEMFSystemDlg::IDC_VOICE_CHECK + 1, BM_CLICK);
        selectRow(d, 1);
        seen.push_back(voiceBoxes(d));
        selectRow(d, 0);
        seen.push_back(voiceBoxes(d)); // the untick is remembered per row
        selectRow(d, 2);
        seen.push_back(voiceBoxes(d)); // another part's row
        d.SendDlgItemMessage(CEMFSystemDlg::IDC_ROW_CHECK + 1, BM_CLICK);
        seen.push_back(voiceBoxes(d)); // the unticked row is selected
        selectRow(d, 0);
        // Row 0 is selected and ticked, so in the last two samples it is the mode alone that greys
        // the boxes: first the scope, then "Super".
        choose(d, CEMFSystemDlg::IDC_APPLY_TO, CEMFSystemDlg::kApplySuperSystem);
        seen.push_back(voiceBoxes(d));
        choose(d, CEMFSystemDlg::IDC_APPLY_TO, CEMFSystemDlg::kApplySystem);
        choose(d, CEMFSystemDlg::IDC_CONTROLLING, CEMFSystemDlg::kSuper);
        seen.push_back(voiceBoxes(d));
        postClick(d, IDCANCEL);
    });
    EXPECT_EQ(cells.size(), 4u);
    // The upper staff has notes in two voices, yet four cells have text: a cell goes blank when
    // its voice is hidden, not when it is unused.
    for (const std::string& cell : cells)
        EXPECT_FALSE(cell.empty()) << "every voice shows in the line";
    using B = std::vector<bool>;
    const B none(4, false), all(4, true);
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0].enabled, none);
    EXPECT_EQ(seen[1].enabled, all);
    EXPECT_EQ(seen[1].ticked, all);
    EXPECT_EQ(seen[2].ticked, all);
    EXPECT_EQ(seen[3].ticked, (B{true, false, true, true}));
    EXPECT_EQ(seen[4].enabled, none);
    EXPECT_EQ(seen[5].enabled, none);
    EXPECT_EQ(seen[5].ticked, none);
    EXPECT_EQ(seen[6].enabled, none);
    EXPECT_EQ(seen[7].enabled, none);
    EXPECT_EQ(seen[7].ticked, none);
    EXPECT_EQ(savedBytes(), saved);
}

// Hides the second voice of the upper staff in four scopes. Each round applies, checks the
// columns, opens the dialog again to read the cells, and undoes.
TEST_F(SystemManagerVoices, AnUntickedVoiceIsHiddenOverTheScopeInOneStepAndItsCellGoesBlank)
{
    program.owner.SetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss, false);
    const auto [first, last] = firstLine();
    for (int scope : {CEMFSystemDlg::kApplySystem, CEMFSystemDlg::kApplySystemPlus, CEMFSystemDlg::kApplyPart,
                      CEMFSystemDlg::kApplyAll}) {
        SCOPED_TRACE(scope);
        const int steps = undo().GetUndoCount();
        const INT_PTR result = run([&](CEMFSystemDlg& d) {
            choose(d, CEMFSystemDlg::IDC_APPLY_TO, scope);
            selectRow(d, 0);
            d.SendDlgItemMessage(CEMFSystemDlg::IDC_VOICE_CHECK + 1, BM_CLICK);
            d.SendDlgItemMessage(CEMFSystemDlg::IDC_APPLY_VISIBILITY, BM_CLICK);
            postClick(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(undo().GetUndoCount(), steps + 1);
        const std::vector<bool> shown = secondVoice();
        for (int y = 0; y < kSystems; ++y) {
            // If the line ran from column 0 to 3, "System" would hide 0 to 3 and "System +" 0 to
            // the end; the part and "All" hide the voice in each column whatever the line.
            const bool hidden = scope == CEMFSystemDlg::kApplySystem       ? y >= first && y <= last
                                : scope == CEMFSystemDlg::kApplySystemPlus ? y >= first
                                                                           : true;
            EXPECT_EQ(shown[static_cast<size_t>(y)], !hidden) << y;
        }
        EXPECT_TRUE(grid().GetStaff(0)->IsVoiceShown(0, 0, kSystems - 1)) << "the first voice stays";
        EXPECT_EQ(grid().GetStaffCount(), 2) << "both staves stay ticked";

        // Opened again: the voice's cell is blank in the line, and in the part once the whole part hides
        // it; a blank cell opens no editor.
        std::vector<std::string> activeCells, superCells;
        // Starts at -1 so that the later check for 0 proves that the cell was really pressed.
        int editor = -1;
        run([&](CEMFSystemDlg& d) {
            activeCells = voiceCells(d, 0);
            choose(d, CEMFSystemDlg::IDC_APPLY_TO, CEMFSystemDlg::kApplySystem);
            // Column 4 is the second voice, the one hidden above.
            pressCell(d, CEMFSystemDlg::IDC_TABLE, 0, 4);
            editor = d.GetOpenEditor();
            if (scope == CEMFSystemDlg::kApplySystem)
                d.widget()->grab().save(QString::fromStdString(picturePath("system-manager-voices.png")));
            // The same row now speaks for the whole part, so its cell is blank when the voice is
            // hidden in the whole part and not merely in the line.
            choose(d, CEMFSystemDlg::IDC_CONTROLLING, CEMFSystemDlg::kSuper);
            superCells = voiceCells(d, 0);
            postClick(d, IDCANCEL);
        });
        ASSERT_EQ(activeCells.size(), 4u);
        ASSERT_EQ(superCells.size(), 4u);
        EXPECT_FALSE(activeCells[0].empty());
        EXPECT_TRUE(activeCells[1].empty());
        // "System +" from the first line reaches the whole part.
        EXPECT_EQ(superCells[1].empty(), scope != CEMFSystemDlg::kApplySystem);
        EXPECT_EQ(editor, 0);

        // The second visit ended in Cancel and added no step, so one Undo takes back the change
        // made by OK.
        ASSERT_TRUE(undo().Undo());
        cursor()->SyncWithScore();
        EXPECT_EQ(savedBytes(), saved);
    }
    program.owner.SetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss, true);
}

// An unticked voice counts as data loss just as an unticked staff does. The test answers "OK-New"
// and then applies the dialog to a copy read from the file, as the new document would be.
TEST_F(SystemManagerVoices, AnUntickedVoiceAsksBeforeOkAndApplyToNewHidesItInTheCopy)
{
    program.owner.SetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss, true);
    std::vector<std::string> labels;
    CEMFSystemDlg dlg(view);
    dlg.SetCursor(cursor());
    runSteps({{whenShown<CEMFSystemDlg>(),
               [] {
                   CEMFSystemDlg& d = *shown<CEMFSystemDlg>();
                   choose(d, CEMFSystemDlg::IDC_APPLY_TO, CEMFSystemDlg::kApplyPart);
                   selectRow(d, 0);
                   d.SendDlgItemMessage(CEMFSystemDlg::IDC_VOICE_CHECK + 1, BM_CLICK);
                   d.SendDlgItemMessage(CEMFSystemDlg::IDC_APPLY_VISIBILITY, BM_CLICK);
                   postClick(d, IDOK);
               }},
              answerCheckedBox(IDOK, false, labels)}); // "OK-New"
    EXPECT_EQ(dlg.DoModal(), CEMFSystemDlg::kResultApplyToNew);
    EXPECT_EQ(labels, (std::vector<std::string>{"OK-New", "OK", "Cancel"}));
    EXPECT_EQ(savedBytes(), saved) << "nothing applied here";

    CVelmora4Doc copy;
    copy.m_bAutoDelete = FALSE;
    ASSERT_TRUE(copy.OnOpenDocument(path.c_str()));
    // No document and no history are given, so the change is made straight; new ids come from the
    // counter of the copy and not from that of the open score.
    CUndoTransaction straight(nullptr, nullptr, copy.GetIdCounter());
    CPart& part = *copy.GetScore()->GetPart(0);
    // The dialog has closed but still holds the unticked voice and the scope chosen in it, which
    // is what gets applied here.
    dlg.ApplyToPart(straight, part);
    const CStaff& upper = *part.GetSystemManager().GetStaff(0);
    // Voice 1 must be hidden from the first to the last column of the upper staff, while the first
    // voice of both staves is left as it was.
    EXPECT_FALSE(upper.IsVoiceShown(1, 0, kSystems - 1));
    EXPECT_TRUE(upper.IsVoiceShown(0, 0, kSystems - 1));
    EXPECT_TRUE(part.GetSystemManager().GetStaff(1)->IsVoiceShown(0, 0, kSystems - 1));
}
