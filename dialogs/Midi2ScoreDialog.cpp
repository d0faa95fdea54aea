/*
 * Turns m_options into control states, keeps the controls consistent while the user chooses, and
 * reads them back into m_options on OK. The start and end grids depend on each other: a change to
 * either runs settleGrids, which may move both or switch to "None". applyNone sets both grids and
 * the enabled controls, and ends in applyMode, which decides the fitting buttons and the end
 * grid's label. The song is asked just whether its tracks are split.
 */
#include "dialogs/Midi2ScoreDialog.h"

#include "midi/Midi.h"
#include "platform/dlg/ComboBox.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>

namespace {

constexpr int IDC_END_LABEL = 1088, IDC_START_LABEL = 1089;
constexpr UINT IDS_NOTE_OFF = 24617, IDS_NOTE_DURATION = 24618;
constexpr int kFinestItem = 0;    // "1/128", also what "&None" quantizes to
constexpr int kSixteenthItem = 6; // "1/16"
constexpr int kQuantizeControls[] = {1059, 1060, 1061, 1062, 1063, 1136, 1137, IDC_END_LABEL, IDC_START_LABEL};

// Items are list positions, so both grid lists must keep the same order.
bool isTriplet(int item)
{
    return item == 5 || item == 7 || item == 9;
}

} // namespace

BEGIN_MESSAGE_MAP(CMidi2ScoreDialog, CDialog)
ON_BN_CLICKED(CMidi2ScoreDialog::kNone, OnNoneClicked)
ON_BN_CLICKED(CMidi2ScoreDialog::kNoteOff, OnModeClicked)
ON_BN_CLICKED(CMidi2ScoreDialog::kNoteDuration, OnModeClicked)
ON_CONTROL(CBN_SELCHANGE, CMidi2ScoreDialog::kStartGrid, OnStartGridChange)
ON_CONTROL(CBN_SELCHANGE, CMidi2ScoreDialog::kEndGrid, OnEndGridChange)
END_MESSAGE_MAP()

CMidi2ScoreDialog::CMidi2ScoreDialog(CMidi* song, CWnd* pParent) : CDialog(IDD, pParent), m_song(song)
{
    m_options.onOff = true;
}

// CB_ERR means a missing control as well as no selection.
int CMidi2ScoreDialog::selection(int id) const
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
    return combo ? combo->GetCurSel() : CB_ERR;
}

void CMidi2ScoreDialog::select(int id, int item)
{
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(id)))
        combo->SetCurSel(item);
}

BOOL CMidi2ScoreDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckRadioButton(kNoteOff, kNoteDuration, m_options.onOff ? kNoteOff : kNoteDuration);
    // A mode outside 0 to 2 goes to the nearest of them. The button ids must follow one another,
    // as mode 1 checks kShorten + 1.
    CheckRadioButton(kShorten, kJustify, kShorten + std::clamp(m_options.mode, 0, 2));
    select(kStartGrid, m_options.startGridItem);
    select(kEndGrid, m_options.endGridItem);
    select(kMaxVoices, m_options.maxVoiceIndex);
    select(kMeasuresPerSystem, m_options.measuresPerSystem);
    CheckDlgButton(1043, BST_CHECKED); // divide by beats
    CheckDlgButton(1044, BST_CHECKED); // smooth voices
    // Tracks split once stay as they are.
    const bool split = m_song && m_song->AreTracksSplit();
    CheckDlgButton(kByChannel, m_options.byChannel && !split ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* byChannel = GetDlgItem(kByChannel))
        byChannel->EnableWindow(!split);
    if (CWnd* tuplets = GetDlgItem(kTuplets))
        tuplets->EnableWindow(FALSE);
    CheckDlgButton(kTuplets, isTriplet(m_options.startGridItem) ? BST_CHECKED : BST_UNCHECKED);
    applyMode();
    return TRUE;
}

void CMidi2ScoreDialog::applyMode()
{
    const bool durations = GetCheckedRadioButton(kNoteOff, kNoteDuration) == kNoteDuration;
    const bool none = IsDlgButtonChecked(kNone) == BST_CHECKED;
    for (int id = kShorten; id <= kJustify; ++id)
        if (CWnd* radio = GetDlgItem(id))
            radio->EnableWindow(durations && !none);
    CString label;
    label.LoadString(durations ? IDS_NOTE_DURATION : IDS_NOTE_OFF);
    SetDlgItemText(IDC_END_LABEL, label);
}

// Both grids are set in either direction: clearing "None" gives 1/16 and doesn't bring back the
// earlier grids.
void CMidi2ScoreDialog::applyNone(bool none)
{
    for (const int id : kQuantizeControls)
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(!none);
    const int item = none ? kFinestItem : kSixteenthItem;
    select(kStartGrid, item);
    select(kEndGrid, item);
    CheckDlgButton(kTuplets, isTriplet(item) ? BST_CHECKED : BST_UNCHECKED);
    // Last, since the fitting buttons depend on the mode as well as on "None".
    applyMode();
}

void CMidi2ScoreDialog::OnNoneClicked()
{
    applyNone(IsDlgButtonChecked(kNone) == BST_CHECKED);
}

void CMidi2ScoreDialog::OnModeClicked()
{
    applyMode();
}

// Settled means both grids triplet or both plain, with the end item not above the start item.
// Start 9 chosen against end 6 moves the end to 7. Start 7 against end 2 takes longer: the end
// goes to 3, still plain, then the start to 6, and 6 with 3 agree.
void CMidi2ScoreDialog::settleGrids(bool startChosen)
{
    // Each step moves one grid towards the other; a few rounds always agree.
    for (int round = 0; round < 4; ++round, startChosen = !startChosen) {
        const int start = selection(kStartGrid);
        const int end = selection(kEndGrid);
        if (start == CB_ERR || end == CB_ERR)
            return;
        // The finest item in either list means "None", and both grids go there.
        if (start == kFinestItem || end == kFinestItem) {
            CheckDlgButton(kNone, BST_CHECKED);
            applyNone(true);
            return;
        }
        CheckDlgButton(kTuplets, isTriplet(startChosen ? start : end) ? BST_CHECKED : BST_UNCHECKED);
        if (startChosen) {
            int next = end;
            if (isTriplet(start) && !isTriplet(end))
                next = std::min(start, end + 1);
            else if (!isTriplet(start) && isTriplet(end))
                next = std::min(start, end - 1);
            else if (start < end)
                next = start;
            if (next == end)
                return;
            // SetCurSel raises no CBN_SELCHANGE, so the other grid's handler does not run; the
            // next round does its check with the roles swapped.
            select(kEndGrid, next);
        } else {
            int next = start;
            if (isTriplet(start) && !isTriplet(end))
                next = std::max(start - 1, end);
            else if (!isTriplet(start) && isTriplet(end))
                next = std::max(start + 1, end);
            else if (end > start)
                next = end;
            if (next == start)
                return;
            select(kStartGrid, next);
        }
    }
}

void CMidi2ScoreDialog::OnStartGridChange()
{
    settleGrids(true);
}

void CMidi2ScoreDialog::OnEndGridChange()
{
    settleGrids(false);
}

void CMidi2ScoreDialog::OnOK()
{
    m_options.onOff = GetCheckedRadioButton(kNoteOff, kNoteDuration) != kNoteDuration;
    // CB_ERR is -1, so a list without a selection gives item 0.
    m_options.startGridItem = std::max(selection(kStartGrid), 0);
    m_options.endGridItem = std::max(selection(kEndGrid), 0);
    const int fitting = GetCheckedRadioButton(kShorten, kJustify);
    // GetCheckedRadioButton gives 0 when no button is checked; mode 2 is then taken.
    m_options.mode = fitting ? fitting - kShorten : 2;
    m_options.interpretTuplets = IsDlgButtonChecked(kTuplets) == BST_CHECKED;
    // Split tracks give false, as OnInitDialog left the box unchecked and disabled.
    m_options.byChannel = IsDlgButtonChecked(kByChannel) == BST_CHECKED;
    m_options.maxVoiceIndex = std::max(selection(kMaxVoices), 0);
    m_options.measuresPerSystem = std::max(selection(kMeasuresPerSystem), 0);
    CDialog::OnOK();
}
