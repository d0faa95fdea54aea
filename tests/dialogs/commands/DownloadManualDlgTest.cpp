// The manual download offer: the program folder in its text, the address handed to the shell on OK only.

#include "dialogs/commands/DownloadManualDlg.h"
#include "platform/dl/Module.h"
#include "platform/shell/Shell.h"
#include "tests/dialogs/pages/PageDialogsFixture.h"
#include "tests/platform/gdi/GdiTestImage.h"

using namespace vl::test;

TEST(DownloadManualDlg, NamesTheProgramFolderAndOpensTheManualOnlyOnOk)
{
    // Both marks are replaced by the folder, not just the first.
    EXPECT_EQ(CDownloadManualDlg::TextFor("Save it in # or #.", "/opt/v"),
              CString("Save it in /opt/v or /opt/v."));
    std::vector<std::string> opened;
    // Records the address instead of opening it, and returns true to report success to the dialog.
    vl::setOpenUrlHook([&opened](const CString& address) {
        opened.push_back(address.c_str());
        return true;
    });
    // The list of opened addresses is kept over both rounds, Cancel first. One entry at the end
    // therefore means that Cancel opened nothing.
    for (const int button : {IDCANCEL, IDOK}) {
        CDownloadManualDlg dlg;
        std::string text;
        runSteps({{whenShown<CDownloadManualDlg>(), [&] {
                       CDownloadManualDlg& d = *shown<CDownloadManualDlg>();
                       CString shownText;
                       d.GetDlgItemText(CDownloadManualDlg::IDC_TEXT, shownText);
                       text = shownText.c_str();
                       if (button == IDOK)
                           d.widget()->grab().save(QString::fromStdString(picturePath("download-manual.png")));
                       postClick(d, button);
                   }}});
        EXPECT_EQ(dlg.DoModal(), button);
        // The dialog's own text puts the folder in brackets, and no placeholder mark may be left
        // in it.
        EXPECT_NE(text.find("(" + vl::programFolder() + ")"), std::string::npos) << text;
        EXPECT_EQ(text.find('#'), std::string::npos);
    }
    // Done before the ASSERT, which can end the test while the hook still refers to the local
    // list.
    vl::setOpenUrlHook(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    // A search backwards from position 0 can match only at the very start, so this checks the
    // beginning of the address.
    EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
    EXPECT_NE(opened[0].find(".pdf"), std::string::npos);
}
