// Ruler guides: the marks the cursor puts on the view's rulers for its page, line and rows, and what
// releasing a dragged mark changes, one "Change position" step each.

#include "view/ScoreCursor.h"

#include "edit/LayoutCommands.h"
#include "edit/PartCommands.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"
#include "view/Ruler.h"
#include "view/RulerGuides.h"
#include "view/Velmora4View.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr UINT IDS_CHANGE_POSITION = 44134;
// Document setting: how part names show (the names offset's mark follows it).
constexpr UINT kPrefPartNames = 8240;
// Palette modes under which no guide shows: zoom and hand.
constexpr std::uint32_t kNoGuideModes = 0x200800;

} // namespace

using vl::view::RulerGuides;

void CScoreCursor::BuildRulerGuides(Ruler& vertical, Ruler& horizontal)
{
    if (m_view && m_view->IsImagePane())
        return;
    vertical.ClearMarks();
    horizontal.ClearMarks();
    if (!ResetPosition() || !m_page || !m_line || !m_part || m_renderingForExport)
        return;
    if (HasSavedViewState())
        RulerGuides::addTo(RulerGuides::ofFullPage(*m_page, *m_part), vertical, horizontal);
    else if (!(GetPaletteModes() & kNoGuideModes))
        RulerGuides::addTo(RulerGuides::ofLine(*m_page, *m_line, *m_part, documentPrefInt(kPrefPartNames, 3)),
                           vertical, horizontal);
}

bool CScoreCursor::ApplyRulerMark(UINT id, int position)
{
    ResetPosition();
    if (!m_transaction || !m_part)
        return false;
    const std::uint32_t kind = RulerGuides::kindOf(id);
    const int rowIndex = RulerGuides::rowOf(id);
    // A line left without width for its music, or a page without room for it, is refused before any step.
    if ((kind == RulerGuides::kLineLeft || kind == RulerGuides::kLineRight) && m_page && m_line &&
        !vl::edit::indentLeavesRoom(
            *m_page, *m_line,
            kind == RulerGuides::kLineLeft ? vl::edit::LineSide::left : vl::edit::LineSide::right, position))
        return false;
    if (const auto margin = RulerGuides::marginOf(kind);
        margin && m_page && !vl::edit::marginLeavesRoom(*m_page, *margin, position))
        return false;
    beginStep(IDS_CHANGE_POSITION);
    switch (kind) {
    case RulerGuides::kLineLeft:
        SetLineWidthFromLeft(position);
        break;
    case RulerGuides::kLineRight:
        SetLineWidthFromRight(position);
        break;
    case RulerGuides::kNamesOffset:
        SetLineSecondOffset(position);
        break;
    case RulerGuides::kTopSpace:
        SetLineTopSpace(position);
        break;
    case RulerGuides::kRowTop:
        SetRowTop(rowIndex, position);
        break;
    case RulerGuides::kRowSpacing:
        SetRowLineSpacing(rowIndex, position);
        break;
    case RulerGuides::kRowSpaceBelow:
        SetRowSpaceBelow(rowIndex, position);
        break;
    case RulerGuides::kTopMargin:
        SetTopMargin(position);
        break;
    case RulerGuides::kBottomMargin:
        SetBottomMargin(position);
        break;
    case RulerGuides::kTitleOffset:
        SetFirstLineIndent(position);
        break;
    case RulerGuides::kComposerOffset:
        SetFirstLineIndent2(position);
        break;
    case RulerGuides::kLeftMargin:
        SetLeftMargin(position);
        break;
    case RulerGuides::kRightMargin:
        SetRightMargin(position);
        break;
    default:
        break;
    }
    m_part->Repaginate();
    ResetPosition();
    endStep();
    return true;
}

void CScoreCursor::SetLineSecondOffset(int position)
{
    if (m_line && m_page)
        vl::edit::setNamesOffset(editContext(), *m_line, position - m_page->m_left);
}

void CScoreCursor::SetLineTopSpace(int position)
{
    if (m_line)
        vl::edit::setLineTopSpace(editContext(), *m_line, position - m_line->GetTop());
}

void CScoreCursor::SetRowSpaceBelow(int rowIndex, int position)
{
    CLineStaff* row = m_line && rowIndex < m_line->GetRowCount() ? m_line->GetRow(rowIndex) : nullptr;
    if (row)
        vl::edit::setRowSpaceBelow(editContext(), *row,
                                   position - m_line->GetStaffRowY(row) - row->GetStaffHeight());
}

void CScoreCursor::SetFirstLineIndent(int position)
{
    if (m_page && m_part)
        vl::edit::setTitleOffset(editContext(), *m_part, false,
                                 position - m_page->GetTitleHeight() - m_page->m_top);
}

void CScoreCursor::SetFirstLineIndent2(int position)
{
    if (m_page && m_part)
        vl::edit::setTitleOffset(editContext(), *m_part, true,
                                 position - m_page->GetComposerHeight() - m_page->GetTitleHeight() -
                                     m_page->m_top);
}

void CScoreCursor::SetTopMargin(int position)
{
    moveMargin(RulerGuides::kTopMargin, position);
}

void CScoreCursor::SetBottomMargin(int position)
{
    moveMargin(RulerGuides::kBottomMargin, position);
}

void CScoreCursor::SetLeftMargin(int position)
{
    moveMargin(RulerGuides::kLeftMargin, position);
}

void CScoreCursor::SetRightMargin(int position)
{
    moveMargin(RulerGuides::kRightMargin, position);
}

void CScoreCursor::moveMargin(UINT kind, int position)
{
    const auto margin = RulerGuides::marginOf(kind);
    if (margin && m_page && m_part)
        vl::edit::moveMargin(editContext(), *m_part, m_page->GetPageNumber(), *margin,
                             vl::edit::marginMovedBy(*m_page, *margin, position),
                             documentPrefInt(kPrefKeepLineWidths, 1) != 0);
}

void CScoreCursor::clearScanLayoutFlag()
{
    vl::edit::clearScannedLayout(editContext());
}

void CScoreCursor::SetLineWidthFromLeft(int position)
{
    runLineWidth(true, position);
}

void CScoreCursor::SetLineWidthFromRight(int position)
{
    runLineWidth(false, position);
}

void CScoreCursor::runLineWidth(bool fromLeft, int position)
{
    runBusy([&](IProgressSink* progress) { ChangeLineWidth(fromLeft, position, progress); });
}

void CScoreCursor::ChangeLineWidth(bool fromLeft, int position, IProgressSink* progress)
{
    if (!m_part || !m_line || !m_page)
        return;
    const LONG indent = fromLeft ? position - m_page->m_left : m_page->m_width - m_page->m_right - position;
    vl::edit::setLineIndent(editContext(), *m_part, *m_line,
                            fromLeft ? vl::edit::LineSide::left : vl::edit::LineSide::right, indent,
                            documentPrefInt(kPrefKeepLineWidths, 1) != 0, progress);
}

void CScoreCursor::SetRowTop(int rowIndex, int position)
{
    if (m_line && rowIndex >= 0 && rowIndex < m_line->GetRowCount())
        vl::edit::moveRow(editContext(), *m_line, rowIndex,
                          position - m_line->GetStaffRowY(m_line->GetRow(rowIndex)));
}

void CScoreCursor::SetRowLineSpacing(int rowIndex, int position)
{
    if (!m_line || rowIndex < 0 || rowIndex >= m_line->GetRowCount())
        return;
    CLineStaff* row = m_line->GetRow(rowIndex);
    vl::edit::setRowHeight(editContext(), *row, position - m_line->GetStaffRowY(row));
}
