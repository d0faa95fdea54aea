/*
 * Lets the user pick a black-and-white threshold on a slider from 0 to 255. DoDataExchange moves
 * the values between the controls and the members, so a caller sets m_threshold before DoModal and
 * reads it afterwards. The loader reaches the dialog through the picker callback installed at the
 * end.
 */
#include "images/ui/ThresholdDlg.h"

#include "images/ImageFiles.h"
#include "platform/dlg/SliderCtrl.h"

BEGIN_MESSAGE_MAP(CThresholdDlg, CDialog)
ON_COMMAND(CThresholdDlg::IDC_PREVIEW, OnPreview)
END_MESSAGE_MAP()

namespace {
constexpr int IDC_SLIDER = 1156;
constexpr int IDC_EXPLANATION = 2033;
constexpr int IDC_APPLY_ALL = 1158;
} // namespace

BOOL CThresholdDlg::OnInitDialog()
{
    // Empty until Preview has been pressed once; the place is remembered only while the caller
    // reuses the same dialog object.
    if (!m_lastRect.IsRectEmpty())
        MoveWindow(&m_lastRect);
    if (!m_showExplanation)
        if (CWnd* text = GetDlgItem(IDC_EXPLANATION))
            text->ShowWindow(SW_HIDE);
    if (!m_showApplyToAll)
        if (CWnd* box = GetDlgItem(IDC_APPLY_ALL))
            box->ShowWindow(SW_HIDE);
    // Set before the base class fills the controls from the members, so that the threshold meets
    // the full range.
    if (auto* slider = dynamic_cast<CSliderCtrl*>(GetDlgItem(IDC_SLIDER)))
        slider->SetRange(0, 255);
    return CDialog::OnInitDialog();
}

void CThresholdDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Slider(pDX, IDC_SLIDER, m_threshold);
    DDX_Check(pDX, IDC_APPLY_ALL, m_applyToAll);
}

void CThresholdDlg::OnPreview()
{
    if (!UpdateData(TRUE))
        return;
    GetWindowRect(&m_lastRect);
    EndDialog(IDC_PREVIEW);
}

int RunThresholdDialog(int proposed)
{
    CThresholdDlg dialog;
    dialog.ShowApplyToAll(false);
    dialog.m_threshold = proposed;
    return dialog.DoModal() == IDOK ? dialog.m_threshold : proposed;
}

void InstallThresholdPicker()
{
    SetThresholdPicker([](const RasterImage*, int suggested) { return RunThresholdDialog(suggested); });
}
