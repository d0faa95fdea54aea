/*
 * Draws and erases the ghost note by XOR, so each drawing at an unchanged place toggles it. Two
 * marks hold the state: the shown one is drawn again to erase it, then the new one is drawn and
 * accepted as shown. A skip counter for each mark suppresses drawings that would have nothing to
 * erase. DrawFirst and DrawSecond need a pass already begun on the context, while the other
 * drawing methods begin and end their own.
 */
#include "view/NoteEntryPreview.h"

#include "elements/NoteChunk.h"
#include "platform/gdi/DC.h"
#include "render/ScoreDrawContext.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/layout/LineStaff.h"

#include <algorithm>

namespace {

// Or-ed into the range and ledger bounds below, which are used together with the step found under
// the mouse.
constexpr int kOwnStaffStep = static_cast<int>(vl::kNoteOwnStaff);
// XOR with this grey flips the top bit of each colour channel, so white 0xFF becomes 0x7F and a
// second pass restores it.
constexpr int kGhostGrey = 0x808080;

} // namespace

void CNoteEntryPreview::Reset()
{
    m_skipFirst = 1;
    m_skipSecond = 0;
    m_enabled = false;
}

int CNoteEntryPreview::draw(const Mark& mark, int& skip, int xOffset, const CLineStaff* row, bool linesOnly)
{
    // A row the context does not know has no geometry: selecting it would make a bogus entry.
    if (!m_enabled || !m_context || !row || !m_context->IsStaffRegistered(row))
        return -1;
    CScoreDrawContext& c = *m_context;
    c.SelectStaff(row);
    c.UpdateStaffGeometry();
    // The step is found again from the mark's y; the step stored in the mark is not read.
    const int step =
        linesOnly ? c.GetStaffLineStepAtY(mark.y) : c.GetStaffStepAtY(mark.y, false, kOwnStaffStep);
    const bool tablature = row->GetStaff() && row->GetStaff()->IsTablatureStaff();
    const int margin = tablature ? 0 : kMargin;
    const int low = static_cast<int>(row->GetBottomStep() | kOwnStaffStep) - margin;
    const int high = static_cast<int>(row->GetTopStep() | kOwnStaffStep) + margin;
    // A step out of range also uses up one skip. The earlier return for a disabled preview or
    // unknown row leaves the counter alone.
    if (skip >= 1 || step < low || step > high) {
        skip = std::max(skip - 1, 0);
        return -1;
    }
    // The device x back to layout units from the staff's x origin.
    const double zoom = c.GetZoom();
    // With mark.x 300, offset 20, zoom 200 and current x 40 this gives 280 * 100 / 200 - 40 = 100.
    const int x = zoom > 0 ? static_cast<int>((mark.x - xOffset) * 100.0 / zoom) - c.GetCurrentX() : 0;
    c.PushRop(R2_XORPEN);
    c.PushBrush(kGhostGrey);
    c.PushPen(kGhostGrey, 0, PS_SOLID);
    if (!tablature) {
        int bottom = CLineStaff::kFiveLineBottom | kOwnStaffStep,
            top = CLineStaff::kFiveLineBottom | kOwnStaffStep;
        CMeasure* measure = nullptr;
        LONG offset = 0;
        if (row->FindMeasureAt(x + row->GetLeft(), measure, offset, false) && measure) {
            const int lines = std::clamp(measure->GetParam(4), 1, 32);
            bottom = (measure->GetParam(5) & 0xFFFF) | kOwnStaffStep;
            // Lines lie two steps apart, so a five-line staff has its top 8 steps above its
            // bottom.
            top = bottom + 2 * (lines - 1);
        }
        c.RenderLedgerLines(x, step, step, step, step, 0, bottom, top);
    }
    // XOR with black changes no pixel, so strokes of this pen leave the page as it is.
    c.PushPen(RGB(0, 0, 0), 0, PS_SOLID);
    c.RenderGhostHead(x, step);
    // The pops must match the two pens, one brush and one raster mode pushed above, or the context
    // keeps them for later drawing.
    c.PopPens(2);
    c.PopBrushes(1);
    c.PopRops(1);
    return step;
}

void CNoteEntryPreview::DrawFirst(int xOffset, const CLineStaff* row, bool linesOnly)
{
    draw(m_shown, m_skipFirst, xOffset, row, linesOnly);
}

void CNoteEntryPreview::DrawSecond(int xOffset, const CLineStaff* row, bool linesOnly)
{
    const int step = draw(m_new, m_skipSecond, xOffset, row, linesOnly);
    // A skipped or out-of-range drawing returns -1 and leaves the last good step in place.
    if (step >= 0)
        m_step = step;
}

void CNoteEntryPreview::DrawBoth(CDC* dc, int xOffset, const CLineStaff* row, bool linesOnly)
{
    if (!dc || !m_context)
        return;
    m_context->BeginDraw(dc, false, false);
    DrawFirst(xOffset, row, linesOnly);
    DrawSecond(xOffset, row, linesOnly);
    m_context->EndDraw();
}

void CNoteEntryPreview::moveTo(int x, int y, int step, CDC* dc, const CLineStaff* row, bool tablature)
{
    m_new.x = x;
    m_new.y = y;
    m_new.step = step;
    // Without a DC the shown mark stays as it was, so a later pass can still erase what is on the
    // screen.
    if (!dc)
        return;
    DrawBoth(dc, 0, row, tablature);
    AcceptNew();
}

void CNoteEntryPreview::DrawFirstOnly(CDC* dc, int xOffset, const CLineStaff* row, bool linesOnly)
{
    if (!dc || !m_context)
        return;
    m_context->BeginDraw(dc, false, false);
    DrawFirst(xOffset, row, linesOnly);
    m_context->EndDraw();
}

void CNoteEntryPreview::DrawSecondOnly(CDC* dc, int xOffset, const CLineStaff* row, bool linesOnly)
{
    if (!dc || !m_context)
        return;
    // The new mark is not accepted here; until AcceptNew() is called, DrawFirst still works from
    // the old shown mark.
    m_context->BeginDraw(dc, false, false);
    DrawSecond(xOffset, row, linesOnly);
    m_context->EndDraw();
}
