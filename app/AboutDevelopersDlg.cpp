/*
 * Shows credits pages in one text control, each loaded from the string table and unscrambled
 * first. OnInitDialog shows page 0 and sets m_nextPage to 1; each OnOK shows that page and moves
 * the number on, until it reaches kPages and the next press closes the dialog.
 */
#include "app/AboutDevelopersDlg.h"

#include "app/ClipboardText.h"
#include "app/StartupIds.h"
#include "platform/wnd/WindowMessageMap.h"

BEGIN_MESSAGE_MAP(CAboutDevelopersDlg, CDialog)
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CAboutDevelopersDlg::CAboutDevelopersDlg(CWnd* parent) : CDialog(IDD_CREDITS, parent)
{
}

CString CAboutDevelopersDlg::Scramble(const CString& text)
{
    std::string s = text.str();
    // 'A' is 32 places above '!', so it moves to place 79, 'p'; 'p' gives 126 % 94 = 32, 'A'
    // again. Spaces and line breaks stay unchanged.
    for (char& c : s)
        if (c >= '!' && c <= '~')
            c = static_cast<char>('!' + (c - '!' + 47) % 94);
    return s.c_str();
}

BOOL CAboutDevelopersDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    showPage(0);
    m_nextPage = 1;
    return TRUE;
}

void CAboutDevelopersDlg::showPage(int page)
{
    CString stored;
    stored.LoadString(IDS_FIRST_CREDITS_PAGE + static_cast<UINT>(page));
    SetDlgItemText(kText, Scramble(stored));
}

void CAboutDevelopersDlg::OnOK()
{
    if (m_nextPage >= kPages) {
        CDialog::OnOK();
        return;
    }
    showPage(m_nextPage);
    ++m_nextPage;
    CString text;
    // The number has already moved on: 3 means page 2 is on show, 4 the last page.
    if (m_nextPage == 3) {
        text.LoadString(IDS_CREDITS_DEVELOPERS);
        SetWindowText(text);
    } else if (m_nextPage == 4) {
        text.LoadString(IDS_CREDITS_MUSIC);
        SetWindowText(text);
        text.LoadString(IDS_OK);
        SetDlgItemText(IDOK, text);
    }
}

void CAboutDevelopersDlg::OnLButtonDblClk(UINT nFlags, CPoint)
{
    if (!(nFlags & MK_SHIFT))
        return;
    CString shown;
    GetDlgItemText(kText, shown);
    const CString stored = Scramble(shown);
    SetDlgItemText(kText, stored);
    CopyTextToClipboard(stored);
}
