/*
 * Paints a guitar chord diagram, its name or both into a device context. DrawCentred and
 * DrawFromLeft convert their anchor point into the one DrawDiagram expects; DrawDiagram stores the
 * origin, colours and context in members, and the private painters read them from there, so these
 * cannot be called on their own. The measures are derived from size and scale by ComputeLengths,
 * which keeps placing and painting in agreement. The grid is painted first, then the marks over
 * it, then the texts.
 */
#include "render/GuitarChordChunkDrawer.h"

#include "platform/gdi/DC.h"
#include "platform/music_font/MusicFont.h"
#include "render/DcStateGuard.h"
#include "score/records/GuitarChunkData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// 72 points to the inch divided by 2.54 centimetres.
constexpr double kPointsPerCentimetre = 28.346456692913385;
constexpr COLORREF kWhite = RGB(255, 255, 255);

int ceilInt(double v)
{
    return static_cast<int>(std::ceil(v));
}

} // namespace

CGuitarChordChunkDrawer::CGuitarChordChunkDrawer(const CGuitarChunkData* chord, const CString& name,
                                                 const LOGFONT& nameFont, COLORREF ownColour)
    : m_chord(chord), m_name(name), m_nameFont(nameFont), m_ownColour(ownColour)
{
}

CGuitarChordChunkDrawer::~CGuitarChordChunkDrawer() = default;

// Cuts a name into text runs and single accidentals, so that drawName can switch fonts between
// them. "Bb7b5" becomes B, flat, 7, flat, 5.
std::vector<CGuitarChordChunkDrawer::NameRun> CGuitarChordChunkDrawer::SplitName(const std::string& name)
{
    std::vector<NameRun> runs;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool afterLetter = i > 0 && name[i - 1] >= 'A' && name[i - 1] <= 'G';
        const bool beforeDigit = i + 1 < name.size() && std::isdigit(static_cast<unsigned char>(name[i + 1]));
        // A # is a sharp anywhere. A b is a flat only after a capital A to G or before a digit;
        // elsewhere, as in "sub", it stays a letter.
        const BYTE accidental = c == '#'                                   ? kSharpCode
                                : c == 'b' && (afterLetter || beforeDigit) ? kFlatCode
                                                                           : 0;
        if (accidental)
            runs.push_back({std::string(), accidental});
        else if (runs.empty() || runs.back().accidental)
            runs.push_back({std::string(1, c), 0});
        else
            runs.back().text += c;
    }
    return runs;
}

// The scale is a percentage. In percent units 10 at scale 150 gives 15; in centimetres 2 at scale
// 50 gives about 28.3 points. Any other unit gives 0.
double CGuitarChordChunkDrawer::convert(double value, double scale) const
{
    switch (m_unit) {
    case kUnitPercent:
        return value * scale / 100.0;
    case kUnitCentimetre:
        return value * kPointsPerCentimetre * scale / 100.0;
    default:
        return 0;
    }
}

int CGuitarChordChunkDrawer::DrawnStrings() const
{
    const int n = m_chord ? m_chord->GetStringCount() : 0;
    return n == 0 ? kDefaultStrings : n;
}

// Counts the horizontal lines with the nut among them, so a value of 5 makes four rows.
int CGuitarChordChunkDrawer::DrawnFrets() const
{
    const int n = m_chord ? m_chord->GetFretCount() : 0;
    return n == 0 ? kDefaultFrets : n;
}

CGuitarChordChunkDrawer::Lengths CGuitarChordChunkDrawer::ComputeLengths(int size, double scale) const
{
    auto convert = [&](double value) { return this->convert(value, scale); };
    Lengths l;
    // The product is cut to a whole number before it is converted: a size of 32 gives 5, not 5.76.
    l.stringSpacing = static_cast<int>(convert(size * 18 / 100));
    l.fretSpacing = static_cast<int>(convert(size * 20 / 100));
    // Rounded up, so that a small but positive size still leaves at least one unit of nut, line
    // and mark. Size 50 in percent units at scale 100 gives a nut of 2 and a mark radius of 3.
    l.nut = ceilInt(convert(size * 0.03));
    l.lineWidth = ceilInt(convert(size * 0.005));
    if (l.lineWidth < 2) {
        // A hairline grid; the crosses then reach one unit further to look as long as thick ones.
        l.crossExtra = 1;
        l.lineWidth = 1;
    }
    l.markRadius = ceilInt(convert(size * 0.05));
    l.markHeight = ceilInt(convert(size * 0.12));
    l.markShift = ceilInt(convert(size * 0.01));
    return l;
}

// Here y is the middle of the grid, while DrawDiagram wants its bottom line. For a height of 45 it
// passes y + 23, and the top line ends up at y - 22.
void CGuitarChordChunkDrawer::DrawCentred(CDC* dc, int x, int y, int size, double scale, int* stringXs,
                                          int* fretYs, COLORREF line, COLORREF dot, signed char state,
                                          int mode)
{
    const Lengths l = ComputeLengths(size, scale);
    const int height = (DrawnFrets() - 1) * l.fretSpacing;
    DrawDiagram(dc, x, y + height - height / 2, size, scale, stringXs, fretYs, line, dot, state, mode);
}

void CGuitarChordChunkDrawer::DrawFromLeft(CDC* dc, int x, int y, int size, double scale, int* stringXs,
                                           int* fretYs, COLORREF line, COLORREF dot, signed char state,
                                           int mode)
{
    const Lengths l = ComputeLengths(size, scale);
    const int height = (DrawnFrets() - 1) * l.fretSpacing;
    // Must be the same expression as in DrawDiagram, which subtracts it again, so that the first
    // string lands exactly on x.
    const int halfWidth = static_cast<int>((DrawnStrings() - 1) * 0.5 * l.stringSpacing);
    DrawDiagram(dc, x + halfWidth, y + height - height / 2, size, scale, stringXs, fretYs, line, dot, state,
                mode);
}

// Takes the horizontal centre and the bottom line of the grid. Without a context or a chord
// nothing is drawn, and the caller's position arrays are not filled.
void CGuitarChordChunkDrawer::DrawDiagram(CDC* dc, int x, int y, int size, double scale, int* stringXs,
                                          int* fretYs, COLORREF line, COLORREF dot, signed char state,
                                          int mode)
{
    if (!dc || !m_chord)
        return;
    m_dc = dc;
    m_scale = scale;
    m_size = size;
    m_lineColour = line;
    m_dotColour = dot;
    // A negative state forces black, bit 8 selects the chord's own colour, and otherwise the texts
    // share the line colour.
    m_textColour = state < 0 ? RGB(0, 0, 0) : (state & 8) ? m_ownColour : line;

    const int strings = DrawnStrings(), frets = DrawnFrets();
    const Lengths l = ComputeLengths(size, scale);
    m_x0 = x - static_cast<int>((strings - 1) * 0.5 * l.stringSpacing);
    m_y0 = y - (frets - 1) * l.fretSpacing;

    if (mode != kNameAndDiagram && mode != kDiagramOnly && mode != kNameOnly)
        return;
    // With another unit all lengths would be 0, so there is nothing to draw.
    if (m_unit != kUnitPercent && m_unit != kUnitCentimetre)
        return;

    // Lives to the end of the function and so covers both ways of drawing; the painters may change
    // text colour, alignment and background mode without resetting them.
    CDcStateGuard keep(dc);
    if (mode == kNameOnly) {
        drawName(strings, l, 1);
        m_dc = nullptr;
        return;
    }
    drawGrid(strings, frets, l, stringXs, fretYs);
    drawMarks(strings, frets, l);
    drawPositionLabel(strings, l);
    if (mode == kNameAndDiagram)
        drawName(strings, l, 0);
    m_dc = nullptr;
}

// Draws the nut, the fret lines and the strings, and reports their positions. The arrays may be
// null; if given, they need room for every string and every fret line, with the nut at index 0.
void CGuitarChordChunkDrawer::drawGrid(int strings, int frets, const Lengths& l, int* stringXs, int* fretYs)
{
    CPen pen(PS_SOLID, 1, m_lineColour);
    CBrush brush(m_lineColour);
    CPen* oldPen = m_dc->SelectObject(&pen);
    CBrush* oldBrush = m_dc->SelectObject(&brush);
    const int S = l.stringSpacing, F = l.fretSpacing, W = l.lineWidth;
    const int right = m_x0 + W + (strings - 1) * S;
    const int bottom = m_y0 + (frets - 1) * F;

    if (l.nut < 2) {
        m_dc->MoveTo(m_x0, m_y0);
        m_dc->LineTo(right, m_y0);
    } else {
        // A thick nut grows upwards from m_y0, so the first row keeps its full height.
        m_dc->Rectangle(m_x0, m_y0 - l.nut, right, m_y0);
    }
    if (fretYs)
        fretYs[0] = m_y0;
    for (int f = 1; f < frets; ++f) {
        const int fy = m_y0 + f * F;
        if (fretYs)
            fretYs[f] = fy;
        if (W > 1) {
            m_dc->Rectangle(m_x0, fy, right, fy + W);
        } else {
            m_dc->MoveTo(m_x0, fy);
            m_dc->LineTo(right, fy);
        }
    }
    for (int s = 0; s < strings; ++s) {
        const int sx = m_x0 + s * S;
        if (stringXs)
            stringXs[s] = sx;
        if (W > 1) {
            m_dc->Rectangle(sx, m_y0, sx + W, bottom);
        } else {
            m_dc->MoveTo(sx, m_y0);
            m_dc->LineTo(sx, bottom);
        }
    }
    // The old objects must go back in before the local pen and brush are destroyed, since a
    // selected object cannot be deleted.
    m_dc->SelectObject(oldBrush);
    m_dc->SelectObject(oldPen);
}

void CGuitarChordChunkDrawer::drawMarks(int strings, int frets, const Lengths& l)
{
    const int S = l.stringSpacing, F = l.fretSpacing, W = l.lineWidth, R = l.markRadius;
    const int markY = m_y0 - l.markHeight;
    CPen markPen(PS_SOLID, W, m_dotColour);
    CPen dotPen(PS_SOLID, 1, m_dotColour);
    CBrush white(kWhite);
    CBrush dotBrush(m_dotColour);
    // The DC's own objects go back before these are destroyed.
    CPen* oldPen = m_dc->GetCurrentPen();
    CBrush* oldBrush = m_dc->GetCurrentBrush();
    for (int s = 0; s < strings; ++s) {
        // Each entry packs the fret, the mark and an optional barre into one number, which the
        // masks and shifts below take apart.
        const int entry = m_chord->strings[static_cast<size_t>(s)];
        // Half the line width moves the mark from the string's left edge to its middle.
        const int xs = m_x0 + W / 2 + s * S;
        const int fret = entry & CGuitarChunkData::kFretMask;
        const int mark = entry & CGuitarChunkData::kMarkMask;
        // Marks on rows the diagram does not show are left out.
        if (mark == CGuitarChunkData::kMarkPlayed && fret < frets) {
            // Fret 0 is an open string: a ring filled with white above the nut instead of a dot in
            // a row.
            if (fret == 0) {
                m_dc->SelectObject(&markPen);
                m_dc->SelectObject(&white);
                const int cy = markY + l.markShift;
                m_dc->Ellipse(xs - R, cy - R, xs + R, cy + R);
            } else {
                m_dc->SelectObject(&dotPen);
                m_dc->SelectObject(&dotBrush);
                const int cy = m_y0 + l.markShift + static_cast<int>((fret - 0.5) * F - W * 0.5);
                m_dc->Ellipse(xs - R, cy - R, xs + R, cy + R);
            }
        } else if (mark == CGuitarChunkData::kMarkMuted) {
            m_dc->SelectObject(&markPen);
            const int a = l.crossExtra;
            m_dc->MoveTo(xs - R, markY - R);
            // LineTo leaves out its end point, so a thin cross needs the extra unit to look even.
            m_dc->LineTo(xs + R + a, markY + R + a);
            m_dc->MoveTo(xs - R, markY + R);
            m_dc->LineTo(xs + R + a, markY - R - a);
        }
        // Tested apart from the mark, because the string that starts a barre can carry a dot, a
        // cross or nothing.
        if (entry & CGuitarChunkData::kBarreStart) {
            const int barreFret = (entry >> CGuitarChunkData::kBarreFretShift) & 0x0F;
            // The stored end can lie beyond the strings drawn, so it is held to the last one.
            const int end = std::min((entry >> CGuitarChunkData::kBarreEndShift) & 0x0F, strings - 1);
            if (barreFret < frets)
                drawBarre(s, end, barreFret, l);
        }
    }
    m_dc->SelectObject(oldBrush);
    m_dc->SelectObject(oldPen);
}

void CGuitarChordChunkDrawer::drawBarre(int from, int to, int fret, const Lengths& l)
{
    if (from >= to)
        return;
    const int S = l.stringSpacing, F = l.fretSpacing;
    const int x1 = m_x0 + from * S, x2 = m_x0 + to * S;
    const int w = x2 - x1;
    // The arc's ends sit half a row above the fret line, which is the middle of the row the barre
    // lies in.
    const int b = m_y0 + fret * F - F / 2;
    int h = F / 2;
    // Wide barres get a higher arc: 50 wide with rows of 20 gives 12 instead of 10. At fret 0 this
    // applies only from a width of 97 on.
    if (w / 4 > h && (fret != 0 || w >= 97))
        h = w / 4;
    // Stacked curves, each one unit higher and wider inside, make one thick arc.
    CPen pen(PS_SOLID, 1, m_dotColour);
    CPen* oldPen = m_dc->SelectObject(&pen);
    const int count = h < 4 ? 3 : 5;
    for (int i = 0; i < count; ++i) {
        // The curve reaches three quarters of the way to its control points, so an h of 12 rises
        // about 9. The ends stay fixed while the control points move, which thickens the middle
        // and leaves the tips thin.
        const POINT points[4] = {{x1, b}, {x1 + w / 3 + i, b - h - i}, {x2 - w / 3 - i, b - h - i}, {x2, b}};
        m_dc->PolyBezier(points, 4);
    }
    m_dc->SelectObject(oldPen);
}

// Names the fret at which the diagram begins. Below 2 it starts at the nut and needs no label.
void CGuitarChordChunkDrawer::drawPositionLabel(int strings, const Lengths& l)
{
    const int first = m_chord->GetFirstFret();
    if (first < 2)
        return;
    LOGFONT lf = m_nameFont;
    lf.lfHeight = static_cast<LONG>(l.stringSpacing * 2.128);
    if (lf.lfHeight == 0)
        return; // too small to see; a height of 0 would ask for the default size
    CFont font;
    if (!font.CreateFontIndirect(&lf))
        return;
    CFont* oldFont = m_dc->SelectObject(&font);
    m_dc->SetTextAlign(TA_BASELINE | TA_LEFT);
    m_dc->SetBkMode(TRANSPARENT);
    m_dc->SetTextColor(m_textColour);
    CString label;
    label.Format("%dfr.", first);
    // Half the height of the first character above the baseline, so that the label stands beside the
    // top fret.
    static const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    int rise = 0;
    // With GGO_METRICS the call fetches measurements without a bitmap. If it fails, rise stays 0
    // and the label's baseline lies on the top line.
    if (m_dc->GetGlyphOutline(static_cast<unsigned char>(label[0]), GGO_METRICS, &gm, 0, nullptr,
                              &identity) != GDI_ERROR)
        rise = gm.gmptGlyphOrigin.y / 2;
    // Half a string spacing to the right of the last string: with six strings 10 apart the label
    // starts at 55.
    m_dc->TextOut(m_x0 + static_cast<int>((strings - 0.5) * l.stringSpacing), m_y0 + rise, label);
    m_dc->SelectObject(oldFont);
}

// Draws the name centred over the strings, above the grid for variant 0 and lower down, in place
// of the grid, for variant 1.
void CGuitarChordChunkDrawer::drawName(int strings, const Lengths& l, int variant)
{
    if (m_name.IsEmpty())
        return;
    LOGFONT lf = m_nameFont;
    // A name font of height 13 counts as normal size: at a string spacing of 9 it gives 23. The
    // absolute value is needed because font heights may be negative.
    lf.lfHeight = static_cast<LONG>(std::fabs(m_nameFont.lfHeight / 13.0) * l.stringSpacing * 2.66);
    if (lf.lfHeight == 0)
        return; // too small to see; a height of 0 would ask for the default size
    CFont font;
    if (!font.CreateFontIndirect(&lf))
        return;
    // Sharps and flats come from the music font, an em of it a little more than the name's cell high.
    LOGFONT musicLf{};
    std::strncpy(musicLf.lfFaceName, vl::MusicFont::kFaceName, LF_FACESIZE - 1);
    // A negative height asks for the em size instead of the cell height. The maximum keeps it from
    // becoming 0, which would mean the default size.
    musicLf.lfHeight = -std::max<LONG>(lf.lfHeight * 6 / 5, 1);
    CFont music;
    const bool withMusic = music.CreateFontIndirect(&musicLf) != FALSE;
    CFont* oldFont = m_dc->SelectObject(&font);
    m_dc->SetTextAlign(TA_BASELINE | TA_LEFT);
    m_dc->SetBkMode(TRANSPARENT);
    m_dc->SetTextColor(m_textColour);
    // Without the music font the name is one text.
    const std::vector<NameRun> runs =
        withMusic ? SplitName(m_name.str()) : std::vector<NameRun>{{m_name.str(), 0}};
    const auto runText = [](const NameRun& run) {
        return run.accidental ? CString(std::string(1, static_cast<char>(run.accidental)))
                              : CString(run.text);
    };
    // The total width must be known before the first run is placed, so the runs are measured once
    // with the same fonts that draw them.
    int width = 0;
    for (const NameRun& run : runs) {
        m_dc->SelectObject(run.accidental ? &music : &font);
        width += m_dc->GetTextExtent(runText(run)).cx;
    }
    const int centre = m_x0 + static_cast<int>((strings * 0.5 - 0.5) * l.stringSpacing) + 1;
    const int y = variant == 0 ? m_y0 - static_cast<int>(1.5 * l.fretSpacing) : m_y0 + 4 * l.fretSpacing;
    int x = centre - width / 2;
    for (const NameRun& run : runs) {
        m_dc->SelectObject(run.accidental ? &music : &font);
        // The music font centres a sharp on its baseline and stands a flat's bowl on it: both rise to
        // the letters' middle.
        const int rise = run.accidental == kSharpCode ? lf.lfHeight * 3 / 10
                         : run.accidental             ? lf.lfHeight / 8
                                                      : 0;
        const CString text = runText(run);
        m_dc->TextOut(x, y - rise, text);
        x += m_dc->GetTextExtent(text).cx;
    }
    m_dc->SelectObject(oldFont);
}

// Fills in the font description for a name, starting from all zeros, so the copied face name is
// always terminated. A null face leaves the choice to the system.
void MakeChordDiagramFont(LOGFONT* lf, const char* face, bool bold, bool italic, int scale, int kind)
{
    if (!lf)
        return;
    *lf = LOGFONT{};
    if (face)
        std::strncpy(lf->lfFaceName, face, LF_FACESIZE - 1);
    lf->lfItalic = italic ? 1 : 0;
    lf->lfWeight = bold ? 700 : 0;
    // Multiplying before dividing keeps the precision: at scale 150, kind 2 gives -21 and other
    // kinds -15.
    lf->lfHeight = (kind == 2 ? -14 : -10) * scale / 100;
}
