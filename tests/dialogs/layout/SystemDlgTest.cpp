#include "dialogs/layout/SystemDlg.h"

#include "app/CheckedMessageBox.h"
#include "platform/dlg/ComboBox.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/layout/LayoutLine.h"
#include "tests/dialogs/layout/LayoutDialogFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QWidget>

using namespace vl::test;

namespace {

using D = CEMFSystemDlg;

// Chooses an entry of one of the dialog's combo boxes as the user does.
void choose(CEMFSystemDlg& d, UINT combo, int index)
{
    dynamic_cast<CComboBox*>(d.GetDlgItem(static_cast<int>(combo)))->SetCurSel(index);
    d.SendMessage(WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE),
                  reinterpret_cast<LPARAM>(d.GetDlgItem(static_cast<int>(combo))->GetSafeHwnd()));
}

bool enabled(CWnd& d, UINT id)
{
    return d.GetDlgItem(static_cast<int>(id))->IsWindowEnabled() != FALSE;
}

} // namespace

class SystemManager : public LayoutDialogs
{
protected:
    INT_PTR run(std::function<void(CEMFSystemDlg&)> script)
    {
        CEMFSystemDlg dlg(view);
        dlg.SetCursor(cursor());
        runSteps({{whenShown<CEMFSystemDlg>(), [script] { script(*shown<CEMFSystemDlg>()); }}});
        return dlg.DoModal();
    }
    CSystemManager& grid() const { return score()->GetPart(0)->GetSystemManager(); }
    // Shown measures of a staff over the first line's systems.
    int shownInFirstLine(CStaff* staff) const
    {
        CLayoutLine* line = score()->GetPage(0)->GetLine(0);
        int shown = 0;
        for (int y = static_cast<int>(line->GetFirstSystem()->GetIndex());
             y <= static_cast<int>(line->GetLastSystem()->GetIndex()); ++y)
            shown += grid().GetSystem(y)->GetMeasureAt(staff->GetIndex())->IsShown() ? 1 : 0;
        return shown;
    }
};

TEST_F(SystemManager, TheTableHoldsEveryPartAndTheModesDecideWhatCanBeChanged)
{
    grid().GetStaff(0)->ChangeNameAndAbbreviation(nullptr, "Violin", "Vln.");
    grid().GetStaff(1)->ChangeNameAndAbbreviation(nullptr, "Violoncello and a long name", "Vc.");
    score()->GetPart(1)->GetSystemManager().GetStaff(0)->ChangeNameAndAbbreviation(nullptr, "Piano", "Pno.");
    saved = savedBytes();
    std::vector<std::string> texts;
    std::vector<std::uint8_t> flags;
    std::vector<bool> checks, checksEnabled;
    std::vector<bool> namesBox, visibilityBox;
    bool okAtFirst = true;
    run([&](CEMFSystemDlg& d) {
        flags = d.GetRowFlags();
        for (int r = 0; r < 3; ++r) {
            CString text;
            dynamic_cast<CScrollListBox*>(d.GetDlgItem(D::IDC_TABLE))->GetText(r, text);
            texts.push_back(text.c_str());
        }
        for (int k = 0; k < D::kRowChecks; ++k) {
            CWnd* box = d.GetDlgItem(static_cast<int>(D::IDC_ROW_CHECK) + k);
            checks.push_back(box->IsWindowVisible() != FALSE);
            checksEnabled.push_back(box->IsWindowEnabled() != FALSE);
        }
        okAtFirst = enabled(d, IDOK);
        // "All" in "Active": names can be edited; "System" takes that away; "Super" fixes the staves.
        namesBox.push_back(enabled(d, D::IDC_APPLY_NAMES));
        choose(d, D::IDC_APPLY_TO, D::kApplySystem);
        namesBox.push_back(enabled(d, D::IDC_APPLY_NAMES));
        choose(d, D::IDC_APPLY_TO, D::kApplyPart);
        namesBox.push_back(enabled(d, D::IDC_APPLY_NAMES));
        visibilityBox.push_back(enabled(d, D::IDC_APPLY_VISIBILITY));
        choose(d, D::IDC_CONTROLLING, D::kSuper);
        visibilityBox.push_back(enabled(d, D::IDC_APPLY_VISIBILITY));
        visibilityBox.push_back(enabled(d, D::IDC_ROW_CHECK));
        choose(d, D::IDC_CONTROLLING, D::kActive);
        choose(d, D::IDC_APPLY_TO, D::kApplySystem);
        d.widget()->grab().save(QString::fromStdString(picturePath("system-manager.png")));
        postClick(d, IDCANCEL);
    });
    using F = std::vector<std::uint8_t>;
    EXPECT_EQ(flags, (F{D::kRowTicked, D::kRowTicked, D::kRowTicked | D::kRowOtherPart}));
    EXPECT_EQ(checks, (std::vector<bool>{true, true, true, false, false, false, false, false}));
    EXPECT_EQ(checksEnabled[0], true);
    EXPECT_EQ(checksEnabled[2], false);
    EXPECT_FALSE(okAtFirst);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].substr(0, 11), "\tViolin\tVln");
    EXPECT_EQ(texts[2], "\tPiano\tPno.");
    EXPECT_EQ(namesBox, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(visibilityBox, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(savedBytes(), saved);
}

TEST_F(SystemManager, AnUntickedStaffIsHiddenInTheLineOrDeletedAsOneStepThatUndoes)
{
    program.owner.SetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss, false);
    CStaff* second = grid().GetStaff(1);
    const int shownBefore = shownInFirstLine(second);
    ASSERT_GT(shownBefore, 0);
    for (int scope : {D::kApplySystem, D::kApplyAll}) {
        SCOPED_TRACE(scope);
        const int steps = undo().GetUndoCount();
        const INT_PTR result = run([&](CEMFSystemDlg& d) {
            choose(d, D::IDC_APPLY_TO, scope);
            d.SendDlgItemMessage(D::IDC_ROW_CHECK + 1, BM_CLICK);
            d.SendDlgItemMessage(D::IDC_APPLY_VISIBILITY, BM_CLICK);
            EXPECT_EQ(d.IsDlgButtonChecked(D::IDC_APPLY_VISIBILITY), BST_CHECKED);
            EXPECT_TRUE(enabled(d, IDOK));
            postClick(d, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(undo().GetUndoCount(), steps + 1);
        if (scope == D::kApplySystem) {
            EXPECT_EQ(shownInFirstLine(second), 0);
        } else {
            EXPECT_EQ(grid().GetStaffCount(), 1);
        }
        ASSERT_TRUE(undo().Undo());
        EXPECT_EQ(grid().GetStaffCount(), 2);
        EXPECT_EQ(shownInFirstLine(grid().GetStaff(1)), shownBefore);
        EXPECT_EQ(savedBytes(), saved);
        cursor()->SyncWithScore();
    }
    program.owner.SetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss, true);
}

TEST_F(SystemManager, TheViewsCommandOpensItOnTheCursorsLine)
{
    bool lineMode = false;
    std::vector<int> controlling;
    runSteps({{whenShown<CEMFSystemDlg>(), [&] {
                   lineMode = cursor()->IsStaffSpacingMode();
                   controlling.push_back(shown<CEMFSystemDlg>()->m_controlling);
                   postClick(*shown<CEMFSystemDlg>(), IDCANCEL);
               }}});
    view->SendMessage(WM_COMMAND, 32819);
    EXPECT_TRUE(lineMode);
    // Asked for from the report after a recognition it opens in "Super", once.
    CEMFSystemDlg::OpenNextInSuperMode();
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

TEST_F(SystemManager, UntickingAStaffAsksBeforeOkUnlessTheWarningIsOff)
{
    program.owner.SetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss, true);
    CStaff* second = grid().GetStaff(1);
    const int shownBefore = shownInFirstLine(second);
    const struct
    {
        UINT answer; // the box's button: OK-New, OK, Cancel
        bool tick;
        INT_PTR result;
        bool applied;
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
        std::vector<Step> steps{{whenShown<CEMFSystemDlg>(), [&] {
                                     CEMFSystemDlg& d = *shown<CEMFSystemDlg>();
                                     choose(d, D::IDC_APPLY_TO, D::kApplySystem);
                                     d.SendDlgItemMessage(D::IDC_ROW_CHECK + 1, BM_CLICK);
                                     d.SendDlgItemMessage(D::IDC_APPLY_VISIBILITY, BM_CLICK);
                                     postClick(d, IDOK);
                                 }}};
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
        EXPECT_EQ(shownInFirstLine(second) == 0, c.applied);
        EXPECT_EQ(program.owner.GetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss), c.warnAfter);
        if (c.applied) {
            ASSERT_TRUE(undo().Undo());
            cursor()->SyncWithScore();
        }
        EXPECT_EQ(shownInFirstLine(second), shownBefore);
        EXPECT_EQ(savedBytes(), saved);
    }
    program.owner.SetPrefBool(CEMFSystemDlg::kPrefWarnDataLoss, true);
}
