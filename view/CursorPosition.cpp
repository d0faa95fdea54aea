/*
 * Keeps page, line and row indices as the lasting position and the pointers as a cache of them.
 * Refresh clamps the indices and looks the pointers up; ResetPosition skips that while
 * m_generation equals the score's layout generation, and a m_generation of 0 forces it. The moves
 * resolve first, then work out a target page and line and hand them to navigateTo, which refreshes
 * and calls the owner's hook. moveToRow and trackRow go the other way, from pointers to indices.
 */
#include "view/CursorPosition.h"

#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LayoutPools.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <limits>

namespace vl::view {

void CursorPosition::clearResolved()
{
    m_part = nullptr;
    m_page = nullptr;
    m_line = nullptr;
    m_row = nullptr;
}

void CursorPosition::SetIndices(int page, int line, int row)
{
    m_pageIndex = page;
    m_lineIndex = line;
    m_rowIndex = row;
    m_generation = 0;
}

bool CursorPosition::Refresh()
{
    // Nothing found must leave nothing behind: the old pointers may name a layout that is gone.
    clearResolved();
    const int pages = m_score ? m_score->GetPageCount() : 0;
    // With no pages the upper bound would be -1, and std::clamp needs a low bound not above the
    // high one; the inner max keeps it at 0. Index 7 in a score of 5 pages becomes 4.
    m_pageIndex = std::clamp(m_pageIndex, 0, std::max(pages - 1, 0));
    CLayoutPage* page = pages > 0 ? m_score->GetPage(m_pageIndex) : nullptr;
    CLayoutLine* line = nullptr;
    if (page && page->GetLineCount() > 0) {
        m_lineIndex = std::clamp(m_lineIndex, 0, page->GetLineCount() - 1);
        line = page->GetLine(m_lineIndex);
    }
    if (!line) {
        afterRefresh(false);
        return false;
    }
    const int rows = line->GetRowCount();
    // Only the upper side is limited: -1 stays and means no row. Row 3 on a line of 2 rows becomes
    // 1, and a line without rows gives -1.
    if (m_rowIndex >= rows)
        m_rowIndex = rows - 1;
    m_page = page;
    m_part = page->GetPart();
    m_partIndex = m_part ? static_cast<int>(m_part->GetIndex()) : 0;
    m_line = line;
    m_row = m_rowIndex >= 0 && m_rowIndex < rows ? line->GetRow(m_rowIndex) : nullptr;
    // The hook sees the resolved pointers, but a touched area set inside it is forgotten just
    // below.
    afterRefresh(true);
    m_generation = m_score->GetLayoutGeneration();
    m_touchedIndex = -1;
    m_touchedOwner = nullptr;
    return true;
}

bool CursorPosition::ResetPosition()
{
    // Generation 0 marks changed indices, so it is tested apart and cannot pass as current even if
    // the score's own count were 0.
    if (m_score && m_generation != 0 && m_generation == m_score->GetLayoutGeneration())
        return true;
    return Refresh();
}

void CursorPosition::SyncWithScore()
{
    // Comes before ResetPosition, which notices the new layout only if the generation has moved by
    // then.
    if (m_part)
        m_part->Repaginate();
    ResetPosition();
}

bool CursorPosition::SyncWithLine(CLayoutLine* line, std::uint32_t generation)
{
    // The line lives only as long as the layout it was taken from.
    if (line && m_score && generation == m_score->GetLayoutGeneration() && RelayoutLineAlone(*line))
        return true;
    SyncWithScore();
    return false;
}

bool CursorPosition::RelayoutLineAlone(CLayoutLine& line)
{
    CLayoutPage* page = line.GetPage();
    CPart* part = page ? page->GetPart() : nullptr;
    if (!part || !part->RelayoutLine(line))
        return false;
    // The line's rows gave their hit areas back.
    m_touchedIndex = -1;
    m_touchedOwner = nullptr;
    afterLineRelayout();
    return true;
}

CLayoutLine* CursorPosition::FindLineOfSystems(std::uint32_t partId,
                                               const std::vector<std::uint32_t>& systemIds) const
{
    CPart* part = m_score && !systemIds.empty() ? m_score->FindPartById(partId) : nullptr;
    CSystem* first = part ? part->FindSystemById(systemIds.front()) : nullptr;
    CLayoutLine* line = first ? part->FindLineBySystem(first) : nullptr;
    // Equal counts let the loop below index systemIds by the system's place in the line. Ids 4 and
    // 5 do not match a line holding 4, 5 and 6.
    if (!line || line->GetSystemCount() != static_cast<int>(systemIds.size()))
        return nullptr;
    for (int i = 0; i < line->GetSystemCount(); ++i)
        if (line->GetSystemAt(i)->GetId() != systemIds[static_cast<size_t>(i)])
            return nullptr;
    return line;
}

void CursorPosition::RelayoutPageRows()
{
    if (!ResetPosition() || !m_page)
        return;
    for (int i = 0; i < m_page->GetLineCount(); ++i)
        if (CLayoutLine* line = m_page->GetLine(i))
            line->RelayoutRows();
}

const CLayoutLine* CursorPosition::GetCurrentLine()
{
    ResetPosition();
    return m_line;
}

CString CursorPosition::GetPageLabel()
{
    ResetPosition();
    return m_page ? m_page->m_name : CString();
}

CSize CursorPosition::GetPageSize()
{
    ResetPosition();
    return m_page ? m_page->GetPageSize() : CSize(0, 0);
}

int CursorPosition::GetPageNumber()
{
    ResetPosition();
    return m_page ? m_page->GetPageNumber() : 0;
}

int CursorPosition::GetPartPageCount()
{
    ResetPosition();
    return m_part ? m_part->GetPageCount() : 0;
}

int CursorPosition::GetPartCount() const
{
    return m_score ? m_score->GetPartCount() : 0;
}

void CursorPosition::NextPage()
{
    ++m_pageIndex;
    m_generation = 0;
}

void CursorPosition::PreviousPage()
{
    if (m_pageIndex <= 0)
        return;
    --m_pageIndex;
    m_generation = 0;
}

bool CursorPosition::IsLastPage()
{
    ResetPosition();
    const int pages = m_score ? m_score->GetPageCount() : 0;
    return pages == 0 ? m_pageIndex == -1 : m_pageIndex == pages - 1;
}

void CursorPosition::SetTouchedArea(const CLayoutArea* area)
{
    // The index decides in GetTouchedArea: for an area that is not live it is -1, and the owner
    // stored beside it then has no effect.
    m_touchedIndex = area && area->IsLive() ? area->m_index : -1;
    m_touchedOwner = area ? area->m_owner : nullptr;
}

CLayoutArea* CursorPosition::GetTouchedArea() const
{
    if (m_touchedIndex < 0 || !m_score)
        return nullptr;
    CLayoutArea* area = m_score->GetLayoutPools().areas.Get(m_touchedIndex);
    // A slot meanwhile taken over by another owner's area gives null instead of the wrong element.
    return area && area->m_owner == m_touchedOwner ? area : nullptr;
}

void CursorPosition::MoveToArea(CLayoutArea* area)
{
    SetTouchedArea(area);
    moveToRow(area ? area->m_row : nullptr);
}

// Climbs from the row to its line and page, then searches each level for the index. Nothing
// changes unless the climb reaches a page. m_generation is left alone, so if it was out of date
// the next ResetPosition resolves again from the indices set here.
bool CursorPosition::moveToRow(CLineStaff* row)
{
    CLayoutLine* line = row ? row->GetLine() : nullptr;
    CLayoutPage* page = line ? line->GetPage() : nullptr;
    if (!page || !m_score)
        return false;
    m_row = row;
    m_line = line;
    m_page = page;
    m_part = page->GetPart();
    m_rowIndex = -1;
    for (int i = 0; i < line->GetRowCount(); ++i)
        if (line->GetRow(i) == row)
            m_rowIndex = i;
    m_lineIndex = std::max(page->IndexOfLine(line), 0);
    m_pageIndex = std::max(m_score->IndexOfPage(page), 0);
    m_partIndex = m_part ? static_cast<int>(m_part->GetIndex()) : 0;
    return true;
}

bool CursorPosition::trackPage(int index)
{
    // Kept aside because Refresh overwrites m_partIndex. The line and row indices carry over to
    // the new page and are cut down to what it has.
    const int oldPart = m_partIndex;
    if (index >= 0 && m_score && index < m_score->GetPageCount() && index != m_pageIndex) {
        m_pageIndex = index;
        m_generation = 0;
        Refresh();
    }
    return m_partIndex != oldPart;
}

// A row must come with its line, which is asked for the row's index, and a line needs m_page
// already resolved. With both null the current line stays and only the row is dropped.
void CursorPosition::trackRow(CLayoutLine* line, CLineStaff* row)
{
    m_row = row;
    m_rowIndex = row ? line->IndexOfStaffRow(row) : -1;
    if (line) {
        m_line = line;
        m_lineIndex = std::max(m_page->IndexOfLine(line), 0);
    }
}

// --- Moves through the score --------------------------------------------------------------------------

bool CursorPosition::HasNextPart()
{
    ResetPosition();
    // Part indices count from 0: with 3 parts, index 2 gives 2 < 2, so there is no next part.
    return m_partIndex < GetPartCount() - 1;
}

bool CursorPosition::HasPreviousPart()
{
    ResetPosition();
    return m_partIndex > 0;
}

bool CursorPosition::HasNextPage()
{
    // HasNextPart runs first and resolves the position, so m_page and m_part are current in the
    // second half. Page numbers count from 0 within the part: number 2 in a part of 3 pages is the
    // last.
    return HasNextPart() || (m_page && m_part && m_page->GetPageNumber() < m_part->GetPageCount() - 1);
}

bool CursorPosition::HasPreviousPage()
{
    return HasPreviousPart() || (m_page && m_page->GetPageNumber() > 0);
}

bool CursorPosition::HasNextLine()
{
    return HasNextPage() || (m_page && m_line && !m_page->IsLastLine(m_line));
}

bool CursorPosition::HasPreviousLine()
{
    return HasPreviousPart() || (m_page && m_page->GetPageNumber() >= 1) ||
           (m_page && m_line && !m_page->IsFirstLine(m_line));
}

// The line may lie beyond the page's end, as Refresh clamps it. The row index is not reset, so the
// cursor keeps its staff position where the new line has enough rows.
void CursorPosition::navigateTo(int page, int line)
{
    m_pageIndex = page;
    m_lineIndex = line;
    m_generation = 0;
    if (Refresh())
        afterNavigation();
}

void CursorPosition::NextLine()
{
    if (!ResetPosition() || !m_page || !m_line)
        return;
    const bool lastLine = m_page->IsLastLine(m_line);
    // Only the last line of the last part's last page stops the move. Elsewhere the page index
    // runs through the whole score, so adding 1 also crosses into the next part.
    if (!HasNextPart() && m_page->GetPageNumber() >= m_part->GetPageCount() - 1 && lastLine)
        return;
    if (lastLine)
        navigateTo(m_pageIndex + 1, 0);
    else
        navigateTo(m_pageIndex, m_lineIndex + 1);
}

void CursorPosition::PreviousLine()
{
    if (!ResetPosition() || !m_page || !m_line)
        return;
    const bool firstLine = m_page->IsFirstLine(m_line);
    if (m_partIndex == 0 && m_page->GetPageNumber() == 0 && firstLine)
        return;
    // Refresh cuts the largest int down to the last line, so the line count of the page before
    // need not be known here: with 6 lines it becomes 5.
    if (firstLine)
        navigateTo(m_pageIndex - 1, std::numeric_limits<int>::max());
    else
        navigateTo(m_pageIndex, m_lineIndex - 1);
}

void CursorPosition::GoToNextPage()
{
    if (!ResetPosition() || !m_page || !m_part)
        return;
    if (!HasNextPart() && m_page->GetPageNumber() >= m_part->GetPageCount() - 1)
        return;
    navigateTo(m_pageIndex + 1, 0);
}

void CursorPosition::GoToPreviousPage()
{
    if (!ResetPosition() || !m_page)
        return;
    if (m_partIndex == 0 && m_page->GetPageNumber() < 1)
        return;
    navigateTo(m_pageIndex - 1, 0);
}

void CursorPosition::NextPart()
{
    if (!ResetPosition() || !HasNextPart() || !m_part)
        return;
    // IndexOfPage counts through the score, not the part: a part ending at index 4 leads to page
    // index 5.
    navigateTo(m_score->IndexOfPage(m_part->GetLastPage()) + 1, 0);
}

void CursorPosition::PreviousPart()
{
    if (!ResetPosition() || !HasPreviousPart() || !m_part)
        return;
    // Lands on the page just before this part's first, which is the end of the previous part and
    // not its beginning: a part starting at index 5 leads to 4.
    navigateTo(m_score->IndexOfPage(m_part->GetFirstPage()) - 1, 0);
}

// Part and page numbers arrive counted from 1 and are lowered to indices. A bar number is searched
// in the current part alone, page by page, and the first page with a match wins.
void CursorPosition::GoTo(int kind, int number)
{
    if (!ResetPosition() || !m_score)
        return;
    if (kind == 0) {
        const CPart* part = number >= 1 && number <= GetPartCount() ? m_score->GetPart(number - 1) : nullptr;
        const int page = part ? m_score->IndexOfPage(part->GetFirstPage()) : -1;
        if (page >= 0)
            navigateTo(page, 0);
    } else if (kind == 1) {
        if (number >= 1 && number <= m_score->GetPageCount())
            navigateTo(number - 1, 0);
    } else if (kind == 2 && m_part) {
        for (int p = 0; p < m_part->GetPageCount(); ++p) {
            const CLayoutPage* page = m_part->GetPage(p);
            if (const CLayoutLine* line = page ? page->FindLineByMeasureNumber(number) : nullptr) {
                navigateTo(m_score->IndexOfPage(page), page->IndexOfLine(line));
                return;
            }
        }
    }
}

} // namespace vl::view
