/*
 * Edits the diagram side of the editor's chord: its size, its position and the string markers. A
 * command that edits takes a copy of the chord data, alters the copy, stores it with SetChord and
 * reports it through changed(). The chord is shared with the sheet, so showLists reads it afresh
 * when the page becomes active. List entries and the tables from Sizes() and Positions() must keep
 * one order, because list indexes are used directly as table indexes.
 */
#include "dialogs/chords/GuchFretsDlg.h"

#include "dialogs/chords/GuchClipboard.h"
#include "elements/GuitarChordChunk.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/ControlMessages.h"
#include "platform/dlg/ToolTipCtrl.h"

#include <algorithm>

namespace {
// In button order: entry i belongs to the control IDC_TOOL_STRING + i.
const char* const kTips[] = {"String Marker", "Mute String Marker", "Barre Marker", "Clear all", "Copy",
                             "Paste"};
}

const std::array<std::uint8_t, 16>& CGuchFretsDlg::Sizes()
{
    // Two numbers per byte: the high four bits are the first number shown, the low four bits are
    // one more than the second. 0x64 is listed as 6 by 3 and 0x87 as 8 by 6.
    static const std::array<std::uint8_t, 16> sizes = {0x64, 0x65, 0x66, 0x67, 0x45, 0x46, 0x47, 0x55,
                                                       0x56, 0x57, 0x75, 0x76, 0x77, 0x85, 0x86, 0x87};
    return sizes;
}

const std::array<std::uint8_t, 11>& CGuchFretsDlg::Positions()
{
    static const std::array<std::uint8_t, 11> positions = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12};
    return positions;
}

CGuchFretsDlg::CGuchFretsDlg() : CGuchTabDlg(IDD) {}

BOOL CGuchFretsDlg::OnInitDialog()
{
    CGuchTabDlg::OnInitDialog();
    for (int i = 0; i < 6; ++i) {
        CMappedBitmapButton& b = m_buttons[static_cast<size_t>(i)];
        if (b.SubclassDlgItem(static_cast<UINT>(IDC_TOOL_STRING + i), this))
            b.LoadBitmaps(kFirstPicture + static_cast<UINT>(i), 0, 0,
                          kFirstPicture + 10 + static_cast<UINT>(i));
    }
    if (m_tips.Create(this)) {
        for (int i = 0; i < 6; ++i)
            m_tips.AddTool(&m_buttons[static_cast<size_t>(i)], kTips[i]);
        m_tips.Activate(TRUE);
    }
    showTool();
    // Filled only while empty, so entries that are already there are not doubled.
    if (CComboBox* sizes = dynamic_cast<CComboBox*>(GetDlgItem(IDC_SIZE)); sizes && sizes->GetCount() == 0)
        for (std::uint8_t s : Sizes())
            sizes->AddString(CString(std::to_string(s >> 4) + " \xC3\x97 " + std::to_string((s & 0x0F) - 1)));
    if (CComboBox* positions = dynamic_cast<CComboBox*>(GetDlgItem(IDC_POSITION));
        positions && positions->GetCount() == 0)
        for (std::uint8_t p : Positions())
            positions->AddString(p == 1 ? CString("Open") : CString(std::to_string(p) + " Fr"));
    showLists();
    return TRUE;
}

BOOL CGuchFretsDlg::OnSetActive()
{
    CGuchTabDlg::OnSetActive();
    showLists();
    return TRUE;
}

void CGuchFretsDlg::showLists()
{
    const CGuitarChunkData& c = chord().GetChord();
    const auto& sizes = Sizes();
    const auto size = std::find(sizes.begin(), sizes.end(), c.diagramSize);
    if (CComboBox* box = dynamic_cast<CComboBox*>(GetDlgItem(IDC_SIZE)))
        box->SetCurSel(size == sizes.end() ? -1 : static_cast<int>(size - sizes.begin()));
    // A first fret of 0 counts as 1 and selects "Open". A value outside the table, such as 11,
    // leaves the list without a selection.
    const int first = c.GetFirstFret();
    const auto& positions = Positions();
    const auto position = std::find(positions.begin(), positions.end(), std::max(first, 1));
    if (CComboBox* box = dynamic_cast<CComboBox*>(GetDlgItem(IDC_POSITION)))
        box->SetCurSel(position == positions.end() ? -1 : static_cast<int>(position - positions.begin()));
    CString name;
    chord().FormatName(name);
    SetDlgItemText(IDC_PREVIEW, name);
    GetDiagram().Invalidate(TRUE);
}

void CGuchFretsDlg::showTool()
{
    CGuchTabDlg::showTool();
    // Only the first three buttons stay pressed, and their index is compared with the tool's
    // value; the other three act once per click.
    for (int i = 0; i < 3; ++i)
        if (m_buttons[static_cast<size_t>(i)].GetSafeHwnd())
            m_buttons[static_cast<size_t>(i)].SetLatched(GetTool() == i);
}

BOOL CGuchFretsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CGuitarChordChunk& c = chord();
    CGuitarChunkData data = c.GetChord();
    if (code == CBN_SELCHANGE && (id == IDC_SIZE || id == IDC_POSITION)) {
        const auto* box = dynamic_cast<CComboBox*>(GetDlgItem(id));
        const int index = box ? box->GetCurSel() : -1;
        // The top bit of the position byte is kept apart from the fret number and must survive the
        // choice: with 0x83 stored, index 4 ("5 Fr") gives 0x80 | 5 = 0x85.
        if (id == IDC_SIZE && index >= 0 && index < static_cast<int>(Sizes().size()))
            data.diagramSize = Sizes()[static_cast<size_t>(index)];
        else if (id == IDC_POSITION && index >= 0 && index < static_cast<int>(Positions().size()))
            data.position =
                static_cast<std::uint8_t>((data.position & 0x80) | Positions()[static_cast<size_t>(index)]);
        else
            return TRUE;
        c.SetChord(data);
        changed();
        return TRUE;
    }
    if (code != BN_CLICKED || id < IDC_TOOL_STRING || id > IDC_PASTE)
        return CGuchTabDlg::OnCommand(wParam, lParam);
    switch (id) {
    case IDC_TOOL_STRING:
    case IDC_TOOL_MUTE:
    case IDC_TOOL_BARRE:
        // The tool values follow the button ids, so the difference is the tool. The chord itself
        // is untouched, hence no changed().
        SetTool(static_cast<Tool>(id - IDC_TOOL_STRING));
        showTool();
        return TRUE;
    case IDC_CLEAR:
        data.strings.fill(0);
        c.SetChord(data);
        break;
    case IDC_COPY:
        CGuchClipboard::Instance().CopyDiagram(data);
        if (CWnd* paste = GetDlgItem(IDC_PASTE))
            paste->EnableWindow(TRUE);
        return TRUE;
    case IDC_PASTE:
        // PasteDiagram gets the current chord's data to write into, so what it leaves alone keeps
        // its value.
        CGuchClipboard::Instance().PasteDiagram(data);
        c.SetChord(data);
        break;
    default:
        return TRUE;
    }
    // Clear and Paste come this far. A paste can bring another size or position, so the lists are
    // set again before the change is reported.
    showLists();
    changed();
    return TRUE;
}
