// The drawing context's painters over whole rows of a line (barlines, repeat dots, bar numbers,
// tablature rhythm) and its plain GDI ones (dashed lines, the brace, column clipping, the drag frame).

#include "render/DcStateGuard.h"
#include "render/ScoreDrawContext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// a * b / c rounded half away from zero, in 64 bits.
int mulDiv(int a, int b, int c)
{
    // A zero divisor yields -1 instead of trapping. Otherwise the magnitudes are rounded first and
    // the sign goes back on last, so negatives mirror positives: 5 * 10 / 9 gives (100 + 9) / 18 =
    // 6, and -5 gives -6.
    if (c == 0)
        return -1;
    const long long n = static_cast<long long>(a) * b;
    const long long q = (std::llabs(n) * 2 + std::llabs(c)) / (2 * std::llabs(static_cast<long long>(c)));
    return static_cast<int>((n < 0) != (c < 0) ? -q : q);
}
} // namespace

// Fills one upright band from the top line of row staffIndex - span down to the bottom line of row
// staffIndex. A span of 0 stays within one row, and a span reaching above the page's first row
// draws nothing. x and width are used as given, without zoom.
void CScoreDrawContext::DrawBarlineSegment(int staffIndex, int x, int width, int span)
{
    const PageRecord* page = GetPage(m_currentPage);
    if (!m_passDc || !page || span < 0)
        return;
    const int count = static_cast<int>(page->staves.size());
    if (staffIndex < 0 || staffIndex >= count || staffIndex - span < 0)
        return;
    // Half the thickness overhangs each end: at zoom 100 it is 91, so 45 above and 45 below.
    // Anything under 2 becomes 1, whose half is 0, so small zooms get no overhang.
    int thickness = static_cast<int>(m_zoom * 0.91);
    if (thickness < 2)
        thickness = 1;
    const StaffRecord& row = page->staves[static_cast<size_t>(staffIndex)];
    const StaffRecord& top = page->staves[static_cast<size_t>(staffIndex - span)];
    fillBand(x, top.topY - thickness / 2, x + width, row.BottomLineY() + thickness / 2);
}

void CScoreDrawContext::fillBand(int l, int t, int r, int b) const
{
    // Sorting the corners lets callers pass them in either order, as DrawBarlineHook and the
    // upward stem do. m_passDc must already be set, since it is not tested here.
    CRect rect(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
    m_passDc->FillRect(&rect, m_passDc->GetCurrentBrush());
}

void CScoreDrawContext::addStaffLineBand(int l, int t, int r, int b)
{
    // On screen a band is painted at once. While printing, bands are held so that touching pieces
    // become one fill, and EndStaffLines has to follow to paint them.
    if (!m_passDc->IsPrinting()) {
        fillBand(l, t, r, b);
        return;
    }
    const CRect rect(std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b));
    // The brush is kept by description rather than by handle, so the band can still be painted
    // after another brush has been selected. With no current brush the zeroed record stands for
    // solid black.
    LOGBRUSH brush{};
    if (CBrush* current = m_passDc->GetCurrentBrush())
        current->GetObject(sizeof(brush), &brush);
    const auto continued =
        std::find_if(m_waitingStaffLines.begin(), m_waitingStaffLines.end(), [&](const auto& w) {
            // A piece extends a waiting band only if its top, bottom and brush match and its left
            // edge lies within that band or on its right end. With 0 to 100 waiting, a piece from
            // 100 to 180 makes it 0 to 180, while one starting at 101 waits separately.
            return w.rect.top == rect.top && w.rect.bottom == rect.bottom && w.rect.left <= rect.left &&
                   w.rect.right >= rect.left && w.brush.lbStyle == brush.lbStyle &&
                   w.brush.lbColor == brush.lbColor && w.brush.lbHatch == brush.lbHatch;
        });
    if (continued == m_waitingStaffLines.end())
        m_waitingStaffLines.push_back({rect, brush});
    else
        continued->rect.right = std::max(continued->rect.right, rect.right);
}

// Paints the held bands with brushes rebuilt from their records. It must run while m_passDc is
// still the context they were meant for. Clearing the list keeps a second call from painting them
// again.
void CScoreDrawContext::EndStaffLines()
{
    for (const StaffLineBand& band : m_waitingStaffLines) {
        CBrush brush;
        brush.CreateBrushIndirect(&band.brush);
        m_passDc->FillRect(&band.rect, &brush);
    }
    m_waitingStaffLines.clear();
}

// Each row draws its own segment, and a span above 0 stretches that segment upwards over the gap
// to an earlier row. joinAll overrides the row flags that would otherwise break the line.
void CScoreDrawContext::DrawBarline(int x, int width, bool joinAll)
{
    const StaffRecord* current = CurrentStaff();
    if (!m_passDc || !current)
        return;
    const auto& staves = m_pages[static_cast<size_t>(m_currentPage)].staves;
    const int h = m_currentX - current->x;
    // The row count comes from the line's first record; the page's last record ends the walk.
    const int end =
        std::min(m_currentStaff + std::max(current->rowCount, 0), static_cast<int>(staves.size()));
    auto hidden = [&](int r) { return IsOutsideStaffRanges(staves[static_cast<size_t>(r)], h); };
    for (int r = m_currentStaff; r < end; ++r) {
        const StaffRecord& row = staves[static_cast<size_t>(r)];
        // Being hidden at this position is not enough to skip a row; it must also be partial.
        if (row.partial && hidden(r))
            continue;
        int span = 0;
        if (r == m_currentStaff) {
            span = 0;
        } else if (!joinAll && !(row.flags & kJoinsAbove)) {
            span = 0;
        } else if (!hidden(r - 1)) {
            span = 1;
        } else {
            // Join through hidden rows to the nearest shown one above, where the rows let the line pass.
            for (int j = r - 2; j >= m_currentStaff; --j) {
                // The flag is tested before visibility, so the row finally reached must let the
                // line pass too. With r = 3, rows 1 and 2 hidden and row 0 shown, rows 1 and 0
                // both need the flag, and span becomes 3. If the walk breaks off or finds no shown
                // row, span stays 0.
                if (!joinAll && !(staves[static_cast<size_t>(j)].flags & kPassesThrough))
                    break;
                if (!hidden(j)) {
                    span = r - j;
                    break;
                }
            }
        }
        DrawBarlineSegment(r, x, width, span);
    }
}

void CScoreDrawContext::DrawRepeatDots(int x)
{
    const StaffRecord* current = CurrentStaff();
    if (!m_passDc || !current)
        return;
    CDcStateGuard keep(m_passDc);
    Attach(m_passDc, current->space);
    const auto& staves = m_pages[static_cast<size_t>(m_currentPage)].staves;
    const int h = m_currentX - current->x;
    const int end =
        std::min(m_currentStaff + std::max(current->rowCount, 0), static_cast<int>(staves.size()));
    for (int r = m_currentStaff; r < end; ++r) {
        const StaffRecord& row = staves[static_cast<size_t>(r)];
        if (IsOutsideStaffRanges(row, h))
            continue;
        // The dots sit half a space below the second and third lines. With topY 100 and space 8
        // they land at 112 and 120, either side of the line at 116.
        for (int k = 1; k <= 2; ++k)
            DrawDot(x, row.topY + k * row.space + row.space / 2);
    }
}

void CScoreDrawContext::DrawBarNumber(int number, int lift)
{
    const StaffRecord* current = CurrentStaff();
    if (!m_passDc || !current || number < 1)
        return;
    CDcStateGuard keep(m_passDc);
    const int s = current->space;
    Attach(m_passDc, s);
    CString text;
    text.Format("%i", number);
    // lift counts in 512ths of a staff space: 256 with a space of 10 raises the number by 5.
    // Negative lifts count as 0, and the product is taken in 64 bits so a large lift cannot
    // overflow it.
    const int rise = static_cast<int>(std::int64_t(std::max(lift, 0)) * s / 512);
    DrawTextCentre(static_cast<int>(m_currentX * (m_zoom / 100.0)), (2 * current->topY - s) / 2 - rise,
                   kBarNumbers, text);
}

void CScoreDrawContext::DrawBarlineHook(int x, int width)
{
    const StaffRecord* current = CurrentStaff();
    if (!m_passDc || !current)
        return;
    const int s = current->space, y0 = current->topY;
    // Multiplying by 4 before dividing keeps the quarter spaces accurate. With y0 = 100 and s = 8
    // the upright runs from 98 to 66, four spaces, and the arm then goes two spaces left from x at
    // its upper end.
    const int top = (4 * y0 - 17 * s) / 4;
    fillBand(x, (4 * y0 - s) / 4, x + width, top);
    fillBand(x, top, x - 2 * s, top + width);
}

void CScoreDrawContext::DrawTabRhythmStem(int x, int duration, int dots, bool up)
{
    const StaffRecord* current = CurrentStaff();
    if (!m_passDc || !current)
        return;
    CDcStateGuard keep(m_passDc);
    const int s = current->space, lw = m_lineWidth;
    // The position is zoomed first, then the stem is centred on it, and an upward stem moves half
    // a space right. With m_currentX + x = 200, zoom 50, lw 2 and s 8, xs is 100 - 1 + 4 = 103.
    const int xs = static_cast<int>((m_currentX + x) * (m_zoom / 100.0)) - lw / 2 + (up ? s / 2 : 0);
    const int x2 = xs + lw;
    int y1, y2;
    if (up) {
        // y1 is the end near the staff, where the head goes, and y2 the far end, where flags go.
        // With topY 100 and s 8 they are 92 and 80.
        y1 = current->topY - s;
        y2 = y1 - s / 2 - s;
    } else {
        y1 = current->BottomLineY() + s;
        y2 = y1 + s / 2 + s;
    }
    if (duration > 2)
        fillBand(xs, y1, x2, y2);
    // Half-size glyphs.
    Attach(m_passDc, s / 2);
    // Flags start at duration 5 with one, and each further step adds one. Durations of 2 or less
    // get no stem.
    if (duration > 4)
        DrawFlags(xs, y2, duration - 4, !up);
    if (duration >= 4)
        DrawNoteHead(xs, y1, 0, up, false, lw);
    else if (duration == 3)
        DrawNoteHead(xs, y1, 0, up, true, lw);
    else
        DrawLongNoteHead(xs, y1, duration, up);
    for (int k = 1; k <= dots; ++k) {
        // Successive dots are 3/8 of a space apart on both sides, but the first starts closer to
        // an upward stem. With s = 16 the offsets from x2 are 3 and 9 upwards, 12 and 18
        // downwards.
        if (up)
            DrawDot(3 * s * k / 8 - 3 * s / 16 + x2, y1 + (s + 5) / 6);
        else
            DrawDot(3 * s * k / 8 + 5 * s / 12 + x2, y1 - s / 6);
    }
}

void CScoreDrawContext::DrawTabRhythmRest(int x, int duration, int dots, bool above)
{
    const StaffRecord* current = CurrentStaff();
    if (!m_passDc || !current)
        return;
    CDcStateGuard keep(m_passDc);
    const int s = current->space;
    const int xr = static_cast<int>((m_currentX + x) * (m_zoom / 100.0)) + s / 2;
    // One and a half spaces outside the staff puts the rest within the height that
    // DrawTabRhythmStem gives its stems.
    const int y = above ? current->topY - s / 2 - s : current->BottomLineY() + s + s / 2;
    Attach(m_passDc, s / 2);
    DrawRest(xr, y, duration);
    for (int k = 0; k < dots; ++k)
        DrawDot((k + 2) * s * 3 / 8 + xr, y);
}

void CScoreDrawContext::DrawDashedLine(int x1, int y1, int x2, int y2, int dash)
{
    if (!m_passDc)
        return;
    const long long dx = static_cast<long long>(x2) - x1, dy = static_cast<long long>(y2) - y1;
    if (dx == 0 && dy == 0)
        return;
    CDcStateGuard keep(m_passDc);
    if (dash <= 0) {
        // No dash length to step by: the line is drawn whole.
        m_passDc->MoveTo(x1, y1);
        m_passDc->LineTo(x2, y2);
        return;
    }
    const long long d = dash;
    // Walks the major axis from a to b in steps of two dashes; the minor coordinate follows exactly.
    auto walk = [&](long long a, long long b, long long minor0, long long major, long long minorDelta,
                    bool xMajor) {
        const long long dir = major > 0 ? 1 : -1;
        long long k = 0;
        for (long long m = a; dir > 0 ? m <= b : m >= b; m += 2 * d * dir, k += 2 * minorDelta * d * dir) {
            const long long m2 = m + dir * d;
            // k holds the minor offset still multiplied by major and is divided afresh for each
            // dash, so rounding errors do not add up. From (0,0) to (100,50) with dash 10, the
            // second dash has k = 1000 and runs from (20,10) to (30,15). On a leftward or upward
            // walk dir and major are both negative, and the signs cancel.
            const long long n1 = minor0 + k / major, n2 = minor0 + (k + dir * minorDelta * d) / major;
            if (xMajor) {
                m_passDc->MoveTo(static_cast<int>(m), static_cast<int>(n1));
                m_passDc->LineTo(static_cast<int>(m2), static_cast<int>(n2));
            } else {
                m_passDc->MoveTo(static_cast<int>(n1), static_cast<int>(m));
                m_passDc->LineTo(static_cast<int>(n2), static_cast<int>(m2));
            }
        }
    };
    // Stepping along the longer axis keeps major nonzero, because a zero-length line has already
    // returned. Dash length is measured along that axis, so slanted dashes come out longer than
    // dash.
    if (std::llabs(dy) < std::llabs(dx))
        walk(x1, x2, y1, dx, dy, true);
    else
        walk(y1, y2, x1, dy, dx, false);
}

void CScoreDrawContext::DrawBrace(int x, int top, int bottom)
{
    if (!m_passDc)
        return;
    CDcStateGuard keep(m_passDc);
    LOGFONT lf{};
    // A negative lfHeight asks GDI for character height rather than cell height. A span of 900
    // asks for 1000. The width depends on zoom alone, so a taller brace does not grow wider.
    lf.lfHeight = -mulDiv(bottom - top, 10, 9);
    lf.lfWidth = static_cast<LONG>(m_zoom * 15.24);
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "Times New Roman");
    CFont font;
    if (!font.CreateFontIndirect(&lf))
        return;
    CFont* oldFont = m_passDc->SelectObject(&font);
    m_passDc->SetBkMode(TRANSPARENT);
    m_passDc->SetTextAlign(TA_BASELINE | TA_RIGHT);
    static const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    int originY = 0;
    if (GlyphExists(m_passDc, '{') &&
        m_passDc->GetGlyphOutline('{', GGO_METRICS, &gm, 0, nullptr, &identity) != GDI_ERROR)
        originY = gm.gmptGlyphOrigin.y;
    // Text is placed by its baseline, so adding the glyph's height above the baseline brings the
    // tip of the brace down to top. x is its right edge.
    m_passDc->TextOut(x, top + originY, "{", 1);
    // The font must leave the context before its destructor runs. keep was declared earlier and is
    // destroyed later, so it would act too late for this.
    m_passDc->SelectObject(oldFont);
}

void CScoreDrawContext::ClipToColumns(const std::vector<std::pair<int, int>>& ranges)
{
    if (!m_passDc)
        return;
    const double z = m_zoom / 100.0;
    // Clip regions are in device units, so the viewport origin is added after zooming. With
    // m_currentX 100, zoom 50 and origin 10, the range 0 to 200 becomes 60 to 160.
    const int originX = m_passDc->GetViewportOrg().x;
    CRgn clip;
    clip.CreateRectRgn(0, 0, 0, 0);
    for (const auto& [from, to] : ranges) {
        CRgn band;
        band.CreateRectRgn(static_cast<int>((from + m_currentX) * z) + originX, 0,
                           static_cast<int>((to + m_currentX) * z) + originX, 32000);
        clip.CombineRgn(&clip, &band, RGN_OR);
    }
    // An empty list of ranges leaves an empty region, which blocks all drawing until the clip is
    // changed, for example by ClearClip.
    m_passDc->SelectClipRgn(&clip);
}

void CScoreDrawContext::ClearClip()
{
    if (m_passDc)
        m_passDc->SelectClipRgn(nullptr);
}

bool CScoreDrawContext::IsVisibleHorizontally(const CRect* rect, const CRect* clip) const
{
    if (!rect || !clip)
        return true;
    const double z = m_zoom / 100.0;
    const int l = static_cast<int>((rect->left + m_currentX) * z);
    const int r = static_cast<int>((rect->right + m_currentX) * z);
    const int w = std::abs(r - l);
    // The rectangle is widened by its own width on both sides, so one 40 wide still counts as
    // visible 40 units beyond the clip. The clip is compared unscaled and must already be in
    // zoomed units.
    return l - w <= clip->right && r + w >= clip->left;
}

namespace {

// The frame of a rectangle (logical units, made device) inside a clip rectangle (device units).
void frameRegion(CDC* dc, CRect rect, int cx, int cy, const CRect& clip, CRgn& out)
{
    rect.NormalizeRect();
    dc->LPtoDP(&rect);
    CRect inner = rect;
    inner.DeflateRect(cx, cy);
    CRgn outerRgn, innerRgn, clipRgn;
    outerRgn.CreateRectRgnIndirect(&rect);
    innerRgn.CreateRectRgn(0, 0, 0, 0);
    if (!inner.IsRectEmpty())
        innerRgn.SetRectRgn(inner.left, inner.top, inner.right, inner.bottom);
    CRect c = clip;
    c.NormalizeRect();
    clipRgn.CreateRectRgnIndirect(&c);
    out.CreateRectRgn(0, 0, 0, 0);
    out.CombineRgn(&outerRgn, &innerRgn, RGN_XOR);
    out.CombineRgn(&out, &clipRgn, RGN_AND);
}

} // namespace

// The frame is painted by inversion, so painting the same pixels twice restores them. last, its
// widths and its clip must therefore match the previous call exactly, or traces remain. Pass null
// for the first frame.
void CScoreDrawContext::DrawDragFrame(const CRect& rect, int frameWidth, int frameHeight, const CRect* last,
                                      int lastWidth, int lastHeight, const CRect& clip, const CRect* lastClip)
{
    if (!m_passDc)
        return;
    CDcStateGuard keep(m_passDc);
    CRgn paint;
    frameRegion(m_passDc, rect, frameWidth, frameHeight, clip, paint);
    if (last) {
        // Where the two frames overlap nothing changes; the old frame goes and the new one comes.
        CRgn previous;
        frameRegion(m_passDc, *last, lastWidth, lastHeight, lastClip ? *lastClip : clip, previous);
        paint.CombineRgn(&paint, &previous, RGN_XOR);
    }
    m_passDc->SelectClipRgn(&paint);
    CRect box;
    // An unchanged frame XORs to an empty region and ends here. Otherwise the box comes back in
    // logical units, as PatBlt expects, though the region was set in device units.
    if (m_passDc->GetClipBox(&box) == NULLREGION)
        return;
    CBrush grey(RGB(128, 128, 128));
    CBrush* oldBrush = m_passDc->SelectObject(&grey);
    m_passDc->PatBlt(box.left, box.top, box.Width(), box.Height(), PATINVERT);
    m_passDc->SelectObject(oldBrush);
}
