#pragma once
// CScoreCursor: the score view's working object: where the view stands (part, page, line and row, kept
// as indices and re-resolved whenever the score's layout generation moved), the drawing context the view
// paints with, the selection and its rubber band, and the per-part image windows of the image pane.

#include "host/LayoutCursor.h"
#include "platform/core/Geometry.h"
#include "platform/core/String.h"
#include "render/ScoreDrawContext.h"
#include "score/ScoreSelection.h"
#include "score/SelectionRect.h"

#include <cstdint>
#include <memory>
#include <vector>

class CChunk;
class CDC;
class CLayoutArea;
class CMeasure;
class CPart;
class CScore;
class CUndoTransaction;
class CVelmora4View;
class CWnd;

class CScoreCursor : public ILayoutCursor, public ISelectionPainter
{
public:
    // Preferences: print colours, show the active staff.
    static constexpr UINT kPrefPrintColours = 1539, kPrefShowActiveStaff = 65;
    // The view's auto-scroll timer while a band is dragged.
    static constexpr UINT_PTR kAutoScrollTimer = 2;

    CScoreCursor(CScore* score, CUndoTransaction* transaction = nullptr, CVelmora4View* view = nullptr);
    ~CScoreCursor() override;
    CScoreCursor(const CScoreCursor&) = delete;
    CScoreCursor& operator=(const CScoreCursor&) = delete;

    CScore* GetScore() const { return m_score; }
    CVelmora4View* GetView() const { return m_view; }
    CScoreDrawContext& GetDrawContext() { return m_context; }
    void SetPrinting(bool printing) { m_printing = printing; }

    // Position. Refresh re-resolves the indices (clamped downwards) and registers every page with the
    // drawing context; false, with page, line, row and part cleared, when the score has no page or the
    // page no line. ResetPosition refreshes only when the layout generation moved.
    bool Refresh();
    bool ResetPosition();
    // The part re-lays out its pages; then the cursor follows.
    void SyncWithScore();
    void RelayoutPageRows();
    // The current line, after re-resolving when the layout moved.
    const CLayoutLine* GetCurrentLine();
    CString GetPageLabel();
    CPart* GetPart() const { return m_part; }
    int GetPartIndex() const { return m_partIndex; }
    int GetPageIndex() const { return m_pageIndex; }
    int GetLineIndex() const { return m_lineIndex; }
    int GetRowIndex() const { return m_rowIndex; }
    void SetIndices(int page, int line, int row);
    std::uint32_t GetLayoutGeneration() const { return m_generation; }

    // View queries: the canvas of all pages in pixels, the current page's size and origin.
    CSize GetPageSizePixels() const;
    CSize GetPageSize();
    // Flag 0: document units; 1: device pixels. (0, 0) when the cursor cannot refresh.
    CPoint GetPageOrigin(int flag);
    int GetPageNumber();
    int GetPartPageCount();

    // Zoom and painting.
    void SetZoom(double percent);
    double GetZoom() const { return m_context.GetZoom(); }
    void RebuildPartImageWindows();
    void DestroyPartImageWindows();
    const std::vector<std::vector<CWnd*>>& GetPartImageWindows() const { return m_partImageWindows; }
    void SetRenderingForExport(bool on) { m_renderingForExport = on; }
    void Draw(CDC* dc, const CRect* clip);
    // The image pane's painting: the parts' scanned page images in place of the score.
    void DrawPageImages(CDC* dc, const CRect* clip);
    void RepaintView();
    bool HasSavedViewState() const;
    // A copy of the selection for the caller, null without one.
    std::unique_ptr<CScoreSelection> CopySelection() const;
    void OnMouseLeave();

    // Highlights.
    void DrawAreaHighlight(CLayoutArea* area, bool show, bool useActiveStaff) override;
    void SetObjectHighlight(CMeasure* measure, bool show) override;
    void RedrawTouchedArea();
    void SetTouchedArea(const CLayoutArea* area);
    CLayoutArea* GetTouchedArea() const;

    // Selection and rubber band.
    CScoreSelection* GetSelection() const { return m_selection.get(); }
    void SetSelection(std::unique_ptr<CScoreSelection> selection) { m_selection = std::move(selection); }
    CSelectionRect* GetSelectionRect() const { return m_selectionRect.get(); }
    // Anchors a new band at the point (making one when there is none).
    CSelectionRect& BeginSelectionRect(const ViewPoint& point);
    void ArmSelectionRect(bool show);
    void DrawSelectionRect();
    void DrawSelectionFrames(const CRect& client, int scrollX, int scrollY);
    void MoveSelectionRect(int wx, int wy, ViewPoint& dragPoint, const CRect& client);
    ViewPoint& GetDragPoint() { return m_dragPoint; }
    // The view's timers; timer 2 scrolls while a band is dragged against an edge.
    void OnTimer(UINT_PTR id);

    // ILayoutCursor.
    bool IsPrinting() const override { return m_printing; }
    bool IsViewState() const override { return HasSavedViewState(); }
    const CLayoutPage* GetCursorPage() const override { return m_page; }
    const CLayoutLine* GetCursorLine() const override { return m_line; }
    const CLineStaff* GetCursorRow() const override { return m_row; }
    bool GetLineBand() const override { return false; }
    bool GetLineEdges() const override { return false; }
    bool IsVelocityMode() const override { return m_velocityMode; }
    bool IsTempoMode() const override { return m_tempoMode; }
    bool IsHandleMode() const override { return false; }
    bool IsStaffSelectionMode() const override { return false; }
    bool IsRowActive(const CLineStaff*) const override { return true; }
    bool GetDisplayMode(int) const override { return false; }
    DWORD GetDisplayFlags() const override { return 0; }
    bool SkipsArea(const CLayoutArea*) const override { return false; }

    void SetVelocityMode(bool on) { m_velocityMode = on; }
    void SetTempoMode(bool on) { m_tempoMode = on; }

private:
    void clearResolved();

    CScore* m_score;
    CUndoTransaction* m_transaction;
    CVelmora4View* m_view;
    CPart* m_part = nullptr;
    CLayoutPage* m_page = nullptr;
    CLayoutLine* m_line = nullptr;
    CLineStaff* m_row = nullptr;
    // The touched area by pool index and owner: the pool moves and reuses its records.
    int m_touchedIndex = -1;
    const CChunk* m_touchedOwner = nullptr;
    std::vector<std::vector<CWnd*>> m_partImageWindows;
    CScoreDrawContext m_context;
    int m_partIndex = 0;
    int m_pageIndex = 0;
    int m_lineIndex = 0;
    int m_rowIndex = 0;
    int m_currentVoice = 1;
    std::uint32_t m_generation = 0;
    bool m_renderingForExport = false;
    bool m_printing = false;
    bool m_velocityMode = false;
    bool m_tempoMode = false;
    int m_dragKind = 0;
    std::unique_ptr<CScoreSelection> m_selection;
    std::unique_ptr<CScoreSelection> m_previousSelection;
    std::unique_ptr<CSelectionRect> m_selectionRect;
    ViewPoint m_dragPoint;
};
