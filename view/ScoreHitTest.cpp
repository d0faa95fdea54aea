/*
 * Finds what lies at a point of the view: the row, the touchable element, the measure with the
 * time in it, and the matching place on a recognized image. Points arrive in device pixels or
 * document units, and rowX turns document x into the row's own x, on which the searches for areas
 * and measures rely. Positions come from the shared draw context, where a row must be selected
 * before its record or heights are read. These queries therefore change which staff is selected
 * there, and a caller that needs another one has to select it again.
 */
#include "view/ScoreHitTest.h"

#include "elements/HitAreaPool.h"
#include "score/Measure.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutArea.h"
#include "score/layout/LayoutLine.h"
#include "score/layout/LayoutPage.h"
#include "score/layout/LineStaff.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace vl::view {

// A row that is null, not registered or without a record has no origin to subtract, so the
// document x comes back unchanged.
LONG ScoreHitTest::rowX(const CLineStaff* row, LONG docX) const
{
    if (!row || !m_context.IsStaffRegistered(row))
        return docX;
    m_context.SelectStaff(row);
    const CScoreDrawContext::StaffRecord* record = m_context.CurrentStaff();
    return record ? docX - record->x : docX;
}

int ScoreHitTest::stepAt(const CLineStaff* row, int deviceY, bool adjacent) const
{
    if (!row || !m_context.IsStaffRegistered(row))
        return 0;
    m_context.SelectStaff(row);
    return m_context.GetStaffStepAtY(deviceY, adjacent, 0);
}

std::uint32_t ScoreHitTest::heightAt(const CLineStaff* row, int deviceY) const
{
    m_context.SelectStaff(row);
    return static_cast<std::uint32_t>(m_context.GetPositionAtY(deviceY, false, 0));
}

CRect ScoreHitTest::lineRect(const CLayoutLine& line) const
{
    if (line.GetRowCount() == 0)
        return CRect(0, 0, 0, 0);
    const CLineStaff* lastRow = line.GetRow(line.GetRowCount() - 1);
    CPoint first, last;
    m_context.GetStaffLeftTop(first, line.GetRow(0));
    m_context.GetStaffLeftTop(last, lastRow);
    // The rectangle has no width, only the line's left edge. It ends two staff heights below the
    // last row's top: a top of 500 and a height of 40 give 580.
    return CRect(first.x, first.y, first.x, last.y + 2 * m_context.GetStaffHeight(lastRow));
}

CLineStaff* ScoreHitTest::rowAt(const CLayoutPage* page, const ViewPoint& point, CLayoutLine*& line) const
{
    line = nullptr;
    if (!page)
        return nullptr;
    // The right and bottom edges no longer belong to the page, so a point exactly on them finds no
    // row.
    const CRect rect = m_context.GetPageRect(m_context.IndexOfPage(page));
    if (point.deviceX < rect.left || point.deviceX >= rect.right || point.deviceY < rect.top ||
        point.deviceY >= rect.bottom)
        return nullptr;
    // The row whose band (its staff with the room above and below it) is nearest: rows tile their
    // line, and a point between lines or in the margins belongs to the closest one.
    CLineStaff* best = nullptr;
    int bestDistance = std::numeric_limits<int>::max();
    for (int l = 0; l < page->GetLineCount(); ++l) {
        CLayoutLine* candidate = page->GetLine(l);
        for (int r = 0; candidate && r < candidate->GetRowCount(); ++r) {
            CLineStaff* row = candidate->GetRow(r);
            if (!m_context.IsStaffRegistered(row))
                continue;
            m_context.SelectStaff(row);
            const CScoreDrawContext::StaffRecord* record = m_context.CurrentStaff();
            if (!record)
                continue;
            const int top = record->topY - record->spaceAbove;
            // Two steps make one staff space. With topY 100, 30 above, 20 below, eight steps and a
            // space of 10, the band runs from 70 up to but not including 160.
            const int bottom = record->topY + (record->topStep - record->bottomStep) / 2 * record->space +
                               record->spaceBelow;
            // Inside the band the distance is 0. The bottom edge is already outside, hence the
            // added 1: for a band from 70 to 160, y 160 is 1 away and y 60 is 10 away.
            const int distance = point.deviceY < top
                                     ? top - point.deviceY
                                     : (point.deviceY >= bottom ? point.deviceY - bottom + 1 : 0);
            // The strict comparison lets the earlier row win a tie, and the line is set together
            // with the row so that the two always match.
            if (distance < bestDistance) {
                best = row;
                bestDistance = distance;
                line = candidate;
            }
        }
    }
    return best;
}

CLayoutArea* ScoreHitTest::touchableAt(CLineStaff* row, const ViewPoint& point, std::uint32_t step,
                                       DWORD mask, UINT tool, DWORD flags) const
{
    if (!row)
        return nullptr;
    row->EnsureLaidOut();
    const LONG x = rowX(row, point.docX);
    const LONG y = static_cast<LONG>(step);
    // A direct hit wins; the wider search for columns below runs only when there is none.
    if (CLayoutArea* area = row->FindAreaAt(x, y, mask, tool, flags))
        return area;
    // A column is one unit wide: the pointer finds it within half a staff space.
    CHitAreaPool* pool = row->GetAreaPool();
    // The reach never falls under one unit, so a tiny staff can still be hit. A line spacing of 12
    // gives a reach of 6 to either side.
    const LONG reach = std::max(row->GetLineSpacing() / 2, 1);
    CLayoutArea* best = nullptr;
    LONG bestDistance = std::numeric_limits<LONG>::max();
    for (int index : row->GetAreas()) {
        CLayoutArea* area = pool ? pool->Get(index) : nullptr;
        if (!area || !area->m_owner || area->m_owner->GetTag() != vl::makeTag("vert"))
            continue;
        const LONG distance = std::abs(x - area->m_rect.left);
        // The nearest column must pass the same filter as a direct hit, so the wider reach offers
        // nothing that the mode or tool excludes.
        if (distance <= reach && distance < bestDistance && area->PassesFilter(mask, tool, flags)) {
            best = area;
            bestDistance = distance;
        }
    }
    return best;
}

int ScoreHitTest::deviceXBefore(const CLineStaff* row, const CLayoutArea& area) const
{
    m_context.SelectStaff(row);
    const CScoreDrawContext::StaffRecord* record = m_context.CurrentStaff();
    // The area's left edge counts from the row, so the row's origin is added before the zoom is
    // applied. The 4 is in document units and therefore scales with the zoom.
    return DocToDevice((record ? record->x : 0) + area.m_rect.left - 4, m_context.GetZoom());
}

std::optional<int> ScoreHitTest::previewX(const CLineStaff* row, const CLayoutArea* touched, int px,
                                          int py) const
{
    const int x = touched ? deviceXBefore(row, *touched) : px;
    // With a touched element it is the place before that element, not the pointer's x, that has to
    // lie in a measure.
    if (px < 0 || py < 0 || !measureAt(row, DeviceToDoc(x, m_context.GetZoom())).measure)
        return std::nullopt;
    return x;
}

MeasureHit ScoreHitTest::measureAt(const CLineStaff* row, LONG docX, bool clamp) const
{
    CMeasure* measure = nullptr;
    LONG offset = 0;
    if (!row || !row->FindMeasureAt(rowX(row, docX), measure, offset, clamp) || !measure)
        return {};
    // The offset becomes a time from 0 to 32768 within the measure. Callers recognize a miss by
    // the null measure in the empty result.
    return {measure, vl::edit::MeasureTime(measurePosition(offset, *measure))};
}

CPoint ScoreHitTest::imagePointAt(const CLineStaff* row, CPoint point, int& pageIndex) const
{
    pageIndex = -1;
    CMeasure* measure = nullptr;
    LONG offset = 0;
    const LONG x = DeviceToDoc(point.x, m_context.GetZoom());
    if (!row || !row->FindMeasureAt(rowX(row, x), measure, offset, true) || !measure)
        return point;
    const CRecogRect& rect = measure->GetRecogRect();
    const LONG width = measure->GetSystemWidth();
    // The width is a divisor below, so a measure without one is turned away here, as is one
    // without an image page.
    if (width <= 0 || !rect.HasPage())
        return point;
    m_context.SelectStaff(row);
    // Two heights eight steps apart give the vertical scale: the lower one maps to the image's
    // bottom edge, the upper one to its top.
    const int y0 = m_context.StepToY(0x88000);
    const int y8 = m_context.StepToY(0x88008);
    // A staff without height maps nowhere.
    if (y0 == y8)
        return point;
    const long long left = rect.m_left, right = rect.m_right, top = rect.m_top, bottom = rect.m_bottom;
    CPoint image;
    image.x = static_cast<LONG>(left + (right - left) * offset / width);
    // With y0 240, y8 200, an image bottom of 900 and top of 700, a point at 220 lands on 800.
    // Nothing is clamped, so points above or below the staff map outside the rectangle in
    // proportion.
    image.y = static_cast<LONG>(bottom - (bottom - top) * (y0 - point.y) / (y0 - y8));
    pageIndex = rect.m_page;
    return image;
}

std::uint32_t ScoreHitTest::measurePosition(LONG rowX, const CMeasure& measure)
{
    const LONG inner = measure.GetSystemInnerWidth();
    // A measure without inner room has only its start.
    if (inner <= 0)
        return 0;
    const long long offset = static_cast<long long>(rowX) - measure.GetSystemLeftPart();
    // With a left part of 20 and an inner width of 400, x 120 gives 100 * 32768 / 400 = 8192, a
    // quarter of the measure. The product needs 64 bits, as an offset of 65536 would already
    // overflow a LONG. The clamp below puts points in the left part at 0 and points past the end
    // at 32768.
    const long long position = offset * 32768 / inner;
    return static_cast<std::uint32_t>(std::clamp<long long>(position, 0, 32768));
}

vl::edit::PedalEnd ScoreHitTest::pedalEndAt(const CLineStaff* row, const ViewPoint& point) const
{
    const MeasureHit hit = measureAt(row, point.docX, true);
    return {hit.measure, hit.time, heightAt(row, point.deviceY)};
}

LONG ScoreHitTest::headColumnX(const CLineStaff* row, LONG docX, bool grace)
{
    const LONG space = row ? row->GetLineSpacing() : 0;
    // For a line spacing of 16 the column lies 18 units to the left, or 9 for a grace note.
    // Without a row the spacing is 0 and x stays as it is.
    return docX - (grace ? space * 9 / 16 : space * 9 / 8);
}

int ScoreHitTest::tabStringAt(const CLineStaff* row, std::uint32_t step)
{
    const LONG base = row ? row->GetBottomStep() : CLineStaff::kFiveLineBottom;
    // Strings lie two steps apart and count from 0 at the bottom, so base + 6 is string 3 and base
    // + 3 rounds down to 1. The result is not limited to the strings the staff has; callers have
    // to check the range.
    return (static_cast<int>(step & 0xFFFF) - static_cast<int>(base)) / 2;
}

bool ScoreHitTest::withinStaffBand(const CLineStaff* row, LONG step)
{
    if (!row)
        return false;
    // Only the low 16 bits hold the step to compare. The band reaches one step beyond the outer
    // lines on both sides, with the limits included.
    const LONG own = step & 0xFFFF;
    return own >= row->GetBottomStep() - 1 && own <= row->GetTopStep() + 1;
}

} // namespace vl::view
