/*
 * Keeps a scrollable score window in step with its document: a cursor object made for the current
 * score supplies the page metrics and does the drawing, while the view handles zoom, scrolling,
 * activation, timers and printing. Changes travel through the document's UpdateAllViews back into
 * OnUpdate, which makes or refreshes the cursor and then recalculates status texts, rulers and
 * scroll sizes. In a split pair one pane shows page images and the other the score; they find each
 * other through GetCompanionPane and repeat zoom and scroll steps once. Much of the code therefore
 * tests for a null cursor and for a companion equal to this view. Printing runs on its own drawing
 * context, which lives from OnBeginPrinting to OnEndPrinting.
 */
#include "view/Velmora4View.h"

#include "app/MainFrame.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "app/toolbars/Palette.h"
#include "dialogs/EMFSplitter.h"
#include "dialogs/commands/AssociateDlg.h"
#include "dialogs/layout/SpacingDlg.h"
#include "dialogs/layout/SystemDlg.h"
#include "elements/RehearsalChunk.h"
#include "host/settings/PropertiesOwner.h"
#include "platform/dlg/MessageBox.h"
#include "platform/dlg/OwnerDraw.h"
#include "platform/dlg/PrintDialog.h"
#include "platform/docview/SplitterWnd.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WindowDC.h"
#include "platform/msg/KeyState.h"
#include "platform/wnd/Cursor.h"
#include "platform/wnd/WindowMessageMap.h"
#include "render/ScoreDrawContext.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScorePrinting.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "view/NoteEntryPreview.h"
#include "view/ScoreCursor.h"
#include "view/ScoreStatusTexts.h"
#include "view/Velmora4ViewCommands.h"
#include "view/ZoomWnd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

IMPLEMENT_DYNCREATE(CVelmora4View, CScrollZoomView)

namespace {

constexpr UINT IDS_PLEASE_WAIT = 63056;
constexpr UINT ID_FILE_PRINT_CMD = 57607;

} // namespace

BEGIN_MESSAGE_MAP(CVelmora4View, CScrollZoomView)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_SETFOCUS()
ON_WM_ACTIVATE()
ON_WM_SETCURSOR()
ON_WM_MOUSELEAVE()
ON_WM_MEASUREITEM()
ON_WM_DRAWITEM()
ON_WM_KEYUP()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
ON_WM_TIMER()
ON_COMMAND(ID_FILE_PRINT_CMD, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrintDirect)
ON_COMMAND(vl::viewcmd::kExport, OnFileExport)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
VELMORA4VIEW_EDIT_COMMANDS()
VELMORA4VIEW_PART_COMMANDS()
VELMORA4VIEW_DISPLAY_COMMANDS()
VELMORA4VIEW_SCAN_VIEW_COMMANDS()
END_MESSAGE_MAP()

CVelmora4View::CVelmora4View()
{
    // Both bands get the same size; GetDrawingDC and OnSetCursor read it back as the left and top
    // edge of the score area.
    SetBands(Ruler::kBand, Ruler::kBand);
    m_horizontalRuler.SetView(this);
    m_verticalRuler.SetView(this);
    CZoomWnd::Instance().Create();
}

CVelmora4View::~CVelmora4View()
{
    // The cursor was made with a pointer to this view, so it goes first, while the view is still
    // whole.
    m_cursor.reset();
    // The frame's pointer is cleared only if it still names this view; another view may have
    // become the active one since.
    if (CMainFrame* frame = GetMainFrame())
        if (frame->GetActiveScoreView() == this)
            frame->SetActiveScoreView(nullptr);
}

CVelmora4Doc* CVelmora4View::GetDocument() const
{
    // Gives null both without a document and with one of another class, so callers test the result
    // before using it.
    return dynamic_cast<CVelmora4Doc*>(m_pDocument);
}

void CVelmora4View::SetDocumentBusy(bool busy)
{
    if (CVelmora4Doc* document = GetDocument())
        document->SetBusy(busy);
}

void CVelmora4View::SetZoomFactor(double factor)
{
    // The factor is clamped before it is stored, so GetZoomFactor returns the limited value. The
    // real zoom is that factor times the 96 dpi base: 1.0 gives exactly PrinterZoom(96), 2.0 twice
    // that, if the limits allow it.
    m_zoomFactor = std::clamp(factor, kMinZoom, kMaxZoom);
    SetZoom(CScoreDrawContext::PrinterZoom(96) * m_zoomFactor);
}

// Keeps the existing cursor as long as the document still has the same score object and builds a
// new one when the score was replaced. Code that dereferences m_cursor without a test relies on a
// true result from here.
bool CVelmora4View::ensureCursor()
{
    CVelmora4Doc* doc = GetDocument();
    CScore* score = doc ? doc->GetScore() : nullptr;
    if (!score)
        return false;
    if (m_cursor && m_cursor->GetScore() == score)
        return true;
    m_cursor = std::make_unique<CScoreCursor>(score, &doc->GetTransaction(), this);
    // The drawing context belongs to the cursor, so this pointer must be renewed with each new
    // cursor or it would dangle.
    m_context = &m_cursor->GetDrawContext();
    // A view updated before its initial update shows the screen's natural size.
    if (!(GetZoom() > 0))
        CScrollZoomView::SetZoom(CScoreDrawContext::PrinterZoom(96) * m_zoomFactor);
    // The default zoom above is set through the base class by name, which avoids the override's
    // UpdateAllViews while the cursor is still being set up. The cursor therefore has to be given
    // the zoom here.
    m_cursor->SetZoom(GetZoom());
    return true;
}

CSplitterWnd* CVelmora4View::GetSplitFrame() const
{
    return dynamic_cast<CSplitterWnd*>(GetParent());
}

// Returns 0 for a row split and also when there is no splitter, so 0 alone does not prove that the
// view is split.
int CVelmora4View::GetSplitOrientation() const
{
    const CSplitterWnd* split = GetSplitFrame();
    return split && split->GetColumnCount() > 1 ? 1 : 0;
}

// Looks at pane (0,0) first: if that is another score view, it is the companion. Otherwise the
// second pane is tried, to the right in a column split and below in a row split. The result is
// never null; callers compare it with this to learn whether a companion exists.
CVelmora4View* CVelmora4View::GetCompanionPane() const
{
    auto* self = const_cast<CVelmora4View*>(this);
    CSplitterWnd* split = GetSplitFrame();
    if (!split)
        return self;
    auto* first = dynamic_cast<CVelmora4View*>(split->GetPane(0, 0));
    if (first && first != this)
        return first;
    const bool columns = GetSplitOrientation() == 1;
    // The count is tested before the second pane is asked for, because a splitter with one row and
    // one column has no such pane.
    if ((columns ? split->GetColumnCount() : split->GetRowCount()) < 2)
        return self;
    auto* other = dynamic_cast<CVelmora4View*>(columns ? split->GetPane(0, 1) : split->GetPane(1, 0));
    return other ? other : self;
}

CScrollZoomView* CVelmora4View::GetPartnerPane() const
{
    // Unlike GetCompanionPane this reports a missing partner as null. With a pane count other than
    // 2 the local is null, which differs from this and is returned as it is.
    CVelmora4View* companion = m_paneCount == 2 ? GetCompanionPane() : nullptr;
    return companion != this ? companion : nullptr;
}

// Returns null before the window exists. The caller owns the DC and releases it by letting the
// pointer go.
std::unique_ptr<CDC> CVelmora4View::GetDrawingDC()
{
    if (!m_hWnd)
        return nullptr;
    auto dc = std::make_unique<CClientDC>(this);
    OnPrepareDC(dc.get());
    // Nothing drawn through it reaches the ruler bands.
    CRect clip;
    GetClientRect(&clip);
    clip.left += GetLeftBand();
    clip.top += GetTopBand();
    CRgn region;
    region.CreateRectRgnIndirect(&clip);
    // A clip region is taken in device units, so the client rectangle fits whatever the scroll
    // origin is. GDI copies the region, so the local one may end with this function.
    dc->SelectClipRgn(&region);
    return dc;
}

void CVelmora4View::UpdateRulerGuides()
{
    if (m_cursor)
        m_cursor->BuildRulerGuides(m_verticalRuler, m_horizontalRuler);
}

bool CVelmora4View::RemeasureTexts(CLayoutLine* line)
{
    // Before the view's first update the cursor, and with it the drawing context, is made here.
    if (!ensureCursor())
        return false;
    std::unique_ptr<CDC> dc = GetDrawingDC();
    if (!dc)
        return false;
    CScoreDrawContext& context = m_cursor->GetDrawContext();
    // The context works on a DC it does not own, so EndDraw has to come before the local pointer
    // releases that DC. A null line measures the whole score.
    context.BeginDraw(dc.get(), false, false);
    if (line)
        line->MeasureTexts(context);
    else
        m_cursor->GetScore()->MeasureTexts(context);
    context.EndDraw();
    return true;
}

void CVelmora4View::RefreshPaletteTool(bool closed)
{
    const bool shown = m_cursor && m_cursor->AnyControllersShown();
    CPalette::Instance().RefreshActiveTool(shown, shown, closed);
}

// The image pane sits in different places: second in a column split, first in a row split. The
// other pane is kept and the image window is destroyed.
void CVelmora4View::CollapseSplit(CWnd* splitFrame)
{
    // The score window's splitter removes its image pane itself, keeping its panes' roles.
    if (auto* window = dynamic_cast<CEMFSplitter*>(splitFrame)) {
        window->ShowScoreOnly();
        return;
    }
    auto* split = dynamic_cast<CSplitterWnd*>(splitFrame);
    if (!split)
        return;
    const bool columns = split->GetColumnCount() > 1;
    CWnd* first = split->GetPane(0, 0);
    CWnd* second = columns ? split->GetPane(0, 1) : split->GetPane(1, 0);
    if (!first || !second)
        return;
    CWnd* image = columns ? second : first;
    CWnd* kept = columns ? first : second;
    // The kept view becomes pane 0 of 1 before the other window goes, so the code that tests for a
    // pane count of 2 stops looking for a companion.
    if (auto* view = dynamic_cast<CVelmora4View*>(kept))
        view->SetPane(1, 0);
    image->DestroyWindow();
}

void CVelmora4View::SetZoom(double zoom, int arg1, int arg2)
{
    CScrollZoomView::SetZoom(zoom, arg1, arg2);
    // The null sender means that this view is not left out: its own OnUpdate runs here too and may
    // make the cursor that is tested next.
    if (CDocument* doc = GetDocument())
        doc->UpdateAllViews(nullptr, kHintGeneral, nullptr);
    if (m_cursor)
        m_cursor->SetZoom(GetZoom());
    if (m_hWnd)
        Invalidate(TRUE);
}

void CVelmora4View::ZoomAt(double zoom, int docX, int docY, int mode, bool propagate)
{
    CScrollZoomView::ZoomAt(zoom, docX, docY, mode, propagate);
    // The companion is called with propagate false, so it does not call back and the two panes
    // cannot zoom each other without end.
    if (propagate && m_paneCount == 2) {
        CVelmora4View* companion = GetCompanionPane();
        if (companion && companion != this)
            companion->ZoomAt(zoom, docX, docY, mode, false);
    }
}

void CVelmora4View::CenterOn(int px, int py, int mode, bool propagate)
{
    CScrollZoomView::CenterOn(px, py, mode, propagate);
    // Same single repeat as in ZoomAt: the companion gets propagate false.
    if (propagate && m_paneCount == 2) {
        CVelmora4View* companion = GetCompanionPane();
        if (companion && companion != this)
            companion->CenterOn(px, py, mode, false);
    }
}

void CVelmora4View::ApplyRulerMark(UINT id, int position)
{
    // The cursor moves the margin, indent or spacing; then every view shows it.
    if (m_cursor)
        m_cursor->ApplyRulerMark(id, position);
    if (CDocument* doc = GetDocument())
        doc->UpdateAllViews(nullptr, kHintGeneral, nullptr);
}

void CVelmora4View::OnInitialUpdate()
{
    // Taken before the base class runs, so this is the zoom the view came in with. In a pair the
    // companion's zoom replaces it, so both panes start alike; if the value chosen is still 0, the
    // fresh zoom command decides.
    const double kept = GetZoom();
    CScrollZoomView::OnInitialUpdate();
    double zoom = kept;
    if (m_paneCount == 2)
        if (CVelmora4View* companion = GetCompanionPane(); companion && companion != this)
            zoom = companion->GetZoom();
    if (zoom > 0)
        SetZoom(zoom);
    else
        OnZoom(kFreshZoomCommand);
    CVelmora4Doc* doc = GetDocument();
    CScore* score = doc ? doc->GetScore() : nullptr;
    // A loaded score keeps no text sizes: the document's first view measures them.
    if (score && doc->GetFirstViewPosition()) {
        // GetNextView returns the view at the position and moves on, so this compares with the
        // first view only. Later views of the same score do not measure it again.
        POSITION pos = doc->GetFirstViewPosition();
        if (doc->GetNextView(pos) == this)
            RemeasureTexts();
    }
    requestImagePane();
    OnUpdate(nullptr, kHintGeneral, nullptr);
    CZoomWnd::Instance().AttachOwner(this);
    // A recognized score reports its systems at its first showing.
    if (doc)
        doc->ShowRecognitionSummary(this);
}

// Does nothing when the window already has two panes or when no part has a page image. The search
// stops at the first part that has one.
void CVelmora4View::requestImagePane()
{
    CVelmora4Doc* doc = GetDocument();
    CScore* score = doc ? doc->GetScore() : nullptr;
    if (m_paneCount == 2 || !score)
        return;
    bool images = false;
    for (int i = 0; i < score->GetPartCount() && !images; ++i)
        if (const CPart* part = score->GetPart(i))
            images = part->GetImages().GetCount() > 0;
    if (!images)
        return;
    // The split frame splits at half the client height; every view rebuilds its image windows.
    CRect client;
    GetClientRect(&client);
    // The request is posted, not sent, so the splitter acts on it after the present handler has
    // returned. A client height of 600 asks for a split at 300.
    if (auto* splitter = dynamic_cast<CEMFSplitter*>(GetParent()))
        splitter->PostMessage(CEMFSplitter::WM_SPLIT_REQUEST, static_cast<WPARAM>(client.Height() / 2), 0);
    doc->UpdateAllViews(nullptr, kHintPageImages, nullptr);
}

// Uses m_cursor without a test; OnUpdate calls it only after ensureCursor has succeeded.
void CVelmora4View::generalUpdate()
{
    CRect client;
    GetClientRect(&client);
    const CSize page = m_cursor->GetPageSizePixels();
    // The scroll range is the page plus a quarter of the window: a page 800 pixels wide in a
    // client 400 wide gives 900.
    const int width = page.cx + client.Width() / 4;
    const int height = page.cy + client.Height() / 4;
    // The image pane leaves the status texts alone, so the score pane's values stay. The page
    // number counts from 0 and is shown from 1; the zoom is rounded up, so 99.2 shows as 100.
    if (!IsImagePane()) {
        vl::view::ScoreStatusTexts::ShowPageStatus(m_cursor->GetPageNumber() + 1,
                                                   m_cursor->GetPartPageCount());
        vl::view::ScoreStatusTexts::ShowPageLabelStatus(m_cursor->GetPageLabel());
        vl::view::ScoreStatusTexts::ShowZoomStatus(static_cast<int>(std::ceil(GetZoomPercent())));
    }
    UpdateRulerGuides();
    Invalidate(FALSE);
    // The scroll step grows with the zoom: 1.5 gives 54 pixels. The fraction is cut off.
    const int step = static_cast<int>(GetZoom() * 36.0);
    SetScrollSizes(width, height, step, step);
    if (CZoomWnd& zoom = CZoomWnd::Instance(); zoom.IsVisible())
        zoom.Refresh(nullptr, 0, true);
}

void CVelmora4View::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    if (!ensureCursor())
        return;
    CScore* score = m_cursor->GetScore();
    // The pages are brought up to date before the cursor's layout generation is compared with the
    // score's, and before either hint below reads page data from the cursor.
    score->EnsurePages();
    // A score without a line to stand on still shows its pages.
    if (m_cursor->GetLayoutGeneration() != score->GetLayoutGeneration() && !m_cursor->Refresh()) {
        // Refresh has failed here, so the geometry is registered directly through the context that
        // ensureCursor set. Only a score without pages ends the update.
        score->RegisterGeometry(*m_context);
        if (score->GetPageCount() == 0)
            return;
    }
    if (lHint == kHintGeneral) {
        generalUpdate();
    } else if (lHint == kHintPageImages) {
        m_cursor->RebuildPartImageWindows();
        Invalidate(TRUE);
    }
    (void)pSender;
    (void)pHint;
}

void CVelmora4View::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CPalette& palette = CPalette::Instance();
    CMainFrame* frame = GetMainFrame();
    if (bActivate) {
        CMainFrame::ActivateFrameToolsForView(CMainFrame::kViewScore, false);
    } else {
        // The palette state is saved before the frame tools are switched away from the score.
        palette.SaveViewState();
        CMainFrame::ActivateFrameToolsForView(CMainFrame::kViewNone, false);
    }
    // Runs on activation as well as deactivation, so text being edited is in the score before the
    // views are updated below.
    CommitTextEditor();
    CVelmora4Doc* doc = GetDocument();
    if (bActivate && doc) {
        palette.SetRehearsalLetters(doc->GetPrefInt(CRehearsalChunk::kLettersSetting) == 1);
        palette.SetRehearsalStyle();
        RefreshPaletteTool(false);
        // The status bar may not have a window yet, so its handle is tested before each use.
        if (frame && doc->GetScore() && frame->GetStatusBar().GetSafeHwnd()) {
            frame->GetStatusBar().m_currentLayout = static_cast<int>(doc->GetScore()->GetPageViewMode());
            frame->GetStatusBar().UpdateButtonStates();
        }
        doc->UpdateAllViews(nullptr, kHintGeneral, nullptr);
        if (frame) {
            frame->SetActiveScoreView(this);
            // The first and last panes stay disabled while a saved view state exists, that is,
            // during full-page display.
            if (frame->GetStatusBar().GetSafeHwnd())
                frame->GetStatusBar().SetPaneEnables(!m_savedViewState, true, true, true, !m_savedViewState);
        }
        // The state handed over belongs to the document, so its views share one palette state and
        // another document brings its own.
        palette.SwitchViewState(&doc->GetPaletteState());
    } else if (!bActivate && frame && frame->GetStatusBar().GetSafeHwnd()) {
        frame->GetStatusBar().SetPaneEnables(false, false, false, false, false);
    }
    CScrollZoomView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

int CVelmora4View::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CScrollZoomView::OnCreate(lpCreateStruct) == -1)
        return -1;
    // OnTimer stops this timer once the document reports that it is ready; until then it keeps
    // checking.
    SetTimer(kStartupTimer, kStartupMs, nullptr);
    return 0;
}

void CVelmora4View::CommitTextEditor()
{
    if (m_cursor)
        m_cursor->CloseTextEditor();
}

void CVelmora4View::OnClose()
{
    // The editor's text must reach the score before the base class acts on the close.
    CommitTextEditor();
    CScrollZoomView::OnClose();
}

BOOL CVelmora4View::OnEraseBkgnd(CDC*)
{
    // The paint covers the whole window.
    return TRUE;
}

void CVelmora4View::OnSetFocus(CWnd* pOldWnd)
{
    CScrollZoomView::OnSetFocus(pOldWnd);
    if (CMainFrame* frame = GetMainFrame())
        frame->SetActiveScoreView(this);
}

void CVelmora4View::OnActivate(UINT nState, CWnd*, BOOL)
{
    Default();
    // The image pane hands activation to the score pane.
    if (IsImagePane() && (nState == WA_ACTIVE || nState == WA_CLICKACTIVE))
        if (CVelmora4View* companion = GetCompanionPane(); companion && companion != this)
            companion->SetActiveWindow();
}

BOOL CVelmora4View::OnSetCursor(CWnd*, UINT, UINT)
{
    // Windows drops a leave request once WM_MOUSELEAVE has been sent, so it is made again with
    // each cursor message. Without it OnMouseLeave would not be called after the first time.
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    TrackMouseEvent(&track);
    const CPoint mouse = GetLastMouse();
    HCURSOR edit = CPalette::Instance().GetEditCursor();
    // The palette's cursor shows only beyond both ruler bands; a mouse exactly on a band's edge
    // still gets the arrow.
    if (mouse.x > GetLeftBand() && mouse.y > GetTopBand() && edit)
        ::SetCursor(edit);
    else
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

void CVelmora4View::OnMouseLeave()
{
    CVelmora4Doc* doc = GetDocument();
    // While a long job holds the document, the cursor object is left alone.
    if (doc && doc->IsBusy())
        return;
    if (m_cursor)
        m_cursor->OnMouseLeave();
    Invalidate(TRUE);
}

void CVelmora4View::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // A character the open text editor accepts stops here; the rest go to the base class.
    if (m_cursor && m_cursor->OnEditorChar(static_cast<char32_t>(nChar)))
        return;
    CScrollZoomView::OnChar(nChar, nRepCnt, nFlags);
}

void CVelmora4View::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // A row split scrolls its panes across on their own; a column split keeps them level.
    if (GetSplitOrientation() != 1) {
        CScrollZoomView::OnHScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    // The guard ends the mirroring. Scrolling pane A sets A's guard and calls B; B sets its own
    // and calls A, which returns at once; then B scrolls, and A after it. Each pane thus moves
    // once.
    if (m_scrollSyncGuard)
        return;
    m_scrollSyncGuard = true;
    if (m_paneCount == 2)
        if (CVelmora4View* companion = GetCompanionPane(); companion && companion != this)
            companion->OnHScroll(nSBCode, nPos, pScrollBar);
    CScrollZoomView::OnHScroll(nSBCode, nPos, pScrollBar);
    m_scrollSyncGuard = false;
    // RDW_UPDATENOW paints before the call returns. The companion does the same in its own call,
    // so both panes are repainted within one scroll message.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CVelmora4View::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // The mirrored direction is the reverse of OnHScroll's: panes in rows are kept level
    // vertically. An unsplit view also has orientation 0 and passes this test, and its pane count
    // then keeps it from seeking a companion.
    if (GetSplitOrientation() == 1) {
        CScrollZoomView::OnVScroll(nSBCode, nPos, pScrollBar);
        return;
    }
    if (m_scrollSyncGuard)
        return;
    m_scrollSyncGuard = true;
    if (m_paneCount == 2)
        if (CVelmora4View* companion = GetCompanionPane(); companion && companion != this)
            companion->OnVScroll(nSBCode, nPos, pScrollBar);
    CScrollZoomView::OnVScroll(nSBCode, nPos, pScrollBar);
    m_scrollSyncGuard = false;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL CVelmora4View::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    // Stops the call that comes back from the companion, as in the scroll handlers. The wheel is
    // mirrored for both split orientations, and the result returned is this pane's own.
    if (m_scrollSyncGuard)
        return FALSE;
    m_scrollSyncGuard = true;
    Invalidate(TRUE);
    const BOOL result = CScrollZoomView::OnMouseWheel(nFlags, zDelta, pt);
    if (m_cursor)
        m_cursor->GetNoteEntryPreview().SetEnabled(true);
    if (m_paneCount == 2)
        if (CVelmora4View* companion = GetCompanionPane(); companion && companion != this)
            companion->OnMouseWheel(nFlags, zDelta, pt);
    m_scrollSyncGuard = false;
    return result;
}

void CVelmora4View::OfferSaveRetrievedFile()
{
    CVelmora4Doc* doc = GetDocument();
    if (!doc)
        return;
    // The mark is cleared before the question is shown. The message box keeps dispatching timers,
    // so another view's start-up timer could otherwise find the mark and ask again.
    doc->ClearRetrieved();
    if (AfxMessageBox(kRetrievedFilePrompt, MB_YESNO) == IDYES)
        doc->DoSave(nullptr);
}

void CVelmora4View::RunPostRecognitionSteps()
{
    // The system report and the signature unification after a recognition come with their dialogs.
}

void CVelmora4View::GetPageSize(CSize& size) const
{
    size = m_cursor ? m_cursor->GetPageSize() : CSize(0, 0);
}

void CVelmora4View::GetPageOrigin(int flag, CPoint& origin) const
{
    origin = m_cursor ? m_cursor->GetPageOrigin(flag) : CPoint(0, 0);
}

void CVelmora4View::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    CScrollZoomView::OnPrepareDC(pDC, pInfo);
    // A page past the score's list ends the job.
    if (pInfo && pDC && pDC->IsPrinting()) {
        CVelmora4Doc* doc = GetDocument();
        CScore* score = doc ? doc->GetScore() : nullptr;
        const int pages = score ? score->GetPageCount() : 0;
        // Printed pages count from 1: with 3 pages, page 4 ends the job. Without a score the count
        // is 0, so the first page already ends it.
        if (pInfo->m_nCurPage < 1 || static_cast<int>(pInfo->m_nCurPage) > pages)
            pInfo->m_bContinuePrinting = FALSE;
    }
}

void CVelmora4View::OnDraw(CDC* pDC)
{
    if (!m_cursor || !pDC)
        return;
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    CRect paint = client;
    // The paint area is the client area in scrolled coordinates: a client of 800 by 600 scrolled
    // to (100, 250) gives (100, 250) to (900, 850).
    paint.OffsetRect(scroll.x, scroll.y);
    const int w = paint.Width(), h = paint.Height();
    // Nothing to paint, or no bitmap to paint into: the window keeps what it shows.
    if (w <= 0 || h <= 0)
        return;
    CBitmap bitmap;
    CDC memory;
    // The bitmap is made to match the window's DC, because a fresh memory DC is monochrome and
    // would give a bitmap without colour.
    if (!bitmap.CreateCompatibleBitmap(pDC, w, h) || !memory.CreateCompatibleDC(pDC))
        return;
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    memory.FillSolidRect(0, 0, w, h, kDeskColour);
    CVelmora4Doc* doc = GetDocument();
    const bool busy = doc && doc->IsBusy();
    if (busy) {
        CString text;
        text.LoadString(IDS_PLEASE_WAIT);
        memory.SetBkMode(TRANSPARENT);
        memory.TextOut(0, 0, text);
        // Setting a timer whose id is in use replaces it, so repeated paints do not pile up
        // timers.
        SetTimer(kBusyRepaintTimer, kBusyRepaintMs, nullptr);
    } else {
        // Shifts the drawing so that the visible corner lands on the bitmap's (0, 0): with the
        // scroll at (100, 250) the origin is (-100, -250).
        memory.SetViewportOrg(-paint.left, -paint.top);
        if (IsImagePane())
            m_cursor->DrawPageImages(&memory, &paint);
        else
            m_cursor->Draw(&memory, &paint);
        // The origin goes back to zero, since the copy below reads its source from (0, 0) in the
        // memory DC's own coordinates.
        memory.SetViewportOrg(0, 0);
    }
    pDC->BitBlt(paint.left, paint.top, w, h, &memory, 0, 0, SRCCOPY);
    // A bitmap must not be deleted while it is selected, so the old one is put back before the
    // locals are destroyed.
    memory.SelectObject(oldBitmap);
    // The overlays go through the cursor to the score, which the running job may be changing.
    if (!busy)
        drawRulersAndOverlays(pDC);
}

void CVelmora4View::drawRulersAndOverlays(CDC* dc)
{
    // The rulers stay fixed while the score scrolls, so they are drawn without the scroll origin.
    // SetViewportOrg returns the old origin, which is put back afterwards.
    const CPoint origin = dc->SetViewportOrg(0, 0);
    m_horizontalRuler.DrawRuler(dc);
    m_verticalRuler.DrawRuler(dc);
    dc->SetViewportOrg(origin);
    // The flag is used up by this paint, so the next one draws the overlays again.
    if (m_skipOverlays) {
        m_skipOverlays = false;
        return;
    }
    if (IsImagePane() || !m_cursor)
        return;
    // The copy has just covered whatever marks were on the window, so they are drawn again on top
    // of it. The selection rectangle is armed before it is drawn.
    m_cursor->RedrawTouchedArea();
    m_cursor->ResetPosition();
    m_cursor->ArmSelectionRect(true);
    m_cursor->DrawSelectionRect();
    if (CScoreSelection* selection = m_cursor->GetSelection())
        selection->Draw(*m_cursor, true);
}

void CVelmora4View::OnTimer(UINT_PTR nIDEvent)
{
    CVelmora4Doc* doc = GetDocument();
    if (nIDEvent == kBusyRepaintTimer) {
        // The paint that finds the work still running starts the timer again.
        if (doc && doc->IsBusy())
            return;
        KillTimer(kBusyRepaintTimer);
        Invalidate(TRUE);
        // The companion may have painted the waiting text as well, so it is repainted too.
        if (m_paneCount == 2)
            if (CVelmora4View* companion = GetCompanionPane(); companion && companion != this)
                companion->Invalidate(TRUE);
        return;
    }
    if (nIDEvent == kStartupTimer) {
        // (The start-up task window closes itself with the main frame's first idle.)
        if (!doc || !doc->IsReady())
            return;
        // Stopped before any prompt opens, since a message box goes on dispatching timers and
        // would start these steps again.
        KillTimer(kStartupTimer);
        // Both panes run this timer; the image pane only stops its own, so the steps run from the
        // score pane.
        if (IsImagePane())
            return;
        if (doc->IsRetrieved())
            OfferSaveRetrievedFile();
        else
            RunPostRecognitionSteps();
        return;
    }
    // Any other timer id is passed to the cursor.
    if (m_cursor)
        m_cursor->OnTimer(nIDEvent);
}

// --- Printing --------------------------------------------------------------------------------------

BOOL CVelmora4View::OnPreparePrinting(CPrintInfo* info)
{
    CVelmora4Doc* doc = GetDocument();
    CScore* score = doc ? doc->GetScore() : nullptr;
    if (!info || !score)
        return FALSE;
    // The pages are laid out before they are counted, since the count sets the print range. A
    // score without pages cancels the job.
    score->EnsurePages();
    const int pages = score->GetPageCount();
    if (pages < 1)
        return FALSE;
    info->SetMinPage(1);
    info->SetMaxPage(static_cast<UINT>(pages));
    return TRUE;
}

void CVelmora4View::OnBeginPrinting(CDC* dc, CPrintInfo*)
{
    CVelmora4Doc* doc = GetDocument();
    CScore* score = doc ? doc->GetScore() : nullptr;
    // Cleared first, so that a job that cannot start leaves no context from an earlier one;
    // OnPrint does nothing without it.
    m_printContext.reset();
    if (!score || !dc)
        return;
    // The lower of the two resolutions is used: a printer with 600 by 1200 dpi gets a context at
    // 600.
    const int dpi = std::min(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY));
    m_printContext = vl::createPrintContext(*score, dpi, IPropertiesOwner::GetProgramSettings());
}

void CVelmora4View::OnPrint(CDC* dc, CPrintInfo* info)
{
    CVelmora4Doc* doc = GetDocument();
    CScore* score = doc ? doc->GetScore() : nullptr;
    if (!score || !dc || !info || !m_printContext)
        return;
    const IPropertiesOwner* program = IPropertiesOwner::GetProgramSettings();
    // False when there are no program settings, and the colouring mode is then not read, so the
    // null pointer is not followed.
    const bool colours = program && program->GetPrefBool(CScoreCursor::kPrefPrintColours);
    // Paper in colour follows the screen's colouring by voice.
    m_printContext->SetVoiceColours(colours &&
                                    (program->GetSettingDword(CScoreCursor::kSettingColouringMode) & 3) != 0);
    // The job counts pages from 1 and the score from 0: page 1 becomes 0, and a page number of 0
    // becomes -1.
    const int page = info->m_nCurPage >= 1 ? static_cast<int>(info->m_nCurPage) - 1 : -1;
    if (!vl::printScorePage(*score, *m_printContext, dc, page, colours,
                            doc->GetPrefInt(CRehearsalChunk::kLettersSetting) == 1))
        info->m_bContinuePrinting = FALSE;
}

void CVelmora4View::OnEndPrinting(CDC*, CPrintInfo*)
{
    m_printContext.reset();
}

bool CVelmora4View::PrintPages(const char* printerName, const char* output)
{
    const CString title = GetDocument() ? GetDocument()->GetTitle() : CString();
    return vl::printViewPages(*this, title, printerName, output);
}

void CVelmora4View::OnFilePrint()
{
    vl::printViewWithDialog(this, *this, GetDocument() ? GetDocument()->GetTitle() : CString());
}

void CVelmora4View::OnStaffSpacing()
{
    // The image pane passes the command to the score pane and stops, so the dialog works on that
    // pane's cursor.
    if (CVelmora4View* pane = GetScorePane(); pane != this) {
        pane->OnStaffSpacing();
        return;
    }
    CScoreCursor* cursor = GetCursor();
    if (!cursor)
        return;
    // The mode is on only while the modal dialog runs. The repaint makes it visible, and the views
    // are updated after it is off again.
    cursor->SetStaffSpacingMode(true);
    Invalidate(TRUE);
    CENFSpacingDlg dialog(this);
    dialog.SetCursor(cursor);
    dialog.DoModal();
    cursor->SetStaffSpacingMode(false);
    UpdateAllDocumentViews();
}

void CVelmora4View::OnAssociateImages()
{
    CVelmora4Doc* doc = GetDocument();
    CScore* score = doc ? doc->GetScore() : nullptr;
    if (!score)
        return;
    CAssociateDlg dialog(this);
    // The dialog edits its own list of pages, so leaving it without OK changes nothing in the
    // score.
    score->BuildPageAssociations(dialog.m_pages);
    dialog.m_partCount = score->GetPartCount();
    if (dialog.DoModal() != IDOK)
        return;
    for (const CPageAssociation& record : dialog.m_pages) {
        // Three cases follow: a record with an image sets it, a record without one clears an image
        // the page had by storing an empty path, and a page that had none stays untouched.
        const CPart* part = score->GetPart(record.part);
        // A page the user disassociated loses the image it had.
        if (record.HasImage())
            score->AddPartImage(record.part, record.page, record.imagePath, record.imagePage);
        else if (part && part->GetImages().GetAt(record.page))
            score->AddPartImage(record.part, record.page, CString(), 1);
    }
    requestImagePane();
    // requestImagePane returns early when there are already two panes or no images are left, so
    // the views are told here in every case.
    doc->UpdateAllViews(nullptr, kHintPageImages, nullptr);
}

void CVelmora4View::OnSystemManager()
{
    if (CVelmora4View* pane = GetScorePane(); pane != this) {
        pane->OnSystemManager();
        return;
    }
    CScoreCursor* cursor = GetCursor();
    CVelmora4Doc* doc = GetDocument();
    if (!cursor || !doc)
        return;
    cursor->SetStaffSpacingMode(true);
    Invalidate(FALSE);
    CEMFSystemDlg dialog(this);
    dialog.SetCursor(cursor);
    if (dialog.DoModal() == CEMFSystemDlg::kResultApplyToNew) {
        // The changes go to a new document holding a copy of the part; this one stays as it was.
        cursor->Refresh();
        CVelmora4App* app = GetVelmoraApp();
        // Without a current part or an application no copy is made. A failed copy also gives null,
        // the part below is then null, and the whole transfer is skipped.
        CVelmora4Doc* copy = cursor->GetPart() && app
                                 ? CreateDocumentForPart(app->GetTemplateByMask(1), *doc, cursor->GetPart())
                                 : nullptr;
        // The new document holds a copy of just the one part, so that part has index 0.
        CPart* part = copy && copy->GetScore() ? copy->GetScore()->GetPart(0) : nullptr;
        if (part) {
            // The part's pages and the document's page settings came with the copy; the score's own
            // page view follows this one.
            copy->GetScore()->SetPageViewMode(doc->GetScore()->GetPageViewMode());
            // The changes are recorded in the copy's own transaction, not in this document's. The
            // pages are then laid out again before the copy's views are updated.
            dialog.ApplyToPart(copy->GetTransaction(), *part);
            copy->GetScore()->Repaginate(nullptr);
            copy->UpdateAllViews(nullptr, kHintGeneral, nullptr);
        }
    }
    // Reached whichever way the dialog ended, so the spacing mode does not stay on; the cursor is
    // then matched to the score before the views are updated.
    cursor->SetStaffSpacingMode(false);
    cursor->SyncWithScore();
    UpdateAllDocumentViews();
}
