/*
 * Shows the staff properties and keeps the controls consistent with one another while the user
 * works. The caller's fields reach the controls through DoDataExchange, OnCommand reacts to each
 * click or list choice, and UpdateControls recomputes the enabled states from the controls
 * themselves, not from the members. The type list shares its indexes with kStaffTypes, and that
 * table also translates between a staff's line data and a row. The drum map is edited in a nested
 * dialog and kept in m_drumMap.
 */
#include "dialogs/properties/StaffPropDlg.h"

#include "dialogs/DlgItems.h"
#include "dialogs/drums/DrumSetDlg.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/DataExchange.h"
#include "platform/dlg/SpinButtonCtrl.h"

#include <iterator>

// The order matters: m_type and the list box rows index this table, and row 0 must stay the
// standard staff because FindStaffType and GetStaffType fall back on it. In each row lines and
// lowestLine add up to 32773. The 2-line percussion row has the same lines and lowestLine as the
// 3-line one and differs by droppedLine.
const CStaffPropDlg::StaffType CStaffPropDlg::kStaffTypes[9] = {
    {"5-line melody (default)", 5, 32768, false, kStandard},
    {"6-string Guitar TAB", 6, 32767, false, kTablature},
    {"5-string Bass Guitar TAB", 5, 32768, false, kTablature},
    {"4-string Bass Guitar TAB", 4, 32769, false, kTablature},
    {"1-line percussion", 1, 32772, false, kPercussion},
    {"2-line percussion", 3, 32770, true, kPercussion},
    {"3-line percussion", 3, 32770, false, kPercussion},
    {"4-line percussion", 4, 32769, false, kPercussion},
    {"5-line percussion", 5, 32768, false, kPercussion},
};

CStaffPropDlg::CStaffPropDlg(CWnd* parent) : CDialog(IDD, parent) {}

// A standard staff takes row 0 whatever its lines are. Otherwise all four values must agree: 5
// lines at 32768 occur in three rows, and only the family separates the bass tablature from the
// percussion.
bool CStaffPropDlg::FindStaffType(int lines, std::int32_t lowestLine, bool droppedLine, int family)
{
    if (family == kStandard) {
        m_type = 0;
        return true;
    }
    for (int i = 0; i < static_cast<int>(std::size(kStaffTypes)); ++i) {
        const StaffType& t = kStaffTypes[i];
        if (t.lines == lines && t.lowestLine == lowestLine && t.droppedLine == droppedLine && t.family == family) {
            m_type = i;
            return true;
        }
    }
    return false;
}

void CStaffPropDlg::GetStaffType(int& lines, std::int32_t& lowestLine, bool& droppedLine, int& family) const
{
    // An index outside the table, such as the -1 of a list without a selection, is read as row 0.
    const StaffType& t = kStaffTypes[m_type >= 0 && m_type < static_cast<int>(std::size(kStaffTypes)) ? m_type : 0];
    lines = t.lines;
    lowestLine = t.lowestLine;
    droppedLine = t.droppedLine;
    family = t.family;
}

BOOL CStaffPropDlg::OnInitDialog()
{
    // The rows must be in the list before the base OnInitDialog runs, since that call transfers
    // m_type into the list and an empty one has nothing to select.
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_TYPE)))
        for (const StaffType& t : kStaffTypes)
            combo->AddString(t.name);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_MEASURES_SPIN)))
        spin->SetRange32(1, kMaxMeasures);
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_NAME, m_name);
    // UpdateControls does not enable this box again, so it keeps the state the caller gave it, and
    // the hide and show buttons follow that state.
    GetDlgItem(IDC_VISIBILITY)->EnableWindow(FALSE);
    UpdateControls();
    return TRUE;
}

void CStaffPropDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_RANGE, m_range);
    DDX_Check(pDX, IDC_VISIBILITY, m_visibility);
    DDX_Radio(pDX, IDC_HIDE, m_show);
    DDX_Check(pDX, IDC_LINE_SPACING, m_lineSpacing);
    DDX_Check(pDX, IDC_SET_MEASURES, m_setMeasures);
    DDX_Check(pDX, IDC_APPLY_TYPE, m_applyType);
    DDX_CBIndex(pDX, IDC_TYPE, m_type);
    DDX_Text(pDX, IDC_MEASURES, m_measures);
    // The limits apply only when the measures box is ticked, so a leftover number in the disabled
    // field can't block OK. The box has to be transferred before this test.
    if (m_setMeasures)
        DDV_MinMaxInt(pDX, m_measures, 1, kMaxMeasures);
}

void CStaffPropDlg::UpdateControls()
{
    auto* range = static_cast<CComboBox*>(GetDlgItem(IDC_RANGE));
    auto* type = static_cast<CComboBox*>(GetDlgItem(IDC_TYPE));
    const bool visibility = IsDlgButtonChecked(IDC_VISIBILITY) != 0;
    const bool allParts = range && range->GetCurSel() == kAllParts;
    // Hiding is not offered for all parts. The choice moves to "show" before "hide" is disabled,
    // so a disabled button is not left selected.
    if (visibility && allParts)
        CheckRadioButton(IDC_HIDE, IDC_SHOW, IDC_SHOW);
    vl::EnableDlgItems(*this, {IDC_HIDE}, visibility && !allParts);
    vl::EnableDlgItems(*this, {IDC_SHOW}, visibility);
    vl::EnableDlgItems(*this, {IDC_LINE_SPACING}, m_hasCurrentLine);
    vl::EnableDlgItems(*this, {IDC_MEASURES, IDC_MEASURES_SPIN}, IsDlgButtonChecked(IDC_SET_MEASURES) != 0);
    const bool applyType = IsDlgButtonChecked(IDC_APPLY_TYPE) != 0;
    vl::EnableDlgItems(*this, {IDC_TYPE}, applyType);
    const int row = type ? type->GetCurSel() : -1;
    // The row test comes first and keeps -1 from indexing the table. The button follows the
    // selected type even while the apply box is unticked.
    vl::EnableDlgItems(*this, {IDC_DRUM_SET}, row >= 0 && kStaffTypes[row].family == kPercussion);
}

void CStaffPropDlg::TypeChosen()
{
    if (m_rangeChosen)
        return;
    // Setting the selection from code sends no CBN_SELCHANGE, so m_rangeChosen stays false and a
    // later type choice may set the range again.
    if (auto* range = static_cast<CComboBox*>(GetDlgItem(IDC_RANGE)))
        range->SetCurSel(kEntirePart);
}

void CStaffPropDlg::OpenDrumSet()
{
    auto* type = static_cast<CComboBox*>(GetDlgItem(IDC_TYPE));
    const int row = type ? type->GetCurSel() : -1;
    if (row < 0)
        return;
    CDrumSetDlg drums(this);
    drums.m_map = m_drumMap;
    // A dropped line is counted in `lines` but is not drawn as one: the 2-line percussion row
    // gives 3 - 1 = 2.
    drums.m_lineCount = kStaffTypes[row].lines - (kStaffTypes[row].droppedLine ? 1 : 0);
    if (drums.DoModal() != IDOK)
        return;
    m_drumMap = drums.m_map;
    // OK marks the map as changed even if it equals the old one; a cancelled drum dialog leaves
    // both fields alone.
    m_drumMapChanged = true;
}

BOOL CStaffPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == CBN_SELCHANGE && id == IDC_RANGE) {
        m_rangeChosen = true;
        UpdateControls();
        return TRUE;
    }
    // Ticking the apply box counts as choosing a type. Unticking it fails the last test and goes
    // on to the general click branch below.
    if ((code == CBN_SELCHANGE && id == IDC_TYPE) ||
        (code == BN_CLICKED && id == IDC_APPLY_TYPE && IsDlgButtonChecked(IDC_APPLY_TYPE))) {
        TypeChosen();
        UpdateControls();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_DRUM_SET) {
        OpenDrumSet();
        return TRUE;
    }
    // OK and Cancel arrive as clicks too, so the refresh has to come before the base class, which
    // may close the dialog.
    if (code == BN_CLICKED)
        UpdateControls();
    return CDialog::OnCommand(wParam, lParam);
}
