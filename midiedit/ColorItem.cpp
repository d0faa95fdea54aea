/*
 * Paints one swatch-and-name row into the device context of a draw request and works out a row's
 * size for a measure request. Painting selects its brush, font and colours inside a saved state,
 * which is restored at the end. Measuring gets no context from its request, so it uses one for the
 * screen.
 */
#include "midiedit/ColorItem.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/GdiDefs.h"
#include "platform/gdi/WindowDC.h"
#include "platform/wnd/SystemMetrics.h"

#include <cstdlib>

void CColorItem::Draw(const DRAWITEMSTRUCT& item, bool highlighted, bool ownFont) const
{
    CDC& dc = *CDC::FromHandle(item.hDC);
    const int saved = dc.SaveDC();
    const CRect whole(item.rcItem);
    dc.FillSolidRect(&whole, GetSysColor(highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    CRect inner = whole;
    inner.DeflateRect(2, 2);
    // The square's side is the row height less the margins: a row 20 high gives a swatch of 16 by
    // 16.
    const CRect swatch(inner.left, inner.top, inner.left + inner.Height(), inner.bottom);
    CBrush brush(m_color);
    dc.SelectObject(&brush);
    dc.Rectangle(&swatch);
    CFont own;
    if (ownFont && own.CreateFont(inner.Height(), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"))
        dc.SelectObject(&own);
    else
        dc.SelectStockObject(DEFAULT_GUI_FONT);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    CRect text(swatch.right + 1, inner.top, whole.right, inner.bottom);
    dc.DrawText(m_name, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // This also deselects the local brush and font, which must happen before their destructors
    // delete them.
    dc.RestoreDC(saved);
}

void CColorItem::Measure(MEASUREITEMSTRUCT& item, const CColorItem* entry)
{
    CClientDC dc(nullptr);
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    const int height = std::abs(static_cast<int>(metrics.tmHeight));
    item.itemHeight = static_cast<UINT>(height);
    // Without an entry only the height and gap count.
    const int name = entry ? dc.GetTextExtent(entry->GetName()).cx : 0;
    item.itemWidth = static_cast<UINT>(name + height + 3);
}
