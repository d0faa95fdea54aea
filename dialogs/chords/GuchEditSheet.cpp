/*
 * Hosts the chord editor's pages around one chord object and decides what the OK button does. A
 * page that changes the chord sends the changed message, and OnChanged then looks the chord up
 * again to enable or disable the add button. With a library, OnOK stores the chord and leaves the
 * sheet open; without one it closes the sheet as usual.
 */
#include "dialogs/chords/GuchEditSheet.h"

#include "dialogs/chords/GuchPopupDlg.h"
#include "platform/dlg/MessageBox.h"
#include "score/records/GuchLibrary.h"

namespace {
constexpr UINT IDS_CHORD_EXISTS = 24820;
constexpr UINT IDS_ADD = 24821;
constexpr UINT IDS_DONE = 24822;
} // namespace

BEGIN_MESSAGE_MAP(CGuchEditSheet, CPropertySheet)
ON_MESSAGE(CGuchTabDlg::kChangedMessage, OnChanged)
END_MESSAGE_MAP()

CGuchEditSheet::CGuchEditSheet(LPCTSTR caption, CWnd* parent, UINT page, CGuchLibrary* library)
    : CPropertySheet(caption, parent, page), m_library(library)
{
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    SetResizable(CSize(256, 256));
    if (m_library)
        AddPage(&m_label);
    AddPage(&m_frets);
}

BOOL CGuchEditSheet::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    if (m_library) {
        CString text;
        text.LoadString(IDS_ADD);
        SetDlgItemText(IDOK, text);
        text.LoadString(IDS_DONE);
        SetDlgItemText(IDCANCEL, text);
        updateAdd();
    }
    return TRUE;
}

void CGuchEditSheet::updateAdd()
{
    if (CWnd* add = GetDlgItem(IDOK); add && m_library)
        add->EnableWindow(m_library->FindChord(m_chord.GetChord()) < 0);
}

LRESULT CGuchEditSheet::OnChanged(WPARAM, LPARAM)
{
    updateAdd();
    return 0;
}

void CGuchEditSheet::OnOK()
{
    if (!m_library) {
        CPropertySheet::OnOK();
        return;
    }
    // The active page is asked first, as on a page change: false from its OnKillActive stops the
    // add.
    if (CPropertyPage* page = GetActivePage(); page && page->GetSafeHwnd() && !page->OnKillActive())
        return;
    CString name;
    if (m_chord.FormatName(name) == 0)
        return;
    // Only the name is compared here, so after a Yes the library can hold several diagrams of one
    // name.
    if (m_library->FindName(m_chord.GetChord()) >= 0) {
        CString question;
        question.LoadString(IDS_CHORD_EXISTS);
        question.Replace("%1", name);
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    m_library->Add(m_chord.GetChord());
    // The chord is in the library now, so the button must be checked again.
    updateAdd();
    ShowReadyPopup(kReadyMilliseconds, this);
}
