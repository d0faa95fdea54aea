/*
 * Edits a working copy of the styles, m_work, and writes it to the target only in OnOK. The first
 * scoreStyleCount() working styles come from the score, and m_map gives the score index of each;
 * added and loaded styles follow them. List entries carry the working index as item data, since
 * their order on screen may differ. Adding, deleting and loading must therefore keep m_work, m_map
 * and the item data in step, and m_current is a working index or -1.
 */
#include "dialogs/text/TextStylesDlg.h"

#include "dialogs/text/ETextStyleLib.h"
#include "dialogs/text/TextStylesLibDialog.h"
#include "dialogs/text/TextStylesNewDlg.h"
#include "platform/dlg/CommonDialogs.h"
#include "platform/dlg/ListBox.h"
#include "platform/dlg/MessageBox.h"

#include <cstring>

namespace {

constexpr UINT IDS_CANNOT_DELETE_STANDARD = 24801;
constexpr UINT IDS_DELETE_STYLE = 24802;
constexpr UINT IDS_STYLE_EXISTS = 24803;
constexpr UINT IDS_STYLE_EXISTS_CAPTION = 24804;
constexpr UINT IDS_STYLE_SAVED = 24805;

CString formatted(UINT id, const char* name)
{
    CString s;
    s.Format(CString::Load(id).c_str(), name);
    return s;
}

} // namespace

BEGIN_MESSAGE_MAP(CTextStylesDlg, CDialog)
ON_CONTROL(LBN_SELCHANGE, IDC_STYLES, OnSelChange)
ON_BN_CLICKED(IDC_ADD, OnAdd)
ON_BN_CLICKED(IDC_MODIFY, OnModify)
ON_BN_CLICKED(IDC_DELETE, OnDelete)
ON_BN_CLICKED(IDC_SAVE, OnSave)
ON_BN_CLICKED(IDC_LOAD, OnLoad)
END_MESSAGE_MAP()

CTextStylesDlg::CTextStylesDlg(CETextStyleMgr& target, const CString& preview, CWnd* pParent)
    : CDialog(IDD, pParent), m_target(target), m_work(target), m_preview(preview)
{
    // At the start each working index equals its score index.
    for (int i = 0; i < m_target.GetCount(); ++i)
        m_map.push_back(i);
}

CListBox* CTextStylesDlg::list() const
{
    return static_cast<CListBox*>(GetDlgItem(IDC_STYLES));
}

BOOL CTextStylesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CWnd* place = GetDlgItem(IDC_EXAMPLE_PLACE)) {
        CRect rect;
        // The window rectangle is in screen coordinates and must be converted before a child is
        // placed with it. One pixel less on each side leaves the placeholder's edge free.
        place->GetWindowRect(&rect);
        ScreenToClient(&rect);
        rect.DeflateRect(1, 1);
        m_example.Create(rect, this, IDC_EXAMPLE);
    }
    // The example points at the working copy, so edits show without being passed on.
    m_example.SetStyles(&m_work);
    m_example.SetText(m_preview);
    // An index past the end of the set counts as no selection.
    if (m_current >= m_work.GetCount())
        m_current = -1;
    fillList();
    selectWorking(m_current);
    if (m_locked)
        for (int id : {IDC_STYLES, IDC_ADD, IDC_DELETE})
            GetDlgItem(id)->EnableWindow(FALSE);
    showCurrent();
    return TRUE;
}

void CTextStylesDlg::fillList()
{
    CListBox* box = list();
    box->ResetContent();
    for (int i = 0; i < m_work.GetCount(); ++i) {
        // In a sorted list the returned position can differ from i, so the working index is stored
        // with the entry.
        const int entry = box->AddString(m_work.GetAt(i).name);
        if (entry >= 0)
            box->SetItemData(entry, static_cast<DWORD_PTR>(i));
    }
}

void CTextStylesDlg::selectWorking(int index)
{
    CListBox* box = list();
    for (int entry = 0; entry < box->GetCount(); ++entry)
        if (static_cast<int>(box->GetItemData(entry)) == index) {
            box->SetCurSel(entry);
            return;
        }
    // Reached when no entry carries the index, as with -1; the selection is then cleared.
    box->SetCurSel(-1);
}

void CTextStylesDlg::showCurrent()
{
    // The example needs an existing index, so style 0 stands in when nothing is current.
    m_example.SetStyle(m_current < 0 ? 0 : m_current);
    // Styles below kStandardCount can be modified but neither deleted nor saved to the library.
    const BOOL custom = m_current >= CETextStyleMgr::kStandardCount;
    GetDlgItem(IDC_DELETE)->EnableWindow(custom && !m_locked);
    GetDlgItem(IDC_SAVE)->EnableWindow(custom);
    GetDlgItem(IDC_MODIFY)->EnableWindow(m_current >= 0);
}

void CTextStylesDlg::OnSelChange()
{
    const int entry = list()->GetCurSel();
    if (entry < 0)
        return;
    m_current = static_cast<int>(list()->GetItemData(entry));
    showCurrent();
}

bool CTextStylesDlg::chooseFont(LOGFONT& font, COLORREF& colour)
{
    // The font dialog opens on the current style, or on style 0 when there is none. The caller's
    // font and colour are written only after OK.
    const tagETextStyle& style = m_work.GetAt(m_current < 0 ? 0 : m_current);
    CFontDialog dialog(&style.font, CF_TRUETYPEONLY | CF_SCREENFONTS | CF_EFFECTS, nullptr, this);
    dialog.m_cf.rgbColors = style.colour;
    if (dialog.DoModal() != IDOK)
        return false;
    dialog.GetCurrentFont(&font);
    colour = dialog.GetColor();
    return true;
}

void CTextStylesDlg::OnAdd()
{
    LOGFONT font;
    COLORREF colour = 0;
    if (!chooseFont(font, colour))
        return;
    CString name;
    // Repeats until the name is neither empty nor taken. Cancelling here also drops the font just
    // chosen.
    for (;;) {
        CTextStylesNewDlg ask(this);
        if (ask.DoModal() != IDOK)
            return;
        name = ask.m_name;
        if (name.IsEmpty())
            continue;
        bool taken = false;
        CListBox* box = list();
        for (int entry = 0; entry < box->GetCount() && !taken; ++entry) {
            CString listed;
            box->GetText(entry, listed);
            // Case is ignored: with "Title" in the list, "title" counts as taken.
            taken = listed.CompareNoCase(name) == 0;
        }
        if (!taken)
            break;
    }
    // Starting from a copy carries over the fields that neither dialog sets.
    tagETextStyle style = m_work.GetAt(m_current < 0 ? 0 : m_current);
    style.font = font;
    style.colour = colour;
    CETextStyleMgr::SetName(style, name);
    const int index = m_work.Add(style);
    const int entry = list()->AddString(style.name);
    if (entry >= 0)
        list()->SetItemData(entry, static_cast<DWORD_PTR>(index));
    if (!m_locked) {
        m_current = index;
        list()->SetCurSel(entry);
    }
    showCurrent();
}

void CTextStylesDlg::OnModify()
{
    if (m_current < 0)
        return;
    LOGFONT font;
    COLORREF colour = 0;
    if (!chooseFont(font, colour))
        return;
    // A reference, so the style changes in place and its index, name and list entry stay valid.
    tagETextStyle& style = m_work.GetAt(m_current);
    // The font dialog's face is program text already; the name stays.
    style.font = font;
    style.colour = colour;
    m_example.Invalidate(TRUE);
}

void CTextStylesDlg::OnDelete()
{
    if (m_current < 0)
        return;
    const tagETextStyle style = m_work.GetAt(m_current);
    if (m_current < CETextStyleMgr::kStandardCount) {
        AfxMessageBox(formatted(IDS_CANNOT_DELETE_STANDARD, style.name).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    AfxMessageBox(formatted(IDS_DELETE_STYLE, style.name).c_str(), MB_OK | MB_ICONEXCLAMATION);
    const int deleted = m_current;
    // Only score styles have a place in m_map. Take six of them, with 4 and 5 not standard:
    // deleting working index 4 records score index 4 and leaves the map as 0, 1, 2, 3, 5. Deleting
    // working index 4 again records score index 5.
    if (deleted < scoreStyleCount()) {
        m_deleted.push_back(m_map[static_cast<size_t>(deleted)]);
        m_map.erase(m_map.begin() + deleted);
    }
    m_work.RemoveAt(deleted);
    CListBox* box = list();
    int entry = -1;
    // The entry is found by its item data, as its position need not equal the working index.
    for (int i = 0; i < box->GetCount(); ++i)
        if (static_cast<int>(box->GetItemData(i)) == deleted)
            entry = i;
    if (entry >= 0)
        box->DeleteString(static_cast<UINT>(entry));
    // Removal moved the later working styles down by one, so the indexes stored with the remaining
    // entries follow.
    for (int i = 0; i < box->GetCount(); ++i) {
        const int data = static_cast<int>(box->GetItemData(i));
        if (data > deleted)
            box->SetItemData(i, static_cast<DWORD_PTR>(data - 1));
    }
    // The selection passes to the entry that took the deleted one's place, or to the new last one.
    // An empty list gives -1.
    if (entry >= box->GetCount())
        entry = box->GetCount() - 1;
    box->SetCurSel(entry);
    m_current = entry >= 0 ? static_cast<int>(box->GetItemData(entry)) : -1;
    showCurrent();
}

void CTextStylesDlg::OnSave()
{
    if (m_current < 0)
        return;
    const tagETextStyle style = m_work.GetAt(m_current);
    // The library reads its file when constructed, and its destructor writes it when this method
    // returns, provided MarkChanged was called. Answering No to the question below returns before
    // that.
    CETextStyleLib library;
    const int found = library.FindStyleByName(style.name);
    if (found < 0) {
        library.Add(style);
    } else {
        if (MessageBox(GetSafeHwnd(), formatted(IDS_STYLE_EXISTS, style.name).c_str(),
                       CString::Load(IDS_STYLE_EXISTS_CAPTION).c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        library.SetAt(found, style);
    }
    library.MarkChanged();
    AfxMessageBox(formatted(IDS_STYLE_SAVED, style.name).c_str(), MB_OK);
}

void CTextStylesDlg::OnLoad()
{
    CETextStyleLib library;
    CTextStylesLibDialog dialog(library, this);
    if (dialog.DoModal() != IDOK)
        return;
    const CETextStyleMgr& chosen = dialog.GetResult();
    for (int i = 0; i < chosen.GetCount(); ++i) {
        // A style that the working copy already holds is not added twice.
        if (m_work.FindSameStyle(chosen.GetAt(i)) >= 0)
            continue;
        const int index = m_work.Add(chosen.GetAt(i));
        const int entry = list()->AddString(m_work.GetAt(index).name);
        if (entry >= 0)
            list()->SetItemData(entry, static_cast<DWORD_PTR>(index));
    }
    // Entries sorted in before the current one moved it.
    if (!m_locked)
        selectWorking(m_current);
}

void CTextStylesDlg::OnOK()
{
    const int scoreStyles = scoreStyleCount();
    // Each surviving style returns to its own place in the score. With the map 0, 1, 2, 3, 5,
    // working style 4 goes to place 5, while place 4 keeps the deleted style's data, so the
    // indexes of other styles do not shift.
    for (int i = 0; i < scoreStyles; ++i)
        m_target.SetAt(m_map[static_cast<size_t>(i)], m_work.GetAt(i));
    // Taken before the loop below grows the target, so it is the index the first added style
    // receives.
    const int firstAdded = m_target.GetCount();
    for (int i = scoreStyles; i < m_work.GetCount(); ++i)
        m_target.Add(m_work.GetAt(i));
    // Selected texts take the style's place in the score, which deleted styles keep occupied.
    if (m_current < 0)
        m_targetIndex = -1;
    else if (m_current < scoreStyles)
        m_targetIndex = m_map[static_cast<size_t>(m_current)];
    else
        m_targetIndex = firstAdded + (m_current - scoreStyles);
    CDialog::OnOK();
}
