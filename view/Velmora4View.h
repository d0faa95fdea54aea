#pragma once
// CVelmora4View: the score view. It lays the score's parts out into pages, registers them with its
// drawing context and engraves them through the score's own drawing.

#include "platform/docview/ScrollView.h"

#include <memory>

class CScoreCursor;
class CScoreDrawContext;
class CVelmora4Doc;

class CVelmora4View : public CScrollView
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

private:
    // Pages registered with the drawing context at the current zoom; the canvas size in device units.
    CSize prepareLayout(CDC* dc);

    std::unique_ptr<CScoreDrawContext> m_context;
    std::unique_ptr<CScoreCursor> m_cursor;
    double m_zoomFactor = 1.0;
};
