#pragma once
// CAboutDevelopersDlg: the credits, four pages turned by "Next"; on the last one the button reads OK and
// closes the dialog. The page texts are kept scrambled in the string table; with Shift held, a double
// click turns the shown text into that stored form and copies it, for preparing those strings.

#include "platform/dlg/Dialog.h"

class CAboutDevelopersDlg : public CDialog
{
public:
    static constexpr int kText = 1152;
    static constexpr int kPages = 4;

    explicit CAboutDevelopersDlg(CWnd* parent = nullptr);

    // Turns each printable character half way round the printable range: the same call scrambles and
    // unscrambles.
    static CString Scramble(const CString& text);
    int GetNextPage() const { return m_nextPage; }

protected:
    BOOL OnInitDialog() override;
    // "Next".
    void OnOK() override;
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void showPage(int page);

    int m_nextPage = 0;
};
