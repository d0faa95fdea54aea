#pragma once
// CImageView: shows the current page of an image document at half its pixel size.

#include "platform/docview/ScrollView.h"

class CImageView : public CScrollView
{
    DECLARE_DYNCREATE(CImageView)
public:
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
};
