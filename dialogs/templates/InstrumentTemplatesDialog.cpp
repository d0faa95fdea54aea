/*
 * Edits m_table through an owner-drawn list whose strings are empty: each row is painted from the
 * table record with the same index, so both must keep the same count and order. A press in the
 * list opens one hidden control over the cell; beginEdit fills it and EndEdit writes it back, with
 * m_editColumn and m_editRow telling which cell is open. Picked colours are the exception: they
 * stay in the list's item data and reach the table only on OK. Commands that reload the table or
 * change a name set end the edit first, then refill the list.
 */
#include "dialogs/templates/InstrumentTemplatesDialog.h"

#include "app/Velmora4App.h"
#include "dialogs/commands/VLColorDlg.h"
#include "midi/InstrumentNames.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/Edit.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"
#include "playback/MidiChannelRouter.h"

#include <algorithm>

namespace {

// A COLORREF holds its bytes as 0x00BBGGRR, so this is pure red.
constexpr COLORREF kPercussionInk = 0x0000FF;
constexpr int kMaxName = 25, kMaxAbbreviation = 11;
constexpr int kMaxTransposition = 24;
// The right edges of the name, abbreviation and instrument columns, in dialog units from the list's left.
constexpr int kColumnEnds[3] = {85, 125, 203};

} // namespace

BEGIN_MESSAGE_MAP(CInstrumentTemplatesDialog, CDialog)
ON_WM_DRAWITEM()
ON_WM_CTLCOLOR()
ON_BN_CLICKED(CInstrumentTemplatesDialog::kAdd, OnAdd)
ON_BN_CLICKED(CInstrumentTemplatesDialog::kDefault, OnDefault)
ON_BN_CLICKED(CInstrumentTemplatesDialog::kResetDefault, OnResetDefault)
ON_BN_CLICKED(CInstrumentTemplatesDialog::kInstrumentSettings, OnInstrumentSettings)
ON_CONTROL(CBN_SELCHANGE, CInstrumentTemplatesDialog::kInstrumentSets, OnInstrumentSetChange)
ON_CONTROL(CBN_SELCHANGE, CInstrumentTemplatesDialog::kDrumSets, OnDrumSetChange)
END_MESSAGE_MAP()

CInstrumentTemplatesDialog::CInstrumentTemplatesDialog(CWnd* parent) : CDialog(IDD, parent) {}

CComboBox* CInstrumentTemplatesDialog::combo(int id) const
{
    // Null when the control is absent or is not a combo box, so callers test the result.
    return dynamic_cast<CComboBox*>(GetDlgItem(id));
}

HBRUSH CInstrumentTemplatesDialog::OnCtlColor(CDC* dc, CWnd* control, UINT)
{
    // The "Drum Set" legend wears the colour of the percussion rows it explains.
    if (!dc || !control || control->GetDlgCtrlID() != kDrumSetLegend)
        return nullptr;
    dc->SetTextColor(kPercussionInk);
    // The null brush leaves the legend's background unpainted; as a stock object it needs no
    // deletion.
    return reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

BOOL CInstrumentTemplatesDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(kList, this);
    // The placeholder only marks a position: its rectangle is taken in the dialog's client
    // coordinates before it is destroyed, and the strip then takes over its ID.
    if (CWnd* place = GetDlgItem(kStrip)) {
        CRect rect;
        place->GetWindowRect(&rect);
        ScreenToClient(&rect);
        place->DestroyWindow();
        m_strip.Create(rect, this, kStrip, &m_list);
    }
    m_list.Attach(&m_strip, [this](CPoint point) { PressInList(point); });
    m_strip.SetColorPicker([this](int row) { PickColor(row); });
    for (const int id : {kEdit, kPrograms, kDrumKits, kTranspositions})
        if (CWnd* editor = GetDlgItem(id))
            editor->ShowWindow(SW_HIDE);
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(kEdit)))
        edit->LimitText(kMaxAbbreviation);
    // Filled from 24 down to -24, so index 0 is 24 and index 24 is 0. beginEdit and EndEdit
    // convert between index and value by subtracting from kMaxTransposition, and rely on this
    // order.
    if (CComboBox* transpositions = combo(kTranspositions))
        for (int t = kMaxTransposition; t >= -kMaxTransposition; --t) {
            CString text;
            text.Format("%d", t);
            transpositions->AddString(text);
        }
    if (CComboBox* sets = combo(kInstrumentSets))
        sets->SetCurSel(std::clamp<int>(m_table.GetInstrumentNameSet(), 0, 5));
    // The table numbers drum sets from 6: set 8 is entry 2 here, and OnDrumSetChange adds the 6
    // back.
    if (CComboBox* sets = combo(kDrumSets))
        sets->SetCurSel(std::clamp<int>(m_table.GetDrumNameSet() - 6, 0, 5));
    fillList();
    fillNames(kPrograms, false);
    fillNames(kDrumKits, true);
    updateAdd();
    // Has to follow fillList, which selects row 0 when nothing was selected before.
    if (m_initialSelection >= 0 && m_initialSelection < m_list.GetCount())
        m_list.SetCurSel(m_initialSelection);
    // Posted rather than called, so that the add runs after start-up; returning TRUE lets the
    // dialog set the initial focus, which would take it from the name editor.
    if (m_addOnOpen)
        PostMessage(WM_COMMAND, MAKEWPARAM(kAdd, BN_CLICKED), 0);
    return TRUE;
}

void CInstrumentTemplatesDialog::fillList()
{
    // Selection and scroll position are read before the reset, which loses them.
    const int selected = m_list.GetCurSel();
    const int top = m_list.GetTopIndex();
    m_list.ResetContent();
    for (int i = 0; i < m_table.GetCount(); ++i)
        m_list.SetItemData(m_list.AddString(""), DWORD_PTR(m_table.GetAt(i).colour));
    // If row 9 was selected and the reloaded table has only 6 templates, the selection falls back
    // to row 0.
    m_list.SetCurSel(selected >= 0 && selected < m_list.GetCount() ? selected : 0);
    m_list.SetTopIndex(std::max(top, 0));
    m_strip.Invalidate(FALSE);
}

void CInstrumentTemplatesDialog::fillNames(int comboId, bool drums)
{
    CComboBox* names = combo(comboId);
    if (!names)
        return;
    names->ResetContent();
    // The entry index is the program number that beginEdit selects and EndEdit stores, so the
    // names must stay in the order 0 to 127.
    for (int i = 0; i < 128; ++i)
        names->AddString(drums ? GetDrumName(i, m_table.GetDrumNameSet())
                               : GetInstrumentName(i, m_table.GetInstrumentNameSet()));
}

void CInstrumentTemplatesDialog::updateAdd()
{
    // The state depends on both the template count and the open cell, so this is called after a
    // change to either.
    if (CWnd* add = GetDlgItem(kAdd))
        add->EnableWindow(m_table.GetCount() < CInstrumentTemplateTable::kMaxTemplates &&
                          m_editColumn == kNone);
}

int CInstrumentTemplatesDialog::headerX(int column) const
{
    CRect header, list;
    if (CWnd* h = GetDlgItem(kHeaders[column]))
        h->GetWindowRect(&header);
    m_list.GetWindowRect(&list);
    // Both rectangles are in screen coordinates, so the difference is the column's offset from the
    // list's left edge. Drawing and editor placement share it and so stay aligned with the
    // headers.
    return header.left - list.left;
}

void CInstrumentTemplatesDialog::OnDrawItem(int id, LPDRAWITEMSTRUCT item)
{
    // An empty list box can ask for item -1 to show the focus; the cast to int makes that case
    // visible.
    if (id != kList || !item || int(item->itemID) < 0 || int(item->itemID) >= m_table.GetCount())
        return;
    CDC& dc = *CDC::FromHandle(item->hDC);
    const int row = int(item->itemID);
    const CRect rect(item->rcItem);
    const bool selected = item->itemState & ODS_SELECTED;
    dc.FillSolidRect(&rect, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const CInstrumentTemplate& record = m_table.GetAt(row);
    // Percussion rows keep their ink even when selected; only other rows switch to the highlight
    // text colour.
    dc.SetTextColor(record.percussion ? kPercussionInk : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : 0);
    dc.SetBkMode(TRANSPARENT);
    CString transposition;
    transposition.Format("%d", std::clamp<int>(record.transposition, -kMaxTransposition, kMaxTransposition));
    const CString texts[4] = {m_table.GetName(row), m_table.GetAbbreviation(row),
                              record.percussion ? m_table.GetDrumKitName(row) : m_table.GetProgramName(row),
                              record.percussion ? CString() : transposition};
    for (int column = 0; column < 4; ++column) {
        // A column ends where the next header begins; the last one has no successor and runs to
        // the row's edge.
        CRect cell(rect.left + headerX(column) + 2, rect.top,
                   column < 3 ? rect.left + headerX(column + 1) : rect.right, rect.bottom);
        dc.DrawText(texts[column], &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (item->itemState & ODS_FOCUS)
        dc.Draw3dRect(&rect, 0x808080, 0x808080);
}

void CInstrumentTemplatesDialog::PressInList(CPoint point)
{
    if (m_editColumn != kNone)
        EndEdit(true);
    const int row = m_list.GetCount() > 0 ? m_list.RowAt(point) : -1;
    if (row < 0)
        return;
    m_list.SetCurSel(row);
    // A press beyond all three column ends keeps this value. One at 100 dialog units is past 85
    // but short of 125, which gives the abbreviation.
    Column column = kTransposition;
    for (int c = 0; c < 3; ++c) {
        // Only the right edge matters: the rectangle carries the column end through MapDialogRect,
        // from dialog units to pixels.
        CRect end(0, 0, kColumnEnds[c], 0);
        MapDialogRect(&end);
        if (point.x < end.right) {
            column = Column(c);
            break;
        }
    }
    beginEdit(row, column);
}

int CInstrumentTemplatesDialog::editorId(int row, Column column) const
{
    if (column == kInstrument)
        return m_table.GetAt(row).percussion ? kDrumKits : kPrograms;
    return column == kTransposition ? kTranspositions : kEdit;
}

void CInstrumentTemplatesDialog::beginEdit(int row, Column column)
{
    if (row < 0 || row >= m_table.GetCount() || column == kNone)
        return;
    const CInstrumentTemplate& record = m_table.GetAt(row);
    // Percussion has no transposition: its cell is drawn empty and does not open.
    if (column == kTransposition && record.percussion)
        return;
    CWnd* editor = GetDlgItem(editorId(row, column));
    if (!editor)
        return;
    if (auto* edit = dynamic_cast<CEdit*>(editor)) {
        // One edit control serves both text columns, so its limit is set anew at each opening.
        edit->LimitText(column == kName ? kMaxName : kMaxAbbreviation);
        edit->SetWindowText(column == kName ? m_table.GetName(row) : m_table.GetAbbreviation(row));
        edit->SetSel(0, -1);
    } else if (auto* box = dynamic_cast<CComboBox*>(editor)) {
        // Values from a file never select past the lists.
        box->SetCurSel(column == kTransposition
                           ? kMaxTransposition -
                                 std::clamp<int>(record.transposition, -kMaxTransposition, kMaxTransposition)
                           : std::clamp<int>(record.program, 0, 127));
    }
    // Over the cell, two pixels taller at both ends and two to the left.
    CRect list;
    m_list.GetWindowRect(&list);
    ScreenToClient(&list);
    const CRect rowRect = m_list.RowRect(row);
    const int right = column < kTransposition ? headerX(column + 1) : rowRect.right;
    CRect cell(list.left + headerX(column) - 2, list.top + rowRect.top - 2, list.left + right,
               list.top + rowRect.bottom + 2);
    CRect current;
    editor->GetWindowRect(&current);
    // A combo box keeps its own height; only the text edit is fitted to the row.
    if (dynamic_cast<CComboBox*>(editor))
        cell.bottom = cell.top + current.Height();
    editor->MoveWindow(&cell);
    editor->ShowWindow(SW_SHOW);
    editor->SetFocus();
    m_editColumn = column;
    m_editRow = row;
    // Disabled until EndEdit, so the user cannot select or scroll rows under the open editor.
    m_list.EnableWindow(FALSE);
    updateAdd();
}

void CInstrumentTemplatesDialog::EndEdit(bool store)
{
    if (m_editColumn == kNone)
        return;
    const int row = m_editRow;
    CInstrumentTemplate& record = m_table.GetAt(row);
    // Looked up while m_editColumn still names the cell, since the control depends on the column
    // and, for instruments, on the record's percussion flag.
    CWnd* editor = GetDlgItem(editorId(row, Column(m_editColumn)));
    if (store && editor) {
        CString text;
        editor->GetWindowText(text);
        const auto* box = dynamic_cast<const CComboBox*>(editor);
        const int choice = box ? box->GetCurSel() : -1;
        if (m_editColumn == kName)
            m_table.SetName(row, text.Left(kMaxName));
        else if (m_editColumn == kAbbreviation)
            m_table.SetAbbreviation(row, text.Left(kMaxAbbreviation));
        // A combo box left without a choice keeps the value.
        else if (m_editColumn == kInstrument && choice >= 0)
            record.program = std::uint16_t(choice);
        else if (m_editColumn == kTransposition && choice >= 0)
            record.transposition = std::int16_t(kMaxTransposition - choice);
    }
    if (editor)
        editor->ShowWindow(SW_HIDE);
    // Cleared before updateAdd below, which enables the button only when no cell is open.
    m_editColumn = kNone;
    m_editRow = -1;
    // The row is made again so that it is drawn with its new texts.
    const int top = m_list.GetTopIndex();
    const int selected = m_list.GetCurSel();
    // Deleting the row discards its item data. The colour is carried over from there and not from
    // the table, which does not yet hold a newly picked one.
    const DWORD_PTR colour = m_list.GetItemData(row);
    m_list.DeleteString(UINT(row));
    m_list.InsertString(row, "");
    m_list.SetItemData(row, colour);
    m_list.SetTopIndex(top);
    m_list.SetCurSel(selected);
    m_list.EnableWindow(TRUE);
    updateAdd();
    m_strip.Invalidate(FALSE);
}

void CInstrumentTemplatesDialog::PickColor(int row)
{
    if (row < 0 || row >= m_list.GetCount())
        return;
    CVLColorDlg dialog(COLORREF(m_list.GetItemData(row)) & 0xFFFFFF, 0, this);
    if (dialog.DoModal() != IDOK)
        return;
    // The table's record is left unchanged until OnOK copies the colour, so Cancel leaves it as it
    // was.
    m_list.SetItemData(row, DWORD_PTR(dialog.GetColor() & 0xFFFFFF));
    m_strip.Invalidate(FALSE);
}

void CInstrumentTemplatesDialog::OnOK()
{
    // While a cell is open, OK only stores it and the dialog stays; the next OK closes it.
    if (m_editColumn != kNone) {
        EndEdit(true);
        return;
    }
    // The colours go into the table before SaveUserFile, so that a file kept as default includes
    // them.
    for (int i = 0; i < m_table.GetCount() && i < m_list.GetCount(); ++i)
        m_table.GetAt(i).colour = std::uint32_t(m_list.GetItemData(i));
    const int selected = m_list.GetCurSel();
    m_hasSelection = selected >= 0 && selected < m_table.GetCount();
    if (m_hasSelection)
        m_selectedName = m_table.GetName(selected);
    if (IsDlgButtonChecked(kKeepAsDefault) == BST_CHECKED)
        m_table.SaveUserFile();
    CDialog::OnOK();
}

void CInstrumentTemplatesDialog::OnCancel()
{
    // The first Cancel drops only the open cell's value; cells stored earlier keep theirs in
    // m_table.
    if (m_editColumn != kNone) {
        EndEdit(false);
        return;
    }
    CDialog::OnCancel();
}

void CInstrumentTemplatesDialog::OnAdd()
{
    const int added = m_table.AddNew();
    // A negative index means that no template was added, so the list must not grow either.
    if (added < 0)
        return;
    // The abbreviation starts as the first three characters of the name: "Violin" would give
    // "Vio".
    m_table.SetAbbreviation(added, m_table.GetName(added).Left(3));
    m_table.GetAt(added).percussion = 0;
    m_table.GetAt(added).colour = 0;
    // The empty row is appended, which matches the table only because the new record is its last.
    m_list.SetItemData(m_list.AddString(""), 0);
    m_list.SetCurSel(added);
    updateAdd();
    m_strip.Invalidate(FALSE);
    beginEdit(added, kName);
}

void CInstrumentTemplatesDialog::OnDefault()
{
    // Closes the cell while its row still belongs to the present table; does nothing when none is
    // open.
    EndEdit(true);
    // Without a user file that loads, the program's templates are taken and also written as the
    // user file.
    if (!m_table.LoadUserFile()) {
        m_table.LoadProgramFile();
        m_table.SaveUserFile();
    }
    fillList();
    updateAdd();
}

void CInstrumentTemplatesDialog::OnResetDefault()
{
    EndEdit(true);
    m_table.LoadProgramFile();
    // The user file is overwritten at once, so a later Cancel does not bring the earlier one back.
    m_table.SaveUserFile();
    fillList();
    updateAdd();
}

void CInstrumentTemplatesDialog::OnInstrumentSettings()
{
    if (CMidiChannelRouter* router = GetMidiChannelRouter())
        router->EditInstrumentSettings(this);
    // Custom names may have changed.
    fillNames(kPrograms, false);
    // Repainting is enough: the rows hold no text of their own, and OnDrawItem fetches the names
    // again.
    m_list.Invalidate(FALSE);
}

void CInstrumentTemplatesDialog::OnInstrumentSetChange()
{
    // Has to come before fillNames empties the combo box, or an open program choice would be lost.
    EndEdit(true);
    if (const CComboBox* sets = combo(kInstrumentSets))
        m_table.SetInstrumentNameSet(sets->GetCurSel());
    fillList();
    fillNames(kPrograms, false);
}

void CInstrumentTemplatesDialog::OnDrumSetChange()
{
    EndEdit(true);
    if (const CComboBox* sets = combo(kDrumSets))
        m_table.SetDrumNameSet(sets->GetCurSel() + 6);
    // Drum kit names show both in the percussion rows and in the cell editor, so both are
    // refreshed.
    fillList();
    fillNames(kDrumKits, true);
}
