/*
 * Applies the drags of the layout marks: line indents, row spacing, page margins and header
 * offsets. applyLayoutMark turns a mark's position into a length or a margin's change and calls
 * the matching command, which opens its own step. markLeavesRoom answers separately whether the
 * position leaves any music area; applyLayoutMark does not ask it, so a caller has to do so first.
 * Commands that change the layout without keeping widths also clear the scanned layout, still
 * inside their step.
 */
#include "edit/LayoutCommands.h"

#include "edit/PartCommands.h"
#include "elements/UndoTransaction.h"
#include "host/ProgressSink.h"
#include "score/Part.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "score/layout/LineWidthMemo.h"
#include "score/records/PageTemplate.h"

#include <algorithm>
#include <optional>

namespace vl::edit {

namespace {

constexpr UINT IDS_CHANGE_POSITION = 44134;
// The part's parameters holding the first page's title and composer offsets.
constexpr int kLayoutTitleOffsetParam = 2, kLayoutComposerOffsetParam = 3;

} // namespace

bool indentLeavesRoom(const CLayoutPage& page, const CLayoutLine& line, LineSide side, LONG position)
{
    // Only the side being moved is taken from the position; the other keeps the line's present
    // indent. With m_left 100, position 250 means a left indent of 150, and a content width of 400
    // with a right indent of 250 then leaves 0, which is refused.
    const LONG left = side == LineSide::left ? position - page.m_left : line.GetLeftIndent();
    const LONG right =
        side == LineSide::right ? page.m_width - page.m_right - position : line.GetRightIndent();
    return page.GetContentWidth() - left - right > 0;
}

void setLineIndent(const CEditContext& context, CPart& part, CLayoutLine& line, LineSide side, LONG indent,
                   bool keepWidths, IProgressSink* progress)
{
    CEditStep step(context, IDS_CHANGE_POSITION);
    CUndoTransaction* transaction = context.transaction();
    // The stage has two steps, the indent and the widths. The second is counted even when no
    // widths are kept, so that the stage still reaches its end.
    if (progress)
        progress->BeginStage(2);
    std::optional<CLineWidthMemo> memo;
    if (keepWidths) {
        // The widths have to be recorded before the indent changes and applied after it; recorded
        // later, they would be those of the changed line.
        memo.emplace(progress, &part);
        memo->Record(false);
    }
    if (side == LineSide::left)
        line.SetLeftIndent(transaction, indent);
    else
        line.SetRightIndent(transaction, indent);
    if (progress)
        progress->Step(1);
    if (memo)
        memo->Apply(transaction);
    if (progress) {
        progress->Step(1);
        progress->EndStage();
    }
    // With kept widths the scanned layout stays as it is.
    if (!memo)
        clearScannedLayout(context);
}

void setNamesOffset(const CEditContext& context, CLayoutLine& line, LONG offset)
{
    CEditStep step(context, IDS_CHANGE_POSITION);
    line.SetNamesOffset(context.transaction(), offset);
}

void setLineTopSpace(const CEditContext& context, CLayoutLine& line, LONG space)
{
    CEditStep step(context, IDS_CHANGE_POSITION);
    // A position above the line's top arrives as a negative space and becomes 0.
    line.SetTopSpace(context.transaction(), std::max<LONG>(space, 0));
    clearScannedLayout(context);
}

void moveRow(const CEditContext& context, CLayoutLine& line, int rowIndex, LONG moved)
{
    // Tested before the step is opened, so a wrong index leaves no empty step.
    if (rowIndex < 0 || rowIndex >= line.GetRowCount())
        return;
    CEditStep step(context, IDS_CHANGE_POSITION);
    CUndoTransaction* transaction = context.transaction();
    CLineStaff* row = line.GetRow(rowIndex);
    CLineStaff* previous = rowIndex > 0 ? line.GetRow(rowIndex - 1) : nullptr;
    // The gap above a row is its own space above plus the previous row's space below, and the move
    // changes that sum. With 30 above, 20 below the previous row and a move of 14, the sum is 64
    // and each gets 32; a move of -80 would give -30, which is held at 0.
    const LONG sum =
        std::max<LONG>(row->GetSpaceAbove() + moved + (previous ? previous->GetSpaceBelow() : 0), 0);
    if (previous) {
        CLayoutLine::ChangeSpaceAbove(transaction, *row, sum / 2);
        CLayoutLine::ChangeSpaceBelow(transaction, *previous, sum / 2);
    } else {
        // The first row has no neighbour to share with and takes the whole gap.
        CLayoutLine::ChangeSpaceAbove(transaction, *row, sum);
    }
    clearScannedLayout(context);
}

void setRowSpaceBelow(const CEditContext& context, const CLineStaff& row, LONG space)
{
    CEditStep step(context, IDS_CHANGE_POSITION);
    CLayoutLine::ChangeSpaceBelow(context.transaction(), row, std::max<LONG>(space, 0));
    clearScannedLayout(context);
}

void setRowHeight(const CEditContext& context, const CLineStaff& row, LONG height)
{
    // The same bit is set in both words before subtracting, so a bit present in only one of them
    // cannot distort the difference.
    const LONG steps = (row.GetTopStep() | 0x80000) - (row.GetBottomStep() | 0x80000);
    // A one-line staff has no height to scale its spacing by: it keeps its spacing.
    if (steps == 0)
        return;
    CEditStep step(context, IDS_CHANGE_POSITION);
    // The spacing covers two steps, hence the factor 2: a height of 80 over 8 steps gives 20. A
    // height of 5 would give 10 / 8 = 1 and is raised to the minimum of 2, as is a negative
    // height.
    CLayoutLine::ChangeLineSpacing(context.transaction(), row, std::max<LONG>(2 * height / steps, 2));
    clearScannedLayout(context);
}

void setTitleOffset(const CEditContext& context, CPart& part, bool composer, LONG offset)
{
    // ChangeParam takes the transaction by reference, so unlike the line and row commands this one
    // does nothing when the edit is not recorded.
    if (!context.transaction())
        return;
    CEditStep step(context, IDS_CHANGE_POSITION);
    // The offset is raised to 0 before the cast, since a negative value would turn into a huge
    // unsigned one.
    part.ChangeParam(*context.transaction(), composer ? kLayoutComposerOffsetParam : kLayoutTitleOffsetParam,
                     static_cast<std::uint32_t>(std::max<LONG>(offset, 0)));
}

bool marginLeavesRoom(const CLayoutPage& page, PageMargin margin, LONG position)
{
    // The sums are made in 64 bits so that a position far off the page cannot overflow them. On a
    // page 1000 high with a top margin of 50, dragging the bottom margin to 40 makes it 960, and
    // 1000 - 50 - 960 = -10 is refused.
    const std::int64_t top = margin == PageMargin::top ? position : page.m_top;
    const std::int64_t bottom =
        margin == PageMargin::bottom ? std::int64_t(page.m_height) - position : page.m_bottom;
    const std::int64_t left = margin == PageMargin::left ? position : page.m_left;
    const std::int64_t right =
        margin == PageMargin::right ? std::int64_t(page.m_width) - position : page.m_right;
    return page.m_height - top - bottom > 0 && page.m_width - left - right > 0;
}

std::int32_t marginMovedBy(const CLayoutPage& page, PageMargin margin, LONG position)
{
    // A positive result means a wider margin on whichever side. For a height of 1000 and a bottom
    // margin of 100, position 850 gives 50, a new margin of 150.
    switch (margin) {
    case PageMargin::top:
        return position - page.m_top;
    case PageMargin::bottom:
        return page.m_height - page.m_bottom - position;
    case PageMargin::left:
        return position - page.m_left;
    case PageMargin::right:
        break;
    }
    return page.m_width - page.m_right - position;
}

void moveMargin(const CEditContext& context, CPart& part, int pageIndex, PageMargin margin,
                std::int32_t delta, bool keepWidths)
{
    if (!context.transaction())
        return;
    CEditStep step(context, IDS_CHANGE_POSITION);
    // The change is made in a local set and reaches the part only through ChangePageTemplates,
    // which also receives the transaction.
    CPageTemplateSet templates = part.GetPageTemplates();
    switch (margin) {
    case PageMargin::top:
        templates.AdjustTopOffset(pageIndex, delta);
        break;
    case PageMargin::bottom:
        templates.AdjustBottomOffset(pageIndex, delta);
        break;
    case PageMargin::left:
        templates.AdjustLeftOffset(pageIndex, delta);
        break;
    case PageMargin::right:
        templates.AdjustRightOffset(pageIndex, delta);
        break;
    }
    // Top and bottom always lay the lines out anew.
    const bool sideways = margin == PageMargin::left || margin == PageMargin::right;
    part.ChangePageTemplates(*context.transaction(), templates, sideways && keepWidths, nullptr);
    clearScannedLayout(context);
}

// An empty result is how the callers tell the other marks from the four margins.
std::optional<PageMargin> marginOf(LayoutMark mark)
{
    switch (mark) {
    case LayoutMark::topMargin:
        return PageMargin::top;
    case LayoutMark::bottomMargin:
        return PageMargin::bottom;
    case LayoutMark::leftMargin:
        return PageMargin::left;
    case LayoutMark::rightMargin:
        return PageMargin::right;
    default:
        return std::nullopt;
    }
}

bool markLeavesRoom(const LayoutMarkPlace& place, LayoutMark mark, LONG position)
{
    // A missing page or line refuses nothing here, and applyLayoutMark then skips the indent.
    // Marks that are neither an indent nor a margin pass at any position.
    if ((mark == LayoutMark::lineLeft || mark == LayoutMark::lineRight) && place.page && place.line &&
        !indentLeavesRoom(*place.page, *place.line,
                          mark == LayoutMark::lineLeft ? LineSide::left : LineSide::right, position))
        return false;
    const auto margin = marginOf(mark);
    return !margin || !place.page || marginLeavesRoom(*place.page, *margin, position);
}

namespace {

// The marks of the page: its margins and the first page's header offsets.
void applyPageMark(const CEditContext& context, CPart& part, const CLayoutPage& page, LayoutMark mark,
                   LONG position, bool keepWidths)
{
    // Header offsets are what remains of the position after the top margin and the heights above
    // it, the text's own included. With m_top 100, title height 40 and composer height 20,
    // position 200 gives a title offset of 60 or a composer offset of 40.
    if (const auto margin = marginOf(mark))
        moveMargin(context, part, page.GetPageNumber(), *margin, marginMovedBy(page, *margin, position),
                   keepWidths);
    else if (mark == LayoutMark::titleOffset)
        setTitleOffset(context, part, false, position - page.GetTitleHeight() - page.m_top);
    else if (mark == LayoutMark::composerOffset)
        setTitleOffset(context, part, true,
                       position - page.GetComposerHeight() - page.GetTitleHeight() - page.m_top);
}

} // namespace

void applyLayoutMark(const CEditContext& context, const LayoutMarkPlace& place, LayoutMark mark, int rowIndex,
                     LONG position, bool keepWidths, IProgressSink* progress)
{
    const CLayoutPage* page = place.page;
    CLayoutLine* line = place.line;
    // Without a line or with an index out of range the row is null, and the three row marks then
    // do nothing.
    CLineStaff* row =
        line && rowIndex >= 0 && rowIndex < line->GetRowCount() ? line->GetRow(rowIndex) : nullptr;
    const LONG rowTop = row ? line->GetStaffRowY(row) : 0;
    // The line's and row's own lengths begin on the line; the indents, names offset and the page's marks
    // on the page.
    switch (mark) {
    case LayoutMark::lineLeft:
    case LayoutMark::lineRight:
        if (line && page && place.part)
            setLineIndent(context, *place.part, *line,
                          mark == LayoutMark::lineLeft ? LineSide::left : LineSide::right,
                          mark == LayoutMark::lineLeft ? position - page->m_left
                                                       : page->m_width - page->m_right - position,
                          keepWidths, progress);
        break;
    case LayoutMark::namesOffset:
        if (line && page)
            setNamesOffset(context, *line, position - page->m_left);
        break;
    case LayoutMark::topSpace:
        if (line)
            setLineTopSpace(context, *line, position - line->GetTop());
        break;
    case LayoutMark::rowTop:
        if (row)
            moveRow(context, *line, rowIndex, position - rowTop);
        break;
    case LayoutMark::rowSpacing:
        if (row)
            setRowHeight(context, *row, position - rowTop);
        break;
    case LayoutMark::rowSpaceBelow:
        // The space starts below the staff: with the row's top at 200 and a staff height of 80,
        // position 310 leaves 30.
        if (row)
            setRowSpaceBelow(context, *row, position - rowTop - row->GetStaffHeight());
        break;
    default:
        // Margins and header offsets arrive here; a mark that applyPageMark does not know either
        // changes nothing.
        if (page && place.part)
            applyPageMark(context, *place.part, *page, mark, position, keepWidths);
        break;
    }
}

} // namespace vl::edit
