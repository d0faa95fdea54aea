#pragma once
// The rubber band that the select, zoom and spanner tools drag over the score view: its frame drawn as
// the pointer moves (the corner kept inside the window), the view scrolled toward a pointer that left the
// window, and the selection of what lies under it, made afresh at each move and committed at the end. It
// works on the cursor's selection, which it replaces as the band moves.

#include "edit/SelectionCommands.h"
#include "score/SelectionRect.h"

#include <functional>
#include <memory>

class CPart;
class CScoreDrawContext;
class CScoreSelection;
class CVelmora4View;
class ISelectionPainter;

namespace vl::view {

class SelectionBand
{
public:
    /// The view's timer that scrolls toward a pointer outside the window while a band is dragged.
    static constexpr UINT_PTR kTimer = 2;

    SelectionBand(CScoreDrawContext& context, ISelectionPainter& painter,
                  std::unique_ptr<CScoreSelection>& selection, CVelmora4View* view);

    CSelectionRect* rect() const { return m_rect.get(); }
    /// Anchors the band at the point (making one when there is none).
    CSelectionRect& begin(const ViewPoint& point);
    void arm(bool show);
    /// The band goes; the selection made with it stays.
    void end() { m_rect.reset(); }
    /// The band and the selection go, unmarked: the objects they name are no longer the part's.
    void forgetAll();

    /// The frames on the view's drawing DC at the view's client rectangle and scroll.
    void draw();
    /// The band's corner to the window point, kept a pixel inside the client rectangle (`corner` is moved
    /// with it), and the frames drawn again.
    void moveCorner(int wx, int wy, ViewPoint& corner, const CRect& client);
    /// The keeping inside alone, at the zoom.
    static void keepInside(int wx, int wy, ViewPoint& corner, const CRect& client, double zoom);
    /// A move of the dragging pointer (view pixels with the scroll): the view's auto-scroll timer runs
    /// while the pointer is outside the window, and the corner follows it, kept inside.
    void dragTo(const ViewPoint& pointer);

    /// The selection made afresh over the band reaching the pointer: what left it loses its highlight,
    /// what came in gains one; the band keeps the corner it is drawn at.
    void selectUnder(const CPart* part, const ViewPoint& pointer, const vl::edit::BandPick& pick);
    /// What the band picks up becomes the selection (none when it picks nothing) and its elements, filtered
    /// by the pick's modes and tool, are marked; the old selection's areas and the part's selection marks
    /// go.
    void commit(const CPart* part, const vl::edit::BandPick& pick);
    /// The selection goes, and the part's selection and highlight marks with it.
    void dropSelection(const CPart* part);
    /// A selection (made when there is none) bound to the band, without areas.
    void bindSelection();
    /// The drag is over: the selection is marked and keeps the band's corners without the band, which
    /// goes.
    void release();
    /// What a spanner tool's band spans: a copy of the selection (the band's when it holds none), its
    /// marks taken off the screen while their areas still stand.
    CScoreSelection range() const;
    /// The selection becomes the one given, which takes the old one's band and marks its elements; an
    /// empty one leaves none.
    void replaceSelection(std::unique_ptr<CScoreSelection> selection);

    /// One auto-scroll tick's scroll toward a window point outside the client rectangle: half the distance
    /// by which it is outside, along each direction where the view can still scroll that way.
    struct Scroll
    {
        bool horizontal = false, vertical = false;
        int dx = 0, dy = 0;
    };
    static Scroll scrollToward(CPoint pointer, CPoint scroll, const CRect& client, CSize limits);
    /// The tick: the view, its partner pane and the drag point scroll; the view paints at once without its
    /// overlays, `follow` lets the selection follow the music that moved under the band, and the band
    /// is drawn at the drag point again (kept inside). Nothing when nothing scrolled.
    void autoScroll(ViewPoint& dragPoint, const std::function<void()>& follow);

private:
    void drawFrames(const CRect& client, CPoint scroll);
    // The band's corner to a copy of the pointer: the pointer itself may stay outside the window, where
    // the auto-scroll tick looks for it.
    void cornerTo(const ViewPoint& pointer, const CRect& client, CPoint scroll);

    CScoreDrawContext& m_context;
    ISelectionPainter& m_painter;
    std::unique_ptr<CScoreSelection>& m_selection;
    CVelmora4View* m_view;
    std::unique_ptr<CSelectionRect> m_rect;
};

} // namespace vl::view
