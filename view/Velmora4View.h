#pragma once
// CVelmora4View: the score view. It lays the score's parts out into pages, registers them with its
// cursor's drawing context and engraves them through the score's own drawing. Painting goes through an
// off-screen copy of the visible area; the rulers and the overlays (touched element, band, selection
// marks) are drawn on the window after it. Printing draws one layout page per printed page.

#include "platform/dlg/ControlMessages.h"
#include "platform/print/PrintJob.h"
#include "view/Ruler.h"
#include "view/ScrollZoomView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CDocTemplate;
class CGear;
class CPart;
class CScoreCursor;
class CScoreDrawContext;
class CHint;
class CLayoutLine;
class CSplitterWnd;
class CVelmora4Doc;

class CVelmora4View : public CScrollZoomView, public IPrintClient
{
    DECLARE_DYNCREATE(CVelmora4View)
public:
    // The grey of everything outside the pages; timer 6 retries a paint that found the document busy.
    static constexpr COLORREF kDeskColour = RGB(204, 204, 204);
    static constexpr UINT_PTR kBusyRepaintTimer = 6;
    static constexpr UINT kBusyRepaintMs = 500;
    // Timer 5 checks once a second whether the document is ready for the start-up steps.
    static constexpr UINT_PTR kStartupTimer = 5;
    static constexpr UINT kStartupMs = 1000;
    // Update hints: 0 general, 3 the parts' page images changed.
    static constexpr LPARAM kHintGeneral = 0, kHintPageImages = 3;
    // The zoom command of a fresh view ("100%").
    static constexpr UINT kFreshZoomCommand = 40279;
    // Message asking whether to save a retrieved recovery file.
    static constexpr UINT kRetrievedFilePrompt = 50036;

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
    // An open text editor turns its text into the score (closing, saving, another tool, deactivation).
    void CommitTextEditor();

    // What the cursor asks of its view. A split view has two panes; pane 0 of two shows the page images.
    int GetPaneCount() const { return m_paneCount; }
    int GetPaneIndex() const { return m_paneIndex; }
    void SetPane(int count, int index)
    {
        m_paneCount = count;
        m_paneIndex = index;
    }
    bool IsImagePane() const { return m_paneCount == 2 && m_paneIndex == 0; }
    // The other pane of a split pair (this view when there is none).
    CVelmora4View* GetCompanionPane() const;
    CScrollZoomView* GetPartnerPane() const;
    // A client DC prepared for drawing at the scroll position, clipped to the area below and right of
    // the ruler bands.
    std::unique_ptr<CDC> GetDrawingDC();
    // The rulers' guide marks of the current page and line (built by the cursor's ruler work).
    void UpdateRulerGuides();
    // Text sizes of the score (of the line's systems alone, when given one) measured again on the view's
    // DC; false when the view has no window or its document no score.
    bool RemeasureTexts(CLayoutLine* line = nullptr);
    // A long job on the document: its views paint "Please Wait..." until it ends.
    void SetDocumentBusy(bool busy);
    // The palette's edit cursor and tool state, with the cursor's controller state.
    void RefreshPaletteTool(bool closed);
    // Removes the image pane of a two-pane split: column 1 of a column split, row 0 of a row split.
    static void CollapseSplit(CWnd* splitFrame);
    // The pane's splitter and its orientation (1: panes side by side).
    CSplitterWnd* GetSplitFrame() const;
    int GetSplitOrientation() const;

    // The zoom overrides: a zoom updates all views and the cursor; zooming or centring one pane of a
    // pair repeats it once in the other.
    void SetZoom(double zoom, int arg1 = 0, int arg2 = 0) override;
    void ZoomAt(double zoom, int docX, int docY, int mode, bool propagate) override;
    void CenterOn(int px, int py, int mode, bool propagate) override;
    void ApplyRulerMark(UINT markId, int position) override;

    // The song's playback notices (play time, play position): the cursor marks and follows the bar played.
    void FollowPlayback(DWORD code, CHint* hint);

    // The start-up steps timer 5 runs once the document is ready.
    void OfferSaveRetrievedFile();
    void RunPostRecognitionSteps();
    void SetSkipOverlays(bool skip) { m_skipOverlays = skip; }
    bool GetSkipOverlays() const { return m_skipOverlays; }
    // "Display full pages" keeps the view state it replaced.
    bool HasSavedViewState() const { return m_savedViewState.has_value(); }
    // Holding Shift: the palette keeps its tools and modes aside and the view nudges until Shift is
    // released (not in full-page display or with graphical controllers shown); releasing gives them back.
    void EnterShiftNudge();
    void LeaveShiftNudge();

    // Scroll and wheel handling with mirroring to the companion pane.
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);

    // Mouse (Velmora4ViewMouse.cpp): presses, moves and releases over the score area go to the cursor.
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point) { OnLButtonDown(nFlags, point); }
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnRButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point) override;
    // Edit modes and palette tools, undo and redo.
    void OnModeCommand(UINT id);
    void OnUpdateModeCommand(CCmdUI* ui);
    void OnToolCommand(UINT id);
    void OnUpdateToolCommand(CCmdUI* ui);
    void OnToolCycleCommand(UINT id);
    // The voice for new input (300-303), the colour modes (115-117) and the voice colour pop-up (32839),
    // which turns change-voice mode on and offers the four voices at the frame's Voice Color button.
    void OnColourModeCommand(UINT id);
    void OnUpdateColourModeCommand(CCmdUI* ui);
    void OnVoiceColorMenu();
    void OnUpdateVoiceColorMenu(CCmdUI* ui);
    // The voice pop-up's items: 64 pixels by a menu bar's height; the check mark, "Voice n" and a square
    // of the voice's colour (program preferences 1554-1557).
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    void OnVoiceCommand(UINT id);
    void OnEscape();
    void OnEditUndo();
    void OnEditRedo();
    void OnUpdateEditUndo(CCmdUI* ui);
    void OnUpdateEditRedo(CCmdUI* ui);
    void OnEditSelectAll();
    // Delete, Copy, Cut (enabled with a selection) and Paste (enabled with music on the clipboard): the
    // paste goes before the first selected column, or after the current part's last one.
    void OnEditDelete();
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnUpdateEditSelection(CCmdUI* ui);
    void OnUpdateEditPaste(CCmdUI* ui);
    // Paste Replace: the next click pastes over the bars there (paste-replace mode), asking first.
    void OnEditPasteReplace();
    // Insert a system above or below the current line, remove its systems, remove the current part.
    void OnSystemCommand(UINT id);
    // Beam Notes; Flip Stem, which turns the palette's stem direction over when no stem is selected.
    void OnSelectionCommand(UINT id);
    void OnDefaultVoices();
    void OnApplyAutoCommand(UINT id);
    void OnResetTempo();
    void OnUpdateRemovePart(CCmdUI* ui);
    // Insert staff above / below and remove staff, enabled by the cursor's tests; the bracketing radio
    // commands of the current part.
    void OnStaffCommand(UINT id);
    void OnUpdateStaffCommand(CCmdUI* ui);
    void OnBracketCommand(UINT id);
    // "Staff Spacing...": the spacing dialog on the cursor's line, which shows as the active one meanwhile.
    void OnStaffSpacing();
    // "System Manager...": the System Manager on the cursor's line, then the parts laid out again.
    void OnSystemManager();
    // "Associate Image Files...": the association dialog over the score's pages; on OK the pages take
    // their images and a one-pane window asks for the image pane.
    void OnAssociateImages();
    void OnUpdateBracketCommand(CCmdUI* ui);
    void OnDrumTrack();
    // Graphical controllers (Velmora4ViewPart.cpp): the display mode (modes 2 and 3 paint with the
    // mouse) and which controller shows; a second choice of the shown one hides it or shows it in line
    // view. Carried out by the score pane.
    void OnControllerDisplay(UINT id);
    void OnUpdateControllerDisplay(CCmdUI* ui);
    void OnControllerKind(UINT id);
    void OnUpdateControllerKind(CCmdUI* ui);
    // "Insert part above/below current" through the new-part dialog; "Select entire part" (the current
    // staff).
    void OnInsertPart(UINT id);
    void OnSelectEntireStaff();
    // The context menu's ossia rows at its point: insert above or below, or remove the one there.
    void OnOssiaCommand(UINT id);
    void OnUpdateRemoveOssia(CCmdUI* ui);
    // Shows the context menu at a view pixel when the palette's mode takes right clicks for it.
    bool ShowContextMenu(CPoint point);
    // "Display full pages" and "Return to Main View": the pages whole at 50% with the hand, the margin
    // guides on the rulers, no editing; leaving gives back zoom, page view, modes and scroll position.
    // Entering again while on keeps what was put aside first.
    void EnterFullPageDisplay();
    void LeaveFullPageDisplay();
    void OnUpdateEnterFullPageDisplay(CCmdUI* ui);
    // "Page Setup...": in full-page display; back to the main view unless the dialog was left by Apply.
    void OnPageSetup();
    // The score commands with a dialog (header, go to, empty pages, format score), then every view.
    void OnScoreDialogCommand(UINT id);
    // Display and settings (Velmora4ViewDisplay.cpp): the page view mode (902 long view, 903 facing, 904
    // horizontal, 905 vertical), how part names show, lyrics shown or hidden, the active staff, error
    // measures, "Play as written", next and previous page, the voice visibility switch, velocities and
    // tempo marks.
    void OnPageViewMode(UINT id);
    void OnUpdatePageViewMode(CCmdUI* ui);
    void OnPartNames(UINT id);
    void OnUpdatePartNames(CCmdUI* ui);
    void OnLyricDisplay(UINT id);
    void OnUpdateLyricDisplay(CCmdUI* ui);
    void OnShowActiveStaff();
    void OnUpdateShowActiveStaff(CCmdUI* ui);
    void OnShowErrorMeasures();
    void OnUpdateShowErrorMeasures(CCmdUI* ui);
    void OnPlayAsWritten();
    void OnUpdatePlayAsWritten(CCmdUI* ui);
    // "Document Preferences": the preferences dialog over the document's settings, then the pages and
    // the bar numbers follow what it committed.
    void OnDocumentPreferences();
    void OnPageStep(UINT id);
    void OnUpdatePageStep(CCmdUI* ui);
    void OnVoiceVisibility();
    void OnResetVelocity();
    void OnNormalizeVelocity(UINT id);
    void OnNormalizeTempo(UINT id);
    // Dialogs and documents (Velmora4ViewDialogs.cpp). Transpose: the sheet over the cursor's part; the
    // run is one undo step, and a run that fails is taken back whole and reported.
    void OnTranspose();
    // Text styles of the score; the guitar chord library; the scanned page's image information.
    void OnTextStyles();
    void OnChordLibrary();
    void OnImageInformation();
    void OnUpdateImageInformation(CCmdUI* ui);
    // Exports the score as MusicXML to a chosen file and opens it with the program the user set.
    void OnSaveAndOpenMusicXml();
    void OnUpdateSaveAndOpenMusicXml(CCmdUI* ui);
    // The undo and redo lists dropped down from their tool bar buttons.
    void OnUndoList(UINT id);
    // A new score document in its own window holding a copy of one part of the source; null, with the
    // failure shown, when the document or its window cannot be made.
    static CVelmora4Doc* CreateDocumentForPart(CDocTemplate* docTemplate, CVelmora4Doc& source, CPart* part);
    // The pane that carries out the split pair's layout commands: the image pane hands them to its
    // companion.
    CVelmora4View* GetScorePane();
    // The point of a view pixel in the score area: scroll position added, ruler bands subtracted.
    CPoint ToScorePoint(CPoint point) const;
    void UpdateAllDocumentViews();
    // How voices are coloured (program setting 160's low two bits): 0 black, 1 by voice, 2 by part.
    static int GetVoiceColourMode();
    // The Scan View window (Velmora4ViewScan.cpp). Its requests: may this view paint its background
    // (wParam the DC), and paint now (wParam the CDC*, lParam the paint argument, 1: the mouse moved).
    LRESULT OnScanViewEraseQuery(WPARAM wParam, LPARAM lParam);
    LRESULT OnScanViewPaint(WPARAM wParam, LPARAM lParam);
    // The holder at the window's zoom, placed at the origin, a bilevel page black on light yellow.
    static void PrepareScanViewImage(CGear& holder, CWnd& window, int percent);
    // The scanned page around the score point under the mouse, when the window follows the mouse.
    void FollowMouseInScanView(CPoint point);
    // Zoom 100%, 50%, 25% (showing the window) and Show/Hide; the window takes the split's place.
    void OnScanViewCommand(UINT id);
    void OnUpdateScanViewCommand(CCmdUI* ui);
    // Leaving the long view hides the Scan View it showed and splits the window again.
    void HideAutoShownScanView();
    // After a layout change that stopped following the scanned pages: the Scan View in the split's place.
    void SwitchToScanViewAfterReflow();
    int GetHoverImageKey() const { return m_hoverImageKey; }
    bool IsScanViewAutoShown() const { return m_scanViewAutoShown; }

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnClose();
    void OnDestroy();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSetFocus(CWnd* pOldWnd);
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnMouseLeave();
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    // An open text editor takes keys and characters first.
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnTimer(UINT_PTR nIDEvent);
    void OnFilePrint();
    // Prints on the command line's printer (or the default one) without asking.
    void OnFilePrintDirect();
    // "&Export...": MusicXML or PDF, by the name's extension or the chosen file type.
    void OnFileExport();
    DECLARE_MESSAGE_MAP()

private:
    // The main frame's voice buttons show the cursor's voice and whether voices are coloured.
    void showVoiceOnFrame();
    // Paints the rulers and, unless skipped once or in the image pane, the overlays.
    void drawRulersAndOverlays(CDC* dc);
    // The cursor made when the document first has a score; false without a score.
    bool ensureCursor();
    // After an undo or redo: the line the step changed alone is laid out again (its systems by id, as
    // CUndoList::LineReach names them); any other step lays the pages out again.
    void layOutAfterStep(std::uint32_t partId, const std::vector<std::uint32_t>& systemIds);
    // The general update: status texts, ruler guides, scroll sizes.
    void generalUpdate();
    // With one pane and page images in the score: asks the splitter for the image pane at half the height.
    void requestImagePane();

    CScoreDrawContext* m_context = nullptr;
    std::unique_ptr<CScoreDrawContext> m_printContext;
    Ruler m_horizontalRuler{Ruler::kHorizontal};
    Ruler m_verticalRuler{Ruler::kVertical};
    std::unique_ptr<CScoreCursor> m_cursor;
    double m_zoomFactor = 1.0;
    int m_paneCount = 0;
    int m_paneIndex = 0;
    CPoint m_contextPoint{0, 0};
    int m_hoverImageKey = -1;
    bool m_scrollSyncGuard = false;
    bool m_scanViewAutoShown = false;
    bool m_scanLayoutSnapshot = false;
    bool m_skipOverlays = false;
    // What the full-page display put aside, to be given back when it ends.
    struct SavedViewState
    {
        double zoom = 0;
        std::uint32_t pageViewMode = 0;
        std::uint32_t paletteFlags = 0;
        CPoint scroll{0, 0};
        // The split's first pane when the display began (0: not split); the Scan View on return instead.
        int firstPaneSize = 0;
        bool showScanView = false;
    };
    std::optional<SavedViewState> m_savedViewState;
};
