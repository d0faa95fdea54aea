// Draws the pictures of the tool boxes, the mini console, the playback console's controls, the status
// bar, the windows' icons and the edit cursors into a resource tree, and the tool cursor pack into its
// own folder: toolbox-art <resources folder> [<pack>]. Each button is one drawing shown in four states
// (normal, mouse over, disabled, pressed); magenta marks the transparent pixels of bitmaps, icons and
// cursors carry alpha. The output is the same bytes on every run.

#include "app/toolbars/PaletteContents.h"
#include "app/toolbars/ToolBoxContents.h"
#include "dialogs/StepKeypad.h"
#include "platform/music_font/MusicFont.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace vl::toolbox;

// Renders the pictures with Qt and stores them as numbered PNG files, with a few side files for
// hot spots and sound. main sets the output folder and runs the writers as a chain that stops at
// the first failure; the folder and the count of written pictures are the state they share. Button
// art is a Drawing, a closure that takes painter, area and ink: one is picked by command number,
// buttonState renders it for a state and writeButton saves the results under the entry's ids.
// Cursors, icons and larger pictures paint their own images. Music symbols go through drawGlyph,
// which leaves the place empty if the glyph is not found.
const QColor kMagenta(255, 0, 255);
// Also a marker: drawings compare the ink they receive with this value and use an accent colour,
// such as the red of the record dot, just when it matches. The disabled pass and its white shadow
// therefore stay in one colour. Art drawn with another dark colour would lose its accents.
const QColor kInk(32, 32, 40);
const QColor kDisabledInk(128, 128, 128);
const QColor kPressedFace(222, 226, 236);

using Drawing = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// Root of the output tree. main assigns it before the first writer runs, because save,
// writeCursors and writeChime build their paths from it.
QString folder;
// Pictures written so far, counted by save and by writeCursorPack, which stores its files without
// save. The hot spot tables and the chime are not counted.
int written = 0;

// Stores the image as folder/kind/id.png and creates the kind's folder on the way. A folder that
// can't be made shows up as a failed image save, which is reported with its path; the false result
// then ends the caller's chain. A second picture with the same kind and id replaces the first.
bool save(const QImage& image, const char* kind, std::uint32_t id)
{
    QDir().mkpath(folder + "/" + kind);
    const QString path = folder + "/" + kind + "/" + QString::number(id) + ".png";
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "Cannot write %s\n", path.toLocal8Bit().constData());
        return false;
    }
    ++written;
    return true;
}

// The bottomRight lines are drawn last, so they own the bottom-left and top-right corner pixels.
// Light above dark makes a raised edge and dark above light a sunk one, which is why callers swap
// the two colours for pressed states.
void frame(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

// The drawing's pixels that are at least half covered, in their own colour, on the background; the soft
// edges the music font's glyphs come with would otherwise keep a trace of the see-through magenta, which
// the button shows as a pink fringe.
void stampSolid(QImage& image, const QImage& layer)
{
    for (int y = 0; y < image.height(); ++y) {
        // Both images hold 32 bits a pixel, so their rows can be read as QRgb. The layer's format
        // is not premultiplied: a half covered pixel still carries its full ink colour, which is
        // copied below without its alpha. The layer must be at least as large as the image, whose
        // size bounds the loops.
        const auto* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(in[x]) >= 128)
                out[x] = qRgb(qRed(in[x]), qGreen(in[x]), qBlue(in[x]));
    }
}

// state: 0 normal, 1 mouse over, 2 disabled, 3 pressed.
QImage buttonState(int w, int h, int state, const Drawing& draw)
{
    // The drawing goes to a transparent layer first and is stamped on the background afterwards,
    // so no pixel is ever blended with the background colour.
    QImage image(w, h, QImage::Format_RGB32);
    // The pressed state gets an opaque face; the other states keep the transparent colour, so
    // whatever lies behind the button shows through.
    image.fill(state == 3 ? kPressedFace : kMagenta);
    QImage layer(w, h, QImage::Format_ARGB32);
    layer.fill(Qt::transparent);
    {
        // The scope ends this painter before stampSolid reads the layer.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing, false);
        // The margin of three pixels leaves room for the frame and for the one-pixel shift below.
        // On a button 24 pixels wide the drawing spans 3 to 21, or 4 to 22 when shifted.
        const QRectF area(3, 3, w - 6, h - 6);
        // The disabled look is an embossed one: a white copy one pixel down and right, then the
        // grey drawing over it. Both passes share one painter, so a drawing can't count on a fresh
        // pen or brush.
        if (state == 2) {
            draw(p, area.translated(1, 1), Qt::white);
            draw(p, area, kDisabledInk);
        } else {
            draw(p, state == 3 ? area.translated(1, 1) : area, kInk);
        }
    }
    stampSolid(image, layer);
    // The frame comes after the stamp so that it lies over drawing pixels that reach the edge. The
    // normal and disabled states get none.
    QPainter p(&image);
    const QRect edge(0, 0, w, h);
    if (state == 1)
        frame(p, edge.adjusted(0, 0, -1, -1), Qt::white, QColor(96, 96, 96));
    else if (state == 3)
        frame(p, edge.adjusted(0, 0, -1, -1), QColor(96, 96, 96), Qt::white);
    return image;
}

// Writes the four states of one button and stops at the first that can't be saved; files written
// before that stay.
bool writeButton(const ButtonEntry& b, int w, int h, const Drawing& draw)
{
    // The position in this array is the state number that buttonState expects, so the order must
    // stay normal, over, disabled, pressed.
    const std::uint32_t ids[4] = {b.normal, b.over, b.disabled, b.pressed};
    for (int s = 0; s < 4; ++s)
        if (!save(buttonState(w, h, s, draw), "bitmaps", ids[s]))
            return false;
    return true;
}

// Maps points given as fractions of r to picture coordinates. In a rectangle at (10, 10) of size
// 20 by 20, the point {0.5, 0.25} becomes (20, 15). Fractions outside 0 to 1 land outside r.
QPolygonF polygon(const QRectF& r, std::initializer_list<QPointF> unitPoints)
{
    QPolygonF poly;
    for (const QPointF& u : unitPoints)
        poly << QPointF(r.left() + u.x() * r.width(), r.top() + u.y() * r.height());
    return poly;
}

// Fills without an outline, so the shape keeps the exact size of its polygon. The painter is left
// with no pen and the ink as brush; a caller that goes on to draw lines or frames has to set its
// own.
void fill(QPainter& p, const QPolygonF& poly, const QColor& ink)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPolygon(poly);
}

// These three are defined further down, with the palette. The default for italic stands here
// because a default argument may be given once, and the callers above the definition need it.
void drawGlyph(QPainter& p, const QRectF& r, const char* glyph, const QColor& ink, double em);
void drawWord(QPainter& p, const QRectF& r, const QString& word, const QColor& ink, bool italic = false);
void drawNote(QPainter& p, const QRectF& r, const char* head, int flags, const QColor& ink);

// The flat cap ends the stroke exactly at a and b; other caps would lengthen thick strokes by half
// their width. The pen stays set afterwards.
void line(QPainter& p, const QColor& ink, double width, QPointF a, QPointF b)
{
    p.setPen(QPen(ink, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(a, b);
}

// Five staff lines across r.
void staffLines(QPainter& p, const QRectF& r, const QColor& ink)
{
    for (int i = 0; i < 5; ++i) {
        // The lines fall at 0.2, 0.35, 0.5, 0.65 and 0.8 of the height, which keeps them centred
        // in r with a fifth of the height free above and below.
        const double y = r.top() + r.height() * (0.2 + 0.15 * i);
        line(p, ink, 1, QPointF(r.left(), y), QPointF(r.right(), y));
    }
}

// Two eighths under one beam.
void beamedPair(QPainter& p, const QRectF& r, const QColor& ink)
{
    // This size is an upper limit: drawGlyph shrinks the head until it fits its box.
    const double em = r.height() * 1.1;
    const QRectF left(r.left(), r.center().y(), r.width() * 0.45, r.height() / 2);
    const QRectF right(r.center().x(), r.center().y() - r.height() * 0.1, r.width() * 0.45, r.height() / 2);
    drawGlyph(p, left, "noteheads.s2", ink, em);
    drawGlyph(p, right, "noteheads.s2", ink, em);
    // The stems stand right of the head's centre by 0.13 of the height, the same offset that
    // drawNote uses. It follows the height and not the width, as the glyph size does.
    const double x1 = left.center().x() + r.height() * 0.13, x2 = right.center().x() + r.height() * 0.13;
    line(p, ink, 1, QPointF(x1, r.top() + 2), QPointF(x1, left.center().y()));
    line(p, ink, 1, QPointF(x2, r.top() + 1), QPointF(x2, right.center().y()));
    // The beam covers the upper ends of both stems and rises by one pixel, in line with the right
    // head, which sits a tenth of the height higher.
    line(p, ink, 3, QPointF(x1, r.top() + 3), QPointF(x2, r.top() + 2));
}

// The music tools of the tool boxes, drawn from the music font; false for a command that has none.
bool drawMusicTool(std::uint32_t c, QPainter& p, const QRectF& sq, const QColor& ink)
{
    // Works on the square that drawingFor cuts out of the button. The painter is untouched when
    // false is returned, so the caller can go on to the next set of tools.
    const double em = sq.height() * 1.1;
    switch (c) {
    case 32834: // insert: a note and a plus
        drawNote(p, sq.adjusted(sq.width() * 0.3, 0, 0, 0), "noteheads.s2", 0, ink);
        line(p, ink, 2, QPointF(sq.left(), sq.top() + sq.height() * 0.25),
             QPointF(sq.left() + sq.width() * 0.4, sq.top() + sq.height() * 0.25));
        line(p, ink, 2, QPointF(sq.left() + sq.width() * 0.2, sq.top() + sq.height() * 0.05),
             QPointF(sq.left() + sq.width() * 0.2, sq.top() + sq.height() * 0.45));
        return true;
    case 32836: // delete: a note struck out
        drawNote(p, sq.adjusted(sq.width() * 0.2, 0, 0, 0), "noteheads.s2", 0, ink);
        line(p, ink, 2, sq.topLeft() + QPointF(2, 2), sq.bottomRight() - QPointF(2, 2));
        line(p, ink, 2, QPointF(sq.right() - 2, sq.top() + 2), QPointF(sq.left() + 2, sq.bottom() - 2));
        return true;
    case 32855: // select: a head inside a dashed frame
        drawGlyph(p,
                  sq.adjusted(sq.width() * 0.25, sq.height() * 0.25, -sq.width() * 0.25, -sq.height() * 0.25),
                  "noteheads.s2", ink, em);
        p.setPen(QPen(ink, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(sq.adjusted(1, 1, -2, -2));
        return true;
    case 33186: { // properties: the pointer over a head
        drawGlyph(p, sq.adjusted(sq.width() * 0.4, sq.height() * 0.45, 0, 0), "noteheads.s2", ink, em);
        fill(p,
             polygon(sq, {{0.05, 0.05},
                          {0.55, 0.4},
                          {0.3, 0.42},
                          {0.42, 0.7},
                          {0.33, 0.74},
                          {0.2, 0.46},
                          {0.05, 0.6}}),
             ink);
        return true;
    }
    case 33189: // voices: two heads, stems up and down
    case 32839:
        drawGlyph(p, QRectF(sq.left(), sq.top() + sq.height() * 0.25, sq.width() * 0.5, sq.height() * 0.3),
                  "noteheads.s2", ink, em);
        // The two commands share this picture except for the second head: 32839 shows it red, but
        // just in the normal ink, so that its disabled picture stays grey.
        drawGlyph(p, QRectF(sq.center().x(), sq.center().y(), sq.width() * 0.5, sq.height() * 0.3),
                  "noteheads.s2", c == 32839 ? QColor(ink == kInk ? QColor(200, 40, 40) : ink) : ink, em);
        line(p, ink, 1, QPointF(sq.left() + sq.width() * 0.42, sq.top()),
             QPointF(sq.left() + sq.width() * 0.42, sq.top() + sq.height() * 0.4));
        line(p, ink, 1, QPointF(sq.center().x() + sq.width() * 0.08, sq.center().y() + sq.height() * 0.15),
             QPointF(sq.center().x() + sq.width() * 0.08, sq.bottom()));
        return true;
    case 32851: // transpose: a sharp and an arrow up
        drawGlyph(p, QRectF(sq.left(), sq.top(), sq.width() * 0.55, sq.height()), "accidentals.sharp", ink,
                  em);
        line(p, ink, 2, QPointF(sq.right() - sq.width() * 0.2, sq.bottom()),
             QPointF(sq.right() - sq.width() * 0.2, sq.top() + sq.height() * 0.2));
        fill(p, polygon(sq, {{0.62, 0.3}, {0.8, 0.0}, {0.98, 0.3}}), ink);
        return true;
    case 63505: // auto-spacing: heads moved apart
        for (int i = 0; i < 3; ++i)
            drawGlyph(p,
                      QRectF(sq.left() + sq.width() * i / 3.0, sq.top() + sq.height() * 0.15,
                             sq.width() / 3.0, sq.height() * 0.35),
                      "noteheads.s2", ink, em * 0.8);
        line(p, ink, 1, QPointF(sq.left(), sq.bottom() - 4), QPointF(sq.right(), sq.bottom() - 4));
        fill(p, polygon(sq, {{0.0, 0.82}, {0.2, 0.7}, {0.2, 0.94}}), ink);
        fill(p, polygon(sq, {{1.0, 0.82}, {0.8, 0.7}, {0.8, 0.94}}), ink);
        return true;
    case 63506: // auto-beaming
        beamedPair(p, sq, ink);
        return true;
    case 16529: // text
        drawWord(p, sq, QStringLiteral("T"), ink, false);
        return true;
    case 16531: { // chord diagram
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::NoBrush);
        // Four lines each way at thirds of this rectangle make three by three cells. The divisions
        // use 3.0 because whole-number division would not give evenly spaced lines.
        const QRectF grid = sq.adjusted(sq.width() * 0.15, sq.height() * 0.15, -sq.width() * 0.15, -2);
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(grid.left() + grid.width() * i / 3.0, grid.top()),
                       QPointF(grid.left() + grid.width() * i / 3.0, grid.bottom()));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(grid.left(), grid.top() + grid.height() * i / 3.0),
                       QPointF(grid.right(), grid.top() + grid.height() * i / 3.0));
        line(p, ink, 3, grid.topLeft(), grid.topRight());
        p.setBrush(ink);
        // The dots sit on a vertical line and halfway between two horizontal ones: the first on
        // the second line in the top row (a sixth of the height), the other on the last line in
        // the middle row (half the height).
        p.drawEllipse(QPointF(grid.left() + grid.width() / 3.0, grid.top() + grid.height() / 6.0), 2.5, 2.5);
        p.drawEllipse(QPointF(grid.right(), grid.top() + grid.height() / 2.0), 2.5, 2.5);
        return true;
    }
    case 33174: // drum pattern: cross heads
        drawGlyph(p, QRectF(sq.left(), sq.top(), sq.width() / 2, sq.height() / 2), "noteheads.s2cross", ink,
                  em);
        drawGlyph(p, QRectF(sq.center().x(), sq.center().y(), sq.width() / 2, sq.height() / 2),
                  "noteheads.s2", ink, em);
        drawGlyph(p, QRectF(sq.center().x(), sq.top(), sq.width() / 2, sq.height() / 2), "noteheads.s2cross",
                  ink, em);
        return true;
    case 32988: // velocity: a dynamics mark under a hairpin
        drawWord(p, QRectF(sq.left(), sq.center().y(), sq.width(), sq.height() / 2), QStringLiteral("mf"),
                 ink, true);
        line(p, ink, 1, QPointF(sq.left(), sq.top() + sq.height() * 0.25), QPointF(sq.right(), sq.top()));
        line(p, ink, 1, QPointF(sq.left(), sq.top() + sq.height() * 0.25),
             QPointF(sq.right(), sq.top() + sq.height() * 0.5));
        return true;
    case 32989: // tempo: a metronome mark
        drawNote(p, QRectF(sq.left(), sq.top(), sq.width() * 0.45, sq.height()), "noteheads.s2", 0, ink);
        drawWord(p,
                 QRectF(sq.left() + sq.width() * 0.45, sq.top() + sq.height() * 0.3, sq.width() * 0.55,
                        sq.height() * 0.5),
                 QStringLiteral("="), ink, false);
        return true;
    case 32863: // recognition: a clef on its staff
        staffLines(p, sq, ink);
        drawGlyph(p, sq.adjusted(sq.width() * 0.2, 0, -sq.width() * 0.2, 0), "clefs.G", ink,
                  sq.height() * 1.2);
        return true;
    case 32853: // unify signatures: a key signature on its staff
        staffLines(p, sq, ink);
        drawGlyph(p, QRectF(sq.left(), sq.top(), sq.width() / 2, sq.height() * 0.7), "accidentals.sharp", ink,
                  em);
        drawGlyph(p,
                  QRectF(sq.center().x(), sq.top() + sq.height() * 0.25, sq.width() / 2, sq.height() * 0.7),
                  "accidentals.sharp", ink, em);
        return true;
    case 32925: // MusicXML
        drawWord(p, sq, QStringLiteral("XML"), ink, false);
        return true;
    default:
        return false;
    }
}

// The page tools of the image box, the scanner, the window tiling and the hand; false for others.
bool drawPageTool(std::uint32_t c, QPainter& p, const QRectF& sq, const QColor& ink)
{
    const QRectF page = sq.adjusted(sq.width() * 0.15, 1, -sq.width() * 0.15, -1);
    // drawRect fills with the current brush, so it is cleared here for all cases. When the command
    // is not one of these tools the cleared brush also stays in force for drawingFor, whose frame
    // around the initials relies on it.
    p.setBrush(Qt::NoBrush);
    switch (c) {
    case 32805: // crop: two corners
        line(p, ink, 2, QPointF(sq.left() + 4, sq.top()), QPointF(sq.left() + 4, sq.bottom() - 4));
        line(p, ink, 2, QPointF(sq.left() + 4, sq.bottom() - 4), QPointF(sq.right(), sq.bottom() - 4));
        line(p, ink, 2, QPointF(sq.left(), sq.top() + 4), QPointF(sq.right() - 4, sq.top() + 4));
        line(p, ink, 2, QPointF(sq.right() - 4, sq.top() + 4), QPointF(sq.right() - 4, sq.bottom()));
        return true;
    case 374: // deskew: a tilted staff turned level
        // The upper three lines rise to the right by a tenth of the height; the lower three have
        // the same spacing and run level.
        for (int i = 0; i < 3; ++i)
            line(p, ink, 1, QPointF(sq.left(), sq.top() + sq.height() * (0.15 + 0.12 * i)),
                 QPointF(sq.right(), sq.top() + sq.height() * (0.05 + 0.12 * i)));
        for (int i = 0; i < 3; ++i)
            line(p, ink, 1, QPointF(sq.left(), sq.top() + sq.height() * (0.65 + 0.12 * i)),
                 QPointF(sq.right(), sq.top() + sq.height() * (0.65 + 0.12 * i)));
        return true;
    case 371: // select: a dashed frame
        p.setPen(QPen(ink, 1, Qt::DashLine));
        p.drawRect(sq.adjusted(2, 2, -3, -3));
        return true;
    case 32771: // invert: half the page black
        p.setPen(QPen(ink, 1));
        p.drawRect(page);
        p.fillRect(QRectF(page.left(), page.top(), page.width() / 2, page.height()), ink);
        return true;
    case 373: // brush
        line(p, ink, 4, sq.bottomLeft() + QPointF(3, -3), sq.topRight() + QPointF(-5, 5));
        return true;
    case 372: // line
        line(p, ink, 1, sq.bottomLeft() + QPointF(2, -2), sq.topRight() + QPointF(-2, 2));
        return true;
    case 33194: // line width
        // Strokes of 1, 3 and 5 pixels at 0.2, 0.5 and 0.8 of the height.
        for (int i = 0; i < 3; ++i)
            line(p, ink, 1 + 2 * i, QPointF(sq.left(), sq.top() + sq.height() * (0.2 + 0.3 * i)),
                 QPointF(sq.right(), sq.top() + sq.height() * (0.2 + 0.3 * i)));
        return true;
    case 33173: // black or white pen
        p.setPen(QPen(ink, 1));
        p.drawRect(QRectF(sq.left(), sq.top(), sq.width() * 0.6, sq.height() * 0.6));
        p.fillRect(QRectF(sq.left() + sq.width() * 0.4, sq.top() + sq.height() * 0.4, sq.width() * 0.6,
                          sq.height() * 0.6),
                   ink);
        return true;
    case 34107: { // grey to black and white
        p.setPen(QPen(ink, 1));
        p.drawRect(page);
        // Four bands from light to dark, with brightness 220, 160, 100 and 40. In any ink but the
        // normal one the bands share one colour and the page is filled solid.
        for (int i = 0; i < 4; ++i)
            p.fillRect(
                QRectF(page.left(), page.top() + page.height() * i / 4.0, page.width(), page.height() / 4.0),
                ink == kInk ? QColor::fromHsv(0, 0, 220 - 60 * i) : ink);
        return true;
    }
    case 32867: // scanner: a lid over a glass with its light
        p.setPen(QPen(ink, 1));
        p.drawRect(QRectF(sq.left(), sq.center().y(), sq.width() - 1, sq.height() * 0.4));
        line(p, ink, 2, QPointF(sq.left(), sq.center().y() - 2), QPointF(sq.right(), sq.top() + 2));
        line(p, ink == kInk ? QColor(40, 160, 220) : ink, 2,
             QPointF(sq.left() + 3, sq.bottom() - sq.height() * 0.25),
             QPointF(sq.right() - 3, sq.bottom() - sq.height() * 0.25));
        return true;
    case 57651: // tile windows
        p.setPen(QPen(ink, 1));
        // The remainder gives the column and the whole-number quotient the row, so i = 3 is the
        // lower right window. Two pixels are taken off both sizes to leave a gap between the
        // windows.
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(sq.left() + (i % 2) * sq.width() / 2, sq.top() + (i / 2) * sq.height() / 2,
                              sq.width() / 2 - 2, sq.height() / 2 - 2));
        return true;
    case 33207: // hand: a move cross
        line(p, ink, 2, QPointF(sq.center().x(), sq.top() + 3), QPointF(sq.center().x(), sq.bottom() - 3));
        line(p, ink, 2, QPointF(sq.left() + 3, sq.center().y()), QPointF(sq.right() - 3, sq.center().y()));
        fill(p, polygon(sq, {{0.5, 0.0}, {0.35, 0.18}, {0.65, 0.18}}), ink);
        fill(p, polygon(sq, {{0.5, 1.0}, {0.35, 0.82}, {0.65, 0.82}}), ink);
        fill(p, polygon(sq, {{0.0, 0.5}, {0.18, 0.35}, {0.18, 0.65}}), ink);
        fill(p, polygon(sq, {{1.0, 0.5}, {0.82, 0.35}, {0.82, 0.65}}), ink);
        return true;
    default:
        return false;
    }
}

// A few tools have a shape; the others show their initials.
Drawing drawingFor(const ButtonEntry& b)
{
    // The command and the decoded tip are copied into the closure, so it does not depend on the
    // entry staying alive.
    const std::uint32_t c = b.command;
    const QString tip = QString::fromUtf8(b.tip).trimmed();
    return [c, tip](QPainter& p, const QRectF& r, const QColor& ink) {
        // The largest square centred in r, so that symbols keep their proportions on wide buttons.
        // A button of 40 by 24 gives r = (3, 3, 34, 18) and a square of 18 whose left edge is at
        // 11.
        const QRectF sq = QRectF(0, 0, std::min(r.width(), r.height()), std::min(r.width(), r.height()))
                              .translated(r.center() - QPointF(std::min(r.width(), r.height()) / 2,
                                                               std::min(r.width(), r.height()) / 2));
        // Both calls return true once they have drawn. No command is handled by both, so their
        // order does not affect the picture.
        if (drawMusicTool(c, p, sq, ink) || drawPageTool(c, p, sq, ink))
            return;
        switch (c) {
        case 1171: // to beginning
            fill(p, polygon(sq, {{0.15, 0.1}, {0.3, 0.1}, {0.3, 0.9}, {0.15, 0.9}}), ink);
            fill(p, polygon(sq, {{0.9, 0.1}, {0.9, 0.9}, {0.35, 0.5}}), ink);
            return;
        case 1172: // stop
            fill(p, polygon(sq, {{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}}), ink);
            return;
        case 1173: // play
            fill(p, polygon(sq, {{0.2, 0.1}, {0.9, 0.5}, {0.2, 0.9}}), ink);
            return;
        case 1174: // record
            p.setPen(Qt::NoPen);
            p.setBrush(ink == kInk ? QColor(200, 30, 30) : ink);
            p.drawEllipse(
                sq.adjusted(sq.width() * 0.15, sq.height() * 0.15, -sq.width() * 0.15, -sq.height() * 0.15));
            return;
        case 34110: // the history drop-downs
        case 34111:
            // Uses all of r instead of the square, so the arrow spans the full width of a narrow
            // button; it is 0.15 of the height tall.
            fill(p, polygon(r, {{0.0, 0.45}, {1.0, 0.45}, {0.5, 0.6}}), ink);
            return;
        case 57643: // undo and redo arrows
        case 57644: {
            // One shape serves both commands: 57643 points left, and 57644 mirrors the x positions
            // about the centre. The curve starts low on the side away from the tip, bends over the
            // top and ends at the arrowhead.
            const bool back = c == 57643;
            QPainterPath path;
            path.moveTo(back ? sq.right() : sq.left(), sq.bottom() - sq.height() * 0.2);
            path.quadTo(sq.center().x(), sq.top(),
                        back ? sq.left() + sq.width() * 0.25 : sq.right() - sq.width() * 0.25,
                        sq.center().y());
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(ink, 2));
            p.drawPath(path);
            const double tipX = back ? sq.left() + sq.width() * 0.1 : sq.right() - sq.width() * 0.1;
            const double baseX = back ? sq.left() + sq.width() * 0.4 : sq.right() - sq.width() * 0.4;
            // The head is a triangle with its tip at a tenth of the width and its base at four
            // tenths. The base runs from 0.15 above the centre to 0.25 below it, so its middle is
            // level with the tip, 0.05 below the centre.
            QPolygonF head;
            head << QPointF(tipX, sq.center().y() + sq.height() * 0.05)
                 << QPointF(baseX, sq.center().y() - sq.height() * 0.15)
                 << QPointF(baseX, sq.center().y() + sq.height() * 0.25);
            fill(p, head, ink);
            return;
        }
        default:
            break;
        }
        // Initials of the tip's words, at most three letters.
        QString label;
        // Takes the first character of a word and skips words that start with neither a letter nor
        // a digit. The case is kept: "Zoom in/out" gives "Zio".
        for (const QString& word :
             tip.split(QRegularExpression(QStringLiteral("[ /()-]+")), Qt::SkipEmptyParts))
            if (label.size() < 3 && word[0].isLetterOrNumber())
                label += word[0];
        // A tip that yields one initial gets its own second character as well, so "Zoom" shows as
        // "Zo" and is easier to tell from other one-word tips.
        if (label.size() == 1 && tip.size() > 1)
            label += tip[1];
        QFont font(QStringLiteral("DejaVu Sans"));
        // A letter is taken to be 0.7 of the font size wide. Two letters in 34 by 18 pixels give
        // min(9.9, 24.3), so size 9; the floor is 8. With an empty label the floating-point
        // division gives infinity and the height decides.
        font.setPixelSize(
            std::max(8, static_cast<int>(std::min(r.height() * 0.55, r.width() / (label.size() * 0.7)))));
        font.setBold(true);
        font.setHintingPreference(QFont::PreferFullHinting);
        p.setFont(font);
        p.setPen(ink);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.drawText(r, Qt::AlignCenter, label);
    };
}

// Writes the buttons of one box and stops at the first failure. Entries with command 0 get no
// pictures, and an entry whose width or height is 0 takes that size from the box.
bool writeBox(const BoxContents& box)
{
    for (const ButtonEntry& b : box.buttons)
        if (b.command != 0 && !writeButton(b, b.width ? b.width : box.buttonWidth,
                                           b.height ? b.height : box.buttonHeight, drawingFor(b)))
            return false;
    return true;
}

// Writes the slider's two tracks and three thumbs, all from two shapes that differ in colour
// between the states.
bool writeSlider()
{
    const auto track = [](const QColor& ink) {
        QImage image(120, 16, QImage::Format_RGB32);
        image.fill(kMagenta);
        QPainter p(&image);
        // The groove starts 7 pixels in and its area ends 7 pixels before the right edge (7 + 106
        // = 113 of 120). That is half of a 15-pixel thumb, so the thumb's tip can reach both ends
        // without leaving the picture. The middle is x = 60, where the two ticks stand.
        frame(p, QRect(7, 6, 106, 4), QColor(96, 96, 96), Qt::white);
        p.setPen(ink);
        p.drawLine(60, 1, 60, 4); // the middle, where the tempo springs back to
        p.drawLine(60, 12, 60, 14);
        return image;
    };
    const auto thumb = [](const QColor& face, const QColor& ink) {
        QImage image(15, 16, QImage::Format_RGB32);
        image.fill(kMagenta);
        QPainter p(&image);
        p.setPen(ink);
        p.setBrush(face);
        // The lower point lies at x = 7, the middle column of the 15, so it marks the exact
        // position on the track.
        p.drawPolygon(QPolygon({QPoint(2, 0), QPoint(12, 0), QPoint(12, 11), QPoint(7, 15), QPoint(2, 11)}));
        return image;
    };
    return save(track(kInk), "bitmaps", kSliderTrack) &&
           save(track(kDisabledInk), "bitmaps", kSliderTrackDisabled) &&
           save(thumb(QColor(212, 208, 200), kInk), "bitmaps", kSliderThumb) &&
           save(thumb(QColor(170, 200, 240), kInk), "bitmaps", kSliderThumbOver) &&
           save(thumb(QColor(212, 208, 200), kDisabledInk), "bitmaps", kSliderThumbDisabled);
}

bool writeCornerMark()
{
    // A small triangle in the lower right corner; the rest keeps the transparent colour.
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(kMagenta);
    QPainter p(&image);
    fill(p, QPolygonF({QPointF(9, 3), QPointF(9, 9), QPointF(3, 9)}), kInk);
    return save(image, "bitmaps", kCornerMark);
}

// The playback console's kit. Masked pictures come in pairs: the mask is black where the picture is
// opaque and white elsewhere, and the picture is black where the mask is white, so drawing the mask with
// AND and the picture with OR leaves the background showing around the shape.

const QColor kKitFace(212, 208, 200);
const QColor kKitGroove(96, 96, 96);

// Inside this function the parameter hides the fill function declared earlier; the call is
// QImage's own fill, which gives the new image a defined content.
QImage kitImage(int w, int h, const QColor& fill)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// The picture and its mask of one shape: `draw` paints the shape with the given brush colour.
bool saveMasked(int w, int h, std::uint32_t pictureId, std::uint32_t maskId,
                const std::function<void(QPainter&, const QColor&, const QColor&)>& draw, const QColor& face,
                const QColor& ink)
{
    // The shape is drawn twice by the same code, so picture and mask agree pixel for pixel. The
    // mask pass hands over black as both face and ink; a colour that the drawing picks itself is
    // not replaced.
    QImage picture = kitImage(w, h, Qt::black);
    QImage mask = kitImage(w, h, Qt::white);
    {
        QPainter p(&picture);
        draw(p, face, ink);
        QPainter m(&mask);
        draw(m, Qt::black, Qt::black);
    }
    // An id of 0 means that no mask file is written, as for the second picture of a pair that
    // shares one mask. The mask is still drawn, then dropped.
    return save(picture, "bitmaps", pictureId) && (maskId == 0 || save(mask, "bitmaps", maskId));
}

// Fills r with a triangle whose tip is at the middle of the top edge or of the bottom edge.
void triangle(QPainter& p, const QRectF& r, bool up, const QColor& ink)
{
    fill(p, up ? polygon(r, {{0, 1}, {0.5, 0}, {1, 1}}) : polygon(r, {{0, 0}, {1, 0}, {0.5, 1}}), ink);
}

// The face of a small button: raised, or sunk when pressed.
QImage kitButton(int w, int h, bool pressed, const std::function<void(QPainter&)>& draw)
{
    QImage image = kitImage(w, h, pressed ? kPressedFace : kKitFace);
    QPainter p(&image);
    // The frame is drawn before the painter is shifted, so it stays at the edge while the content
    // of a pressed button moves one pixel down and right.
    frame(p, QRect(0, 0, w - 1, h - 1), pressed ? kKitGroove : Qt::white, pressed ? Qt::white : kKitGroove);
    if (pressed)
        p.translate(1, 1);
    draw(p);
    return image;
}

bool writeConsoleKit()
{
    // The combo box's unroll button (normal 148, mask 149, pushed 150).
    const auto unroll = [](bool pressed) {
        // The outer call fixes the state and the returned closure does the drawing. The flag is
        // captured by value because the closure outlives the outer call.
        return [pressed](QPainter& p, const QColor& face, const QColor& ink) {
            p.setPen(Qt::NoPen);
            p.setBrush(pressed ? kPressedFace : face);
            p.drawRoundedRect(QRectF(0, 0, 14, 14), 3, 3);
            triangle(p, QRectF(3.5, 5, 7, 4).translated(pressed ? 1 : 0, pressed ? 1 : 0), false, ink);
        };
    };
    bool ok = saveMasked(14, 14, 148, 149, unroll(false), kKitFace, kInk) &&
              saveMasked(14, 14, 150, 0, unroll(true), kKitFace, kInk);
    // The pop-up list's up (pushed 151, normal 152, disabled 155) and down buttons (153, 154, 156).
    for (const bool up : {true, false}) {
        // The pushed picture has the lowest id of its arrow, and the disabled ones follow after
        // both pairs, so the ids are listed by hand instead of being computed from a base.
        const std::uint32_t pushed = up ? 151 : 153, normal = up ? 152 : 154, disabled = up ? 155 : 156;
        const auto arrow = [up](const QColor& ink) {
            return [up, ink](QPainter& p) { triangle(p, QRectF(16, 3, 8, 5), up, ink); };
        };
        // Once ok is false the && skips the remaining saves, here and in the steps below, and the
        // function returns false at its end.
        ok = ok && save(kitButton(40, 12, true, arrow(kInk)), "bitmaps", pushed) &&
             save(kitButton(40, 12, false, arrow(kInk)), "bitmaps", normal) &&
             save(kitButton(40, 12, false, arrow(kDisabledInk)), "bitmaps", disabled);
    }
    // The console's sliders: a sunk groove (761, mask 763) and a raised thumb (762, mask 764).
    ok = ok && saveMasked(120, 12, 761, 763, [](QPainter& p, const QColor&, const QColor&) {
             p.fillRect(QRect(0, 4, 120, 4), QColor(64, 64, 72));
             frame(p, QRect(0, 4, 119, 3), kKitGroove, Qt::white);
         }, kKitFace, kInk);
    ok = ok && saveMasked(10, 12, 762, 764, [](QPainter& p, const QColor& face, const QColor& ink) {
             p.fillRect(QRect(0, 0, 10, 12), face);
             frame(p, QRect(0, 0, 9, 11), Qt::white, ink);
             p.fillRect(QRect(4, 3, 2, 6), ink);
         }, kKitFace, kInk);
    // The channel-fixed check box: an open padlock (20815), a closed one (20814), their mask (20813).
    const auto padlock = [](bool closed) {
        return [closed](QPainter& p, const QColor& face, const QColor& ink) {
            p.setPen(QPen(ink, 2));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock. 0 to 180 * 16 is thus the upper half of the ellipse, from (12, 6) over the
            // top to (4, 6).
            p.drawArc(QRectF(4, 1, 8, 10), 0, 180 * 16);
            // The right leg tells the two locks apart: closed, it runs down to 8 and meets the
            // body, whose top is at 7.5; open, it goes up to 4 and leaves a gap above the body.
            p.drawLine(QPointF(12, 6), QPointF(12, closed ? 8 : 4));
            p.drawLine(QPointF(4, 6), QPointF(4, 8));
            p.setPen(QPen(ink, 1));
            p.setBrush(closed ? QColor(230, 190, 60) : face);
            p.drawRect(QRectF(2.5, 7.5, 11, 8));
        };
    };
    ok = ok && saveMasked(16, 16, 20815, 20813, padlock(false), kKitFace, kInk) &&
         saveMasked(16, 16, 20814, 0, padlock(true), kKitFace, kInk);
    // The pop-up list's vertical scroll bar: track 20817 and thumb 20819.
    QImage track = kitImage(11, 60, QColor(180, 176, 168));
    {
        QPainter p(&track);
        frame(p, QRect(0, 0, 10, 59), kKitGroove, Qt::white);
    }
    return ok && save(track, "bitmaps", 20817) &&
           save(kitButton(11, 14, false, [](QPainter& p) { p.fillRect(QRect(3, 6, 5, 2), kKitGroove); }),
                "bitmaps", 20819);
}

// The status bar's page buttons: add a page, horizontal, vertical, facing pages, long view.
bool writeStatusIcons()
{
    // A small page with ruled text. The white brush makes it opaque, so it covers the coloured
    // face of the mouse-over and selected states.
    const auto page = [](QPainter& p, const QRectF& r, const QColor& ink) {
        p.setPen(ink);
        p.setBrush(Qt::white);
        p.drawRect(r);
        // Rules every three pixels, the last one more than a pixel above the bottom. A page from y
        // = 3 to 17 gets them at 6, 9, 12 and 15.
        for (double y = r.top() + 3; y < r.bottom() - 1; y += 3)
            p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
    };
    const std::function<void(QPainter&, const QColor&)> drawings[5] = {
        [&](QPainter& p, const QColor& ink) {
            page(p, QRectF(8, 3, 10, 14), ink);
            p.setPen(QPen(ink, 2));
            p.drawLine(21, 10, 27, 10);
            p.drawLine(24, 7, 24, 13);
        },
        [&](QPainter& p, const QColor& ink) {
            page(p, QRectF(5, 4, 9, 12), ink);
            page(p, QRectF(16, 4, 9, 12), ink);
        },
        [&](QPainter& p, const QColor& ink) {
            page(p, QRectF(10, 1, 10, 8), ink);
            page(p, QRectF(10, 11, 10, 8), ink);
        },
        [&](QPainter& p, const QColor& ink) {
            page(p, QRectF(5, 3, 10, 14), ink);
            page(p, QRectF(15, 3, 10, 14), ink);
        },
        [&](QPainter& p, const QColor& ink) { page(p, QRectF(3, 5, 24, 10), ink); },
    };
    for (int k = 0; k < 5; ++k)
        for (int s = 0; s < 4; ++s) {
            // Icons carry real transparency, so the picture is painted straight onto a clear image
            // without the magenta background and the stamping step.
            QImage icon(30, 20, QImage::Format_ARGB32);
            icon.fill(Qt::transparent);
            QPainter p(&icon);
            // The state order differs from that of the buttons: 1 has a grey face, 2 a blue one
            // and 3 the disabled ink. A rectangle of 29 by 19 with a one-pixel pen covers the
            // whole icon of 30 by 20.
            if (s == 1 || s == 2) {
                p.setPen(s == 2 ? QColor(40, 80, 160) : QColor(120, 120, 120));
                p.setBrush(s == 2 ? QColor(190, 210, 245) : QColor(235, 235, 235));
                p.drawRect(0, 0, 29, 19);
            }
            drawings[k](p, s == 3 ? kDisabledInk : kInk);
            // The painter has to finish before the image is saved.
            p.end();
            // Four ids in a row for each picture: the fourth drawing (k = 3) in state 2 becomes
            // 40900 + 12 + 2 = 40914.
            if (!save(icon, "icons", 40900 + static_cast<std::uint32_t>(4 * k + s)))
                return false;
        }
    return true;
}

// ---- The palette: music symbols from the music font, the rest words and simple shapes.

BYTE musicCode(const char* glyph)
{
    // Looks the glyph up by name and compares just the first part of an entry, so the first match
    // in table order wins. The null test comes first because strcmp needs two valid strings. The
    // result 0 stands for not found.
    for (const vl::MusicCode& code : vl::musicCodeTable())
        if (code.parts[0].glyph && std::strcmp(code.parts[0].glyph, glyph) == 0)
            return code.code;
    return 0;
}

// Draws a glyph centred in r at a size that fits.
void drawGlyph(QPainter& p, const QRectF& r, const char* glyph, const QColor& ink, double em)
{
    // An unknown glyph name ends the call here without a message, so a misspelt name shows up as
    // an empty place in the picture.
    const BYTE code = musicCode(glyph);
    if (!code)
        return;
    const vl::MusicFont& font = vl::MusicFont::instance();
    QRectF box;
    double advance = 0;
    // An empty box must not get past this point, because its width and height are divisors below.
    if (!font.glyphMetrics(code, em, &box, &advance) || box.isEmpty())
        return;
    // em is the largest size allowed; the 1.0 keeps small glyphs from being blown up. With em 20,
    // a box of 16 by 10 and r of 8 by 10, the scale is 0.5 and the glyph is drawn at size 10.
    const double scale = std::min({1.0, r.width() / box.width(), r.height() / box.height()});
    const double size = em * scale;
    // Measured again at the final size, since the centring below needs the box that will really be
    // drawn.
    font.glyphMetrics(code, size, &box, &advance);
    // The box is relative to the glyph's origin, so the origin is placed where the middle of the
    // box, and not the origin itself, falls on the middle of r.
    const QPointF origin(r.center().x() - box.center().x(), r.center().y() - box.center().y());
    // Pen and brush are restored for the caller, unlike in line, fill and drawWord, so a shape can
    // go on with its own pen after a glyph.
    p.save();
    p.setPen(ink);
    p.setBrush(ink);
    font.draw(p, origin, &code, 1, size);
    p.restore();
}

// Sets a word in the middle of r at the largest size that fits. Font and pen stay changed
// afterwards, so callers that write more text have to set theirs again.
void drawWord(QPainter& p, const QRectF& r, const QString& word, const QColor& ink, bool italic)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setBold(true);
    font.setItalic(italic);
    // Starts at 0.8 of the height and goes down a pixel at a time until the width fits: a height
    // of 18 starts at 14. Below 6 it does not shrink, so a long word in a narrow box may stick
    // out. A height of 6 would give 4; the size is then 6 and the loop does not run.
    int px = static_cast<int>(r.height() * 0.8);
    font.setPixelSize(std::max(6, px));
    while (px > 6 && QFontMetrics(font).horizontalAdvance(word) > r.width()) {
        font.setPixelSize(--px);
    }
    p.setFont(font);
    p.setPen(ink);
    p.drawText(r, Qt::AlignCenter, word);
}

// A note value: head, stem and flags.
void drawNote(QPainter& p, const QRectF& r, const char* head, int flags, const QColor& ink)
{
    const double em = r.height() * 1.1;
    // The head gets the lower half and the left 0.6 of r, which leaves the upper half to the stem
    // and the right side to the flags.
    const QRectF headBox(r.left(), r.center().y(), r.width() * 0.6, r.height() / 2);
    drawGlyph(p, headBox, head, ink, em);
    // A negative count means a bare head; 0 gives a stem without flags.
    if (flags < 0)
        return;
    const double x = headBox.center().x() + r.height() * 0.13;
    p.setPen(QPen(ink, 1));
    p.drawLine(QPointF(x, r.top() + 1), QPointF(x, headBox.center().y()));
    for (int f = 0; f < flags; ++f) {
        // Flags hang from the top of the stem, three pixels apart, and are cut off at the right
        // edge of r.
        const double y = r.top() + 1 + f * 3;
        p.drawLine(QPointF(x, y), QPointF(std::min(r.right(), x + 5), y + 4));
    }
}

// Texts for palette commands that are shown as words, by command number. The map is built at the
// first call and kept, so the reference stays valid. paletteDrawing looks here after its glyphs
// and shapes, and earlier for the 8 and 15 of the octave clefs.
const std::map<int, QString>& paletteWords()
{
    static const std::map<int, QString> words = {
        {16409, "Z"},          {16410, "RB"},        {16411, "MB"},        {16412, "LB"},
        {16413, "gr"},         {16431, "2"},         {16436, "leg"},       {16438, "v"},
        {16462, "DC\u00BB"},   {16463, "DC F"},      {16464, "DS\u00BB"},  {16465, "DC S"},
        {16466, "Fine"},       {16468, "1."},        {16469, "1.]"},       {16470, "DS F"},
        {16472, "To\u00BB"},   {16473, "%"},         {16474, "2/2"},       {16475, "2/4"},
        {16476, "3/4"},        {16477, "4/4"},       {16478, "3/8"},       {16479, "6/8"},
        {16480, "9/8"},        {16481, "12/8"},      {16497, "n/m"},       {16498, "2"},
        {16499, "3"},          {16500, "4"},         {16501, "5"},         {16502, "6"},
        {16561, "7"},          {16503, "n:m"},       {16508, "ppp"},       {16509, "pp"},
        {16510, "p"},          {16511, "mp"},        {16512, "mf"},        {16513, "f"},
        {16514, "ff"},         {16515, "fff"},       {16516, "sfz"},       {16517, "sf"},
        {16554, "pppp"},       {16555, "ffff"},      {16558, "fp"},        {16518, "Lento"},
        {16519, "Largo"},      {16520, "Adagio"},    {16521, "Andante"},   {16522, "Allegro"},
        {16523, "Allegretto"}, {16524, "Presto"},    {16525, "Prestiss."}, {16526, "rit."},
        {16527, "accel."},     {16528, "\u2669=60"}, {16552, "decel."},    {16562, "a tempo"},
        {16529, "T"},          {16531, "C7"},        {32957, "\u2194"},    {16546, "8va"},
        {16547, "8vb"},        {16559, "D.C."},      {16560, "D.S."},      {16563, "expr"},
        {16532, "Ped"},        {16533, "*"},         {16534, "Ped*"},      {16535, "\u2514\u2518"},
        {16452, "8"},          {16453, "8"},         {16454, "15"},        {16455, "15"},
    };
    return words;
}

// Tells which palette words are dynamics; paletteDrawing sets those in italics. The numbers are
// one run plus three single commands outside it.
bool dynamicWord(int c)
{
    return (c >= 16508 && c <= 16517) || c == 16554 || c == 16555 || c == 16558;
}

// Picks the picture of a palette command. The order of the tests matters: notes, double dots and
// octave clefs come before the glyph table, shapes and key signatures before the words, and the
// number is the last resort. The octave clefs also have words, so testing the words first would
// show a bare 8 or 15.
Drawing paletteDrawing(int c)
{
    return [c](QPainter& p, const QRectF& r, const QColor& ink) {
        const double em = r.height() * 1.2;
        static const std::map<int, const char*> glyphs = {
            {16416, "accidentals.sharp"},
            {16417, "accidentals.doublesharp"},
            {16418, "accidentals.flat"},
            {16419, "accidentals.flatflat"},
            {16420, "accidentals.natural"},
            {16421, "accidentals.leftparen"},
            {16422, "rests.M1"},
            {16423, "rests.0"},
            {16424, "rests.1"},
            {16425, "rests.2"},
            {16426, "rests.3"},
            {16427, "rests.4"},
            {16428, "rests.5"},
            {16429, "rests.6"},
            {16430, "rests.7"},
            {16432, "dots.dot"},
            {16434, "dots.dot"},
            {16435, "scripts.tenuto"},
            {16437, "scripts.sforzato"},
            {16439, "scripts.ufermata"},
            {16440, "scripts.trill"},
            {16441, "scripts.mordent"},
            {16442, "scripts.prall"},
            {16447, "clefs.G"},
            {16448, "clefs.F"},
            {16449, "clefs.C"},
            {16450, "clefs.C"},
            {16451, "clefs.C"},
            {16467, "scripts.segno"},
            {16471, "scripts.coda"},
            {16548, "scripts.turn"},
            {16549, "scripts.downbow"},
            {16550, "scripts.upbow"},
            {16551, "scripts.rcomma"},
            {16556, "scripts.arpeggio"},
            {16553, "clefs.percussion"},
        };
        static const char* const heads[] = {"noteheads.sM1", "noteheads.s0", "noteheads.s1"};
        if (c >= 16400 && c <= 16408) {
            // k is 0 for 16400. k = 0 and 1 are bare heads, k = 2 is an open head with a stem and
            // k = 3 a filled one with a stem. From k = 4 flags are added: 16404 has one and 16408
            // has five.
            const int k = c - 16400;
            drawNote(p, r, k < 3 ? heads[k] : "noteheads.s2", k < 2 ? -1 : std::max(0, k - 3), ink);
            return;
        }
        if (c == 16433) {
            drawGlyph(p, QRectF(r.left(), r.top(), r.width() / 2, r.height()), "dots.dot", ink, em);
            drawGlyph(p, QRectF(r.center().x(), r.top(), r.width() / 2, r.height()), "dots.dot", ink, em);
            return;
        }
        if (c >= 16452 && c <= 16455) {
            // Even commands carry the number at the top and odd ones at the bottom: 16452 is an 8
            // above the clef, 16455 a 15 below it. The strip is 6 pixels high, so drawWord uses
            // its smallest size.
            drawGlyph(p, r, "clefs.G", ink, em);
            drawWord(p, QRectF(r.left(), c % 2 ? r.bottom() - 6 : r.top(), r.width(), 6),
                     paletteWords().at(c), ink);
            return;
        }
        if (auto g = glyphs.find(c); g != glyphs.end()) {
            drawGlyph(p, r, g->second, ink, em);
            return;
        }
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::NoBrush);
        if (c == 16414 || c == 16415) { // ties
            // The negative span runs clockwise from three o'clock and so gives the lower half of
            // the ellipse.
            p.drawArc(r.adjusted(1, r.height() * 0.3, -1, -r.height() * 0.2), 0, -180 * 16);
            if (c == 16415)
                p.drawArc(r.adjusted(1, r.height() * 0.1, -1, -r.height() * 0.4), 0, -180 * 16);
            return;
        }
        if ((c >= 16443 && c <= 16446) || (c >= 16564 && c <= 16567)) { // tremolos: slashes
            // Two ranges with the same pictures: 16443 to 16446 and 16564 to 16567 both give one
            // to four slashes.
            const int n = c >= 16564 ? c - 16563 : c - 16442;
            p.setPen(QPen(ink, 2));
            for (int i = 0; i < n; ++i) {
                // Keeps the group centred for any count, with four pixels between slashes: one
                // slash lies at 0, two at -2 and 2, three at -4, 0 and 4 from the centre.
                const double y = r.center().y() + (i - n / 2.0) * 4 + 2;
                p.drawLine(QPointF(r.left() + 3, y + 2), QPointF(r.right() - 3, y - 2));
            }
            return;
        }
        if (c >= 16456 && c <= 16461) { // barlines and repeats
            const double cx = r.center().x();
            // In this branch the name stands for an upright bar that grows to the right from x,
            // and hides the function of the same name. fillRect needs no pen, so the widths are
            // exact.
            const auto line = [&](double x, int w) { p.fillRect(QRectF(x, r.top(), w, r.height()), ink); };
            const auto dots = [&](double x) {
                p.fillRect(QRectF(x, r.center().y() - 4, 2, 2), ink);
                p.fillRect(QRectF(x, r.center().y() + 2, 2, 2), ink);
            };
            switch (c) {
            case 16456:
                line(cx, 1);
                break;
            case 16457:
                line(cx - 2, 1);
                line(cx + 1, 1);
                break;
            case 16458:
                line(cx - 2, 1);
                line(cx + 1, 3);
                break;
            case 16459:
                // For example, the thick bar covers cx - 4 to cx - 1, one pixel stays free, the
                // thin bar starts at cx and the dots at cx + 3. The next case is the mirrored
                // form.
                line(cx - 4, 3);
                line(cx, 1);
                dots(cx + 3);
                break;
            case 16460:
                dots(cx - 5);
                line(cx - 2, 1);
                line(cx + 1, 3);
                break;
            default:
                dots(cx - 6);
                line(cx - 2, 1);
                line(cx + 1, 1);
                dots(cx + 4);
                break;
            }
            return;
        }
        if (c >= 16504 && c <= 16507) { // hairpins
            // The even commands open to the right and the odd ones close.
            const bool opening = c == 16504 || c == 16506;
            const double l = r.left() + 2, rr = r.right() - 2, cy = r.center().y(), h = r.height() * 0.35;
            if (opening) {
                p.drawLine(QPointF(l, cy), QPointF(rr, cy - h));
                p.drawLine(QPointF(l, cy), QPointF(rr, cy + h));
            } else {
                p.drawLine(QPointF(l, cy - h), QPointF(rr, cy));
                p.drawLine(QPointF(l, cy + h), QPointF(rr, cy));
            }
            return;
        }
        if (c == 16557) { // glissando
            p.drawLine(QPointF(r.left() + 2, r.bottom() - 3), QPointF(r.right() - 2, r.top() + 3));
            return;
        }
        if (c >= 16536 && c <= 16545) {
            // writePalette draws these commands through rehearsalDrawing, with a number or letter;
            // a caller that passes them straight to this function gets an empty box.
            p.drawRect(r.adjusted(1, 1, -2, -2));
            return;
        }
        if (c >= 16482 && c <= 16496) { // key signatures: the count of sharps or flats
            // 16482 is the key without signs and is shown as C. From there the count rises to
            // seven sharps at 16489, then starts again with one flat at 16490 and reaches seven at
            // 16496.
            const bool sharps = c <= 16489;
            const int n = sharps ? c - 16482 : c - 16489;
            if (n == 0) {
                drawWord(p, r, QStringLiteral("C"), ink);
                return;
            }
            drawWord(p, QRectF(r.left(), r.top(), r.width() * 0.5, r.height()), QString::number(n), ink);
            drawGlyph(p, QRectF(r.center().x(), r.top(), r.width() * 0.5, r.height()),
                      sharps ? "accidentals.sharp" : "accidentals.flat", ink, em);
            return;
        }
        if (auto w = paletteWords().find(c); w != paletteWords().end()) {
            drawWord(p, r, w->second, ink, dynamicWord(c));
            return;
        }
        // A command without a picture shows the last two digits of its number, so it can still be
        // told apart: 16530 becomes "30".
        drawWord(p, r, QString::number(c % 100), ink);
    };
}

// The rehearsal marks draw their number or letter in a box.
Drawing rehearsalDrawing(int k, bool letter)
{
    // k counts from 0, so k = 2 shows "3" or "C". The word gets one pixel less on all sides to
    // stay clear of the box.
    return [k, letter](QPainter& p, const QRectF& r, const QColor& ink) {
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        drawWord(p, r.adjusted(1, 1, -1, -1), letter ? QString(QChar('A' + k)) : QString::number(k + 1), ink);
    };
}

// Derives the four ids from the first one. For 41577 the normal picture is 41577, pressed 41578,
// disabled 41579 and mouse over 41580. The entry's command and tip stay empty, since writeButton
// uses just its ids.
bool writePaletteTool(std::uint32_t first, int w, int h, const Drawing& draw)
{
    // n normal, n + 3 mouse over, n + 2 disabled, n + 1 pressed.
    const ButtonEntry b{0, "", first, first + 3, first + 2, first + 1};
    return writeButton(b, w, h, draw);
}

bool writePalette()
{
    using namespace vl::palette;
    // Bitmaps already written. The same tool can turn up on a bar and again in a flyout; the first
    // one met decides the size and later ones are skipped as done.
    std::map<std::uint32_t, bool> done;
    const auto tool = [&](const Tool& t, int w, int h) {
        if (done[t.bitmap])
            return true;
        done[t.bitmap] = true;
        if (t.command == -1) { // the filler: one empty cell in all four states
            QImage image(w, h, QImage::Format_RGB32);
            image.fill(kMagenta);
            return save(image, "bitmaps", t.bitmap);
        }
        if (t.command >= 16536 && t.command <= 16545) {
            // Writes eight ids per mark in one go, four for the number and four for the letter. k
            // = 2 gives 41593 to 41596 and 41597 to 41600.
            const int k = t.command - 16536;
            return writePaletteTool(41577 + 8 * k, w, h, rehearsalDrawing(k, false)) &&
                   writePaletteTool(41581 + 8 * k, w, h, rehearsalDrawing(k, true));
        }
        return writePaletteTool(t.bitmap, w, h, paletteDrawing(t.command));
    };
    for (const Bar& bar : kBarContents)
        for (const Button& b : bar.buttons) {
            // A button's own size wins, and 0 falls back on the bar's. The tools in a button's
            // flyout are drawn at the size of the button that opens it.
            const int w = b.width ? b.width : bar.buttonWidth, h = b.height ? b.height : bar.buttonHeight;
            if (!tool(b.tool, w, h))
                return false;
            if (b.flyout)
                for (const Tool& t : b.flyout->tools)
                    if (!tool(t, w, h))
                        return false;
        }
    return true;
}

// ---- The step-recording keypad: raised keys at its hot areas, each with its key's legend in the corner
// and what it does in the middle (note values in quarters), and the headings of the move keys.

bool writeStepKeypad()
{
    using namespace vl::stepkeypad;
    // The face is opaque and no magenta is used. The keys are painted at the rectangles in kAreas,
    // so the picture follows that table when an area moves.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor(212, 208, 200));
    QPainter p(&image);
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(10);
    for (const Area& a : kAreas) {
        const QRect r(a.left, a.top, a.right - a.left, a.bottom - a.top);
        p.fillRect(r, QColor(236, 236, 232));
        frame(p, r, Qt::white, QColor(96, 96, 104));
        // Set again for each key because drawWord, called at the end of the previous round, leaves
        // its own font and pen behind.
        p.setFont(small);
        p.setPen(kDisabledInk);
        p.drawText(r.adjusted(3, 1, -2, -2), Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8(a.label));
        const QString caption = QString::fromUtf8(a.caption);
        // A key without a caption moves the position and gets an arrow: to the left for commands
        // 324 and 326, to the right for the others.
        if (caption.isEmpty())
            drawWord(p, QRectF(r).adjusted(4, 4, -4, -4), a.command == 324 || a.command == 326 ? "<" : ">",
                     kInk);
        else
            drawWord(p, QRectF(r.left() + 4, r.center().y() - 7, r.width() - 8, 16), caption, kInk);
    }
    // The last drawWord call left a bold serif font in the painter, so the headings need theirs
    // set again.
    p.setFont(small);
    p.setPen(kInk);
    p.drawText(QRect(8, 14, 130, 30), Qt::AlignLeft | Qt::TextWordWrap, "Note value (quarters)");
    p.drawText(QRect(8, 38, 90, 14), Qt::AlignLeft, "Beat");
    p.drawText(QRect(8, 137, 90, 14), Qt::AlignLeft, "Bar (Ctrl)");
    p.end();
    return save(image, "bitmaps", kBitmap);
}

// ---- Cursors: 32 x 32 with alpha, black outlines over white, hot spots in cursors/hotspots.tsv.

QPainterPath arrowPath(double x, double y, double scale)
{
    // The tip is the first point and lies at (x, y), which is why the arrow cursors have their hot
    // spot at (0, 0). Callers pass 0.5 so that the one-pixel outline runs through pixel centres.
    QPainterPath path;
    const QPointF pts[] = {{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}};
    path.moveTo(x + pts[0].x() * scale, y + pts[0].y() * scale);
    for (const QPointF& pt : pts)
        path.lineTo(x + pt.x() * scale, y + pt.y() * scale);
    path.closeSubpath();
    return path;
}

// White inside and black around, so a cursor stays visible on light and dark backgrounds alike.
void outline(QPainter& p, const QPainterPath& path)
{
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

// A four-way arrow: the nudge and the view's own-mode cursors.
void drawCross(QPainter& p, double cx, double cy, double reach, bool heads)
{
    QPainterPath path;
    path.addRect(cx - 1.5, cy - reach, 3, 2 * reach);
    path.addRect(cx - reach, cy - 1.5, 2 * reach, 3);
    // The bars and heads overlap. With the winding rule an overlap counts as inside, where the
    // default odd-even rule would make it a hole; simplified then merges the parts into one
    // outline without inner edges.
    path.setFillRule(Qt::WindingFill);
    if (heads)
        for (int k = 0; k < 4; ++k) {
            // The head is defined pointing up around the origin. The transform turns it by k
            // quarter turns first and then moves it to the centre, so one shape serves the four
            // directions. With a reach of 12 around 15.5 the tips lie at 2.5 and 28.5, inside the
            // 32 pixels.
            QTransform t;
            t.translate(cx, cy);
            t.rotate(90 * k);
            QPolygonF head({QPointF(-4, -reach + 4), QPointF(0, -reach - 1), QPointF(4, -reach + 4)});
            path.addPolygon(t.map(head));
            path.closeSubpath();
        }
    outline(p, path.simplified());
}

void drawHand(QPainter& p, bool closed)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(8, 14, 16, 12), 4, 4);
    // A closed hand has its fingertips 7 pixels lower. The height 17 - fingerTop keeps the lower
    // ends at 17 in both hands, or 19 for the two outer fingers, which start 2 lower; this is
    // always inside the palm, which begins at 14, so the parts merge into one shape.
    const double fingerTop = closed ? 11 : 4;
    for (int k = 0; k < 4; ++k)
        path.addRoundedRect(QRectF(8.5 + 4 * k, fingerTop + (k == 0 || k == 3 ? 2 : 0), 3.5, 17 - fingerTop),
                            1.5, 1.5);
    // The thumb.
    path.addRoundedRect(QRectF(closed ? 4 : 2, closed ? 15 : 12, 7, 4), 1.5, 1.5);
    outline(p, path.simplified());
    p.setPen(QPen(Qt::black, 1));
    // Merging the parts removed the edges between the fingers, so three short strokes bring them
    // back.
    for (int k = 1; k < 4; ++k)
        p.drawLine(QPointF(8.5 + 4 * k, closed ? 14 : 8), QPointF(8.5 + 4 * k, closed ? 16 : 18));
}

// The console's hand: the index finger points up, its tip is the hot spot.
void drawPointingHand(QPainter& p)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // The finger spans x = 9 to 13 and starts at y = 1, which puts its tip at (11, 1), the hot
    // spot listed for cursor 219. Moving the finger means changing that entry too.
    path.addRoundedRect(QRectF(9, 1, 4, 16), 2, 2);
    path.addRoundedRect(QRectF(7, 12, 16, 13), 4, 4);
    for (int k = 0; k < 3; ++k)
        path.addRoundedRect(QRectF(12.5 + 3.5 * k, 10, 3.5, 8), 1.5, 1.5);
    path.addRoundedRect(QRectF(4, 14, 6, 4), 1.5, 1.5);
    outline(p, path.simplified());
}

// One cursor of the resource tree. The id names the file and the row in the hot spot table; the
// hot spot is given in pixels from the top left of the 32 by 32 picture.
struct CursorArt
{
    std::uint32_t id;
    int hotX, hotY;
    std::function<void(QPainter&)> draw;
};

bool writeCursors()
{
    // Puts the arrow down first and the badge over it. The badge is copied into the returned
    // closure, which is still used after this call has ended.
    const auto arrowWith = [](std::function<void(QPainter&)> badge) {
        return [badge](QPainter& p) {
            outline(p, arrowPath(0.5, 0.5, 1));
            badge(p);
        };
    };
    const std::vector<CursorArt> cursors = {
        // The alternate fixed cursor: an arrow with a plus.
        {221, 0, 0, arrowWith([](QPainter& p) {
             p.fillRect(QRectF(14, 16, 11, 11), Qt::white);
             p.setPen(QPen(Qt::black, 1));
             p.drawRect(QRectF(14.5, 16.5, 10, 10));
             p.fillRect(QRectF(19, 18, 1, 7), Qt::black);
             p.fillRect(QRectF(16, 21, 7, 1), Qt::black);
         })},
        // Delete by group: an arrow with a cross.
        {20602, 0, 0, arrowWith([](QPainter& p) {
             // A wide white stroke goes under the thin black one, so the cross keeps a light rim
             // on dark backgrounds.
             p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(15, 17), QPointF(25, 27));
             p.drawLine(QPointF(25, 17), QPointF(15, 27));
             p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(15, 17), QPointF(25, 27));
             p.drawLine(QPointF(25, 17), QPointF(15, 27));
         })},
        // Zoom: a magnifier whose lens centre is the hot spot.
        {20603, 11, 11,
         [](QPainter& p) {
             // The handle is a thick black stroke with a thinner white one inside, which leaves a
             // black rim. The lens is drawn after it and covers the handle's inner end.
             p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(18, 18), QPointF(27, 27));
             p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(19, 19), QPointF(26, 26));
             p.setPen(QPen(Qt::black, 1.5));
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(11, 11), 8, 8);
             p.fillRect(QRectF(7, 10.5, 9, 1.5), Qt::black);
             p.fillRect(QRectF(10.5, 7, 1.5, 9), Qt::black);
         }},
        // Paste: an arrow with a sheet.
        {165, 0, 0, arrowWith([](QPainter& p) {
             p.setPen(QPen(Qt::black, 1));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(14.5, 14.5, 12, 15));
             for (int y = 18; y <= 26; y += 3)
                 p.drawLine(QPointF(17, y + 0.5), QPointF(24, y + 0.5));
         })},
        // Select: an arrow with a dashed frame.
        {19353, 0, 0, arrowWith([](QPainter& p) {
             p.setBrush(Qt::NoBrush);
             // A solid white line goes under the dashes, so the gaps show white and the frame can
             // be seen on dark backgrounds.
             p.setPen(QPen(Qt::white, 3));
             p.drawRect(QRectF(14.5, 16.5, 14, 11));
             p.setPen(QPen(Qt::black, 1, Qt::DashLine));
             p.drawRect(QRectF(14.5, 16.5, 14, 11));
         })},
        {342, 15, 15, [](QPainter& p) { drawHand(p, false); }},
        {343, 15, 15, [](QPainter& p) { drawHand(p, true); }},
        {219, 11, 1, [](QPainter& p) { drawPointingHand(p); }},
        // Nudge: arrows every way.
        {212, 15, 15, [](QPainter& p) { drawCross(p, 15.5, 15.5, 12, true); }},
        // A mode of the view with a cursor of its own: a cross hair with a ring.
        {20607, 15, 15,
         [](QPainter& p) {
             drawCross(p, 15.5, 15.5, 13, false);
             p.setPen(QPen(Qt::black, 1));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(15.5, 15.5), 6, 6);
         }},
    };
    QString spots = QStringLiteral("# cursor\thot x\thot y\n");
    for (const CursorArt& c : cursors) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, false);
            c.draw(p);
        }
        // Saving the pictures also creates the cursors folder, which has to exist before the table
        // is opened below.
        if (!save(image, "cursors", c.id))
            return false;
        spots += QStringLiteral("%1\t%2\t%3\n").arg(c.id).arg(c.hotX).arg(c.hotY);
    }
    QFile file(folder + "/cursors/hotspots.tsv");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The byte counts are compared, so a table that was written in part counts as a failure.
    return file.write(spots.toUtf8()) == spots.toUtf8().size();
}

// ---- The tool cursor pack: an arrow with the tool's palette picture in a badge below it, marked for the
// variants that the palette derives from a tool (delete by group, the second note form, the beam side).

struct PackCursor
{
    // One file of the pack. The id is the file's name and is already computed from tool and
    // variant; the variant bits decide just which marks are drawn on the cursor.
    std::uint32_t id;
    Drawing badge;
    int variant; // bits: 1 delete by group, 2 the second note form; beam side 4 right, 8 middle, 16 left
};

std::vector<PackCursor> packCursors()
{
    using namespace vl::palette;
    std::vector<PackCursor> cursors;
    // The second note form exists for 16402 to 16408 and the beam sides for 16404 to 16408;
    // elsewhere those loops run once. A tool thus gets 2 cursors, 16402 and 16403 get 4 and the
    // beamable notes get 16.
    for (int tool = kFirstTool; tool <= kLastTool; ++tool)
        for (int del = 0; del < 2; ++del)
            for (int second = 0; second < (tool >= 16402 && tool <= 16408 ? 2 : 1); ++second)
                for (int beam = 0; beam < (tool >= 16404 && tool <= 16408 ? 4 : 1); ++beam) {
                    // Added to the id for no beam, right, middle and left. Tool 16404 by group, in
                    // its second form, with the middle beam is 16404 + 512 + 2048 + 832 = 19796.
                    static constexpr int kBeamStep[] = {0, 768, 832, 896};
                    const auto id = static_cast<std::uint32_t>(tool + 512 * del + 2048 * second + kBeamStep[beam]);
                    // Shifts bind tighter than the bitwise or. Beam 1, 2 and 3 become the bits 4,
                    // 8 and 16, so the example with the middle beam gets 1 | 2 | 8 = 11.
                    cursors.push_back({id, paletteDrawing(tool), del | second << 1 | (beam ? 2 << beam : 0)});
                }
    // Rehearsal marks with letters: numbered 20011-20020, by group 20001-20010.
    for (int k = 0; k < 10; ++k) {
        cursors.push_back({static_cast<std::uint32_t>(20011 + k), rehearsalDrawing(k, true), 0});
        cursors.push_back({static_cast<std::uint32_t>(20001 + k), rehearsalDrawing(k, true), 1});
    }
    return cursors;
}

bool writeCursorPack(const QString& pack)
{
    // The pack goes into a folder of its own without the kind subfolders, so it bypasses save and
    // makes the folder and counts the files here.
    QDir().mkpath(pack);
    QString spots = QStringLiteral("# cursor\thot x\thot y\n");
    for (const PackCursor& c : packCursors()) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, false);
            // At three quarters of its size the arrow leaves room for the badge at the lower
            // right, which covers 12 to 31 both ways. The variant marks go into the free strip
            // above the badge.
            outline(p, arrowPath(0.5, 0.5, 0.75));
            const QRectF badge(12, 12, 19, 19);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::white);
            p.drawRect(badge.adjusted(0.5, 0.5, -0.5, -0.5));
            // The palette picture gets the inner 15 by 15 pixels. It may leave any pen or brush
            // behind, so the pen for the marks is set again after it.
            c.badge(p, badge.adjusted(2, 2, -2, -2), kInk);
            p.setPen(QPen(Qt::black, 1.5));
            // The variant's bits are tested one by one, since a cursor can carry the cross, the
            // plus and a beam stroke together; each mark has its own place so that they don't
            // overlap.
            if (c.variant & 1) { // a cross: the mark deletes
                p.drawLine(QPointF(25, 1), QPointF(30, 6));
                p.drawLine(QPointF(30, 1), QPointF(25, 6));
            }
            if (c.variant & 2) { // a plus: the second note form
                p.fillRect(QRectF(15, 3, 5, 1.5), Qt::black);
                p.fillRect(QRectF(16.75, 1, 1.5, 5), Qt::black);
            }
            if (c.variant & 0x1C) { // a beam stroke on its side
                // The stroke is 6 pixels wide. At 18.5 it is centred on 21.5, the middle of the
                // badge, and the other two lie about 5.5 pixels to the right and left of it.
                const double x = (c.variant & 4) ? 24 : (c.variant & 8) ? 18.5 : 13;
                p.fillRect(QRectF(x, 8, 6, 2), Qt::black);
            }
        }
        if (!image.save(pack + "/" + QString::number(c.id) + ".png", "PNG"))
            return false;
        ++written;
        spots += QStringLiteral("%1\t0\t0\n").arg(c.id);
    }
    QFile file(pack + "/hotspots.tsv");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(spots.toUtf8()) == spots.toUtf8().size();
}

// ---- The greeting windows: the splash picture, the about box's pictures, the task window's buttons and
// the about box's chime.

void drawStaffWithNotes(QPainter& p, const QRectF& r, const QColor& ink)
{
    // The unit is the gap between two staff lines. The lines lie at 2 to 6 of these units, so two
    // gaps stay free above and below. The notes are placed by this unit alone: a wider r lengthens
    // the staff lines but does not spread the notes.
    const double space = r.height() / 8;
    p.setPen(QPen(ink, 1.2));
    for (int k = 0; k < 5; ++k)
        p.drawLine(QPointF(r.left(), r.top() + (2 + k) * space), QPointF(r.right(), r.top() + (2 + k) * space));
    drawGlyph(p, QRectF(r.left() + space * 0.5, r.top(), space * 3, r.height()), "clefs.G", ink, space * 4);
    // Quarter, half, quarter and whole notes: tilted heads, filled or open, with stems but the last.
    const bool filled[] = {true, false, true, false};
    // Counted in half gaps down from the top line, so odd numbers lie between lines and even ones
    // on a line. With a gap of 10, step 5 puts the head 45 below the top of r.
    const int steps[] = {5, 3, 4, 2};
    for (int k = 0; k < 4; ++k) {
        const double x = r.left() + space * (5 + k * 3.2);
        const double y = r.top() + (2 + steps[k] * 0.5) * space;
        p.save();
        // The painter is moved to the head's centre before it is turned, so the head tilts in its
        // place. A negative angle lifts the right side. save and restore keep this turn away from
        // the stem and the following notes.
        p.translate(x + space * 0.6, y);
        p.rotate(-20);
        p.setPen(QPen(ink, space * 0.18));
        p.setBrush(filled[k] ? QBrush(ink) : QBrush(Qt::NoBrush));
        p.drawEllipse(QPointF(0, 0), space * 0.62, space * 0.42);
        p.restore();
        p.setPen(QPen(ink, 1.2));
        // The stem starts at the right edge of the head (centre 0.6 plus nearly the half width of
        // 0.62) and goes up. The last note is a whole note and has none.
        if (k != 3)
            p.drawLine(QPointF(x + space * 1.17, y - space * 0.15), QPointF(x + space * 1.17, y - space * 3.3));
    }
}

bool writeSplash()
{
    QImage image(454, 548, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, 0, 548);
    sky.setColorAt(0, QColor(28, 46, 84));
    sky.setColorAt(1, QColor(90, 120, 170));
    // A new QImage has undefined content, so this fill has to cover the whole picture.
    // Antialiasing does no harm here because no magenta marks transparent pixels.
    p.fillRect(image.rect(), sky);
    p.fillRect(QRectF(40, 180, 374, 150), QColor(250, 248, 240));
    drawStaffWithNotes(p, QRectF(60, 200, 334, 110), kInk);
    QFont title(QStringLiteral("DejaVu Serif"));
    title.setPixelSize(56);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(250, 248, 240));
    p.drawText(QRectF(0, 60, 454, 80), Qt::AlignCenter, QStringLiteral("Velmora"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(16);
    p.setFont(small);
    p.drawText(QRectF(0, 130, 454, 30), Qt::AlignCenter, QStringLiteral("Music notation and recognition"));
    p.drawText(QRectF(0, 480, 454, 30), Qt::AlignCenter, QStringLiteral("Starting..."));
    p.end();
    return save(image, "bitmaps", 290);
}

bool writeAboutPictures()
{
    QImage picture(120, 170, QImage::Format_RGB32);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillRect(picture.rect(), QColor(28, 46, 84));
        // Four small staves, 34 high and 37 apart, end at 159, inside the light sheet that reaches
        // down to 162.
        p.fillRect(QRectF(8, 8, 104, 154), QColor(250, 248, 240));
        for (int k = 0; k < 4; ++k)
            drawStaffWithNotes(p, QRectF(12, 14 + k * 37, 96, 34), kInk);
    }
    QImage mark(66, 66, QImage::Format_RGB32);
    {
        QPainter p(&mark);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.fillRect(mark.rect(), QColor(240, 240, 240));
        p.setBrush(QColor(28, 46, 84));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(3, 3, 60, 60));
        drawGlyph(p, QRectF(13, 8, 40, 50), "clefs.G", QColor(250, 248, 240), 44);
    }
    return save(picture, "bitmaps", 1076) && save(mark, "bitmaps", 1077);
}

// The windows' icons, 32 pixels square: the program's (the main window: the about box's clef mark) and
// the Scan View's (a scanned page under a magnifying glass).
bool writeWindowIcons()
{
    QImage program(32, 32, QImage::Format_ARGB32);
    program.fill(Qt::transparent);
    {
        QPainter p(&program);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(QColor(28, 46, 84));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, 1, 30, 30));
        drawGlyph(p, QRectF(6, 3, 20, 26), "clefs.G", QColor(250, 248, 240), 22);
    }
    QImage scan(32, 32, QImage::Format_ARGB32);
    scan.fill(Qt::transparent);
    {
        QPainter p(&scan);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(kInk, 1));
        p.setBrush(QColor(255, 255, 192));
        p.drawRect(QRectF(3.5, 1.5, 20, 27));
        for (int k = 0; k < 5; ++k)
            p.drawLine(QPointF(6, 5.5 + 2 * k), QPointF(21, 5.5 + 2 * k));
        // The lens has an alpha of 200, so the page's lines stay faintly visible through it.
        p.setBrush(QColor(200, 225, 250, 200));
        p.setPen(QPen(kInk, 2));
        p.drawEllipse(QPointF(18, 18), 7, 7);
        // The handle starts on the rim: 45 degrees down from the centre at 18, a radius of 7 ends
        // near 23.
        p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(23.5, 23.5), QPointF(29, 29));
    }
    return save(program, "icons", 128) && save(scan, "icons", 131);
}

// Each task: its first bitmap (normal; then pressed, mouse over) and its picture.
struct TaskArt
{
    // The three states take this id and the next two. The ids in the list below are at least three
    // apart, so the tasks don't overwrite one another's pictures.
    std::uint32_t first;
    std::function<void(QPainter&, const QColor&)> draw;
};

// A white sheet with its upper right corner cut off by 8 pixels, so r has to be wider and higher
// than that. The pen and the white brush stay set for what the caller draws next.
void page(QPainter& p, const QRectF& r, const QColor& ink)
{
    p.setPen(QPen(ink, 1.5));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({r.topLeft(), QPointF(r.right() - 8, r.top()), QPointF(r.right(), r.top() + 8),
                             r.bottomRight(), r.bottomLeft()}));
}

bool writeTaskButtons()
{
    const std::vector<TaskArt> tasks = {
        {41712, [](QPainter& p, const QColor& ink) { // a score and a clock: the recent score
             page(p, QRectF(10, 8, 30, 40), ink);
             drawStaffWithNotes(p, QRectF(13, 14, 24, 14), ink);
             p.setBrush(QColor(255, 240, 180));
             p.drawEllipse(QRectF(30, 30, 22, 22));
             p.drawLine(QPointF(41, 41), QPointF(41, 34));
             p.drawLine(QPointF(41, 41), QPointF(46, 44));
         }},
        {41697, [](QPainter& p, const QColor& ink) { // a folder
             p.setPen(QPen(ink, 1.5));
             p.setBrush(QColor(240, 200, 90));
             p.drawPolygon(QPolygonF({QPointF(8, 16), QPointF(22, 16), QPointF(26, 20), QPointF(52, 20),
                                      QPointF(52, 46), QPointF(8, 46)}));
             drawGlyph(p, QRectF(20, 22, 20, 22), "noteheads.s2", ink, 30);
         }},
        {41721, [](QPainter& p, const QColor& ink) { // a scanner
             p.setPen(QPen(ink, 1.5));
             p.setBrush(QColor(200, 205, 215));
             p.drawRect(QRectF(6, 26, 48, 18));
             p.setBrush(QColor(120, 200, 255));
             p.drawRect(QRectF(10, 22, 40, 5));
             page(p, QRectF(18, 6, 24, 18), ink);
         }},
        {41718, [](QPainter& p, const QColor& ink) { // a page turned into notes
             page(p, QRectF(6, 10, 22, 32), ink);
             p.setPen(QPen(ink, 2));
             p.drawLine(QPointF(30, 26), QPointF(38, 26));
             p.drawLine(QPointF(35, 22), QPointF(39, 26));
             p.drawLine(QPointF(35, 30), QPointF(39, 26));
             drawGlyph(p, QRectF(40, 16, 14, 24), "noteheads.s2", ink, 28);
         }},
        {41709, [](QPainter& p, const QColor& ink) { // a new, empty score
             page(p, QRectF(14, 6, 32, 46), ink);
             drawStaffWithNotes(p, QRectF(17, 12, 26, 14), ink);
             p.setPen(QPen(QColor(220, 150, 0), 2.5));
             p.drawLine(QPointF(44, 38), QPointF(54, 38));
             p.drawLine(QPointF(49, 33), QPointF(49, 43));
         }},
        {41706, [](QPainter& p, const QColor& ink) { // keys turned into a note
             p.setPen(QPen(ink, 1));
             for (int k = 0; k < 5; ++k) {
                 p.setBrush(Qt::white);
                 p.drawRect(QRectF(6 + k * 6, 18, 6, 26));
             }
             p.setBrush(ink);
             // Black keys stand over the borders after the first, second and fourth white key.
             // They are drawn after all the white ones, which would otherwise cover their right
             // halves.
             for (int k : {0, 1, 3})
                 p.drawRect(QRectF(10 + k * 6, 18, 3.5, 15));
             drawGlyph(p, QRectF(40, 12, 16, 34), "noteheads.s2", ink, 30);
         }},
        {41703, [](QPainter& p, const QColor& ink) { // a recording light
             p.setPen(QPen(ink, 1.5));
             p.setBrush(QColor(210, 30, 30));
             p.drawEllipse(QRectF(16, 16, 28, 28));
         }},
        {41700, [](QPainter& p, const QColor& ink) { // a page picture with a pencil
             page(p, QRectF(8, 8, 34, 44), ink);
             p.setPen(QPen(ink, 1));
             for (int y = 18; y < 44; y += 5)
                 p.drawLine(QPointF(12, y), QPointF(36, y));
             p.setPen(QPen(QColor(200, 120, 20), 4, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(30, 44), QPointF(52, 18));
         }},
    };
    for (const TaskArt& t : tasks)
        for (int state = 0; state < 3; ++state) { // normal, pressed, mouse over
            // These buttons are painted straight onto the transparent colour instead of through
            // buttonState, and their state order is different: 1 is pressed and 2 is mouse over.
            QImage image(60, 60, QImage::Format_RGB32);
            image.fill(kMagenta);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing, false);
            // The highlighted panel comes before the task's picture and must stay under it.
            if (state == 2) {
                p.setPen(QPen(QColor(60, 110, 200), 2));
                p.setBrush(QColor(225, 235, 250));
                p.drawRoundedRect(QRectF(1, 1, 58, 58), 6, 6);
            }
            // A pressed button shows the same drawing one pixel down and right, in a softer ink,
            // and has no frame.
            if (state == 1)
                p.translate(1, 1);
            t.draw(p, state == 1 ? QColor(70, 70, 90) : kInk);
            p.end();
            if (!save(image, "bitmaps", t.first + static_cast<std::uint32_t>(state)))
                return false;
        }
    return true;
}

// A short chime: two bell-like tones, 16-bit mono PCM.
bool writeChime()
{
    constexpr int kRate = 22050;
    // Start in seconds, frequency in hertz and loudness of each tone. The second starts at 0.18 s
    // while the first is still fading.
    const double notes[][3] = {{0.0, 880.0, 0.7}, {0.18, 1318.5, 0.6}};
    // 0.9 seconds, which is 19845 samples or 39690 bytes.
    const int samples = kRate * 9 / 10;
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double v = 0;
        // A tone adds nothing before its start. Its loudness falls by the factor exp(-5t), to
        // about 0.37 after 0.2 s, which gives the bell-like fading.
        for (const auto& n : notes)
            if (t >= n[0])
                v += n[2] * std::exp(-(t - n[0]) * 5) * std::sin(2 * M_PI * n[1] * (t - n[0]));
        // The loudness values add up to 1.3, so v * 0.5 stays within 0.65 and the clamp takes
        // effect just if louder tones are entered. Scaling by 32000 keeps even a clamped value
        // within 16 bits.
        const auto sample = static_cast<std::int16_t>(std::clamp(v * 0.5, -1.0, 1.0) * 32000);
        // WAV files store samples with the low byte first; writing the bytes one by one gives the
        // same file on any machine.
        pcm[2 * i] = static_cast<char>(sample & 0xFF);
        pcm[2 * i + 1] = static_cast<char>((sample >> 8) & 0xFF);
    }
    // Appends the lowest bytes of v, low byte first, as RIFF headers require: 16 in four bytes
    // becomes 16, 0, 0, 0.
    const auto le = [](QByteArray& out, std::uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            out.append(static_cast<char>((v >> (8 * k)) & 0xFF));
    };
    QByteArray wave("RIFF");
    // The RIFF size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk and
    // 8 for the head of the data chunk, plus the samples. Here that is 36 + 39690 = 39726.
    le(wave, static_cast<std::uint32_t>(36 + pcm.size()), 4);
    wave.append("WAVEfmt ");
    // The format chunk holds, in this fixed order: its length 16, PCM as format 1, one channel,
    // the sample rate, the bytes per second, the bytes per sample frame and the bits per sample. A
    // change of rate or width has to be carried through all of them.
    le(wave, 16, 4);
    le(wave, 1, 2);
    le(wave, 1, 2);
    le(wave, kRate, 4);
    le(wave, kRate * 2, 4);
    le(wave, 2, 2);
    le(wave, 16, 2);
    wave.append("data");
    le(wave, static_cast<std::uint32_t>(pcm.size()), 4);
    wave.append(pcm);
    // The sound doesn't pass through save, so its folder is made here and it is not counted among
    // the pictures.
    QDir().mkpath(folder + "/sounds");
    QFile file(folder + "/sounds/200.wav");
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(wave) == wave.size();
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which chooses its platform when it is
    // constructed. The 0 keeps a value that is already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // pictures need no display
    QGuiApplication app(argc, argv);
    // Checked after the application object is made because Qt removes the options it knows from
    // argc and argv; what is left are the tool's own arguments.
    if (argc < 2) {
        std::fprintf(stderr, "usage: toolbox-art <resources folder> [<cursor pack folder>]\n");
        return 2;
    }
    // From here on the writers may run, since their paths start with this folder.
    folder = QString::fromLocal8Bit(argv[1]);
    bool ok = writeStatusIcons() && writeCornerMark() && writeSlider() && writeCursors() && writeStepKeypad() &&
              writeConsoleKit();
    // After a failure the loops still run to their end, but ok keeps them from writing anything
    // more.
    for (const BoxContents* box : {&kNavigatorBox, &kMainBox, &kZarBox, &kImageBox, &kPrintPreviewBox})
        ok = ok && writeBox(*box);
    for (const ButtonEntry& b : kConsole)
        ok = ok && writeButton(b, b.width, b.height, drawingFor(b));
    // These entries are always drawn at 40 by 40, whatever size the entry itself holds.
    for (const ButtonEntry& b : kVoicePictures)
        ok = ok && writeButton(b, 40, 40, drawingFor(b));
    // A missing font is reported but doesn't change the exit code: the pictures are still written,
    // with empty places where glyphs belong.
    if (!vl::MusicFont::instance().isLoaded())
        std::fprintf(stderr, "The music font was not found: palette symbols are left out.\n");
    ok = ok && writePalette() && writeSplash() && writeAboutPictures() && writeWindowIcons() &&
         writeTaskButtons() && writeChime();
    // The cursor pack is optional and comes last, so it is written just when all the resources
    // were.
    if (argc > 2)
        ok = ok && writeCursorPack(QString::fromLocal8Bit(argv[2]));
    // Files written before the failure stay in the folder. The exit code is 1 here and 2 for a
    // missing argument.
    if (!ok)
        return 1;
    std::printf("%d pictures in %s\n", written, argv[1]);
    return 0;
}
