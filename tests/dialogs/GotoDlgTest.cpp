/*
 * Runs the go-to dialog modally and checks which kind it opens on, how it bounds the typed number
 * and what it hands back. Each test fills the bounds and current values, queues its steps with
 * runSteps and then calls DoModal, where the steps work on the shown dialog and end it with OK or
 * Cancel. The kind last used is static state of CGotoDlg, so it passes from one dialog to the
 * next, and from test to test. Tests that depend on the opening kind therefore set it first.
 */
#include "tests/dialogs/pages/PageDialogsFixture.h"

#include "app/Velmora4App.h"
#include "dialogs/GotoDlg.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QImage>
#include <QWidget>

using namespace vl::test;

namespace {

// GetCheckedRadioButton searches an ID range, so the three radio buttons must keep consecutive
// IDs, 1001 to 1003.
constexpr int IDC_SCORE_PART = 1001, IDC_PAGE = 1002, IDC_MEASURE = 1003, IDC_RANGE = 1004,
              IDC_NUMBER_LABEL = 1005, IDC_NUMBER = 1006, IDC_NUMBER_SPIN = 1007, IDC_NEW_VIEW = 1008;

// Pages 1 to 12 (on 5), measures 3 to 80 (on 17).
void fill(CGotoDlg& dlg)
{
    // Each array has one slot per kind, indexed by the CGotoDlg constants: m_current[kPage] is 5
    // and m_current[kMeasure] is 17.
    dlg.m_lower = {1, 1, 3};
    dlg.m_upper = {2, 12, 80};
    dlg.m_current = {1, 5, 17};
}

// Opens a dialog, types `number` on the kind it opens on and presses OK; returns the kind it opened on.
int typeAndOk(CGotoDlg& dlg, const char* number, int chooseId = 0)
{
    // Stays -1, which is no control ID, if the step never runs.
    int opened = -1;
    // Queued before DoModal, which does not return until the dialog closes. The reference to the
    // local stays valid because DoModal ends before this function does.
    runSteps({{whenShown<CGotoDlg>(), [&opened, number, chooseId] {
                   CGotoDlg& d = *shown<CGotoDlg>();
                   // Read before the optional click below, so the result is the opening kind and
                   // not the chosen one.
                   opened = d.GetCheckedRadioButton(IDC_SCORE_PART, IDC_MEASURE);
                   // The click has to come before the typing, because a change of kind replaces
                   // the number shown. An ID of 0 means no click.
                   if (chooseId)
                       d.SendDlgItemMessage(chooseId, BM_CLICK);
                   d.SetDlgItemText(IDC_NUMBER, number);
                   postClick(d, IDOK);
               }}});
    // The fatal ASSERT form needs a void function, and this one returns a value.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    return opened;
}

} // namespace

TEST(GotoDlg, OpensOnPagesWithTheRangeAndTheScorePartHidden)
{
    // Asks for the one kind whose button is hidden, so the dialog has to fall back to pages.
    CGotoDlg::SetSharedKind(CGotoDlg::kScorePart);
    CGotoDlg dlg;
    fill(dlg);
    runSteps({{whenShown<CGotoDlg>(), [&] {
                   CGotoDlg& d = *shown<CGotoDlg>();
                   EXPECT_TRUE(d.GetDlgItem(IDC_SCORE_PART)->widget()->isHidden());
                   EXPECT_EQ(d.GetCheckedRadioButton(IDC_SCORE_PART, IDC_MEASURE), IDC_PAGE);
                   EXPECT_EQ(textOf(d, IDC_RANGE), "1 ... 12");
                   EXPECT_EQ(textOf(d, IDC_NUMBER), "5");
                   int lo = 0, hi = 0;
                   auto* spin = static_cast<CSpinButtonCtrl*>(d.GetDlgItem(IDC_NUMBER_SPIN));
                   spin->GetRange32(lo, hi);
                   EXPECT_EQ(std::make_tuple(lo, hi, spin->GetPos32()), std::make_tuple(1, 12, 5));
                   // m_newView works both ways: going in it decides whether the box is enabled,
                   // coming out it holds the box's state. An enabled box still opens unchecked.
                   EXPECT_EQ(d.IsDlgButtonChecked(IDC_NEW_VIEW), BST_UNCHECKED);
                   EXPECT_TRUE(d.GetDlgItem(IDC_NEW_VIEW)->IsWindowEnabled());
                   // Switching to measures keeps the page typed so far.
                   d.SetDlgItemText(IDC_NUMBER, "9");
                   d.SendDlgItemMessage(IDC_MEASURE, BM_CLICK);
                   EXPECT_EQ(textOf(d, IDC_RANGE), "3 ... 80");
                   EXPECT_EQ(textOf(d, IDC_NUMBER), "17");
                   d.CheckDlgButton(IDC_NEW_VIEW, BST_CHECKED);
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The 9 was typed before the switch to measures, so OK hands back the numbers of both kinds
    // and not just that of the checked one.
    EXPECT_EQ(dlg.m_current[CGotoDlg::kPage], 9);
    EXPECT_EQ(dlg.m_current[CGotoDlg::kMeasure], 17);
    EXPECT_EQ(dlg.m_newView, TRUE);
    // OK stores the checked kind for later dialogs.
    EXPECT_EQ(CGotoDlg::GetSharedKind(), CGotoDlg::kMeasure);

    // The next dialog starts on measures.
    CGotoDlg again;
    fill(again);
    EXPECT_EQ(typeAndOk(again, "20"), IDC_MEASURE);
    EXPECT_EQ(again.m_current[CGotoDlg::kMeasure], 20);
}

TEST(GotoDlg, NumbersOutsideTheBoundsLandOnThem)
{
    struct Case
    {
        const char* typed;
        int value;
    };
    // Set once for all cases, since each OK on measures stores the same kind again.
    CGotoDlg::SetSharedKind(CGotoDlg::kMeasure);
    // The range is 3 to 80. A number too long for an int ends at the upper bound, text without a
    // number at the lower one, and spaces around a number are ignored.
    for (const Case& c : {Case{"81", 80}, Case{"2", 3}, Case{"-4", 3}, Case{"99999999999999999999", 80},
                          Case{"abc", 3}, Case{" 42 ", 42}}) {
        SCOPED_TRACE(c.typed);
        CGotoDlg dlg;
        fill(dlg);
        typeAndOk(dlg, c.typed);
        EXPECT_EQ(dlg.m_current[CGotoDlg::kMeasure], c.value);
    }
    // No measures at all: the range is empty and the value is its lower bound.
    CGotoDlg empty;
    // The measures run from 1 to 0, so the upper bound lies below the lower.
    empty.m_lower = {1, 1, 1};
    empty.m_upper = {1, 1, 0};
    typeAndOk(empty, "7");
    EXPECT_EQ(empty.m_current[CGotoDlg::kMeasure], 1);
    // The lower bound has to win when the range is empty. Limiting 5 to the upper bound gives 0,
    // and raising that to the lower gives 1; the other order would end at 0.
    EXPECT_EQ(CGotoDlg::ClampToRange(5, 1, 0), 1);
    EXPECT_EQ(CGotoDlg::ClampToRange(-5, 1, 0), 1);
}

TEST(GotoDlg, TheNewViewBoxIsDisabledWhenTheFlagIsOff)
{
    CGotoDlg dlg;
    fill(dlg);
    dlg.m_newView = FALSE;
    // Starts as true so that a step that never runs fails the test.
    bool boxEnabled = true;
    runSteps({{whenShown<CGotoDlg>(), [&] {
                   CGotoDlg& d = *shown<CGotoDlg>();
                   boxEnabled = d.GetDlgItem(IDC_NEW_VIEW)->IsWindowEnabled() != FALSE;
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(boxEnabled);
    EXPECT_EQ(dlg.m_newView, FALSE);
}

TEST(GotoDlg, ConnectorRunsFromTheChosenButtonToTheNumberLabel)
{
    CGotoDlg::SetSharedKind(CGotoDlg::kPage);
    CGotoDlg dlg;
    fill(dlg);
    runSteps({{whenShown<CGotoDlg>(), [&] {
                   CGotoDlg& d = *shown<CGotoDlg>();
                   // The grabbed image is indexed in client coordinates, so the screen rectangle
                   // is converted first. This relies on one image pixel per client unit.
                   auto rectOf = [&d](int id) {
                       CRect r;
                       d.GetDlgItem(id)->GetWindowRect(&r);
                       d.ScreenToClient(&r);
                       return r;
                   };
                   const CRect page = rectOf(IDC_PAGE), measure = rectOf(IDC_MEASURE),
                               label = rectOf(IDC_NUMBER_LABEL);
                   // Dark pixels halfway along the line from each button's middle to the label's.
                   auto darkAt = [](const QImage& image, CPoint p) {
                       // One row either way allows for rounding of the midpoint and of the drawn
                       // line.
                       for (int dy = -1; dy <= 1; ++dy)
                           if (qGray(image.pixel(p.x, p.y + dy)) < 100)
                               return true;
                       return false;
                   };
                   // The line runs from the middle of the button's right edge to the middle of the
                   // label's left edge. With a button ending at x 100 and centred at y 40, and a
                   // label starting at x 200 and centred at y 80, the point is (150, 60).
                   auto midpoint = [&label](const CRect& button) {
                       return CPoint((button.right + label.left) / 2,
                                     (button.CenterPoint().y + label.CenterPoint().y) / 2);
                   };
                   QImage onPage = d.widget()->grab().toImage();
                   onPage.save(QString::fromStdString(picturePath("goto-page.png")));
                   EXPECT_TRUE(darkAt(onPage, midpoint(page)));
                   EXPECT_FALSE(darkAt(onPage, midpoint(measure)));
                   // The change of kind must both draw the new line and remove the old one, hence
                   // the pair of checks on the second image.
                   d.SendDlgItemMessage(IDC_MEASURE, BM_CLICK);
                   QImage onMeasure = d.widget()->grab().toImage();
                   onMeasure.save(QString::fromStdString(picturePath("goto-measure.png")));
                   EXPECT_TRUE(darkAt(onMeasure, midpoint(measure)));
                   EXPECT_FALSE(darkAt(onMeasure, midpoint(page)));
                   postClick(d, IDCANCEL);
               }}});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(PageDialogs, GotoDlgTakesTheApplicationsStartingKindOnce)
{
    CVelmora4App app;
    ASSERT_EQ(GetVelmoraApp(), &app);
    CGotoDlg::SetSharedKind(CGotoDlg::kPage);
    // Request codes count from 1, so 3 asks for measures, whose array index is 2.
    app.m_pendingGotoKind = 3;
    CGotoDlg first;
    fill(first);
    // Already cleared before DoModal: the constructor takes the request.
    EXPECT_EQ(app.m_pendingGotoKind, 0);
    // The request beats the shared kind, which was pages. The click on pages and OK then make
    // pages the shared kind again for the second dialog.
    EXPECT_EQ(typeAndOk(first, "4", IDC_PAGE), IDC_MEASURE);
    // Chosen by the user since: the request is gone.
    CGotoDlg second;
    fill(second);
    EXPECT_EQ(typeAndOk(second, "4"), IDC_PAGE);
    // A code outside 1 to 3 is dropped without effect.
    app.m_pendingGotoKind = 7;
    CGotoDlg third;
    fill(third);
    EXPECT_EQ(app.m_pendingGotoKind, 0);
    EXPECT_EQ(typeAndOk(third, "4"), IDC_PAGE);
}
