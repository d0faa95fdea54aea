/*
 * Runs a dialog around one slider, leaving the meaning of its positions to the derived class. The
 * element's value enters through PositionOf when the dialog opens and leaves through ValueAt on
 * OK; in between, the slider control alone holds the current choice.
 */
#include "dialogs/properties/SettingSliderDlg.h"

#include "host/settings/PropertiesOwner.h"
#include "platform/dlg/SliderCtrl.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>

namespace {

IPropertiesOwner* program()
{
    return const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings());
}

} // namespace

BEGIN_MESSAGE_MAP(CSettingSliderDlg, CDialog)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

CSettingSliderDlg::CSettingSliderDlg(UINT idd, const Range& range, CWnd* parent)
    : CDialog(idd, parent), m_range(range)
{
}

int CSettingSliderDlg::position() const
{
    return static_cast<const CSliderCtrl*>(GetDlgItem(IDC_SLIDER))->GetPos();
}

void CSettingSliderDlg::setPosition(int position)
{
    // A value outside the range lands on the nearest end: with positions 0 to 100, 130 becomes
    // 100. ShowPosition gets the clamped number, so the display agrees with the slider.
    position = std::clamp(position, m_range.low, m_range.high);
    static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLIDER))->SetPos(position);
    ShowPosition(position);
}

BOOL CSettingSliderDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The range has to be set before the position, because a slider limits a position to the range
    // it has at that moment.
    static_cast<CSliderCtrl*>(GetDlgItem(IDC_SLIDER))->SetRange(m_range.low, m_range.high, TRUE);
    setPosition(PositionOf(m_value));
    CheckDlgButton(IDC_APPLY_ALL, m_applyAll ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_FUTURE_FILES, m_futureFiles ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CSettingSliderDlg::OnHScroll(UINT, UINT, CScrollBar*)
{
    // The position is read from the control, not from the message, whose position argument is
    // meaningful only for thumb movements.
    ShowPosition(position());
}

BOOL CSettingSliderDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        IPropertiesOwner* settings = program();
        switch (LOWORD(wParam)) {
        case IDC_BACK_TO_DEFAULT:
            // Both sources pass through ValueOfSetting, so the factory number is in the stored
            // form too. m_value is untouched until OK.
            setPosition(PositionOf(ValueOfSetting(settings ? settings->GetSettingInt(m_range.setting)
                                                           : m_range.factory)));
            return TRUE;
        case IDC_RESET_DEFAULTS:
            // Only the setting is written; the slider stays where it is, and a later Cancel does
            // not take the write back.
            if (settings)
                settings->SetSettingInt(m_range.setting, m_range.factory);
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CSettingSliderDlg::OnOK()
{
    // The controls are read before the base OnOK ends the dialog.
    m_value = ValueAt(position());
    m_applyAll = IsDlgButtonChecked(IDC_APPLY_ALL) == BST_CHECKED;
    m_futureFiles = IsDlgButtonChecked(IDC_FUTURE_FILES) == BST_CHECKED;
    CDialog::OnOK();
}
