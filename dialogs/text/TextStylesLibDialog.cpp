/*
 * Lists the library's styles and copies the selected ones into m_result on OK. Removing takes
 * styles out of the library at once and keeps copies in m_removed, which OnCancel adds back and
 * OnOK turns into a change mark. Both actions reach the library through selectedIndexes, so the
 * item data set by fillList must match the library.
 */
#include "dialogs/text/TextStylesLibDialog.h"

#include "dialogs/text/ETextStyleLib.h"
#include "platform/dlg/ListBox.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CTextStylesLibDialog, CDialog)
ON_BN_CLICKED(IDC_REMOVE, OnRemove)
END_MESSAGE_MAP()

CTextStylesLibDialog::CTextStylesLibDialog(CETextStyleLib& library, CWnd* pParent)
    : CDialog(IDD, pParent), m_library(library)
{
    m_result.RemoveAll();
    m_removed.RemoveAll();
}

BOOL CTextStylesLibDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_result.RemoveAll();
    m_removed.RemoveAll();
    fillList();
    return TRUE;
}

void CTextStylesLibDialog::fillList()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST));
    if (!list)
        return;
    list->ResetContent();
    for (int i = 0; i < m_library.GetCount(); ++i) {
        const int entry = list->AddString(m_library.GetAt(i).name);
        // The item data ties the entry to its library index even if the list box sorts its
        // strings.
        if (entry >= 0)
            list->SetItemData(entry, static_cast<DWORD_PTR>(i));
    }
}

std::vector<int> CTextStylesLibDialog::selectedIndexes() const
{
    std::vector<int> indexes;
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST));
    if (!list)
        return indexes;
    for (int entry = 0; entry < list->GetCount(); ++entry)
        if (list->GetSel(entry) > 0)
            indexes.push_back(static_cast<int>(list->GetItemData(entry)));
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void CTextStylesLibDialog::OnRemove()
{
    const std::vector<int> indexes = selectedIndexes();
    for (int i : indexes)
        m_removed.Add(m_library.GetAt(i));
    // Removing from the highest index down keeps the rest valid: with {1, 3}, taking out 1 first
    // would shift style 3 to 2.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        m_library.RemoveAt(*it);
    // Indexes have shifted, so the item data must be rebuilt.
    fillList();
}

void CTextStylesLibDialog::OnOK()
{
    m_result.RemoveAll();
    for (int i : selectedIndexes())
        m_result.Add(m_library.GetAt(i));
    if (m_removed.GetCount() > 0)
        m_library.MarkChanged();
    CDialog::OnOK();
}

void CTextStylesLibDialog::OnCancel()
{
    // The library holds the same styles again; nothing of it has changed on disk.
    for (int i = 0; i < m_removed.GetCount(); ++i)
        m_library.Add(m_removed.GetAt(i));
    m_removed.RemoveAll();
    CDialog::OnCancel();
}
