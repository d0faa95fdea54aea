/*
 * Edits a working list of drum style ranges and passes it to the edit layer when the dialog is
 * confirmed. Handlers that change the list alter m_assignments first and then call
 * fillAssignments, which rebuilds the list box, makes the selected row the current entry and calls
 * updateControls. That sets the begin and end fields and their limits, which OnBeginChange and
 * OnEndChange use to clamp what is typed. Both handlers ignore messages until m_ready is set and
 * while m_updating is on, so the dialog's own writes do not come back as edits. Measures are
 * stored from 0 and shown from 1.
 */
#include "dialogs/drums/SelectAutoDrumPtrn.h"

#include "dialogs/DlgItemNumber.h"
#include "edit/PartCommands.h"
#include "host/Paths.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/ListBox.h"
#include "platform/dlg/ListCtrl.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "platform/wnd/WindowMessageMap.h"
#include "score/Part.h"
#include "score/Score.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace {

// Column headers of the style list: name, category, beats, measures.
constexpr UINT kColumnTitles[4] = {61498, 61497, 61496, 61495};
constexpr int kColumnWidths[4] = {130, 100, 50, 58};

// Works on its own copy, so the caller's text keeps its case.
CString upper(CString text)
{
    text.MakeUpper();
    return text;
}

// What compareStyles needs to know, passed through the sort call as a pointer. It has to live only
// until that call returns.
struct StyleSort
{
    const CListCtrl* list;
    int column;
};

// Names and categories compare in upper case, byte by byte; beats and measures as numbers.
int compareStyles(LPARAM first, LPARAM second, LPARAM data)
{
    const auto& sort = *reinterpret_cast<const StyleSort*>(data);
    // SortItemsEx hands over row indices, not item data, which is why the texts can be read from
    // the list here.
    const CString a = sort.list->GetItemText(int(first), sort.column);
    const CString b = sort.list->GetItemText(int(second), sort.column);
    // As text, "12" would come before "4"; as numbers, 4 comes first.
    if (sort.column >= 2) {
        const int x = std::atoi(a.c_str()), y = std::atoi(b.c_str());
        // Gives -1, 0 or 1: for 7 and 4 the first test fails and the second yields 1.
        return x < y ? -1 : x > y;
    }
    return std::string(upper(a).c_str()).compare(upper(b).c_str());
}

} // namespace

BEGIN_MESSAGE_MAP(CSelectAutoDrumPtrn, CDialog)
ON_CONTROL(LBN_SELCHANGE, CSelectAutoDrumPtrn::kAssignments, OnSelectEntry)
ON_BN_CLICKED(CSelectAutoDrumPtrn::kInsert, OnInsert)
ON_BN_CLICKED(CSelectAutoDrumPtrn::kInsertSilents, OnInsertSilents)
ON_BN_CLICKED(CSelectAutoDrumPtrn::kClearEntry, OnClearEntry)
ON_BN_CLICKED(CSelectAutoDrumPtrn::kDeleteAll, OnDeleteAll)
ON_BN_CLICKED(CSelectAutoDrumPtrn::kSwapPrevious, OnSwapPrevious)
ON_BN_CLICKED(CSelectAutoDrumPtrn::kSwapNext, OnSwapNext)
ON_CONTROL(EN_CHANGE, CSelectAutoDrumPtrn::kBegin, OnBeginChange)
ON_CONTROL(EN_CHANGE, CSelectAutoDrumPtrn::kEnd, OnEndChange)
ON_CONTROL(CBN_SELCHANGE, CSelectAutoDrumPtrn::kParts, OnPartChange)
ON_NOTIFY(LVN_COLUMNCLICK, CSelectAutoDrumPtrn::kStyles, OnSortStyles)
END_MESSAGE_MAP()

CSelectAutoDrumPtrn::CSelectAutoDrumPtrn(CScore& score, CWnd* parent)
    : CDialog(IDD, parent), m_part(score.GetDrumPart() ? score.GetDrumPart() : score.GetPart(0)),
      m_score(score)
{
}

BOOL CSelectAutoDrumPtrn::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const int id : {kModify, kNewPattern})
        if (CWnd* button = GetDlgItem(id))
            button->ShowWindow(SW_HIDE);
    if (auto* styles = dynamic_cast<CListCtrl*>(GetDlgItem(kStyles))) {
        for (int column = 0; column < 4; ++column) {
            CString title;
            title.LoadString(kColumnTitles[column]);
            styles->InsertColumn(column, title, column == 0 ? LVCFMT_LEFT : LVCFMT_CENTER,
                                 kColumnWidths[column]);
        }
    }
    fillStyles(GetUserDataPath("Style"));
    fillStyles(GetProgramFolderPath("resources/data/Style"));
    if (auto* entries = dynamic_cast<CListBox*>(GetDlgItem(kAssignments))) {
        // List box tab stops are measured in dialog units, not pixels.
        int stop = 40;
        entries->SetTabStops(1, &stop);
    }
    constexpr std::pair<int, int> kBuddies[] = {{kFromSpin, kFrom}, {kBeginSpin, kBegin}, {kEndSpin, kEnd}};
    for (const auto& [spin, edit] : kBuddies)
        if (auto* control = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(spin)))
            control->SetBuddy(GetDlgItem(edit));
    // Only this spin button has a fixed range; those for begin and end depend on the current entry
    // and are set in updateControls.
    if (auto* from = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(kFromSpin))) {
        from->SetRange32(1, kMaxFrom);
        from->SetPos32(1);
    }
    SetDlgItemNumber(*this, kFrom, 1, m_updating);
    m_assignments.Normalize(true);
    fillAssignments(0);
    if (auto* parts = dynamic_cast<CComboBox*>(GetDlgItem(kParts))) {
        // Every part gets an entry, even a null or unnamed one, because OnPartChange uses the
        // box's index as the part number. The third part shows as "3" without a name and as "3:
        // Bass" with one.
        for (int i = 0; i < m_score.GetPartCount(); ++i) {
            const CPart* part = m_score.GetPart(i);
            CString text;
            if (!part || part->GetName().IsEmpty())
                text.Format("%u", unsigned(i + 1));
            else
                text.Format("%u: %s", unsigned(i + 1), part->GetName().c_str());
            parts->AddString(text);
            if (part == m_part)
                parts->SetCurSel(i);
        }
        // With fewer than two parts there is nothing to choose, and m_part stays as the
        // constructor set it.
        if (parts->GetCount() < 2)
            for (const int id : {kParts, kPartsLabel})
                GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    // From here on the begin and end handlers treat change messages as the user's.
    m_ready = true;
    return TRUE;
}

void CSelectAutoDrumPtrn::fillStyles(const CString& folder)
{
    auto* styles = dynamic_cast<CListCtrl*>(GetDlgItem(kStyles));
    // With an error code, a missing folder yields false instead of an exception, so it simply adds
    // no styles.
    std::error_code error;
    if (!styles || !std::filesystem::is_directory(folder.c_str(), error))
        return;
    for (const auto& file : std::filesystem::directory_iterator(folder.c_str(), error)) {
        // The extension is compared in upper case, so "rock.vld" counts as well.
        if (!file.is_regular_file(error) || upper(CString(file.path().extension().string())) != ".VLD")
            continue;
        CDrumPattern pattern;
        pattern.SetNameFromFileName(CString(file.path().filename().string()));
        // Only a style of exactly this name hides it (the user's folder comes first).
        const CString key = upper(pattern.GetName());
        // Looks for the place that keeps the list in name order: with "Ballad" and "Rock" listed,
        // "Funk" stops at 1 and goes between them. The first greater name also proves that the key
        // is not listed further down. This holds only while the rows are in name order, so filling
        // must come before any sort by another column.
        int at = 0;
        bool listed = false;
        for (; at < styles->GetItemCount(); ++at) {
            const CString existing = upper(styles->GetItemText(at, 0));
            listed = existing == key;
            if (listed || std::string(existing.c_str()) > std::string(key.c_str()))
                break;
        }
        if (listed || pattern.GetName().IsEmpty())
            continue;
        // Loaded only after the name check, so a style that is already listed is not read a second
        // time from the other folder.
        pattern.Load(false);
        const int item = styles->InsertItem(at, pattern.GetName());
        CString beats, measures;
        beats.Format("%i", int(pattern.beats));
        measures.Format("%i", int(pattern.measures));
        styles->SetItemText(item, 1, GetDrumStyleName(pattern.category));
        styles->SetItemText(item, 2, beats);
        styles->SetItemText(item, 3, measures);
    }
}

void CSelectAutoDrumPtrn::fillAssignments(int shift)
{
    auto* entries = dynamic_cast<CListBox*>(GetDlgItem(kAssignments));
    if (!entries)
        return;
    // Read before ResetContent, which clears the selection. Without a selection the first row is
    // taken.
    int selected = std::max(entries->GetCurSel(), 0);
    entries->ResetContent();
    for (int i = 0; i < m_assignments.GetCount(); ++i)
        entries->AddString(m_assignments.GetAt(i).FormatRange());
    // The row is limited to the new count first: when the last of four rows goes, row 3 becomes 2.
    // The shift then lets the selection follow a swapped entry, -1 for up and 1 for down. An empty
    // list gives -1, which means no current entry.
    selected = std::min(selected, entries->GetCount() - 1) + shift;
    entries->SetCurSel(selected);
    m_assignments.SetCurrent(selected >= 0 && selected < entries->GetCount() ? selected : -1);
    updateControls();
}

// Turns the number shown into a stored one: 5 in the field is measure 4.
std::uint32_t CSelectAutoDrumPtrn::fromMeasure() const
{
    return std::uint32_t(GetDlgItemNumber(*this, kFrom, 1, kMaxFrom) - 1);
}

void CSelectAutoDrumPtrn::updateControls()
{
    const int index = m_assignments.GetCurrentIndex();
    const CDrumPattern* current = index >= 0 ? &m_assignments.GetAt(index) : nullptr;
    const auto show = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id)) {
            control->EnableWindow(on);
            control->ShowWindow(on ? SW_SHOW : SW_HIDE);
        }
    };
    // Without a current entry, or with one that has no name, there is no range to edit, so the
    // fields are hidden and the spin buttons disabled.
    if (!current || !current->IsNamed()) {
        for (const int id : {kBeginSpin, kEndSpin})
            if (CWnd* spin = GetDlgItem(id))
                spin->EnableWindow(FALSE);
        for (const int id : {kBegin, kEnd})
            if (CWnd* edit = GetDlgItem(id))
                edit->ShowWindow(SW_HIDE);
        return;
    }
    // The limits are kept as shown numbers. The end may not lie before the begin: a stored begin
    // of 4 gives a lowest end of 5, which is the same measure.
    m_high = m_assignments.GetUpperBound() + 1;
    m_beginLow = m_assignments.GetLowerBound() + 1;
    m_endLow = int(current->begin) + 1;
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(kBeginSpin)))
        spin->SetRange32(m_beginLow, m_high);
    show(kBeginSpin, true);
    show(kBegin, true);
    // An open end has no measure number to show, so its field is hidden and its spin button
    // disabled.
    const bool closed = current->end != CDrumPattern::kOpenEnd;
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(kEndSpin)))
        spin->SetRange32(m_endLow, m_high);
    if (CWnd* spin = GetDlgItem(kEndSpin))
        spin->EnableWindow(closed);
    if (CWnd* edit = GetDlgItem(kEnd))
        edit->ShowWindow(closed ? SW_SHOW : SW_HIDE);
    if (CWnd* button = GetDlgItem(kSwapPrevious))
        button->EnableWindow(!m_assignments.IsCurrentFirst());
    if (CWnd* button = GetDlgItem(kSwapNext))
        button->EnableWindow(!m_assignments.IsCurrentLast());
    // m_updating goes along with both writes, so that the change handlers do not take them for
    // typing and rebuild the list again.
    SetDlgItemNumber(*this, kBegin, int(current->begin) + 1, m_updating);
    if (closed)
        SetDlgItemNumber(*this, kEnd, int(current->end) + 1, m_updating);
}

// Only the current entry moves here; the list is unchanged and needs no rebuilding.
void CSelectAutoDrumPtrn::OnSelectEntry()
{
    if (const auto* entries = dynamic_cast<const CListBox*>(GetDlgItem(kAssignments)))
        m_assignments.SetCurrent(entries->GetCurSel());
    updateControls();
}

void CSelectAutoDrumPtrn::OnInsert()
{
    const auto* styles = dynamic_cast<const CListCtrl*>(GetDlgItem(kStyles));
    const int item = styles ? styles->GetNextItem(-1, LVNI_SELECTED) : -1;
    if (item < 0)
        return;
    // The name in the first column identifies the style, so the lookup still works after the rows
    // have been sorted differently.
    m_assignments.AddOpenEnded(styles->GetItemText(item, 0), fromMeasure());
    fillAssignments(0);
}

void CSelectAutoDrumPtrn::OnInsertSilents()
{
    // A silent stretch is an entry with an empty name; it starts at the same "from" measure as a
    // style would.
    m_assignments.AddOpenEnded(CString(), fromMeasure());
    fillAssignments(0);
}

void CSelectAutoDrumPtrn::OnClearEntry()
{
    m_assignments.ClearCurrent();
    // The same row stays selected, or the last one if the list became shorter.
    fillAssignments(0);
}

void CSelectAutoDrumPtrn::OnDeleteAll()
{
    m_assignments.Clear();
    fillAssignments(0);
}

void CSelectAutoDrumPtrn::OnSwapPrevious()
{
    // The selection moves only if the swap took place; otherwise the shift is 0 and the row stays.
    fillAssignments(m_assignments.SwapWithPrevious() ? -1 : 0);
}

void CSelectAutoDrumPtrn::OnSwapNext()
{
    fillAssignments(m_assignments.SwapWithNext() ? 1 : 0);
}

void CSelectAutoDrumPtrn::OnBeginChange()
{
    if (!m_ready || m_updating || m_assignments.GetCurrentIndex() < 0)
        return;
    const std::uint32_t begin = std::uint32_t(GetDlgItemNumber(*this, kBegin, m_beginLow, m_high) - 1);
    // A new begin can change the entry's place in the list, so its old index is not relied on
    // afterwards; the entry is found again by its begin.
    m_assignments.SetCurrentBegin(begin);
    // The line of the entry that now begins there.
    int line = 0;
    for (int i = 0; i < m_assignments.GetCount(); ++i)
        if (m_assignments.GetAt(i).begin == begin)
            line = i;
    // Selected in the box before the rebuild, because fillAssignments takes the row to keep from
    // there.
    if (auto* entries = dynamic_cast<CListBox*>(GetDlgItem(kAssignments)))
        entries->SetCurSel(line);
    fillAssignments(0);
}

void CSelectAutoDrumPtrn::OnEndChange()
{
    if (!m_ready || m_updating || m_assignments.GetCurrentIndex() < 0)
        return;
    // The lowest end allowed is the begin itself, which makes a range of one measure. A typed 7 is
    // stored as 6.
    m_assignments.SetCurrentEnd(std::uint32_t(GetDlgItemNumber(*this, kEnd, m_endLow, m_high) - 1));
    fillAssignments(0);
}

void CSelectAutoDrumPtrn::OnPartChange()
{
    const auto* parts = dynamic_cast<const CComboBox*>(GetDlgItem(kParts));
    CPart* chosen = parts ? m_score.GetPart(parts->GetCurSel()) : nullptr;
    // Falls back to the first part when the selection yields none.
    m_part = chosen ? chosen : m_score.GetPart(0);
}

void CSelectAutoDrumPtrn::OnSortStyles(NMHDR* header, LRESULT* result)
{
    auto* styles = dynamic_cast<CListCtrl*>(GetDlgItem(kStyles));
    const auto* click = reinterpret_cast<const NMLISTVIEW*>(header);
    if (styles && click && click->iSubItem >= 0 && click->iSubItem < 4) {
        // A local is enough here, since the sort is finished when SortItemsEx returns.
        StyleSort sort{styles, click->iSubItem};
        styles->SortItemsEx(compareStyles, DWORD_PTR(&sort));
    }
    if (result)
        *result = 0;
}

bool EditAutomaticDrumTrack(const vl::edit::CEditContext& context, CWnd* parent)
{
    CSelectAutoDrumPtrn dialog(context.score(), parent);
    // Must be set before DoModal, because OnInitDialog fills the list from it. It is a copy, so
    // cancelling leaves the score's own list as it was.
    dialog.m_assignments = context.score().GetDrumAssignments();
    if (dialog.DoModal() != IDOK)
        return false;
    vl::edit::setDrumTrack(context, dialog.m_assignments, dialog.m_part);
    return true;
}
