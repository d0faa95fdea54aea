/*
 * Carries out GDI drawing calls with a QPainter on the bitmap selected into a memory DC, on an
 * attached image or on a printer's page. Setters change the values in st and, where the painter
 * depends on them, set dirty; the next drawing call passes through prepareShape or prepareCopy,
 * which opens the painter if needed and rebuilds its state. Work that must read the destination,
 * such as most raster operations, first ends the painter and then writes scan lines directly.
 * Callers give logical coordinates, whereas the clip and the direct pixel work use device
 * coordinates, with offset() as the difference. SaveDC copies st whole, and the selected bitmap is
 * not part of it.
 */
#include "platform/gdi/DC.h"

#include "platform/core/TextCodec.h"
#include "platform/gdi/GdiData.h"
#include "platform/music_font/MusicFont.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTransform>
#include <QVarLengthArray>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using vl::BitmapData;
using vl::BrushData;
using vl::FontData;
using vl::PenData;

// Each T has its own table, so index must name a stock object of T's kind and lie no higher than
// DEFAULT_GUI_FONT. The same index gives the same pointer each time, which lets callers compare
// what SelectObject returns.
template <class T> T* stockWrapper(int index)
{
    // Stock objects handed back by SelectObject; they live as long as the process.
    static T* wrappers[DEFAULT_GUI_FONT + 1] = {};
    // Two threads may construct their first DC at the same time; without the lock both could
    // create a wrapper for one slot.
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    if (!wrappers[index]) {
        wrappers[index] = new T;
        wrappers[index]->Attach(GetStockObject(index));
    }
    return wrappers[index];
}

// What a memory DC holds until a bitmap is selected. It is shared by the memory DCs, and the stock
// mark is what lets SelectObject accept it while another DC has it selected.
CBitmap* defaultBitmap()
{
    static CBitmap* bitmap = [] {
        auto* b = new CBitmap;
        b->CreateBitmap(1, 1, 1, 1, nullptr);
        b->data()->stock = true;
        return b;
    }();
    return bitmap;
}

// Takes edges in either order, with right and bottom exclusive: (10, 5, 4, 8) gives x 4, y 5,
// width 6, height 3.
QRect rectFromEdges(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}

// The part of a blit's destination that shows the kept part of its source rectangle: each edge is
// trimmed by the share of the source cut off on the edge that maps to it.
QRect keptDestination(const QRect& dest, const QRect& source, const QRect& kept, bool flipX, bool flipY)
{
    // The unclipped case returns before any scaling, so its edges are not subject to rounding.
    if (kept == source)
        return dest;
    // A source 100 wide drawn 50 wide at 10 has scale 0.5; with 20 columns cut on the near side
    // the result runs from 20 to 60.
    auto trim = [](int start, int length, int sourceLength, int cutNear, int cutFar) {
        const double scale = static_cast<double>(length) / sourceLength;
        return std::pair{start + static_cast<int>(std::lround(cutNear * scale)),
                         start + length - static_cast<int>(std::lround(cutFar * scale))};
    };
    const int cutLeft = kept.left() - source.left(), cutRight = source.right() - kept.right();
    const int cutTop = kept.top() - source.top(), cutBottom = source.bottom() - kept.bottom();
    // In a mirrored blit the source's left edge shows on the destination's right, so the two cuts
    // change places.
    const auto [l, r] = trim(dest.left(), dest.width(), source.width(), flipX ? cutRight : cutLeft,
                             flipX ? cutLeft : cutRight);
    const auto [t, b] = trim(dest.top(), dest.height(), source.height(), flipY ? cutBottom : cutTop,
                             flipY ? cutTop : cutBottom);
    return QRect(l, t, r - l, b - t);
}

// Evaluates a ternary raster operation on 24-bit colours.
inline QRgb rop3(unsigned code, QRgb p, QRgb s, QRgb d)
{
    // The common codes are answered directly, with the same low 24 bits the loop below would give.
    // An inverted result also has bits set above those 24, which applyRop masks away.
    switch (code) {
    case 0x00:
        return 0;
    case 0xFF:
        return 0xffffff;
    case 0xCC:
        return s;
    case 0x88:
        return s & d;
    case 0xEE:
        return s | d;
    case 0x66:
        return s ^ d;
    case 0x33:
        return ~s;
    case 0x55:
        return ~d;
    case 0x5A:
        return p ^ d;
    case 0xF0:
        return p;
    default:
        break;
    }
    // Bit i of the code is the result where pattern, source and destination have the bits of i,
    // valued 4, 2 and 1. Code 0xB8 has bits 3, 4, 5 and 7 set, which amounts to the destination
    // where the source is 1 and the pattern where it is 0.
    QRgb r = 0;
    for (unsigned i = 0; i < 8; ++i)
        if (code & (1u << i))
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r;
}

// R2_COPYPEN takes the default. R2_BLACK and R2_WHITE are plain writes here because rebuild
// replaces the colours, and R2_NOP also reaches the default but is stopped earlier by the nop
// flag.
QPainter::CompositionMode modeOfRop2(int rop2)
{
    switch (rop2) {
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOT:
        return QPainter::RasterOp_NotDestination;
    case R2_MASKPEN:
        return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN:
        return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTCOPYPEN:
        return QPainter::RasterOp_NotSource;
    case R2_NOTMASKPEN:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_NOTMERGEPEN:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_MASKPENNOT:
        return QPainter::RasterOp_SourceAndNotDestination;
    case R2_MASKNOTPEN:
        return QPainter::RasterOp_NotSourceAndDestination;
    case R2_MERGENOTPEN:
        return QPainter::RasterOp_NotSourceOrDestination;
    case R2_BLACK:
    case R2_WHITE:
        return QPainter::CompositionMode_Source;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// Takes any value not listed as the diagonal cross.
Qt::BrushStyle hatchStyle(int hatch)
{
    switch (hatch) {
    case HS_HORIZONTAL:
        return Qt::HorPattern;
    case HS_VERTICAL:
        return Qt::VerPattern;
    case HS_FDIAGONAL:
        return Qt::FDiagPattern;
    case HS_BDIAGONAL:
        return Qt::BDiagPattern;
    case HS_CROSS:
        return Qt::CrossPattern;
    default:
        return Qt::DiagCrossPattern;
    }
}

// A one-pixel line with GDI's end rule: the first point drawn, the last left out. Qt's cosmetic lines
// leave out the end with the larger major coordinate, so a line running towards smaller coordinates
// is moved one step along itself.
QLineF gdiLine(QPoint a, QPoint b)
{
    // From (5,0) to (2,0) the step is (-1,0) and the line returned runs from (3,0) to (6,0). Qt
    // leaves out 6, so pixels 3, 4 and 5 are drawn: the start is included and the end is not.
    const int dx = b.x() - a.x(), dy = b.y() - a.y();
    const int major = std::max(std::abs(dx), std::abs(dy));
    const bool reversed = std::abs(dx) >= std::abs(dy) ? dx < 0 : dy < 0;
    // A line of no length has no direction, and the division below would be by zero.
    if (!reversed || major == 0)
        return QLineF(a, b);
    const QPointF step(static_cast<double>(dx) / major, static_cast<double>(dy) / major);
    return QLineF(QPointF(b) - step, QPointF(a) - step);
}

// The curve through which Qt draws an ellipse that fills box the way GDI does: the outline on the
// box's first and last pixels, a pen-less fill one pixel smaller.
QRectF outlineBox(const QRect& box, const PenData& pen)
{
    // A box 10 wide at 0 gives a curve from 0.5 to 9.5, through the centres of its first and last
    // pixels.
    const QRectF r(box.adjusted(0, 0, -1, -1));
    return pen.style == PS_NULL ? r : r.translated(0.5, 0.5);
}

// Shrinking a picture by BLACKONWHITE keeps any black pixel of the area a target pixel covers (AND),
// WHITEONBLACK any white one (OR); other modes drop pixels or blend.
QImage stretched(const QImage& src, int w, int h, int mode)
{
    if (src.width() == w && src.height() == h)
        return src;
    const bool shrink = w < src.width() || h < src.height();
    // Both modes need a 32-bit source, because its rows are read as QRgb. The operation works on
    // bits, so coloured pixels combine channel by channel.
    if (shrink && (mode == BLACKONWHITE || mode == WHITEONBLACK)) {
        QImage out(w, h, QImage::Format_RGB32);
        const bool andMode = mode == BLACKONWHITE;
        for (int y = 0; y < h; ++y) {
            // Each target row covers source rows y0 up to but not including y1. Shrinking 5 rows
            // to 2 gives 0 to 1 and 2 to 4, so that no row is dropped.
            const int y0 = static_cast<int>(static_cast<long long>(y) * src.height() / h);
            // If the picture shrinks in one direction and grows in the other, the range could be
            // empty in the growing one; at least one row is taken.
            const int y1 =
                std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * src.height() / h));
            auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const int x0 = static_cast<int>(static_cast<long long>(x) * src.width() / w);
                const int x1 =
                    std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * src.width() / w));
                // Starts from the value that leaves the other operand as it is: all ones for AND,
                // zero colour for OR.
                QRgb acc = andMode ? 0xffffffffu : 0xff000000u;
                for (int sy = y0; sy < y1; ++sy) {
                    const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
                    for (int sx = x0; sx < x1; ++sx)
                        acc = andMode ? (acc & row[sx]) : (acc | row[sx]);
                }
                dst[x] = acc | 0xff000000u;
            }
        }
        return out;
    }
    return src.scaled(w, h, Qt::IgnoreAspectRatio,
                      mode == HALFTONE ? Qt::SmoothTransformation : Qt::FastTransformation);
}

} // namespace

// The part of a DC that SaveDC copies and RestoreDC puts back. The shared pointers keep the pen,
// brush and font data alive; the object pointers beside them are not owned and serve to tell
// callers what was selected before.
struct DcState
{
    std::shared_ptr<PenData> pen;
    CGdiObject* penObj = nullptr;
    std::shared_ptr<BrushData> brush;
    CGdiObject* brushObj = nullptr;
    std::shared_ptr<FontData> font;
    CGdiObject* fontObj = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF bk = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT align = TA_LEFT | TA_TOP;
    int rop2 = R2_COPYPEN;
    int polyFill = ALTERNATE;
    int stretch = BLACKONWHITE;
    // Device position is logical position plus vpOrg minus winOrg; there is no scale in these two.
    QPoint vpOrg;
    QPoint winOrg;
    // The current position, in logical coordinates.
    QPoint cp;
    // False means no clip at all, which differs from an empty clip region, where nothing shows.
    bool hasClip = false;
    QRegion clip; // device coordinates
};

struct CDC::Impl
{
    enum class Kind { None, Memory, Image, Printer };
    Kind kind = Kind::None;
    // Not owned: the caller must keep the image alive until detachImage or DeleteDC.
    QImage* image = nullptr; // attached image
    std::shared_ptr<BitmapData> bitmap;
    CBitmap* bitmapObj = nullptr;
    std::unique_ptr<vl::PrinterBackend> printer;
    // Set from StartDoc until EndDoc or AbortDoc, and so also the test for an open document.
    QPagedPaintDevice* page = nullptr;
    int pagesStarted = 0;
    // Set when attachImage was given caps, which then take the place of the image's own size and
    // depth.
    bool customCaps = false;
    vl::DeviceCaps caps;
    QPainter painter;
    bool antialias = false;
    DcState st;
    std::vector<DcState> saved;

    // Painter state derived from st, rebuilt when st changes.
    bool dirty = true;
    QPen strokePen;
    QBrush fillBrush;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    // Set by rebuild for R2_NOP; prepareShape then reports that there is nothing to draw.
    bool nop = false;

    // The image whose pixels can be read and written, or null for a printer and for a DC with
    // nothing attached. Callers that touch pixels test for null.
    QImage* surface() const
    {
        if (kind == Kind::Image)
            return image;
        if (kind == Kind::Memory && bitmap)
            return &bitmap->image;
        return nullptr;
    }
    bool mono() const { return kind == Kind::Memory && bitmap && bitmap->monochrome(); }
    // An attached image may stand in for a printer through its caps. Mix modes are then ignored
    // and blits other than plain copies are drawn as copies, as on a real page.
    bool printerLike() const
    {
        return kind == Kind::Printer || (customCaps && caps.technology == DT_RASPRINTER);
    }
    bool raster() const { return !printerLike(); }
    // The device's drawable area in device coordinates.
    QRect bounds() const
    {
        if (kind == Kind::Printer) {
            const vl::DeviceCaps c = printer->caps();
            return QRect(0, 0, c.width, c.height);
        }
        if (customCaps)
            return QRect(0, 0, caps.width, caps.height);
        const QImage* img = surface();
        return img ? img->rect() : QRect();
    }
    // The parts apply in the order written: logical 10 with offset 5, caps.offsetX 20 and scale 2
    // lands on (10 + 5 + 20) * 2 = 70. Scaling first would give a different place.
    QTransform transform() const
    {
        QTransform t = QTransform::fromTranslate(offset().x(), offset().y());
        if (kind == Kind::Image && customCaps && caps.technology == DT_RASPRINTER)
            t *= QTransform::fromTranslate(caps.offsetX, caps.offsetY);
        if (kind == Kind::Image && customCaps && caps.imageScale != 1.0)
            t *= QTransform::fromScale(caps.imageScale, caps.imageScale);
        return t;
    }
    QPoint offset() const { return st.vpOrg - st.winOrg; }
    // On a monochrome surface each colour passes through monoColor, so drawing there stays black
    // and white.
    QRgb color(COLORREF c) const { return mono() ? vl::monoColor(vl::toQRgb(c)) : vl::toQRgb(c); }

    // The painter stays open from one drawing call to the next. False means there is no device,
    // for instance a printer before StartDoc. A newly opened painter has default state, hence the
    // dirty mark.
    bool begin()
    {
        if (painter.isActive())
            return true;
        QPaintDevice* device = surface();
        if (kind == Kind::Printer)
            device = page;
        if (!device || !painter.begin(device))
            return false;
        dirty = true;
        return true;
    }
    // Must run before the image is written directly, exchanged or released, since the painter
    // still refers to it.
    void end()
    {
        if (painter.isActive())
            painter.end();
    }

    // Turns st into painter state. It dereferences the pen and brush untested: the constructor
    // selects stock ones and SelectObject refuses objects without data.
    void rebuild()
    {
        const PenData& p = *st.pen;
        int rop = raster() ? st.rop2 : R2_COPYPEN;
        nop = rop == R2_NOP;
        mode = raster() ? modeOfRop2(rop) : QPainter::CompositionMode_SourceOver;
        QColor penColor = QColor::fromRgb(color(p.color));
        QColor brushColor = QColor::fromRgb(color(st.brush->color));
        // The result of these two modes does not depend on the pen, so the colours themselves are
        // replaced and then written as a plain copy.
        if (rop == R2_BLACK || rop == R2_WHITE)
            penColor = brushColor = rop == R2_BLACK ? Qt::black : Qt::white;
        if (p.style == PS_NULL) {
            strokePen = QPen(Qt::NoPen);
        } else if (p.width <= 1) {
            // Width 0 is Qt's cosmetic pen, one device pixel wide whatever the transform. Dash
            // styles are honoured for these thin pens; wider pens are drawn solid with round ends
            // and joins.
            strokePen = QPen(penColor, 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            static const QList<qreal> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6},
                dashDotDot{9, 3, 3, 3, 3, 3};
            switch (p.style) {
            case PS_DASH:
                strokePen.setDashPattern(dash);
                break;
            case PS_DOT:
                strokePen.setDashPattern(dot);
                break;
            case PS_DASHDOT:
                strokePen.setDashPattern(dashDot);
                break;
            case PS_DASHDOTDOT:
                strokePen.setDashPattern(dashDotDot);
                break;
            default:
                break;
            }
        } else {
            strokePen = QPen(penColor, p.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        }
        const BrushData& b = *st.brush;
        if (b.style == BS_NULL)
            fillBrush = QBrush(Qt::NoBrush);
        else if (b.style == BS_HATCHED)
            fillBrush = QBrush(brushColor, hatchStyle(b.hatch));
        else
            fillBrush = QBrush(brushColor);

        // QPainter takes every setter as a change, even to the value it holds, and a PDF engine then
        // writes its whole graphics state out again before the next shape or glyph: set what differs.
        const QTransform t = transform();
        if (painter.transform() != t)
            painter.setTransform(t);
        // The clip is kept in device coordinates, but the painter reads it through the transform
        // just set, so the offset is taken out again. The transform must therefore be set first.
        if (st.hasClip)
            painter.setClipRegion(st.clip.translated(-offset()));
        else
            painter.setClipping(false);
        // In opaque mode Qt paints the gaps of dashed lines and hatched brushes with the
        // background colour, as GDI does.
        const Qt::BGMode bgMode = st.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode;
        if (painter.backgroundMode() != bgMode)
            painter.setBackgroundMode(bgMode);
        const QBrush background(QColor::fromRgb(color(st.bk)));
        if (painter.background() != background)
            painter.setBackground(background);
        constexpr QPainter::RenderHints kOurHints =
            QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform;
        const QPainter::RenderHints hints =
            antialias ? QPainter::Antialiasing | QPainter::TextAntialiasing : QPainter::RenderHints();
        // Compares just the hints managed here, leaving the painter's other hints as they are.
        if ((painter.renderHints() & kOurHints) != hints) {
            painter.setRenderHints(kOurHints, false);
            painter.setRenderHints(hints, true);
        }
        dirty = false;
    }

    // Prepares the painter for pen and brush drawing under the mix mode; false when nothing is drawn.
    bool prepareShape(bool withBrush)
    {
        // Callers treat false as success with nothing to draw and still report TRUE, so a DC
        // without a device accepts shapes quietly.
        if (!begin())
            return false;
        if (dirty)
            rebuild();
        if (nop)
            return false;
        // Mode, pen and brush are set on each call because text, fills and blits leave their own
        // behind.
        painter.setCompositionMode(mode);
        painter.setPen(strokePen);
        // Lines, curves and arcs pass false; an open path would otherwise be filled as if it were
        // closed.
        const QBrush brush = withBrush ? fillBrush : QBrush(Qt::NoBrush);
        if (painter.brush() != brush) // QPainter compares brushes by their data, not by value
            painter.setBrush(brush);
        return true;
    }
    // Prepares for fills that ignore the mix mode (FillRect, text backgrounds).
    bool prepareCopy()
    {
        // Unlike prepareShape this sets neither pen nor brush, so the caller has to bring its own.
        if (!begin())
            return false;
        if (dirty)
            rebuild();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return true;
    }

    // A filled rectangle. QPainter's fillRect sets and restores the pen and brush around it, which a
    // PDF writes out each time; on a printer the same rectangle is drawn with the painter left as it
    // fills (every other drawing sets the pen and brush it needs).
    void fillRect(const QRect& r, const QBrush& brush)
    {
        if (kind != Kind::Printer) {
            painter.fillRect(r, brush);
            return;
        }
        // No pen, or drawRect would add an outline one pixel beyond the right and bottom of the
        // rectangle.
        painter.setPen(Qt::NoPen);
        if (painter.brush() != brush) // QPainter compares brushes by their data, not by value
            painter.setBrush(brush);
        painter.drawRect(r);
    }

    // Applies a raster operation pixel by pixel on the surface inside dest (device coordinates), within
    // the clip. src (dest-sized, may be null) and mask (dest-sized, may be null) are in this surface's
    // colours.
    void applyRop(const QRect& dest, const QImage* src, QRgb pattern, DWORD rop, const QImage* mask,
                  DWORD backRop)
    {
        // A printer has no pixels to combine with, so the call does nothing there.
        QImage* img = surface();
        if (!img)
            return;
        end(); // pixels are written directly
        // Limited to the image, which keeps scanLine and the x index in range. src and mask are
        // indexed from dest's corner, so they must be as large as dest even where it hangs over
        // the edge.
        QRegion area = QRegion(dest).intersected(QRegion(img->rect()));
        if (st.hasClip)
            area = area.intersected(st.clip);
        // The operation's code is in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
        const unsigned fore = (rop >> 16) & 0xFF;
        const unsigned back = (backRop >> 16) & 0xFF;
        const QRgb pat = pattern & 0xffffff;
        for (const QRect& r : area) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                auto* d = reinterpret_cast<QRgb*>(img->scanLine(y));
                const QRgb* s =
                    src ? reinterpret_cast<const QRgb*>(src->constScanLine(y - dest.top())) : nullptr;
                const QRgb* m =
                    mask ? reinterpret_cast<const QRgb*>(mask->constScanLine(y - dest.top())) : nullptr;
                for (int x = r.left(); x <= r.right(); ++x) {
                    const int i = x - dest.left();
                    // A white mask pixel takes the foreground operation, a black one the
                    // background operation; with no mask the foreground applies throughout.
                    const unsigned code = (!m || (m[i] & 0xffffff) != 0) ? fore : back;
                    // A missing source counts as black. The top byte is put back because the
                    // image's format expects it to be 0xff.
                    d[x] =
                        (rop3(code, pat, s ? s[i] & 0xffffff : 0, d[x] & 0xffffff) & 0xffffff) | 0xff000000u;
                }
            }
        }
    }

    // Copies a rectangle of a source DC's surface (device coordinates) in this DC's colours.
    QImage fetch(const CDC::Impl& src, const QRect& rect) const
    {
        // The source must have a surface; StretchBlt and MaskBlt test that before they call.
        const QImage* s = src.surface();
        QImage out = s->copy(rect).convertToFormat(QImage::Format_RGB32);
        const bool srcMono = src.mono();
        if (srcMono == mono())
            return out;
        // From monochrome to colour, white takes this DC's background colour and black its text
        // colour. From colour to monochrome, pixels equal to the source DC's background become
        // white and the rest black, which is how a mask is made from a picture on a plain ground.
        const QRgb fg = vl::toQRgb(st.text), bg = vl::toQRgb(st.bk), srcBk = vl::toQRgb(src.st.bk) & 0xffffff;
        for (int y = 0; y < out.height(); ++y) {
            auto* p = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                if (srcMono)
                    p[x] = (p[x] & 0xffffff) ? bg : fg;
                else
                    p[x] = (p[x] & 0xffffff) == srcBk ? 0xffffffffu : 0xff000000u;
            }
        }
        return out;
    }

    // Puts a picture (already in this surface's colours) at dest, stretched and mirrored as the signs
    // of the sizes say, with a raster operation.
    bool put(QImage src, int x, int y, int w, int h, DWORD rop)
    {
        // Nothing to draw counts as success.
        if (w == 0 || h == 0 || src.isNull())
            return true;
        // A stretch beyond any surface is refused rather than allocated.
        constexpr long long kMaxSide = 1 << 16;
        // Widened before abs, because the smallest int has no positive counterpart.
        if (std::abs(static_cast<long long>(w)) > kMaxSide ||
            std::abs(static_cast<long long>(h)) > kMaxSide ||
            std::abs(static_cast<long long>(w) * h) > (1LL << 28))
            return false;
        src = stretched(src, std::abs(w), std::abs(h), st.stretch);
        if (w < 0 || h < 0)
            src = src.mirrored(w < 0, h < 0);
        // With a negative width x + w lies left of x; rectFromEdges puts the edges in order, and
        // the mirroring above has already dealt with the direction.
        QRect dest = rectFromEdges(x, y, x + w, y + h).translated(offset());
        // Smooth stretching can produce greys, which a monochrome surface must not hold, so the
        // colours are reduced again after it.
        if (mono())
            for (int row = 0; row < src.height(); ++row) {
                auto* p = reinterpret_cast<QRgb*>(src.scanLine(row));
                for (int col = 0; col < src.width(); ++col)
                    p[col] = vl::monoColor(p[col]);
            }
        // A plain copy needs no destination pixels and can go through the painter. A printer takes
        // this path for any operation, as its page cannot be read.
        if (rop == SRCCOPY || !raster()) {
            if (!prepareCopy())
                return false;
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            // The painter adds the offset itself, so it is removed from the device rectangle;
            // applyRop below takes dest as it is.
            painter.drawImage(dest.translated(-offset()), src);
            return true;
        }
        applyRop(dest, &src, color(st.brush->color), rop, nullptr, 0);
        return true;
    }

    // The colour a source reading of this DC would give for a monochrome picture's mask test.
    QRect deviceRect(int l, int t, int r, int b) const
    {
        // Two logical corners, in either order, become a device rectangle with positive sizes.
        return rectFromEdges(l, t, r, b).translated(offset());
    }

    // Does not set dirty: drawRun gives the painter its font each time, and measuring reads
    // st.font.
    void selectFont(CGdiObject* obj, std::shared_ptr<FontData> font)
    {
        st.font = std::move(font);
        st.fontObj = obj;
    }

    // Text helpers.
    bool musicFont() const { return st.font->music != nullptr; }
    // Read the way every column and saved byte of the program reads it: a byte that begins no
    // well-formed UTF-8 sequence is its Windows-1252 character, not a replacement mark.
    QString qtext(LPCTSTR text, int count) const
    {
        // A negative count means the text ends at its null character.
        const std::size_t n = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
        std::u32string characters;
        characters.reserve(n);
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        const unsigned char* end = p + n;
        while (p < end)
            characters += vl::nextUtf8Char(p, end);
        return QString::fromStdU32String(characters);
    }
    // The music advance is rounded once for the whole run, so the widths of single characters need
    // not add up to it exactly.
    int textWidth(LPCTSTR text, int count) const
    {
        if (musicFont())
            return static_cast<int>(std::lround(
                st.font->music->advance(reinterpret_cast<const BYTE*>(text), count, st.font->emPixels)));
        return QFontMetrics(st.font->font).horizontalAdvance(qtext(text, count));
    }
    // Draws a run with its first pen position at (x, baseline), in logical coordinates.
    void drawRun(int x, int baseline, LPCTSTR text, int count)
    {
        // Glyphs are filled with the pen's colour; a pen like the thin stroke pen leaves the painter
        // unchanged between lines and text.
        painter.setPen(QPen(QColor::fromRgb(color(st.text)), 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        if (musicFont()) {
            st.font->music->draw(painter, QPointF(x, baseline), reinterpret_cast<const BYTE*>(text), count,
                                 st.font->emPixels);
        } else {
            painter.setFont(st.font->font);
            painter.drawText(QPoint(x, baseline), qtext(text, count));
        }
    }
};

// Selects a stock pen, brush and font at once, so the drawing code can rely on having them. No
// surface exists until one of the attach calls or CreateCompatibleDC.
CDC::CDC() : m_d(std::make_unique<Impl>())
{
    m_hDC = reinterpret_cast<HDC>(this);
    auto pen = stockWrapper<CPen>(BLACK_PEN);
    auto brush = stockWrapper<CBrush>(WHITE_BRUSH);
    auto font = stockWrapper<CFont>(SYSTEM_FONT);
    m_d->st.pen = std::static_pointer_cast<PenData>(pen->data());
    m_d->st.penObj = pen;
    m_d->st.brush = std::static_pointer_cast<BrushData>(brush->data());
    m_d->st.brushObj = brush;
    m_d->selectFont(font, std::static_pointer_cast<FontData>(font->data()));
}

// Destroying a DC aborts a document still open and gives back a selected bitmap.
CDC::~CDC()
{
    DeleteDC();
}

// The argument has no influence: the new DC starts on the 1x1 monochrome default bitmap until
// another is selected. A DC that already has a surface is refused.
BOOL CDC::CreateCompatibleDC(CDC* /*dc*/)
{
    if (m_d->kind != Impl::Kind::None)
        return FALSE;
    m_d->kind = Impl::Kind::Memory;
    // The kind must be set first, since SelectObject turns bitmaps away from anything but a memory
    // DC.
    SelectObject(defaultBitmap());
    return TRUE;
}

// Demands 32 bits per pixel because the pixel code reads and writes rows as QRgb. The image is
// drawn on in place, not copied.
BOOL CDC::attachImage(QImage* image, const vl::DeviceCaps* caps)
{
    if (m_d->kind != Impl::Kind::None || !image || image->isNull() || image->depth() != 32)
        return FALSE;
    m_d->kind = Impl::Kind::Image;
    m_d->image = image;
    m_d->customCaps = caps != nullptr;
    if (caps)
        m_d->caps = *caps;
    return TRUE;
}

void CDC::detachImage()
{
    if (m_d->kind != Impl::Kind::Image)
        return;
    // The painter must be closed while the image still exists; after this call the caller may
    // destroy it.
    m_d->end();
    m_d->image = nullptr;
    m_d->kind = Impl::Kind::None;
}

// Takes ownership by value, so a printer refused because the DC is already in use is destroyed and
// not handed back.
BOOL CDC::attachPrinter(std::unique_ptr<vl::PrinterBackend> printer)
{
    if (m_d->kind != Impl::Kind::None || !printer)
        return FALSE;
    m_d->kind = Impl::Kind::Printer;
    m_d->printer = std::move(printer);
    return TRUE;
}

// The order matters: the document is aborted while the printer exists, and the painter is closed
// before its image or page goes away.
BOOL CDC::DeleteDC()
{
    if (m_d->kind == Impl::Kind::None)
        return FALSE;
    if (m_d->kind == Impl::Kind::Printer && m_d->page)
        AbortDoc();
    m_d->end();
    if (m_d->bitmap) {
        // When the last DC lets go of a DIB section, what was drawn is copied to the memory its
        // owner reads.
        if (--m_d->bitmap->selectedCount == 0 && m_d->bitmap->isDibSection)
            m_d->bitmap->imageToDib();
        m_d->bitmap.reset();
        m_d->bitmapObj = nullptr;
    }
    m_d->image = nullptr;
    m_d->printer.reset();
    m_d->kind = Impl::Kind::None;
    return TRUE;
}

BOOL CDC::IsPrinting() const
{
    return m_d->kind == Impl::Kind::Printer;
}

QImage* CDC::targetImage() const
{
    return m_d->surface();
}

int CDC::StartDoc(LPCTSTR docName)
{
    DOCINFO info{sizeof(DOCINFO), docName, nullptr, nullptr, 0};
    return StartDoc(&info);
}

// Opens the document and the painter together. page is set first because begin takes it as the
// device; if the painter cannot open, the document is ended as aborted and page cleared, so a
// later StartDoc can try again.
int CDC::StartDoc(const DOCINFO* info)
{
    if (m_d->kind != Impl::Kind::Printer || m_d->page || !info)
        return -1;
    m_d->page = m_d->printer->startDoc(info->lpszDocName, info->lpszOutput);
    if (!m_d->page)
        return -1;
    m_d->pagesStarted = 0;
    if (!m_d->begin()) {
        m_d->page = nullptr;
        m_d->printer->endDoc(true);
        return -1;
    }
    return 1;
}

int CDC::StartPage()
{
    if (!m_d->page)
        return -1;
    // The document opens with its first page, so a new one is requested from the second call on:
    // three pages need two calls of newPage.
    if (m_d->pagesStarted > 0 && !m_d->printer->newPage())
        return -1;
    ++m_d->pagesStarted;
    return 1;
}

// Ends nothing by itself. The page break comes with the next StartPage, so the last page is not
// followed by an empty one.
int CDC::EndPage()
{
    return m_d->page ? 1 : -1;
}

int CDC::EndDoc()
{
    if (!m_d->page)
        return -1;
    // The painter has to finish on the page before the printer closes the document.
    m_d->end();
    m_d->page = nullptr;
    return m_d->printer->endDoc(false) ? 1 : -1;
}

int CDC::AbortDoc()
{
    if (!m_d->page)
        return -1;
    m_d->end();
    m_d->page = nullptr;
    m_d->printer->endDoc(true);
    return 1;
}

int CDC::GetDeviceCaps(int index) const
{
    vl::DeviceCaps c = m_d->caps;
    if (m_d->kind == Impl::Kind::Printer) {
        c = m_d->printer->caps();
    } else if (!m_d->customCaps) {
        // Size and depth come from the surface itself; the other values, such as the resolution,
        // keep what caps holds.
        const QImage* img = m_d->surface();
        c.width = c.physicalWidth = img ? img->width() : 0;
        c.height = c.physicalHeight = img ? img->height() : 0;
        c.bitsPixel = m_d->mono() ? 1 : 32;
    }
    switch (index) {
    case TECHNOLOGY:
        return c.technology;
    case HORZSIZE:
        // Pixels to millimetres at 25.4 to the inch: 960 pixels at 96 dpi are 254. A resolution of
        // zero gives 0 and avoids the division.
        return c.dpiX > 0 ? static_cast<int>(std::lround(c.width * 25.4 / c.dpiX)) : 0;
    case VERTSIZE:
        return c.dpiY > 0 ? static_cast<int>(std::lround(c.height * 25.4 / c.dpiY)) : 0;
    case HORZRES:
        return c.width;
    case VERTRES:
        return c.height;
    case BITSPIXEL:
        return c.bitsPixel;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case LOGPIXELSX:
        return c.dpiX;
    case LOGPIXELSY:
        return c.dpiY;
    case PHYSICALWIDTH:
        return c.physicalWidth;
    case PHYSICALHEIGHT:
        return c.physicalHeight;
    case PHYSICALOFFSETX:
        return c.offsetX;
    case PHYSICALOFFSETY:
        return c.offsetY;
    default:
        return 0;
    }
}

void CDC::setAntialias(bool on)
{
    m_d->antialias = on;
    m_d->dirty = true;
}

// Returns the pen selected before, for the caller to put back, or null with nothing changed when
// the pen has no data. The DC shares the pen's data and keeps the object pointer for that later
// return.
CPen* CDC::SelectObject(CPen* pen)
{
    if (!pen || !pen->data())
        return nullptr;
    auto* old = static_cast<CPen*>(m_d->st.penObj);
    m_d->st.pen = std::static_pointer_cast<PenData>(pen->data());
    m_d->st.penObj = pen;
    m_d->dirty = true;
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    if (!brush || !brush->data())
        return nullptr;
    auto* old = static_cast<CBrush*>(m_d->st.brushObj);
    m_d->st.brush = std::static_pointer_cast<BrushData>(brush->data());
    m_d->st.brushObj = brush;
    m_d->dirty = true;
    return old;
}

// Works like the other overloads, but the painter is not marked dirty, because text drawing sets
// the font itself.
CFont* CDC::SelectObject(CFont* font)
{
    if (!font || !font->data())
        return nullptr;
    auto* old = static_cast<CFont*>(m_d->st.fontObj);
    m_d->selectFont(font, std::static_pointer_cast<FontData>(font->data()));
    return old;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    if (m_d->kind != Impl::Kind::Memory || !bitmap || !bitmap->data())
        return nullptr;
    auto data = std::static_pointer_cast<BitmapData>(bitmap->data());
    // Selecting the same bitmap again must be answered here, or the test below would take it for
    // one held by another DC.
    if (data == m_d->bitmap)
        return m_d->bitmapObj;
    if (data->selectedCount > 0 && !data->stock)
        return nullptr; // a bitmap can be selected into one memory DC at a time
    // The painter is still open on the old bitmap's image and has to close before the exchange.
    m_d->end();
    CBitmap* old = m_d->bitmapObj;
    // An outgoing DIB section gets its drawing written to memory, and an incoming one is read from
    // memory, so writes made through the pointer between selections show up.
    if (m_d->bitmap && --m_d->bitmap->selectedCount == 0 && m_d->bitmap->isDibSection)
        m_d->bitmap->imageToDib();
    if (data->selectedCount++ == 0 && data->isDibSection)
        data->dibToImage();
    m_d->bitmap = std::move(data);
    m_d->bitmapObj = bitmap;
    m_d->dirty = true;
    return old;
}

// Picks the overload by the kind stored in the data. A region becomes the clip and gives null,
// since there is no earlier region object to return.
CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    if (!object || !object->data())
        return nullptr;
    switch (object->data()->kind) {
    case vl::GdiKind::Pen:
        return SelectObject(static_cast<CPen*>(object));
    case vl::GdiKind::Brush:
        return SelectObject(static_cast<CBrush*>(object));
    case vl::GdiKind::Font:
        return SelectObject(static_cast<CFont*>(object));
    case vl::GdiKind::Bitmap:
        return SelectObject(static_cast<CBitmap*>(object));
    case vl::GdiKind::Region:
        SelectClipRgn(static_cast<CRgn*>(object));
        return nullptr;
    }
    return nullptr;
}

// Indices are grouped by type because stockWrapper must be asked for the matching class. An index
// not listed gives null and selects nothing.
CGdiObject* CDC::SelectStockObject(int index)
{
    switch (index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
        return SelectObject(stockWrapper<CBrush>(index));
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
        return SelectObject(stockWrapper<CPen>(index));
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
        return SelectObject(stockWrapper<CFont>(index));
    default:
        return nullptr;
    }
}

CPen* CDC::GetCurrentPen() const
{
    return static_cast<CPen*>(m_d->st.penObj);
}
CBrush* CDC::GetCurrentBrush() const
{
    return static_cast<CBrush*>(m_d->st.brushObj);
}
CFont* CDC::GetCurrentFont() const
{
    return static_cast<CFont*>(m_d->st.fontObj);
}
CBitmap* CDC::GetCurrentBitmap() const
{
    return m_d->bitmapObj;
}

// Returns the new depth of the stack, counted from 1, which is the number RestoreDC accepts.
int CDC::SaveDC()
{
    m_d->saved.push_back(m_d->st);
    return static_cast<int>(m_d->saved.size());
}

BOOL CDC::RestoreDC(int savedDC)
{
    const int n = static_cast<int>(m_d->saved.size());
    // A negative number counts back from the latest: with three saved states, -1 is index 2 and so
    // is 3, while 1 is index 0.
    const int index = savedDC < 0 ? n + savedDC : savedDC - 1;
    if (index < 0 || index >= n)
        return FALSE;
    m_d->st = m_d->saved[static_cast<size_t>(index)];
    // The restored state and those saved after it are dropped, so its number cannot be used again
    // until another SaveDC.
    m_d->saved.resize(static_cast<size_t>(index));
    m_d->dirty = true;
    return TRUE;
}

// `painterState`: the painter is rebuilt from the field; text colour, alignment and stretch mode are read
// where they are used, and a glyph's alignment must not cost a rebuild.
#define VL_SETTER(Name, Getter, field, type, painterState)                                                   \
    type CDC::Name(type value)                                                                               \
    {                                                                                                        \
        type old = m_d->st.field;                                                                            \
        m_d->st.field = value;                                                                               \
        m_d->dirty = m_d->dirty || (painterState);                                                           \
        return old;                                                                                          \
    }                                                                                                        \
    type CDC::Getter() const                                                                                 \
    {                                                                                                        \
        return m_d->st.field;                                                                                \
    }

// The background colour is the one of these four that rebuild hands to the painter, hence its
// true.
VL_SETTER(SetTextColor, GetTextColor, text, COLORREF, false)
VL_SETTER(SetBkColor, GetBkColor, bk, COLORREF, true)
VL_SETTER(SetTextAlign, GetTextAlign, align, UINT, false)
VL_SETTER(SetStretchBltMode, GetStretchBltMode, stretch, int, false)
#undef VL_SETTER

int CDC::SetBkMode(int mode)
{
    // An unknown mode returns 0 and changes nothing; 0 is not a valid mode, so callers can tell
    // the difference.
    if (mode != OPAQUE && mode != TRANSPARENT)
        return 0;
    int old = m_d->st.bkMode;
    m_d->st.bkMode = mode;
    m_d->dirty = true;
    return old;
}
int CDC::GetBkMode() const
{
    return m_d->st.bkMode;
}

// The mix modes are consecutive numbers, so a range test covers them.
int CDC::SetROP2(int mode)
{
    if (mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    int old = m_d->st.rop2;
    m_d->st.rop2 = mode;
    m_d->dirty = true;
    return old;
}
int CDC::GetROP2() const
{
    return m_d->st.rop2;
}

// Needs no rebuild, because Polygon passes the fill rule along with its points.
int CDC::SetPolyFillMode(int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    int old = m_d->st.polyFill;
    m_d->st.polyFill = mode;
    return old;
}
int CDC::GetPolyFillMode() const
{
    return m_d->st.polyFill;
}

// MM_TEXT is the one mode supported, which is why the mapping between logical and device
// coordinates is a plain shift.
int CDC::SetMapMode(int mode)
{
    return mode == MM_TEXT ? MM_TEXT : 0;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    CPoint old(m_d->st.vpOrg.x(), m_d->st.vpOrg.y());
    m_d->st.vpOrg = QPoint(x, y);
    m_d->dirty = true;
    return old;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    return SetViewportOrg(m_d->st.vpOrg.x() + dx, m_d->st.vpOrg.y() + dy);
}

CPoint CDC::GetViewportOrg() const
{
    return CPoint(m_d->st.vpOrg.x(), m_d->st.vpOrg.y());
}

// Moving the window origin shifts drawing the opposite way: after SetWindowOrg(100, 0), logical x
// 100 is at device x 0.
CPoint CDC::SetWindowOrg(int x, int y)
{
    CPoint old(m_d->st.winOrg.x(), m_d->st.winOrg.y());
    m_d->st.winOrg = QPoint(x, y);
    m_d->dirty = true;
    return old;
}

CPoint CDC::GetWindowOrg() const
{
    return CPoint(m_d->st.winOrg.x(), m_d->st.winOrg.y());
}

// Converts in place by adding the offset; a null array is left alone.
void CDC::LPtoDP(LPPOINT points, int count) const
{
    const QPoint o = m_d->offset();
    for (int i = 0; points && i < count; ++i) {
        points[i].x += o.x();
        points[i].y += o.y();
    }
}

void CDC::LPtoDP(LPRECT rect) const
{
    // A rectangle is converted as its two corner points, which works because RECT stores left,
    // top, right and bottom in the order of two POINTs.
    LPtoDP(reinterpret_cast<LPPOINT>(rect), 2);
}

void CDC::DPtoLP(LPPOINT points, int count) const
{
    const QPoint o = m_d->offset();
    for (int i = 0; points && i < count; ++i) {
        points[i].x -= o.x();
        points[i].y -= o.y();
    }
}

void CDC::DPtoLP(LPRECT rect) const
{
    DPtoLP(reinterpret_cast<LPPOINT>(rect), 2);
}

CPoint CDC::MoveTo(int x, int y)
{
    CPoint old(m_d->st.cp.x(), m_d->st.cp.y());
    m_d->st.cp = QPoint(x, y);
    return old;
}

// The current position moves even when nothing is drawn, so a chain of lines stays correct under
// R2_NOP or without a surface.
BOOL CDC::LineTo(int x, int y)
{
    const QPoint from = m_d->st.cp;
    m_d->st.cp = QPoint(x, y);
    if (m_d->prepareShape(false)) {
        // The end-pixel rule concerns one-pixel lines. A wider pen has round ends and is drawn
        // between the points as given.
        if (m_d->st.pen->width <= 1)
            m_d->painter.drawLine(gdiLine(from, QPoint(x, y)));
        else
            m_d->painter.drawLine(from, QPoint(x, y));
    }
    return TRUE;
}

CPoint CDC::GetCurrentPosition() const
{
    return CPoint(m_d->st.cp.x(), m_d->st.cp.y());
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    if (!m_d->prepareShape(false))
        return TRUE;
    if (m_d->st.pen->width <= 1) {
        // Segment by segment, so that each leaves out its last pixel and no pixel is drawn twice.
        QVarLengthArray<QLineF, 64> lines;
        // A joint is drawn as the first pixel of the following segment and left out of the one
        // before, which matters under XOR, where drawing twice would erase it. The very last point
        // stays undrawn.
        for (int i = 1; i < count; ++i)
            lines.append(gdiLine(QPoint(points[i - 1].x, points[i - 1].y), QPoint(points[i].x, points[i].y)));
        m_d->painter.drawLines(lines.constData(), static_cast<int>(lines.size()));
        return TRUE;
    }
    QPolygon poly(count);
    for (int i = 0; i < count; ++i)
        poly.setPoint(i, points[i].x, points[i].y);
    m_d->painter.drawPolyline(poly);
    return TRUE;
}

BOOL CDC::PolyBezier(const POINT* points, int count)
{
    // One starting point and three more for each curve: 4, 7, 10 and so on. Other counts fail
    // before anything is drawn.
    if (!points || count < 4 || (count - 1) % 3 != 0)
        return FALSE;
    if (!m_d->prepareShape(false))
        return TRUE;
    QPainterPath path(QPointF(points[0].x, points[0].y));
    // Seven points give i = 1 and i = 4, two curves, the second starting where the first ended.
    for (int i = 1; i + 2 < count; i += 3)
        path.cubicTo(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x,
                     points[i + 2].y);
    m_d->painter.drawPath(path);
    return TRUE;
}

BOOL CDC::Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2)
{
    const QRect box = rectFromEdges(l, t, r, b);
    // outlineBox takes one pixel off each side, so a smaller box would leave no curve.
    if (box.width() < 2 || box.height() < 2)
        return FALSE;
    if (!m_d->prepareShape(false))
        return TRUE;
    // Counter-clockwise from the radial through (x1, y1) to the radial through (x2, y2).
    const QPointF c = QRectF(box).center();
    // Screen y grows downwards, so the y difference is reversed to make angles run
    // counter-clockwise. Only the direction to the point counts, not its distance.
    const double a1 = std::atan2(c.y() - y1, x1 - c.x()) * 180 / M_PI;
    const double a2 = std::atan2(c.y() - y2, x2 - c.x()) * 180 / M_PI;
    double span = a2 - a1;
    // Brings the sweep into the range above 0 up to 360 degrees; equal directions therefore give
    // the whole ellipse.
    while (span <= 0)
        span += 360;
    // Qt takes sixteenths of a degree. With centre (50,50), start (100,50) and end (50,0) the
    // angles are 0 and 90, so the span is 1440.
    m_d->painter.drawArc(outlineBox(box, *m_d->st.pen), static_cast<int>(std::lround(a1 * 16)),
                         static_cast<int>(std::lround(span * 16)));
    return TRUE;
}

// The last point is joined to the first, and the inside is filled with the selected brush by the
// current fill rule.
BOOL CDC::Polygon(const POINT* points, int count)
{
    if (!points || count < 2)
        return FALSE;
    if (!m_d->prepareShape(true))
        return TRUE;
    QPolygon poly(count);
    for (int i = 0; i < count; ++i)
        poly.setPoint(i, points[i].x, points[i].y);
    m_d->painter.drawPolygon(poly, m_d->st.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b)
{
    const QRect box = rectFromEdges(l, t, r, b);
    if (box.isEmpty())
        return FALSE;
    if (!m_d->prepareShape(true))
        return TRUE;
    m_d->painter.drawEllipse(outlineBox(box, *m_d->st.pen));
    return TRUE;
}

BOOL CDC::Rectangle(int l, int t, int r, int b)
{
    const QRect box = rectFromEdges(l, t, r, b);
    if (box.isEmpty())
        return FALSE;
    if (!m_d->prepareShape(true))
        return TRUE;
    QPainter& p = m_d->painter;
    const PenData& pen = *m_d->st.pen;
    if (pen.style == PS_NULL) {
        // Without a pen the filled area is one pixel smaller on the right and bottom.
        p.fillRect(box.adjusted(0, 0, -1, -1), m_d->fillBrush);
    } else if (pen.width <= 1) {
        // Interior and frame apart, so that a mix mode touches every pixel once.
        if (m_d->st.brush->style != BS_NULL && box.width() > 2 && box.height() > 2)
            p.fillRect(box.adjusted(1, 1, -1, -1), m_d->fillBrush);
        p.setBrush(Qt::NoBrush);
        // An outline one pixel wide reaches one pixel further than the rectangle's size, so the
        // size is reduced to keep it inside the box.
        p.drawRect(box.adjusted(0, 0, -1, -1));
    } else {
        p.drawRect(box.adjusted(0, 0, -1, -1));
    }
    return TRUE;
}

BOOL CDC::RoundRect(int l, int t, int r, int b, int ellipseWidth, int ellipseHeight)
{
    const QRect box = rectFromEdges(l, t, r, b);
    if (box.isEmpty())
        return FALSE;
    if (!m_d->prepareShape(true))
        return TRUE;
    // GDI gives the corner ellipse's full width and height while Qt wants radii, hence the halves:
    // 16 becomes 8.
    m_d->painter.drawRoundedRect(outlineBox(box, *m_d->st.pen), ellipseWidth / 2.0, ellipseHeight / 2.0);
    return TRUE;
}

// Uses the brush passed in, not the selected one, and ignores the mix mode. The rectangle may have
// its edges in either order; a null brush style paints nothing.
void CDC::FillRect(LPCRECT rect, CBrush* brush)
{
    if (!rect || !brush || !brush->data() || !m_d->prepareCopy())
        return;
    const auto& b = static_cast<const BrushData&>(*brush->data());
    if (b.style == BS_NULL)
        return;
    const QColor c = QColor::fromRgb(m_d->color(b.color));
    const QRect r = rectFromEdges(rect->left, rect->top, rect->right, rect->bottom);
    m_d->fillRect(r, b.style == BS_HATCHED ? QBrush(c, hatchStyle(b.hatch)) : QBrush(c));
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    if (!rect)
        return;
    // The fill colour stays behind as the DC's background colour, as in MFC. It is set before
    // prepareCopy so that the rebuild there already includes it.
    SetBkColor(color);
    if (!m_d->prepareCopy())
        return;
    m_d->fillRect(rectFromEdges(rect->left, rect->top, rect->right, rect->bottom),
                  QBrush(QColor::fromRgb(m_d->color(color))));
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    CRect r(x, y, x + cx, y + cy);
    FillSolidRect(&r, color);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (rect)
        Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft,
                   bottomRight);
}

// The negative sizes make the last column and row: at x 0 with cx 10, the third call runs from 10
// back to 9 and fills column 9. The top and left strips are one pixel short, so the corners they
// share with the other two take bottomRight.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

// Inverting twice restores the picture. A printer cannot read back its page, so the call does
// nothing there.
void CDC::InvertRect(LPCRECT rect)
{
    if (!rect)
        return;
    if (!m_d->raster())
        return;
    m_d->applyRop(m_d->deviceRect(rect->left, rect->top, rect->right, rect->bottom), nullptr, 0, DSTINVERT,
                  nullptr, 0);
}

// Returns the colour actually stored, which on a monochrome surface can differ from the one asked
// for, or CLR_INVALID if the point is outside the surface or the clip.
COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    QImage* img = m_d->surface();
    const QPoint p = QPoint(x, y) + m_d->offset();
    if (!img || !img->rect().contains(p) || (m_d->st.hasClip && !m_d->st.clip.contains(p)))
        return CLR_INVALID;
    m_d->end();
    const QRgb c = m_d->color(color);
    img->setPixel(p, c);
    return vl::fromQRgb(c);
}

// Reads regardless of the clip, unlike SetPixel; a point outside the surface gives CLR_INVALID.
COLORREF CDC::GetPixel(int x, int y) const
{
    const QImage* img = m_d->surface();
    const QPoint p = QPoint(x, y) + m_d->offset();
    if (!img || !img->rect().contains(p))
        return CLR_INVALID;
    return vl::fromQRgb(img->pixel(p));
}

namespace {
int regionKind(const QRegion& r)
{
    const int n = r.rectCount();
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}
} // namespace

int CDC::SelectClipRgn(CRgn* region)
{
    return SelectClipRgn(region, RGN_COPY);
}

// The region is in device coordinates and is copied into the DC, so later changes to the CRgn do
// not move the clip.
int CDC::SelectClipRgn(CRgn* region, int mode)
{
    DcState& st = m_d->st;
    m_d->dirty = true;
    const vl::RegionData* r = region && region->data() && region->data()->kind == vl::GdiKind::Region
                                  ? static_cast<const vl::RegionData*>(region->data().get())
                                  : nullptr;
    if (!r) {
        // Without a region there is nothing to combine with; under RGN_COPY it means removing the
        // clip.
        if (mode != RGN_COPY)
            return RGN_ERROR;
        st.hasClip = false;
        st.clip = QRegion();
        return SIMPLEREGION;
    }
    // With no clip set, combining starts from the whole device area, so RGN_DIFF cuts a hole in
    // it.
    const QRegion current = st.hasClip ? st.clip : QRegion(m_d->bounds());
    switch (mode) {
    case RGN_COPY:
        st.clip = r->region;
        break;
    case RGN_AND:
        st.clip = current.intersected(r->region);
        break;
    case RGN_OR:
        st.clip = current.united(r->region);
        break;
    case RGN_XOR:
        st.clip = current.xored(r->region);
        break;
    case RGN_DIFF:
        st.clip = current.subtracted(r->region);
        break;
    default:
        return RGN_ERROR;
    }
    st.hasClip = true;
    return regionKind(st.clip);
}

// The rectangle is logical, unlike the region given to SelectClipRgn, and is converted once.
// Moving the origin afterwards leaves the clip where it is on the device.
int CDC::IntersectClipRect(int l, int t, int r, int b)
{
    DcState& st = m_d->st;
    const QRect rect = m_d->deviceRect(l, t, r, b);
    if (st.hasClip) {
        st.clip = st.clip.intersected(rect);
    } else {
        // Cut to the device area so that a rectangle wholly outside it is reported as NULLREGION.
        st.clip = QRegion(rect.intersected(m_d->bounds()));
        st.hasClip = true;
    }
    m_d->dirty = true;
    return regionKind(st.clip);
}

int CDC::ExcludeClipRect(int l, int t, int r, int b)
{
    DcState& st = m_d->st;
    if (!st.hasClip) {
        // Excluding needs something to subtract from, so a DC without a clip first gets one that
        // covers the device.
        st.clip = QRegion(m_d->bounds());
        st.hasClip = true;
    }
    st.clip = st.clip.subtracted(m_d->deviceRect(l, t, r, b));
    m_d->dirty = true;
    return regionKind(st.clip);
}

int CDC::GetClipBox(LPRECT rect) const
{
    if (!rect)
        return RGN_ERROR;
    QRect box;
    int kind = SIMPLEREGION;
    if (m_d->st.hasClip) {
        box = m_d->st.clip.boundingRect();
        kind = regionKind(m_d->st.clip);
    } else {
        box = m_d->bounds();
    }
    if (box.isEmpty()) {
        *rect = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    // Back to logical coordinates. QRect's right and bottom name the last pixel inside, RECT's the
    // one after it, hence the added 1.
    box.translate(-m_d->offset());
    *rect = RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    return kind;
}

// With no clip set, a point counts as visible if it lies on the device.
BOOL CDC::PtVisible(int x, int y) const
{
    const QPoint p = QPoint(x, y) + m_d->offset();
    return m_d->st.hasClip ? m_d->st.clip.contains(p) : m_d->bounds().contains(p);
}

BOOL CDC::RectVisible(LPCRECT rect) const
{
    if (!rect)
        return FALSE;
    const QRect r = m_d->deviceRect(rect->left, rect->top, rect->right, rect->bottom);
    return m_d->st.hasClip ? m_d->st.clip.intersects(r) : m_d->bounds().intersects(r);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop)
{
    return StretchBlt(x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth,
                     int srcHeight, DWORD rop)
{
    const unsigned code = (rop >> 16) & 0xFF;
    // Compares the results for a source bit of 1 with those for 0; if they agree, the source plays
    // no part. For 0xCC they are 0x33 and 0x00, so it is needed; for 0xF0 both are 0x30, and
    // PatBlt does the work even with src null.
    const bool needsSource = ((code >> 2) & 0x33) != (code & 0x33);
    if (!needsSource)
        return PatBlt(x, y, width, height, rop);
    if (!src || !src->m_d->surface() || srcWidth == 0 || srcHeight == 0)
        return FALSE;
    const QRect srcRect = src->m_d->deviceRect(xSrc, ySrc, xSrc + srcWidth, ySrc + srcHeight);
    // Only the part of the source that the source surface holds is drawn: the destination keeps its
    // pixels where the source rectangle runs past the picture (a scan smaller than its sheet).
    const QRect kept = srcRect & src->m_d->surface()->rect();
    if (kept.isEmpty())
        return TRUE;
    // A negative size on one side mirrors the picture; on both sides the two cancel out.
    const bool flipX = (srcWidth < 0) != (width < 0), flipY = (srcHeight < 0) != (height < 0);
    // Mirrored here, so that put receives positive sizes and has just the stretching left to do.
    QImage pixels = m_d->fetch(*src->m_d, kept);
    if (flipX || flipY)
        pixels = pixels.mirrored(flipX, flipY);
    const QRect dest = keptDestination(rectFromEdges(x, y, x + width, y + height), srcRect, kept, flipX, flipY);
    // A thin remainder can round to no pixels at all, which is not an error.
    if (dest.isEmpty())
        return TRUE;
    return m_d->put(std::move(pixels), dest.x(), dest.y(), dest.width(), dest.height(), rop) ? TRUE : FALSE;
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    const QRect logical = rectFromEdges(x, y, x + width, y + height);
    if (logical.isEmpty())
        return TRUE;
    // These operations do not read the destination and can go through the painter. A printer comes
    // this way for any other operation as well, painting the brush unless the operation is
    // DSTINVERT.
    if (rop == PATCOPY || rop == BLACKNESS || rop == WHITENESS || !m_d->raster()) {
        if (!m_d->prepareCopy())
            return FALSE;
        // Read after prepareCopy, because that call may have just rebuilt it.
        QBrush brush = m_d->fillBrush;
        if (rop == BLACKNESS || rop == WHITENESS)
            brush = QBrush(rop == BLACKNESS ? Qt::black : Qt::white);
        else if (rop == DSTINVERT)
            return TRUE; // a printer has nothing to invert
        m_d->painter.setCompositionMode(QPainter::CompositionMode_Source);
        m_d->painter.fillRect(logical, brush);
        return TRUE;
    }
    // applyRop takes a plain colour as the pattern, so a hatched brush counts with its colour
    // alone here.
    m_d->applyRop(logical.translated(m_d->offset()), nullptr, m_d->color(m_d->st.brush->color), rop, nullptr,
                  0);
    return TRUE;
}

// Copies without stretching and chooses between two raster operations pixel by pixel. The mask
// must be monochrome and both sizes positive.
BOOL CDC::MaskBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, CBitmap& mask, int xMask,
                  int yMask, DWORD rop4)
{
    auto maskData = std::dynamic_pointer_cast<BitmapData>(mask.data());
    if (!maskData || !maskData->monochrome() || !src || !src->m_d->surface() || !m_d->raster() ||
        width <= 0 || height <= 0)
        return FALSE;
    const QRect dest = m_d->deviceRect(x, y, x + width, y + height);
    const QImage pixels =
        m_d->fetch(*src->m_d, src->m_d->deviceRect(xSrc, ySrc, xSrc + width, ySrc + height));
    const QImage maskPixels = maskData->image.copy(xMask, yMask, width, height);
    const DWORD fore = rop4 & 0x00FFFFFFu;
    // The background operation is in the top byte and is moved to where applyRop looks for a code.
    // 0xAACC0020 gives 0xCC in front and 0xAA behind: the source where the mask is white, the
    // destination unchanged where it is black.
    const DWORD back = ((rop4 >> 8) & 0x00FF0000u);
    m_d->applyRop(dest, &pixels, m_d->color(m_d->st.brush->color), fore, &maskPixels, back);
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count)
{
    return ExtTextOut(x, y, 0, nullptr, text, count < 0 ? 0u : static_cast<UINT>(count), nullptr);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count, const int* dx)
{
    if (!m_d->prepareCopy())
        return FALSE;
    QPainter& p = m_d->painter;
    const DcState& st = m_d->st;
    QRect clipRect;
    if (rect)
        clipRect = rectFromEdges(rect->left, rect->top, rect->right, rect->bottom);
    // The rectangle is filled even when there is no text, so a call with a count of 0 can serve as
    // a plain fill.
    if (rect && (options & ETO_OPAQUE))
        p.fillRect(clipRect, QColor::fromRgb(m_d->color(st.bk)));
    if (!text || count == 0)
        return TRUE;
    const int n = static_cast<int>(count);
    const FontData& font = *st.font;

    // Pieces drawn one by one when the caller gives the advances.
    struct Piece
    {
        int offset, length, x;
    };
    std::vector<Piece> pieces;
    int width = 0;
    const bool updateCp = (st.align & TA_UPDATECP) != 0;
    // TA_CENTER includes the bit of TA_RIGHT, so it serves as the mask for the horizontal setting;
    // TA_BASELINE does the same for the vertical one below.
    const UINT horiz = st.align & TA_CENTER;
    // Each character takes one advance from dx. A two-byte character followed by a plain letter
    // gives pieces of length 2 and 1 that use dx[0] and dx[1].
    if (dx) {
        int i = 0, k = 0;
        while (i < n) {
            int len = 1;
            if (!font.music) // one UTF-8 sequence per advance
                while (i + len < n && (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80)
                    ++len;
            pieces.push_back({i, len, width});
            width += dx[k++];
            i += len;
        }
    } else {
        // Only placing, moving the current position or a background needs the run's width.
        if (horiz != TA_LEFT || updateCp || st.bkMode == OPAQUE)
            width = m_d->textWidth(text, n);
        pieces.push_back({0, n, 0});
    }

    // With TA_UPDATECP the position passed in is ignored and the run starts at the current
    // position.
    if (updateCp) {
        x = st.cp.x();
        y = st.cp.y();
    }
    int left = x;
    if (horiz == TA_CENTER)
        left = x - width / 2;
    else if (horiz == TA_RIGHT)
        left = x - width;
    // Whatever the alignment, drawing needs the baseline: top alignment adds the ascent, bottom
    // alignment subtracts the descent.
    const UINT vert = st.align & TA_BASELINE;
    int baseline = y;
    if (vert == TA_TOP)
        baseline = y + font.ascent;
    else if (vert == TA_BOTTOM)
        baseline = y - font.descent;
    // The current position moves past the run, to the left for right-aligned text; centred text
    // leaves it in place.
    if (updateCp)
        m_d->st.cp.setX(horiz == TA_LEFT ? x + width : horiz == TA_RIGHT ? x - width : x);

    // Escapement is in tenths of a degree, so 3600 is a full turn and counts as upright.
    const bool rotated = font.lf.lfEscapement % 3600 != 0;
    const bool clipped = rect && (options & ETO_CLIPPED);
    // The pen and font a run sets need no restoring (every other drawing sets its own); a clip or a
    // turn does, and saving costs a PDF its graphics state written out twice.
    const bool restore = clipped || rotated;
    if (restore)
        p.save();
    // Intersecting keeps the DC's own clip in force as well.
    if (clipped)
        p.setClipRect(clipRect, Qt::IntersectClip);
    if (rotated) {
        // Escapement turns the run counter-clockwise about the reference point.
        p.translate(x, y);
        // Qt turns clockwise for positive angles when y grows downwards, hence the minus: an
        // escapement of 900 becomes -90 degrees and the text runs upwards.
        p.rotate(-font.lf.lfEscapement / 10.0);
        p.translate(-x, -y);
    }
    // Filled after the turn, so that the background follows the text.
    if (st.bkMode == OPAQUE)
        p.fillRect(QRect(left, baseline - font.ascent, width, font.ascent + font.descent),
                   QColor::fromRgb(m_d->color(st.bk)));
    for (const Piece& piece : pieces)
        m_d->drawRun(left + piece.x, baseline, text + piece.offset, piece.length);
    if (restore)
        p.restore();
    return TRUE;
}

namespace {

// A line of DrawText with its byte range.
struct TextLine
{
    std::string text;
    int width;
};

// Drops the marks without recording where they were, so no underline is drawn: "&File" gives
// "File" and "A && B" gives "A & B". An ampersand at the very end stays.
std::string stripPrefix(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size())
            ++i; // "&&" stands for "&"; "&x" marks x as the mnemonic
        out += s[i];
    }
    return out;
}

} // namespace

// Prepares the text, splits it into measured lines, and then either reports the size or draws the
// lines with ExtTextOut. Returns the total height in both cases.
int CDC::DrawText(LPCTSTR text, int count, LPRECT rect, UINT format)
{
    if (!text || !rect)
        return 0;
    std::string s(text, count < 0 ? std::strlen(text) : static_cast<size_t>(count));
    if (!(format & DT_NOPREFIX))
        s = stripPrefix(s);
    if (format & DT_EXPANDTABS) {
        std::string t;
        // A tab becomes eight spaces wherever it stands; it does not advance to a column.
        for (char c : s)
            t += c == '\t' ? std::string(8, ' ') : std::string(1, c);
        s = t;
    }
    const int boxWidth = rect->right - rect->left;
    auto widthOf = [&](const std::string& line) {
        return m_d->textWidth(line.data(), static_cast<int>(line.size()));
    };

    std::vector<TextLine> lines;
    auto addLine = [&](const std::string& line) { lines.push_back({line, widthOf(line)}); };
    if (format & DT_SINGLELINE) {
        // Line ends become spaces, so the text stays on one line whatever it contains.
        for (char& c : s)
            if (c == '\n' || c == '\r')
                c = ' ';
        addLine(s);
    } else {
        size_t start = 0;
        // The test allows start to equal the size, so text ending in a line feed gets an empty
        // last line: "a\n" counts as two lines, and an empty text as one.
        while (start <= s.size()) {
            size_t nl = s.find('\n', start);
            std::string para = s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            // Accepts lines that end in a carriage return and a line feed.
            if (!para.empty() && para.back() == '\r')
                para.pop_back();
            if (format & DT_WORDBREAK) {
                // Break between words where the line would pass the right edge.
                std::string line;
                size_t i = 0;
                while (i < para.size()) {
                    size_t end = para.find(' ', i);
                    std::string word = para.substr(i, end == std::string::npos ? std::string::npos : end - i);
                    std::string candidate = line.empty() ? word : line + " " + word;
                    // If the box is wide enough for "aa bb" but not for more, "aa bb cc" gives "aa
                    // bb" and "cc". A single word wider than the box stays whole on its own line,
                    // as an empty line is not broken.
                    if (!line.empty() && widthOf(candidate) > boxWidth) {
                        addLine(line);
                        line = word;
                    } else {
                        line = candidate;
                    }
                    if (end == std::string::npos)
                        break;
                    i = end + 1;
                }
                // Adds the remainder, and also gives an empty paragraph its blank line.
                addLine(line);
            } else {
                addLine(para);
            }
            if (nl == std::string::npos)
                break;
            start = nl + 1;
        }
    }

    TEXTMETRIC tm;
    GetTextMetrics(&tm);
    const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    const int totalHeight = lineHeight * static_cast<int>(lines.size());
    // Only measures: the rectangle keeps its left and top and is set to the widest line and the
    // total height. With DT_WORDBREAK its incoming width has already decided the breaks.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& l : lines)
            widest = std::max(widest, l.width);
        rect->right = rect->left + widest;
        rect->bottom = rect->top + totalHeight;
        return totalHeight;
    }

    int y = rect->top;
    // Vertical placement applies to single-line text; several lines start at the top.
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        y = rect->bottom - lineHeight;

    // The positions below are computed for the top left corner of each line, so the caller's
    // alignment is set aside and put back at the end. Clearing it also switches off TA_UPDATECP,
    // which would override them.
    const UINT oldAlign = SetTextAlign(TA_LEFT | TA_TOP);
    const UINT clip = (format & DT_NOCLIP) ? 0u : static_cast<UINT>(ETO_CLIPPED);
    for (const TextLine& l : lines) {
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (boxWidth - l.width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - l.width;
        ExtTextOut(x, y, clip, rect, l.text.data(), static_cast<UINT>(l.text.size()), nullptr);
        y += lineHeight;
    }
    SetTextAlign(oldAlign);
    return totalHeight;
}

// The height is the font's and does not depend on the text. A count of zero or less gives width 0,
// so a negative count does not mean null-terminated text here.
CSize CDC::GetTextExtent(LPCTSTR text, int count) const
{
    const FontData& f = *m_d->st.font;
    if (!text || count <= 0)
        return CSize(0, f.ascent + f.descent);
    return CSize(m_d->textWidth(text, count), f.ascent + f.descent);
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC tm) const
{
    if (!tm)
        return FALSE;
    const FontData& f = *m_d->st.font;
    *tm = TEXTMETRIC{};
    // The same sum GetTextExtent gives, so line heights from either call agree.
    tm->tmHeight = f.ascent + f.descent;
    tm->tmAscent = f.ascent;
    tm->tmDescent = f.descent;
    tm->tmInternalLeading = f.internalLeading;
    tm->tmExternalLeading = f.externalLeading;
    tm->tmAveCharWidth = f.aveCharWidth;
    tm->tmMaxCharWidth = f.maxCharWidth;
    // A weight of zero means no preference in a LOGFONT and is reported as normal.
    tm->tmWeight = f.lf.lfWeight <= 0 ? FW_NORMAL : f.lf.lfWeight;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = m_d->caps.dpiX;
    tm->tmFirstChar = f.music ? 0x20 : 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = f.music ? 0x20 : '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = f.lf.lfItalic;
    tm->tmUnderlined = f.lf.lfUnderline;
    tm->tmStruckOut = f.lf.lfStrikeOut;
    tm->tmPitchAndFamily = f.lf.lfPitchAndFamily;
    tm->tmCharSet = f.lf.lfCharSet;
    return TRUE;
}

// Answers metric queries alone; asking for outline or bitmap data gives GDI_ERROR. Success returns
// 0.
DWORD CDC::GetGlyphOutline(UINT ch, UINT format, LPGLYPHMETRICS gm, DWORD /*bufferSize*/, LPVOID /*buffer*/,
                           const MAT2* /*matrix*/) const
{
    if (format != GGO_METRICS || !gm)
        return GDI_ERROR;
    const FontData& f = *m_d->st.font;
    QRectF box;
    double advance = 0;
    if (f.music) {
        // Codes in a music font are single bytes, so larger values are refused before the cast
        // would cut them down.
        if (ch > 0xFF || !f.music->glyphMetrics(static_cast<BYTE>(ch), f.emPixels, &box, &advance))
            return GDI_ERROR;
    } else {
        const char32_t ch32 = ch;
        const QRawFont raw = QRawFont::fromFont(f.font);
        const QList<quint32> idx =
            raw.glyphIndexesForString(QString::fromUcs4(reinterpret_cast<const char32_t*>(&ch32), 1));
        // Index 0 is the font's mark for a missing character, which counts as a failure.
        if (idx.isEmpty() || idx.first() == 0)
            return GDI_ERROR;
        box = raw.boundingRect(idx.first());
        advance = raw.advancesForGlyphIndexes(idx).first().x();
    }
    // Rounded outwards so that the box covers all the ink: from 0.3 to 5.2 it spans 0 to 6.
    const int left = static_cast<int>(std::floor(box.left()));
    const int top = static_cast<int>(std::floor(box.top()));
    const int right = static_cast<int>(std::ceil(box.right()));
    const int bottom = static_cast<int>(std::ceil(box.bottom()));
    // An empty glyph (a space) reports a one-pixel box, as GDI does.
    gm->gmBlackBoxX = static_cast<UINT>(std::max(1, right - left));
    gm->gmBlackBoxY = static_cast<UINT>(std::max(1, bottom - top));
    // Glyph boxes measure y downwards from the baseline, and the origin is reported upwards: a top
    // of -7.4 becomes -8 and is given as 8.
    gm->gmptGlyphOrigin = POINT{left, -top};
    gm->gmCellIncX = static_cast<SHORT>(std::lround(advance));
    gm->gmCellIncY = 0;
    return 0;
}

// The array must hold last - first + 1 entries, and entry 0 belongs to first.
BOOL CDC::GetCharABCWidths(UINT first, UINT last, LPABC abc) const
{
    if (!abc || last < first)
        return FALSE;
    const FontData& f = *m_d->st.font;
    // The black box in whole pixels around the glyph's ink; the bearings take up the rest of the advance.
    auto fill = [](ABC& out, const QRectF& box, int advance) {
        // The three parts add up to the advance: ink from 1 to 7 with advance 8 gives 1, 6 and 1.
        // Ink that passes the advance makes abcC negative. Without ink the whole advance goes into
        // abcC.
        if (box.isEmpty()) {
            out = ABC{0, 0, advance};
            return;
        }
        const int left = static_cast<int>(std::floor(box.left()));
        const int right = static_cast<int>(std::ceil(box.right()));
        out.abcA = left;
        out.abcB = static_cast<UINT>(right - left);
        out.abcC = advance - right;
    };
    if (f.music) {
        for (UINT ch = first; ch <= last; ++ch) {
            ABC& out = abc[ch - first];
            QRectF box;
            double advance = 0;
            // A character the music font does not have takes no width, and the loop carries on
            // with the rest.
            if (ch > 0xFF || !f.music->glyphMetrics(static_cast<BYTE>(ch), f.emPixels, &box, &advance))
                out = ABC{0, 0, 0};
            else
                fill(out, box, static_cast<int>(std::lround(advance)));
        }
        return TRUE;
    }
    const QRawFont raw = QRawFont::fromFont(f.font);
    const QFontMetrics metrics(f.font);
    for (UINT ch = first; ch <= last; ++ch) {
        const char32_t ch32 = ch;
        const QString s = QString::fromUcs4(&ch32, 1);
        // The advance text output uses, so that summed widths agree with the extent of the same text.
        const int advance = metrics.horizontalAdvance(s);
        const QList<quint32> idx = raw.glyphIndexesForString(s);
        QRectF box;
        // A character missing from the font has no box of its own here, so fill reports its
        // advance alone.
        if (idx.size() == 1 && idx.first() != 0)
            box = raw.boundingRect(idx.first());
        fill(abc[ch - first], box, advance);
    }
    return TRUE;
}
