#pragma once
// What lies under a point of the score view: the row of a page, the step and height on a row's staff,
// the element a press would touch and the measure with its position. It answers from the drawing context
// the view paints with, so it asks nothing of the cursor's state.

#include "edit/EditValues.h"
#include "edit/SpannerCommands.h"
#include "platform/core/Types.h"
#include "render/ScoreDrawContext.h"
#include "score/SelectionRect.h"

#include <cstdint>
#include <optional>

class CLayoutArea;
class CLayoutLine;
class CLayoutPage;
class CLineStaff;
class CMeasure;

namespace vl::view {

/// A measure under a point and the time in it the point stands at; no measure when none is there.
struct MeasureHit
{
    CMeasure* measure = nullptr;
    vl::edit::MeasureTime time;
};

class ScoreHitTest
{
public:
    explicit ScoreHitTest(CScoreDrawContext& context) : m_context(context) {}

    /// A document x as an x within the row; the document x itself for a row the context does not hold.
    LONG rowX(const CLineStaff* row, LONG docX) const;
    /// The step word (own staff) at a view y on the row's staff, or with `adjacent` of the staff nearest
    /// it; 0 without a registered row.
    int stepAt(const CLineStaff* row, int deviceY, bool adjacent = false) const;
    /// A mark's height at a view y on the row (the packed position word marks store).
    std::uint32_t heightAt(const CLineStaff* row, int deviceY) const;
    /// The row of the page whose band (its staff with the room above and below) is nearest the point,
    /// with its line; null outside the page.
    CLineStaff* rowAt(const CLayoutPage* page, const ViewPoint& point, CLayoutLine*& line) const;
    /// The line's rectangle in view pixels, as wide as a point: from its first row's left and top down to
    /// two staff heights below its last row's top. Empty for a line without rows.
    CRect lineRect(const CLayoutLine& line) const;
    /// The area of the row a press at the point touches, filtered as the palette asks; a column is found
    /// within half a staff space.
    CLayoutArea* touchableAt(CLineStaff* row, const ViewPoint& point, std::uint32_t step, DWORD mask,
                             UINT tool, DWORD flags) const;
    /// The view x a preview beside the area stands at: just left of its start on the row.
    int deviceXBefore(const CLineStaff* row, const CLayoutArea& area) const;
    /// Where the preview of a head that a press at the view point would enter stands: before the touched
    /// area, else at the point; none off the canvas or where no measure of the row is.
    std::optional<int> previewX(const CLineStaff* row, const CLayoutArea* touched, int px, int py) const;
    /// The measure of the row under a document x and the time there; with `clamp` an x left of the row
    /// finds its first measure (at its start) and one right of it the last (at its end).
    MeasureHit measureAt(const CLineStaff* row, LONG docX, bool clamp = false) const;
    /// The point of the scanned page under a view point on the row, from the measure's rectangle on its
    /// page (the measure clamped to the row's), and that page's index; the point itself and no page when
    /// the measure has no scanned page or the staff no height.
    CPoint imagePointAt(const CLineStaff* row, CPoint point, int& pageIndex) const;
    /// The measure position of an x inside the row: 0 when the inner width is 0 or less.
    static std::uint32_t measurePosition(LONG rowX, const CMeasure& measure);
    /// A pedal line's end at a point on the row: the measure under it (clamped to the row's measures),
    /// the time there and the mark height at the point.
    vl::edit::PedalEnd pedalEndAt(const CLineStaff* row, const ViewPoint& point) const;
    /// Where the column of a head clicked at a document x stands: the click aims at the head's middle and
    /// the column at its left edge, 9/8 of the row's space to the left (9/16 for a grace head).
    static LONG headColumnX(const CLineStaff* row, LONG docX, bool grace);
    /// The tablature string (0 the lowest) a step word on the row stands for; a five-line staff's without
    /// a row.
    static int tabStringAt(const CLineStaff* row, std::uint32_t step);
    /// Whether a step word (its low 16 bits) lies within the row's staff lines or a step beyond them.
    static bool withinStaffBand(const CLineStaff* row, LONG step);

private:
    CScoreDrawContext& m_context;
};

} // namespace vl::view
