/*
 * Stacks a part's lines of music on one page and finds where a line stands or which line holds a
 * bar or system. AddLine justifies, builds and measures an offered line, then either takes
 * ownership or leaves it with the caller, who can offer it to another page. Line positions are
 * summed from the margin, the title room and the line heights on each call, while the used height
 * is a running total that AddLine raises and TakeLines resets.
 */
#include "score/layout/LayoutPage.h"

#include "elements/BarlineChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPools.h"

#include <utility>

CLayoutPage::CLayoutPage(const CPageTemplate& pageTemplate, int pageNumber, CPart* part)
    : CPageTemplate(pageTemplate), m_pageNumber(pageNumber), m_part(part)
{
    m_lines.reserve(10);
}

CLayoutPage::~CLayoutPage() = default;

void CLayoutPage::SetTitleHeights(LONG title, LONG composer)
{
    m_titleHeight = title;
    m_composerHeight = composer;
}

bool CLayoutPage::AddLine(std::unique_ptr<CLayoutLine>& line)
{
    if (!line)
        return false;
    // Done for each offered line, since one refused by another page was justified to that page's
    // width.
    line->Justify(GetContentWidth());
    CScore* score = m_part ? m_part->GetScore() : nullptr;
    CLayoutPools* pools = score ? &score->GetLayoutPools() : nullptr;
    // A line refused by the page before, or kept from the last layout, has its rows already.
    if (!line->HasRowsAsBuilt())
        line->BuildRows(pools ? &pools->areas : nullptr, pools ? &pools->handles : nullptr,
                        pools ? &pools->eventBoxes : nullptr);
    const LONG height = line->ComputeHeight();
    // An empty page skips both refusals, or a tall line or one that starts with a page break would
    // fit nowhere. Otherwise, with content height 24000, title room 7620 and 12000 used, a line of
    // 5000 is refused (24620), while one of 4380 fits exactly.
    if (!m_lines.empty()) {
        if (m_titleHeight + m_composerHeight + m_usedHeight + height > GetContentHeight())
            return false;
        if (line->StartsWithPageBreak())
            return false;
    }
    if (height > GetContentHeight())
        line->ShrinkSpaces(height - GetContentHeight());
    line->SetPage(this);
    // Measured again, because ShrinkSpaces may have changed the height.
    m_usedHeight += line->ComputeHeight();
    line->PlaceSystems();
    // The caller's pointer is null from here on; after a refusal it still holds the line.
    m_lines.push_back(std::move(line));
    return true;
}

std::vector<std::unique_ptr<CLayoutLine>> CLayoutPage::TakeLines()
{
    m_usedHeight = 0;
    return std::exchange(m_lines, {});
}

bool CLayoutPage::IsFirstPageOfPart() const
{
    return m_part && m_part->GetFirstPage() == this;
}

CLayoutPage* CLayoutPage::GetNextPage() const
{
    return m_part ? m_part->GetNextPage(this) : nullptr;
}

CLayoutLine* CLayoutPage::GetLine(int index) const
{
    if (index < 0 || index >= GetLineCount())
        return nullptr;
    return m_lines[static_cast<size_t>(index)].get();
}

int CLayoutPage::IndexOfLine(const CLayoutLine* line) const
{
    for (int i = 0; i < GetLineCount(); ++i) {
        if (m_lines[static_cast<size_t>(i)].get() == line)
            return i;
    }
    return -1;
}

bool CLayoutPage::IsFirstLine(const CLayoutLine* line) const
{
    return !m_lines.empty() && m_lines.front().get() == line;
}

bool CLayoutPage::IsLastLine(const CLayoutLine* line) const
{
    return !m_lines.empty() && m_lines.back().get() == line;
}

CLayoutLine* CLayoutPage::GetPreviousLine(const CLayoutLine* line, bool wrap) const
{
    if (!line)
        return m_lines.empty() ? nullptr : m_lines.back().get();
    const int index = IndexOfLine(line);
    if (index > 0)
        return m_lines[static_cast<size_t>(index - 1)].get();
    // An index of -1 means the line is not on this page, so wrapping must not turn it into a line
    // of the page before.
    if (index < 0 || !wrap || !m_part)
        return nullptr;
    const CLayoutPage* previous = m_part->GetPreviousPage(this);
    // A null line asks that page for its last line; an empty page gives null.
    return previous ? previous->GetPreviousLine(nullptr, false) : nullptr;
}

LONG CLayoutPage::GetLineOffset(const CLayoutLine* line) const
{
    LONG offset = m_top + m_titleHeight + m_composerHeight;
    for (const auto& candidate : m_lines) {
        if (candidate.get() == line)
            return offset;
        offset += candidate->ComputeHeight();
    }
    return -1;
}

LONG CLayoutPage::GetLineTop(const CLayoutLine* line) const
{
    const LONG offset = GetLineOffset(line);
    return offset < 0 ? -1 : offset + line->GetTopSpace();
}

CLayoutLine* CLayoutPage::FindLineByMeasureNumber(std::int32_t number) const
{
    for (const auto& line : m_lines) {
        const CSystem* first = line->GetFirstSystem();
        const CSystem* last = line->GetLastSystem();
        // Tests the span between the line's end systems, so bars 5 to 8 match 7 without a look at
        // the systems between. A line without systems is passed over.
        if (first && last && first->GetBarNumber() <= number && last->GetBarNumber() >= number)
            return line.get();
    }
    return nullptr;
}

CLayoutLine* CLayoutPage::FindLineBySystemIndex(int index) const
{
    for (const auto& line : m_lines) {
        const CSystem* first = line->GetFirstSystem();
        const CSystem* last = line->GetLastSystem();
        if (first && last && static_cast<int>(first->GetIndex()) <= index &&
            static_cast<int>(last->GetIndex()) >= index)
            return line.get();
    }
    return nullptr;
}

CLayoutLine* CLayoutPage::FindLineBySystem(const CSystem* system) const
{
    for (const auto& line : m_lines) {
        for (const auto& entry : line->GetSystems()) {
            if (entry.system == system)
                return line.get();
        }
    }
    return nullptr;
}

void CLayoutPage::FitHeightToFirstLine()
{
    if (!m_lines.empty())
        m_height = m_composerHeight + m_titleHeight + m_bottom + m_top + m_lines.front()->ComputeHeight();
}

void CLayoutPage::RelayoutLines()
{
    for (const auto& line : m_lines)
        if (!line->IsLaidOut())
            line->Relayout();
}
