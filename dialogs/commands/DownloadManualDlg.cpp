/*
 * Fills the dialog's text from a string resource with the program folder put in, and on OK hands a
 * second resource string, the address, to the shell before closing.
 */
#include "dialogs/commands/DownloadManualDlg.h"

#include "platform/dl/Module.h"
#include "platform/shell/Shell.h"

#include <string>

namespace {
enum : UINT { IDS_MANUAL_TEXT = 24907, IDS_MANUAL_ADDRESS = 24908 };
} // namespace

CDownloadManualDlg::CDownloadManualDlg(CWnd* parent) : CDialog(IDD, parent) {}

// Copying character by character means a "#" within the folder's own name is not replaced again.
CString CDownloadManualDlg::TextFor(const CString& text, const CString& folder)
{
    std::string out;
    for (char c : text.str())
        out += c == '#' ? folder.str() : std::string(1, c);
    return CString(out);
}

BOOL CDownloadManualDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString text;
    text.LoadString(IDS_MANUAL_TEXT);
    SetDlgItemText(IDC_TEXT, TextFor(text, CString(vl::programFolder())));
    return TRUE;
}

void CDownloadManualDlg::OnOK()
{
    CString address;
    address.LoadString(IDS_MANUAL_ADDRESS);
    ShellExecute(GetSafeHwnd(), "open", address, nullptr, nullptr, SW_SHOWNORMAL);
    CDialog::OnOK();
}
