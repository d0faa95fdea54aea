/*
 * Checks the score format dialog in two ways: by working its controls while DoModal runs, and by
 * calling its static conversion and scale functions directly. The dialog tests set members first,
 * queue a step for when the dialog appears, and read the members back after it closes. Lengths are
 * whole layout units inside and decimal numbers in the fields, 3600 units to the centimetre and
 * 9144 to the inch, so several tests pass a field's result through FromUnit to compare exact
 * units.
 */
#include "tests/dialogs/pages/PageDialogsFixture.h"

#include "dialogs/FormatScoreDlg.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QWidget>

using namespace vl::test;

namespace {

// The boxes, fields and buttons the steps address by name; spin buttons and other followers appear
// below as plain numbers.
constexpr int IDC_SET_MEASURES = 1001, IDC_MEASURES = 1002, IDC_SET_INDENTS = 1004, IDC_INDENT = 1006,
              IDC_INDENT_UNIT = 1007, IDC_SET_SPACING = 1008, IDC_OVER = 1010, IDC_BETWEEN = 1016,
              IDC_SCALE_SCORE = 1018, IDC_SCALE = 1019, IDC_FIND_OPTIMAL = 1022, IDC_PUNCTUATION = 1023;

// The controls each check box enables.
const std::vector<std::pair<int, std::vector<int>>> kFollowers = {
    {IDC_SET_MEASURES, {1002, 1003}},
    {IDC_SET_INDENTS, {1005, 1006, 1007}},
    {IDC_SET_SPACING, {1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017}},
    {IDC_SCALE_SCORE, {1019, 1020, 1021, 1022}},
};

// For every check box: whether all its followers are enabled (1), all disabled (0) or mixed (-1).
std::vector<int> enabling(CWnd& d)
{
    std::vector<int> out;
    for (const auto& [box, ids] : kFollowers) {
        int on = 0;
        for (int id : ids)
            on += enabled(d, id) ? 1 : 0;
        // With the nine spacing controls, 9 enabled gives 1, none gives 0 and 4 gives -1, so a
        // half-switched group cannot pass for either state.
        out.push_back(on == static_cast<int>(ids.size()) ? 1 : on == 0 ? 0 : -1);
    }
    return out;
}

} // namespace

TEST(FormatScoreDlg, EachCheckBoxEnablesItsFields)
{
    CFormatScoreDlg dlg;
    // True selects centimetres, and the conversion of the indent below has to use the same flag:
    // 3600 units become 1.0, shown as "1".
    dlg.SetUnits(true);
    dlg.m_measures = 4;
    dlg.m_indent = CFormatScoreDlg::ToUnit(3600, true);
    // Differs from the scale on show, so the button's effect can be seen in the field later.
    dlg.m_optimalScale = 91;
    runSteps({{whenShown<CFormatScoreDlg>(), [&] {
                   CFormatScoreDlg& d = *shown<CFormatScoreDlg>();
                   EXPECT_EQ(enabling(d), (std::vector<int>{0, 0, 0, 0}));
                   EXPECT_TRUE(enabled(d, IDC_PUNCTUATION));
                   EXPECT_EQ(textOf(d, IDC_MEASURES), "4");
                   EXPECT_EQ(textOf(d, IDC_INDENT), "1");
                   EXPECT_EQ(textOf(d, IDC_INDENT_UNIT), "cm");
                   int lo = 0, hi = 0;
                   // The casts depend on 1003 and 1020 being spin buttons; they bound the measures
                   // to 1 to 10 and the scale to 10 to 300.
                   static_cast<CSpinButtonCtrl*>(d.GetDlgItem(1003))->GetRange32(lo, hi);
                   EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(1, 10));
                   static_cast<CSpinButtonCtrl*>(d.GetDlgItem(1020))->GetRange32(lo, hi);
                   EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(10, 300));
                   std::vector<int> expected = {0, 0, 0, 0};
                   // Ticks add up: after the second click the expected state is {1, 1, 0, 0}.
                   // Comparing the whole vector also catches a box that switches another group.
                   for (size_t i = 0; i < kFollowers.size(); ++i) {
                       d.SendDlgItemMessage(kFollowers[i].first, BM_CLICK);
                       expected[i] = 1;
                       EXPECT_EQ(enabling(d), expected) << kFollowers[i].first;
                   }
                   // A second click unticks the box, giving {1, 0, 1, 1}; it stays that way until
                   // OK, hence m_setIndents is FALSE afterwards.
                   d.SendDlgItemMessage(IDC_SET_INDENTS, BM_CLICK);
                   expected[1] = 0;
                   EXPECT_EQ(enabling(d), expected);
                   // This button is itself a follower of the scale box, which the loop has ticked
                   // by now.
                   d.SendDlgItemMessage(IDC_FIND_OPTIMAL, BM_CLICK);
                   EXPECT_EQ(textOf(d, IDC_SCALE), "91");
                   d.widget()->grab().save(QString::fromStdString(picturePath("format-score.png")));
                   d.SetDlgItemText(IDC_MEASURES, "3");
                   d.SetDlgItemText(IDC_OVER, "2.5");
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_setMeasures, TRUE);
    EXPECT_EQ(dlg.m_setIndents, FALSE);
    EXPECT_EQ(dlg.m_setSpacing, TRUE);
    EXPECT_EQ(dlg.m_scaleScore, TRUE);
    EXPECT_EQ(dlg.m_punctuation, FALSE);
    EXPECT_EQ(dlg.m_measures, 3);
    EXPECT_EQ(dlg.m_scale, 91);
    std::int32_t over = 0;
    ASSERT_TRUE(CFormatScoreDlg::FromUnit(dlg.m_overStaff, true, over));
    // 2.5 cm * 3600 = 9000 units.
    EXPECT_EQ(over, 9000);
}

TEST(FormatScoreDlg, CancelHandsBackWhatItWasGiven)
{
    CFormatScoreDlg dlg;
    dlg.m_measures = 4;
    dlg.m_scale = 100;
    runSteps({{whenShown<CFormatScoreDlg>(), [&] {
                   CFormatScoreDlg& d = *shown<CFormatScoreDlg>();
                   // SetUnits was not called here, so this is the unit the dialog starts with.
                   EXPECT_EQ(textOf(d, IDC_INDENT_UNIT), "mm");
                   d.SendDlgItemMessage(IDC_SET_MEASURES, BM_CLICK);
                   d.SetDlgItemText(IDC_MEASURES, "7");
                   d.SetDlgItemText(IDC_SCALE, "50");
                   postClick(d, IDCANCEL);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_measures, 4);
    EXPECT_EQ(dlg.m_scale, 100);
}

TEST(FormatScoreDlg, ATypedDistanceBeyondALayoutLengthIsRefused)
{
    std::vector<std::string> prompts;
    // Answers the message box at once, so the step is not held up, and keeps a copy of its text.
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& r) {
        prompts.push_back(r.text.c_str());
        return IDOK;
    });
    CFormatScoreDlg dlg;
    dlg.SetUnits(false);
    runSteps({{whenShown<CFormatScoreDlg>(), [&] {
                   CFormatScoreDlg& d = *shown<CFormatScoreDlg>();
                   // 300000 inches * 9144 is about 2.74 billion units, more than a 32-bit integer
                   // holds.
                   d.SetDlgItemText(IDC_BETWEEN, "300000");
                   // A refused OK leaves the dialog open, which lets the same step type the next
                   // value; sending the click gets the prompt out before that.
                   d.SendDlgItemMessage(IDOK, BM_CLICK);
                   d.SetDlgItemText(IDC_BETWEEN, "1e300");
                   d.SendDlgItemMessage(IDOK, BM_CLICK);
                   d.SetDlgItemText(IDC_BETWEEN, "0.75");
                   postClick(d, IDOK);
               }}});
    ASSERT_EQ(dlg.DoModal(), IDOK);
    vl::setMessageBoxHook(nullptr);
    ASSERT_EQ(prompts.size(), 2u);
    // 234851 * 9144 = 2147477544 still fits in 32 bits, while one inch more does not.
    EXPECT_EQ(prompts[0], "Please enter a number between -234851 and 234851.");
    EXPECT_EQ(dlg.m_betweenSystems, 0.75);
    std::int32_t units = 0;
    ASSERT_TRUE(CFormatScoreDlg::FromUnit(dlg.m_betweenSystems, false, units));
    // 0.75 inch * 9144 = 6858 units.
    EXPECT_EQ(units, 6858);
}

TEST(FormatScoreDlg, ConvertsBetweenLayoutUnitsAndTheUnitShown)
{
    EXPECT_DOUBLE_EQ(CFormatScoreDlg::ToUnit(9144, false), 1.0);
    EXPECT_DOUBLE_EQ(CFormatScoreDlg::ToUnit(3600, true), 1.0);
    EXPECT_DOUBLE_EQ(CFormatScoreDlg::ToUnit(4572, false), 0.5);
    // 1000 / 3.6 = 277.78 thousandths, rounded.
    EXPECT_DOUBLE_EQ(CFormatScoreDlg::ToUnit(1000, true), 0.278);
    EXPECT_DOUBLE_EQ(CFormatScoreDlg::ToUnit(0, true), 0.0);
    std::int32_t units = 0;
    ASSERT_TRUE(CFormatScoreDlg::FromUnit(1.0, false, units));
    EXPECT_EQ(units, 9144);
    ASSERT_TRUE(CFormatScoreDlg::FromUnit(1.0, true, units));
    EXPECT_EQ(units, 3600);
    // Truncation brings the rounded 0.278 back to the 1000 units it came from; rounding here would
    // give 1001.
    ASSERT_TRUE(CFormatScoreDlg::FromUnit(0.278, true, units));
    EXPECT_EQ(units, 1000); // 1000.8 truncated
    // A marker value: a refused conversion returns false and must leave the output as it was.
    units = 5;
    EXPECT_FALSE(CFormatScoreDlg::FromUnit(300000, false, units));
    EXPECT_FALSE(CFormatScoreDlg::FromUnit(-300000, false, units));
    EXPECT_EQ(units, 5);
}

TEST(FormatScoreDlg, OptimalScaleFitsTheLargestPage)
{
    struct Case
    {
        std::int32_t w, h;
        int scale;
    };
    // The results follow from a limit of 68400 wide and 91440 high, the tighter one deciding:
    // 100000 high gives 91.44, cut to 91, although the width alone would allow 100. A zero side
    // sets no limit, so 9144 x 0 gives 68400 / 9144 = 748 percent, and with no positive side the
    // scale stays 100.
    for (const Case& c : {Case{68400, 100000, 91}, Case{68400, 91440, 100}, Case{34200, 45720, 200},
                          Case{9144, 0, 748}, Case{0, 100000, 91}, Case{0, 0, 100}, Case{-5, -5, 100}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_EQ(CFormatScoreDlg::OptimalScale(c.w, c.h), c.scale);
    }
    // A scale under the minimum is raised to 10, the lower end of the spin button's range; 150
    // passes unchanged.
    EXPECT_EQ(CFormatScoreDlg::ScaleToApply(5), 10);
    EXPECT_EQ(CFormatScoreDlg::ScaleToApply(150), 150);
}
