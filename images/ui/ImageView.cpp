#include "images/ui/ImageView.h"

#include "app/MainFrame.h"
#include "images/RasterImage.h"
#include "images/ui/ImageDoc.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"

IMPLEMENT_DYNCREATE(CImageView, CScrollView)

namespace {

constexpr int kScale = 2;

const RasterImage* shownPage(const CView& view)
{
    auto* doc = dynamic_cast<CImageDoc*>(view.GetDocument());
    return doc ? doc->GetPage(0) : nullptr;
}

} // namespace

void CImageView::OnInitialUpdate()
{
    CSize size(100, 100);
    if (const RasterImage* page = shownPage(*this))
        size = CSize(GetImageWidth(page) / kScale + 1, GetImageHeight(page) / kScale + 1);
    SetScrollSizes(MM_TEXT, size);
    CScrollView::OnInitialUpdate();
}

void CImageView::OnDraw(CDC* pDC)
{
    const RasterImage* page = shownPage(*this);
    if (!page)
        return;
    const int width = GetImageWidth(page);
    const int height = GetImageHeight(page);
    pDC->SetStretchBltMode(HALFTONE);
    StretchDIBits(*pDC, 0, 0, width / kScale, height / kScale, 0, 0, width, height, GetImageBits(page),
                  reinterpret_cast<const BITMAPINFO*>(GetImageDib(page)), DIB_RGB_COLORS, SRCCOPY);
}

void CImageView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    if (bActivate)
        CMainFrame::ActivateFrameToolsForView(CMainFrame::kViewImage, false);
}
