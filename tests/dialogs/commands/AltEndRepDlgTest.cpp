// The repeat endings dialog: one box per ending number, the mask in and out.

#include "dialogs/commands/AltEndRepDlg.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"

using namespace vl::test;

TEST(AltEndRepDlg, EachBoxIsOneBitOfTheEndingMask)
{
    // Both rounds make the same clicks, so the button alone decides whether the new mask reaches
    // m_mask.
    for (const int button : {IDCANCEL, IDOK}) {
        CAltEndRepDlg dlg;
        dlg.m_mask = 0x81; // endings 1 and 8
        std::vector<bool> ticked;
        runSteps({{whenShown<CAltEndRepDlg>(), [&] {
                       CAltEndRepDlg& d = *shown<CAltEndRepDlg>();
                       // Ending n + 1 has the control id IDC_ENDING + n, so the ids must be
                       // consecutive. The ticks are read before the clicks change them.
                       for (int n = 0; n < CAltEndRepDlg::kEndings; ++n)
                           ticked.push_back(d.IsDlgButtonChecked(CAltEndRepDlg::IDC_ENDING + n) ==
                                            BST_CHECKED);
                       d.SendDlgItemMessage(CAltEndRepDlg::IDC_ENDING, BM_CLICK);     // 1 off
                       d.SendDlgItemMessage(CAltEndRepDlg::IDC_ENDING + 2, BM_CLICK); // 3 on
                       postClick(d, button);
                   }}});
        ASSERT_EQ(dlg.DoModal(), button);
        EXPECT_EQ(ticked, (std::vector<bool>{true, false, false, false, false, false, false, true}));
        // Clearing bit 0 of 0x81 leaves 0x80, and setting bit 2 adds 0x04, which gives 0x84.
        // Cancel keeps 0x81.
        EXPECT_EQ(dlg.m_mask, button == IDOK ? 0x84 : 0x81);
    }
}
