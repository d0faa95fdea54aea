#pragma once
// CVelmora4View: the score view. It lays the score's parts out into pages, registers them with its
// cursor's drawing context and engraves them through the score's own drawing. Painting goes through an
// off-screen copy of the visible area; the rulers and the overlays (touched element, band, selection
// marks) are drawn on the window after it. Printing draws one layout page per printed page.

#include "platform/print/PrintJob.h"
#include "view/Ruler.h"
#include "view/ScrollZoomView.h"

#include <memory>

class CScoreCursor;
class CScoreDrawContext;
class CVelmora4Doc;

class CVelmora4View : public CScrollZoomView, public IPrintClient
{
    DECLARE_DYNCREATE(CVelmora4View)
public:
    // The grey of everything outside the pages; timer 6 retries a paint that found the document busy.
    static constexpr COLORREF kDeskColour = RGB(204, 204, 204);
    static constexpr UINT_PTR kBusyRepaintTimer = 6;
    static constexpr UINT kBusyRepaintMs = 500;
    // Document setting: rehearsal marks as letters.
    static constexpr UINT kSettingRehearsalLetters = 8224;

    CVelmora4View();
    ~CVelmora4View() override;

    CVelmora4Doc* GetDocument() const;
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;

    // The cursor's current page: its size in document units, its origin in document units (flag 0) or
    // pixels (flag 1); nothing without a score.
    void GetPageSize(CSize& size) const override;
    void GetPageOrigin(int flag, CPoint& origin) const override;

    // Printing: the range is the score's pages; one drawing context at the printer's resolution per job.
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
    // Prints every page on the named printer (into `output` for the PDF printer); false when nothing
    // was printed.
    bool PrintPages(const char* printerName, const char* output);
    CScoreDrawContext* GetPrintContext() const { return m_printContext.get(); }

    Ruler& GetHorizontalRuler() { return m_horizontalRuler; }
    Ruler& GetVerticalRuler() { return m_verticalRuler; }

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

protected:
    void OnTimer(UINT_PTR nIDEvent);
    void OnFilePrint();
    DECLARE_MESSAGE_MAP()

private:
    // Paints the rulers and, unless skipped once or in the image pane, the overlays.
    void drawRulersAndOverlays(CDC* dc);
    // Pages registered with the drawing context at the current zoom; the canvas size in device units.
    CSize prepareLayout(CDC* dc);

    CScoreDrawContext* m_context = nullptr;
    std::unique_ptr<CScoreDrawContext> m_printContext;
    Ruler m_horizontalRuler{Ruler::kHorizontal};
    Ruler m_verticalRuler{Ruler::kVertical};
    std::unique_ptr<CScoreCursor> m_cursor;
    double m_zoomFactor = 1.0;
    int m_paneCount = 1;
    int m_paneIndex = 0;
    CScrollZoomView* m_partner = nullptr;
    bool m_skipOverlays = false;
    bool m_savedViewState = false;
};
