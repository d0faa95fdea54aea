/*
 * Opens the staff dialog for one line of a staff and translates the answer into the edit layer's
 * StaffProperties. The two helpers map the dialog's range and family numbers to the edit layer's
 * enums. Optional changes are filled in only where the user asked for them, so the untouched
 * fields keep their defaults.
 */
#include "dialogs/properties/StaffPropertiesRequest.h"

#include "dialogs/properties/StaffPropDlg.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/layout/LineStaff.h"

#include <algorithm>

namespace vl::dialogs {
namespace {

// Measure parameters: line count, bottom line step, the dropped-line word.
constexpr int kStaffParamLines = 4, kStaffParamBottomStep = 5, kStaffParamDropped = 6;
constexpr std::int32_t kDroppedLineWord = 2;

// Whatever is none of the three named ranges, including a -1 from an empty selection, becomes
// entireStaff.
vl::edit::StaffRange staffRangeOf(int range)
{
    return range == CStaffPropDlg::kAllParts      ? vl::edit::StaffRange::allStaves
           : range == CStaffPropDlg::kSystemOn    ? vl::edit::StaffRange::systemOn
           : range == CStaffPropDlg::kCurrentLine ? vl::edit::StaffRange::currentLine
                                                  : vl::edit::StaffRange::entireStaff;
}

vl::edit::StaffType staffTypeOf(const CStaffPropDlg& dialog)
{
    // GetStaffType writes straight into the result except for the family, which needs a local
    // number before it can be mapped to the enum.
    vl::edit::StaffType type;
    int family = CStaffPropDlg::kStandard;
    dialog.GetStaffType(type.lines, type.bottomStep, type.droppedLine, family);
    type.family = family == CStaffPropDlg::kStandard     ? vl::edit::StaffFamily::standard
                  : family == CStaffPropDlg::kPercussion ? vl::edit::StaffFamily::percussion
                                                         : vl::edit::StaffFamily::tablature;
    return type;
}

} // namespace

std::optional<vl::edit::StaffProperties> StaffPropertiesRequest::ask(const CLineStaff& row) const
{
    const CStaff* staff = row.GetStaff();
    // A row without a staff gives the same empty answer as Cancel, and no dialog appears.
    if (!staff)
        return std::nullopt;
    CStaffPropDlg dlg(m_parent);
    dlg.m_name = staff->GetName();
    dlg.m_drumMap = staff->GetDrumSetMap();
    dlg.m_hasCurrentLine = true;
    dlg.m_show = 1;
    // The first measure of the row stands for the whole line; a row without measures leaves the
    // dialog on its first type.
    const CMeasure* first = row.GetMeasures().empty() ? nullptr : row.GetMeasures().front();
    // Other staves skip the lookup because row 0 is already the default. If no row matches, the
    // result is ignored and row 0 stays selected as well.
    if (first && (staff->IsPercussionStaff() || staff->IsTablatureStaff()))
        dlg.FindStaffType(first->GetParam(kStaffParamLines), first->GetParam(kStaffParamBottomStep),
                          first->GetParam(kStaffParamDropped) == kDroppedLineWord,
                          staff->IsTablatureStaff() ? CStaffPropDlg::kTablature : CStaffPropDlg::kPercussion);
    if (dlg.DoModal() != IDOK)
        return std::nullopt;
    vl::edit::StaffProperties properties;
    properties.range = staffRangeOf(dlg.m_range);
    properties.copyLineSpacing = dlg.m_lineSpacing != FALSE;
    // The map is passed on only after an OK in the drum dialog, so an unopened or cancelled one
    // leaves drumSet unset.
    if (dlg.m_drumMapChanged)
        properties.drumSet = dlg.m_drumMap;
    if (dlg.m_applyType)
        properties.type = staffTypeOf(dlg);
    // The clamp keeps the answer within 1 to 20 whatever the field holds: 0 would give 1 and 25
    // would give 20.
    if (dlg.m_setMeasures)
        properties.measuresPerLine = std::clamp(dlg.m_measures, 1, CStaffPropDlg::kMaxMeasures);
    return properties;
}

} // namespace vl::dialogs
