// Rectangle selection over the laid-out rows: hit areas and whole measures under the view's band.

#include "elements/HitAreaPool.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/ScoreSelection.h"
#include "score/SelectionRect.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"

#include <algorithm>

namespace {

// Step words of a row's own staff carry this bit, as its hit areas do.
constexpr LONG kOwnStaffStep = 0x80000;

// The band as a rectangle of the row: x in layout units from the row's left edge, y in position words
// (staff step x 256, larger upward). False when the band or the row's record is missing.
bool bandInRow(const CScoreSelection& selection, CScoreDrawContext& context, const CLineStaff& row, RECT& out)
{
    const CSelectionRect* band = selection.GetBand();
    if (!band)
        return false;
    context.SelectStaff(&row);
    const CScoreDrawContext::StaffRecord* record = context.CurrentStaff();
    if (!record)
        return false;
    const CRect doc = band->GetDocRect();
    const CRect device = band->GetDeviceRect();
    const LONG left = record->x + row.GetLeft();
    // Steps are 16-bit: a y far off the staff is brought within reach so that it does not wrap round.
    const double half = std::max(record->space * 0.5, 1.0);
    auto reach = [&](LONG y) {
        const double limit = 30000 * half;
        return static_cast<int>(std::clamp<double>(y, record->topY - limit, record->topY + limit));
    };
    const LONG upper = context.GetStaffStepAtY(reach(device.top), false, 0);
    const LONG lower = context.GetStaffStepAtY(reach(device.bottom), false, 0);
    out.left = doc.left - left;
    out.right = doc.right - left;
    out.top = std::min(upper, lower) * 256;
    out.bottom = std::max(upper, lower) * 256;
    return true;
}

} // namespace

void CLineStaff::SelectAreasInRect(CScoreSelection& selection, CScoreDrawContext& context, bool filtered,
                                   DWORD mode, UINT tool, DWORD extra) const
{
    RECT rect;
    if (!bandInRow(selection, context, *this, rect))
        return;
    for (int index : m_areas) {
        const CLayoutArea* area = m_areaPool->Get(index);
        if (area && area->Overlaps(rect) && (!filtered || area->PassesFilter(mode, tool, extra)))
            selection.AddArea(area);
    }
}

void CLineStaff::CollectMeasuresInRect(CScoreSelection& selection, CScoreDrawContext& context) const
{
    RECT rect;
    if (!bandInRow(selection, context, *this, rect))
        return;
    LONG x = 0;
    for (CMeasure* measure : m_measures) {
        const LONG width = measure->GetSystemWidth();
        CLayoutArea box{};
        box.m_rect = {x, (kOwnStaffStep | kFiveLineBottom) * 256, x + width,
                      (kOwnStaffStep | kFiveLineTop) * 256};
        if (box.Overlaps(rect))
            selection.AddMeasure(measure);
        x += width;
    }
}

void CPart::AddRectToSelection(CScoreSelection& selection, CScoreDrawContext& context) const
{
    for (int p = 0; p < GetPageCount(); ++p)
        for (int l = 0; l < GetPage(p)->GetLineCount(); ++l) {
            const CLayoutLine* line = GetPage(p)->GetLine(l);
            for (int r = 0; r < line->GetRowCount(); ++r)
                line->GetRow(r)->CollectMeasuresInRect(selection, context);
        }
}

void CPart::SelectInRect(CScoreSelection& selection, CScoreDrawContext& context, DWORD mode, UINT tool,
                         DWORD extra) const
{
    for (int p = 0; p < GetPageCount(); ++p)
        for (int l = 0; l < GetPage(p)->GetLineCount(); ++l) {
            const CLayoutLine* line = GetPage(p)->GetLine(l);
            for (int r = 0; r < line->GetRowCount(); ++r)
                line->GetRow(r)->SelectAreasInRect(selection, context, true, mode, tool, extra);
        }
}
