/*
 * Holds the measure range, staff and voice choices, both before the page has a window and while it
 * is shown. Setters store a value and update the controls if they exist; DoDataExchange moves the
 * members to and from the dialog. UpdateControls derives which controls are usable from the range
 * kind, staff and pitch mode, and resets the voice when it cannot be chosen.
 */
#include "dialogs/transpose/TransposeRangePage.h"

#include "dialogs/DlgItems.h"
#include "platform/dlg/ComboBox.h"
#include "platform/dlg/DataExchange.h"
#include "platform/dlg/SpinButtonCtrl.h"

#include <algorithm>
#include <utility>

CTransposeRangePage::CTransposeRangePage(int lowestBar, int highestBar, std::vector<CString> staffNames,
                                         const Selection* selection)
    : CPropertyPage(IDD), m_lowest(lowestBar), m_highest(std::max(lowestBar, highestBar)),
      m_hasSelection(selection != nullptr), m_staffNames(std::move(staffNames))
{
    m_kind = selection ? kSelectedArea : kEntireScore;
    m_first = selection ? selection->firstBar : m_lowest;
    m_last = selection ? selection->lastBar : m_highest;
}

// The combo's live selection wins; without a window or a selection the stored entry is used.
int CTransposeRangePage::GetStaffEntry() const
{
    if (GetSafeHwnd())
        if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_STAFF)); combo && combo->GetCurSel() >= 0)
            return combo->GetCurSel();
    return m_staff;
}

void CTransposeRangePage::SetStaffEntry(int entry)
{
    // Entry 0 stands for all staves, so the upper limit is the staff count itself: four staves
    // allow 0 to 4.
    m_staff = std::clamp(entry, 0, static_cast<int>(m_staffNames.size()));
    if (GetSafeHwnd()) {
        if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_STAFF)))
            combo->SetCurSel(m_staff);
        UpdateControls();
    }
}

void CTransposeRangePage::SetPitchMode(bool pitch)
{
    m_pitchMode = pitch;
    if (GetSafeHwnd())
        UpdateControls();
    else if (!pitch)
        m_voice = 0;
}

BOOL CTransposeRangePage::OnInitDialog()
{
    // The template's combos hold "All Parts" and the voices; the staves follow in staff order.
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_STAFF)))
        for (const CString& name : m_staffNames)
            combo->AddString(name);
    for (int id : {IDC_FROM_SPIN, IDC_THROUGH_SPIN})
        if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(id)))
            spin->SetRange32(m_lowest, m_highest);
    CPropertyPage::OnInitDialog();
    UpdateControls();
    return TRUE;
}

void CTransposeRangePage::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_ENTIRE, m_kind);
    DDX_CBIndex(pDX, IDC_STAFF, m_staff);
    DDX_CBIndex(pDX, IDC_VOICE, m_voice);
    DDX_Text(pDX, IDC_FROM, m_first);
    // Bar numbers are checked only when the measures choice is active, so m_kind has to be
    // exchanged first. The last bar is checked against the first: in bars 1 to 40, a first bar of
    // 12 allows 12 to 40.
    if (m_kind == kMeasures)
        DDV_MinMaxInt(pDX, m_first, m_lowest, m_highest);
    DDX_Text(pDX, IDC_THROUGH, m_last);
    if (m_kind == kMeasures)
        DDV_MinMaxInt(pDX, m_last, m_first, m_highest);
}

BOOL CTransposeRangePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if ((code == BN_CLICKED && id >= IDC_ENTIRE && id <= IDC_MEASURES) ||
        (code == CBN_SELCHANGE && id == IDC_STAFF)) {
        if (code == BN_CLICKED)
            CheckRadioButton(IDC_ENTIRE, IDC_MEASURES, id);
        // The radio IDs are consecutive in Kind order, so the difference is the kind: 1103 - 1101
        // gives kMeasures.
        m_kind = GetCheckedRadioButton(IDC_ENTIRE, IDC_MEASURES) - IDC_ENTIRE;
        m_staff = GetStaffEntry();
        UpdateControls();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CTransposeRangePage::UpdateControls()
{
    const int kind = GetCheckedRadioButton(IDC_ENTIRE, IDC_MEASURES) - IDC_ENTIRE;
    vl::EnableDlgItems(*this, {IDC_FROM, IDC_FROM_SPIN, IDC_THROUGH, IDC_THROUGH_SPIN}, kind == kMeasures);
    vl::EnableDlgItems(*this, {IDC_SELECTED}, m_hasSelection);
    vl::EnableDlgItems(*this, {IDC_STAFF}, kind != kSelectedArea);
    // Entry 0 means all staves, so a voice needs an entry above 0 as well as pitch mode.
    const bool voices = m_pitchMode && GetStaffEntry() > 0;
    if (!voices) {
        m_voice = 0;
        if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_VOICE)))
            combo->SetCurSel(0);
    }
    vl::EnableDlgItems(*this, {IDC_VOICE}, voices);
}
