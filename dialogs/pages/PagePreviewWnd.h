#pragma once
// CPagePreviewWnd: the page preview of the page setup editor. It draws the page scaled into its client
// area with a shadow and four lines at the margins, painting off-screen first. Its mouse messages go to
// the parent dialog (in the dialog's client coordinates), which drags the margins.

#include "platform/dlg/Static.h"

#include <cstdint>

class CDC;

class CPagePreviewWnd : public CStatic
{
    DECLARE_DYNAMIC(CPagePreviewWnd)
public:
    CPagePreviewWnd() = default;
    ~CPagePreviewWnd() override;

    BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Page size and the margins (left, top, right, bottom) in page units; `background` draws the face
    // colour and the page's shadow.
    void SetPage(std::int32_t width, std::int32_t height, const RECT& margins, BOOL background);

    // The page's rectangle in client pixels and pixels per page unit; false for a page without a positive
    // size or an empty client area.
    bool GetPageGeometry(CRect& page, double& scale) const;
    // A client point as a page point (truncated); false where there is no page.
    bool ClientToPage(CPoint client, CPoint& page) const;
    // The margin lines near a page point: bits 32 left, 2 right, 16 top, 1 bottom.
    int HitTest(CPoint page) const;

    std::int32_t GetPageWidth() const { return m_width; }
    std::int32_t GetPageHeight() const { return m_height; }

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    void draw(CDC& dc);
    void forward(UINT message, UINT nFlags, CPoint point);

    CRect m_margins{0, 0, 0, 0};
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    BOOL m_background = TRUE;
};

namespace vl {
// Margin hit bits.
constexpr int kHitLeft = 32, kHitRight = 2, kHitTop = 16, kHitBottom = 1;
} // namespace vl
