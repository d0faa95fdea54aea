/*
 * Edits both name lists in m_names and hands them over as the custom names on OK. m_tab picks the
 * list that fill writes into the list box, so a change to m_names is followed by fill. OnEdit lays
 * one edit control over the selected row and sets m_editing; endEdit takes the text back, hides
 * the control and refills. While m_editing is set the list, tabs and other commands are disabled,
 * so the selected row remains the one being edited.
 */
#include "dialogs/InstrumentSettingsDialogCustom.h"

#include "midi/InstrumentNames.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/Edit.h"
#include "platform/dlg/TabCtrl.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>

namespace {

constexpr UINT IDS_INSTRUMENTS = 57359;
constexpr UINT IDS_DRUMS = 57375;
// Tab 0 uses name sets 0 to 5 and tab 1 sets 6 to 11, so entry 2 of the drum tab is set 8.
constexpr int kSetsPerTab = 6;

} // namespace

BEGIN_MESSAGE_MAP(CInstrumentSettingsDialogCustom, CDialog)
ON_BN_CLICKED(CInstrumentSettingsDialogCustom::kEdit, OnEdit)
ON_CONTROL(LBN_DBLCLK, CInstrumentSettingsDialogCustom::kList, OnEdit)
ON_BN_CLICKED(CInstrumentSettingsDialogCustom::kClear, OnClear)
ON_BN_CLICKED(CInstrumentSettingsDialogCustom::kClearAll, OnClearAll)
ON_BN_CLICKED(CInstrumentSettingsDialogCustom::kTakeNames, OnTakeNames)
ON_NOTIFY(TCN_SELCHANGE, CInstrumentSettingsDialogCustom::kTabs, OnTabChange)
END_MESSAGE_MAP()

CInstrumentSettingsDialogCustom::CInstrumentSettingsDialogCustom(CWnd* parent) : CDialog(IDD, parent) {}

CListBox* CInstrumentSettingsDialogCustom::list() const
{
    return dynamic_cast<CListBox*>(GetDlgItem(kList));
}

CComboBox* CInstrumentSettingsDialogCustom::sets() const
{
    return dynamic_cast<CComboBox*>(GetDlgItem(kNameSets));
}

BOOL CInstrumentSettingsDialogCustom::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < kNames; ++i) {
        m_names[0][size_t(i)] = GetInstrumentName(i, kNameSetCustomInstruments);
        m_names[1][size_t(i)] = GetDrumName(i, kNameSetCustomDrums);
    }
    if (CListBox* names = list()) {
        int stops[2] = {19, 200};
        names->SetTabStops(2, stops);
    }
    if (auto* tabs = dynamic_cast<CTabCtrl*>(GetDlgItem(kTabs))) {
        CString text;
        text.LoadString(IDS_INSTRUMENTS);
        tabs->InsertItem(0, text);
        text.LoadString(IDS_DRUMS);
        tabs->InsertItem(1, text);
        tabs->SetCurSel(0);
    }
    if (CWnd* editor = GetDlgItem(kEditor))
        editor->ShowWindow(SW_HIDE);
    fill();
    enableButtons();
    return TRUE;
}

// Rebuilds both lists from m_names and m_tab. ResetContent drops the selection and scroll
// position, so they are read before and set after. On the first call the selection is -1 and no
// row gets selected, while the set list falls back to entry 0.
void CInstrumentSettingsDialogCustom::fill()
{
    if (CListBox* names = list()) {
        const int selected = names->GetCurSel();
        const int top = names->GetTopIndex();
        names->ResetContent();
        for (int i = 0; i < kNames; ++i) {
            CString line;
            line.Format("%d\t%s", i + 1, m_names[size_t(m_tab)][size_t(i)].c_str());
            names->AddString(line);
        }
        names->SetCurSel(selected);
        names->SetTopIndex(std::max(top, 0));
    }
    if (CComboBox* combo = sets()) {
        const int selected = combo->GetCurSel();
        combo->ResetContent();
        for (int set = 0; set < kSetsPerTab; ++set)
            combo->AddString(GetNameSetName(set + kSetsPerTab * m_tab));
        combo->SetCurSel(std::max(selected, 0));
    }
}

// Edit and Clear need a selected row as well as a closed editor; the others need just the closed
// editor. Callers set m_editing first.
void CInstrumentSettingsDialogCustom::enableButtons()
{
    const bool row = list() && list()->GetCurSel() >= 0;
    for (const int id : {kEdit, kClear})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(!m_editing && row);
    for (const int id : {kClearAll, kTakeNames, kNameSets, kTabs, kList})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(!m_editing);
}

void CInstrumentSettingsDialogCustom::OnEdit()
{
    CListBox* names = list();
    CWnd* editor = GetDlgItem(kEditor);
    const int row = names ? names->GetCurSel() : -1;
    if (m_editing || row < 0 || !editor)
        return;
    // Over the selected row, centred on it.
    CRect box;
    names->GetWindowRect(&box);
    ScreenToClient(&box);
    CRect current;
    editor->GetWindowRect(&current);
    const int height = std::max(names->GetItemHeight(0), 1);
    // With the list at 40, rows 16 high, row 7 selected and row 5 on top, the middle is 40 + 2 + 2
    // * 16 + 8 = 82; an editor 20 high then starts at 72.
    const int middle = box.top + 2 + (row - names->GetTopIndex()) * height + height / 2;
    editor->MoveWindow(box.left + 2, middle - current.Height() / 2, box.Width() - 4, current.Height());
    editor->SetWindowText(m_names[size_t(m_tab)][size_t(row)]);
    if (auto* edit = dynamic_cast<CEdit*>(editor))
        edit->SetSel(0, -1);
    editor->ShowWindow(SW_SHOW);
    editor->SetFocus();
    m_editing = true;
    enableButtons();
}

BOOL CInstrumentSettingsDialogCustom::PreTranslateMessage(MSG* msg)
{
    CWnd* editor = GetDlgItem(kEditor);
    CListBox* names = list();
    if (m_editing && msg && editor && names && msg->message == WM_KEYDOWN && msg->hwnd == editor->m_hWnd &&
        (msg->wParam == VK_UP || msg->wParam == VK_DOWN)) {
        const int row = names->GetCurSel() + (msg->wParam == VK_UP ? -1 : 1);
        // Past the first or last row the editor stays where it is.
        if (row < 0 || row >= kNames)
            return TRUE;
        // endEdit stores into the selected row and clears m_editing, so it must come before the
        // row moves and before OnEdit, which does nothing while an edit is open. SetCurSel also
        // scrolls the row into view, which OnEdit's placing relies on.
        endEdit(true);
        names->SetCurSel(row);
        OnEdit();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

// With `store` false the typed text is dropped and m_names keeps the old name. m_editing is
// cleared before enableButtons so that the list is enabled again and can take the focus.
void CInstrumentSettingsDialogCustom::endEdit(bool store)
{
    CListBox* names = list();
    const int row = names ? names->GetCurSel() : -1;
    if (store && row >= 0) {
        CString text;
        GetDlgItemText(kEditor, text);
        m_names[size_t(m_tab)][size_t(row)] = text;
    }
    if (CWnd* editor = GetDlgItem(kEditor))
        editor->ShowWindow(SW_HIDE);
    m_editing = false;
    fill();
    enableButtons();
    if (names)
        names->SetFocus();
}

void CInstrumentSettingsDialogCustom::OnClear()
{
    const int row = list() ? list()->GetCurSel() : -1;
    if (row < 0)
        return;
    m_names[size_t(m_tab)][size_t(row)].Empty();
    fill();
}

void CInstrumentSettingsDialogCustom::OnClearAll()
{
    for (CString& name : m_names[size_t(m_tab)])
        name.Empty();
    fill();
}

void CInstrumentSettingsDialogCustom::OnTakeNames()
{
    const int set = sets() ? sets()->GetCurSel() : -1;
    if (set < 0)
        return;
    for (int i = 0; i < kNames; ++i)
        m_names[size_t(m_tab)][size_t(i)] =
            m_tab == 0 ? GetInstrumentName(i, set) : GetDrumName(i, set + kSetsPerTab);
    fill();
}

void CInstrumentSettingsDialogCustom::OnTabChange(NMHDR*, LRESULT* result)
{
    if (const auto* tabs = dynamic_cast<const CTabCtrl*>(GetDlgItem(kTabs)))
        m_tab = std::clamp(tabs->GetCurSel(), 0, 1);
    fill();
    enableButtons();
    if (result)
        *result = 0;
}

// With the editor open, OK just stores its text and the dialog stays; the next OK writes both
// tabs, whichever is shown.
void CInstrumentSettingsDialogCustom::OnOK()
{
    if (m_editing) {
        endEdit(true);
        return;
    }
    for (int i = 0; i < kNames; ++i) {
        SetCustomInstrumentName(i, m_names[0][size_t(i)]);
        SetCustomDrumName(i, m_names[1][size_t(i)]);
    }
    CDialog::OnOK();
}

// With the editor open, Cancel drops its text alone; names stored earlier stay in the working
// copies until the dialog itself is cancelled.
void CInstrumentSettingsDialogCustom::OnCancel()
{
    if (m_editing) {
        endEdit(false);
        return;
    }
    CDialog::OnCancel();
}
