// The symbol and word painters of the score font set.

#include "platform/gdi/DC.h"
#include "render/MusicGlyphMap.h"
#include "render/ScoreFontSet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// These flags decide which point of a glyph or string lands on (x, y). Text alignment is state of
// the DC and outlives a call, so a painter sets its own before drawing; drawWord is the exception
// and uses what it finds.
constexpr UINT kBaseLeft = TA_BASELINE | TA_LEFT;
constexpr UINT kBaseRight = TA_BASELINE | TA_RIGHT;
constexpr UINT kBaseCentre = TA_BASELINE | TA_CENTER;
constexpr UINT kTopCentre = TA_TOP | TA_CENTER;
constexpr UINT kBottomLeft = TA_BOTTOM | TA_LEFT;
constexpr UINT kBottomCentre = TA_BOTTOM | TA_CENTER;

// A FIXED is written as {fraction, value}, so {0, 1} is 1.0. GetGlyphOutline takes a transform
// even when only metrics are asked for, and this one leaves the glyph unscaled.
constexpr MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// Glyph index of an accidental byte, -1 for bytes that are none.
int accidentalGlyph(int accidental, bool small)
{
    // The whole byte must match a row: 0x84 gives glyph 32, or 100 when small, while 0x81 matches
    // none and gives -1.
    static const struct
    {
        int accidental, normal, small;
    } kGlyphs[] = {{0x80, 31, 95},  {0x84, 32, 100}, {0xC0, 33, 96},  {0xC4, 34, 101}, {0x20, 35, 97},
                   {0x24, 36, 102}, {0x30, 37, 98},  {0x34, 38, 103}, {0x08, 39, 99},  {0x0C, 40, 104}};
    for (const auto& g : kGlyphs) {
        if (g.accidental == accidental)
            return small ? g.small : g.normal;
    }
    // The accidental painters test for this before they select a font, so an unknown byte leaves
    // the DC untouched.
    return -1;
}

// Measures a character code, not a glyph index, in the font currently selected into dc, so
// SelectFont has to come first. dc must not be null.
bool metricsOf(CDC* dc, BYTE code, GLYPHMETRICS& gm)
{
    // Clearing first gives callers that read a metric after a failed call zeros instead of stack
    // garbage.
    gm = GLYPHMETRICS{};
    return dc->GetGlyphOutline(code, GGO_METRICS, &gm, 0, nullptr, &kIdentity) != GDI_ERROR;
}

} // namespace

// Kinds start at 3, so 3 is "ppp", 7 is "mf" and 15 is "fp". The order is not one of loudness:
// "pppp" and "ffff" are 13 and 14. The empty string for other kinds makes drawWord draw nothing.
const char* CScoreFontSet::DynamicWord(int kind)
{
    static const char* const words[] = {"ppp", "pp", "p",   "mp",   "mf",   "f", "ff",
                                        "fff", "sf", "sfz", "pppp", "ffff", "fp"};
    return kind >= 3 && kind <= 15 ? words[kind - 3] : "";
}

// Kinds start at 1, so 5 is "Allegro" and 9 is "a tempo"; other kinds give the empty string.
const char* CScoreFontSet::TempoWord(int kind)
{
    static const char* const words[] = {"Lento",      "Largo",  "Adagio",      "Andante", "Allegro",
                                        "Allegretto", "Presto", "Prestissimo", "a tempo"};
    return kind >= 1 && kind <= 9 ? words[kind - 1] : "";
}

// This numbering is separate from TempoWord's: 9 is "rit." here but "a tempo" there, so a kind
// must go to the painter it was meant for.
const char* CScoreFontSet::TempoChangeWord(int kind)
{
    switch (kind) {
    case 3:
        return "accel.";
    case 4:
        return "decel.";
    case 9:
        return "rit.";
    default:
        return "";
    }
}

// Turns a glyph index into the font's character code and draws it. It neither checks m_dc nor
// selects a font; the caller must have done both. An index outside the map draws nothing.
void CScoreFontSet::drawGlyph(int x, int y, int index, UINT align)
{
    if (index < 0 || index >= static_cast<int>(vl::kMusicGlyphMap.size()))
        return;
    const char code = static_cast<char>(vl::kMusicGlyphMap[index]);
    m_dc->SetTextAlign(align);
    m_dc->TextOut(x, y, &code, 1);
}

void CScoreFontSet::DrawNoteHead(int x, int y, int shape, bool stemUp, bool hollow, int stemWidth)
{
    if (!m_dc)
        return;
    const int s = m_staffSpace;
    SelectFont(kMusic);
    // Shapes 1 to 5 use glyphs 139 to 143 and ignore hollow; any other shape falls back to the
    // ordinary hollow or filled head.
    const int glyph = shape >= 1 && shape <= 5 ? 138 + shape : (hollow ? 12 : 13);
    // With the stem up the head is right-aligned at x + stemWidth, so it ends at the stem's far
    // edge; otherwise it starts at x. The baseline drops by half a space rounded up plus one: 6
    // for a staff space of 9 or 10.
    drawGlyph(stemUp ? x + stemWidth : x, y + (s + 1) / 2 + 1, glyph, stemUp ? kBaseRight : kBaseLeft);
}

void CScoreFontSet::DrawLongNoteHead(int x, int y, int duration, bool right)
{
    if (!m_dc || duration < 1 || duration > 2)
        return;
    const int s = m_staffSpace;
    SelectFont(kMusic);
    // Duration 1 sits about a quarter space lower than duration 2. With s = 10 the offsets are 5 +
    // 3 + 1 = 9 and 5 + 0 + 1 = 6.
    const int dy = (s + 1) / 2 + (duration == 1 ? (s + 2) / 4 : 0) + 1;
    drawGlyph(right ? x + s / 4 : x - s / 4, y + dy, 9 + duration, right ? kBaseRight : kBaseLeft);
}

void CScoreFontSet::DrawSmallNoteHead(int x, int y, bool stemUp, int stemWidth)
{
    if (!m_dc)
        return;
    SelectFont(kMusic);
    // Same horizontal rule as DrawNoteHead, but the smaller head needs only a quarter space of
    // drop.
    drawGlyph(stemUp ? x + stemWidth : x, y + m_staffSpace / 4, 88, stemUp ? kBaseRight : kBaseLeft);
}

void CScoreFontSet::DrawFlags(int x, int y, int count, bool down)
{
    if (!m_dc || count < 1 || count > 5)
        return;
    SelectFont(kMusic);
    // Counts 1 to 5 map to glyphs 14 to 18, or 19 to 23 when down. The down set is anchored by the
    // bottom of its text cell instead of the baseline, at the same y.
    drawGlyph(x, y + 3 * m_staffSpace, down ? 18 + count : 13 + count, down ? kBottomLeft : kBaseLeft);
}

void CScoreFontSet::DrawAltFlags(int x, int y, int count, bool down)
{
    if (!m_dc || count < 1)
        return;
    SelectFont(kMusic);
    // The glyphs come in pairs with the down form directly after the other: 89/90, 124/125 and
    // 126/127. Counts of three and more share the last pair.
    const int glyph = count == 1 ? 89 : count == 2 ? 124 : 126;
    drawGlyph(x, y, down ? glyph + 1 : glyph, kBaseLeft);
}

// Marks 1 to 4 use glyphs 74 to 77. Below, all of them hang from one level; above, a higher n
// starts closer to y. With s = 10, n = 1 has its top at y - 30 and n = 4 at y - 15.
void CScoreFontSet::DrawStemMark(int x, int y, int n, bool below)
{
    if (!m_dc || n < 1 || n > 4)
        return;
    const int s = m_staffSpace;
    SelectFont(kMusic);
    if (below)
        drawGlyph(x, y + s / 2 + 2 * s, 73 + n, kBottomCentre);
    else
        drawGlyph(x, y - (5 - n) * (s / 2) - s, 73 + n, kTopCentre);
}

void CScoreFontSet::DrawClef(int kind, bool small, int x, int y)
{
    if (!m_dc)
        return;
    const int s = m_staffSpace;
    // This kind is built from three letters in a text font, so small has no effect on it. With s =
    // 10 the baselines are y, y + 15 and y + 30.
    if (kind == 11) {
        SelectFont(kTimesBoldItalic);
        m_dc->SetTextAlign(kBaseCentre);
        m_dc->TextOut(x + s, y, "T", 1);
        m_dc->TextOut(x + s, y + 2 * s - s / 2, "A", 1);
        m_dc->TextOut(x + s, y + 3 * s, "B", 1);
        return;
    }
    SelectFont(kMusic);
    switch (kind) {
    case 1:
        drawGlyph(x, y, small ? 27 : 24, kBaseLeft);
        break;
    case 2:
        drawGlyph(x, y, small ? 28 : 25, kBaseLeft);
        break;
    case 4:
        drawGlyph(x, y, small ? 29 : 26, kBaseLeft);
        break;
    // The small percussion clef would be glyph 122, which is an articulation; the clef keeps its size.
    case 10:
        drawGlyph(x + s, y, 119, kBaseLeft);
        break;
    default:
        break;
    }
}

void CScoreFontSet::DrawDot(int x, int y)
{
    if (!m_dc)
        return;
    SelectFont(kMusic);
    // Articulation kind 0 uses this same glyph, but without the drop of a third of a space.
    drawGlyph(x, y + m_staffSpace / 3, 52, kBaseCentre);
}

// With right set, the sign ends at x, otherwise it is centred there.
void CScoreFontSet::DrawAccidental(int x, int y, int accidental, bool right)
{
    const int glyph = accidentalGlyph(accidental, false);
    if (!m_dc || glyph < 0)
        return;
    SelectFont(kMusic);
    drawGlyph(x, y, glyph, right ? kBaseRight : kBaseCentre);
}

// Takes its glyph from the small column of the same table, so 0x80 draws glyph 95 instead of 31;
// the font slot is unchanged.
void CScoreFontSet::DrawSmallAccidental(int x, int y, int accidental, bool right)
{
    const int glyph = accidentalGlyph(accidental, true);
    if (!m_dc || glyph < 0)
        return;
    SelectFont(kMusic);
    drawGlyph(x, y, glyph, right ? kBaseRight : kBaseCentre);
}

// Durations 1 to 9 map to glyphs 43 to 51. The switch moves each baseline relative to y: with s =
// 10, duration 2 goes up 10, 4 and 6 to 8 go down 15, 5 goes down 10, 9 goes down 20, and 1 and 3
// stay.
void CScoreFontSet::DrawRest(int x, int y, int duration)
{
    if (!m_dc || duration < 1 || duration > 9)
        return;
    const int s = m_staffSpace;
    int dy = 0;
    switch (duration) {
    case 2:
        dy = -s;
        break;
    case 4:
    case 6:
    case 7:
    case 8:
        dy = s / 2 + s;
        break;
    case 5:
        dy = s;
        break;
    case 9:
        dy = 2 * s;
        break;
    default:
        break;
    }
    SelectFont(kMusic);
    drawGlyph(x, y + dy, 42 + duration, kBaseLeft);
}

// Draws on y with no offset of its own, so the caller chooses the baseline. The alternate flag
// matters only for kinds 3 and 9.
void CScoreFontSet::DrawArticulation(int x, int y, int kind, bool alternate)
{
    if (!m_dc)
        return;
    int glyph = 0;
    switch (kind) {
    case 0:
        glyph = 52;
        break;
    case 1:
        glyph = 53;
        break;
    case 2:
        glyph = 56;
        break;
    case 3:
        glyph = alternate ? 54 : 55;
        break;
    case 4:
        glyph = 58;
        break;
    case 5:
        glyph = 57;
        break;
    case 6:
        glyph = 121;
        break;
    case 7:
        glyph = 122;
        break;
    case 8:
        glyph = 120;
        break;
    case 9:
        glyph = alternate ? 68 : 69;
        break;
    default:
        break;
    }
    SelectFont(kMusic);
    drawGlyph(x, y, glyph, kBaseCentre);
}

void CScoreFontSet::DrawTimeSignature(int x, int y, int numerator, int denominator)
{
    if (!m_dc)
        return;
    const int s = m_staffSpace;
    SelectFont(kMusic);
    // A zero denominator asks for a single sign instead of two numbers, and the numerator then
    // only picks which one.
    if (denominator == 0) {
        drawGlyph(x, y + s, numerator == 2 ? 42 : 41, kBaseCentre);
        return;
    }
    char text[16];
    // The digits go out as plain text, not through the glyph map, so the music font is used at the
    // ordinary digit codes. The two baselines lie two spaces apart.
    m_dc->SetTextAlign(kBaseCentre);
    int n = std::snprintf(text, sizeof text, "%d", numerator);
    m_dc->TextOut(x, y, text, n);
    n = std::snprintf(text, sizeof text, "%d", denominator);
    m_dc->TextOut(x, y + 2 * s, text, n);
}

void CScoreFontSet::DrawBreathMark(int x, int y)
{
    if (!m_dc)
        return;
    SelectFont(kMusic);
    drawGlyph(x, y, 123, kBaseLeft);
}

void CScoreFontSet::DrawPedalMark(int x, int y, int kind)
{
    if (!m_dc || kind < 0 || kind > 1)
        return;
    SelectFont(kMusic);
    // Kind 0 is glyph 116 and kind 1 is glyph 115.
    drawGlyph(x, y + m_staffSpace, 116 - kind, kBaseLeft);
}

void CScoreFontSet::DrawRehearsalGlyph(int x, int y, int n, bool secondStyle)
{
    if (!m_dc || n < 0 || n > 9)
        return;
    SelectFont(kMusic);
    // The first style covers glyphs 105 to 114 and the second 129 to 138; the range check on n
    // keeps them out of neighbouring glyphs such as 128, the arpeggio element.
    drawGlyph(x, y + m_staffSpace, 105 + n + (secondStyle ? 24 : 0), kBaseLeft);
}

void CScoreFontSet::DrawTrillAccidental(int x, int y, int accidental)
{
    if (!m_dc)
        return;
    // Unlike accidentalGlyph this rejects nothing: a value other than these three, 0 included,
    // draws glyph 70. A caller that wants no sign must not call.
    const int glyph = accidental == 0x08 ? 73 : accidental == 0x20 ? 72 : accidental == 0x80 ? 71 : 70;
    SelectFont(kMusic);
    drawGlyph(x, y + m_staffSpace / 2, glyph, kBaseLeft);
}

void CScoreFontSet::DrawTrillWave(int x, int y, int width)
{
    if (!m_dc || width <= 0)
        return;
    SelectFont(kMusic);
    const char element = static_cast<char>(vl::kMusicGlyphMap[94]);
    // The advance width depends on the selected font, so it is measured after SelectFont. The
    // check below also keeps the division from dividing by zero.
    const int w = m_dc->GetTextExtent(&element, 1).cx;
    if (w <= 0)
        return;
    // A wave wider than any page is a damaged length; it is cut rather than drawn for ever.
    const int n = std::min((width + w / 2) / w, 4096);
    // The count is rounded to the nearest whole element: width 100 with w = 30 gives 115 / 30 = 3,
    // while a width under half an element gives 0 and draws nothing.
    if (n <= 0)
        return;
    const std::string row(static_cast<size_t>(n), element);
    m_dc->SetTextAlign(kBaseLeft);
    m_dc->TextOut(x, y, row.data(), n);
}

void CScoreFontSet::DrawCoda(int x, int y)
{
    if (!m_dc)
        return;
    // This slot's base height is 576 against 480 for kMusic, and its size follows the coda setting
    // when a settings source is attached.
    SelectFont(kMusicCoda);
    drawGlyph(x, y, 117, kBaseCentre);
}

void CScoreFontSet::DrawSegno(int x, int y)
{
    if (!m_dc)
        return;
    SelectFont(kMusicCoda);
    drawGlyph(x, y, 67, kBaseCentre);
}

void CScoreFontSet::DrawMeasureRepeatSign(int x, int y)
{
    if (!m_dc)
        return;
    SelectFont(kMusic);
    drawGlyph(x, y, 118, kBaseCentre);
}

void CScoreFontSet::DrawMultiRestSign(int x, int y)
{
    if (!m_dc)
        return;
    const int s = m_staffSpace;
    SelectFont(kMusic);
    // The two halves are divided separately, so rounding counts: s = 10 gives 2 + 5 = 7.
    drawGlyph(x, y + s / 4 + s / 2, 91, kBaseCentre);
}

void CScoreFontSet::DrawBracketEnd(bool upper, int x, int y)
{
    if (!m_dc)
        return;
    SelectFont(kMusic);
    drawGlyph(x, y, upper ? 92 : 93, kBaseLeft);
}

// Stacks copies of one glyph from bottom upwards, one black-box height apart, so that they join
// into a column.
void CScoreFontSet::DrawArpeggio(int x, int top, int bottom, bool arrow)
{
    if (!m_dc)
        return;
    SelectFont(kMusic);
    GLYPHMETRICS gm;
    // An empty box has to be refused here, since its height is the divisor below.
    if (!metricsOf(m_dc, vl::kMusicGlyphMap[128], gm) || gm.gmBlackBoxY == 0)
        return;
    // The box sizes are unsigned; as ints they keep the subtraction and remainder below signed.
    const int w = static_cast<int>(gm.gmBlackBoxX), h = static_cast<int>(gm.gmBlackBoxY);
    const int r = (bottom - top) % h;
    // The stack overshoots the range, and c shares the excess between both ends. For top 0, bottom
    // 100 and h = 30, r is 10 and c is 10: the loop runs at 100, 70, 40 and 10, drawing on
    // baselines 110, 80, 50 and 20.
    const int c = (h - r) / 2;
    // Bounded so that a damaged range cannot stall the painting.
    int count = 0;
    for (int y = bottom; y >= top - c && count < 4096; y -= h, ++count)
        drawGlyph(x, y + c, 128, kBaseRight);
    if (arrow) {
        // A downward triangle as wide as the glyph. Its base overlaps the column by h / 16 so no
        // gap shows, and its tip reaches h / 2 below. It is painted with the pen and brush already
        // in the DC.
        const POINT head[3] = {
            {x, bottom + c - h / 16}, {x - w, bottom + c - h / 16}, {x - w / 2, bottom + c + h / 2}};
        m_dc->Polygon(head, 3);
    }
}

// Lays out note, flag, dots and " = tempo" from left to right, with cx carrying the end of what
// has been drawn. Positions come from measured black boxes, and each measurement needs its own
// font selected.
void CScoreFontSet::DrawMetronomeMark(int x, int y, int beat, int dots, int tempo)
{
    if (!m_dc)
        return;
    static constexpr BYTE kNotes[] = {vl::kMetronomeWholeNote,   vl::kMetronomeHalfNote,
                                      vl::kMetronomeQuarterNote, vl::kMetronomeQuarterNote,
                                      vl::kMetronomeQuarterNote, vl::kMetronomeQuarterNote,
                                      vl::kMetronomeQuarterNote, vl::kMetronomeQuarterNote};
    static constexpr BYTE kFlags[] = {
        vl::kMetronomeNoFlag, vl::kMetronomeNoFlag, vl::kMetronomeNoFlag, 0x46, 0x47, 0x48, 0x49, 0x4A};
    // Beats 2 and 3 are the whole and half note, 4 is the plain quarter, and 5 to 9 add a flag to
    // the quarter: beat 6 takes flag 0x47. Other beats draw a plain quarter.
    const bool known = beat >= 2 && beat <= 9;
    const BYTE note = known ? kNotes[beat - 2] : vl::kMetronomeQuarterNote;
    const BYTE flag = known ? kFlags[beat - 2] : vl::kMetronomeNoFlag;

    SelectFont(kMusic);
    m_dc->SetTextAlign(kBaseLeft);
    GLYPHMETRICS noteGm;
    const bool noteKnown = metricsOf(m_dc, note, noteGm);
    const int noteHeight = static_cast<int>(noteGm.gmBlackBoxY);
    // The note's black box starts at x and ends on y.
    char ch = static_cast<char>(note);
    // The glyph origin's y is the height of the box top above the baseline. With a top of 20 and a
    // box height of 25, the baseline goes to y - 5 and the box ends on y.
    if (noteKnown)
        m_dc->TextOut(x - noteGm.gmptGlyphOrigin.x, y + noteGm.gmptGlyphOrigin.y - noteHeight, &ch, 1);
    else
        m_dc->TextOut(x, y, &ch, 1);
    int cx = x + noteGm.gmCellIncX;

    if (flag != vl::kMetronomeNoFlag) {
        GLYPHMETRICS gm;
        ch = static_cast<char>(flag);
        if (metricsOf(m_dc, flag, gm)) {
            // Using the note's height here, not the flag's, lines up the top of the flag with the
            // top of the note.
            m_dc->TextOut(cx - gm.gmptGlyphOrigin.x, y + gm.gmptGlyphOrigin.y - noteHeight, &ch, 1);
            cx += gm.gmCellIncX;
        } else {
            m_dc->TextOut(cx, y, &ch, 1);
        }
    }

    if (dots > 0) {
        GLYPHMETRICS gm;
        ch = static_cast<char>(vl::kMetronomeDot);
        const bool dotKnown = metricsOf(m_dc, vl::kMetronomeDot, gm);
        const int c = gm.gmCellIncX;
        // Starts one and a half steps back from the first dot's place, less the half cell of gap,
        // because the loop advances before it draws. With c = 4 the boxes start at cx + 2, cx + 8
        // and so on.
        int dx = dotKnown ? cx - gm.gmptGlyphOrigin.x - c : cx;
        const int dy = dotKnown ? y + gm.gmptGlyphOrigin.y - static_cast<int>(gm.gmBlackBoxY) : y;
        for (int i = 0; i < std::min(dots, 8); ++i) {
            dx += 3 * c / 2;
            m_dc->TextOut(dx, dy, &ch, 1);
        }
        cx = dx + c;
    }

    SelectFont(kMetronome);
    // Leaves a gap of half the note's width. noteGm still holds the music font's measurement
    // although the text font is now selected.
    cx += static_cast<int>(noteGm.gmBlackBoxX) / 2;
    char text[32];
    const int n = std::snprintf(text, sizeof text, " = %d  ", tempo);
    GLYPHMETRICS zero;
    // The digit zero serves as the yardstick: its box bottom is put on y, level with the note, and
    // the whole string shares that baseline.
    if (metricsOf(m_dc, '0', zero))
        m_dc->TextOut(cx - zero.gmptGlyphOrigin.x,
                      y + zero.gmptGlyphOrigin.y - static_cast<int>(zero.gmBlackBoxY), text, n);
    else
        m_dc->TextOut(cx, y, text, n);
}

// One call draws either the number (halo 0) or only the mask around it, so a number with a halo
// takes two calls, mask first. No text colour is set here; the caller must choose it for each.
void CScoreFontSet::DrawFretNumber(int x, int y, int fret, int halo, bool parenthesized)
{
    if (!m_dc)
        return;
    const int slot = halo != 0 ? kFretHalo : kFret;
    SelectFont(slot);
    m_dc->SetTextAlign(kTopCentre);
    // Centres the text cell on y. m_heights is filled by SelectFont, so it must be read
    // afterwards, and it can be indexed by slot because neither fret slot has a fallback to
    // another one.
    const int top = y - m_heights[slot] / 2;
    if (halo == 0) {
        char text[16];
        const int n = std::snprintf(text, sizeof text, parenthesized ? "(%i)" : "%i", fret);
        m_dc->TextOut(x, top, text, n);
        return;
    }
    // Zeros stand in for the real digits, so the mask depends only on whether fret is above 9.
    const char* mask = parenthesized ? (fret > 9 ? "(00)" : "(0)") : (fret > 9 ? "00" : "0");
    const int len = static_cast<int>(std::strlen(mask));
    // The mask is repeated sideways only: halo 4 draws it at +2, -2, +4 and -4.
    for (int dx : {halo / 2, -(halo / 2), halo, -halo})
        m_dc->TextOut(x + dx, top, mask, len);
}

// Draws half a space below y in whatever alignment the DC has. Since the symbol painters change
// that alignment, a caller must set it again before a word. Null or empty text returns before the
// font is touched.
void CScoreFontSet::drawWord(int x, int y, int slot, const char* text)
{
    if (!m_dc || !text || !*text)
        return;
    SelectFont(slot);
    m_dc->TextOut(x, y + m_staffSpace / 2, text, static_cast<int>(std::strlen(text)));
}

void CScoreFontSet::DrawDynamic(int x, int y, int kind)
{
    drawWord(x, y, kDynamics, DynamicWord(kind));
}

void CScoreFontSet::DrawDynamicText(int x, int y, LPCTSTR text)
{
    drawWord(x, y, kDynamics, text);
}

void CScoreFontSet::DrawHairpinWord(int x, int y, bool crescendo)
{
    // Uses the dynamics slot, so these words follow the same document settings as "mf" or "ff".
    drawWord(x, y, kDynamics, crescendo ? "crescendo" : "decrescendo");
}

void CScoreFontSet::DrawTempoChangeWord(int x, int y, int kind)
{
    drawWord(x, y, kTempo, TempoChangeWord(kind));
}

void CScoreFontSet::DrawOttavaWord(int x, int y, bool above)
{
    // Without a settings source this slot borrows kTimesBoldItalic, so the word then appears at
    // that slot's smaller height.
    drawWord(x, y, kOctava, above ? "8va" : "8vb");
}

void CScoreFontSet::DrawTempoWord(int x, int y, int kind)
{
    drawWord(x, y, kTempo, TempoWord(kind));
}

void CScoreFontSet::DrawTempoText(int x, int y, LPCTSTR text)
{
    drawWord(x, y, kTempo, text);
}

void CScoreFontSet::DrawExpressionText(int x, int y, LPCTSTR text)
{
    drawWord(x, y, kExpression, text);
}

// The words end at x and the sign starts there, so x is the joint between two fonts.
void CScoreFontSet::DrawToCoda(int x, int y)
{
    if (!m_dc)
        return;
    drawAligned(x, y, kCoda, kBaseRight, "To Coda");
    // The leading space, in the music font, makes the gap between words and sign, so it scales
    // with the sign.
    const char sign[2] = {' ', static_cast<char>(vl::kMusicGlyphMap[117])};
    SelectFont(kMusicCoda);
    m_dc->SetTextAlign(kBaseLeft);
    m_dc->TextOut(x, y, sign, 2);
}

// Draws exactly at (x, y), without drawWord's half-space drop, and leaves its alignment on the DC.
// SelectFont ignores a slot out of range, so the text would then appear in the font selected
// before.
void CScoreFontSet::drawAligned(int x, int y, int slot, UINT align, LPCTSTR text)
{
    if (!m_dc || !text)
        return;
    SelectFont(slot);
    m_dc->SetTextAlign(align);
    m_dc->TextOut(x, y, text, static_cast<int>(std::strlen(text)));
}

// Here y is the top of the text cell; for the three painters below it is the baseline.
void CScoreFontSet::DrawTextTopCentre(int x, int y, int slot, LPCTSTR text)
{
    drawAligned(x, y, slot, kTopCentre, text);
}

void CScoreFontSet::DrawTextCentre(int x, int y, int slot, LPCTSTR text)
{
    drawAligned(x, y, slot, kBaseCentre, text);
}

void CScoreFontSet::DrawTextLeft(int x, int y, int slot, LPCTSTR text)
{
    drawAligned(x, y, slot, kBaseLeft, text);
}

void CScoreFontSet::DrawTextRight(int x, int y, int slot, LPCTSTR text)
{
    drawAligned(x, y, slot, kBaseRight, text);
}
