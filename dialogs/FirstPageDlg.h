#pragma once
// CFirstPageDlg: the "Header" dialog: what the first page of a part shows at its head (the score's title
// and composer with their fonts and colours, the part's name) and whether title and composer are shown.
// The caller fills the members and reads them back after IDOK.

#include "platform/dlg/Dialog.h"
#include "platform/gdi/Font.h"

class CFirstPageDlg : public CDialog
{
public:
    static constexpr UINT IDD = 170;

    explicit CFirstPageDlg(CWnd* pParent = nullptr);

    CString m_title;
    CString m_composer;
    CString m_partName;
    int m_showTitle = FALSE;
    int m_showComposer = FALSE;
    int m_showPartName = TRUE;
    LOGFONT m_titleFont{};
    COLORREF m_titleColor = 0;
    LOGFONT m_composerFont{};
    COLORREF m_composerColor = 0;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTitleChange();
    void OnComposerChange();
    void OnPartNameChange();
    void OnTitleFont();
    void OnComposerFont();
    DECLARE_MESSAGE_MAP()

private:
    // Ticks `check` once its edit holds exactly one character (the first one typed).
    void tickOnFirstCharacter(int edit, int check);
    // Runs the system's font dialog on a font and colour; true (both changed) on OK.
    bool chooseFont(LOGFONT& font, COLORREF& color);

    // The fonts and colours being chosen; the members take them on OK only.
    LOGFONT m_chosenTitleFont{};
    COLORREF m_chosenTitleColor = 0;
    LOGFONT m_chosenComposerFont{};
    COLORREF m_chosenComposerColor = 0;
};
