/*
 * Drives a real CUnifyScoreDlg through its modal loop and checks how ticks, enabled states and
 * member values move together. Steps are handed to runSteps before DoModal, run while the dialog
 * is shown, and store what they see in locals that the test compares once DoModal has returned.
 * Two helpers turn the dialog into plain vectors, one for the enabled controls and one for the
 * data members. The first test follows the clicks through to OK, the second covers Cancel and
 * preset values.
 */
#include "tests/dialogs/pages/PageDialogsFixture.h"

#include "dialogs/layout/UnifyScoreDlg.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QWidget>

using namespace vl::test;

namespace {

// The two radio pairs have consecutive ids, 1002 to 1003 and 1008 to 1009, because
// GetCheckedRadioButton takes the first and last id of a group.
constexpr int IDC_UNIFY_KEYS = 1001, IDC_KEY_TOPMOST = 1002, IDC_KEY_FIRST_MEASURE = 1003,
              IDC_UNIFY_TIMES = 1004, IDC_UNIFY_CLEFS = 1005, IDC_PARSE_CHANGES = 1006,
              IDC_UNIFY_SPACING = 1007, IDC_SPACING_ACTIVE = 1008, IDC_SPACING_FIRST = 1009,
              IDC_DO_NOT_LAUNCH = 1010;

// The enabled state of the five governed controls, in id order.
std::vector<bool> governedEnabled(CWnd& d)
{
    std::vector<bool> out;
    for (int id :
         {IDC_KEY_TOPMOST, IDC_KEY_FIRST_MEASURE, IDC_PARSE_CHANGES, IDC_SPACING_ACTIVE, IDC_SPACING_FIRST})
        out.push_back(d.GetDlgItem(id)->IsWindowEnabled() != FALSE);
    return out;
}

std::vector<int> fields(const CUnifyScoreDlg& d)
{
    // The order matters: the expected vectors below are matched by position, so a field added or
    // moved here changes them all.
    return {d.m_unifyKeys,    d.m_keyBasis,     d.m_unifyTimes,   d.m_unifyClefs,
            d.m_parseChanges, d.m_unifySpacing, d.m_spacingBasis, d.m_doNotLaunch};
}

} // namespace

TEST(UnifyScoreDlg, OpensWithKeysOnTheFirstMeasureAndTheDependentControlsFollowEachGoverningClick)
{
    CUnifyScoreDlg dlg;
    std::vector<std::vector<bool>> states;
    std::vector<std::vector<int>> taken;
    int keyRadio = 0, spacingRadio = 0;
    // DoModal blocks until the dialog closes, so the steps must be queued first. The lambda may
    // capture the locals by reference because they outlive the DoModal call below.
    runSteps({{whenShown<CUnifyScoreDlg>(), [&] {
                   CUnifyScoreDlg& d = *shown<CUnifyScoreDlg>();
                   keyRadio = d.GetCheckedRadioButton(IDC_KEY_TOPMOST, IDC_KEY_FIRST_MEASURE);
                   spacingRadio = d.GetCheckedRadioButton(IDC_SPACING_ACTIVE, IDC_SPACING_FIRST);
                   EXPECT_EQ(d.IsDlgButtonChecked(IDC_UNIFY_KEYS), BST_CHECKED);
                   for (int id : {IDC_UNIFY_TIMES, IDC_UNIFY_CLEFS, IDC_PARSE_CHANGES, IDC_UNIFY_SPACING,
                                  IDC_DO_NOT_LAUNCH})
                       EXPECT_EQ(d.IsDlgButtonChecked(id), BST_UNCHECKED) << id;
                   // This entry is the state before any click. The loop below adds three more,
                   // which gives the four states checked at the end.
                   states.push_back(governedEnabled(d));
                   // Boxes without a handler of their own are taken with the next governing click.
                   d.SendDlgItemMessage(IDC_UNIFY_TIMES, BM_CLICK);
                   // The topmost radio is clicked while the keys box is still ticked, since
                   // unticking that box disables both key radios.
                   d.SendDlgItemMessage(IDC_KEY_TOPMOST, BM_CLICK);
                   // Every click flips its box: keys goes from on to off, clefs and spacing from
                   // off to on. The enabled states and the members are read after each one.
                   for (int id : {IDC_UNIFY_KEYS, IDC_UNIFY_CLEFS, IDC_UNIFY_SPACING}) {
                       d.SendDlgItemMessage(id, BM_CLICK);
                       states.push_back(governedEnabled(d));
                       taken.push_back(fields(d));
                   }
                   d.widget()->grab().save(QString::fromStdString(picturePath("unify-score.png")));
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(keyRadio, IDC_KEY_FIRST_MEASURE);
    EXPECT_EQ(spacingRadio, IDC_SPACING_ACTIVE);
    using B = std::vector<bool>;
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0], (B{true, true, false, false, false}));
    EXPECT_EQ(states[1], (B{false, false, false, false, false})); // keys off
    EXPECT_EQ(states[2], (B{false, false, true, false, false}));  // clefs on
    EXPECT_EQ(states[3], (B{false, false, true, true, true}));    // spacing on
    using I = std::vector<int>;
    // After the keys click: keys 0, key basis 0 for the topmost radio, times 1. The times tick and
    // the radio choice arrived together with this click.
    EXPECT_EQ(taken[0], (I{0, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(taken[1], (I{0, 0, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(taken[2], (I{0, 0, 1, 1, 0, 1, 0, 0}));
    // OK adds nothing here, because no box was changed after the last governing click.
    EXPECT_EQ(fields(dlg), taken[2]);
}

TEST(UnifyScoreDlg, CancelKeepsWhatTheLastGoverningClickTook)
{
    // Ticked, then a governing click: the do-not-launch value was taken before Cancel.
    CUnifyScoreDlg clicked;
    runSteps({{whenShown<CUnifyScoreDlg>(), [&] {
                   CUnifyScoreDlg& d = *shown<CUnifyScoreDlg>();
                   d.SendDlgItemMessage(IDC_DO_NOT_LAUNCH, BM_CLICK);
                   // The clefs click is what carries the earlier do-not-launch tick into the
                   // member.
                   d.SendDlgItemMessage(IDC_UNIFY_CLEFS, BM_CLICK);
                   postClick(d, IDCANCEL);
               }}});
    ASSERT_EQ(clicked.DoModal(), IDCANCEL);
    EXPECT_EQ(clicked.m_doNotLaunch, TRUE);

    // Ticked alone: Cancel leaves the preset value.
    CUnifyScoreDlg alone;
    runSteps({{whenShown<CUnifyScoreDlg>(), [&] {
                   CUnifyScoreDlg& d = *shown<CUnifyScoreDlg>();
                   d.SendDlgItemMessage(IDC_DO_NOT_LAUNCH, BM_CLICK);
                   postClick(d, IDCANCEL);
               }}});
    ASSERT_EQ(alone.DoModal(), IDCANCEL);
    EXPECT_EQ(alone.m_doNotLaunch, FALSE);

    // A preset value shows and comes back unchanged.
    CUnifyScoreDlg preset;
    preset.m_doNotLaunch = TRUE;
    preset.m_unifyKeys = FALSE;
    // Starts as true so that the check after DoModal fails if the step never ran.
    bool radiosEnabled = true;
    runSteps({{whenShown<CUnifyScoreDlg>(), [&] {
                   CUnifyScoreDlg& d = *shown<CUnifyScoreDlg>();
                   EXPECT_EQ(d.IsDlgButtonChecked(IDC_DO_NOT_LAUNCH), BST_CHECKED);
                   radiosEnabled = d.GetDlgItem(IDC_KEY_TOPMOST)->IsWindowEnabled() != FALSE;
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(preset.DoModal(), IDOK);
    EXPECT_FALSE(radiosEnabled);
    EXPECT_EQ(preset.m_doNotLaunch, TRUE);
}
