#include "dialogs/layout/SystemDlg.h"

#include "app/CheckedMessageBox.h"
#include "elements/UndoTransaction.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/InstrumentNames.h"
#include "midi/MidiInstrument.h"
#include "platform/dlg/ComboBox.h"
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
#include "score/records/InstrumentTemplateTable.h"
#include "view/ScoreCursor.h"

#include <algorithm>

namespace {

// The undo step's name: "System manager changes".
constexpr UINT IDS_SYSTEM_MANAGER_CHANGES = 44113;
enum : UINT {
    IDS_DATA_LOSS = 24843,
    IDS_OK_NEW = 24844,
    IDS_OK = 24845,
    IDS_CANCEL = 24603,
    IDS_DO_NOT_DISPLAY = 30
};
constexpr int kTabStops[] = {12, 66, 91, 149, 208, 266, 325};
constexpr ApplyScope kScopes[] = {ApplyScope::kLine, ApplyScope::kLineToEnd, ApplyScope::kPart,
                                  ApplyScope::kNamesOnly, ApplyScope::kPartDeleting};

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
ON_CONTROL(CBN_SELCHANGE, CEMFSystemDlg::IDC_APPLY_TO, OnModeChange)
ON_CONTROL(CBN_SELCHANGE, CEMFSystemDlg::IDC_CONTROLLING, OnModeChange)
ON_BN_CLICKED(CEMFSystemDlg::IDC_APPLY_VISIBILITY, OnApplyBox)
ON_BN_CLICKED(CEMFSystemDlg::IDC_APPLY_NAMES, OnApplyBox)
ON_BN_CLICKED(CEMFSystemDlg::IDC_APPLY_VOICES, OnApplyBox)
ON_BN_CLICKED(CEMFSystemDlg::IDC_APPLY, OnApplyButton)
END_MESSAGE_MAP()

CEMFSystemDlg::CEMFSystemDlg(CWnd* pParent) : CEMFPrevNextDialog(IDD, pParent)
{
    if (s_openInSuperMode)
        m_controlling = kSuper;
    s_openInSuperMode = false;
}

BOOL CEMFSystemDlg::OnInitDialog()
{
    CEMFPrevNextDialog::OnInitDialog();
    m_table.SubclassDlgItem(IDC_TABLE, this);
    int stops[std::size(kTabStops)];
    std::copy(std::begin(kTabStops), std::end(kTabStops), stops);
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
    // Voice visibility has no place in the score yet: its boxes stay unticked and disabled.
    for (int v = 0; v < 4; ++v)
        GetDlgItem(static_cast<int>(IDC_VOICE_CHECK) + v)->EnableWindow(FALSE);
    ReloadFromCursor();
    return TRUE;
}

void CEMFSystemDlg::buildRows()
{
    CScoreCursor* cursor = GetCursor();
    CPart* part = cursor ? cursor->GetPart() : nullptr;
    m_partRows = part ? BuildPartRows(*part) : std::vector<CStaffRow>{};
    CScore* score = cursor ? cursor->GetScore() : nullptr;
    CLayoutPage* page = score ? score->GetPage(cursor->GetPageIndex()) : nullptr;
    const CLayoutLine* line = page ? page->GetLine(cursor->GetLineIndex()) : nullptr;
    m_working = CombineRows(m_partRows, line ? BuildLineRows(*line) : std::vector<CStaffRow>{});
    m_shownInLine.assign(m_working.size(), false);
    m_shownInPart.assign(m_working.size(), false);
    for (size_t i = 0; i < m_working.size(); ++i) {
        m_shownInLine[i] = m_working[i].inLine;
        m_shownInPart[i] =
            m_working[i].inLine || shownSomewhere(part->GetSystemManager(), *m_working[i].staff);
    }
    SetPending(false);
    m_dataLoss = false;
}

CString CEMFSystemDlg::GetRowText(int row)
{
    if (row < 0 || row >= static_cast<int>(m_working.size()))
        return CString();
    const CStaffRow& r = m_working[static_cast<size_t>(row)];
    CScoreCursor* cursor = GetCursor();
    CScore* score = cursor ? cursor->GetScore() : nullptr;
    CString text = "\t" + r.name + "\t" + r.abbreviation;
    for (int program : r.voicePrograms) {
        text += "\t";
        if (!score)
            continue;
        const CInstrumentTemplateTable& templates = score->GetInstrumentTemplates();
        // A voice that plays its template's instrument shows the template's program.
        if (program != CMidiInstrument::kTemplateProgram)
            text += GetInstrumentName(program, templates.GetInstrumentNameSet());
        else if (r.templateIndex >= 0 && r.templateIndex < templates.GetCount())
            text += templates.GetProgramName(r.templateIndex);
    }
    return text;
}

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
            m_firstRow = m_table.GetCount();
            for (int i = 0; i < static_cast<int>(m_working.size()); ++i) {
                m_table.AddString(GetRowText(i));
                m_rowFlags.push_back(0);
            }
            continue;
        }
        for (const CStaffRow& other : BuildPartRows(*score->GetPart(p))) {
            const int index = m_table.AddString("\t" + other.name + "\t" + other.abbreviation);
            m_table.SetItemEnabled(index, FALSE);
            m_rowFlags.push_back(kRowOtherPart);
        }
    }
    m_table.SetTopIndex(m_firstRow);
}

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

void CEMFSystemDlg::refreshState()
{
    const Mode m = mode();
    const std::vector<bool>& shown = m_controlling == kSuper ? m_shownInPart : m_shownInLine;
    for (size_t r = 0; r < m_rowFlags.size(); ++r) {
        std::uint8_t& flags = m_rowFlags[r];
        flags = static_cast<std::uint8_t>(flags & ~(kRowTicked | kRowFixed));
        const int s = static_cast<int>(r) - m_firstRow;
        const bool mine = !(flags & kRowOtherPart);
        if (!mine || shown[static_cast<size_t>(s)])
            flags |= kRowTicked;
        if (mine && !m.stavesCheckable)
            flags |= kRowFixed;
    }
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
        GetDlgItem(static_cast<int>(box.id))->EnableWindow(box.usable);
        if (!box.usable)
            CheckDlgButton(static_cast<int>(box.id), BST_UNCHECKED);
    }
    updateRowChecks();
    updateButtons();
}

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

void CEMFSystemDlg::updateButtons()
{
    const bool anything = IsPending() || applyBox(IDC_APPLY_VISIBILITY) || applyBox(IDC_APPLY_NAMES) ||
                          applyBox(IDC_APPLY_VOICES);
    GetDlgItem(IDOK)->EnableWindow(anything);
    GetDlgItem(IDC_APPLY)->EnableWindow(anything);
}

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
    const int row = m_table.GetTopIndex() + static_cast<int>(id - IDC_ROW_CHECK);
    const int s = row - m_firstRow;
    if (s < 0 || s >= static_cast<int>(m_working.size()))
        return;
    const bool ticked = IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED;
    std::uint8_t& flags = m_rowFlags[static_cast<size_t>(row)];
    flags = static_cast<std::uint8_t>(ticked ? (flags | kRowTicked) : (flags & ~kRowTicked));
    if (!ticked && m_shownInLine[static_cast<size_t>(s)])
        m_dataLoss = true;
    m_shownInLine[static_cast<size_t>(s)] = ticked;
    m_shownInPart[static_cast<size_t>(s)] = true;
    SetPending(true);
    m_table.SetCurSel(row);
    updateButtons();
}

void CEMFSystemDlg::OnModeChange()
{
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

bool CEMFSystemDlg::Apply(bool closing, int* result)
{
    const bool visibility = applyBox(IDC_APPLY_VISIBILITY);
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
        const int answer =
            ShowCheckedChoiceBox(ProgramTitle(), LoadText(IDS_DATA_LOSS), LoadText(IDS_DO_NOT_DISPLAY),
                                 LoadText(IDS_OK_NEW), LoadText(IDS_OK), LoadText(IDS_CANCEL), &doNotShow);
        prefs->SetPrefBool(kPrefWarnDataLoss, !doNotShow);
        if (answer == IDCANCEL) {
            updateButtons();
            return false;
        }
        if (answer == IDYES) {
            *result = kResultApplyToNew;
            return true;
        }
    }
    CScoreCursor* cursor = GetCursor();
    CUndoTransaction* transaction = cursor ? cursor->GetTransaction() : nullptr;
    CPart* part = cursor ? cursor->GetPart() : nullptr;
    if (!transaction || !part)
        return true;
    CScore* score = cursor->GetScore();
    CLayoutPage* page = score ? score->GetPage(cursor->GetPageIndex()) : nullptr;
    CLayoutLine* line = page ? page->GetLine(cursor->GetLineIndex()) : nullptr;
    const ApplyScope scope = kScopes[std::clamp(m_applyTo, 0, static_cast<int>(kApplyAll))];
    transaction->Begin(IDS_SYSTEM_MANAGER_CHANGES);
    ApplyNamesAndVoices(*transaction, *part, m_working, applyBox(IDC_APPLY_NAMES),
                        applyBox(IDC_APPLY_VOICES));
    if (visibility)
        ApplyStaffVisibility(*transaction, *part, line, scope,
                             m_controlling == kSuper ? m_shownInPart : m_shownInLine);
    transaction->End();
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
    return ConfirmPendingChanges();
}

void CEMFSystemDlg::OnApplyButton()
{
    Apply();
}

void CEMFSystemDlg::OnOK()
{
    int result = IDOK;
    if (Apply(true, &result))
        EndDialog(result);
}
