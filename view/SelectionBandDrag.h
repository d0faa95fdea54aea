#pragma once
// The rubber-band gestures of the select, zoom and spanner tools, from the press to the release: the press
// starts the band of its kind, each move stretches it and (but for the zoom band) selects what it covers
// afresh, the auto-scroll tick lets that selection follow the music scrolled under it, and the release
// makes of the band the selection, a zoom or the spanners of the checked tools. It works on the cursor's
// band and selection, and through the cursor's own commands.

#include "edit/SelectionCommands.h"
#include "score/SelectionRect.h"

class CScoreCursor;

namespace vl::view {

class SelectionBand;

class SelectionBandDrag
{
public:
    // The cursor's drag kinds of the band gestures. The right zoom press draws no band: its release zooms
    // out.
    enum class Kind { none = 0, select = 2, extend = 3, spanner = 5, zoomIn = 6, zoomOut = 7 };

    SelectionBandDrag(CScoreCursor& cursor, SelectionBand& band) : m_cursor(cursor), m_band(band) {}

    Kind kind() const { return m_kind; }

    /// A left press in select mode: the selection and its marks go, and a band from the point picks by the
    /// palette's filter.
    void beginSelect(const ViewPoint& point);
    /// A right press in select mode: a band from the point whose measures join the selection (kept when
    /// asked, else dropped first); the views are updated at once and again shortly after.
    void beginExtend(const ViewPoint& point, bool keepSelection);
    /// A spanner tool's press: the selection goes, and the band chooses the range the release spans.
    void beginSpanner(const ViewPoint& point);
    /// A zoom press: the left button draws the band the view zooms into, the right one only waits for its
    /// release.
    void beginZoom(const ViewPoint& point, bool in);
    /// A move of the pointer while a band is dragged: the selection under the band made afresh (Ctrl
    /// passed to the palette's filter), and the band's corner to the pointer.
    void moveTo(const ViewPoint& pointer, bool ctrl);
    /// The auto-scroll tick toward the drag point outside the window; the selection follows the music that
    /// moved under the band.
    void autoScroll(ViewPoint& dragPoint);
    /// The left release: a select band's pick becomes the selection, a spanner band's range takes the
    /// checked tools' spanners (in insert mode only), and the view zooms into a zoom band.
    void releaseLeft();
    /// The right release at the point: a select band's measures become the selection and a right zoom
    /// press zooms out about the point; the views are updated.
    void releaseRight(const ViewPoint& point);
    /// What the band holds becomes the selection: by the palette's filter when asked, with the measures
    /// inside widened to whole blocks with extend.
    void commit(bool filterByTool, bool extendByArea);
    /// The band goes, and the gesture with it; the preview draws afresh.
    void end();
    /// The gesture is over without a release of its own; the band stays.
    void letGo() { m_kind = Kind::none; }

private:
    // What the band picks up by the palette's filter: through the part, or in the current row for the
    // tempo lines' band.
    vl::edit::BandPick pick(DWORD extra) const;
    void selectUnder(const ViewPoint& pointer, bool ctrl);
    // A select band of the kind begins: the selection goes when asked, and the part's selection marks.
    void startSelect(Kind kind, bool dropSelection);
    // A select band's end: the selection stays marked, keeping the band's corners without the band, and the
    // highlight marks go.
    void finishSelect();

    CScoreCursor& m_cursor;
    SelectionBand& m_band;
    Kind m_kind = Kind::none;
};

} // namespace vl::view
