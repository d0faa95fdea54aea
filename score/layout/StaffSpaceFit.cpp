#include "score/layout/StaffSpaceFit.h"

#include "elements/HitAreaPool.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

namespace {

// What lies farther from the staff than this (in steps) is no element's ink but a mark of another kind.
constexpr LONG kStaffSpaceFitReach = 64;

// The spaces above and below the row's staff that its elements' areas need, a staff space to spare; 0
// for a side they do not pass.
std::pair<LONG, LONG> staffSpaceFitOf(CLineStaff& row)
{
    row.EnsureLaidOut();
    const CHitAreaPool* pool = row.GetAreaPool();
    if (!pool)
        return {0, 0};
    // Area y are position words: the staff step times 256, with the staff selector above the step.
    LONG highest = row.GetTopStep(), lowest = row.GetBottomStep();
    const auto reach = [&](LONG word) {
        const LONG step = (word >> 8) & 0xFFFF;
        if (((word >> 8) & 0x2F0000) != 0x80000 || std::abs(step - row.GetBottomStep()) > kStaffSpaceFitReach)
            return;
        highest = std::max(highest, step);
        lowest = std::min(lowest, step);
    };
    for (const auto* list : {&row.GetAreas(), &row.GetLineAreas(), &row.GetLyricAreas()})
        for (int index : *list)
            if (const CLayoutArea* area = pool->Get(index)) {
                reach(area->m_rect.top);
                reach(area->m_rect.bottom);
            }
    const LONG spacing = row.GetLineSpacing();
    const LONG above = (highest - row.GetTopStep()) * spacing / 2;
    const LONG below = (row.GetBottomStep() - lowest) * spacing / 2;
    return {above > 0 ? above + spacing : 0, below > 0 ? below + spacing : 0};
}

} // namespace

namespace vl {

bool fitStaffSpacesToContent(CPart& part)
{
    std::map<CStaff*, std::pair<LONG, LONG>> needed;
    for (int p = 0; p < part.GetPageCount(); ++p) {
        CLayoutPage* page = part.GetPage(p);
        for (int i = 0; page && i < page->GetLineCount(); ++i) {
            CLayoutLine* line = page->GetLine(i);
            for (int r = 0; r < line->GetRowCount(); ++r) {
                CLineStaff* row = line->GetRow(r);
                if (!row->GetStaff())
                    continue;
                const auto [above, below] = staffSpaceFitOf(*row);
                auto& entry = needed[row->GetStaff()];
                entry = {std::max(entry.first, above), std::max(entry.second, below)};
            }
        }
    }
    bool changed = false;
    for (const auto& [staff, spaces] : needed)
        for (int m = 0; m < staff->GetMeasureCount(); ++m) {
            CMeasure* measure = staff->GetMeasureAt(m);
            if (!measure)
                continue;
            for (const auto& [index, space] : {std::pair{0, spaces.first}, std::pair{1, spaces.second}})
                if (measure->GetParam(index) < space) {
                    measure->SetParam(index, space);
                    changed = true;
                }
        }
    return changed;
}

void fitScoreStaffSpacesToContent(CScore& score)
{
    for (int i = 0; i < score.GetPartCount(); ++i)
        if (CPart* part = score.GetPart(i); part && fitStaffSpacesToContent(*part))
            score.Repaginate(part);
}

} // namespace vl
