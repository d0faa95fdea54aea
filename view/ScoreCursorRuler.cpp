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
#include "view/Velmora4View.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr UINT IDS_CHANGE_POSITION = 44134;
// Document settings: how part names show (the second offset's mark follows it), whether line and
// system widths survive a re-layout.
constexpr UINT kPrefPartNames = 8240;
// Palette modes under which no guide shows: zoom and hand.
constexpr std::uint32_t kNoGuideModes = 0x200800;
constexpr COLORREF kSystemColour = 0;
constexpr COLORREF kTopFill = 0x0000FF, kTopShadow = 0x000033, kTopLight = 0xCCCCFF;
constexpr COLORREF kBottomFill = 0xFF0000, kBottomShadow = 0x330000, kBottomLight = 0xFFCCCC;
// The part's layout mode under which its pages take the scanned pages' margins.
constexpr std::int32_t kScannedPagesLayout = 5;
// Row marks carry the row index in their id's low byte.
constexpr int kMaxMarkedRows = 256;

// The page margin a ruler mark kind moves, if any.
std::optional<vl::edit::PageMargin> rulerMargin(UINT kind)
{
    using vl::edit::PageMargin;
    constexpr std::pair<UINT, PageMargin> kRulerMargins[] = {{0x800, PageMargin::top},
                                                             {0x900, PageMargin::bottom},
                                                             {0xC00, PageMargin::left},
                                                             {0xD00, PageMargin::right}};
    for (const auto& [mark, margin] : kRulerMargins)
        if (mark == kind)
            return margin;
    return std::nullopt;
}

} // namespace

void CScoreCursor::BuildRulerGuides(Ruler& vertical, Ruler& horizontal)
{
    if (m_view && m_view->IsImagePane())
        return;
    vertical.ClearMarks();
    horizontal.ClearMarks();
    if (!ResetPosition() || !m_page || !m_line || !m_part)
        return;
    const CLayoutPage& page = *m_page;
    const auto mark = [](Ruler& ruler, LONG position, std::uint32_t id, BYTE side, BYTE style) {
        // Marks stand on the page: never before its edge.
        ruler.AddRulerMarkColored(std::max<LONG>(position, 0), id, side, style, kSystemColour, kSystemColour,
                                  kSystemColour);
    };
    if (m_renderingForExport)
        return;
    // The full pages show their margins, where the part's pages follow the scanned ones.
    if (HasSavedViewState()) {
        if (m_part->GetPageTemplates().GetLayoutMode() == kScannedPagesLayout) {
            mark(vertical, page.m_top, 2048, 1, 0);
            mark(vertical, page.m_height - page.m_bottom, 2304, 1, 0);
            mark(horizontal, page.m_left, 3072, 1, 0);
            mark(horizontal, page.m_width - page.m_right, 3328, 1, 0);
        }
        return;
    }
    if (GetPaletteModes() & kNoGuideModes)
        return;
    mark(horizontal, page.m_left + m_line->GetLeftIndent(), 256, 1, 0);
    mark(horizontal, page.m_width - page.m_right - m_line->GetRightIndent(), 512, 1, 0);
    const int names = documentPrefInt(kPrefPartNames, 3);
    const bool firstLine = page.IsFirstPageOfPart() && page.IsFirstLine(m_line);
    if (names == 0 || names == 2 || names == 4 || ((names == 1 || names == 3) && firstLine))
        mark(horizontal, page.m_left + m_line->GetNamesOffset(), 768, 0, 0);
    const LONG title = page.GetTitleHeight(), composer = page.GetComposerHeight();
    if (title > 0)
        mark(vertical, static_cast<LONG>(m_part->GetParam(2)) + title + page.m_top, 2560, 0, 1);
    if (composer > 0)
        mark(vertical, static_cast<LONG>(m_part->GetParam(3)) + composer + title + page.m_top, 2816, 0, 1);
    mark(vertical, m_line->GetTop() + m_line->GetTopSpace(), 1024, 1, 1);
    const int rows = std::min(m_line->GetRowCount(), kMaxMarkedRows);
    for (int i = 0; i < rows; ++i) {
        CLineStaff* row = m_line->GetRow(i);
        const LONG top = m_line->GetStaffRowY(row);
        const LONG bottom = top + row->GetStaffHeight();
        const auto index = static_cast<std::uint32_t>(i);
        vertical.AddRulerMarkColored(std::max<LONG>(top, 0), 1280 + index, 1, 0, kTopFill, kTopShadow,
                                     kTopLight);
        vertical.AddRulerMarkColored(std::max<LONG>(bottom, 0), 1536 + index, 0, 0, kBottomFill,
                                     kBottomShadow, kBottomLight);
        if (i == m_line->GetRowCount() - 1)
            vertical.AddRulerMarkColored(std::max<LONG>(bottom + row->GetSpaceBelow(), 0), 1792 + index, 1, 0,
                                         kTopFill, kTopShadow, kTopLight);
    }
}

bool CScoreCursor::ApplyRulerMark(UINT id, int position)
{
    ResetPosition();
    if (!m_transaction || !m_part)
        return false;
    const UINT kind = id & 0xFF00;
    const int rowIndex = static_cast<int>(id & 0xFF);
    // A line left without width for its music, or a page without room for it, is refused before any step.
    if ((kind == 0x100 || kind == 0x200) && m_page && m_line &&
        !vl::edit::indentLeavesRoom(
            *m_page, *m_line, kind == 0x100 ? vl::edit::LineSide::left : vl::edit::LineSide::right, position))
        return false;
    if (const auto margin = rulerMargin(kind);
        margin && m_page && !vl::edit::marginLeavesRoom(*m_page, *margin, position))
        return false;
    beginStep(IDS_CHANGE_POSITION);
    switch (kind) {
    case 0x100:
        SetLineWidthFromLeft(position);
        break;
    case 0x200:
        SetLineWidthFromRight(position);
        break;
    case 0x300:
        SetLineSecondOffset(position);
        break;
    case 0x400:
        SetLineTopSpace(position);
        break;
    case 0x500:
        SetRowTop(rowIndex, position);
        break;
    case 0x600:
        SetRowLineSpacing(rowIndex, position);
        break;
    case 0x700:
        SetRowSpaceBelow(rowIndex, position);
        break;
    case 0x800:
        SetTopMargin(position);
        break;
    case 0x900:
        SetBottomMargin(position);
        break;
    case 0xA00:
        SetFirstLineIndent(position);
        break;
    case 0xB00:
        SetFirstLineIndent2(position);
        break;
    case 0xC00:
        SetLeftMargin(position);
        break;
    case 0xD00:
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
    moveMargin(0x800, position);
}

void CScoreCursor::SetBottomMargin(int position)
{
    moveMargin(0x900, position);
}

void CScoreCursor::SetLeftMargin(int position)
{
    moveMargin(0xC00, position);
}

void CScoreCursor::SetRightMargin(int position)
{
    moveMargin(0xD00, position);
}

void CScoreCursor::moveMargin(UINT kind, int position)
{
    const auto margin = rulerMargin(kind);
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
