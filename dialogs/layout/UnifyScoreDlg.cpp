/*
 * Moves the choices between the dialog's controls and its members, and greys the controls whose
 * governing box is unticked. Opening fills the controls from the members before the enabling is
 * set. A click on a governing box reads the controls back first, since the enabling is worked out
 * from the members.
 */
#include "dialogs/layout/UnifyScoreDlg.h"

#include "platform/dlg/DataExchange.h"
#include "platform/wnd/WindowMessageMap.h"

namespace {

constexpr int IDC_UNIFY_KEYS = 1001;
constexpr int IDC_KEY_TOPMOST = 1002;
constexpr int IDC_KEY_FIRST_MEASURE = 1003;
constexpr int IDC_UNIFY_TIMES = 1004;
constexpr int IDC_UNIFY_CLEFS = 1005;
constexpr int IDC_PARSE_CHANGES = 1006;
constexpr int IDC_UNIFY_SPACING = 1007;
constexpr int IDC_SPACING_ACTIVE = 1008;
constexpr int IDC_SPACING_FIRST = 1009;
constexpr int IDC_DO_NOT_LAUNCH = 1010;

} // namespace

BEGIN_MESSAGE_MAP(CUnifyScoreDlg, CDialog)
ON_BN_CLICKED(IDC_UNIFY_KEYS, OnGoverningBox)
ON_BN_CLICKED(IDC_UNIFY_CLEFS, OnGoverningBox)
ON_BN_CLICKED(IDC_UNIFY_SPACING, OnGoverningBox)
END_MESSAGE_MAP()

CUnifyScoreDlg::CUnifyScoreDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CUnifyScoreDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_UNIFY_KEYS, m_unifyKeys);
    // A radio exchange names the first button of its group and stores a zero-based index, so the
    // buttons' order must match the header's enums: the second button gives 1, kKeyFirstMeasure.
    DDX_Radio(pDX, IDC_KEY_TOPMOST, m_keyBasis);
    DDX_Check(pDX, IDC_UNIFY_TIMES, m_unifyTimes);
    DDX_Check(pDX, IDC_UNIFY_CLEFS, m_unifyClefs);
    DDX_Check(pDX, IDC_PARSE_CHANGES, m_parseChanges);
    DDX_Check(pDX, IDC_UNIFY_SPACING, m_unifySpacing);
    DDX_Radio(pDX, IDC_SPACING_ACTIVE, m_spacingBasis);
    DDX_Check(pDX, IDC_DO_NOT_LAUNCH, m_doNotLaunch);
}

BOOL CUnifyScoreDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    updateEnabling();
    return TRUE;
}

void CUnifyScoreDlg::OnGoverningBox()
{
    UpdateData(TRUE);
    updateEnabling();
}

void CUnifyScoreDlg::updateEnabling()
{
    // The table copies the members' current values, so it is built anew on each call. Greying
    // leaves a control's value alone: a basis chosen earlier is still there when its box is ticked
    // again.
    const struct
    {
        int control;
        int governedBy;
    } rules[] = {
        {IDC_KEY_TOPMOST, m_unifyKeys},      {IDC_KEY_FIRST_MEASURE, m_unifyKeys},
        {IDC_PARSE_CHANGES, m_unifyClefs},   {IDC_SPACING_ACTIVE, m_unifySpacing},
        {IDC_SPACING_FIRST, m_unifySpacing},
    };
    for (const auto& rule : rules)
        if (CWnd* control = GetDlgItem(rule.control))
            control->EnableWindow(rule.governedBy ? TRUE : FALSE);
}
