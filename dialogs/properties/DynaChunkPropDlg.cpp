/*
 * Keeps two bounded values in step between the members, the sliders and the number fields.
 * OnInitDialog copies the caller's members into the controls, scrolling brings slider positions
 * back and applies the coupling, and OnOK takes a last reading of sliders, checks and name.
 * ShowValues is the common path for putting both values on screen.
 */
#include "dialogs/properties/DynaChunkPropDlg.h"

#include "dialogs/DlgItems.h"
#include "platform/dlg/SliderCtrl.h"
#include "platform/wnd/WindowMessageMap.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CDynaChunkPropDlg, CDialog)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

namespace {

CSliderCtrl* slider(CWnd& dialog, int id)
{
    return static_cast<CSliderCtrl*>(dialog.GetDlgItem(id));
}

} // namespace

CDynaChunkPropDlg::CDynaChunkPropDlg(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CDynaChunkPropDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_caption);
    SetDlgItemText(IDC_APPLY_ALL, m_applyAllCaption);
    SetDlgItemText(IDC_FIRST_LABEL, m_firstLabel);
    SetDlgItemText(IDC_SECOND_LABEL, m_secondLabel);
    SetDlgItemText(IDC_NONE, m_noneCaption);
    SetDlgItemText(IDC_NAME, m_name);
    // std::clamp in ShowValues needs the lower bound first; reversed bounds would be undefined
    // behaviour.
    if (m_maximum < m_minimum)
        std::swap(m_minimum, m_maximum);
    for (int id : {IDC_FIRST_SLIDER, IDC_SECOND_SLIDER})
        if (CSliderCtrl* s = slider(*this, id))
            s->SetRange(m_minimum, m_maximum, TRUE);
    // Follows SetRange because a trackbar limits a position to the range it has at that moment.
    ShowValues();
    CheckDlgButton(IDC_NONE, m_none ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_APPLY_ALL, m_applyAll ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_FUTURE_FILES, m_futureFiles ? BST_CHECKED : BST_UNCHECKED);
    vl::ShowDlgItems(*this, {IDC_FIRST_SLIDER, IDC_FIRST_VALUE, IDC_FIRST_LABEL}, !m_hideFirst);
    vl::ShowDlgItems(*this, {IDC_SECOND_SLIDER, IDC_SECOND_VALUE, IDC_SECOND_LABEL}, !m_hideSecond);
    vl::ShowDlgItems(*this, {IDC_NONE}, !m_hideNone);
    vl::ShowDlgItems(*this, {IDC_APPLY_ALL}, m_showApplyAll);
    vl::ShowDlgItems(*this, {IDC_FUTURE_FILES}, m_showFutureFiles);
    vl::ShowDlgItems(*this, {IDC_RESET_DEFAULTS}, m_showReset);
    vl::ShowDlgItems(*this, {IDC_NAME, IDC_NAME_LABEL}, m_showName);
    // Comes after the check buttons are set, since it reads the state of IDC_NONE from the
    // control.
    EnableSecond();
    return TRUE;
}

void CDynaChunkPropDlg::ShowValues()
{
    // The clamp writes to the members, so a value outside the bounds comes back changed even if
    // the user moves nothing.
    m_first = std::clamp(m_first, m_minimum, m_maximum);
    m_second = std::clamp(m_second, m_minimum, m_maximum);
    if (CSliderCtrl* s = slider(*this, IDC_FIRST_SLIDER))
        s->SetPos(m_first);
    if (CSliderCtrl* s = slider(*this, IDC_SECOND_SLIDER))
        s->SetPos(m_second);
    SetDlgItemInt(IDC_FIRST_VALUE, static_cast<UINT>(m_first), TRUE);
    SetDlgItemInt(IDC_SECOND_VALUE, static_cast<UINT>(m_second), TRUE);
}

void CDynaChunkPropDlg::EnableSecond()
{
    // While the check button shows, it switches the second value off.
    const bool on = m_hideNone || !IsDlgButtonChecked(IDC_NONE);
    vl::EnableDlgItems(*this, {IDC_SECOND_SLIDER, IDC_SECOND_VALUE}, on);
}

void CDynaChunkPropDlg::OnHScroll(UINT, UINT, CScrollBar* bar)
{
    CSliderCtrl* first = slider(*this, IDC_FIRST_SLIDER);
    CSliderCtrl* second = slider(*this, IDC_SECOND_SLIDER);
    if (!first || !second)
        return;
    m_first = first->GetPos();
    m_second = second->GetPos();
    // The message passes the sending slider as a scroll bar pointer; only its address is compared.
    const bool firstMoved = reinterpret_cast<CWnd*>(bar) == first;
    const bool outOfOrder = (m_firstNotAboveSecond && m_first > m_second) ||
                            (m_secondNotAboveFirst && m_second > m_first);
    if (outOfOrder) {
        // With m_firstNotAboveSecond, dragging the first to 90 while the second is at 60 moves the
        // second to 90; dragging the second to 40 then pulls the first down to 40.
        if (firstMoved)
            m_second = m_first;
        else
            m_first = m_second;
    }
    ShowValues();
}

BOOL CDynaChunkPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_NONE:
            EnableSecond();
            return TRUE;
        case IDC_BACK_TO_DEFAULT:
            m_first = m_firstDefault;
            m_second = m_secondDefault;
            ShowValues();
            CheckDlgButton(IDC_NONE, m_noneDefault ? BST_CHECKED : BST_UNCHECKED);
            // CheckDlgButton sends no click notification, so the second slider has to be updated
            // by hand.
            EnableSecond();
            return TRUE;
        case IDC_RESET_DEFAULTS:
            // Only the defaults change here; the sliders keep their positions until "Back to
            // default" is pressed. The flag tells the caller to store the factory values.
            m_firstDefault = m_firstFactory;
            m_secondDefault = m_secondFactory;
            m_noneDefault = m_noneFactory;
            m_resetPressed = true;
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDynaChunkPropDlg::OnOK()
{
    if (CSliderCtrl* s = slider(*this, IDC_FIRST_SLIDER))
        m_first = s->GetPos();
    if (CSliderCtrl* s = slider(*this, IDC_SECOND_SLIDER))
        m_second = s->GetPos();
    // A hidden check button still reports the state OnInitDialog gave it, so its member comes back
    // unchanged.
    m_none = IsDlgButtonChecked(IDC_NONE) != 0;
    m_applyAll = IsDlgButtonChecked(IDC_APPLY_ALL) != 0;
    m_futureFiles = IsDlgButtonChecked(IDC_FUTURE_FILES) != 0;
    GetDlgItemText(IDC_NAME, m_name);
    m_name.TrimLeft();
    m_name.TrimRight();
    CDialog::OnOK();
}
