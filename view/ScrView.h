#pragma once
// CScrView: a view that scrolls in pixels, with two optional ruler bands along its top and left edges
// that stay in place while the contents scroll beneath them. When an extent is too large for a scroll
// bar, a bar unit stands for several pixels. The score view and the MIDI editor's views derive from it.

#include "platform/docview/View.h"

class CScrView : public CView
{
    DECLARE_DYNAMIC(CScrView)
public:
    // Largest bar position before a bar unit stands for more than one pixel.
    static constexpr int kMaxBarPosition = 32760;

    CScrView();

    // Document size in pixels and line steps in scroll units; hides a bar the document does not need.
    void SetScrollSizes(int docWidth, int docHeight, int lineStepX, int lineStepY);
    // Bar positions times their units.
    CPoint GetScrollPosition() const;
    // Scrolls one bar to pixels with a bar code (5 thumb position); negative pixels count as 0.
    void SetScrollPositionPixels(int bar, UINT code, int pixels);
    void ScrollToPixels(int x, int y);
    int GetScrollPositionPixels(int bar) const;
    CPoint GetScrollRangePixels(int bar) const;
    int GetScrollLimitPixels(int bar) const;

    // Low byte: horizontal bar code, high byte: vertical (above 7 for none). Thumb tracking does not
    // scroll: the thumb's release does.
    virtual BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE);
    virtual BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE);
    // The origin follows the scroll position and the bands; printing applies the bands only.
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
    void OnDraw(CDC* pDC) override;
    virtual void ZoomIn() {}
    virtual void ZoomOut() {}
    virtual void OnMouseMove(UINT nFlags, CPoint point);

    int GetTopBand() const { return m_topBand; }
    int GetLeftBand() const { return m_leftBand; }
    void SetBands(int top, int left);
    UINT GetScrollUnit(int bar) const { return bar == SB_HORZ ? m_unitX : m_unitY; }
    CSize GetDocSize() const { return CSize(m_docWidth, m_docHeight); }
    CSize GetScrollExtent() const { return CSize(m_extentX, m_extentY); }
    CPoint GetMaxPosition() const { return CPoint(m_maxPosX, m_maxPosY); }
    CPoint GetLastMouse() const { return CPoint(m_lastMouseX, m_lastMouseY); }

protected:
    void OnSize(UINT nType, int cx, int cy);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    void UpdateBars();
    // The client rectangle without the bands.
    CRect GetContentRect() const;
    DECLARE_MESSAGE_MAP()

    int m_extentX = 0;
    int m_extentY = 0;
    int m_docWidth = 0;
    int m_docHeight = 0;
    int m_pageWidth = 0;
    int m_pageHeight = 0;
    int m_lineStepX = 0;
    int m_lineStepY = 0;
    int m_maxPosX = 0;
    int m_maxPosY = 0;
    int m_lastMouseX = 0;
    int m_lastMouseY = 0;
    int m_topBand = 0;
    int m_leftBand = 0;
    UINT m_unitX = 1;
    UINT m_unitY = 1;
};
