#pragma once
// CMidiViewBase: a MIDI view that shows one part of the song as rows against a horizontal time axis in
// ticks, with a ruler of measure numbers above the rows and a header column of row titles at the left.
// It holds the zoom (pixels per tick, pixels per row unit), the measure cells that a rebuild makes from
// the song (CMidiMeasureRect with their note bars), paints off-screen, moves the play position line with
// exclusive-or drawing, and handles the mouse: hover, time cursor, rubber band, resizing rows, ruler,
// header column and measures, zoom clicks, shuttle seek and auto-scrolling.

#include "midiedit/MidiPerPartView.h"
#include "midiedit/MidiScrView.h"
#include "platform/core/String.h"
#include "platform/dlg/ToolTipCtrl.h"
#include "platform/gdi/Font.h"
#include "render/ScoreFontSet.h"

#include <list>
#include <memory>
#include <vector>

class CCmdUI;
class CMidiMeasure;
class CMidiMeasureRect;
class CMidiRect;
class CMidiSystem;

class CMidiViewBase : public CMidiScrView, public CMidiPerPartView
{
    DECLARE_DYNCREATE(CMidiViewBase)
public:
    using Row = std::list<CMidiMeasureRect>;

    // Hints of the document's updates of MIDI views.
    enum Hint : LPARAM {
        kHintRebuild = 0,
        kHintPlayHighlight = 1,
        kHintPlayTime = 2,
        kHintPartRemoving = 7,
        kHintPartRemoved = 8,
        kHintPartInserted = 9,
        kHintSelection = 10,
        kHintSynchronize = 11,
        kHintCursorTime = 12,
        kHintPlaybackEnded = 13,
    };
    static constexpr UINT kSettingSameTimeRange = 1444;
    // "No snap" to "Snap to 32nd triplet note grid point".
    static constexpr UINT kFirstSnapCommand = 22401, kLastSnapCommand = 22410;
    static constexpr UINT_PTR kAutoScrollTimer = 2;
    // The shortest timer period the platform keeps; a period of 0 would spin.
    static constexpr UINT kAutoScrollPeriod = 10;
    static constexpr int kMinMargin = 5;
    static constexpr double kMinZoomX = 0.01, kMaxZoomX = 400.0, kMinZoomY = 0.1, kMaxZoomY = 100.0;

    CMidiViewBase();
    ~CMidiViewBase() override;

    // CMidiPerPartView
    CMidiPart* GetPart() const override { return m_part; }
    void SetPart(CMidiPart* part) override;

    // Rows and their cells.
    virtual int GetFirstRow() const { return 0; }
    virtual int GetRowEnd() const { return 0; }
    virtual int GetRowFontHeight() const { return 0; }
    virtual int GetRowHeight(int row) const;
    virtual void ResizeRows(int row, int height);
    virtual CMidiMeasure* GetRowMeasure(CMidiSystem* system, int row) const;
    virtual void GetItemText(CString& text, const CMidiRect* rect) const;
    virtual void FillMeasureRect(CMidiMeasureRect& cell, CMidiMeasure* measure, int row);
    virtual void BuildMeasureRects();

    // Painting, in grid pixels unless said otherwise.
    virtual void DrawRulerCell(CDC* dc, CMidiSystem* system, int x1, int x2, int number);
    virtual void DrawRowHeader(CDC* dc, int top, int bottom, int row);
    virtual void DrawRuler(CDC* dc);
    virtual void DrawRowHeaders(CDC* dc);
    virtual void DrawGrid(CDC* dc);
    virtual void DrawSelection(CDC* dc);
    virtual void DrawView(CDC* dc);
    virtual void DrawMeasureContents(CDC* dc);

    virtual void UpdateTitle();
    virtual void SetZoomX(double zoom);
    virtual void SetZoomY(double zoom);
    virtual void ZoomAt(double zoomX, double zoomY, int x, int y);
    virtual void SetZoom(double zoomX, double zoomY);
    virtual void SetRulerHeight(int height);
    virtual void SetHeaderWidth(int width);
    virtual void SelectInRect(const CRect& rect);
    virtual bool IsDragging() const { return m_resizing || m_rubberBand || m_shuttleSeek; }
    virtual void UpdateScrollSizes();

    void ZoomIn() override;
    void ZoomOut() override;
    // Mouse moves (the status pane, drags and auto-scrolling).
    void OnMouseMove(UINT nFlags, CPoint point) override;

    // Ticks and row units against client pixels.
    CPoint TimeToClient(int time, int units) const;
    CPoint ClientToLogical(int x, int y) const;
    CRect LogicalRectToClient(const CRect& rect) const;
    CRect ClientRectToLogical(const CRect& rect) const;
    // The nearer of the snapped time and the reference.
    int SnapTime(int time, int reference) const;
    void SetCursorTime(int time);
    int GetSnapStep() const;
    void SetSnapCommand(int command);
    void DrawPlayLine(int time, CDC* dc = nullptr);
    void MovePlayLine(int time, bool forward, int mode);
    void ScrollToShowTime(int time, bool forward, int mode, int margin);
    int RowAtY(int y) const;
    CMidiSystem* SystemAtX(int x) const;
    void ZoomToRect(const CRect& rect);
    void UpdateToolTip(const CString& text, bool force);
    CSize GetAutoScrollDelta(CPoint point) const;
    // What the mouse at the client point hovers over: the hot rectangle, the boundary indices and the
    // cursor (a standard IDC_ name, or null for the zoom cursor); the set-cursor message asks it.
    LPCTSTR HoverAt(CPoint point);

    double GetZoomX() const { return m_zoomX; }
    double GetZoomY() const { return m_zoomY; }
    int GetRulerHeight() const { return m_rulerHeight; }
    int GetHeaderWidth() const { return m_headerWidth; }
    int GetEndTime() const { return m_endTime; }
    int GetPlayLineTime() const { return m_playLineTime; }
    bool IsZoomYDirty() const { return m_dirtyZoomY; }
    bool IsZoomXDirty() const { return m_dirtyZoomX; }
    const std::vector<Row>& GetRows() const { return m_rows; }
    CMidiRect* GetHotRect() const { return m_hot; }
    int GetRowBoundary() const { return m_rowBoundary; }
    int GetColumnBoundary() const { return m_columnBoundary; }
    const CString& GetToolTipText() const { return m_toolTipText; }
    CScoreFontSet& GetScoreFontSet() { return m_fontSet; }
    COLORREF GetSongAreaColor() const { return m_songArea; }

    // The program-wide shuttle mode: a click in the grid seeks playback.
    static bool IsShuttleOn();
    static void SetShuttle(bool on);

    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw(CDC* pDC) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    BOOL OnEraseBkgnd(CDC* pDC);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    // The corner opens the song settings, the ruler a system's settings.
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnSelectByTime();
    void OnGlobalSettings();
    void OnTimer(UINT_PTR nIDEvent);
    BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE) override;

    void OnShowActualPlayback();
    void OnUpdateShowActualPlayback(CCmdUI* pCmdUI);
    virtual void OnSnapCommand(UINT id);
    void OnUpdateSnapCommand(CCmdUI* pCmdUI);
    void OnSameTimeRange();
    void OnUpdateSameTimeRange(CCmdUI* pCmdUI);
    void OnUndo();
    void OnRedo();
    void OnUpdateUndo(CCmdUI* pCmdUI);
    void OnUpdateRedo(CCmdUI* pCmdUI);
    void OnZoomMode();
    void OnUpdateZoomMode(CCmdUI* pCmdUI);
    void OnShuttle();
    void OnNewView(UINT id);
    void OnUpdateShuttle(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

    // Every view of the document hears the hint, this one as the sender.
    void UpdateDocumentViews(LPARAM hint);
    // Rebuilds the cells; the note under the mouse stays lit.
    void Rebuild();
    void ErasePlayLine();
    // The zoom click: by the factor at the point; the ruler keeps zoom y, the header column zoom x.
    void ZoomClick(CPoint point, double factor);
    // The visible range in grid pixels.
    CRect VisibleGridRange() const;
    bool IsZoomMode() const;
    // The grid area of the client.
    CRect GridArea() const;
    void InvalidateBounds(const CMidiRect* rect);

    // The song area's colour and the zoom at construction differ in the overview.
    double m_zoomX = 0.175;
    double m_zoomY = 0.25;
    COLORREF m_songArea = RGB(224, 224, 208);
    int m_rowFontMax = 20;

private:
    void trackDrag(CPoint point);
    void finishResize(CPoint point);
    void giveUpHot();
    template <class Visit> void forEachVisibleRow(const CRect& visible, Visit visit) const;
    template <class Visit> void forEachVisibleCell(const Row& row, const CRect& visible, Visit visit) const;
    const Row* firstShownRow() const;
    void updateFonts(CDC* dc);
    void drawBeatLines(CDC* dc, int x1, int x2, int ticksPerBeat, int bottom);

    CMidiPart* m_part = nullptr;
    int m_rulerHeight = 20;
    int m_headerWidth = 50;
    int m_endTime = 0;
    std::vector<Row> m_rows;
    CMidiRect* m_hot = nullptr;
    CMidiRect* m_prevHot = nullptr;
    int m_rowBoundary = -1;
    int m_columnBoundary = -1;
    bool m_mouseDown = false;
    bool m_resizing = false;
    bool m_rubberBand = false;
    bool m_shuttleSeek = false;
    CPoint m_anchor;
    CPoint m_current;
    bool m_dirtyHeader = true;
    bool m_dirtyRuler = true;
    bool m_dirtyZoomX = true;
    bool m_dirtyZoomY = true;
    CFont m_rowFont;
    CFont m_rulerFont;
    LOGFONT m_rowLogFont{};
    LOGFONT m_rulerLogFont{};
    int m_rulerFontMax = 20;
    CToolTipCtrl m_toolTip;
    CString m_toolTipText;
    int m_playLineTime = -1;
    CScoreFontSet m_fontSet;
};
