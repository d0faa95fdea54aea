// The score's and the parts' page forwarders of drawing: registration of every page with the drawing
// context and the drawing of the pages that a paint reaches.

#include "render/ScoreDrawContext.h"

#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LayoutPage.h"
#include <algorithm>

void CScore::EnsurePages()
{
    const bool laidOut = std::any_of(m_parts.begin(), m_parts.end(),
                                     [](const auto& part) { return part->GetPageCount() > 0; });
    if (!laidOut && !m_parts.empty()) {
        Repaginate(nullptr);
        CollectPages();
    }
}

void CScore::RegisterGeometry(CScoreDrawContext& context)
{
    context.Reset(static_cast<int>(m_pageViewMode));
    for (const auto& part : m_parts)
        part->RegisterGeometry(context);
}

void CScore::DrawPages(CScoreDrawContext& context, const ILayoutCursor* cursor, const CRect* clip)
{
    for (const auto& part : m_parts)
        part->DrawPages(context, cursor, clip);
}

void CPart::RegisterGeometry(CScoreDrawContext& context)
{
    for (const auto& page : m_pages)
        page->RegisterGeometry(context);
}

void CPart::DrawPages(CScoreDrawContext& context, const ILayoutCursor* cursor, const CRect* clip)
{
    for (const auto& page : m_pages) {
        const int index = context.IndexOfPage(page.get());
        if (index < 0)
            continue;
        if (clip) {
            CRect sheet = context.GetPageRectWithGap(index);
            CRect meet;
            if (!meet.IntersectRect(&sheet, clip))
                continue;
        }
        page->Draw(context, cursor, 0);
    }
}
