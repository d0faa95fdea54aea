#pragma once
// CImageView: the current page of an image document in a scrolling window at one of twelve zoom
// steps. What the user sees comes from an off-screen bitmap of the page at the zoom (monochrome for
// bilevel pages); tool feedback is drawn into it with R2_NOTXORPEN and copied out. A finished action is
// written into the page by rendering the page at full size, drawing the action in page pixels and
// reading the bitmap back (CImageDoc::ImageFromBitmap).

#include "images/ui/ImageRectTracker.h"
#include "platform/dlg/ControlMessages.h"
#include "platform/docview/ScrollView.h"
#include "platform/gdi/Bitmap.h"
#include "platform/print/PrintJob.h"

#include <memory>
#include <vector>

class CImageDoc;
struct RasterImage;

class CImageView : public CScrollView, public IPrintClient
{
    DECLARE_DYNCREATE(CImageView)
public:
    static constexpr int kZoomSteps[12] = {8, 10, 12, 14, 16, 20, 25, 33, 50, 100, 200, 400};
    static constexpr int kPenWidthSteps[11] = {1, 2, 3, 4, 5, 7, 10, 15, 20, 30, 50};
    static constexpr int kDefaultZoomIndex = 7;

    CImageView();
    ~CImageView() override;

    CImageDoc* GetImageDoc() const;
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE) override;
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;

    // Printing.
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC*, CPrintInfo*) override {}
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC*, CPrintInfo*) override {}
    // Prints every page on the named printer (into `output` for the PDF printer); false when nothing
    // was printed.
    bool PrintPages(const char* printerName, const char* output);

    // Forgets the selection and any floating piece and repaints.
    void ResetSelection();
    // The page at full size in a bitmap (monochrome for bilevel pages).
    bool RenderPageBitmap(CBitmap& bitmap, const RasterImage* page);
    bool StretchImageToBitmap(CBitmap& bitmap, const RasterImage* image, const CRect& source,
                              const CRect& dest);
    void DrawToolFeedback();
    // The line-width pop-up's item `data` (1 to 11) drawn as the menu asks.
    void DrawPenWidthItem(LPDRAWITEMSTRUCT item);

    int GetZoomIndex() const { return m_zoomIndex; }
    int GetZoomPercent() const { return kZoomSteps[m_zoomIndex]; }
    void SetZoomIndex(int index);
    CRect GetZoomedPageRect() const;
    CPoint ViewToImagePoint(CPoint view) const;
    CRect ViewToImageRect(const CRect& view) const;
    ImageRectTracker& GetTracker() { return m_tracker; }
    CBitmap& GetPageBitmap() { return m_pageBitmap; }
    bool HasFloatingBitmap() const { return m_floatingBitmap != nullptr; }

    // Mouse handlers take client coordinates, as the messages bring them.
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

    void OnCopy();
    void OnCut();
    void OnPaste();
    void OnDelete();
    void OnCrop();
    void OnSelectAll();
    void OnCancel();
    void OnLineWidth();
    void OnRecognize();
    void OnFilePrint();
    void OnPrintToPdf();

protected:
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT item);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT item);
    void OnZoom(UINT nID);
    void OnUpdateZoom(CCmdUI* pCmdUI);
    void OnUpdateCopy(CCmdUI* pCmdUI);
    void OnUpdatePaste(CCmdUI* pCmdUI);
    void OnUpdatePrintToPdf(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    double zoom() const { return kZoomSteps[m_zoomIndex] * 0.01; }
    CPoint toView(CPoint client) const;
    void writeStatusPanes();
    void setPane(int pane, const CString& text);
    void drawFloatingSelection(CDC* dc, const CRect& page);
    bool commitToolStroke();
    void drawToolIntoBitmap(CBitmap& bitmap);
    void drawStrokePoints(CDC* dc, int width, COLORREF colour, int mixMode);
    bool liftSelection(bool erase, const RasterImage* image);
    bool eraseRect(int x1, int y1, int x2, int y2);
    void autoScroll(CPoint client);
    void centerOnImagePoint(CPoint point);
    void zoomBy(int delta, CPoint clientPoint, bool recentre);
    // The tracker rectangle in page pixels, clamped to the page.
    CRect trackerInPage(int shrink) const;
    void eraseFrameFeedback();

    bool m_recentre = false;
    CPoint m_recentrePoint;
    int m_zoomIndex = kDefaultZoomIndex;
    CBitmap m_pageBitmap;
    std::unique_ptr<CBitmap> m_floatingBitmap;
    ImageRectTracker m_tracker;
    std::vector<CPoint> m_strokePoints;
    CPoint m_liftOrigin;
    bool m_printingToPdf = false;
    bool m_floatingShownBilevel = false;
};
