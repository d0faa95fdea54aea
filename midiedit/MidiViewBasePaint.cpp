// CMidiViewBase: the measure cells and the whole paint of the view.

#include "midiedit/MidiViewBase.h"

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midiedit/MidiMeasureRect.h"
#include "platform/core/Arithmetic.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"

#include <algorithm>

namespace {
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kSelectionShade = RGB(180, 180, 180);
constexpr COLORREF kBeatColour = RGB(128, 128, 224);
constexpr COLORREF kBarColour = RGB(160, 0, 0);
constexpr COLORREF kCursorColour = RGB(255, 0, 0);
// A system of a multi-measure rest stands for its bars; a damaged count cannot make the grid endless.
constexpr int kMaxBarsPerSystem = 10000;
} // namespace

// Rebuilds the grid from the part: one cell for each bar and shown row, in unzoomed units, with
// ticks across. Zoom is applied only when cells are drawn or hit, so a zoom change alone does not
// alter these rects.
void CMidiViewBase::BuildMeasureRects()
{
    // Both point at rects found through the old cells, so they must be dropped before the rows are
    // cleared.
    m_hot = m_prevHot = nullptr;
    m_rows.clear();
    if (!m_part)
        return;
    const int first = std::max(GetFirstRow(), 0);
    const int end = GetRowEnd();
    // The index is the row number itself. Rows before the first shown one stay empty, which is why
    // walks over m_rows test for empty rows.
    m_rows.resize(static_cast<size_t>(std::max(end, 0)));
    double start = 0.0;
    // The count bounds the walk as well, so a chain longer than the part's count is not followed
    // past it.
    int systems = m_part->GetSystemCount();
    for (CMidiSystem* system = m_part->GetFirstSystem(); system && systems-- > 0; system = system->GetNext()) {
        // A bar count of 0 still yields one cell, so each system visited takes up a column.
        const int bars = std::clamp(system->GetBarCount(), 1, kMaxBarsPerSystem);
        for (int bar = 0; bar < bars; ++bar) {
            const double stop = start + system->GetMeasureLength();
            // The height starts anew for each bar while start and stop are shared, which keeps the
            // cells of a column aligned in all rows.
            double y = 0.0;
            for (int r = first; r < end; ++r) {
                const double next = y + GetRowHeight(r);
                // The bars of one system share its measure. Without a measure the cell is still
                // added, but stays unfilled, so that columns keep the same index in each row.
                CMidiMeasure* measure = GetRowMeasure(system, r);
                Row& row = m_rows[static_cast<size_t>(r)];
                CMidiMeasureRect& cell = row.emplace_back(measure, this);
                cell.SetRect(static_cast<int>(start), static_cast<int>(y), static_cast<int>(stop),
                             static_cast<int>(next));
                if (measure)
                    FillMeasureRect(cell, measure, r);
                y = next;
            }
            start = stop;
        }
    }
}

// Null when the first row is negative or beyond the built rows, as before the first build. The row
// returned may still be empty, so callers that use front or back must test that too.
const CMidiViewBase::Row* CMidiViewBase::firstShownRow() const
{
    const int first = GetFirstRow();
    return first >= 0 && static_cast<size_t>(first) < m_rows.size() ? &m_rows[static_cast<size_t>(first)] : nullptr;
}

// Calls visit with the cell, its index and its left and right in zoomed pixels, the unit of
// visible. Cells run left to right, so the walk stops at the first one past the right edge; those
// left of the range are skipped but still counted, which keeps the index equal to the column.
template <class Visit>
void CMidiViewBase::forEachVisibleCell(const Row& row, const CRect& visible, Visit visit) const
{
    int index = 0;
    for (const CMidiMeasureRect& cell : row) {
        const int x1 = static_cast<int>(cell.left * m_zoomX);
        const int x2 = static_cast<int>(cell.right * m_zoomX);
        if (x1 > visible.right)
            break;
        if (x2 >= visible.left)
            visit(cell, index, x1, x2);
        ++index;
    }
}

// The same walk downwards, passing the row number and the zoomed top and bottom. The first cell
// gives the height for its whole row.
template <class Visit> void CMidiViewBase::forEachVisibleRow(const CRect& visible, Visit visit) const
{
    for (int r = std::max(GetFirstRow(), 0); static_cast<size_t>(r) < m_rows.size(); ++r) {
        const Row& row = m_rows[static_cast<size_t>(r)];
        if (row.empty())
            continue;
        const int top = static_cast<int>(row.front().top * m_zoomY);
        const int bottom = static_cast<int>(row.front().bottom * m_zoomY);
        if (top > visible.bottom)
            break;
        if (bottom >= visible.top)
            visit(row, r, top, bottom);
    }
}

// Paints into a memory bitmap and copies it over in one go, so half-drawn states do not flicker.
// Only the play line is drawn straight on the target, after the copy.
void CMidiViewBase::OnDraw(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(pDC);
    CBitmap bitmap;
    // A client area of no size still gets one pixel: GDI answers a zero size with a monochrome
    // bitmap.
    bitmap.CreateCompatibleBitmap(pDC, std::max(client.Width(), 1), std::max(client.Height(), 1));
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    memory.SetViewportOrg(pDC->GetViewportOrg());
    updateFonts(&memory);
    DrawView(&memory);
    // DrawView leaves a scrolled origin behind. Both origins must be 0 for the copy to map client
    // pixels one to one.
    memory.SetViewportOrg(0, 0);
    pDC->SetViewportOrg(0, 0);
    pDC->BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap has to leave the memory DC before either of them is destroyed.
    memory.SelectObject(oldBitmap);
    m_fontSet.Attach(nullptr, 0);
    pDC->SelectClipRgn(nullptr);
    // A negative time means that there is no play line.
    if (m_playLineTime >= 0)
        DrawPlayLine(m_playLineTime, pDC);
    // Cleared last, since updateFonts still reads these flags during the paint.
    m_dirtyHeader = m_dirtyRuler = m_dirtyZoomX = m_dirtyZoomY = false;
}

void CMidiViewBase::updateFonts(CDC* dc)
{
    // The lower bound keeps a device that reports 0 from becoming a divisor of 0 below.
    const int perInch = std::max(dc->GetDeviceCaps(LOGPIXELSY), 1);
    auto rebuild = [&](CFont& font, LOGFONT& logFont, int height, int maximum) {
        // The maximum is in points, the height in pixels. At 96 per inch a height of 40 is 30
        // points; with a maximum of 24 it is cut to 32 pixels.
        if (MulDiv(height, 72, perInch) > maximum)
            height = MulDiv(maximum, perInch, 72);
        // m_rowLogFont and m_rulerLogFont remember the last height, so a font is made anew only if
        // its size changes or it does not exist yet.
        if (height == logFont.lfHeight && font.GetSafeHandle())
            return;
        logFont.lfHeight = height;
        logFont.lfWidth = 0;
        // The CFont must be empty before it can take a new handle. It is not selected anywhere at
        // this point, because DrawView puts the old font back.
        font.DeleteObject();
        font.CreateFontIndirect(&logFont);
    };
    if (m_dirtyZoomY || !m_rowFont.GetSafeHandle())
        rebuild(m_rowFont, m_rowLogFont, static_cast<int>(GetRowFontHeight() * m_zoomY) - 2, m_rowFontMax);
    // Two thirds of the ruler: a height of 30 gives a font of 20.
    if (m_dirtyRuler || !m_rulerFont.GetSafeHandle())
        rebuild(m_rulerFont, m_rulerLogFont, m_rulerHeight * 2 / 3, m_rulerFontMax);
}

// Paints from back to front, moving the viewport origin for each part: backgrounds, the ruler, the
// row headers, the corner, and last the clipped grid. It ends with the grid's origin and clip
// still set on the DC.
void CMidiViewBase::DrawView(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    const int w = client.Width();
    const int h = client.Height();
    const CSize doc = GetDocSize();
    const CPoint scroll = GetScrollPosition();
    // The frame reaches at least to the window's right edge, but ends below the last row if the
    // document is shorter than the window.
    const int right = std::max(w, doc.cx + m_headerWidth);
    const int bottom = std::min(h, doc.cy + m_rulerHeight);
    dc->SetViewportOrg(0, 0);
    dc->FillSolidRect(0, 0, w, h, kWhite);
    dc->FillSolidRect(m_headerWidth, m_rulerHeight, w - m_headerWidth, bottom - m_rulerHeight, m_songArea);
    dc->FillSolidRect(0, 0, m_headerWidth, h, kWhite);
    dc->FillSolidRect(0, 0, w, m_rulerHeight, kWhite);
    CPen rowPen(PS_SOLID, 2, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&rowPen);
    CBrush* oldBrush = dc->SelectObject(static_cast<CBrush*>(dc->SelectStockObject(HOLLOW_BRUSH)));
    dc->Rectangle(0, 0, right + 1, m_rulerHeight);
    dc->Rectangle(0, 0, m_headerWidth, bottom + 1);
    dc->SetBkMode(TRANSPARENT);
    CFont* oldFont = dc->SelectObject(&m_rulerFont);
    // The ruler follows only the horizontal scroll, the row headers below only the vertical one.
    dc->SetViewportOrg(m_headerWidth - scroll.x, 0);
    DrawRuler(dc);
    dc->SelectObject(&m_rowFont);
    dc->SetViewportOrg(0, m_rulerHeight - scroll.y);
    DrawRowHeaders(dc);
    dc->SelectObject(oldFont);
    dc->SetViewportOrg(0, 0);
    dc->Rectangle(0, 0, m_headerWidth, m_rulerHeight);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
    // The clip rectangle is given in client pixels, so it must be set before the origin moves.
    // From here on scrolled content cannot paint over ruler or headers.
    dc->IntersectClipRect(m_headerWidth, m_rulerHeight, right, bottom);
    dc->SetViewportOrg(m_headerWidth - scroll.x, m_rulerHeight - scroll.y);
    // The selection is filled first, so that grid lines and measure contents stay visible on top
    // of it.
    DrawSelection(dc);
    DrawGrid(dc);
    DrawMeasureContents(dc);
}

// Numbers the bars from the first shown row, then goes on past the end of the song in steps of the
// last bar's width until the view is filled.
void CMidiViewBase::DrawRuler(CDC* dc)
{
    const Row* row = firstShownRow();
    if (!row || row->empty())
        return;
    const CRect visible = VisibleGridRange();
    forEachVisibleCell(*row, visible, [&](const CMidiMeasureRect& cell, int index, int x1, int x2) {
        DrawRulerCell(dc, cell.GetMeasure() ? cell.GetMeasure()->GetSystem() : nullptr, x1, x2, index + 1);
    });
    const CMidiMeasureRect& last = row->back();
    const int x2 = static_cast<int>(last.right * m_zoomX);
    const int width = x2 - static_cast<int>(last.left * m_zoomX);
    // With no width the loop below would never advance.
    if (width <= 0)
        return;
    CMidiSystem* system = last.GetMeasure() ? last.GetMeasure()->GetSystem() : nullptr;
    // Carries on from the real cells, which are numbered from 1: after 12 cells the next number is
    // 13.
    int number = static_cast<int>(row->size()) + 1;
    for (int x = x2; x < visible.right; x += width, ++number)
        if (x + width >= visible.left)
            DrawRulerCell(dc, system, x, x + width, number);
}

void CMidiViewBase::DrawRulerCell(CDC* dc, CMidiSystem*, int x1, int x2, int number)
{
    // Only the right edge is drawn; the left one is the neighbour's right edge or the header's
    // border.
    dc->MoveTo(x2, 0);
    dc->LineTo(x2, m_rulerHeight - 1);
    CRect text(x1, 0, x2, m_rulerHeight);
    text.DeflateRect(1, 1);
    // The text area loses a pixel on each side, so a bar 3 pixels wide gets its line but no
    // number.
    if (text.Width() > 1) {
        CString label;
        label.Format("%d", number);
        dc->DrawText(label, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void CMidiViewBase::DrawRowHeaders(CDC* dc)
{
    const CRect visible = VisibleGridRange();
    forEachVisibleRow(visible, [&](const Row&, int r, int top, int bottom) { DrawRowHeader(dc, top, bottom, r); });
}

void CMidiViewBase::drawBeatLines(CDC* dc, int x1, int x2, int ticksPerBeat, int bottom)
{
    // A beat of no ticks or a cell of no width has no beat lines: the walk would never pass x2.
    if (ticksPerBeat > 0 && x2 > x1) {
        int x = x1;
        for (int k = 1; x < x2; ++k) {
            // Each line is computed from x1 and not from the one before, so rounding does not
            // build up: beats of 15.6 pixels fall at 15, 31 and 46, not at 15, 30 and 45.
            x = static_cast<int>(k * ticksPerBeat * m_zoomX + x1);
            dc->MoveTo(x, 0);
            dc->LineTo(x, bottom);
        }
    }
}

// Draws row lines, then beat and bar lines, then the time cursor, so that the cursor lies on top.
// Like the ruler, the grid continues past the last measure at that measure's width.
void CMidiViewBase::DrawGrid(CDC* dc)
{
    const CRect visible = VisibleGridRange();
    const CSize doc = GetDocSize();
    CPen rowPen(PS_SOLID, 2, RGB(0, 0, 0));
    CPen beatPen(PS_SOLID, 1, kBeatColour);
    CPen barPen(PS_SOLID, 1, kBarColour);
    CPen* oldPen = dc->SelectObject(&rowPen);
    double y = 0.0;
    const int lineEnd = std::max(doc.cx, visible.right);
    for (int r = GetFirstRow(); r < GetRowEnd(); ++r) {
        y += GetRowHeight(r) * m_zoomY;
        if (y > visible.bottom)
            break;
        if (y >= visible.top) {
            dc->MoveTo(-1, static_cast<int>(y));
            dc->LineTo(lineEnd, static_cast<int>(y));
        }
    }
    const Row* row = firstShownRow();
    if (row && !row->empty()) {
        auto measureLines = [&](int x1, int x2, const CMidiSystem* system) {
            // Beats come before the bar line, so a beat that falls on the bar's end is covered by
            // it. Without a system the beat length is 0 and drawBeatLines draws nothing.
            dc->SelectObject(&beatPen);
            drawBeatLines(dc, x1, x2, system ? system->GetTicksPerBeat() : 0, doc.cy);
            dc->SelectObject(&barPen);
            dc->MoveTo(x2, 0);
            dc->LineTo(x2, doc.cy);
        };
        forEachVisibleCell(*row, visible, [&](const CMidiMeasureRect& cell, int, int x1, int x2) {
            measureLines(x1, x2, cell.GetMeasure() ? cell.GetMeasure()->GetSystem() : nullptr);
        });
        const CMidiMeasureRect& last = row->back();
        const int x2 = static_cast<int>(last.right * m_zoomX);
        const int width = x2 - static_cast<int>(last.left * m_zoomX);
        const CMidiSystem* system = last.GetMeasure() ? last.GetMeasure()->GetSystem() : nullptr;
        // This test also keeps the loop finite, as x grows by width.
        if (width > 0)
            for (int x = x2; x < visible.right; x += width)
                measureLines(x, x + width, system);
    }
    if (const CMidi* song = GetMidi(); song && song->GetCursorTime() >= 0) {
        CPen cursorPen(PS_SOLID, 1, kCursorColour);
        dc->SelectObject(&cursorPen);
        const int x = static_cast<int>(song->GetCursorTime() * m_zoomX);
        dc->MoveTo(x, 0);
        dc->LineTo(x, doc.cy);
        // cursorPen ends with this block, so another pen must be selected before that.
        dc->SelectObject(&rowPen);
    }
    dc->SelectObject(oldPen);
}

void CMidiViewBase::DrawSelection(CDC* dc)
{
    const CRect visible = VisibleGridRange();
    forEachVisibleRow(visible, [&](const Row& row, int, int, int) {
        forEachVisibleCell(row, visible, [&](const CMidiMeasureRect& cell, int, int x1, int x2) {
            const CMidiMeasure* measure = cell.GetMeasure();
            if (!measure || !measure->IsSelected())
                return;
            // Range values are ticks from the start of the cell, and -1 means the selection runs
            // to the cell's own edge. A cell at 1920 with a range start of 480 is shaded from 240
            // at zoom 0.1.
            const int from = measure->GetRangeStart() != -1
                                 ? static_cast<int>((cell.left + measure->GetRangeStart()) * m_zoomX)
                                 : x1;
            const int to = measure->GetRangeEnd() != -1
                               ? static_cast<int>((cell.left + measure->GetRangeEnd()) * m_zoomX)
                               : x2;
            const int cellTop = static_cast<int>(cell.top * m_zoomY);
            const int cellBottom = static_cast<int>(cell.bottom * m_zoomY);
            dc->FillSolidRect(from, cellTop, to - from, cellBottom - cellTop, kSelectionShade);
        });
    });
}

void CMidiViewBase::DrawMeasureContents(CDC* dc)
{
    const CRect visible = VisibleGridRange();
    forEachVisibleRow(visible, [&](const Row& row, int, int, int) {
        forEachVisibleCell(row, visible,
                           [&](const CMidiMeasureRect& cell, int, int, int) { cell.Draw(dc, m_zoomX, m_zoomY); });
    });
}

// Takes a client y and compares in unzoomed units. Both ends count, so an edge shared by two rows
// goes to the upper one, which is met first. Returns -1 outside the rows.
int CMidiViewBase::RowAtY(int y) const
{
    const int units = ClientToLogical(0, y).y;
    for (int r = std::max(GetFirstRow(), 0); static_cast<size_t>(r) < m_rows.size(); ++r) {
        const Row& row = m_rows[static_cast<size_t>(r)];
        if (!row.empty() && row.front().top <= units && units <= row.front().bottom)
            return r;
    }
    return -1;
}

// Takes x in zoomed grid pixels, not in client pixels. The right end does not count, so a shared
// edge belongs to the later cell. Null means no row, no cell at x, or a cell without a measure.
CMidiSystem* CMidiViewBase::SystemAtX(int x) const
{
    const Row* row = firstShownRow();
    if (!row)
        return nullptr;
    for (const CMidiMeasureRect& cell : *row)
        if (static_cast<int>(cell.left * m_zoomX) <= x && x < static_cast<int>(cell.right * m_zoomX))
            return cell.GetMeasure() ? cell.GetMeasure()->GetSystem() : nullptr;
    return nullptr;
}
