/*
 * Edits the staff distances, system spacing and top offset of the line at the cursor, writing
 * changes to the score at once inside an open undo group. ReloadFromCursor opens the group and
 * loads the values. An edit then goes through OnValueChange to ApplySpacing, which cancels the
 * group, reopens it and writes the whole state again. OnOK and leaving the place end the group,
 * while OnCancel takes it back. The spins just rewrite their edit's text, so spinning and typing
 * share one path. m_editedRow names the row the three cell values belong to, m_openEditor the
 * editor now open.
 */
#include "dialogs/layout/SpacingDlg.h"

#include "app/Velmora4App.h"
#include "elements/UndoTransaction.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/SpinButtonCtrl.h"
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
#include "score/layout/LineStaff.h"
#include "view/ScoreCursor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using D = CENFSpacingDlg;

// The undo step's name: "Change spacing".
constexpr UINT IDS_CHANGE_SPACING = 44114;
// The table's stops in dialog units, ending in 0; columns 3 to 5 are the editable distances.
constexpr int kTabStops[] = {15, 66, 94, 143, 200, 255, 0};
// Layout parameters: a system's spacing and a line's top offset.
constexpr int kSystemSpacingParam = 0, kTopOffsetParam = 4;

// An edit with its spin: the spin's range and step and how the edit shows a value. Values below the
// lowest step are raised to it where the layout divides by them.
struct Field
{
    UINT edit, spin;
    // The range is in spin positions, and a value is position times step: with step 0.1, 1 to 1000
    // means 0.1 to 100.0.
    int lower, upper;
    double step;
    const char* format;
    double CENFSpacingDlg::*value;
    bool positive;
};

// The first three entries must keep the order of table columns 3, 4 and 5, because OnLButtonDown
// picks an entry by column - 3.
constexpr Field kFields[] = {
    {D::IDC_TOP, D::IDC_TOP_SPIN, 1, 1000, 0.1, "%.1lf", &CENFSpacingDlg::m_top, true},
    {D::IDC_BOTTOM, D::IDC_BOTTOM_SPIN, 1, 1000, 0.1, "%.1lf", &CENFSpacingDlg::m_bottom, true},
    {D::IDC_LINE_DISTANCE, D::IDC_LINE_DISTANCE_SPIN, 1, 1000, 0.01, "%.02f", &CENFSpacingDlg::m_lineDistance,
     true},
    {D::IDC_SYSTEM_SPACING, D::IDC_SYSTEM_SPACING_SPIN, 1, 100, 0.1, "%.1lf",
     &CENFSpacingDlg::m_systemSpacing, true},
    {D::IDC_TOP_OFFSET, D::IDC_TOP_OFFSET_SPIN, -3200, 3200, 1, "%.0lf", &CENFSpacingDlg::m_topOffset, false},
};

const Field* fieldOfEdit(UINT id)
{
    for (const Field& f : kFields)
        if (f.edit == id)
            return &f;
    return nullptr;
}

// Rounded to `scale` parts of a unit (10: one decimal), the way the dialog shows values.
double rounded(double value, double scale)
{
    return std::trunc(value * scale + 0.5) / scale;
}

// A whole text that is a number; anything else leaves `value` alone.
bool parseNumber(const CString& text, double& value)
{
    const std::string& s = text.str();
    char* end = nullptr;
    const double parsed = std::strtod(s.c_str(), &end);
    // No number at all, as in an empty edit or after a lone minus sign while the user is still
    // typing.
    if (end == s.c_str())
        return false;
    while (*end == ' ')
        ++end;
    // Trailing blanks pass, any other rest does not: "12.5 " gives 12.5 and "12.5mm" is refused.
    // strtod also accepts "inf" and "nan", which the finite test turns away.
    if (*end != '\0' || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// Measure slots can be empty, so the first one present speaks for the sizes of the whole row.
// Callers skip a row that gives null.
CMeasure* firstMeasure(const CLineStaff& row)
{
    for (CMeasure* m : row.GetMeasures())
        if (m)
            return m;
    return nullptr;
}

} // namespace

BEGIN_MESSAGE_MAP(CENFSpacingDlg, CEMFPrevNextDialog)
ON_WM_LBUTTONDOWN()
ON_WM_VSCROLL()
ON_CONTROL_RANGE(EN_CHANGE, CENFSpacingDlg::IDC_TOP, CENFSpacingDlg::IDC_TOP_OFFSET, OnValueChange)
ON_BN_CLICKED(CENFSpacingDlg::IDC_COPY, OnCopy)
END_MESSAGE_MAP()

CENFSpacingDlg::CENFSpacingDlg(CWnd* pParent) : CEMFPrevNextDialog(IDD, pParent) {}

double CENFSpacingDlg::unitsPerShown()
{
    // Stored lengths are 1/9144 inch: 360 to the millimetre, 914.4 to the tenth of an inch.
    const IPropertiesOwner* prefs = Preferences();
    return prefs && prefs->GetPrefInt(kPrefPageUnits) != 0 ? 360.0 : 914.4;
}

double CENFSpacingDlg::ToShown(std::int32_t stored) const
{
    return stored / unitsPerShown();
}

bool CENFSpacingDlg::ToStored(double shown, std::int32_t& stored) const
{
    // In millimetres 2.5 becomes 2.5 * 360 = 900; a fraction of a unit is cut off.
    const double length = std::trunc(shown * unitsPerShown());
    // Written as a negated comparison so that NaN fails too. On failure `stored` keeps what the
    // caller put in, which ApplySpacing relies on for its preset sizes.
    if (!(std::fabs(length) <= std::numeric_limits<std::int32_t>::max()))
        return false;
    stored = static_cast<std::int32_t>(length);
    return true;
}

// OnOK and OnCancel settle the undo group themselves; the check after the loop serves a dialog
// that ended in another way.
INT_PTR CENFSpacingDlg::DoModal()
{
    const INT_PTR result = CEMFPrevNextDialog::DoModal();
    // However the dialog ended, no group of it stays open in the document's transaction.
    if (m_transaction && m_transaction->GetNestingLevel() > 0) {
        m_transaction->Cancel();
        syncCursor();
    }
    return result;
}

BOOL CENFSpacingDlg::OnInitDialog()
{
    CEMFPrevNextDialog::OnInitDialog();
    // The table needs its control before rows, stops and styles can be set.
    m_table.SubclassDlgItem(IDC_TABLE, this);
    m_table.ResetContent();
    // The closing 0 ends the array for GetListCellRect; SetTabStops takes a count instead, so it
    // gets the six real stops.
    std::vector<int> stops(std::begin(kTabStops), std::end(kTabStops) - 1);
    m_table.SetTabStops(static_cast<int>(stops.size()), stops.data());
    m_table.SetStyleFlags(CScrollListBox::kItemColors | CScrollListBox::kNoDisabledSelection |
                          CScrollListBox::kEllipsis);
    m_table.SetBackgroundColorIndex(COLOR_BTNFACE);
    m_table.SetColumnGap(6);
    if (auto* copy = dynamic_cast<CComboBox*>(GetDlgItem(IDC_COPY_TARGET))) {
        // m_copyTarget is the index of an entry, and OnCopy chooses by it, so the order of the two
        // texts matters.
        copy->AddString("Next systems");
        copy->AddString("All systems");
        copy->SetCurSel(m_copyTarget);
    }
    for (const Field& f : kFields)
        if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(f.spin))))
            spin->SetRange32(f.lower, f.upper);
    // The cell editors and their spins stay hidden until OnLButtonDown puts them over a cell.
    for (UINT id :
         {IDC_TOP, IDC_TOP_SPIN, IDC_BOTTOM, IDC_BOTTOM_SPIN, IDC_LINE_DISTANCE, IDC_LINE_DISTANCE_SPIN})
        GetDlgItem(static_cast<int>(id))->ShowWindow(SW_HIDE);
    // Must come before ReloadFromCursor, which opens the undo group in it. Without a cursor it is
    // null and nothing is written to the score.
    m_transaction = GetCursor() ? GetCursor()->GetTransaction() : nullptr;
    ReloadFromCursor();
    // From here on OnValueChange acts; until now it ignored what the controls reported while being
    // set up.
    m_ready = true;
    return TRUE;
}

// Looked up afresh on each call, so a moved cursor needs no update here. Null when the cursor,
// score, page or line is missing.
CLayoutLine* CENFSpacingDlg::currentLine() const
{
    CScoreCursor* cursor = GetCursor();
    CScore* score = cursor ? cursor->GetScore() : nullptr;
    CLayoutPage* page = score ? score->GetPage(cursor->GetPageIndex()) : nullptr;
    return page ? page->GetLine(cursor->GetLineIndex()) : nullptr;
}

void CENFSpacingDlg::ReloadFromCursor()
{
    // Opens the group for the place just reached. The previous one must be closed by then, as
    // CanLeavePosition does.
    if (m_transaction)
        m_transaction->Begin(IDS_CHANGE_SPACING);
    if (const CLayoutLine* line = currentLine(); line && line->GetFirstSystem()) {
        m_systemSpacing = rounded(ToShown(line->GetFirstSystem()->GetParam(kSystemSpacingParam)), 10);
        m_topOffset = rounded(ToShown(line->GetFirstSystem()->GetParam(kTopOffsetParam)), 1);
    }
    fillTable();
    showValues();
}

CString CENFSpacingDlg::GetRowText(int row)
{
    const CLayoutLine* line = currentLine();
    const CLineStaff* staffRow = line ? line->GetRow(row) : nullptr;
    const CMeasure* measure = staffRow ? firstMeasure(*staffRow) : nullptr;
    if (!measure)
        return CString();
    const CStaff* staff = staffRow->GetStaff();
    CString text;
    // Six texts for columns 0 to 5, so the tabs must agree with kTabStops. Staff indices count
    // from 0 and are shown from 1.
    text.Format("%i.\t%s\t%s\t%.1lf\t%.1lf\t%.2lf", staffRow->GetStaffIndex() + 1,
                staff ? staff->GetName().c_str() : "", staff ? staff->GetAbbreviation().c_str() : "",
                ToShown(measure->GetParam(0)), ToShown(measure->GetParam(1)), ToShown(measure->GetParam(2)));
    return text;
}

void CENFSpacingDlg::fillTable()
{
    const CLayoutLine* line = currentLine();
    const int top = m_table.GetTopIndex();
    m_table.ResetContent();
    // A row without measures still gets a table row, with an empty text, so that a table index can
    // be passed to GetRow unchanged.
    for (int row = 0; line && row < line->GetRowCount(); ++row) {
        m_table.AddString(GetRowText(row));
        m_table.SetItemEnabled(row, TRUE);
    }
    m_table.SetTopIndex(top);
}

void CENFSpacingDlg::showValues()
{
    // Setting an edit's text reports a change just as typing does; the flag keeps OnValueChange
    // from writing shown values back to the score.
    m_showing = true;
    for (const Field& f : kFields) {
        const double value = this->*f.value;
        char text[64];
        std::snprintf(text, sizeof text, f.format, value);
        SetDlgItemText(static_cast<int>(f.edit), text);
        if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(f.spin))))
            spin->SetPos32(static_cast<int>(value / f.step));
    }
    if (auto* copy = dynamic_cast<CComboBox*>(GetDlgItem(IDC_COPY_TARGET)))
        copy->SetCurSel(m_copyTarget);
    m_showing = false;
}

// Keeps the old value of a field whose text is no number or too long a length to store. Values
// that must be positive are raised to the lowest step: a line distance of 0 becomes 0.01.
void CENFSpacingDlg::readControls()
{
    for (const Field& f : kFields) {
        CString text;
        GetDlgItemText(static_cast<int>(f.edit), text);
        double value = 0;
        if (!parseNumber(text, value))
            continue;
        // The layout divides by these: nothing below the smallest step the spin offers.
        if (f.positive && value < f.lower * f.step)
            value = f.lower * f.step;
        // A trial conversion: the result is dropped, and its success decides whether the member
        // may take the value.
        std::int32_t stored = 0;
        if (ToStored(value, stored))
            this->*f.value = value;
    }
    if (auto* copy = dynamic_cast<CComboBox*>(GetDlgItem(IDC_COPY_TARGET)); copy && copy->GetCurSel() >= 0)
        m_copyTarget = copy->GetCurSel();
}

// `toEnd` is handed to the staff spacing and inner margin calls; the top space takes no such
// argument.
void CENFSpacingDlg::ApplySpacing(bool toEnd)
{
    readControls();
    CLayoutLine* line = currentLine();
    if (!line || !m_transaction)
        return;
    struct Sizes
    {
        int staff;
        std::int32_t above, below, lineDistance;
    };
    // Collected before the step is taken back: other rows keep what earlier changes at this line gave them.
    std::vector<Sizes> rows;
    for (int r = 0; r < line->GetRowCount(); ++r) {
        const CLineStaff* row = line->GetRow(r);
        const CMeasure* measure = row ? firstMeasure(*row) : nullptr;
        if (!measure)
            continue;
        Sizes sizes{row->GetStaffIndex(), measure->GetParam(0), measure->GetParam(1), measure->GetParam(2)};
        // Just the edited row takes the dialog's values; the others are written back with their
        // present sizes. After closeTransaction m_editedRow is -1 and no row matches.
        if (r == m_editedRow) {
            ToStored(m_top, sizes.above);
            ToStored(m_bottom, sizes.below);
            ToStored(m_lineDistance, sizes.lineDistance);
        }
        rows.push_back(sizes);
    }
    std::int32_t spacing = 0, offset = 0;
    ToStored(m_systemSpacing, spacing);
    ToStored(m_topOffset, offset);

    // Cancel takes back what the group wrote before, then the complete state goes into a new
    // group. Typing three digits thus leaves one undo step, not three.
    m_transaction->Cancel();
    m_transaction->Begin(IDS_CHANGE_SPACING);
    for (const Sizes& s : rows)
        line->SetStaffSpacing(m_transaction, s.staff, s.above, s.below, s.lineDistance, toEnd);
    line->SetInnerMargin(m_transaction, spacing, toEnd);
    line->SetTopSpace(m_transaction, offset);
    syncCursor();
}

// Runs after the score was written or restored, so that the cursor catches up before the view is
// repainted.
void CENFSpacingDlg::syncCursor()
{
    if (CScoreCursor* cursor = GetCursor()) {
        cursor->SyncWithScore();
        RepaintCursorView();
    }
}

void CENFSpacingDlg::OnValueChange(UINT id)
{
    if (!m_ready || m_showing)
        return;
    // The cell editors count only while one is open.
    if ((id == IDC_TOP || id == IDC_BOTTOM || id == IDC_LINE_DISTANCE) &&
        static_cast<int>(id) != m_openEditor)
        return;
    // Each keystroke applies the whole set, so the score view follows the typing.
    ApplySpacing(false);
}

// The table's own scroll messages arrive here as well; they match no spin and fall through the
// loop.
void CENFSpacingDlg::OnVScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    for (const Field& f : kFields) {
        auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(static_cast<int>(f.spin)));
        if (!spin || reinterpret_cast<CWnd*>(pScrollBar) != spin)
            continue;
        // The message carries 16 bits of the position; the control holds all 32 (negative offsets).
        char text[64];
        // The position is turned back into a value: 25 at step 0.1 is shown as "2.5".
        std::snprintf(text, sizeof text, f.format, spin->GetPos32() * f.step);
        // The edit reports the change as typing does.
        SetDlgItemText(static_cast<int>(f.edit), text);
        return;
    }
}

void CENFSpacingDlg::OnLButtonDown(UINT, CPoint point)
{
    CRect table;
    m_table.GetWindowRect(&table);
    ScreenToClient(&table);
    if (!table.PtInRect(point))
        return;
    // An open editor keeps the table disabled; finishing it enables the table and selects the
    // edited row, so this comes before the selection is read.
    if (m_openEditor)
        finishCellEdit();
    const int row = m_table.GetCurSel();
    int column = PressedColumn(m_table, point);
    // The column goes first: -1 also stands for no selected row, which IsItemEnabled would answer
    // with a non-zero LB_ERR.
    if (column < 0 || !m_table.IsItemEnabled(row))
        return;
    static constexpr UINT kEditors[] = {IDC_TOP, IDC_BOTTOM, IDC_LINE_DISTANCE};
    if (column < 3 || column > 5)
        return;
    const CLayoutLine* line = currentLine();
    const CLineStaff* staffRow = line ? line->GetRow(row) : nullptr;
    const CMeasure* measure = staffRow ? firstMeasure(*staffRow) : nullptr;
    if (!measure)
        return;
    // ApplySpacing writes the three values below to the row named here, so row and values must
    // change together.
    m_editedRow = row;
    m_top = rounded(ToShown(measure->GetParam(0)), 10);
    m_bottom = rounded(ToShown(measure->GetParam(1)), 10);
    m_lineDistance = rounded(ToShown(measure->GetParam(2)), 100);
    showValues();
    int cellRow = row;
    CRect cell;
    if (GetListCellRect(*this, m_table, kTabStops, column, cellRow, cell, false) < 0)
        return;
    const Field& field = kFields[column - 3];
    CWnd* spin = GetDlgItem(static_cast<int>(field.spin));
    CRect spinRect;
    spin->GetWindowRect(&spinRect);
    const int spinWidth = spinRect.Width();
    // The spin takes its width from the cell's right end: a cell from 143 to 200 and a spin 16
    // wide leave 143 to 184 for the edit.
    cell.right -= spinWidth;
    // OnValueChange lets through just the cell editor named here, so the id is set before the
    // editor opens.
    m_openEditor = static_cast<int>(kEditors[column - 3]);
    BeginCellEdit(m_table, m_openEditor, cell);
    spin->MoveWindow(CRect(cell.right, cell.top, cell.right + spinWidth, cell.bottom), TRUE);
    spin->BringWindowToTop();
    spin->ShowWindow(SW_SHOW);
}

void CENFSpacingDlg::finishCellEdit()
{
    if (!m_openEditor)
        return;
    readControls();
    const Field* field = fieldOfEdit(static_cast<UINT>(m_openEditor));
    if (field)
        GetDlgItem(static_cast<int>(field->spin))->ShowWindow(SW_HIDE);
    const int editor = m_openEditor;
    // Cleared before EndCellEdit, so that a change reported while the editor closes no longer
    // counts as an edit.
    m_openEditor = 0;
    EndCellEdit(m_table, editor, 0, m_editedRow);
}

void CENFSpacingDlg::closeTransaction()
{
    // The edit is finished first because it still needs m_editedRow to rebuild the right row.
    finishCellEdit();
    m_editedRow = -1;
    if (m_transaction && m_transaction->GetNestingLevel() > 0)
        m_transaction->End();
}

bool CENFSpacingDlg::CanLeavePosition()
{
    closeTransaction();
    return true;
}

// Nothing is asked: changes are in the score as soon as they are made, so leaving just ends their
// undo group.
bool CENFSpacingDlg::ConfirmPendingChanges()
{
    return CanLeavePosition();
}

void CENFSpacingDlg::OnCopy()
{
    readControls();
    if (m_copyTarget == kCopyAllSystems) {
        // Brings this line up to date first, since its rows are the source of the copy.
        ApplySpacing(false);
        CLayoutLine* line = currentLine();
        CSystem* first = line ? line->GetFirstSystem() : nullptr;
        const CSystemManager* grid = first ? first->GetManager() : nullptr;
        if (grid && m_transaction) {
            std::int32_t spacing = 0;
            ToStored(m_systemSpacing, spacing);
            for (int y = 0; y < grid->GetSystemCount(); ++y)
                grid->GetSystem(y)->ChangeParam(m_transaction, kSystemSpacingParam, spacing);
            for (int r = 0; r < line->GetRowCount(); ++r) {
                const CLineStaff* row = line->GetRow(r);
                const CMeasure* from = row ? firstMeasure(*row) : nullptr;
                if (!from)
                    continue;
                // Read before the loop, which may write to the source measure as well.
                const std::int32_t above = from->GetParam(0), below = from->GetParam(1),
                                   distance = from->GetParam(2);
                // Measures are matched by staff index, not by row, and a system with none at that
                // staff is passed over.
                for (int y = 0; y < grid->GetSystemCount(); ++y)
                    if (CMeasure* m = grid->GetSystem(y)->GetMeasureAt(row->GetStaffIndex()))
                        m->ChangeSizeParams(m_transaction, above, below, distance);
            }
        }
    } else {
        // For the other choice the line's own methods do the spreading, through `toEnd`.
        ApplySpacing(true);
    }
    // Ends the group, making the copy an undo step of its own; the reload then opens a new group
    // for further edits.
    CanLeavePosition();
    ReloadFromCursor();
    syncCursor();
}

void CENFSpacingDlg::OnOK()
{
    // With a cell editor open, OK closes the editor alone; the next one closes the dialog.
    if (m_openEditor) {
        finishCellEdit();
        return;
    }
    closeTransaction();
    EndDialog(IDOK);
}

void CENFSpacingDlg::OnCancel()
{
    // The editor is dropped without being read, since its changes go with the group. Groups ended
    // earlier, by a move or a copy, stay in the score.
    m_openEditor = 0;
    if (m_transaction && m_transaction->GetNestingLevel() > 0)
        m_transaction->Cancel();
    syncCursor();
    EndDialog(IDCANCEL);
}
