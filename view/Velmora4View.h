#pragma once
// CVelmora4View: the score view. Until engraving lands it shows each part on a white page as its grid:
// the staves of every system, five lines each, with a barline after every measure column.

#include "platform/docview/ScrollView.h"

class CVelmora4Doc;

class CVelmora4View : public CScrollView
{
    DECLARE_DYNCREATE(CVelmora4View)
public:
    CVelmora4Doc* GetDocument() const;
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

private:
    CSize pageExtent() const;
};
