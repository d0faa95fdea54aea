// The drawing context's operations for pages and system furniture (sheet, margins, page number, titles,
// part names, braces and brackets, layout guides), for point marks, texts, lyrics and tablature notes, and
// for spanners drawn once per system and clipped to the segment's range.

#include "render/DcStateGuard.h"
#include "render/GuitarChordChunkDrawer.h"
#include "render/ScoreDrawContext.h"
#include "render/TextBlockPainter.h"
#include "render/ThickBezier.h"
#include "score/records/ETextStyleMgr.h"
#include "score/records/TextLines.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Step word 0x88004 shifted left by 8, that is, low word 0x8004 and one selector bit. Positions
// are compared with it whole, selector included.
constexpr int kMiddlePosition = 0x8800400;
// The position of low step 0x7FF9, eleven steps below 0x8004. It has no selector bits, so these
// are ORed in from the mark being drawn.
constexpr int kOverlayBottom = 0x7FF900;
// COLORREF keeps red in its lowest byte, so 0x0080FF is red 255, green 128 and blue 0.
constexpr COLORREF kShadow = 0x888888;
constexpr COLORREF kHandleOutline = 0x555555;
constexpr COLORREF kGreen = 0x00AA00;
constexpr COLORREF kOrange = 0x0080FF;
// Fixed indices into the text style table. Check them with hasStyle before GetAt, as a loaded
// table may be shorter.
constexpr int kLyricStyle = 1, kTitleStyle = 2, kHeaderStyle = 3, kPartNameStyle = 4;

// Clips the DC to a device rectangle inside the clip in force for the guard's life.
class ClipScope
{
public:
    // dc must not be null, so callers test m_passDc first. The guard member is set up before the
    // clip changes and undoes it on destruction; the object therefore has to be a named local that
    // outlives the drawing.
    ClipScope(CDC* dc, int l, int t, int r, int b) : m_keep(dc)
    {
        // The rectangle comes in drawing coordinates, but clip regions do not follow the viewport
        // origin, so it is added here.
        const CPoint origin = dc->GetViewportOrg();
        CRgn region;
        region.CreateRectRgn(l + origin.x, t + origin.y, r + origin.x, b + origin.y);
        dc->SelectClipRgn(&region, RGN_AND);
    }

private:
    CDcStateGuard m_keep;
};

// Guards against a null style table as well as an index outside it.
bool hasStyle(const CETextStyleMgr* styles, int index)
{
    return styles && index >= 0 && index < styles->GetCount();
}

} // namespace

// ---- Pages ----

void CScoreDrawContext::RenderPageFrame(const CLayoutPage* page, bool imagePage)
{
    const PageRecord* record = GetPage(IndexOfPage(page));
    if (!m_passDc || !record)
        return;
    const CRect& p = record->rect;
    const int left = scaled(p.left), top = scaled(p.top);
    // The size is scaled apart from the origin, so a page keeps the same pixel size wherever it
    // lies. RenderPageImage does it the same way, which makes picture and sheet coincide.
    const int right = left + scaled(p.right - p.left), bottom = top + scaled(p.bottom - p.top);
    PushPen(0, 0, PS_SOLID);
    PushBrush(imagePage ? m_colours[kImagePageBackground] : GetElementColor(-1, kStateBackground, 0));
    fillBand(left, top, right, bottom);
    PopBrushes(1);
    PopPens(1);
    PushColor(kShadow);
    // Both shadow bands are shifted by d, so the sheet's upper right and lower left corners stay
    // free, and the two bands meet in the lower right corner.
    const int d = 1 + scaled(kPageGap);
    fillBand(left + d, bottom, right + d, bottom + d);
    fillBand(right, top + d, right + d, bottom + d);
    PopElementColors(1);
}

void CScoreDrawContext::RenderPageMargins(const CLayoutPage* page, int top, int bottom, int left, int right)
{
    const PageRecord* record = GetPage(IndexOfPage(page));
    if (!m_passDc || !record)
        return;
    const CRect& p = record->rect;
    // Width and height are scaled after both margins are taken off. The first point is repeated at
    // the end because Polyline does not close a figure.
    const int x1 = scaled(p.left + left), x2 = x1 + scaled(p.Width() - left - right);
    const int y1 = scaled(p.top + top), y2 = y1 + scaled(p.Height() - top - bottom);
    PushColor(m_colours[kMargins]);
    const POINT frame[5] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
    m_passDc->Polyline(frame, 5);
    PopElementColors(1);
}

void CScoreDrawContext::RenderPageNumber(const CLayoutPage* page, bool atTop, int distance, int leftMargin,
                                         int rightMargin, int alignment, int number)
{
    const PageRecord* record = GetPage(IndexOfPage(page));
    if (!m_passDc || !record)
        return;
    const CRect& p = record->rect;
    const int x1 = scaled(p.left + leftMargin), w = scaled(p.Width() - leftMargin - rightMargin);
    // distance counts inwards from whichever edge the number stands on.
    const int y = atTop ? scaled(p.top + distance) : scaled(p.bottom - distance);
    PushColor(m_colours[kDefault]);
    CString text;
    text.Format("%i", number);
    // A page number belongs to no staff, so its size follows the zoom alone.
    Attach(m_passDc, static_cast<int>(m_zoom * 10));
    // The sign of alignment chooses left, right or centred within the margins. For the centre, x1
    // = 100 and w = 401 give 300.
    if (alignment < 0)
        DrawTextLeft(x1, y, kPlain, text);
    else if (alignment > 0)
        DrawTextRight(x1 + w, y, kPlain, text);
    else
        DrawTextCentre((2 * x1 + w) / 2, y, kPlain, text);
    PopElementColors(1);
}

// Centres the title on the sheet. The block's lower edge is placed at distance from the top
// margin, so further lines grow upwards.
void CScoreDrawContext::RenderPageTitle(int distance, const CTextLines& text)
{
    const PageRecord* record = GetPage(m_currentPage);
    // Works on a copy, so that forcing the title style does not change the caller's text.
    CTextLines styled = text;
    styled.SetAttribute(kTitleStyle);
    if (!m_passDc || !record || !hasStyle(m_textStyles, kTitleStyle))
        return;
    const CRect& p = record->rect;
    CTextBlockPainter painter(m_passDc, &styled, m_textStyles, m_zoom, false);
    // Measured before drawing because both coordinates depend on it. Just the first line's extent
    // is used for centring.
    const int width = painter.GetLineExtent(0), height = painter.GetBlockHeight();
    const int y = p.top + record->margins[0] + distance;
    PushTextColor(m_textStyles->GetAt(kTitleStyle).colour);
    painter.Draw(scaled((p.left + p.right) / 2) - width / 2, scaled(y) - height);
    PopTextColors(1);
}

// Like RenderPageTitle with the header style, but the first line ends at the right margin, which
// is margins[3].
void CScoreDrawContext::RenderPageHeaderRight(int distance, const CTextLines& text)
{
    const PageRecord* record = GetPage(m_currentPage);
    CTextLines styled = text;
    styled.SetAttribute(kHeaderStyle);
    if (!m_passDc || !record || !hasStyle(m_textStyles, kHeaderStyle))
        return;
    const CRect& p = record->rect;
    CTextBlockPainter painter(m_passDc, &styled, m_textStyles, m_zoom, false);
    const int width = painter.GetLineExtent(0), height = painter.GetBlockHeight();
    const int y = p.top + record->margins[0] + distance;
    PushTextColor(m_textStyles->GetAt(kHeaderStyle).colour);
    painter.Draw(scaled(p.right - record->margins[3]) - width, scaled(y) - height);
    PopTextColors(1);
}

// Intersects the page with the clip and finds the matching corner inside the page's picture. For a
// page from 100 to 500 and a clip from 250 to 600, part spans 250 to 500 and source starts at 150.
// Without overlap the result is false, although part and source have been written.
bool CScoreDrawContext::PageImagePart(const CRect& page, const CRect& clip, CRect& part, CPoint& source)
{
    const int left = std::max(page.left, clip.left), top = std::max(page.top, clip.top);
    // The picture's origin is the page's corner, so a clip that begins before the page reads from
    // 0.
    source = CPoint(clip.left > page.left ? clip.left - page.left : 0,
                    clip.top > page.top ? clip.top - page.top : 0);
    const int width = std::min(std::min(page.right, clip.right) - left, clip.Width());
    const int height = std::min(std::min(page.bottom, clip.bottom) - top, clip.Height());
    part = CRect(left, top, left + width, top + height);
    return width >= 1 && height >= 1;
}

void CScoreDrawContext::RenderPageImage(const CLayoutPage* page, CDC* picture, const CRect& clip)
{
    const PageRecord* record = GetPage(IndexOfPage(page));
    if (!m_passDc || !record || !picture)
        return;
    const CRect& p = record->rect;
    // Same rounding as in RenderPageFrame: the width is scaled by itself and then added to the
    // scaled left edge.
    const CRect device(scaled(p.left), scaled(p.top), scaled(p.left) + scaled(p.Width()),
                       scaled(p.top) + scaled(p.Height()));
    CRect part;
    CPoint source;
    if (!PageImagePart(device, clip, part, source))
        return;
    // White leaves the page as it is: the ink is laid over the sheet.
    m_passDc->BitBlt(part.left, part.top, part.Width(), part.Height(), picture, source.x, source.y, SRCAND);
}

// Places the name at xOffset from the page's left edge and centres its block on the staff's
// height. The row stays selected afterwards.
void CScoreDrawContext::RenderPartName(const CLineStaff* row, const CString& text, int xOffset,
                                       bool shortName)
{
    SelectStaff(row);
    const StaffRecord* r = CurrentStaff();
    const PageRecord* record = GetPage(m_currentPage);
    if (!m_passDc || !r || !record || !hasStyle(m_textStyles, kPartNameStyle))
        return;
    const CTextLines lines(text, kPartNameStyle);
    // The short name is the same style at three quarters of the zoom.
    CTextBlockPainter painter(m_passDc, &lines, m_textStyles, shortName ? m_zoom * 0.75 : m_zoom, false);
    const int x = scaled(record->rect.left + xOffset);
    const int y = (r->BottomLineY() + r->topY) / 2 - painter.GetBlockHeight() / 2;
    PushTextColor(m_textStyles->GetAt(kPartNameStyle).colour);
    painter.Draw(x, y);
    PopTextColors(1);
}

void CScoreDrawContext::RenderStaffBrace(const CLineStaff* first, const CLineStaff* last, bool shifted)
{
    // The last staff is looked up first, so that the first one is the current staff when the
    // method goes on and returns. The other methods that take a first and a last row keep the same
    // order.
    SelectStaff(last);
    const StaffRecord* lastRecord = CurrentStaff();
    SelectStaff(first);
    const StaffRecord* firstRecord = CurrentStaff();
    if (!m_passDc || !firstRecord || !lastRecord)
        return;
    int x = scaled(firstRecord->x);
    // RenderStaffBracket fills the columns from 3t to 2t left of the staff; moving the brace by 4t
    // puts it clear of that bar.
    if (shifted)
        x -= 4 * std::max(static_cast<int>(2.74 * m_zoom), 1);
    DrawBrace(x, firstRecord->topY, lastRecord->BottomLineY());
}

void CScoreDrawContext::RenderStaffGroupBracket(const CLineStaff* first, const CLineStaff* last)
{
    SelectStaff(last);
    const StaffRecord* lastRecord = CurrentStaff();
    SelectStaff(first);
    const StaffRecord* firstRecord = CurrentStaff();
    if (!firstRecord || !lastRecord)
        return;
    RenderStaffBracket(scaled(firstRecord->x), firstRecord->topY, lastRecord->BottomLineY());
}

// Draws a bar of thickness t between the two heights and closes it with an end piece at the top
// and the bottom. The bar stands 2t away from x, which leaves a gap before the staves.
void CScoreDrawContext::RenderStaffBracket(int x, int top, int bottom)
{
    if (!m_passDc)
        return;
    const int t = std::max(static_cast<int>(2.74 * m_zoom), 1);
    PushElementColors(kStateFullStrength, -1, 0);
    fillBand(x - 3 * t, top, x - 2 * t, bottom);
    // The end pieces follow the zoom and not a staff's space, so brackets look the same beside
    // staves of different sizes.
    Attach(m_passDc, static_cast<int>(9.14 * m_zoom));
    DrawBracketEnd(true, x - 3 * t, top);
    DrawBracketEnd(false, x - 3 * t, bottom);
    PopElementColors(1);
}

void CScoreDrawContext::RenderSystemBackground(const CLineStaff* first, const CLineStaff* last)
{
    SelectStaff(last);
    const StaffRecord* lastRecord = CurrentStaff();
    SelectStaff(first);
    const StaffRecord* firstRecord = CurrentStaff();
    if (!m_passDc || !firstRecord || !lastRecord)
        return;
    const CRect page = GetPageRect(m_currentPage);
    PushColor(GetFaintColor());
    // Covers the system from the space above its first staff to the space below its last, 10
    // pixels inside the page's edges. GetStaffLeftTop uses the same left edge.
    fillBand(page.left + 10, firstRecord->topY - firstRecord->spaceAbove, page.right - 10,
             lastRecord->BottomLineY() + lastRecord->spaceBelow);
    PopElementColors(1);
}

void CScoreDrawContext::RenderStaffBoundaries(const CLineStaff* first, const CLineStaff* last)
{
    SelectStaff(last);
    // Has to be read before the next SelectStaff, which replaces m_currentStaff.
    const int lastIndex = m_currentStaff;
    SelectStaff(first);
    const PageRecord* record = GetPage(m_currentPage);
    // m_currentStaff now belongs to the first row, and a negative value means that the row was not
    // found.
    if (!m_passDc || !record || m_currentStaff < 0)
        return;
    const CRect page = GetPageRect(m_currentPage);
    PushElementColors(kStateHighlighted, 0, 0);
    // Keeps the loop inside the page's records. If the last row was not found, the negative index
    // makes the loop do nothing.
    const int end = std::min(lastIndex, static_cast<int>(record->staves.size()) - 1);
    for (int i = m_currentStaff; i <= end; ++i) {
        const StaffRecord& r = record->staves[static_cast<size_t>(i)];
        const int lower = r.BottomLineY() + r.spaceBelow, upper = r.topY - r.spaceAbove;
        // Two pixels high and centred on the boundary, so the lines of two adjoining staves
        // coincide.
        fillBand(page.left + 10, lower - 1, page.right - 10, lower + 1);
        fillBand(page.left + 10, upper - 1, page.right - 10, upper + 1);
    }
    PopElementColors(1);
}

void CScoreDrawContext::RenderSpacingMark(int x, int position)
{
    if (!m_passDc)
        return;
    PushPen(kGreen, 3, PS_SOLID);
    const int X = ToDeviceX(x);
    m_passDc->MoveTo(X, PositionToY(position));
    // Runs down to a fixed step below the staff. The mask takes the selector bits from the mark's
    // own position, so both ends refer to the same staff.
    m_passDc->LineTo(X, PositionToY(kOverlayBottom | (position & 0x2F000000)));
    PopPens(1);
}

// Positions are resolved against the current staff, so the caller selects it beforehand;
// RenderGuideRunV works the same way.
void CScoreDrawContext::RenderGuideRunH(int x1, int x2, int position)
{
    if (!m_passDc)
        return;
    PushPen(kOrange, 3, PS_SOLID);
    const int y = PositionToY(position);
    m_passDc->MoveTo(ToDeviceX(x1), y);
    m_passDc->LineTo(ToDeviceX(x2), y);
    PopPens(1);
}

void CScoreDrawContext::RenderGuideRunV(int x, int position1, int position2)
{
    if (!m_passDc)
        return;
    PushPen(kOrange, 3, PS_SOLID);
    const int X = ToDeviceX(x);
    m_passDc->MoveTo(X, PositionToY(position1));
    m_passDc->LineTo(X, PositionToY(position2));
    PopPens(1);
}

// Marks a point with a small square and hands back the square's centre in device coordinates.
// RenderLayoutLink takes such points to join two handles, so stored is filled before anything is
// drawn, but not without a DC.
void CScoreDrawContext::RenderLayoutHandle(int x, int position, CPoint* stored)
{
    if (!m_passDc)
        return;
    const CPoint point(ToDeviceX(x), PositionToY(position));
    if (stored)
        *stored = point;
    PushPen(kHandleOutline, 0, PS_SOLID);
    PushBrush(GetElementColor(-1, kStateHighlighted, 0));
    // Rectangle leaves out its right and bottom edges: from -2 to +3 it covers 5 pixels and is
    // centred on the point.
    m_passDc->Rectangle(point.x - 2, point.y - 2, point.x + 3, point.y + 3);
    PopBrushes(1);
    PopPens(1);
}

void CScoreDrawContext::RenderLayoutLink(const CPoint* from, const CPoint* to)
{
    if (!m_passDc || !from || !to)
        return;
    // Width 0 is one pixel at any scale; GDI draws dotted pens solid when they are wider than
    // that.
    PushPen(GetElementColor(-1, kStateHighlighted, 0), 0, PS_DOT);
    m_passDc->MoveTo(from->x, from->y);
    m_passDc->LineTo(to->x, to->y);
    PopPens(1);
}

// Draws a triangle pointing right at the given distance below the staff's top step and returns its
// bounding box, so the caller knows where it lies. The box is empty when there is no DC or no
// current staff.
CRect CScoreDrawContext::RenderStaffDistanceArrow(int x, int distance)
{
    const StaffRecord* r = CurrentStaff();
    if (!m_passDc || !r)
        return CRect(0, 0, 0, 0);
    PushPen(GetElementColor(-1, kStateFullStrength, 0), 0, PS_SOLID);
    PushBrush(GetElementColor(-1, kStateHighlighted, 0));
    const int X = ToDeviceX(x);
    const int y = StepToY(r->topStep) + scaled(distance);
    const POINT arrow[3] = {{X - 10, y - 7}, {X - 3, y}, {X - 10, y + 7}};
    m_passDc->Polygon(arrow, 3);
    PopBrushes(1);
    PopPens(1);
    return CRect(X - 10, y - 7, X - 3, y + 7);
}

// Gives the upper left corner of the area RenderSystemBackground fills for a system beginning with
// this row, or (0, 0) for an unknown row. Although it reads like a query, it changes the current
// staff.
void CScoreDrawContext::GetStaffLeftTop(CPoint& out, const CLineStaff* row)
{
    SelectStaff(row);
    const StaffRecord* r = CurrentStaff();
    out = r ? CPoint(GetPageRect(m_currentPage).left + 10, r->topY - r->spaceAbove) : CPoint(0, 0);
}

int CScoreDrawContext::GetStaffHeight(const CLineStaff* row)
{
    SelectStaff(row);
    const StaffRecord* r = CurrentStaff();
    // Two steps make one space: steps 32768 to 32776 are 4 spaces, or 40 pixels with a space of
    // 10. Like GetStaffLeftTop, it leaves the row selected.
    return r ? ((r->topStep - r->bottomStep) / 2) * r->space : 0;
}

// ---- Marks, texts, lyrics, tablature ----

void CScoreDrawContext::RenderDynamicsSymbol(int x, int position, int kind)
{
    // The glyph routines take their DC and size from Attach, so it precedes the drawing call in
    // this and the following mark methods. The space is that of the current staff.
    Attach(m_passDc, GetStaffSpace());
    DrawDynamic(ToDeviceX(x), PositionToY(position), kind);
}

void CScoreDrawContext::RenderDynamicsText(int x, int position, LPCTSTR text)
{
    Attach(m_passDc, GetStaffSpace());
    DrawDynamicText(ToDeviceX(x), PositionToY(position), text);
}

void CScoreDrawContext::RenderTempoSymbol(int x, int position, int kind)
{
    Attach(m_passDc, GetStaffSpace());
    DrawTempoWord(ToDeviceX(x), PositionToY(position), kind);
}

void CScoreDrawContext::RenderTempoText(int x, int position, LPCTSTR text)
{
    Attach(m_passDc, GetStaffSpace());
    DrawTempoText(ToDeviceX(x), PositionToY(position), text);
}

void CScoreDrawContext::RenderExpression(int x, int position, LPCTSTR text)
{
    Attach(m_passDc, GetStaffSpace());
    DrawExpressionText(ToDeviceX(x), PositionToY(position), text);
}

void CScoreDrawContext::RenderBreathMark(int x, int position)
{
    Attach(m_passDc, GetStaffSpace());
    DrawBreathMark(ToDeviceX(x), PositionToY(position));
}

void CScoreDrawContext::RenderPedalMark(int x, int position, int kind)
{
    Attach(m_passDc, GetStaffSpace());
    DrawPedalMark(ToDeviceX(x), PositionToY(position), kind);
}

void CScoreDrawContext::RenderRehearsalMark(int x, int position, int kind)
{
    Attach(m_passDc, GetStaffSpace());
    DrawRehearsalGlyph(ToDeviceX(x), PositionToY(position), kind, m_rehearsalMarkStyle);
}

void CScoreDrawContext::RenderTempoMark(int x, int position, int beat, int dots, int tempo)
{
    // Metronome marks are drawn at three quarters of the staff space; a space of 10 becomes 7.
    Attach(m_passDc, GetStaffSpace() * 3 / 4);
    DrawMetronomeMark(ToDeviceX(x), PositionToY(position), beat, dots, tempo);
}

void CScoreDrawContext::RenderGuitarChord(int x, int position, int size, CGuitarChordChunkDrawer& drawer,
                                          int state, int mode)
{
    if (!m_passDc)
        return;
    // The state arrives as an int but the colour lookup works on a signed char, so the same
    // narrowing is applied both here and in the call below.
    const COLORREF colour = GetElementColor(-1, static_cast<signed char>(state), 0);
    drawer.DrawDiagram(m_passDc, ToDeviceX(x), PositionToY(position), size, m_zoom, nullptr, nullptr, colour,
                       colour, static_cast<signed char>(state), mode);
}

void CScoreDrawContext::RenderTextChunk(int x, int position, const CTextLines& text)
{
    // A style missing from a damaged file leaves this text out; the rest of the page still draws.
    if (!m_passDc || !hasStyle(m_textStyles, text.GetAttribute()))
        return;
    CTextBlockPainter painter(m_passDc, &text, m_textStyles, m_zoom, false);
    painter.Draw(ToDeviceX(x), PositionToY(position));
}

double CScoreDrawContext::GetLyricLineY(int position, int line, int offset)
{
    int h = 0;
    // Without a DC or the lyric style the height stays 0 and the result is the position's own y.
    if (m_passDc && hasStyle(m_textStyles, kLyricStyle)) {
        const CTextLines empty(CString(), kLyricStyle);
        CTextBlockPainter painter(m_passDc, &empty, m_textStyles, m_zoom, false);
        h = painter.GetBlockHeight();
    }
    const double y0 = PositionToYExact(position);
    // The fraction is cut off although a double is returned, so words and their fillers share one
    // pixel row.
    return static_cast<int>(y0 - (h * offset) / 8 + static_cast<double>(h) * line);
}

void CScoreDrawContext::RenderLyric(int x, int position, int line, int offset, const CString& text)
{
    if (!m_passDc || !hasStyle(m_textStyles, kLyricStyle))
        return;
    const int y = static_cast<int>(GetLyricLineY(position, line, offset));
    const CTextLines lines(text, kLyricStyle);
    CTextBlockPainter painter(m_passDc, &lines, m_textStyles, m_zoom, true);
    // Monochrome output overrides the colour stored in the style.
    PushTextColor(m_monochrome ? RGB(0, 0, 0) : m_textStyles->GetAt(kLyricStyle).colour);
    painter.Draw(ToDeviceX(x), y);
    PopTextColors(1);
}

// Works out where a repeated filler starts and how often it is repeated between x1 and x2, in
// pixels. start and copies are written only when the result is true.
bool CScoreDrawContext::LyricFillRun(int x1, int x2, int width, bool snap, int& start, int& copies)
{
    if (width <= 0)
        return false;
    // Wider integers keep the sums below from overflowing for far-off coordinates.
    long long a = x1, b = x2;
    if (snap) {
        // Moves the start on to the next multiple of width and the end back to one. With width 10,
        // a run from 23 to 58 becomes 30 to 50 and gets 3 copies, at 30, 40 and 50; a start
        // already on a multiple moves on by a full width. The double remainder gives the right
        // result for negative coordinates too.
        a = a + width - ((a % width) + width) % width;
        b = b - ((b % width) + width) % width;
    }
    const long long n = (b - a) / width;
    if (n < 0)
        return false;
    start = static_cast<int>(a);
    // One copy per filler width of the run, never more than a page's width of them.
    copies = static_cast<int>(std::min<long long>(n + 1, 4096));
    return true;
}

// Repeats filler along the run in three steps: measure one copy, let LyricFillRun choose start and
// count, then draw the copies as one string. The y comes from GetLyricLineY, as in RenderLyric, so
// fillers and words line up.
void CScoreDrawContext::RenderLyricFill(int x1, int x2, int position, int line, int offset,
                                        const CString& filler, bool snap)
{
    if (!m_passDc || !hasStyle(m_textStyles, kLyricStyle))
        return;
    const int y = static_cast<int>(GetLyricLineY(position, line, offset));
    const CTextLines one(filler, kLyricStyle);
    int u = 0;
    {
        CTextBlockPainter measure(m_passDc, &one, m_textStyles, m_zoom, false);
        // The width is needed in device pixels at the current zoom, the same units as the run's
        // ends passed to LyricFillRun.
        u = measure.GetLineWidth(0);
    }
    // An empty filler has no width to repeat.
    if (u <= 0)
        return;
    int a = 0, copies = 0;
    if (!LyricFillRun(ToDeviceX(x1), ToDeviceX(x2), u, snap, a, copies))
        return;
    CString repeated;
    for (int i = 0; i < copies; ++i)
        repeated += filler;
    const CTextLines run(repeated, kLyricStyle);
    CTextBlockPainter painter(m_passDc, &run, m_textStyles, m_zoom, false);
    PushTextColor(m_monochrome ? RGB(0, 0, 0) : m_textStyles->GetAt(kLyricStyle).colour);
    painter.Draw(a, y);
    PopTextColors(1);
}

// Draws the fret number twice. The first pass, in the background colour and widened by the fourth
// argument, clears the string line around the digits; the second draws the digits over it.
// Reversing the passes would cover the number.
void CScoreDrawContext::RenderTabNote(int x, int step, int fret, bool parenthesized)
{
    const int s = GetStaffSpace();
    Attach(m_passDc, s);
    const int X = ToDeviceX(x), y = StepToY(step);
    PushElementColors(kStateBackground, -1, 0);
    // At zoom 3 the clearing pass is given 1 + 2 = 3 pixels, and at the smallest zooms still 1.
    DrawFretNumber(X, y, fret, 1 + static_cast<int>(0.91 * m_zoom), parenthesized);
    PopElementColors(1);
    DrawFretNumber(X, y, fret, 0, parenthesized);
}

void CScoreDrawContext::RenderTabNoteFrame(int x1, int position1, int x2, int position2)
{
    if (!m_passDc)
        return;
    PushPen(0x0000AA, static_cast<int>(1.82 * m_zoom), PS_SOLID);
    const int a = ToDeviceX(x1), b = ToDeviceX(x2);
    const int y1 = PositionToY(position1), y2 = PositionToY(position2);
    const POINT frame[5] = {{a, y1}, {b, y1}, {b, y2}, {a, y2}, {a, y1}};
    m_passDc->Polyline(frame, 5);
    PopPens(1);
}

// ---- Spanners ----

void CScoreDrawContext::RenderDashedExtension(int start, int clipLeft, int clipRight, int end, int position,
                                              int hookEnd, int startOffset)
{
    if (!m_passDc)
        return;
    const int xs = ToDeviceX(start), xe = ToDeviceX(end);
    const int y1 = PositionToY(position), y2 = PositionToY(hookEnd);
    // A margin as high as the hook, and at least one pixel, so that the clip does not shave the
    // line's thickness.
    const int h = std::abs(y2 - y1) + 1;
    if (xs + startOffset >= xe)
        return;
    ClipScope clip(m_passDc, ToDeviceX(clipLeft), std::min(y1, y2) - h, ToDeviceX(clipRight) + 1,
                   std::max(y1, y2) + h);
    // Colour and width are copied from the pen in use, so the extension follows whatever colour
    // the caller pushed. If there is no pen, the zeroed record gives a thin black one.
    LOGPEN current{};
    if (CPen* pen = m_passDc->GetCurrentPen())
        pen->GetObject(sizeof(current), &current);
    CPen dashed, solid;
    dashed.CreatePen(PS_DASH, current.lopnWidth.x, current.lopnColor);
    solid.CreatePen(PS_SOLID, current.lopnWidth.x, current.lopnColor);
    CPen* previous = m_passDc->SelectObject(&dashed);
    m_passDc->MoveTo(xs + startOffset, y1);
    m_passDc->LineTo(xe, y1);
    // The hook gets a solid pen because it is short enough to fall into a gap between dashes.
    m_passDc->SelectObject(&solid);
    m_passDc->MoveTo(xe, y1);
    m_passDc->LineTo(xe, y2);
    // The former pen goes back in before the two local pens are destroyed, since a GDI pen must
    // not be deleted while it is selected.
    m_passDc->SelectObject(previous);
}

void CScoreDrawContext::RenderOctaveLine(bool word, int start, int clipLeft, int clipRight, int end, int kind,
                                         int position)
{
    const int s = GetStaffSpace();
    Attach(m_passDc, s);
    if (word)
        DrawOttavaWord(ToDeviceX(start), PositionToY(position), kind != 0);
    // The hook is one step long and points towards the staff: up for a line at or below the middle
    // position, down for one above it.
    const int hook = position < kMiddlePosition + 1 ? position + 256 : position - 256;
    // The room of four spaces is measured from the spanner's real start, so it is passed for later
    // segments too, where the clip hides that stretch.
    RenderDashedExtension(start, clipLeft, clipRight, end, position, hook, 4 * s);
}

void CScoreDrawContext::RenderTrill(bool sign, int start, int clipLeft, int clipRight, int end, int position,
                                    int accidental)
{
    const int s = GetStaffSpace();
    Attach(m_passDc, s);
    const int xs = ToDeviceX(start), y = PositionToY(position);
    if (sign)
        DrawTrillAccidental(xs, y, accidental);
    // The wave begins two spaces after the start to leave room for the sign, and a trill shorter
    // than that shows just the sign. The sign is drawn before the clip is set and is not cut by
    // it.
    const int length = ToDeviceX(end) - (xs + 2 * s);
    if (length <= 0 || !m_passDc)
        return;
    ClipScope clip(m_passDc, ToDeviceX(clipLeft), y - s, ToDeviceX(clipRight), y + s);
    DrawTrillWave(xs + 2 * s, y, length);
}

// Shared by the crescendo and accelerando methods: the dashed extension of a word, in the state's
// colour with the hidden bit added. offset is the room in pixels that the word takes at the start.
void CScoreDrawContext::wordLine(int wordX, int position, int state, bool line, int start, int clipLeft,
                                 int clipRight, int end, int offset)
{
    if (!line)
        return;
    PushElementColors(static_cast<signed char>(state | kStateHidden), -1, 0);
    // Same rule as in RenderOctaveLine: one step towards the staff.
    const int hook = position < kMiddlePosition + 1 ? position + 256 : position - 256;
    RenderDashedExtension(start, clipLeft, clipRight, end, position, hook, offset);
    PopElementColors(1);
    (void)wordX;
}

void CScoreDrawContext::RenderCrescendoWord(int wordX, int position, int kind, int state, bool line,
                                            int start, int clipLeft, int clipRight, int end)
{
    const int s = GetStaffSpace();
    wordLine(wordX, position, state, line, start, clipLeft, clipRight, end, 10 * s);
    // The line is drawn for each segment, the word just for the one that begins at the spanner's
    // start; otherwise it would be repeated on later systems.
    if (start != clipLeft)
        return;
    Attach(m_passDc, s);
    DrawHairpinWord(ToDeviceX(wordX), PositionToY(position), kind != 0);
}

void CScoreDrawContext::RenderCrescendoText(int wordX, int position, LPCTSTR text, int state, bool line,
                                            int start, int clipLeft, int clipRight, int end)
{
    const int s = GetStaffSpace();
    const int length = text ? static_cast<int>(std::char_traits<char>::length(text)) : 0;
    // The word's room is estimated at one staff space per character, so six characters with s = 10
    // reserve 60 pixels. A null text counts as empty.
    wordLine(wordX, position, state, line, start, clipLeft, clipRight, end, s * length);
    if (start != clipLeft)
        return;
    Attach(m_passDc, s);
    DrawDynamicText(ToDeviceX(wordX), PositionToY(position), text);
}

// Same plan as RenderCrescendoWord, with five spaces reserved for the word instead of ten.
void CScoreDrawContext::RenderAccelerandoWord(int wordX, int position, int kind, int state, bool line,
                                              int start, int clipLeft, int clipRight, int end)
{
    const int s = GetStaffSpace();
    wordLine(wordX, position, state, line, start, clipLeft, clipRight, end, 5 * s);
    if (start != clipLeft)
        return;
    Attach(m_passDc, s);
    DrawTempoChangeWord(ToDeviceX(wordX), PositionToY(position), kind);
}

// Same plan as RenderCrescendoText, but the text goes through DrawTempoText.
void CScoreDrawContext::RenderAccelerandoText(int wordX, int position, LPCTSTR text, int state, bool line,
                                              int start, int clipLeft, int clipRight, int end)
{
    const int s = GetStaffSpace();
    const int length = text ? static_cast<int>(std::char_traits<char>::length(text)) : 0;
    wordLine(wordX, position, state, line, start, clipLeft, clipRight, end, s * length);
    if (start != clipLeft)
        return;
    Attach(m_passDc, s);
    DrawTempoText(ToDeviceX(wordX), PositionToY(position), text);
}

void CScoreDrawContext::RenderSpannerFrame(int start, int clipLeft, int clipRight, int end, int lowPosition,
                                           int highPosition)
{
    if (!m_passDc || start >= end)
        return;
    const int xs = ToDeviceX(start), xe = ToDeviceX(end);
    // Half a step clear of what the spanner covers.
    const int top = PositionToY(highPosition) - GetStaffSpace() / 4;
    const int bottom = PositionToY(lowPosition) + GetStaffSpace() / 4;
    const int t = GetThinLine();
    // The right edge of a clip region is exclusive, so one pixel is added to keep the frame's
    // right side. Sides that lie outside the segment are cut off, which leaves the frame open
    // where the spanner runs on.
    ClipScope clip(m_passDc, ToDeviceX(clipLeft), top - t - 1, ToDeviceX(clipRight) + 1, bottom + t + 1);
    const POINT frame[5] = {{xs, top}, {xe, top}, {xe, bottom}, {xs, bottom}, {xs, top}};
    m_passDc->Polyline(frame, 5);
}

void CScoreDrawContext::RenderHairpin(int start, int clipLeft, int clipRight, int end, bool crescendo,
                                      int position1, int position2)
{
    if (!m_passDc)
        return;
    const int y1 = PositionToY(position1), y2 = PositionToY(position2);
    // The second leg is mirrored from y1 rather than taken from y2, because mid is truncated. With
    // y1 = 100 and y2 = 105, mid is 102 and mirror 104, so both legs have the same slope.
    const int mid = (y1 + y2) / 2, mirror = 2 * mid - y1;
    const int t = GetThinLine();
    ClipScope clip(m_passDc, ToDeviceX(clipLeft), std::min(y1, y2) - t - 1, ToDeviceX(clipRight),
                   std::max(y1, y2) + t + 1);
    LOGPEN current{};
    if (CPen* pen = m_passDc->GetCurrentPen())
        pen->GetObject(sizeof(current), &current);
    // Keeps the colour and style of the pen in use and replaces just its width.
    PushPen(current.lopnColor, t, static_cast<int>(current.lopnStyle));
    // A crescendo has its point at the start, a decrescendo at the end. Both ends are the
    // spanner's real ones, so the wedge goes on at the same slope across systems.
    const int open = crescendo ? ToDeviceX(end) : ToDeviceX(start);
    const int point = crescendo ? ToDeviceX(start) : ToDeviceX(end);
    const POINT wedge[3] = {{open, mirror}, {point, mid}, {open, y1}};
    // Legs this shallow drawn pixel by pixel step like stairs and merge into one thick stub before the
    // point; smoothed, they read as the music's glyphs do. Inverted feedback keeps its exact pixels.
    const bool smooth = m_passDc->GetROP2() == R2_COPYPEN;
    m_passDc->setAntialias(smooth);
    m_passDc->Polyline(wedge, 3);
    // Switched off again straight away, so that later drawing on this DC is not smoothed.
    m_passDc->setAntialias(false);
    PopPens(1);
}

// xs and positions must each hold four entries, the control points of one cubic curve. Line style
// 1 is dashed, 2 is dotted, and other values give the solid curve with a swelling middle.
void CScoreDrawContext::RenderSlurCurve(const int* xs, const int* positions, int clipLeft, int clipRight,
                                        int lineStyle)
{
    if (!m_passDc || !xs || !positions)
        return;
    POINT points[4];
    int top = 0, bottom = 0;
    for (int i = 0; i < 4; ++i) {
        points[i] = {ToDeviceX(xs[i]), PositionToY(positions[i])};
        // A Bezier curve stays within the hull of its control points, so their extremes bound it;
        // the 5 pixels added to the clip are for its thickness.
        top = i == 0 ? points[i].y : std::min<int>(top, points[i].y);
        bottom = i == 0 ? points[i].y : std::max<int>(bottom, points[i].y);
    }
    ClipScope clip(m_passDc, ToDeviceX(clipLeft), top - 5, ToDeviceX(clipRight), bottom + 5);
    const int s = GetStaffSpace();
    if (lineStyle == 1 || lineStyle == 2) {
        // Broken curves keep one thin width: a dash as thick as a solid curve's middle reads as a blot.
        const int width = std::max(s / 8, 1);
        PushPen(m_passDc->GetTextColor(), width, PS_SOLID);
        // Dash and gap take three fifths and two fifths of a space: 6 and 4 pixels with s = 10,
        // with minimums that keep them visible at small zooms.
        if (lineStyle == 1)
            DrawDashedBezier(m_passDc, points, std::max(s * 3 / 5, 2), std::max(s * 2 / 5, 2));
        else
            DrawDashedBezier(m_passDc, points, 1, std::max(s / 3, width + 1));
        PopPens(1);
        return;
    }
    DrawThickBezier(m_passDc, points, std::max(s / 6, 1), true);
}

void CScoreDrawContext::RenderPedalBracket(int start, int clipLeft, int clipRight, int end, int positionA,
                                           int positionB)
{
    if (!m_passDc)
        return;
    const int yA = PositionToY(positionA), yB = PositionToY(positionB);
    ClipScope clip(m_passDc, ToDeviceX(clipLeft) - 1, std::min(yA, yB) - 1, ToDeviceX(clipRight) + 1,
                   std::max(yA, yB) + 1);
    const int a = ToDeviceX(start), b = ToDeviceX(end);
    const POINT path[4] = {{a, yB}, {a, yA}, {b, yB}, {b, yA}};
    m_passDc->Polyline(path, 4);
}

// Draws the line as one connected stroke, with a hook at both ends and a notch at each release.
// The releases have to be in ascending order, since each one goes on from where the last stroke
// ended.
void CScoreDrawContext::RenderPedalLine(int start, int clipLeft, int clipRight, int end, int positionA,
                                        int positionB, const std::vector<int>& releases)
{
    if (!m_passDc)
        return;
    const int s = GetStaffSpace();
    const int yA = PositionToY(positionA), yB = PositionToY(positionB);
    // One pixel more on every side, because the hooks stand exactly on the outermost columns and
    // rows.
    ClipScope clip(m_passDc, ToDeviceX(clipLeft) - 1, std::min(yA, yB) - 1, ToDeviceX(clipRight) + 1,
                   std::max(yA, yB) + 1);
    m_passDc->MoveTo(ToDeviceX(start), yB);
    m_passDc->LineTo(ToDeviceX(start), yA);
    for (int r : releases) {
        // Releases are offsets from the segment's clipLeft and not from the spanner's start,
        // unlike start and end.
        const int x = ToDeviceX(clipLeft + r);
        // A notch is two spaces wide and reaches halfway from yA to yB.
        m_passDc->LineTo(x - s, yA);
        m_passDc->LineTo(x, (yA + yB) / 2);
        m_passDc->LineTo(x + s, yA);
    }
    m_passDc->LineTo(ToDeviceX(end), yA);
    m_passDc->LineTo(ToDeviceX(end), yB);
}

// Draws a bracket or a curve and then the number. The number is centred between the tuplet's real
// ends, not between the clip edges.
void CScoreDrawContext::RenderTupletBracket(int start, int startPosition, int clipLeft, int clipRight,
                                            int end, int endPosition, LPCTSTR number, int style, bool small,
                                            bool flip)
{
    if (!m_passDc)
        return;
    const int s = GetStaffSpace();
    const int x1 = ToDeviceX(start), xe = ToDeviceX(end);
    const int y1 = PositionToY(startPosition), y2 = PositionToY(endPosition);
    // Two steps, so one staff space in pixels, taken from the position scale; a small tuplet gets
    // half of it as hook length.
    int h = y1 - PositionToY(startPosition + 512);
    if (small)
        h /= 2;
    const bool below = startPosition < kMiddlePosition;
    const int t = static_cast<int>(0.45 * m_zoom);
    {
        const int top = std::min(y1, y2) - 2 * s - std::abs(h),
                  bottom = std::max(y1, y2) + 2 * s + std::abs(h);
        ClipScope clip(m_passDc, ToDeviceX(clipLeft), top, ToDeviceX(clipRight) + 1, bottom);
        if (style == 0 || style == 1) {
            // Hooks point towards the staff, which is up for a bracket below it. The eight points
            // run along the outer edge and back along the inner one, t pixels apart.
            const int hp = below ? -h : h;
            const POINT shape[8] = {{x1, y1 + hp},     {x1, y1},         {xe, y2},         {xe, y2 + hp},
                                    {xe - t, y2 + hp}, {xe - t, y2 + t}, {x1 + t, y1 + t}, {x1 + t, y1 + hp}};
            m_passDc->Polygon(shape, 8);
        } else if (style == 2) {
            // The curve bulges the other way, away from the staff. Styles other than 0, 1 and 2
            // show just the number.
            const int bulge = below ? s : -s;
            const POINT curve[4] = {
                {x1, y1}, {x1 + (xe - x1) / 4, y1 + bulge}, {xe - (xe - x1) / 4, y2 + bulge}, {xe, y2}};
            DrawThickBezier(m_passDc, curve, std::max(s / 5, 1), true);
        }
    }
    if (!number || !*number)
        return;
    Attach(m_passDc, small ? s / 2 : s);
    const int x = (x1 + xe) / 2, mid = (y1 + y2) / 2;
    // Without flip the number stands on the far side from the staff: above a bracket that lies
    // above, below one that lies below. flip swaps the two.
    const bool textAbove = below == flip;
    if (textAbove)
        DrawTextCentre(x, mid - (style == 2 && !flip ? s : s / 2), kTuplets, number);
    else
        DrawTextTopCentre(x, mid + (style == 2 ? s : s / 2), kTuplets, number);
}

void CScoreDrawContext::RenderGlissando(int x1, int position1, int x2, int position2, int clipLeft,
                                        int clipRight)
{
    if (!m_passDc)
        return;
    const int y1 = PositionToY(position1), y2 = PositionToY(position2);
    ClipScope clip(m_passDc, ToDeviceX(clipLeft), std::min(y1, y2) - 10, ToDeviceX(clipRight),
                   std::max(y1, y2) + 10);
    // The width truncates to 0 below zoom 50, which GDI draws as a line one pixel wide.
    PushPen(m_passDc->GetTextColor(), static_cast<int>(0.02 * m_zoom), PS_SOLID);
    m_passDc->MoveTo(ToDeviceX(x1), y1);
    m_passDc->LineTo(ToDeviceX(x2), y2);
    PopPens(1);
}

// The two ends may lie on different staves, and PositionToY depends on the current one, so each y
// is computed right after its own staff is selected. x and the glyph size come from staff1.
void CScoreDrawContext::RenderArpeggio(int x, const CLineStaff* staff1, int position1,
                                       const CLineStaff* staff2, int position2, int style)
{
    const CLineStaff* remembered = m_currentStaffKey;
    SelectStaff(staff1);
    const int X = ToDeviceX(x);
    const int y1 = PositionToY(position1);
    Attach(m_passDc, GetStaffSpace());
    SelectStaff(staff2);
    const int y2 = PositionToY(position2);
    DrawArpeggio(X, y1, y2, style != 0);
    // Gives the caller back the staff it had selected, in contrast to the brace and bracket
    // methods, which leave their first row current.
    SelectStaff(remembered);
}
