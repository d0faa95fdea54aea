/*
 * Collects the options of a reformatting and converts lengths between layout units and centimetres
 * or inches. The caller chooses the unit with SetUnits before the dialog opens, since both the
 * labels and the limits of the exchange depend on it. While it runs, the check boxes themselves
 * decide which fields are enabled, and the proposed scale is only copied from a member the caller
 * has set.
 */
#include "dialogs/FormatScoreDlg.h"

#include "platform/dlg/DataExchange.h"
#include "platform/dlg/SpinButtonCtrl.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>

namespace {

constexpr int IDC_SET_MEASURES = 1001;
constexpr int IDC_MEASURES = 1002;
constexpr int IDC_MEASURES_SPIN = 1003;
constexpr int IDC_SET_INDENTS = 1004;
constexpr int IDC_INDENT_LABEL = 1005;
constexpr int IDC_INDENT = 1006;
constexpr int IDC_INDENT_UNIT = 1007;
constexpr int IDC_SET_SPACING = 1008;
constexpr int IDC_OVER_LABEL = 1009;
constexpr int IDC_OVER = 1010;
constexpr int IDC_OVER_UNIT = 1011;
constexpr int IDC_BELOW_LABEL = 1012;
constexpr int IDC_BELOW = 1013;
constexpr int IDC_BELOW_UNIT = 1014;
constexpr int IDC_BETWEEN_LABEL = 1015;
constexpr int IDC_BETWEEN = 1016;
constexpr int IDC_BETWEEN_UNIT = 1017;
constexpr int IDC_SCALE_SCORE = 1018;
constexpr int IDC_SCALE = 1019;
constexpr int IDC_SCALE_SPIN = 1020;
constexpr int IDC_PERCENT = 1021;
constexpr int IDC_FIND_OPTIMAL = 1022;
constexpr int IDC_PUNCTUATION = 1023;

constexpr UINT IDS_INCHES = 52000;
constexpr UINT IDS_CM = 52001;

// Layout units per thousandth of the unit, and per unit.
double perThousandth(bool metric)
{
    // A millimetre is 360 layout units, which makes 3600 for a centimetre and 2.54 times that,
    // 9144, for an inch.
    return metric ? 3.6 : 9.144;
}
std::int64_t perUnit(bool metric)
{
    return metric ? 3600 : 9144;
}

} // namespace

BEGIN_MESSAGE_MAP(CFormatScoreDlg, CDialog)
ON_BN_CLICKED(IDC_SET_MEASURES, OnCheck)
ON_BN_CLICKED(IDC_SET_INDENTS, OnCheck)
ON_BN_CLICKED(IDC_SET_SPACING, OnCheck)
ON_BN_CLICKED(IDC_SCALE_SCORE, OnCheck)
ON_BN_CLICKED(IDC_PUNCTUATION, OnCheck)
ON_BN_CLICKED(IDC_FIND_OPTIMAL, OnFindOptimal)
END_MESSAGE_MAP()

CFormatScoreDlg::CFormatScoreDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CFormatScoreDlg::SetUnits(bool metric)
{
    m_metric = metric;
    m_unit.LoadString(metric ? IDS_CM : IDS_INCHES);
}

double CFormatScoreDlg::ToUnit(std::int32_t layoutUnits, bool metric)
{
    // Adding a half before the cast rounds a positive length: 1000 units in metric are 277.8
    // thousandths, shown as 0.278. FromUnit turns that into 1000.8 and truncates it to 1000 again.
    const double thousandths = layoutUnits / perThousandth(metric) + 0.5;
    return static_cast<double>(static_cast<std::int64_t>(thousandths)) * 0.001;
}

bool CFormatScoreDlg::FromUnit(double value, bool metric, std::int32_t& layoutUnits)
{
    const double units = value * static_cast<double>(perUnit(metric));
    // The whole part is compared, so a fraction beyond the largest integer still fits. On failure,
    // layoutUnits keeps its old value.
    if (!std::isfinite(units) || std::trunc(units) > INT32_MAX || std::trunc(units) < INT32_MIN)
        return false;
    layoutUnits = static_cast<std::int32_t>(units);
    return true;
}

int CFormatScoreDlg::OptimalScale(std::int32_t maxWidth, std::int32_t maxHeight)
{
    // The division rounds down so that the content still fits, and -1 marks a side that sets no
    // bound. A width of 70000 allows 97 percent and a height of 80000 allows 114, so the result is
    // 97. Small content gives more than 100.
    const std::int64_t byWidth = maxWidth > 0 ? kTargetWidth * 100 / maxWidth : -1;
    const std::int64_t byHeight = maxHeight > 0 ? kTargetHeight * 100 / maxHeight : -1;
    if (byWidth < 0 && byHeight < 0)
        return 100;
    if (byWidth < 0)
        return static_cast<int>(byHeight);
    if (byHeight < 0)
        return static_cast<int>(byWidth);
    return static_cast<int>(std::min(byWidth, byHeight));
}

BOOL CFormatScoreDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_MEASURES_SPIN)))
        spin->SetRange32(1, 10);
    if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SCALE_SPIN)))
        spin->SetRange32(10, 300);
    // The base class has filled the boxes by now, so the fields start out matching them.
    updateEnabling();
    return TRUE;
}

void CFormatScoreDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_SET_MEASURES, m_setMeasures);
    DDX_Text(pDX, IDC_MEASURES, m_measures);
    DDX_Check(pDX, IDC_SET_INDENTS, m_setIndents);
    DDX_Check(pDX, IDC_SET_SPACING, m_setSpacing);
    DDX_Check(pDX, IDC_SCALE_SCORE, m_scaleScore);
    DDX_Check(pDX, IDC_PUNCTUATION, m_punctuation);
    // A typed length must still be a layout length (32 bits) once converted.
    const double limit = static_cast<double>(INT32_MAX / perUnit(m_metric));
    for (const auto& [id, value] :
         {std::pair{IDC_INDENT, &m_indent}, std::pair{IDC_OVER, &m_overStaff},
          std::pair{IDC_BELOW, &m_belowStaff}, std::pair{IDC_BETWEEN, &m_betweenSystems}}) {
        DDX_Text(pDX, id, *value);
        // The check must directly follow its own field's exchange, because a refusal returns the
        // focus to the control exchanged last.
        DDV_MinMaxDouble(pDX, *value, -limit, limit);
    }
    for (int id : {IDC_INDENT_UNIT, IDC_OVER_UNIT, IDC_BELOW_UNIT, IDC_BETWEEN_UNIT})
        DDX_Text(pDX, id, m_unit);
    DDX_Text(pDX, IDC_SCALE, m_scale);
}

void CFormatScoreDlg::updateEnabling()
{
    auto enable = [this](std::initializer_list<int> ids, int check) {
        // The state comes from the control and not from the member, so it is current even when an
        // exchange has failed.
        const BOOL on = IsDlgButtonChecked(check) == BST_CHECKED;
        for (int id : ids)
            if (CWnd* control = GetDlgItem(id))
                control->EnableWindow(on);
    };
    enable({IDC_MEASURES, IDC_MEASURES_SPIN}, IDC_SET_MEASURES);
    enable({IDC_INDENT, IDC_INDENT_LABEL, IDC_INDENT_UNIT}, IDC_SET_INDENTS);
    enable({IDC_OVER, IDC_BELOW, IDC_BETWEEN, IDC_OVER_LABEL, IDC_OVER_UNIT, IDC_BELOW_LABEL, IDC_BELOW_UNIT,
            IDC_BETWEEN_LABEL, IDC_BETWEEN_UNIT},
           IDC_SET_SPACING);
    // The punctuation box governs no other field and so has no call here.
    enable({IDC_SCALE, IDC_SCALE_SPIN, IDC_FIND_OPTIMAL, IDC_PERCENT}, IDC_SCALE_SCORE);
}

void CFormatScoreDlg::OnCheck()
{
    // The result is ignored on purpose of the layout: a number that cannot be read must not stop
    // the fields from following their boxes.
    UpdateData(TRUE);
    updateEnabling();
}

void CFormatScoreDlg::OnFindOptimal()
{
    // What has been typed is read first, because the second exchange rewrites every field from the
    // members. If reading fails, nothing is changed.
    if (!UpdateData(TRUE))
        return;
    m_scale = m_optimalScale;
    UpdateData(FALSE);
}
