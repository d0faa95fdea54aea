// "Add empty pages" driven as a user would: the counts it starts with, the bounds it keeps.

#include "dialogs/commands/AddEmptyPagesDlg.h"
#include "platform/dlg/MessageBox.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"

using namespace vl::test;

TEST(AddEmptyPages, CountsOutsideTheirBoundsKeepTheDialogOpen)
{
    // Both steps and the hook share this list, and the second step waits on it, so it has to
    // outlive the modal loop.
    std::vector<std::string> messages;
    vl::setMessageBoxHook([&](const vl::MessageBoxRequest& request) {
        messages.push_back(request.text.str());
        return IDOK;
    });
    CAddEmptyPagesDlg dlg;
    // Only the systems count is set here, so the 3 found in the measures field is the dialog's own
    // starting value.
    dlg.m_systems = 4;
    runSteps({{whenShown<CAddEmptyPagesDlg>(),
               [] {
                   CAddEmptyPagesDlg& d = *shown<CAddEmptyPagesDlg>();
                   CString systems;
                   CString measures;
                   d.GetDlgItemText(CAddEmptyPagesDlg::IDC_SYSTEMS, systems);
                   d.GetDlgItemText(CAddEmptyPagesDlg::IDC_MEASURES, measures);
                   EXPECT_EQ(systems, CString("4"));
                   EXPECT_EQ(measures, CString("3"));
                   // One above the upper bound of 10, so OK brings up the message and the dialog
                   // stays open for the second step.
                   d.SetDlgItemText(CAddEmptyPagesDlg::IDC_MEASURES, "11");
                   postClick(d, IDOK);
               }},
              {[&] { return !messages.empty(); },
               [] {
                   CAddEmptyPagesDlg& d = *shown<CAddEmptyPagesDlg>();
                   d.SetDlgItemText(CAddEmptyPagesDlg::IDC_MEASURES, "10");
                   // 100 is accepted here, so the limit of 10 applies to the measures and not to
                   // the systems.
                   d.SetDlgItemText(CAddEmptyPagesDlg::IDC_SYSTEMS, "100");
                   postClick(d, IDOK);
               }}});
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Cleared before the ASSERT, which may leave the test early while the hook still refers to the
    // local list.
    vl::setMessageBoxHook(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Please enter an integer between 1 and 10.");
    EXPECT_EQ(dlg.m_systems, 100);
    EXPECT_EQ(dlg.m_measures, 10);
}
