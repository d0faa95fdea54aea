#pragma once
// CVelmora4View: the score view. It lays the score's parts out into pages, registers them with its
// cursor's drawing context and engraves them through the score's own drawing.

#include "view/ScrollZoomView.h"

#include <memory>

class CScoreCursor;
class CScoreDrawContext;
class CVelmora4Doc;

class CVelmora4View : public CScrollZoomView
{
    DECLARE_DYNCREATE(CVelmora4View)
public:
    CVelmora4View();
    ~CVelmora4View() override;

    CVelmora4Doc* GetDocument() const;
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

    // The zoom as a factor of the screen's natural size (1.0 is 100%).
    void SetZoomFactor(double factor);
    double GetZoomFactor() const { return m_zoomFactor; }
    CScoreCursor* GetCursor() const { return m_cursor.get(); }

    // What the cursor asks of its view. A split view has two panes; pane 0 of two shows the page images.
    int GetPaneCount() const { return m_paneCount; }
    int GetPaneIndex() const { return m_paneIndex; }
    void SetPane(int count, int index)
    {
        m_paneCount = count;
        m_paneIndex = index;
    }
    bool IsImagePane() const { return m_paneCount == 2 && m_paneIndex == 0; }
    CScrollZoomView* GetPartnerPane() const { return m_partner; }
    void SetPartnerPane(CScrollZoomView* partner) { m_partner = partner; }
    // A client DC prepared for drawing at the scroll position.
    std::unique_ptr<CDC> GetDrawingDC();
    // The rulers' guide marks of the current page and line.
    void UpdateRulerGuides() {}
    void SetSkipOverlays(bool skip) { m_skipOverlays = skip; }
    bool GetSkipOverlays() const { return m_skipOverlays; }
    // "Display full pages" keeps the view state it replaced.
    bool HasSavedViewState() const { return m_savedViewState; }

private:
    // Pages registered with the drawing context at the current zoom; the canvas size in device units.
    CSize prepareLayout(CDC* dc);

    CScoreDrawContext* m_context = nullptr;
    std::unique_ptr<CScoreCursor> m_cursor;
    double m_zoomFactor = 1.0;
    int m_paneCount = 1;
    int m_paneIndex = 0;
    CScrollZoomView* m_partner = nullptr;
    bool m_skipOverlays = false;
    bool m_savedViewState = false;
};
