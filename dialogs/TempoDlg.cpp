/*
 * Runs the tempo dialog on m_beat, m_dots and m_tempo, which EditDefaultTempo loads from the score
 * and writes back after OK. The edit field is the hub: a slider move only writes its text, and the
 * resulting EN_CHANGE makes OnTempoChange update the tempo, slider and mark. A new base note
 * converts the tempo through ConvertTempo and writes the edit as well. The handlers for the edit
 * and the base note wait for m_ready, which OnInitDialog sets once the controls are prepared.
 */
#include "dialogs/TempoDlg.h"

#include "score/Score.h"

#include "platform/dlg/ComboBox.h"
#include "platform/dlg/SliderCtrl.h"
#include "platform/dlg/SpinButtonCtrl.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int IDC_SLIDER = 1001;
constexpr int IDC_TEMPO_VALUE = 1002;
constexpr int IDC_TEMPO_SPIN = 1003;
constexpr int IDC_BASE_NOTE = 1004;
constexpr int IDC_SYMBOL_PLACE = 1005;
constexpr int IDC_SYMBOL = 1006;

// Item data of the base notes in the template's order: dots x 256 + note value code.
constexpr DWORD_PTR kBaseNoteData[] = {5, 4, 256 + 4, 3};
// Index in kBaseNoteData of the undotted quarter, selected when no item matches the preset values.
constexpr int kQuarterItem = 1;
// The slider moves in steps of 10 beats per minute.
constexpr int kSliderMin = 3;
// Positions 3 to 20 stand for 30 to 200, so these limits must change together with kMinTempo and
// kMaxTempo.
constexpr int kTempoDlgSliderMax = 20;

// Takes a long long so that a large quotient is clamped before it is narrowed to int.
int clampTempo(long long tempo)
{
    return static_cast<int>(std::clamp<long long>(tempo, CTempoDlg::kMinTempo, CTempoDlg::kMaxTempo));
}

} // namespace

BEGIN_MESSAGE_MAP(CTempoDlg, CDialog)
ON_CONTROL(EN_CHANGE, IDC_TEMPO_VALUE, OnTempoChange)
ON_CONTROL(CBN_SELCHANGE, IDC_BASE_NOTE, OnBaseNoteChange)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

CTempoDlg::CTempoDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

bool CTempoDlg::EditDefaultTempo(CScore& score, CUndoTransaction& transaction, CWnd* owner)
{
    std::uint16_t beat = 0, bpm = 0;
    std::uint8_t dots = 0;
    score.GetDefaultTempo(beat, dots, bpm);
    CTempoDlg dialog(owner);
    dialog.m_beat = beat;
    dialog.m_dots = dots;
    dialog.m_tempo = bpm;
    if (dialog.DoModal() != IDOK)
        return false;
    // OnOK has clamped the tempo to 30 to 200, so its narrowing to 16 bits loses nothing.
    score.ChangeDefaultTempo(transaction, static_cast<std::uint16_t>(dialog.m_beat),
                             static_cast<std::uint8_t>(dialog.m_dots), static_cast<std::uint16_t>(dialog.m_tempo));
    return true;
}

int CTempoDlg::NoteValueLength(int code, int dots)
{
    // Each higher code halves the length: code 3 gives 32768, code 4 16384 and code 5 8192. Codes
    // outside 1 to 18 count as a quarter.
    std::int64_t base = 16384;
    if (code >= 1 && code <= 3)
        base = std::int64_t{16384} << (4 - code);
    else if (code >= 5 && code <= 18)
        base = 16384 >> (code - 4);
    std::int64_t length = base;
    // Each dot adds half of the previous addition, so a dotted quarter is 16384 + 8192 = 24576.
    for (int d = 1; d <= dots && d < 31; ++d)
        length += base >> d;
    return static_cast<int>(length);
}

int CTempoDlg::ConvertTempo(int tempo, int fromBeat, int fromDots, int toBeat, int toDots)
{
    // For example, 100 quarters in dotted quarters: 100 x 16384 = 1638400, plus half of 24576,
    // divided by 24576, gives 67. The clamp can change the speed: 120 quarters would be 240
    // eighths but become 200.
    const std::int64_t from = NoteValueLength(fromBeat, fromDots);
    const std::int64_t to = NoteValueLength(toBeat, toDots);
    if (to <= 0)
        return clampTempo(tempo);
    // Rounded to the nearest, halves away from zero.
    const std::int64_t product = std::int64_t{tempo} * from;
    const std::int64_t quotient = product >= 0 ? (product + to / 2) / to : (product - to / 2) / to;
    return clampTempo(quotient);
}

int CTempoDlg::TempoFromText(const CString& text)
{
    // "12a" stops at the letter with 12 and is raised to 30; "9999" is held at 201 and comes out
    // as 200.
    long long value = 0;
    for (const char c : text.str()) {
        if (c < '0' || c > '9')
            break;
        // Past the upper bound the exact number no longer matters.
        value = std::min<long long>(value * 10 + (c - '0'), kMaxTempo + 1);
    }
    return clampTempo(value);
}

BOOL CTempoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_BASE_NOTE));
    // The data are attached by position, so this is done only when the list has exactly as many
    // items as the table.
    if (combo && combo->GetCount() == static_cast<int>(std::size(kBaseNoteData)))
        for (int i = 0; i < combo->GetCount(); ++i)
            combo->SetItemData(i, kBaseNoteData[i]);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_TEMPO_SPIN)))
        spin->SetRange32(kMinTempo, kMaxTempo);
    if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLIDER)))
        slider->SetRange(kSliderMin, kTempoDlgSliderMax, TRUE);

    if (CWnd* place = GetDlgItem(IDC_SYMBOL_PLACE)) {
        // GetWindowRect gives screen coordinates, while a child window is created in its parent's
        // client coordinates.
        CRect rect;
        place->GetWindowRect(&rect);
        ScreenToClient(&rect);
        place->ShowWindow(SW_HIDE);
        m_symbol.Create(rect, this, IDC_SYMBOL);
    }

    // From here on, a text written into the edit runs OnTempoChange.
    m_ready = GetDlgItem(IDC_TEMPO_VALUE) && combo;
    if (combo) {
        // Packed as in kBaseNoteData: one dot and beat 4 give 260.
        const DWORD_PTR wanted = static_cast<DWORD_PTR>(m_dots) * 256 + static_cast<DWORD_PTR>(m_beat);
        int item = kQuarterItem;
        for (int i = 0; i < combo->GetCount(); ++i)
            if (combo->GetItemData(i) == wanted)
                item = i;
        combo->SetCurSel(item);
    }
    BOOL isNumber = FALSE;
    const int number = static_cast<int>(GetDlgItemInt(IDC_TEMPO_VALUE, &isNumber));
    if (!isNumber || number != m_tempo)
        SetDlgItemInt(IDC_TEMPO_VALUE, static_cast<UINT>(m_tempo));
    // Set directly, since the edit may already have held the right number and sent no change.
    m_symbol.SetTempo(m_beat, m_dots, m_tempo);
    return TRUE;
}

bool CTempoDlg::selectedBeat(int& beat, int& dots) const
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_BASE_NOTE));
    const int item = combo ? combo->GetCurSel() : CB_ERR;
    if (item == CB_ERR)
        return false;
    const DWORD_PTR data = combo->GetItemData(item);
    // Unpacks the item data: 260 gives beat 4 and one dot.
    beat = static_cast<int>(data & 15);
    dots = static_cast<int>(data / 256);
    return true;
}

void CTempoDlg::OnTempoChange()
{
    if (!m_ready)
        return;
    CString text;
    GetDlgItemText(IDC_TEMPO_VALUE, text);
    m_tempo = TempoFromText(text);
    auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLIDER));
    // Rounds to the nearest slider step: 124 gives 12, 125 gives 13. SetPos sends no scroll
    // message, so a typed 124 is not overwritten with 120.
    if (slider && (m_tempo + 5) / 10 != slider->GetPos())
        slider->SetPos((m_tempo + 5) / 10);
    m_symbol.SetTempo(m_beat, m_dots, m_tempo);
}

void CTempoDlg::OnHScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLIDER));
    if (!slider || reinterpret_cast<CWnd*>(pScrollBar) != slider)
        return;
    SetDlgItemInt(IDC_TEMPO_VALUE, static_cast<UINT>(slider->GetPos() * 10));
}

void CTempoDlg::OnBaseNoteChange()
{
    if (!m_ready)
        return;
    int beat = m_beat, dots = m_dots;
    if (!selectedBeat(beat, dots))
        return;
    // Needs the old beat unit, so it runs before m_beat and m_dots are replaced.
    const int tempo = ConvertTempo(m_tempo, m_beat, m_dots, beat, dots);
    m_beat = beat;
    m_dots = dots;
    m_tempo = tempo;
    // The members are already new here, so the OnTempoChange this triggers reads back the same
    // tempo and draws the right mark.
    SetDlgItemInt(IDC_TEMPO_VALUE, static_cast<UINT>(tempo));
    m_symbol.SetTempo(m_beat, m_dots, m_tempo);
}

void CTempoDlg::OnOK()
{
    if (!m_ready)
        return;
    // With nothing selected, the beat and dots stay as they were.
    selectedBeat(m_beat, m_dots);
    CString text;
    GetDlgItemText(IDC_TEMPO_VALUE, text);
    m_tempo = TempoFromText(text);
    CDialog::OnOK();
}
