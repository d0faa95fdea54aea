/*
 * Shows one part of a song as a scrolled and zoomed time grid, and answers document hints,
 * zooming, the play position line and the menu commands. Positions pass between ticks and client
 * pixels through the zoom, the scroll position and the two margins, so the scroll sizes have to
 * follow when zoom or margins change. Commands that alter the song send a hint through the
 * document, which comes back through OnUpdate and rebuilds or repaints. The play line is erased by
 * drawing it a second time, so m_playLineTime must match what is on the screen.
 */
#include "midiedit/MidiViewBase.h"

#include "app/MainFrame.h"
#include "app/Velmora4App.h"
#include "app/Velmora4Doc.h"
#include "app/toolbars/Palette.h"
#include "dialogs/midi/MidiFileDialog.h"
#include "dialogs/midi/MidiSelectionDialog.h"
#include "dialogs/midi/MidiSystemDialog.h"
#include "elements/UndoList.h"
#include "host/SynchronizeHint.h"
#include "host/settings/PropertiesOwner.h"
#include "midi/Midi.h"
#include "midi/MidiHints.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midi/MidiSystem.h"
#include "midi/TrackEvent.h"
#include "midiedit/MidiEditCommands.h"
#include "midiedit/MidiMeasureRect.h"
#include "midiedit/MidiRect.h"
#include "midiedit/MidiViewOpener.h"
#include "platform/docview/FrameWnd.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/WindowDC.h"
#include "platform/msg/CmdUI.h"
#include "platform/wnd/WindowMessageMap.h"
#include "playback/PlaybackHints.h"
#include "score/Score.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

IMPLEMENT_DYNCREATE(CMidiViewBase, CMidiScrView)

namespace {
enum : UINT {
    ID_SHOW_ACTUAL_PLAYBACK = 33216,
    ID_SAME_TIME_RANGE = 22400,
    ID_ZOOM_MODE = 375,
    ID_SHUTTLE = 32924,
    ID_NEW_VIEW = 22411,
    ID_SELECT_BY_TIME = 22458,
    ID_GLOBAL_SETTINGS = 22418,
};
constexpr COLORREF kPlayLineColour = RGB(0, 160, 128);
// The exclusive modes the zoom mode replaces, and the mode it leaves when nothing else is set.
std::uint32_t g_savedModes = 0;
bool g_shuttle = false;

// The zoom within its limits (what is not a number counts as too large); a change marks the fonts that
// depend on it for rebuilding.
double limitZoom(double zoom, double low, double high, double current, bool& dirty)
{
    // The test is negated because comparisons with a NaN are false: a plain zoom > high would let
    // one through.
    if (!(zoom <= high))
        zoom = high;
    if (zoom < low)
        zoom = low;
    // The flag is only raised here, never lowered. A request past a limit already reached leaves
    // it alone: at a horizontal zoom of 400, asking for 800 gives 400 again.
    if (zoom != current)
        dirty = true;
    return zoom;
}
} // namespace

BEGIN_MESSAGE_MAP(CMidiViewBase, CMidiScrView)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONUP()
ON_WM_TIMER()
ON_COMMAND(ID_SHOW_ACTUAL_PLAYBACK, OnShowActualPlayback)
ON_UPDATE_COMMAND_UI(ID_SHOW_ACTUAL_PLAYBACK, OnUpdateShowActualPlayback)
ON_COMMAND_RANGE(kFirstSnapCommand, kLastSnapCommand, OnSnapCommand)
ON_UPDATE_COMMAND_UI_RANGE(kFirstSnapCommand, kLastSnapCommand, OnUpdateSnapCommand)
ON_COMMAND(ID_SAME_TIME_RANGE, OnSameTimeRange)
ON_UPDATE_COMMAND_UI(ID_SAME_TIME_RANGE, OnUpdateSameTimeRange)
ON_COMMAND(CUndoList::kUndoCommand, OnUndo)
ON_COMMAND(CUndoList::kUndoCommand + 1, OnRedo)
ON_UPDATE_COMMAND_UI(CUndoList::kUndoCommand, OnUpdateUndo)
ON_UPDATE_COMMAND_UI(CUndoList::kUndoCommand + 1, OnUpdateRedo)
ON_COMMAND(ID_ZOOM_MODE, OnZoomMode)
ON_UPDATE_COMMAND_UI(ID_ZOOM_MODE, OnUpdateZoomMode)
ON_COMMAND(ID_SHUTTLE, OnShuttle)
ON_COMMAND_RANGE(ID_NEW_VIEW, ID_NEW_VIEW, OnNewView)
ON_COMMAND_RANGE(CMidiViewOpener::ID_PIANO_ROLL_VIEW, CMidiViewOpener::ID_OVERVIEW, OnNewView)
ON_UPDATE_COMMAND_UI(ID_SHUTTLE, OnUpdateShuttle)
ON_COMMAND(ID_SELECT_BY_TIME, OnSelectByTime)
ON_COMMAND(ID_GLOBAL_SETTINGS, OnGlobalSettings)
END_MESSAGE_MAP()

CMidiViewBase::CMidiViewBase()
{
    // The look of the default GUI font; UpdateFonts sizes it.
    m_rowLogFont.lfHeight = -11;
    m_rowLogFont.lfWeight = FW_NORMAL;
    std::snprintf(m_rowLogFont.lfFaceName, sizeof m_rowLogFont.lfFaceName, "%s", "MS Shell Dlg");
    // The ruler font starts as a copy, so the row font must be filled in first.
    m_rulerLogFont = m_rowLogFont;
    SetBands(m_rulerHeight, m_headerWidth);
}

CMidiViewBase::~CMidiViewBase()
{
    // The hot pointers refer to note bars of the cells, so they are dropped before the cells.
    m_hot = m_prevHot = nullptr;
    m_rows.clear();
}

bool CMidiViewBase::IsShuttleOn()
{
    return g_shuttle;
}

void CMidiViewBase::SetShuttle(bool on)
{
    g_shuttle = on;
}

// Swaps the part and the title only. The cells and scroll sizes still describe the former part
// until Rebuild runs, as the part-removing hint does right after this call.
void CMidiViewBase::SetPart(CMidiPart* part)
{
    m_part = part;
    UpdateTitle();
}

// Zero suits the empty row range of this class; a class with rows overrides this together with
// GetFirstRow and GetRowEnd, since UpdateScrollSizes adds the heights up.
int CMidiViewBase::GetRowHeight(int) const
{
    return 0;
}

// Overrides must accept row -1: the settings commands pass it along with a system.
CMidiMeasure* CMidiViewBase::GetRowMeasure(CMidiSystem*, int) const
{
    return nullptr;
}

void CMidiViewBase::GetItemText(CString& text, const CMidiRect*) const
{
    text.Empty();
}

void CMidiViewBase::FillMeasureRect(CMidiMeasureRect&, CMidiMeasure*, int) {}

void CMidiViewBase::DrawRowHeader(CDC*, int, int, int) {}

void CMidiViewBase::UpdateTitle()
{
    if (CVelmora4Doc* doc = GetDocument())
        doc->SetFrameTitleSuffix(GetParentFrame(), m_part ? m_part->GetTitle(false) : CString());
}

// Geometry.

CPoint CMidiViewBase::TimeToClient(int time, int units) const
{
    // With the default zoom, a header of 50 and a scroll of 30, tick 400 becomes 70 + 50 - 30 =
    // 90.
    const CPoint scroll = GetScrollPosition();
    return CPoint(static_cast<int>(time * m_zoomX) + m_headerWidth - scroll.x,
                  static_cast<int>(units * m_zoomY) + m_rulerHeight - scroll.y);
}

CPoint CMidiViewBase::ClientToLogical(int x, int y) const
{
    // The casts drop fractions, so a round trip is not exact: unscrolled at the default zoom,
    // client x 51 gives tick 5 (1 / 0.175 = 5.7), and tick 5 goes back to x 50. Points inside the
    // margins can give negative values.
    const CPoint scroll = GetScrollPosition();
    return CPoint(static_cast<int>((x + scroll.x - m_headerWidth) / m_zoomX),
                  static_cast<int>((y + scroll.y - m_rulerHeight) / m_zoomY));
}

CRect CMidiViewBase::LogicalRectToClient(const CRect& rect) const
{
    return CRect(TimeToClient(rect.left, rect.top), TimeToClient(rect.right, rect.bottom));
}

CRect CMidiViewBase::ClientRectToLogical(const CRect& rect) const
{
    return CRect(ClientToLogical(rect.left, rect.top), ClientToLogical(rect.right, rect.bottom));
}

CRect CMidiViewBase::GridArea() const
{
    CRect client;
    GetClientRect(&client);
    client.left += m_headerWidth;
    client.top += m_rulerHeight;
    return client;
}

CRect CMidiViewBase::VisibleGridRange() const
{
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    // The margins are not taken off the client size, so the range reaches past the shown grid by
    // the header width and the ruler height.
    return CRect(scroll.x, scroll.y, scroll.x + client.Width(), scroll.y + client.Height());
}

void CMidiViewBase::UpdateScrollSizes()
{
    const CMidi* song = GetMidi();
    // The part's own end counts first, then the song's; with neither the grid has no width.
    m_endTime = m_part ? m_part->GetEndTime() : (song ? song->GetEndTime() : 0);
    // The sum is kept in 64 bits, as many tall rows could overflow an int before the zoom is
    // applied.
    long long height = 0;
    for (int r = GetFirstRow(); r < GetRowEnd(); ++r)
        height += GetRowHeight(r);
    const int width = static_cast<int>(m_endTime * m_zoomX);
    // A vertical line step is half the first row, rounded up: 40 units at zoom 0.25 give 5 pixels.
    // Without rows this is 0, which the call below raises to 1.
    const int lineY = static_cast<int>(std::ceil(GetRowHeight(GetFirstRow()) * m_zoomY * 0.5));
    SetBands(m_rulerHeight, m_headerWidth);
    SetScrollSizes(width, static_cast<int>(static_cast<double>(height) * m_zoomY),
                   static_cast<int>(std::ceil(m_zoomX)), std::max(lineY, 1));
}

// Zoom and margins.

void CMidiViewBase::SetZoomX(double zoom)
{
    m_zoomX = limitZoom(zoom, kMinZoomX, kMaxZoomX, m_zoomX, m_dirtyZoomX);
    UpdateScrollSizes();
}

void CMidiViewBase::SetZoomY(double zoom)
{
    // Unlike SetZoomX, this leaves the scroll sizes alone; callers run UpdateScrollSizes
    // afterwards, as SetZoom and ZoomAt do.
    m_zoomY = limitZoom(zoom, kMinZoomY, kMaxZoomY, m_zoomY, m_dirtyZoomY);
}

void CMidiViewBase::SetZoom(double zoomX, double zoomY)
{
    SetZoomX(zoomX);
    SetZoomY(zoomY);
    UpdateScrollSizes();
    Invalidate(FALSE);
}

void CMidiViewBase::ZoomAt(double zoomX, double zoomY, int x, int y)
{
    CRect client;
    GetClientRect(&client);
    // The middle of the grid, not of the whole client: the margins are left out on both axes.
    const int cx = (client.left + m_headerWidth + client.right) / 2;
    const int cy = (client.top + m_rulerHeight + client.bottom) / 2;
    const CPoint scroll = GetScrollPosition();
    // The tick and row unit under the point are worked out with the old zoom and scroll, so this
    // has to come before the setters. They stay doubles to keep the fraction that ClientToLogical
    // would drop.
    const double ticks = (x + scroll.x - m_headerWidth) / m_zoomX;
    const double units = (y + scroll.y - m_rulerHeight) / m_zoomY;
    SetZoomX(zoomX);
    SetZoomY(zoomY);
    UpdateScrollSizes();
    // Puts the remembered tick in the middle of the grid. With a header of 50, a client 850 wide
    // and zoom going from 0.5 to 1, x 250 is tick 400 and cx is 450; the new position is 400 - 400
    // = 0, which shows tick 400 at x 450.
    SetScrollPositionPixels(SB_HORZ, SB_THUMBPOSITION, static_cast<int>(ticks * m_zoomX) - (cx - m_headerWidth));
    SetScrollPositionPixels(SB_VERT, SB_THUMBPOSITION, static_cast<int>(units * m_zoomY) - (cy - m_rulerHeight));
    Invalidate(FALSE);
}

void CMidiViewBase::ZoomIn()
{
    CRect client;
    GetClientRect(&client);
    ZoomAt(2 * m_zoomX, 2 * m_zoomY, client.CenterPoint().x, client.CenterPoint().y);
}

void CMidiViewBase::ZoomOut()
{
    CRect client;
    GetClientRect(&client);
    ZoomAt(0.5 * m_zoomX, 0.5 * m_zoomY, client.CenterPoint().x, client.CenterPoint().y);
}

void CMidiViewBase::ZoomToRect(const CRect& rect)
{
    const CPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    const CRect logical = ClientRectToLogical(rect);
    // A band that covers no tick or no row unit leaves the zoom as it was.
    if (logical.Width() == 0 || logical.Height() == 0)
        return;
    CRect client;
    GetClientRect(&client);
    // The zoom that makes the band fill the grid: 400 ticks in a client of 850 with a header of 50
    // give 800 / 400 = 2. A client narrower than the header gives a negative value, which the
    // limits raise to the smallest zoom.
    const double zoomX = static_cast<double>(client.Width() - m_headerWidth) / logical.Width();
    const double zoomY = static_cast<double>(client.Height() - m_rulerHeight) / logical.Height();
    ZoomAt(zoomX, zoomY, centre.x, centre.y);
}

void CMidiViewBase::ZoomClick(CPoint point, double factor)
{
    const CRect grid = GridArea();
    double zoomX = m_zoomX * factor;
    double zoomY = m_zoomY * factor;
    // ZoomAt centres the point it is given, so a click in the ruler is moved to the grid's middle
    // height; otherwise the rows would scroll although their zoom stays.
    if (point.y < m_rulerHeight) {
        zoomY = m_zoomY;
        point.y = (grid.top + grid.bottom) / 2;
    }
    // A click in the corner meets both tests, so neither zoom changes.
    if (point.x < m_headerWidth) {
        zoomX = m_zoomX;
        point.x = (grid.left + grid.right) / 2;
    }
    ZoomAt(zoomX, zoomY, point.x, point.y);
}

void CMidiViewBase::SetRulerHeight(int height)
{
    // The lower limit keeps the ruler from shrinking to nothing, so it can still be grabbed.
    m_rulerHeight = std::max(height, kMinMargin);
    m_dirtyRuler = true;
    SetBands(m_rulerHeight, m_headerWidth);
}

void CMidiViewBase::SetHeaderWidth(int width)
{
    m_headerWidth = std::max(width, kMinMargin);
    m_dirtyHeader = true;
    // UpdateScrollSizes also hands the new width to SetBands.
    UpdateScrollSizes();
}

// Snap and time cursor.

int CMidiViewBase::GetSnapStep() const
{
    const CMidi* song = GetMidi();
    // Without a song the step is 1, which SnapTime treats as no snapping.
    return song ? song->GetSnapTicks() : 1;
}

int CMidiViewBase::SnapTime(int time, int reference) const
{
    const int step = GetSnapStep();
    // No snap: a step below 2 changes nothing.
    if (step <= 1)
        return time;
    // With step 120 and time 290, the remainder is 50 and the candidate 240; a reference of 300 is
    // nearer and wins, one of 0 does not. A remainder of exactly half the step goes down, and a
    // tie between candidate and reference goes to the candidate. Negative times have a negative
    // remainder and move towards 0.
    const int rem = time % step;
    const int base = time - rem;
    const int candidate = rem > step / 2 ? base + step : base;
    return std::abs(time - reference) < std::abs(time - candidate) ? reference : candidate;
}

void CMidiViewBase::SetCursorTime(int time)
{
    CMidi* song = GetMidi();
    if (!song)
        return;
    // Zero is itself a grid point, so as the reference it never pulls the time away from the
    // nearest one.
    song->SetCursorTime(SnapTime(time, 0));
    if (CVelmora4Doc* doc = GetDocument())
        doc->NotifyMidiViews(this, static_cast<DWORD>(kHintCursorTime), nullptr);
}

void CMidiViewBase::SetSnapCommand(int command)
{
    // Numbers outside the snap range are ignored and the song keeps its present choice.
    if (CMidi* song = GetMidi(); song && command >= static_cast<int>(kFirstSnapCommand) &&
                                 command <= static_cast<int>(kLastSnapCommand))
        song->SetSnapCommand(command);
}

// Play position line.

void CMidiViewBase::DrawPlayLine(int time, CDC* dc)
{
    std::unique_ptr<CClientDC> own;
    if (!dc) {
        own = std::make_unique<CClientDC>(this);
        dc = own.get();
    }
    // TimeToClient has already taken the scroll off, so an origin shifted by the scroll would
    // count it twice. The caller's origin is put back at the end.
    const CPoint origin = dc->SetViewportOrg(0, 0);
    // With this mode, drawing the same line twice restores the pixels beneath it. That holds only
    // while zoom, scroll and margins are the same for both drawings.
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    CPen pen(PS_SOLID, 1, kPlayLineColour);
    CPen* oldPen = dc->SelectObject(&pen);
    const int x = TimeToClient(time, 0).x;
    // A line at or left of the header's edge, or past the end of the document, is not drawn. The
    // same test applies when erasing, so a skipped line is skipped both times.
    if (m_headerWidth < x && x <= m_headerWidth + GetDocSize().cx) {
        const CRect grid = GridArea();
        dc->MoveTo(x, 0);
        dc->LineTo(x, m_rulerHeight + std::min(GetDocSize().cy, grid.Height()));
    }
    // The pen must be out of the device context before it is destroyed at the end of the function.
    dc->SelectObject(oldPen);
    dc->SetROP2(oldRop);
    dc->SetViewportOrg(origin);
}

void CMidiViewBase::ErasePlayLine()
{
    // A time of -1 means that no line is on the screen; drawing then would leave one behind
    // instead of removing it.
    if (m_playLineTime >= 0)
        DrawPlayLine(m_playLineTime);
    m_playLineTime = -1;
}

void CMidiViewBase::MovePlayLine(int time, bool forward, int mode)
{
    // Scrolling comes before the line moves: ScrollToShowTime leaves the old line drawn at its new
    // place, where the code below can erase it. Mode 0 never scrolls, and a negative time only
    // erases.
    if (time >= 0 && mode != 0) {
        CRect client;
        GetClientRect(&client);
        const int x = TimeToClient(time, 0).x;
        if (x >= client.right || x < client.left + m_headerWidth)
            ScrollToShowTime(time, forward, mode, client.right / 10);
    }
    if (m_playLineTime >= 0)
        DrawPlayLine(m_playLineTime);
    if (time >= 0)
        DrawPlayLine(time);
    m_playLineTime = time;
}

void CMidiViewBase::ScrollToShowTime(int time, bool forward, int mode, int margin)
{
    CRect client;
    GetClientRect(&client);
    const double x = time * m_zoomX;
    const int width = client.right;
    double position;
    // Mode 1 brings the time to an edge of the grid, the left one going forward and the right one
    // going back. With x 2000, width 850 and header 50 the positions are 2000 and 1200. The other
    // modes keep it on the side it came from, margin pixels inside: with a margin of 85, going
    // forward gives 1285, which shows the line at x 765.
    if (mode == 1)
        position = forward ? x : x - width + m_headerWidth;
    else
        position = forward ? x - width + m_headerWidth + margin : x - margin;
    // The line is drawn again after the repaint.
    const int line = m_playLineTime;
    // While the picture scrolls and repaints, no line counts as shown. A paint that drew it now
    // would be cancelled by the drawing below.
    m_playLineTime = -1;
    SetScrollPositionPixels(SB_HORZ, SB_THUMBPOSITION, static_cast<int>(position));
    // The repaint has to finish before the line is drawn, since the line combines with the pixels
    // already there.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    if (line >= 0)
        DrawPlayLine(line);
    m_playLineTime = line;
}

BOOL CMidiViewBase::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    // The old position tells a horizontal scroll from a vertical one; only the former is passed on
    // to other views.
    const int before = GetScrollPosition().x;
    const BOOL scrolled = CMidiScrView::OnScrollBy(sizeScroll, bDoScroll);
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    if (!scrolled || !bDoScroll || !m_part || GetScrollPosition().x == before || !settings ||
        !settings->GetSettingBool(kSettingSameTimeRange))
        return scrolled;
    // The hint carries the tick at the grid's left edge rather than pixels, as views can differ in
    // zoom: a scroll of 100 at zoom 0.5 is tick 200, which a view at zoom 1 shows by scrolling to
    // 200.
    const int time = ClientToLogical(m_headerWidth, 0).x;
    if (time >= 0)
        if (CVelmora4Doc* doc = GetDocument()) {
            CSynchronizeHint hint(m_part->GetIndex(), time);
            doc->UpdateAllViews(this, kHintSynchronize, &hint);
        }
    return scrolled;
}

// Updates.

void CMidiViewBase::UpdateDocumentViews(LPARAM hint)
{
    // A null sender leaves no view out, so this view's own OnUpdate runs as well.
    if (CVelmora4Doc* doc = GetDocument())
        doc->UpdateAllViews(nullptr, hint, nullptr);
}

void CMidiViewBase::Rebuild()
{
    UpdateScrollSizes();
    // The event is remembered instead of its bar, because building the cells replaces the bars;
    // the event then leads to its new one.
    CMidiTrackEvent* hotEvent = m_hot ? m_hot->GetEvent() : nullptr;
    BuildMeasureRects();
    if (hotEvent)
        if (auto* rect = dynamic_cast<CMidiRect*>(hotEvent->FindViewItem(this))) {
            // A new bar starts with a highlight count of 0, so the hover has to be counted again.
            m_hot = rect;
            m_hot->Highlight(true);
        }
    Invalidate(FALSE);
}

void CMidiViewBase::OnUpdate(CView*, LPARAM lHint, CObject* pHint)
{
    if (!m_part)
        return;
    switch (lHint) {
    case kHintRebuild:
        Rebuild();
        break;
    case kHintPlayHighlight:
        if (auto* highlight = dynamic_cast<CPlayHighlight*>(pHint); highlight && highlight->GetEvent()) {
            CMidiTrackEvent* event = highlight->GetEvent();
            const CMidiTrack* track = event->GetTrack();
            // Events of other parts have no bar here.
            if (!track || track->GetPart() != m_part)
                break;
            // Playback reports the event as played, while the edit layer shows the written one, so
            // the bar is looked up under the original. That may be null, which the lookup below
            // allows for.
            if (GetLayerMode() == kEditLayer)
                event = event->GetOriginalEvent();
            if (auto* rect = dynamic_cast<CMidiRect*>(event ? event->FindViewItem(this) : nullptr)) {
                // The highlight is a count, so a bar also lit by the mouse stays lit when playback
                // lets go of it.
                rect->Highlight(highlight->IsOn());
                InvalidateBounds(rect);
            }
        }
        break;
    case kHintPlayTime:
        if (auto* play = dynamic_cast<CPlayTimeHint*>(pHint); play && play->IsScroll()) {
            const int time = play->GetPartTime(m_part->GetIndex());
            // The mode is 1 or 2 here, never 0, so a line that leaves the grid scrolls the view.
            MovePlayLine(time, play->IsForward(), play->IsMarginMode() ? 2 : 1);
            if (time < 0)
                RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
        break;
    case kHintPartRemoving: {
        auto* removing = dynamic_cast<CMidiPartRemoveHint*>(pHint);
        if (!removing || removing->GetPart() != m_part)
            break;
        CMidi* song = m_part->GetSong();
        // The view moves to the next part, or to the previous one if the last part is going.
        CMidiPart* other = song ? song->GetNextPart(m_part) : nullptr;
        if (!other && song)
            other = song->GetPrevPart(m_part);
        if (!other) {
            // The frame goes and takes this view with it: nothing of the view is touched afterwards.
            m_part = nullptr;
            // Destroying the frame may bring further hints; with m_part already null they end at
            // the check at the top.
            if (CFrameWnd* frame = GetParentFrame())
                frame->DestroyWindow();
            return;
        }
        // SetPart comes first because Rebuild takes its sizes from the new part; the rebuild then
        // replaces the cells of the part that is going.
        SetPart(other);
        Rebuild();
        break;
    }
    case kHintPartRemoved:
    case kHintPartInserted:
        UpdateTitle();
        break;
    case kHintSynchronize:
        if (auto* sync = dynamic_cast<CSynchronizeHint*>(pHint);
            sync && sync->GetTime() >= 0 && sync->GetReference() == m_part->GetIndex()) {
            SetScrollPositionPixels(SB_HORZ, SB_THUMBPOSITION, static_cast<int>(sync->GetTime() * m_zoomX));
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        }
        break;
    case kHintPlaybackEnded:
        // A paused song keeps its line, which still marks where playback will go on.
        if (const CMidi* song = GetMidi(); song && !song->IsPaused() && !song->IsPlaying() && !song->IsRecording())
            ErasePlayLine();
        break;
    case vl::midi::kTrackRemoved:
        // The cells held the gone track's measures: they are made anew rather than only repainted.
        Rebuild();
        break;
    case vl::midi::kTrackRemoving:
    case kHintSelection:
    case kHintCursorTime:
        Invalidate(FALSE);
        break;
    default:
        break;
    }
}

void CMidiViewBase::InvalidateBounds(const CMidiRect* rect)
{
    if (!rect)
        return;
    CRect r = LogicalRectToClient(rect->GetBounds());
    // Converted edges lose their fraction and can lie a pixel off; the wider rectangle takes that
    // in.
    r.InflateRect(2, 2);
    InvalidateRect(&r, FALSE);
}

void CMidiViewBase::OnInitialUpdate()
{
    if (CMidi* song = GetMidi()) {
        SetSnapCommand(song->GetSnapCommand());
        // A part chosen before the first update is kept; otherwise the song's first part is shown.
        if (!m_part)
            SetPart(song->GetPart(0));
        // Without a score the view falls back to the events as written.
        if (!song->GetScore())
            SetLayerMode(kEditLayer);
    }
    // This comes last because the base's initial update calls OnUpdate with hint 0, which is
    // kHintRebuild. The first cells are made there, and OnUpdate does nothing while no part is
    // set.
    CMidiScrView::OnInitialUpdate();
}

void CMidiViewBase::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    if (bActivate)
        CMainFrame::ActivateFrameToolsForView(CMainFrame::kViewMidi, false);
    CMidiScrView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

int CMidiViewBase::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CMidiScrView::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The tip belongs to the view: a window owned by the frame would outlive the view that holds it.
    m_toolTip.Create(this);
    // The tip stays off until UpdateToolTip has a text for it.
    m_toolTip.Activate(FALSE);
    return 0;
}

BOOL CMidiViewBase::OnEraseBkgnd(CDC*)
{
    // Painting is double-buffered.
    return TRUE;
}

BOOL CMidiViewBase::PreTranslateMessage(MSG* pMsg)
{
    return CMidiScrView::PreTranslateMessage(pMsg);
}

void CMidiViewBase::UpdateToolTip(const CString& text, bool force)
{
    if (text == m_toolTipText && !force)
        return;
    // The view is registered as a single tool, so the old entry goes before one with the new text
    // is added.
    m_toolTip.DelTool(this);
    if (!text.IsEmpty()) {
        m_toolTip.AddTool(this, text);
        m_toolTip.Activate(TRUE);
    } else {
        m_toolTip.Activate(FALSE);
    }
    m_toolTipText = text;
}

// Commands.

void CMidiViewBase::OnShowActualPlayback()
{
    SetLayerMode(GetLayerMode() == kPlaybackLayer ? kEditLayer : kPlaybackLayer);
    // Called directly and not through the document, so the other views keep their own layer.
    OnUpdate(nullptr, kHintRebuild, nullptr);
}

void CMidiViewBase::OnUpdateShowActualPlayback(CCmdUI* pCmdUI)
{
    const CVelmora4Doc* doc = GetDocument();
    // Switching layers needs both a song and a score.
    pCmdUI->Enable(doc && doc->IsMidiAttached() && doc->IsScoreAttached());
    pCmdUI->SetCheck(GetLayerMode() == kPlaybackLayer ? 1 : 0);
}

void CMidiViewBase::OnSnapCommand(UINT id)
{
    SetSnapCommand(static_cast<int>(id));
}

void CMidiViewBase::OnUpdateSnapCommand(CCmdUI* pCmdUI)
{
    const CMidi* song = GetMidi();
    const int current = song ? song->GetSnapCommand() : CMidi::kDefaultSnapCommand;
    pCmdUI->Enable(TRUE);
    pCmdUI->SetRadio(static_cast<int>(pCmdUI->m_nID) == current);
}

void CMidiViewBase::OnSameTimeRange()
{
    // The setting belongs to the program, so OnScrollBy of the other views obeys it too.
    if (auto* settings = const_cast<IPropertiesOwner*>(IPropertiesOwner::GetProgramSettings()))
        settings->SetSettingBool(kSettingSameTimeRange, !settings->GetSettingBool(kSettingSameTimeRange));
}

void CMidiViewBase::OnUpdateSameTimeRange(CCmdUI* pCmdUI)
{
    const IPropertiesOwner* settings = IPropertiesOwner::GetProgramSettings();
    pCmdUI->Enable(settings != nullptr);
    pCmdUI->SetCheck(settings && settings->GetSettingBool(kSettingSameTimeRange) ? 1 : 0);
}

void CMidiViewBase::OnUndo()
{
    CVelmora4Doc* doc = GetDocument();
    if (!doc || !doc->GetUndoList().Undo())
        return;
    // The score is laid out again before any view is told to rebuild.
    if (doc->IsScoreAttached())
        doc->GetScore()->Repaginate(nullptr);
    UpdateDocumentViews(kHintRebuild);
}

void CMidiViewBase::OnRedo()
{
    CVelmora4Doc* doc = GetDocument();
    if (!doc || !doc->GetUndoList().Redo())
        return;
    if (doc->IsScoreAttached())
        doc->GetScore()->Repaginate(nullptr);
    UpdateDocumentViews(kHintRebuild);
}

void CMidiViewBase::OnUpdateUndo(CCmdUI* pCmdUI)
{
    CVelmora4Doc* doc = GetDocument();
    pCmdUI->Enable(doc && doc->GetUndoList().CanUndo());
}

void CMidiViewBase::OnUpdateRedo(CCmdUI* pCmdUI)
{
    CVelmora4Doc* doc = GetDocument();
    pCmdUI->Enable(doc && doc->GetUndoList().CanRedo());
}

bool CMidiViewBase::IsZoomMode() const
{
    return (CPalette::Instance().GetMode() & CPalette::kModeZoom) != 0;
}

void CMidiViewBase::OnZoomMode()
{
    CPalette& palette = CPalette::Instance();
    constexpr std::uint32_t mask = CPalette::kExclusiveModes;
    if (!IsZoomMode()) {
        // The mode is held by the shared palette, not by this view; the exclusive modes in force
        // are kept for the return.
        g_savedModes = palette.GetMode() & mask;
        palette.SetFlags(mask, CPalette::kModeZoom);
    } else {
        palette.SetFlags(mask, g_savedModes);
        // If zoom is still set after the saved modes are put back, the properties mode replaces
        // it, so the command does leave zoom mode.
        if (palette.GetMode() & CPalette::kModeZoom)
            palette.SetFlags(mask, CPalette::kModeProperties);
    }
    palette.RefreshActiveTool(false, false, false);
    UpdateDocumentViews(kHintRebuild);
}

void CMidiViewBase::OnUpdateZoomMode(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetRadio(IsZoomMode());
}

void CMidiViewBase::OnSelectByTime()
{
    CMidi* song = GetMidi();
    if (!song)
        return;
    CMidiSelectionDialog dialog(song, nullptr, GetSnapStep(), this);
    // A selection changes no cells, so its hint makes these views repaint without a rebuild.
    if (dialog.DoModal() == IDOK)
        UpdateDocumentViews(kHintSelection);
}

void CMidiViewBase::OnGlobalSettings()
{
    CMidiPart* part = GetPart();
    CMidiSystem* first = part ? part->GetFirstSystem() : nullptr;
    // The settings are read from and applied to the part's first system, so a part without one has
    // nothing to edit.
    if (!GetMidi() || !first)
        return;
    CMidiFileDialog dialog(part, this);
    if (dialog.DoModal() != IDOK)
        return;
    const vl::midiedit::MetreKeyTempo settings{dialog.GetNumerator(), dialog.GetDenominator(), dialog.GetKey(),
                                               dialog.GetMode(), dialog.GetTempo()};
    if (vl::midiedit::ApplySongSettings(part, GetRowMeasure(first, -1), settings, dialog.GetTicksPerQuarter(),
                                        dialog.GetNameKind()))
        UpdateDocumentViews(kHintRebuild);
}

void CMidiViewBase::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // Only the ruler band is handled here; the base gets double clicks in the grid, in zoom mode
    // and during a drag.
    if (IsZoomMode() || IsDragging() || point.y >= m_rulerHeight) {
        CMidiScrView::OnLButtonDblClk(nFlags, point);
        return;
    }
    if (point.x < m_headerWidth) {
        OnGlobalSettings();
        return;
    }
    // SystemAtX takes grid pixels: client x 150 with a scroll of 200 and a header of 50 is 300.
    CMidiSystem* system = SystemAtX(point.x + GetScrollPosition().x - m_headerWidth);
    if (!system)
        return;
    CMidiSystemDialog dialog(system, this);
    if (dialog.DoModal() != IDOK)
        return;
    const vl::midiedit::MetreKeyTempo settings{dialog.GetNumerator(), dialog.GetDenominator(), dialog.GetKey(),
                                               dialog.GetMode(), dialog.GetTempo()};
    if (vl::midiedit::ApplySystemSettings(system, GetRowMeasure(system, -1), settings))
        UpdateDocumentViews(kHintRebuild);
}

void CMidiViewBase::OnNewView(UINT id)
{
    CMidiViewOpener::RunNewViewCommand(GetDocument(), id);
}

void CMidiViewBase::OnShuttle()
{
    // One flag serves the whole program, so the other views change mode as well.
    g_shuttle = !g_shuttle;
    if (!g_shuttle)
        ErasePlayLine();
}

void CMidiViewBase::OnUpdateShuttle(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(g_shuttle ? 1 : 0);
}
