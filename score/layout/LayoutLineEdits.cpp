// The undoable edits of a line's systems and rows: widths, indents, margins, spaces and the split of a
// line at a barline. Every change goes through the transaction given.

#include "elements/BarlineChunk.h"
#include "score/Measure.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Writes line edits into the systems and measures through the transaction; the line's own width,
// indent and margin fields are read here but not assigned. Values for a whole system go through
// its ChangeParam with the indices below, while staff spacing goes to the individual measures,
// which number their parameters separately. The line takes its layout parameters from its first
// system, so the indent setters and SetTopSpace write there, and the indent setters first give the
// later systems parameters from elsewhere.
constexpr LONG kSplitGap = 1800;

// These values are passed straight to CSystem's GetParam and ChangeParam, so renumbering one
// redirects the edit. They don't apply to measures: index 0 is the inner margin of a system but
// the space above for a measure.
enum SystemParam
{
    kInnerMargin = 0,
    kLeftIndent = 1,
    kRightIndent = 2,
    kNamesOffset = 3,
    kTopSpace = 4
};

// Empty slots in the row's measure list are skipped.
void changeMeasureParam(CUndoTransaction* transaction, const CLineStaff& row, int index, std::int32_t value)
{
    for (CMeasure* measure : row.GetMeasures())
        if (measure)
            measure->ChangeParam(transaction, index, value);
}

// The given measure parameters of one system's measures onto another's, staff by staff.
void copyMeasureParams(CUndoTransaction* transaction, const CSystem& from, CSystem& to,
                       std::initializer_list<int> indices)
{
    // The two systems may hold different numbers of staves; only the staves both have are copied.
    const int count = std::min(from.GetMeasureCount(), to.GetMeasureCount());
    for (int staff = 0; staff < count; ++staff) {
        const CMeasure* source = from.GetMeasureAt(staff);
        CMeasure* target = to.GetMeasureAt(staff);
        if (!source || !target)
            continue;
        for (int index : indices)
            target->ChangeParam(transaction, index, source->GetParam(index));
    }
}

} // namespace

// With nominal widths equal to the justified ones, justifying again to the same width leaves the
// proportions as they are.
void CLayoutLine::FixSystemWidths(CUndoTransaction* transaction)
{
    for (const SystemEntry& entry : m_systems)
        entry.system->Resize(transaction, entry.system->GetJustifiedWidth());
}

void CLayoutLine::ScaleSystemWidths(CUndoTransaction* transaction, LONG delta)
{
    // A line without content width has nothing to scale by.
    if (m_contentWidth <= 0)
        return;
    // With a content width of 10000 and a delta of 2500 the ratio is 1.25, so a system shown 2000
    // wide gets a nominal width of 2500. The cast drops any fraction.
    const double ratio = static_cast<double>(m_contentWidth + delta) / m_contentWidth;
    for (const SystemEntry& entry : m_systems)
        entry.system->Resize(transaction, static_cast<LONG>(entry.system->GetJustifiedWidth() * ratio));
}

void CLayoutLine::CopyParamsFrom(CUndoTransaction* transaction, const CSystem* source)
{
    if (!source)
        return;
    // Starts at 1 because the first system holds the parameters the line itself uses.
    for (size_t i = 1; i < m_systems.size(); ++i) {
        CSystem* system = m_systems[i].system;
        copyMeasureParams(transaction, *source, *system, {0, 1, 2});
        for (int index : {kInnerMargin, kRightIndent, kLeftIndent, kNamesOffset, kTopSpace})
            system->ChangeParam(transaction, index, source->GetParam(index));
    }
}

void CLayoutLine::CopyParamsFromNext(CUndoTransaction* transaction)
{
    const CSystem* last = GetLastSystem();
    const CSystem* next = last ? last->GetNextSystem() : nullptr;
    CopyParamsFrom(transaction, next ? next : GetFirstSystem());
}

void CLayoutLine::SetLeftIndent(CUndoTransaction* transaction, std::int32_t value)
{
    // Must come before the write below: at the end of the part the source is this line's first
    // system, and copying afterwards would spread the new indent to every system of the line.
    CopyParamsFromNext(transaction);
    if (CSystem* first = GetFirstSystem())
        first->ChangeParam(transaction, kLeftIndent, value);
}

void CLayoutLine::SetRightIndent(CUndoTransaction* transaction, std::int32_t value)
{
    CopyParamsFromNext(transaction);
    // Written after the copy for the same reason as the left indent.
    if (CSystem* first = GetFirstSystem())
        first->ChangeParam(transaction, kRightIndent, value);
}

void CLayoutLine::SetInnerMargin(CUndoTransaction* transaction, std::int32_t value, bool toEnd)
{
    if (!toEnd) {
        for (const SystemEntry& entry : m_systems)
            entry.system->ChangeParam(transaction, kInnerMargin, value);
        return;
    }
    CSystem* first = GetFirstSystem();
    const CSystemManager* grid = first ? first->GetManager() : nullptr;
    if (!grid)
        return;
    // Runs by index in the whole part, so it goes past the systems of this line.
    for (int i = static_cast<int>(first->GetIndex()); i < grid->GetSystemCount(); ++i)
        grid->GetSystem(i)->ChangeParam(transaction, kInnerMargin, value);
}

void CLayoutLine::SetStaffSpacing(CUndoTransaction* transaction, int staffIndex, std::int32_t above,
                                  std::int32_t below, std::int32_t lineDistance, bool toEnd)
{
    ForEachMeasureOfStaff(staffIndex, toEnd,
                          [&](CMeasure& measure) { measure.ChangeSizeParams(transaction, above, below, lineDistance); });
}

void CLayoutLine::SetTopSpace(CUndoTransaction* transaction, std::int32_t value)
{
    if (CSystem* first = GetFirstSystem())
        first->ChangeParam(transaction, kTopSpace, value);
}

// Unlike SetTopSpace, this also reaches the systems that don't start the line, so the value holds
// whichever of them comes to start one.
void CLayoutLine::SetTopSpaceAll(CUndoTransaction* transaction, std::int32_t value)
{
    for (const SystemEntry& entry : m_systems)
        entry.system->ChangeParam(transaction, kTopSpace, value);
}

void CLayoutLine::SetNamesOffset(CUndoTransaction* transaction, std::int32_t value)
{
    for (const SystemEntry& entry : m_systems)
        entry.system->ChangeParam(transaction, kNamesOffset, value);
}

bool CLayoutLine::SplitAtBarline(CUndoTransaction* transaction, const CBarlineChunk* barline, LONG delta)
{
    CSystem* before = barline ? barline->GetSystemBefore() : nullptr;
    CSystem* after = barline ? barline->GetSystemAfter() : nullptr;
    CSystem* first = GetFirstSystem();
    if (!before || !after || !first)
        return false;
    // Taken before any edit, so the top space set below rests on the line's height as it stood
    // before the split.
    const LONG height = ComputeHeight();
    after->ChangeParam(transaction, kLeftIndent, first->GetParam(kLeftIndent) + delta + kSplitGap);
    // Delta moves room from one indent to the other. With both indents 0, a content width of 10000
    // and a delta of 6000, the left indent becomes 7800 and this one 5800.
    first->ChangeParam(transaction, kRightIndent,
                       first->GetParam(kRightIndent) - delta + m_contentWidth + kSplitGap);
    before->Resize(transaction, before->GetNominalWidth() - kSplitGap);
    after->Resize(transaction, after->GetNominalWidth() - kSplitGap);
    // The line that starts with the system after the barline is drawn at the height of this one.
    after->ChangeParam(transaction, kTopSpace, m_topSpace - height);
    // Copies measure parameters only, so the system's indent and top space set above stay.
    copyMeasureParams(transaction, *first, *after, {0, 2, 1, 3});
    return true;
}

void CLayoutLine::ChangeSpaceAbove(CUndoTransaction* transaction, const CLineStaff& row, std::int32_t value)
{
    changeMeasureParam(transaction, row, 0, value);
}

void CLayoutLine::ChangeSpaceBelow(CUndoTransaction* transaction, const CLineStaff& row, std::int32_t value)
{
    changeMeasureParam(transaction, row, 1, value);
}

void CLayoutLine::ChangeLineSpacing(CUndoTransaction* transaction, const CLineStaff& row, std::int32_t value)
{
    changeMeasureParam(transaction, row, 2, value);
}
