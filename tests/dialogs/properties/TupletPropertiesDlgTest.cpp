// The tuplet property dialog driven as a user would: counts, the text form, the range prompt.

#include "dialogs/properties/TupletPropertiesDlg.h"
#include "platform/dlg/MessageBox.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"

using namespace vl::test;

TEST(TupletProperties, CountsAndTheTextFormComeBackAfterOk)
{
    const struct
    {
        const char* division;
        const char* value;
        bool valueNumber;
        int actual, normal;
        const char* text;
    } cases[] = {
        {"3", "2", false, 3, 2, "3:2"},
        {"3", "2", true, 3, 2, "3"},
        {"0", "-1", false, 1, 1, "1:1"}, // counts below 2 are 1
        {"250", "65535", false, 250, 65535, "250:65535"}, // typed beyond the spins' 100
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.division);
        CTupletPropertiesDlg dlg;
        dlg.m_actual = 5;
        dlg.m_normal = 4;
        dlg.SetText("5:4");
        bool startsTicked = true, symbolEnabled = true, subsequentEnabled = true;
        runSteps(
            {{whenShown<CTupletPropertiesDlg>(), [&] {
                  CTupletPropertiesDlg& d = *shown<CTupletPropertiesDlg>();
                  startsTicked = d.IsDlgButtonChecked(CTupletPropertiesDlg::IDC_VALUE_NUMBER) == BST_CHECKED;
                  symbolEnabled = d.GetDlgItem(CTupletPropertiesDlg::IDC_SYMBOL)->IsWindowEnabled() != FALSE;
                  subsequentEnabled =
                      d.GetDlgItem(CTupletPropertiesDlg::IDC_APPLY_SUBSEQUENT)->IsWindowEnabled() != FALSE;
                  d.SetDlgItemText(CTupletPropertiesDlg::IDC_DIVISION, c.division);
                  d.SetDlgItemText(CTupletPropertiesDlg::IDC_VALUE, c.value);
                  d.CheckDlgButton(CTupletPropertiesDlg::IDC_VALUE_NUMBER,
                                   c.valueNumber ? BST_CHECKED : BST_UNCHECKED);
                  EXPECT_TRUE(choose(d, CTupletPropertiesDlg::IDC_APPLY_TO, "All symbols"));
                  postClick(d, IDOK);
              }}});
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_FALSE(startsTicked);
        EXPECT_FALSE(symbolEnabled);
        EXPECT_FALSE(subsequentEnabled);
        EXPECT_EQ(dlg.m_actual, c.actual);
        EXPECT_EQ(dlg.m_normal, c.normal);
        EXPECT_EQ(dlg.GetText(), CString(c.text));
        EXPECT_EQ(dlg.m_applyTo, 1);
    }
}

TEST(TupletProperties, ACountBeyondSixteenBitsGetsTheRangePromptAndStays)
{
    std::string prompt;
    vl::setMessageBoxHook([&prompt](const vl::MessageBoxRequest& request) {
        prompt = request.text.c_str();
        return IDOK;
    });
    CTupletPropertiesDlg dlg;
    dlg.m_actual = 3;
    dlg.m_normal = 2;
    runSteps({{whenShown<CTupletPropertiesDlg>(), [] {
                   CTupletPropertiesDlg& d = *shown<CTupletPropertiesDlg>();
                   d.SetDlgItemText(CTupletPropertiesDlg::IDC_DIVISION, "65536");
                   d.SendDlgItemMessage(IDOK, BM_CLICK);
                   EXPECT_TRUE(shown<CTupletPropertiesDlg>() != nullptr) << "the dialog stays";
                   postClick(d, IDCANCEL);
               }}});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    vl::setMessageBoxHook(nullptr);
    EXPECT_EQ(prompt, "Please enter an integer between 1 and 65535.");
    EXPECT_EQ(dlg.m_actual, 3);
}
