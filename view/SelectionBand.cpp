/*
 * Keeps one rubber-band rectangle and remakes from it a selection that belongs to the caller and
 * is held here by reference, so a replacement is seen by its owner at once. During a drag,
 * selectUnder() swaps the selection and its highlights, then dragTo() moves the corner and redraws
 * the frame; autoScroll() does the same after scrolling the view. Points come in two kinds: view
 * pixels that include the scroll, and window pixels got by subtracting it. The selection may be
 * given the band's raw pointer, so release() detaches it before the band is freed.
 */
#include "view/SelectionBand.h"

#include "platform/gdi/DC.h"
#include "render/ScoreDrawContext.h"
#include "score/Part.h"
#include "score/ScoreSelection.h"
#include "view/Velmora4View.h"

#include <tuple>

namespace vl::view {

SelectionBand::SelectionBand(CScoreDrawContext& context, ISelectionPainter& painter,
                             std::unique_ptr<CScoreSelection>& selection, CVelmora4View* view)
    : m_context(context), m_painter(painter), m_selection(selection), m_view(view)
{
}

// An existing band is reused and only anchored again, so a pointer taken earlier from rect() stays
// valid across calls.
CSelectionRect& SelectionBand::begin(const ViewPoint& point)
{
    if (!m_rect)
        m_rect = std::make_unique<CSelectionRect>();
    m_rect->SetAnchor(point);
    return *m_rect;
}

void SelectionBand::arm(bool show)
{
    if (m_rect)
        m_rect->Arm(show);
}

void SelectionBand::forgetAll()
{
    // The selection goes first because bindSelection() may have given it a raw pointer to the
    // band.
    m_selection.reset();
    m_rect.reset();
}

void SelectionBand::draw()
{
    if (!m_rect || !m_view)
        return;
    CRect client;
    m_view->GetClientRect(&client);
    drawFrames(client, m_view->GetScrollPosition());
}

void SelectionBand::drawFrames(const CRect& client, CPoint scroll)
{
    // The DC stays null without a band or a view, so the one test below covers those cases as well
    // as a view that gives no DC.
    std::unique_ptr<CDC> dc = m_rect && m_view ? m_view->GetDrawingDC() : nullptr;
    if (!dc)
        return;
    m_context.BeginDraw(dc.get(), false, false);
    const CSelectionRect::Frames frames = m_rect->PrepareFrames(client, scroll.x, scroll.y);
    // The old frame is passed only when hasOld says there is one; otherwise the context gets null
    // for it.
    m_context.DrawDragFrame(frames.current, 2, 2, frames.hasOld ? &frames.old : nullptr, 2, 2, client,
                            &frames.shiftedClient);
    m_context.EndDraw();
}

// Shifts the corner by the distance the window point lies beyond the limits left + 1 and right -
// 2, and likewise vertically. With a client from 0 to 100, wx = -5 gives 0 + 5 + 1 = 6 and lands
// on 1, while wx = 120 gives 100 - 120 - 2 = -22 and lands on 98. wx and wy are not updated, so
// the tests all work on the starting point.
void SelectionBand::keepInside(int wx, int wy, ViewPoint& corner, const CRect& client, double zoom)
{
    if (wx < client.left + 1)
        OffsetViewPoint(corner, client.left - wx + 1, 0, zoom);
    if (wx > client.right - 2)
        OffsetViewPoint(corner, client.right - wx - 2, 0, zoom);
    if (wy < client.top + 1)
        OffsetViewPoint(corner, 0, client.top - wy + 1, zoom);
    if (wy > client.bottom - 2)
        OffsetViewPoint(corner, 0, client.bottom - wy - 2, zoom);
}

void SelectionBand::moveCorner(int wx, int wy, ViewPoint& corner, const CRect& client)
{
    // This comes before the band test because the caller's corner is moved even when there is no
    // band.
    keepInside(wx, wy, corner, client, m_context.GetZoom());
    if (!m_rect)
        return;
    m_rect->SetCurrent(corner);
    if (m_view)
        drawFrames(client, m_view->GetScrollPosition());
}

void SelectionBand::cornerTo(const ViewPoint& pointer, const CRect& client, CPoint scroll)
{
    ViewPoint corner = pointer;
    moveCorner(pointer.deviceX - scroll.x, pointer.deviceY - scroll.y, corner, client);
}

void SelectionBand::dragTo(const ViewPoint& pointer)
{
    CRect client(0, 0, 0, 0);
    CPoint scroll(0, 0);
    if (m_view && m_view->GetSafeHwnd()) {
        m_view->GetClientRect(&client);
        scroll = m_view->GetScrollPosition();
        // Each move stops the timer and starts it again only if needed, so coming back inside ends
        // the scrolling.
        m_view->KillTimer(kTimer);
        const int wx = pointer.deviceX - scroll.x, wy = pointer.deviceY - scroll.y;
        // The raw pointer is tested, not the corner, which cornerTo() brings back inside the
        // window.
        if (wx < client.left || wx > client.right || wy < client.top + 1 || wy > client.bottom - 2)
            m_view->SetTimer(kTimer, 0, nullptr);
    }
    cornerTo(pointer, client, scroll);
}

void SelectionBand::selectUnder(const CPart* part, const ViewPoint& pointer, const vl::edit::BandPick& pick)
{
    // The frame on screen is moved after the highlights, from the corner it was drawn at.
    const ViewPoint drawn = m_rect ? m_rect->GetCurrent() : ViewPoint{};
    // The band itself is handed to the pick, so its corner is lent to the pointer for that call
    // and put back at the end.
    if (m_rect)
        m_rect->SetCurrent(pointer);
    std::unique_ptr<CScoreSelection> fresh = vl::edit::pickUnderBand(part, m_context, m_rect.get(), pick);
    if (m_selection) {
        // Only what the new selection lacks loses its highlight, so elements in both are not
        // switched off in between.
        CScoreSelection gone = m_selection->Difference(*fresh);
        gone.Draw(m_painter, false);
    }
    fresh->Draw(m_painter, true);
    m_selection = std::move(fresh);
    if (m_rect)
        m_rect->SetCurrent(drawn);
}

void SelectionBand::commit(const CPart* part, const vl::edit::BandPick& pick)
{
    // The part's marks are cleared only when a selection exists, so a caller that needs them gone
    // without one calls bindSelection() first.
    if (m_selection) {
        if (part)
            vl::edit::clearMarks(*part, true, false);
        m_selection->ClearAreas();
    }
    std::unique_ptr<CScoreSelection> picked = vl::edit::pickUnderBand(part, m_context, m_rect.get(), pick);
    // An empty pick is stored as null, so a selection that is still there after this call holds
    // something.
    m_selection = picked->IsEmpty() ? nullptr : std::move(picked);
    if (!m_selection)
        return;
    if (m_rect)
        m_rect->ComputeUpward();
    // Collecting comes before SelectAll() because the modes and tool decide which elements get
    // marked.
    m_selection->CollectChunks(pick.modes, pick.tool);
    m_selection->SelectAll();
}

void SelectionBand::dropSelection(const CPart* part)
{
    if (part)
        vl::edit::clearMarks(*part, true, true);
    m_selection.reset();
}

void SelectionBand::bindSelection()
{
    if (!m_selection)
        m_selection = std::make_unique<CScoreSelection>();
    m_selection->ClearAreas();
    // The selection gets a raw pointer while the band stays owned here; without a band it gets
    // null.
    m_selection->SetBand(m_rect.get());
}

void SelectionBand::release()
{
    if (m_selection) {
        m_selection->SelectAll();
        // The pointer is cleared before the band is freed below; otherwise the selection, which
        // lives on, would keep a dangling one.
        m_selection->SetBand(nullptr);
    }
    m_rect.reset();
}

CScoreSelection SelectionBand::range() const
{
    CScoreSelection range = m_selection ? *m_selection : CScoreSelection();
    // The re-layout of what is made over the range replaces the areas the marks stand on.
    range.Draw(m_painter, false);
    // A selection that already has a band keeps it in the copy. The band is still owned here, so
    // the returned range has to be used before end() or release().
    if (!range.GetBand())
        range.SetBand(m_rect.get());
    return range;
}

void SelectionBand::replaceSelection(std::unique_ptr<CScoreSelection> selection)
{
    // This runs before the empty check, so the old areas go even when nothing replaces them.
    if (m_selection)
        m_selection->ClearAreas();
    if (!selection || selection->IsEmpty()) {
        m_selection.reset();
        return;
    }
    // The band has to be copied before the move below, which destroys the old selection.
    if (m_selection)
        selection->CopyBandFrom(*m_selection);
    selection->SelectAll();
    m_selection = std::move(selection);
}

// The axes are worked out separately, so a pointer past a corner scrolls both ways. With the
// client from x = 0 to 200 and scroll.x at 100, a pointer at -30 gives dx = -15, and one at 240
// gives 20 if limits.cx is above 100. One pixel outside, the integer division gives 0, yet the
// flag is still set.
SelectionBand::Scroll SelectionBand::scrollToward(CPoint pointer, CPoint scroll, const CRect& client,
                                                  CSize limits)
{
    Scroll step;
    if (pointer.x < client.left && scroll.x != 0)
        step = {true, false, (pointer.x - client.left) / 2, 0};
    else if (pointer.x > client.right && scroll.x < limits.cx)
        step = {true, false, (pointer.x - client.right) / 2, 0};
    if (pointer.y < client.top && scroll.y != 0) {
        // Single fields are set here, since assigning a whole Scroll would wipe the horizontal
        // result.
        step.vertical = true;
        step.dy = (pointer.y - client.top) / 2;
    } else if (pointer.y > client.bottom && scroll.y < limits.cy) {
        step.vertical = true;
        step.dy = (pointer.y - client.bottom) / 2;
    }
    return step;
}

void SelectionBand::autoScroll(ViewPoint& dragPoint, const std::function<void()>& follow)
{
    if (!m_view)
        return;
    CRect client;
    m_view->GetClientRect(&client);
    const CPoint scroll = m_view->GetScrollPosition();
    const Scroll step =
        scrollToward(CPoint(dragPoint.deviceX - scroll.x, dragPoint.deviceY - scroll.y), scroll, client,
                     CSize(m_view->GetScrollLimitPixels(SB_HORZ), m_view->GetScrollLimitPixels(SB_VERT)));
    if (!step.horizontal && !step.vertical)
        return;
    CScrollZoomView* partner = m_view->GetPartnerPane();
    for (const auto& [bar, moved, from, by] : {std::tuple{SB_HORZ, step.horizontal, scroll.x, step.dx},
                                               std::tuple{SB_VERT, step.vertical, scroll.y, step.dy}})
        if (moved) {
            m_view->SetScrollPositionPixels(bar, SB_THUMBPOSITION, from + by);
            // The partner gets the view's own target position, not its former position plus the
            // step.
            if (partner)
                partner->SetScrollPositionPixels(bar, SB_THUMBPOSITION, from + by);
        }
    // The drag point moves with the scroll so that its window position holds: device x 70 at
    // scroll 100 lies at -30, and a step of -15 makes them 55 and 85, again -30.
    OffsetViewPoint(dragPoint, step.dx, step.dy, m_context.GetZoom());
    // The flag has to be set before UpdateWindow(), which paints at once, so the scrolled music is
    // on screen before the highlights and the frame are drawn over it.
    m_view->SetSkipOverlays(true);
    m_view->UpdateWindow();
    follow();
    // The drag point itself stays outside, so the next tick scrolls again.
    cornerTo(dragPoint, client, m_view->GetScrollPosition());
}

} // namespace vl::view
