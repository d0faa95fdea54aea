/*
 * Runs a dialog that lists the staves of all the score's parts in one table and edits those of the
 * part at the cursor. ReloadFromCursor copies that part into working rows and shown flags, cell
 * and check box edits change these copies, and Apply writes them to the score in one undo step and
 * then reloads. Working row s is table row m_firstRow + s, and m_rowFlags has one entry per table
 * row. m_openEditor tells whether a cell editor is open, which changes what OK and Cancel do.
 * ApplyToPart writes the same choices to a part given by its caller.
 */
#include "dialogs/layout/SystemDlg.h"

#include "app/CheckedMessageBox.h"
#include "app/Velmora4App.h"
#include "dialogs/templates/InstrumentTemplatesDialog.h"
#include "elements/UndoTransaction.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/InstrumentNames.h"
#include "midi/MidiInstrument.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/Edit.h"
#include "platform/dlg/MessageBox.h"
#include "platform/wnd/SystemMetrics.h"
#include "platform/wnd/WindowMessageMap.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineWidthMemo.h"
#include "score/records/InstrumentTemplateTable.h"
#include "view/ScoreCursor.h"

#include <algorithm>

namespace {

// The undo steps' names: "System manager changes", "Change score voices".
constexpr UINT IDS_SYSTEM_MANAGER_CHANGES = 44113;
constexpr UINT IDS_CHANGE_SCORE_VOICES = 44091;
enum : UINT { IDS_ADD_NEW_PART = 24846, IDS_DATA_LOSS = 24843, IDS_OK_NEW = 24844, IDS_OK = 24845 };
// The closing 0 is left out when the stops go to the list box, while GetListCellRect gets the
// whole array.
constexpr int kSystemTableStops[] = {12, 66, 91, 149, 208, 266, 325, 0};
// The name editor reaches over the abbreviation column (dialog units).
constexpr int kAbbreviationWidth = 25;
// What "Apply to New" resets in the new part: system spacing, spaces above and below, line spacing.
constexpr std::int32_t kNewSystemSpacing = 914, kNewSpaceAround = 2743, kNewLineSpacing = 457;
// Indexed by the selection in the "Apply To" box, so the order must match the strings OnInitDialog
// adds: index 1, "System +", gives kLineToEnd, and index 3, "Super System", gives kNamesOnly.
constexpr ApplyScope kScopes[] = {ApplyScope::kLine, ApplyScope::kLineToEnd, ApplyScope::kPart,
                                  ApplyScope::kNamesOnly, ApplyScope::kPartDeleting};

// One shown measure in one system is enough. Systems that have no measure for the staff do not
// count.
bool shownSomewhere(const CSystemManager& grid, const CStaff& staff)
{
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        if (const CMeasure* m = grid.GetSystem(y)->GetMeasureAt(staff.GetIndex()); m && m->IsShown())
            return true;
    return false;
}

} // namespace

BEGIN_MESSAGE_MAP(CEMFSystemDlg, CEMFPrevNextDialog)
ON_WM_VSCROLL()
ON_CONTROL_RANGE(BN_CLICKED, CEMFSystemDlg::IDC_ROW_CHECK, CEMFSystemDlg::IDC_ROW_CHECK + 7, OnRowCheck)
ON_CONTROL_RANGE(BN_CLICKED, CEMFSystemDlg::IDC_VOICE_CHECK, CEMFSystemDlg::IDC_VOICE_CHECK + 3, OnVoiceCheck)
ON_CONTROL(LBN_SELCHANGE, CEMFSystemDlg::IDC_TABLE, OnTableSelection)
ON_CONTROL(CBN_SELCHANGE, CEMFSystemDlg::IDC_APPLY_TO, OnModeChange)
ON_CONTROL(CBN_SELCHANGE, CEMFSystemDlg::IDC_CONTROLLING, OnModeChange)
ON_BN_CLICKED(CEMFSystemDlg::IDC_APPLY_VISIBILITY, OnApplyBox)
ON_BN_CLICKED(CEMFSystemDlg::IDC_APPLY_NAMES, OnApplyBox)
ON_BN_CLICKED(CEMFSystemDlg::IDC_APPLY_VOICES, OnApplyBox)
ON_BN_CLICKED(CEMFSystemDlg::IDC_APPLY, OnApplyButton)
ON_BN_CLICKED(CEMFSystemDlg::IDC_APPLY_TO_NEW, OnApplyToNew)
ON_BN_CLICKED(CEMFSystemDlg::IDC_TEMPLATES, OnOpenTemplates)
ON_CONTROL(CBN_SELCHANGE, CEMFSystemDlg::IDC_NAME_EDITOR, OnNameChoice)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CEMFSystemDlg::CEMFSystemDlg(CWnd* pParent) : CEMFPrevNextDialog(IDD, pParent)
{
    // The static flag works once: the next dialog constructed takes it and it is cleared, so later
    // dialogs open in their normal state.
    if (s_openInSuperMode)
        m_controlling = kSuper;
    s_openInSuperMode = false;
}

BOOL CEMFSystemDlg::OnInitDialog()
{
    CEMFPrevNextDialog::OnInitDialog();
    m_table.SubclassDlgItem(IDC_TABLE, this);
    int stops[std::size(kSystemTableStops) - 1];
    std::copy(std::begin(kSystemTableStops), std::end(kSystemTableStops) - 1, stops);
    m_table.SetTabStops(static_cast<int>(std::size(stops)), stops);
    m_table.SetStyleFlags(CScrollListBox::kItemColors | CScrollListBox::kNoDisabledSelection |
                          CScrollListBox::kEllipsis);
    m_table.SetBackgroundColorIndex(COLOR_BTNFACE);
    m_table.SetColumnGap(6);
    m_table.m_markColumn = 0;
    if (auto* applyTo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_APPLY_TO))) {
        for (const char* choice : {"System", "System +", "Score \\ Part", "Super System", "All"})
            applyTo->AddString(choice);
        applyTo->SetCurSel(m_applyTo);
    }
    if (auto* controlling = dynamic_cast<CComboBox*>(GetDlgItem(IDC_CONTROLLING))) {
        controlling->AddString("Active");
        controlling->AddString("Super");
        controlling->SetCurSel(m_controlling);
    }
    CScore* s = score();
    const int nameSet = s ? s->GetInstrumentTemplates().GetInstrumentNameSet() : 0;
    // Filled in program order, so a position in this list is the program number. The voice editor
    // relies on this when it selects an entry and when it reads the choice back.
    m_instrumentNames.clear();
    for (int program = 0; program < 128; ++program)
        m_instrumentNames.push_back(GetInstrumentName(program, nameSet));
    // The editors stay hidden until openEditor picks one for a cell.
    for (UINT editor : {IDC_NAME_EDITOR, IDC_ABBREVIATION_EDITOR, IDC_VOICE_EDITOR})
        GetDlgItem(static_cast<int>(editor))->ShowWindow(SW_HIDE);
    dynamic_cast<CComboBox*>(GetDlgItem(IDC_NAME_EDITOR))->LimitText(kNameLimit);
    dynamic_cast<CEdit*>(GetDlgItem(IDC_ABBREVIATION_EDITOR))->LimitText(kAbbreviationLimit);
    // Comes last because it fills the table, which must already be subclassed and have its tab
    // stops.
    ReloadFromCursor();
    return TRUE;
}

// Takes a fresh copy of the part at the cursor. Without a cursor or a part the rows are empty;
// without a line the rows exist but none counts as present in the line.
void CEMFSystemDlg::buildRows()
{
    CScoreCursor* cursor = GetCursor();
    CPart* part = cursor ? cursor->GetPart() : nullptr;
    m_partRows = part ? BuildPartRows(*part) : std::vector<CStaffRow>{};
    CScore* score = cursor ? cursor->GetScore() : nullptr;
    CLayoutPage* page = score ? score->GetPage(cursor->GetPageIndex()) : nullptr;
    const CLayoutLine* line = page ? page->GetLine(cursor->GetLineIndex()) : nullptr;
    m_working = CombineRows(m_partRows, line ? BuildLineRows(*line) : std::vector<CStaffRow>{});
    // The voice boxes start ticked for every row, whatever the score shows now. The present
    // visibility is kept apart in m_lineVoices and m_partVoices, which decide the instrument names
    // shown.
    m_voiceShown.assign(m_working.size(), {true, true, true, true});
    m_lineVoices = {};
    m_partVoices = {};
    if (line)
        line->GetVoiceVisibility(m_lineVoices);
    if (part)
        part->GetSystemManager().GetVoiceVisibility(m_partVoices);
    m_shownInLine.assign(m_working.size(), false);
    m_shownInPart.assign(m_working.size(), false);
    for (size_t i = 0; i < m_working.size(); ++i) {
        m_shownInLine[i] = m_working[i].inLine;
        // A staff in the current line is shown in the part by definition, so the systems are
        // searched only for the others. There are rows only when there is a part, so it can be
        // used here without a test.
        m_shownInPart[i] =
            m_working[i].inLine || shownSomewhere(part->GetSystemManager(), *m_working[i].staff);
    }
    // The rows now equal the score, so nothing is pending and no music is at risk.
    SetPending(false);
    m_dataLoss = false;
}

// Gives the text of a table row from the working rows, or an empty text for rows outside the
// current part. It starts with a tab because column 0 is the mark column and holds no text.
CString CEMFSystemDlg::GetRowText(int row)
{
    const int s = row - m_firstRow;
    if (s < 0 || s >= static_cast<int>(m_working.size()))
        return CString();
    const CStaffRow& r = m_working[static_cast<size_t>(s)];
    CString text = "\t" + r.name + "\t" + r.abbreviation;
    for (int v = 0; v < 4; ++v) {
        // The tab is added for a hidden voice too, otherwise the names of later voices would move
        // one column to the left.
        text += "\t";
        // A voice that plays its template's instrument shows the template's program.
        if (const CScore* sc = score(); sc && isVoiceVisible(r, v))
            text += GetInstrumentName(shownProgram(r, v), sc->GetInstrumentTemplates().GetInstrumentNameSet());
    }
    return text;
}

// Adds one entry to m_rowFlags with each table row, so both can be indexed by the same row number.
// Ticks are not set here; refreshState does that.
void CEMFSystemDlg::fillTable()
{
    m_table.ResetContent();
    m_rowFlags.clear();
    CScoreCursor* cursor = GetCursor();
    CScore* score = cursor ? cursor->GetScore() : nullptr;
    m_firstRow = 0;
    for (int p = 0; score && p < score->GetPartCount(); ++p) {
        const bool current = score->GetPart(p) == cursor->GetPart();
        if (current) {
            // Must be set before GetRowText is called, which subtracts it. If earlier parts have 3
            // and 2 regular staves, it is 5, and table row 6 is working row 1.
            m_firstRow = m_table.GetCount();
            for (int i = 0; i < static_cast<int>(m_working.size()); ++i) {
                m_table.AddString(GetRowText(m_firstRow + i));
                m_rowFlags.push_back(0);
            }
            continue;
        }
        for (const CStaffRow& other : BuildPartRows(*score->GetPart(p))) {
            const int index = m_table.AddString("\t" + other.name + "\t" + other.abbreviation);
            // Disabled rows are for orientation only; OnLButtonDown opens no editor on them.
            m_table.SetItemEnabled(index, FALSE);
            m_rowFlags.push_back(kRowOtherPart);
        }
    }
    m_table.SetTopIndex(m_firstRow);
}

// Starts from the flags of the controlling choice and then adjusts them to the scope. Under
// Active, the scopes for the part, for all and for the super system open the names. The super
// system scope takes the staff ticks away under both choices.
CEMFSystemDlg::Mode CEMFSystemDlg::mode() const
{
    Mode m = m_controlling == kSuper ? Mode{false, true, false, true} : Mode{true, false, true, true};
    if (m_controlling == kSuper && m_applyTo == kApplySuperSystem)
        m.stavesCheckable = false;
    if (m_controlling == kActive &&
        (m_applyTo == kApplyPart || m_applyTo == kApplyAll || m_applyTo == kApplySuperSystem)) {
        m.namesEditable = true;
        if (m_applyTo == kApplySuperSystem)
            m.stavesCheckable = false;
    }
    return m;
}

// Brings ticks, texts and controls into line with the current mode. Row flags are set first
// because the row and voice boxes are drawn from them, and the buttons come last because they
// depend on the apply boxes.
void CEMFSystemDlg::refreshState()
{
    const Mode m = mode();
    const std::vector<bool>& shown = m_controlling == kSuper ? m_shownInPart : m_shownInLine;
    for (size_t r = 0; r < m_rowFlags.size(); ++r) {
        std::uint8_t& flags = m_rowFlags[r];
        // kRowOtherPart survives, since only fillTable knows which rows belong to other parts.
        flags = static_cast<std::uint8_t>(flags & ~(kRowTicked | kRowFixed));
        const int s = static_cast<int>(r) - m_firstRow;
        const bool mine = !(flags & kRowOtherPart);
        // Rows of other parts count as ticked. The test order matters: for them s can lie outside
        // `shown`, so it is read only for the current part's rows.
        if (!mine || shown[static_cast<size_t>(s)])
            flags |= kRowTicked;
        if (mine && !m.stavesCheckable)
            flags |= kRowFixed;
    }
    // The voices a row names follow the controlling system.
    for (int i = 0; i < static_cast<int>(m_working.size()); ++i)
        m_table.SetItemText(m_firstRow + i, GetRowText(m_firstRow + i));
    m_table.SetColumnEnabled(0, m.namesEditable);
    m_table.SetColumnEnabled(1, m.namesEditable);
    const struct
    {
        UINT id;
        bool usable;
    } boxes[] = {{IDC_APPLY_VISIBILITY, m.visibilityUsable && m.stavesCheckable},
                 {IDC_APPLY_NAMES, m.namesEditable},
                 {IDC_APPLY_VOICES, m.voicesUsable}};
    for (const auto& box : boxes) {
        // A disabled box is also unticked, because applyBox looks only at the tick and would
        // otherwise still count it.
        GetDlgItem(static_cast<int>(box.id))->EnableWindow(box.usable);
        if (!box.usable)
            CheckDlgButton(static_cast<int>(box.id), BST_UNCHECKED);
    }
    updateRowChecks();
    updateVoiceChecks();
    updateButtons();
}

bool CEMFSystemDlg::isVoiceVisible(const CStaffRow& row, int voice) const
{
    // The flags are indexed by the staff's place in the grid, which counts ossias, and not by its
    // row in the table.
    const int s = row.staff ? row.staff->GetIndex() : -1;
    // The score's flags reach the first staves only; the staves beyond keep what they show.
    if (s >= CSystemManager::kVoiceTableStaves)
        return true;
    const CSystemManager::VoiceFlags& flags = m_controlling == kSuper ? m_partVoices : m_lineVoices;
    return s >= 0 && voice >= 0 && voice < 4 && flags[static_cast<size_t>(s)][static_cast<size_t>(voice)];
}

void CEMFSystemDlg::updateVoiceChecks()
{
    const int row = m_table.GetCurSel();
    const int s = row - m_firstRow;
    const bool mine = s >= 0 && s < static_cast<int>(m_working.size());
    // With no selection or a row of another part, `mine` is false and ends the test before the row
    // is used as an index. A voice can be ticked only for a ticked staff that the voice table
    // reaches.
    const bool usable =
        mine && mode().stavesCheckable && m_controlling == kActive && m_applyTo != kApplySuperSystem &&
        (m_rowFlags[static_cast<size_t>(row)] & kRowTicked) &&
        m_working[static_cast<size_t>(s)].staff->GetIndex() < CSystemManager::kVoiceTableStaves;
    for (int v = 0; v < 4; ++v) {
        const int id = static_cast<int>(IDC_VOICE_CHECK) + v;
        GetDlgItem(id)->EnableWindow(usable);
        const bool ticked = usable && m_voiceShown[static_cast<size_t>(s)][static_cast<size_t>(v)];
        CheckDlgButton(id, ticked ? BST_CHECKED : BST_UNCHECKED);
    }
}

// Turns the voice ticks of the rows into a table indexed by grid staff. Ossias and staves without
// a row keep all voices shown.
CSystemManager::VoiceFlags CEMFSystemDlg::voiceFlagsFor(const CPart& part) const
{
    CSystemManager::VoiceFlags flags;
    for (auto& voices : flags)
        voices.fill(true);
    const CSystemManager& grid = part.GetSystemManager();
    size_t i = 0;
    for (int s = 0; s < grid.GetStaffCount() && s < CSystemManager::kVoiceTableStaves; ++s) {
        const CStaff* staff = grid.GetStaff(s);
        if (!staff || staff->GetOssiaKind() != 0)
            continue;
        if (i < m_voiceShown.size())
            flags[static_cast<size_t>(s)] = m_voiceShown[i];
        // Counts regular staves only, so it stays in step with the rows: with an ossia at grid
        // staff 1, the staff at 2 takes row 1.
        ++i;
    }
    return flags;
}

// A fixed set of boxes is laid over the visible rows, box k serving row top + k. With row 4 at the
// top, box 2 stands for row 6. It must run again whenever the table scrolls or its flags change,
// and boxes without a visible row are hidden.
void CEMFSystemDlg::updateRowChecks()
{
    const int top = m_table.GetTopIndex();
    const int count = static_cast<int>(m_rowFlags.size());
    for (int k = 0; k < kRowChecks; ++k) {
        CWnd* box = GetDlgItem(static_cast<int>(IDC_ROW_CHECK) + k);
        const int row = top + k;
        CRect item;
        if (row >= count || m_table.GetItemRect(row, &item) == LB_ERR) {
            box->ShowWindow(SW_HIDE);
            continue;
        }
        // Beside its row, in the dialog's coordinates.
        m_table.ClientToScreen(&item);
        ScreenToClient(&item);
        CRect place;
        box->GetWindowRect(&place);
        ScreenToClient(&place);
        // Moves the box vertically only, to the middle of its row. For a row at 40 with height 16
        // and a box of height 10 now at 20, the offset is 40 + 3 - 20 = 23.
        place.OffsetRect(0, item.top + (item.Height() - place.Height()) / 2 - place.top);
        box->MoveWindow(&place, FALSE);
        const std::uint8_t flags = m_rowFlags[static_cast<size_t>(row)];
        CheckDlgButton(static_cast<int>(IDC_ROW_CHECK) + k,
                       (flags & kRowTicked) ? BST_CHECKED : BST_UNCHECKED);
        box->EnableWindow(!(flags & (kRowOtherPart | kRowFixed)));
        box->ShowWindow(SW_SHOW);
    }
}

bool CEMFSystemDlg::applyBox(UINT id) const
{
    return IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED;
}

// Copies the ticks into members, which stay readable after the dialog's window is gone;
// ApplyToPart uses them.
void CEMFSystemDlg::readApplyBoxes()
{
    m_applyVisibility = applyBox(IDC_APPLY_VISIBILITY);
    m_applyNames = applyBox(IDC_APPLY_NAMES);
    m_applyVoices = applyBox(IDC_APPLY_VOICES);
}

void CEMFSystemDlg::updateButtons()
{
    // OK stays usable during an edit because it then stores the edit instead of closing. The two
    // apply buttons wait until the editor is closed.
    if (m_openEditor) {
        GetDlgItem(IDOK)->EnableWindow(TRUE);
        GetDlgItem(IDC_APPLY)->EnableWindow(FALSE);
        GetDlgItem(IDC_APPLY_TO_NEW)->EnableWindow(FALSE);
        return;
    }
    const bool anything = IsPending() || applyBox(IDC_APPLY_VISIBILITY) || applyBox(IDC_APPLY_NAMES) ||
                          applyBox(IDC_APPLY_VOICES);
    GetDlgItem(IDOK)->EnableWindow(anything);
    GetDlgItem(IDC_APPLY)->EnableWindow(anything);
    // A new part can be made only from Active control and from a scope that covers the whole part.
    GetDlgItem(IDC_APPLY_TO_NEW)
        ->EnableWindow(anything && m_controlling == kActive && (m_applyTo == kApplyPart || m_applyTo == kApplyAll));
}

CScore* CEMFSystemDlg::score() const
{
    CScoreCursor* cursor = GetCursor();
    return cursor ? cursor->GetScore() : nullptr;
}

const std::vector<bool>& CEMFSystemDlg::shownStaves() const
{
    return m_controlling == kSuper ? m_shownInPart : m_shownInLine;
}

void CEMFSystemDlg::BeginCellEdit(CListBox& list, int editorId, const CRect& cell)
{
    // Set first because updateButtons reads it to switch to the state for an open editor.
    m_openEditor = editorId;
    CEMFPrevNextDialog::BeginCellEdit(list, editorId, cell);
    updateButtons();
    updateRowChecks();
}

void CEMFSystemDlg::OnLButtonDown(UINT, CPoint point)
{
    // Read before closeEditor, which resets m_editedRow to -1. The click is thus judged against
    // the row being edited or, without an editor, the selected one.
    const int row = m_openEditor ? m_editedRow : m_table.GetCurSel();
    closeEditor(true);
    updateVoiceChecks();
    const int column = PressedColumn(m_table, point);
    if (column < 0 || !m_table.IsItemEnabled(row))
        return;
    const int s = row - m_firstRow;
    if (s < 0 || s >= static_cast<int>(m_working.size()))
        return;
    // Under Active control a staff that is not ticked for the line cannot be edited.
    if (m_controlling == kActive && !(m_rowFlags[static_cast<size_t>(row)] & kRowTicked))
        return;
    openEditor(row, column);
}

// Places the editor that fits the column over the cell and fills it from the row. A column that
// the mode or a hidden voice closes to editing leaves the state unchanged. The caller must pass a
// row of the current part.
void CEMFSystemDlg::openEditor(int row, int column)
{
    const Mode m = mode();
    CStaffRow& r = m_working[static_cast<size_t>(row - m_firstRow)];
    int cellColumn = column, cellRow = row;
    CRect cell;
    if (GetListCellRect(*this, m_table, kSystemTableStops, cellColumn, cellRow, cell, false) < 0)
        return;
    int editor = 0;
    if (column == 1 && m.namesEditable) {
        // Entry 0 is the "add" choice, which OnNameChoice recognises by its position. After it
        // come the names of the rows, each once, and then the names of the templates.
        m_offeredNames.assign(1, LoadText(IDS_ADD_NEW_PART));
        for (size_t i = 0; i < m_working.size(); ++i)
            if (std::none_of(m_working.begin(), m_working.begin() + static_cast<std::ptrdiff_t>(i),
                             [&](const CStaffRow& earlier) { return earlier.name == m_working[i].name; }))
                m_offeredNames.push_back(m_working[i].name);
        if (CScore* s = score())
            for (int t = 0; t < s->GetInstrumentTemplates().GetCount(); ++t)
                m_offeredNames.push_back(s->GetInstrumentTemplates().GetName(t));
        auto* names = dynamic_cast<CComboBox*>(GetDlgItem(IDC_NAME_EDITOR));
        names->ResetContent();
        for (const CString& name : m_offeredNames)
            names->AddString(name);
        names->SetWindowText(r.name);
        CRect widen(0, 0, kAbbreviationWidth, 0);
        MapDialogRect(&widen);
        cell.right += widen.Width();
        editor = IDC_NAME_EDITOR;
    } else if (column == 2 && m.namesEditable) {
        SetDlgItemText(IDC_ABBREVIATION_EDITOR, r.abbreviation);
        editor = IDC_ABBREVIATION_EDITOR;
    } else if (column >= 3 && column <= 6 && isVoiceVisible(r, column - 3)) {
        // Columns 3 to 6 hold voices 0 to 3.
        m_editedVoice = column - 3;
        auto* voices = dynamic_cast<CComboBox*>(GetDlgItem(IDC_VOICE_EDITOR));
        voices->ResetContent();
        for (const CString& name : m_instrumentNames)
            voices->AddString(name);
        voices->SetCurSel(shownProgram(r, m_editedVoice));
        editor = IDC_VOICE_EDITOR;
    }
    if (!editor)
        return;
    m_editedRow = row;
    BeginCellEdit(m_table, editor, cell);
}

// Gives the voice's own program or, when it follows its template, the template's. Without a score,
// or with a template index outside the table, it falls back to 0.
int CEMFSystemDlg::shownProgram(const CStaffRow& row, int voice) const
{
    const int program = row.voicePrograms[static_cast<size_t>(voice)];
    if (program != CMidiInstrument::kTemplateProgram)
        return program;
    const CScore* s = score();
    if (!s || row.templateIndex < 0 || row.templateIndex >= s->GetInstrumentTemplates().GetCount())
        return 0;
    return s->GetInstrumentTemplates().GetAt(row.templateIndex).program;
}

// Takes the open editor down and, with `store`, puts its content into the working row first. The
// score is not touched. Calling it with no editor open does nothing, so handlers can call it
// without a test.
void CEMFSystemDlg::closeEditor(bool store)
{
    if (!m_openEditor)
        return;
    const int editor = m_openEditor;
    // Cleared early so that a nested call returns at once and updateButtons below sees no open
    // editor.
    m_openEditor = 0;
    const int s = m_editedRow - m_firstRow;
    if (store && s >= 0 && s < static_cast<int>(m_working.size())) {
        CStaffRow& r = m_working[static_cast<size_t>(s)];
        CString text;
        GetDlgItem(editor)->GetWindowText(text);
        text.Trim();
        if (editor == static_cast<int>(IDC_VOICE_EDITOR)) {
            const int chosen = dynamic_cast<CComboBox*>(GetDlgItem(editor))->GetCurSel();
            // Picking the program already shown leaves the stored value alone, so a voice that
            // follows its template goes on following it. If the template gives 40 and the user
            // picks 40, no program of the voice's own is stored.
            if (chosen >= 0 && chosen != shownProgram(r, m_editedVoice))
                r.voicePrograms[static_cast<size_t>(m_editedVoice)] = chosen;
            CheckDlgButton(IDC_APPLY_VOICES, BST_CHECKED);
        } else if (editor == static_cast<int>(IDC_ABBREVIATION_EDITOR)) {
            r.abbreviation = text;
            CheckDlgButton(IDC_APPLY_NAMES, BST_CHECKED);
        } else {
            CScore* sc = score();
            TakeTypedName(m_working, static_cast<size_t>(s), text, m_offeredNames,
                          sc ? sc->GetInstrumentTemplates() : CInstrumentTemplateTable());
            // A name can bring another row's or a template's programs with it, so the voices are
            // marked for applying as well.
            CheckDlgButton(IDC_APPLY_NAMES, BST_CHECKED);
            CheckDlgButton(IDC_APPLY_VOICES, BST_CHECKED);
        }
        SetPending(true);
    }
    // The scroll position is kept across the end of the edit, and the row boxes are placed
    // afterwards from that position.
    const int top = m_table.GetTopIndex();
    EndCellEdit(m_table, editor, 0, m_editedRow);
    m_table.SetTopIndex(top);
    m_editedRow = -1;
    updateButtons();
    updateRowChecks();
}

// Only the "add" entry acts at once; other choices wait until the editor is closed. If the
// template dialog is cancelled or gives no name, the editor stays open.
void CEMFSystemDlg::OnNameChoice()
{
    auto* names = dynamic_cast<CComboBox*>(GetDlgItem(IDC_NAME_EDITOR));
    if (!m_openEditor || names->GetCurSel() != 0)
        return;
    CString added;
    if (!editTemplates(true, &added) || added.IsEmpty())
        return;
    // The new name replaces the "add" entry in the offered names as well as in the box.
    // TakeTypedName then finds it among the offered ones and takes over the template's values
    // instead of treating it as free text.
    m_offeredNames[0] = added;
    names->DeleteString(0);
    names->InsertString(0, added);
    names->SetWindowText(added);
    closeEditor(true);
}

// Lets the user edit a copy of the score's templates and stores it as an undo step of its own,
// separate from Apply. False means that nothing was changed. True can still leave `added` empty
// when nothing was selected in the dialog.
bool CEMFSystemDlg::editTemplates(bool adding, CString* added)
{
    CScoreCursor* cursor = GetCursor();
    CScore* s = score();
    CUndoTransaction* transaction = cursor ? cursor->GetTransaction() : nullptr;
    if (!s || !transaction)
        return false;
    CInstrumentTemplatesDialog dialog(this);
    dialog.m_table = s->GetInstrumentTemplates();
    dialog.m_addOnOpen = adding;
    if (dialog.DoModal() != IDOK)
        return false;
    transaction->Begin(IDS_CHANGE_SCORE_VOICES);
    CVelmora4App* app = GetVelmoraApp();
    s->ChangeInstrumentTemplates(dialog.m_table, *transaction, app ? &app->GetMainThreadRequests() : nullptr);
    transaction->End();
    if (added && dialog.m_hasSelection)
        *added = dialog.m_selectedName;
    return true;
}

void CEMFSystemDlg::OnOpenTemplates()
{
    closeEditor(true);
    if (editTemplates(false, nullptr))
        ReloadFromCursor();
}

// The order is fixed: the table is filled from the rows, and the state needs the table's flags and
// m_firstRow. Edits not yet applied are replaced by what the score holds.
void CEMFSystemDlg::ReloadFromCursor()
{
    buildRows();
    fillTable();
    refreshState();
}

void CEMFSystemDlg::OnVScroll(UINT, UINT, CScrollBar*)
{
    updateRowChecks();
}

void CEMFSystemDlg::OnRowCheck(UINT id)
{
    closeEditor(true);
    // Box numbers count from the top visible row, so the scroll position is needed to find the
    // staff.
    const int row = m_table.GetTopIndex() + static_cast<int>(id - IDC_ROW_CHECK);
    const int s = row - m_firstRow;
    if (s < 0 || s >= static_cast<int>(m_working.size()))
        return;
    const bool ticked = IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED;
    std::uint8_t& flags = m_rowFlags[static_cast<size_t>(row)];
    flags = static_cast<std::uint8_t>(ticked ? (flags | kRowTicked) : (flags & ~kRowTicked));
    // Unticking a staff that was shown puts its music at risk. The mark stays even if the staff is
    // ticked again, until the rows are rebuilt.
    if (!ticked && m_shownInLine[static_cast<size_t>(s)])
        m_dataLoss = true;
    m_shownInLine[static_cast<size_t>(s)] = ticked;
    m_shownInPart[static_cast<size_t>(s)] = true;
    SetPending(true);
    // Selects the row so that the voice boxes refer to the staff just ticked or unticked.
    m_table.SetCurSel(row);
    updateVoiceChecks();
    updateButtons();
}

void CEMFSystemDlg::OnVoiceCheck(UINT id)
{
    closeEditor(true);
    const int s = m_table.GetCurSel() - m_firstRow;
    if (s < 0 || s >= static_cast<int>(m_working.size()))
        return;
    const bool ticked = IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED;
    // The four boxes have consecutive ids, so the distance from the first is the voice.
    m_voiceShown[static_cast<size_t>(s)][id - IDC_VOICE_CHECK] = ticked;
    if (!ticked)
        m_dataLoss = true;
    SetPending(true);
    updateButtons();
}

void CEMFSystemDlg::OnTableSelection()
{
    updateRowChecks();
    updateVoiceChecks();
}

void CEMFSystemDlg::OnModeChange()
{
    closeEditor(true);
    // No selection reads as -1 and is raised to 0, the first choice, which keeps both values
    // usable as indexes.
    if (auto* applyTo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_APPLY_TO)))
        m_applyTo = std::max(applyTo->GetCurSel(), 0);
    if (auto* controlling = dynamic_cast<CComboBox*>(GetDlgItem(IDC_CONTROLLING)))
        m_controlling = std::max(controlling->GetCurSel(), 0);
    refreshState();
}

void CEMFSystemDlg::OnApplyBox()
{
    updateButtons();
}

// Returns true when the dialog may close and false when it must stay open. The result pointer
// comes from OnOK and is needed for the data loss question, since one of its answers changes how
// the dialog ends.
bool CEMFSystemDlg::Apply(bool closing, int* result)
{
    // Enter in an editor commits the edit and keeps the dialog open.
    if (m_openEditor) {
        closeEditor(true);
        return false;
    }
    readApplyBoxes();
    const bool visibility = m_applyVisibility;
    if (visibility && std::none_of(m_rowFlags.begin(), m_rowFlags.end(),
                                   [](std::uint8_t flags) { return (flags & kRowTicked) != 0; })) {
        AfxMessageBox("At least one staff must be checked to apply visibility.", MB_ICONERROR);
        return false;
    }
    if (result)
        *result = IDOK;
    IPropertiesOwner* prefs = Preferences();
    if (result && visibility && closing && m_dataLoss && prefs && prefs->GetPrefBool(kPrefWarnDataLoss)) {
        int doNotShow = 0;
        const int answer = ShowCheckedChoiceBox(
            ProgramTitle(), LoadText(IDS_DATA_LOSS), LoadText(CCheckedMessageBox::IDS_DO_NOT_DISPLAY),
            LoadText(IDS_OK_NEW), LoadText(IDS_OK), LoadText(CCheckedMessageBox::IDS_CANCEL), &doNotShow);
        // The choice not to be asked again is stored before the answer is looked at, so it holds
        // even after Cancel.
        prefs->SetPrefBool(kPrefWarnDataLoss, !doNotShow);
        if (answer == IDCANCEL) {
            updateButtons();
            return false;
        }
        // Nothing is written to the current part in this case; the changed result tells the caller
        // of the dialog.
        if (answer == IDYES) {
            *result = kResultApplyToNew;
            return true;
        }
    }
    CScoreCursor* cursor = GetCursor();
    CUndoTransaction* transaction = cursor ? cursor->GetTransaction() : nullptr;
    CPart* part = cursor ? cursor->GetPart() : nullptr;
    // With nothing to write to, the dialog may still close.
    if (!transaction || !part)
        return true;
    CScore* score = cursor->GetScore();
    CLayoutPage* page = score ? score->GetPage(cursor->GetPageIndex()) : nullptr;
    CLayoutLine* line = page ? page->GetLine(cursor->GetLineIndex()) : nullptr;
    const ApplyScope scope = kScopes[std::clamp(m_applyTo, 0, static_cast<int>(kApplyAll))];
    // Everything up to End forms one undo step, so names, voices and visibility are undone
    // together.
    transaction->Begin(IDS_SYSTEM_MANAGER_CHANGES);
    // Must come before the visibility: rows are matched to staves by position, and a staff deleted
    // first would shift the rows after it onto the wrong staves.
    ApplyNamesAndVoices(*transaction, *part, m_working, m_applyNames, m_applyVoices);
    if (visibility && scope != ApplyScope::kNamesOnly) {
        const CSystemManager::VoiceFlags voices = voiceFlagsFor(*part);
        // The two part scopes hide voices throughout the part. The line scopes need a line and do
        // nothing here without one.
        if (scope == ApplyScope::kPart || scope == ApplyScope::kPartDeleting)
            part->HideVoices(*transaction, voices);
        else if (line)
            line->HideVoices(transaction, voices, scope == ApplyScope::kLineToEnd);
        score->Repaginate(nullptr);
        // The layout above made new lines; the staves are shown or hidden in the cursor's line of now.
        page = score->GetPage(cursor->GetPageIndex());
        line = page ? page->GetLine(cursor->GetLineIndex()) : nullptr;
        ApplyStaffVisibility(*transaction, *part, line, scope, shownStaves());
    }
    transaction->End();
    // The cursor is brought up to date first because the reload below takes part, page and line
    // from it.
    cursor->SyncWithScore();
    RepaintCursorView();
    ReloadFromCursor();
    UpdateNavigationButtons(true);
    return true;
}

void CEMFSystemDlg::ApplyChanges()
{
    Apply();
}

bool CEMFSystemDlg::CanLeavePosition()
{
    // Storing the open edit first makes it count as pending, so the confirmation covers it too.
    closeEditor(true);
    return ConfirmPendingChanges();
}

void CEMFSystemDlg::OnApplyToNew()
{
    closeEditor(true);
    readApplyBoxes();
    // Names go to the new part even when their box is not ticked. The current part is not changed.
    m_applyNames = true;
    EndDialog(kResultApplyToNew);
}

// Writes the dialog's choices onto another part as one undo step. Rows and voice ticks meet its
// regular staves by position, so it should have the same staves in the same order as the part they
// were taken from.
void CEMFSystemDlg::ApplyToPart(CUndoTransaction& transaction, CPart& part)
{
    CScore* target = part.GetScore();
    if (target)
        target->Repaginate(nullptr);
    transaction.Begin(IDS_SYSTEM_MANAGER_CHANGES);
    CLineWidthMemo memo(nullptr, &part);
    // Recorded before the first change and applied after the last one, still inside the undo step.
    memo.Record(true);
    if (m_applyVisibility) {
        part.HideVoices(transaction, voiceFlagsFor(part));
        if (target)
            target->Repaginate(nullptr);
    }
    // As in Apply, names come before the visibility, which can delete staves and break the pairing
    // by position.
    ApplyNamesAndVoices(transaction, part, m_working, true, m_applyVoices);
    if (m_applyVisibility) {
        // No line is needed, since this scope works on the staves of the whole part.
        ApplyStaffVisibility(transaction, part, nullptr, ApplyScope::kPartDeleting, shownStaves());
        part.ApplySpacingToAll(transaction, kNewSystemSpacing, kNewSpaceAround, kNewSpaceAround);
        const CSystemManager& grid = part.GetSystemManager();
        // Only the third size value is replaced; the first two are passed back as they are. Places
        // without a measure are skipped.
        for (int y = 0; y < grid.GetSystemCount(); ++y)
            for (int m = 0; m < grid.GetSystem(y)->GetMeasureCount(); ++m)
                if (CMeasure* measure = grid.GetSystem(y)->GetMeasureAt(m))
                    measure->ChangeSizeParams(&transaction, measure->GetParam(0), measure->GetParam(1),
                                              kNewLineSpacing);
    }
    memo.Apply(&transaction);
    transaction.End();
    if (target)
        target->Repaginate(nullptr);
}

void CEMFSystemDlg::OnApplyButton()
{
    // The answer is ignored because this button leaves the dialog open either way.
    Apply();
}

void CEMFSystemDlg::OnCancel()
{
    // Cancel in an open editor drops the edit only.
    if (m_openEditor) {
        closeEditor(false);
        return;
    }
    CEMFPrevNextDialog::OnCancel();
}

void CEMFSystemDlg::OnOK()
{
    int result = IDOK;
    // Apply may refuse, for instance after it has only stored an open edit, and then the dialog
    // stays. Otherwise it ends with the result Apply may have replaced.
    if (Apply(true, &result))
        EndDialog(result);
}
