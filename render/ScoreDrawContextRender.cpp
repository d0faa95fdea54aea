// The drawing context's operations for the elements of a measure: rests, heads, accidentals, dots,
// articulations, stems, ledger lines, beams, head connectors, staff lines, clefs, signatures, barlines,
// endings and jumps. Positions come in as layout x from the current x origin, step words and packed
// positions; every operation draws nothing without a DC and leaves the DC's objects as it found them.

#include "render/ArticulationStack.h"
#include "render/DcStateGuard.h"
#include "render/ScoreDrawContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The bits of a step word above its low 16 bits that are carried along with the step. Code that
// does arithmetic on the low word must OR these back in before calling StepToY.
constexpr int kStepSelector = 0x2F0000;
// 0x8004 in the low word, with no selector bits. Staff lines lie two steps apart, so one step is
// half a staff space.
constexpr int kMiddleStep = 32772;
// Ledger lines stop this many steps beyond the outer lines.
constexpr int kLedgerLimit = 50;

// Keeps widths and gaps that truncate to zero at small zooms from vanishing.
int atLeast(int value, int floor)
{
    return value < floor ? floor : value;
}

} // namespace

// The product is truncated, not rounded: zoom 3 gives 2.73 and so 2 pixels, while zoom 1 gives 0
// and is raised to 1.
int CScoreDrawContext::GetThinLine() const
{
    return atLeast(static_cast<int>(m_zoom * 0.91), 1);
}

// An unmatched pop leaves the current origin as it is.
void CScoreDrawContext::PopX()
{
    if (m_xStack.empty())
        return;
    m_currentX = m_xStack.back();
    m_xStack.pop_back();
}

// ---- Notes, rests, stems, beams ----

void CScoreDrawContext::RenderRest(int x, int duration, int step)
{
    Attach(m_passDc, GetStaffSpace());
    DrawRest(ToDeviceX(x), StepToY(step), duration);
}

// Durations 1 and 2 take the long head, 3 and up the ordinary head, with 3 passed on as a flag of
// its own; zero and negative values draw nothing.
void CScoreDrawContext::RenderNoteHead(int x, int duration, int step, bool leftOfStem, int shape)
{
    Attach(m_passDc, GetStaffSpace());
    const int X = ToDeviceX(x);
    const int w = m_lineWidth;
    const int y = StepToY(step);
    // The ordinary head is given the left edge of the band RenderStem fills, X - w / 2, and the
    // long head the right edge. With w = 3 these are X - 1 and X + 2. A change to one formula has
    // to be made in RenderStem too, or heads and stems part.
    if (duration == 1 || duration == 2)
        DrawLongNoteHead(X - w / 2 + w, y, duration, leftOfStem);
    else if (duration >= 3)
        DrawNoteHead(X - w / 2, y, shape, leftOfStem, duration == 3, w);
}

void CScoreDrawContext::RenderAccidental(int x, int step, int accidental)
{
    Attach(m_passDc, GetStaffSpace());
    DrawAccidental(ToDeviceX(x), StepToY(step), accidental, true);
}

void CScoreDrawContext::RenderGraceNoteHead(int x, int step, bool leftOfStem)
{
    Attach(m_passDc, GetStaffSpace());
    const int w = m_lineWidth;
    DrawSmallNoteHead(ToDeviceX(x) - w / 2, StepToY(step), leftOfStem, w);
}

void CScoreDrawContext::RenderGraceAccidental(int x, int step, int accidental)
{
    Attach(m_passDc, GetStaffSpace());
    DrawSmallAccidental(ToDeviceX(x), StepToY(step), accidental, true);
}

// Draws one row of dots for each entry of steps, so a chord passes the steps its dots stand on,
// not the number of its heads.
void CScoreDrawContext::RenderAugmentationDots(int x, int dots, int count, const int* steps)
{
    if (!steps || count <= 0 || dots <= 0)
        return;
    const int s = GetStaffSpace();
    Attach(m_passDc, s);
    const int X = ToDeviceX(x);
    // Bounds the inner loop when the dot count is absurd. The offset below multiplies before it
    // divides, so with s = 10 the dots stand at 0, 7 and 15 pixels instead of gathering rounding
    // errors.
    dots = std::min(dots, 8);
    for (int i = 0; i < count; ++i) {
        const int y = StepToY(steps[i]);
        for (int k = 0; k < dots; ++k)
            DrawDot(X + s * k * 3 / 4, y);
    }
}

// The order and the heights of the marks come from vl::stackArticulations; this method turns each
// stacked mark into a device position and picks the glyph routine for its kind.
void CScoreDrawContext::RenderArticulations(int x, int upper, int lower, const unsigned char* record,
                                            int fermata)
{
    Attach(m_passDc, GetStaffSpace());
    const int X = ToDeviceX(x);
    const int upperSel = upper & kStepSelector, lowerSel = lower & kStepSelector;
    // The staccato's glyph stands a third of a space over its point: lowered, its dot centres on the step.
    const int dotDrop = GetStaffSpace() / 3;
    const vl::ArticulationStack stack = vl::stackArticulations(upper, lower, record, fermata);
    for (int i = 0; i < stack.count; ++i) {
        const vl::StackedMark& mark = stack.marks[static_cast<size_t>(i)];
        // Just the low word of the mark's step is used. The selector comes from the chord side the
        // mark belongs to, so marks above follow upper and marks below follow lower, even where
        // the two words carry different selectors.
        const int y = StepToY((mark.above ? upperSel : lowerSel) | (mark.step & 0xFFFF));
        switch (mark.kind) {
        case vl::StackedMark::kArticulation:
            // Code 0 is the staccato, the one mark that is lowered by dotDrop.
            DrawArticulation(X, y + (mark.code == 0 ? dotDrop : 0), mark.code, mark.above);
            break;
        case vl::StackedMark::kAccidental:
            DrawSmallAccidental(X, y, mark.code, false);
            break;
        case vl::StackedMark::kSforzando:
            DrawDynamic(X, y, mark.code);
            break;
        }
    }
}

// length is signed and counted in position units, 256 to a step: positive is a stem up from the
// highest head, negative a stem down from the lowest. Zero counts as not up and leaves a stem that
// merely spans the chord.
void CScoreDrawContext::RenderStem(int x, int duration, int lowest, int highest, int length, bool grace,
                                   int strokes, bool beamed)
{
    if (!m_passDc)
        return;
    const int X = ToDeviceX(x);
    const int w = m_lineWidth;
    const int L = X - w / 2;
    const bool up = length >= 1;
    // A step becomes a position when shifted left by 8. Up with highest step 32776 and length
    // 1792, which is 7 steps, the stem ends at the position of step 32783.
    const int far = up ? (highest << 8) + length : (lowest << 8) + length;
    const int yFar = PositionToY(far);
    // The stem starts at the head farthest from its tip, so that it runs through the whole chord.
    const int yHead = StepToY(up ? lowest : highest);
    // Durations 1 and 2 have no stem, which matches the long heads in RenderNoteHead.
    if (duration > 2)
        fillBand(L, yFar, L + w, yHead);
    const int s = GetStaffSpace();
    Attach(m_passDc, s);
    if (duration > 4) {
        // Duration 5 has one flag, 6 has two, and from 9 on the count stays at five.
        const int flags = std::min(duration - 4, 5);
        if (grace)
            DrawAltFlags(L, yFar, flags, length < 0);
        else
            DrawFlags(L, yFar, flags, length < 0);
    }
    // Tremolo strokes hang from the stem's tip. Without a stem length they are lifted one space
    // off the chord, and under a beam they move one space back towards the heads to clear it.
    if (strokes > 0 && !grace) {
        int y = yFar;
        if (length == 0)
            y -= s;
        if (beamed)
            y += length > 0 ? s : (length < 0 ? -s : 0);
        DrawStemMark(L, y, strokes, length < 1);
    }
}

// Each line has a left and a right half with a length of its own, because the heads on the two
// sides of the stem can reach different steps. A half whose side does not reach the line shrinks
// to s / 2.
void CScoreDrawContext::RenderLedgerLines(int x, int lowestLeft, int highestLeft, int lowestRight,
                                          int highestRight, int widthClass, int bottom, int top)
{
    if (!m_passDc || !CurrentStaff())
        return;
    const int t = GetThinLine();
    const int X = ToDeviceX(x);
    const int s = GetStaffSpace();
    const int selector = bottom & kStepSelector;
    const int b = bottom & 0xFFFF, tp = top & 0xFFFF;
    // Clamping in low words bounds the loops below: with a limit of 50 steps and a line on every
    // second step, at most 25 lines are drawn on either side of the staff, whatever step a note
    // claims.
    auto low = [b](int v) { return std::max(v & 0xFFFF, b - kLedgerLimit); };
    auto high = [tp](int v) { return std::min(v & 0xFFFF, tp + kLedgerLimit); };
    const int lowL = low(lowestLeft), lowR = low(lowestRight);
    const int highL = high(highestLeft), highR = high(highestRight);
    const int k = widthClass == 1 ? 3 : (widthClass == 2 ? 7 : 6);
    // Inverted drawing (the note-entry preview) must erase itself when drawn again: a filled band would
    // ignore the raster operation, so it goes as one-pixel lines.
    const bool inverted = m_passDc->GetROP2() != R2_COPYPEN;
    auto line = [&](int step, int left, int right) {
        // Moving up by half the thickness centres the line on its step.
        const int y = StepToY(selector | step) - t / 2;
        if (t > 1 && inverted) {
            for (int i = 0; i < t; ++i) {
                m_passDc->MoveTo(X - left, y + i);
                m_passDc->LineTo(X + right, y + i);
            }
        } else if (t > 1) {
            fillBand(X - left, y, X + right, y + t);
        } else {
            m_passDc->MoveTo(X - left, y);
            m_passDc->LineTo(X + right, y);
        }
    };
    // Starts one line position outside the staff. With the bottom line at 32768 and a lowest head
    // at 32763, lines appear at 32766 and 32764; a head at 32767 needs none, and the loop does not
    // run.
    for (int step = b - 2; step >= std::min(lowL, lowR); step -= 2)
        line(step, step >= lowL ? s * k / 4 : s / 2, step >= lowR ? s * k / 4 : s / 2);
    for (int step = tp + 2; step <= std::max(highL, highR); step += 2)
        line(step, step <= highL ? s * 6 / 4 : s / 2, step <= highR ? s * 6 / 4 : s / 2);
}

// Draws one beam as a slanted four-sided shape and cuts it to the columns from clipLeft to
// clipRight. position is the upper edge at x, dy its change in position units across dx, and the
// thickness T hangs below that edge.
void CScoreDrawContext::RenderBeamSegment(int dx, int dy, int x, int clipLeft, int clipRight, int position,
                                          bool small, bool inset)
{
    if (!m_passDc || clipLeft >= clipRight || dx <= 0)
        return;
    const int xs = ToDeviceX(x), xe = ToDeviceX(x + dx);
    // Thickness in position units. The full value is about half the 375 units between stacked
    // beams, so beam and gap look alike; inset beams have half the thickness.
    const int T = inset ? (small ? 46 : 93) : (small ? 93 : 187);
    const int y1 = PositionToY(position), y2 = PositionToY(position + dy);
    int y3 = PositionToY(position + dy - T), y4 = PositionToY(position - T);
    int cl = ToDeviceX(clipLeft), cr = ToDeviceX(clipRight);
    // An inset beam also stops half a space short of both of its clip edges.
    if (inset) {
        const int half = GetStaffSpace() / 2;
        cl += half;
        cr -= half;
    }
    // The four corners are rounded separately, so the two ends may differ by a pixel in height.
    // The thinner end is lowered by one: ends of 4 and 5 pixels both become 5, and the beam does
    // not taper.
    if (std::abs(y1 - y4) < std::abs(y2 - y3))
        y4 += 1;
    else if (std::abs(y2 - y3) < std::abs(y1 - y4))
        y3 += 1;
    if (m_passDc->IsPrinting()) {
        // On paper the beam is cut to its columns as a shape of its own, so that a printed file holds a
        // plain filled shape with no clipping path around it.
        const int l = std::max(xs, cl), r = std::min(xe, cr);
        // A positive dx can still collapse to a single pixel column at small zooms; leaving here
        // also keeps along from dividing by zero.
        if (l >= r || xe <= xs)
            return;
        // Height of a slanted edge at column at. For an edge from 100 to 110 between columns 0 and
        // 200, column 60 gives 103.
        const auto along = [&](int from, int to, int at) {
            return from +
                   static_cast<int>(std::lround(static_cast<double>(to - from) * (at - xs) / (xe - xs)));
        };
        const POINT shape[4] = {
            {l, along(y1, y2, l)}, {r, along(y1, y2, r)}, {r, along(y4, y3, r)}, {l, along(y4, y3, l)}};
        m_passDc->Polygon(shape, 4);
        return;
    }
    // One spare pixel above and below, so that the clip cuts the beam at its columns and not along
    // its long edges.
    const int top = std::min({y1, y2, y3, y4}) - 1, bottom = std::max({y1, y2, y3, y4}) + 1;
    // Has to come before SelectClipRgn, since it is what brings the former clip back when the
    // method returns.
    CDcStateGuard keep(m_passDc);
    const CPoint origin = m_passDc->GetViewportOrg();
    CRgn clip;
    // Clip regions are in device coordinates and ignore the viewport origin, which therefore has
    // to be added by hand. RGN_AND keeps the clip already in force, such as a repaint area.
    clip.CreateRectRgn(cl + origin.x, top + origin.y, cr + origin.x, bottom + origin.y);
    m_passDc->SelectClipRgn(&clip, RGN_AND);
    const POINT shape[4] = {{xs, y1}, {xe, y2}, {xe, y3}, {xs, y4}};
    m_passDc->Polygon(shape, 4);
}

// Stacks beams away from position. As a segment hangs below its upper edge, the upward case first
// adds one thickness: from position p the beams cover p to p + 187, then p + 375 to p + 562.
// Downward the first covers p - 187 to p.
void CScoreDrawContext::RenderBeams(int count, int dx, int dy, int x, int clipLeft, int clipRight,
                                    int position, bool upward, bool small)
{
    const int step = small ? 187 : 375;
    const int first = upward ? position + (small ? 93 : 187) : position;
    count = std::min(count, 8);
    for (int i = 0; i < count; ++i)
        RenderBeamSegment(dx, dy, x, clipLeft, clipRight, upward ? first + i * step : first - i * step, small,
                          false);
}

// Same stacking as RenderBeams at full size, but the beams after the first are inset: thinner, and
// half a space shorter at both ends.
void CScoreDrawContext::RenderTremoloBeams(int count, int dx, int dy, int x, int clipLeft, int clipRight,
                                           int position, bool upward)
{
    const int first = upward ? position + 187 : position;
    count = std::min(count, 8);
    for (int i = 0; i < count; ++i)
        RenderBeamSegment(dx, dy, x, clipLeft, clipRight, upward ? first + i * 375 : first - i * 375, false,
                          i > 0);
}

// The line starts half a space right of x1 and ends half a space left of x2, which leaves room for
// the heads it joins.
void CScoreDrawContext::RenderHeadConnector(int x1, int position1, int x2, int position2, bool dashed,
                                            int voice, int state)
{
    if (!m_passDc)
        return;
    const int s = GetStaffSpace();
    const int ax = ToDeviceX(x1) + s / 2, ay = PositionToY(position1);
    const int bx = ToDeviceX(x2) - s / 2, by = PositionToY(position2);
    PushPen(GetElementColor(voice, static_cast<signed char>(state), 0), m_lineWidth, PS_SOLID);
    if (dashed) {
        DrawDashedLine(ax, ay, bx, by, s / 2);
    } else {
        m_passDc->MoveTo(ax, ay);
        m_passDc->LineTo(bx, by);
    }
    PopPens(1);
}

// d is the height of one staff space, measured between the steps above and below, and the radius
// is 0.4 of it. The ellipse is centred half a space to the left of x.
void CScoreDrawContext::RenderGhostHead(int x, int step)
{
    if (!m_passDc)
        return;
    const int s = GetStaffSpace();
    const int yA = StepToY(step + 1), yB = StepToY(step - 1);
    const int d = std::abs(yA - yB);
    const int cx = ToDeviceX(x) - s / 2, cy = (yA + yB) / 2;
    const int r = static_cast<int>(0.4 * d);
    // Ellipse leaves out its right and bottom edges, so one pixel is added. For an odd d the
    // centre was truncated by half a pixel and a second one makes up for it: between 100 and 111
    // the centre is 105, and the shape covers 101 to 110.
    const int extra = d % 2 ? 2 : 1;
    m_passDc->Ellipse(cx - r, cy - r, cx + r + extra, cy + r + extra);
}

// ---- Staves, clefs, signatures, barlines ----

void CScoreDrawContext::RenderStaffLines(int lineCount, int firstStep, int hiddenMask, int width,
                                         bool measureRepeat, bool selected, bool error, bool fill)
{
    const StaffRecord* r = CurrentStaff();
    if (!m_passDc || !r)
        return;
    const int t = GetThinLine();
    // Layout units are hundredths: a width of 500 at zoom 2 is 10 pixels.
    const int x0 = static_cast<int>(m_currentX * m_zoom * 0.01);
    const int x1 = x0 + static_cast<int>(width * m_zoom * 0.01);
    bool filled = fill;
    // Selection wins over the error colour, and errors are not shown in monochrome or clean
    // output. Each branch pushes exactly one colour, even when nothing is filled, because a single
    // pop follows.
    if (selected) {
        PushColor(m_colours[kSelectedMeasure]);
        filled = true;
    } else if (error && !m_monochrome && !m_cleanOutput) {
        PushColor(m_colours[kError]);
        filled = true;
    } else {
        PushColor(m_colours[kPageBackground]);
    }
    if (filled)
        fillBand(x0, r->topY, x1, r->BottomLineY());
    PopElementColors(1);
    // The mask has 32 bits, so a larger count would shift past its end.
    lineCount = std::clamp(lineCount, 0, 32);
    for (int i = 0; i < lineCount; ++i) {
        // Bit i hides line i counted from firstStep upwards; with five lines, mask 4 hides the
        // middle one.
        if (hiddenMask & (1 << i))
            continue;
        const int y = StepToY(firstStep + 2 * i) - t / 2;
        // The extra pixel closes a gap between measures. Origin and width are truncated
        // separately, so 1.6 + 1.6 pixels end at 2 while an origin at 3.2 starts at 3.
        addStaffLineBand(x0, y, x1 + 1, y + t);
    }
    if (measureRepeat) {
        Attach(m_passDc, r->space);
        DrawMeasureRepeatSign(ToDeviceX(width / 2), StepToY(kMiddleStep));
    }
}

void CScoreDrawContext::RenderMultiMeasureRest(int x, int count)
{
    Attach(m_passDc, GetStaffSpace());
    const int X = ToDeviceX(x);
    DrawMultiRestSign(X, StepToY(kMiddleStep));
    CString text;
    text.Format("%i", count);
    // Five steps, or two and a half spaces, above the middle step on which the sign itself stands.
    DrawTextCentre(X, StepToY(32777), kMultiRest, text);
}

void CScoreDrawContext::RenderClef(int kind, int x, int step, bool small)
{
    int s = GetStaffSpace();
    Attach(m_passDc, s);
    const int X = ToDeviceX(x), y = StepToY(step);
    // Kinds from damaged files draw as the treble clef.
    if (kind < 1 || kind > 11)
        kind = 1;
    // Mezzo-soprano, alto and tenor clefs are one C clef on another line.
    if (kind == 3 || kind == 5)
        kind = 4;
    // Kinds 6 to 9 are clef 1 or 2 with an 8 above or below. The digit is drawn first and kind is
    // then replaced by the plain clef for DrawClef. Kind 7 with s = 10 puts the 8 at X + 25, y +
    // 25 and goes on as kind 1.
    if (kind >= 6 && kind <= 9) {
        if (small)
            s = kind == 6 ? s / 2 : s * 3 / 4;
        switch (kind) {
        case 6:
            DrawTextCentre(X + s / 2, y - 3 * s, kTimesBoldItalic, "8");
            kind = 1;
            break;
        case 7:
            DrawTextCentre(X + s / 2 + 2 * s, y + s / 2 + 2 * s, kTimesBoldItalic, "8");
            kind = 1;
            break;
        case 8:
            DrawTextCentre(X + s / 2, y - s, kTimesBoldItalic, "8");
            kind = 2;
            break;
        default:
            DrawTextCentre(X + 2 * s, y + 3 * s, kTimesBoldItalic, "8");
            kind = 2;
            break;
        }
    }
    DrawClef(kind, small, X, y);
}

void CScoreDrawContext::RenderKeySignature(int x, int accidental, int naturalCount, const int* naturalSteps,
                                           int count, const int* steps)
{
    const int s = GetStaffSpace();
    Attach(m_passDc, s);
    // Both loops advance the same X, so the new signs follow straight after the naturals. With s =
    // 10, two naturals stand at 5 and 15 and the first sign at 25.
    int X = ToDeviceX(x) + s / 2;
    // A key has at most seven signs; damaged counts must not read past the step tables.
    naturalCount = naturalSteps ? std::clamp(naturalCount, 0, 7) : 0;
    count = steps ? std::clamp(count, 0, 7) : 0;
    for (int i = 0; i < naturalCount; ++i, X += s)
        DrawAccidental(X, StepToY(naturalSteps[i]), 8, false);
    for (int i = 0; i < count; ++i, X += s)
        DrawAccidental(X, StepToY(steps[i]), accidental, false);
}

void CScoreDrawContext::RenderTimeSignature(int x, int numerator, int denominator, bool small)
{
    const StaffRecord* r = CurrentStaff();
    const int s = GetStaffSpace();
    Attach(m_passDc, small ? s / 2 : s);
    // The small form is drawn at half size, one and a half spaces above the top line, while the
    // normal one is placed on the middle step.
    const int y = small ? (r ? r->topY : 0) - s / 2 - s : StepToY(kMiddleStep);
    DrawTimeSignature(ToDeviceX(x), y, numerator, denominator);
}

// Draws the barline and returns the kind really drawn, which may differ from the one asked for at
// the edges of a system; 0 means an unknown kind and nothing drawn.
int CScoreDrawContext::RenderBarline(int kind, bool systemStart, bool systemEnd)
{
    if (kind < 1 || kind > 8)
        return 0;
    const double z = m_zoom;
    // Gaps, widths and rounded-up halves, each with its own minimum so that the parts of a barline
    // stay apart at small zooms. At zoom 3: g = 5, h = 3, t1 = 2, t3 = 8, k = 4.
    const int g = atLeast(static_cast<int>(1.82 * z), 1);
    const int g2 = atLeast(static_cast<int>(1.82 * z), 2);
    const int h = atLeast((static_cast<int>(1.82 * z) + 1) / 2, 1);
    const int t1 = atLeast(static_cast<int>(0.91 * z), 1);
    const int halfThin = atLeast((static_cast<int>(0.91 * z) + 1) / 2, 1);
    const int t3 = atLeast(static_cast<int>(2.74 * z), 3);
    const int k = atLeast((static_cast<int>(2.74 * z) + 1) / 2, 2);
    const int x0 = static_cast<int>(m_currentX * z * 0.01);
    // A system start is a plain line. At a system end the part that opens a repeat is dropped, so
    // 4 becomes 1, 6 becomes 5, 7 becomes 2 and 8 becomes 3. In between, 7 and 8 are drawn as the
    // opening repeat 4.
    if (systemStart) {
        kind = 1;
    } else if (systemEnd) {
        if (kind == 4)
            kind = 1;
        else if (kind == 6)
            kind = 5;
        else if (kind == 7)
            kind = 2;
        else if (kind == 8)
            kind = 3;
    } else if (kind == 7 || kind == 8) {
        kind = 4;
    }
    const bool all = systemStart;
    switch (kind) {
    case 1:
        DrawBarline(x0, t1, all);
        break;
    case 2:
        // The pair straddles x0: at zoom 3 the lines start at -4 and +2 and are 2 pixels wide.
        DrawBarline(x0 - halfThin - h, t1, all);
        DrawBarline(x0 - h + g, t1, all);
        break;
    case 3:
        DrawBarline(x0 - k, t3, all);
        DrawBarline(x0 - k - t1 - g, t1, all);
        break;
    case 4:
        // The thick line is centred on x0, the thin line and the dots follow on the right. At zoom
        // 3 they start at -4, +9 and +21; kind 5 mirrors this to the left, and kind 6 shares one
        // thick line between both sides.
        DrawBarline(x0 - k, t3, all);
        DrawBarline(x0 + k + g, t1, all);
        DrawRepeatDots(x0 + 2 * g + g2 + k + t1);
        break;
    case 5:
        DrawBarline(x0 - k, t3, all);
        DrawBarline(x0 - k - t1 - g, t1, all);
        DrawRepeatDots(x0 - 2 * g - g2 - k - t1);
        break;
    case 6:
        DrawBarline(x0 - k, t3, all);
        DrawBarline(x0 + k + g, t1, all);
        DrawBarline(x0 - k - t1 - g, t1, all);
        DrawRepeatDots(x0 + 2 * g + g2 + k + t1);
        DrawRepeatDots(x0 - 2 * g - g2 - k - t1);
        break;
    default:
        break;
    }
    return kind;
}

// An ending that opens at a system's last barline gets no bracket there, and one that closes at a
// system's first barline gets no hook there.
void CScoreDrawContext::RenderBarlineChunk(bool systemStart, bool systemEnd, DWORD endingMask,
                                           bool endingCloses, LONG endingWidth)
{
    const int g = atLeast(static_cast<int>(1.82 * m_zoom), 1);
    const int t = GetThinLine();
    const int x0 = static_cast<int>(m_currentX * m_zoom * 0.01);
    // The bracket meets the closing hook, which stands g before its barline.
    if (endingMask != 0 && !systemEnd)
        RenderEndingBracket(x0, endingMask, t, endingWidth > 0 ? atLeast(scaled(endingWidth) - g, t) : 0);
    if (endingCloses && !systemStart)
        DrawBarlineHook(x0 - g, t);
}

// Carries on the top line of an ending, without number or left hook. It stops g short of its width
// like the bracket, and draws nothing when that leaves no length.
void CScoreDrawContext::RenderEndingContinuation(LONG width)
{
    const StaffRecord* r = CurrentStaff();
    const int g = atLeast(static_cast<int>(1.82 * m_zoom), 1);
    if (!m_passDc || !r || scaled(width) <= g)
        return;
    const int x0 = static_cast<int>(m_currentX * m_zoom * 0.01);
    // 4.25 spaces above the top line, divided once at the end: topY 200 and space 10 give 157.
    // RenderEndingBracket uses the same expression, and a different rounding would put a step in
    // the line.
    const int hookTop = (4 * r->topY - 17 * r->space) / 4;
    fillBand(x0, hookTop, x0 + scaled(width) - g, hookTop + GetThinLine());
}

// Bit i stands for ending i + 1, so mask 5 gives " 1. 3."; the leading blank keeps the number off
// the bracket's hook.
CString CScoreDrawContext::EndingText(DWORD endingMask)
{
    CString text;
    for (int i = 0; i < 32; ++i) {
        if (endingMask & (1u << i)) {
            CString part;
            part.Format(" %i.", i + 1);
            text += part;
        }
    }
    return text;
}

void CScoreDrawContext::RenderEndingBracket(int x, DWORD endingMask, int thickness, int length)
{
    const StaffRecord* r = CurrentStaff();
    if (!m_passDc || !r)
        return;
    const int s = r->space;
    Attach(m_passDc, s);
    DrawTextLeft(x, r->topY - 2 * s, kBold, EndingText(endingMask));
    // At the height of the closing hook's top (DrawBarlineHook), so that the bracket meets it.
    const int hookTop = (4 * r->topY - 17 * s) / 4;
    fillBand(x, hookTop, x + thickness, r->topY - s / 4);
    fillBand(x, hookTop, x + (length > 0 ? length : 4 * s), hookTop + thickness);
}

void CScoreDrawContext::RenderJump(int x, int position, int kind)
{
    // Indexed by kind. The empty entries belong to kinds drawn as signs or not at all, so a new
    // worded kind needs both an entry here and a case below.
    static const char* const kWords[] = {
        nullptr,        "d.c. al coda", "d.s. al coda", "d.c. al fine", "d.c. al segno", "Fine", nullptr,
        "d.s. al fine", nullptr,        nullptr,        nullptr,        "D.C.",          "D.S."};
    const int s = GetStaffSpace();
    Attach(m_passDc, s);
    const int X = ToDeviceX(x), y = PositionToY(position);
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
        DrawTextRight(X + s, y, kCoda, kWords[kind]);
        break;
    case 6:
        DrawSegno(X, y);
        break;
    case 8:
        DrawCoda(X, y);
        break;
    case 9:
        DrawToCoda(X, y);
        break;
    case 11:
    case 12:
        DrawTextCentre(X, y, kCoda, kWords[kind]);
        break;
    default:
        break; // kind 10 and unknown kinds draw nothing
    }
}

// Turns a device y into a packed position: the nearest step in the high part, the rest in 256ths
// of a step. With y0 = 100, d = 5 and y = 98 the rest is 2 * 256 / 5 = 102.
int CScoreDrawContext::GetPositionAtY(int y, bool allowNeighbour, int preferred) const
{
    const int step = GetStaffStepAtY(y, allowNeighbour, preferred >> 8);
    const int y0 = StepToY(step);
    const int d = StepToY(step - 1) - y0;
    // At very small zooms neighbouring steps share a pixel row; the bare step is returned rather
    // than dividing by zero.
    if (d <= 0)
        return step << 8;
    return (step << 8) + ((y0 - y) * 256) / d;
}
