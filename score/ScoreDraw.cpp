// The score's and the parts' page forwarders of drawing: registration of every page with the drawing
// context and the drawing of the pages that a paint reaches.

#include "render/ScoreDrawContext.h"

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/layout/LayoutPage.h"
#include <algorithm>

// One part with a page is enough to count as laid out, so pages are made only when no part has
// any. A score without parts is left as it is.
void CScore::EnsurePages()
{
    const bool laidOut = std::any_of(m_parts.begin(), m_parts.end(),
                                     [](const auto& part) { return part->GetPageCount() > 0; });
    if (!laidOut && !m_parts.empty()) {
        Repaginate(nullptr);
        CollectPages();
    }
}

// The reset comes first so that only pages registered now are known. The drawing methods below
// look pages up in the context and skip those it does not know, so this has to run before them.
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

void CScore::DrawPageImages(CScoreDrawContext& context, const CRect* clip,
                            std::vector<CPartImageSlots>& slots)
{
    // The slot list may be shorter than the part list, in which case the remaining parts draw no
    // images.
    const size_t parts = std::min(m_parts.size(), slots.size());
    for (size_t i = 0; i < parts; ++i)
        m_parts[i]->DrawPageImages(context, clip, slots[i]);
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
            // An empty intersection gives false, so a page that only touches the clip along an
            // edge is skipped.
            if (!meet.IntersectRect(&sheet, clip))
                continue;
        }
        page->Draw(context, cursor, 0);
    }
}

void CPart::DrawPageImages(CScoreDrawContext& context, const CRect* clip, CPartImageSlots& slots)
{
    for (size_t p = 0; p < m_pages.size(); ++p) {
        CLayoutPage* page = m_pages[p].get();
        const int index = context.IndexOfPage(page);
        if (index < 0)
            continue;
        CRect sheet = context.GetPageRectWithGap(index);
        if (clip) {
            CRect meet;
            if (!meet.IntersectRect(&sheet, clip))
                continue;
        }
        context.RenderPageFrame(page, true);
        // The frame is already drawn at this point, so a page without a slot or picture still
        // shows its frame.
        if (p >= slots.size())
            continue;
        std::unique_ptr<CBitmap>& picture = slots[p];
        // The picture is rendered at the first paint that needs it and stays in the caller's slot.
        // It keeps the zoom of that moment until the slot is emptied. A failed rendering leaves
        // the slot empty, so the next paint tries again.
        if (!picture) {
            const CSize size = page->GetPageSize();
            picture = m_images.RenderPage(static_cast<int>(p), context.GetZoom(), size.cx, size.cy);
        }
        if (!picture)
            continue;
        CDC source;
        if (!source.CreateCompatibleDC(nullptr))
            continue;
        CBitmap* old = source.SelectObject(picture.get());
        context.RenderPageImage(page, &source, clip ? *clip : sheet);
        // The old bitmap goes back in before the device context ends, because the picture lives on
        // in its slot and must not stay selected.
        source.SelectObject(old);
    }
}
