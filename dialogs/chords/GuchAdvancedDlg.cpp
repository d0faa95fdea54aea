/*
 * Offers four operations on the caller's chord library and ends the dialog with a code for the one
 * carried out. They act directly on the referenced library, so closing the dialog takes nothing
 * back. Cancelling a file dialog leaves this one open with m_done unchanged.
 */
#include "dialogs/chords/GuchAdvancedDlg.h"

#include "app/RcDataResource.h"
#include "dialogs/chords/GuchQuestions.h"
#include "platform/dlg/CommonDialogs.h"
#include "score/records/GuchLibrary.h"

namespace {
constexpr UINT kLibraryFilters = 72;
}

BEGIN_MESSAGE_MAP(CGuchAdvancedDlg, CDialog)
ON_BN_CLICKED(IDC_EXPORT, OnExport)
ON_BN_CLICKED(IDC_IMPORT, OnImport)
ON_BN_CLICKED(IDC_RESET, OnReset)
ON_BN_CLICKED(IDC_CLEAR, OnClear)
END_MESSAGE_MAP()

CGuchAdvancedDlg::CGuchAdvancedDlg(CGuchLibrary& library, CWnd* pParent)
    : CDialog(IDD, pParent), m_library(library)
{
}

void CGuchAdvancedDlg::finish(int code)
{
    // An export after nothing else reports the export; any earlier code stands.
    if (m_done == kNothing)
        m_done = code;
    // kExported and kImported have the same numbers as IDOK and IDCANCEL, so the caller must
    // compare the result with the Result values.
    EndDialog(m_done);
}

void CGuchAdvancedDlg::OnExport()
{
    CFileDialog save(FALSE, "GCL", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     vl::rcDataFilterList(kLibraryFilters), this);
    if (save.DoModal() != IDOK)
        return;
    m_library.Write(save.GetPathName());
    finish(kExported);
}

void CGuchAdvancedDlg::OnImport()
{
    CFileDialog open(TRUE, "GCL", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                     vl::rcDataFilterList(kLibraryFilters), this);
    if (open.DoModal() != IDOK)
        return;
    vl::MessageBoxQuestions questions;
    m_library.Read(open.GetPathName(), &questions);
    // Set without finish, so it replaces any earlier code.
    m_done = kImported;
    EndDialog(m_done);
}

void CGuchAdvancedDlg::OnReset()
{
    vl::MessageBoxQuestions questions;
    m_library.LoadProgramLibrary(&questions);
    m_done = kReset;
    EndDialog(m_done);
}

void CGuchAdvancedDlg::OnClear()
{
    m_library.RemoveAll();
    m_done = kCleared;
    EndDialog(m_done);
}

void CGuchAdvancedDlg::OnCancel()
{
    // Ends with m_done instead of IDCANCEL, so leaving without an operation gives kNothing.
    EndDialog(m_done);
}
