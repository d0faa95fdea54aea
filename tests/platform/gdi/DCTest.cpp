// GDI pixel rules that the program's drawing code relies on.

#include "tests/platform/gdi/GdiTestImage.h"

#include <cstring>
#include <gtest/gtest.h>

using vl::test::Canvas;
using vl::test::inked;
using Pixels = std::set<std::pair<int, int>>;

namespace {

Pixels box(int l, int t, int r, int b) // pixels l..r-1, t..b-1
{
    Pixels p;
    // An empty range adds nothing. frame() relies on this for rectangles up to two pixels across,
    // which have no interior to take away.
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x)
            p.insert({x, y});
    return p;
}

// The one-pixel outline of the same half-open rectangle: the full box less a box one pixel smaller
// on each side. frame(2, 3, 9, 8) is 7 * 5 - 5 * 3 = 20 pixels.
Pixels frame(int l, int t, int r, int b)
{
    Pixels p = box(l, t, r, b);
    for (auto q : box(l + 1, t + 1, r - 1, b - 1))
        p.erase(q);
    return p;
}

} // namespace

TEST(CDC, LinesLeaveOutTheirLastPixel)
{
    struct Case
    {
        POINT from, to;
        Pixels expected;
    };
    // The pixel left out is the one at the end point, whichever way the line runs. From 2 to 8 the
    // columns 2 to 7 are inked, from 8 to 2 the columns 8 to 3. A line to its own start inks
    // nothing.
    const Case cases[] = {
        {{2, 3}, {8, 3}, box(2, 3, 8, 4)},
        {{8, 3}, {2, 3}, box(3, 3, 9, 4)},
        {{4, 1}, {4, 7}, box(4, 1, 5, 7)},
        {{4, 7}, {4, 1}, box(4, 2, 5, 8)},
        {{1, 1}, {5, 5}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {{5, 5}, {1, 1}, {{5, 5}, {4, 4}, {3, 3}, {2, 2}}},
        {{1, 5}, {5, 1}, {{1, 5}, {2, 4}, {3, 3}, {4, 2}}},
        {{6, 6}, {6, 6}, {}},
    };
    for (const Case& c : cases) {
        Canvas cv(12, 10);
        cv.dc.MoveTo(c.from);
        cv.dc.LineTo(c.to);
        EXPECT_EQ(inked(cv.done()), c.expected)
            << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
        // The position moves to the end point even though that pixel is not drawn, so a following
        // LineTo would start there.
        EXPECT_EQ(cv.dc.GetCurrentPosition(), CPoint(c.to));
    }
}

TEST(CDC, RectanglesKeepRightAndBottomOutside)
{
    CPen nullPen(PS_NULL, 0, 0);
    CBrush black(RGB(0, 0, 0));
    CRect r(2, 3, 9, 8);

    Canvas outlined(12, 12);
    // Without a brush just the outline of the new DC's black pen remains, which makes the result
    // comparable with frame().
    outlined.dc.SelectStockObject(NULL_BRUSH);
    outlined.dc.Rectangle(&r);
    EXPECT_EQ(inked(outlined.done()), frame(2, 3, 9, 8));

    Canvas filled(12, 12);
    filled.dc.SelectObject(&black);
    // The default black pen is still selected, so border and fill together make the full 7 by 5
    // block.
    filled.dc.Rectangle(&r);
    EXPECT_EQ(inked(filled.done()), box(2, 3, 9, 8));

    // Without a pen the fill stops one pixel short on the right and bottom.
    Canvas noPen(12, 12);
    noPen.dc.SelectObject(&nullPen);
    noPen.dc.SelectObject(&black);
    noPen.dc.Rectangle(&r);
    EXPECT_EQ(inked(noPen.done()), box(2, 3, 8, 7));

    Canvas fill(12, 12);
    // FillRect draws no border, so it reaches the last column and row inside the rectangle, unlike
    // Rectangle without a pen.
    fill.dc.FillRect(&r, &black);
    EXPECT_EQ(inked(fill.done()), box(2, 3, 9, 8));

    Canvas solid(12, 12);
    // This overload takes a width and a height: 2 + 7 = 9 and 3 + 5 = 8 give the same rectangle as
    // above.
    solid.dc.FillSolidRect(2, 3, 7, 5, RGB(255, 0, 0));
    EXPECT_EQ(inked(solid.done()), box(2, 3, 9, 8));
    // FillSolidRect leaves its colour behind as the DC's background colour, which later text or
    // opaque drawing would pick up.
    EXPECT_EQ(solid.dc.GetBkColor(), RGB(255, 0, 0));
}

TEST(CDC, ShapesStayInsideTheirBoundingBox)
{
    CBrush black(RGB(0, 0, 0));
    // The array holds the four corners of a rectangle. Filled without a pen, it covers columns 1
    // to 9 and rows 1 to 7, leaving out the right and bottom edges.
    const POINT tri[] = {{1, 1}, {10, 1}, {10, 8}, {1, 8}};
    Canvas poly(14, 12);
    CPen nullPen(PS_NULL, 0, 0);
    poly.dc.SelectObject(&nullPen);
    poly.dc.SelectObject(&black);
    poly.dc.Polygon(tri, 4);
    EXPECT_EQ(inked(poly.done()), box(1, 1, 10, 8));

    Canvas ellipse(14, 14);
    ellipse.dc.SelectObject(&black);
    ellipse.dc.Ellipse(1, 2, 11, 12);
    const Pixels e = inked(ellipse.done());
    // The starting values lie outside the 14 by 14 canvas, so the first inked pixel replaces them
    // and an empty drawing fails the checks.
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (auto [x, y] : e) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    // The right and bottom of the bounding box are exclusive, so 11 and 12 give 10 and 11 as the
    // last inked column and row.
    EXPECT_EQ(minX, 1);
    EXPECT_EQ(maxX, 10);
    EXPECT_EQ(minY, 2);
    EXPECT_EQ(maxY, 11);
}

TEST(CDC, PolygonFillModes)
{
    // A pentagram: its middle is outside with alternate filling and inside with winding filling.
    const POINT star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    CPen nullPen(PS_NULL, 0, 0);
    CBrush black(RGB(0, 0, 0));
    for (int mode : {ALTERNATE, WINDING}) {
        Canvas cv(40, 40);
        cv.dc.SelectObject(&nullPen);
        cv.dc.SelectObject(&black);
        cv.dc.SetPolyFillMode(mode);
        // Polygon joins the last point to the first, which supplies the fifth stroke of the star.
        cv.dc.Polygon(star, 5);
        const QImage img = cv.done();
        img.save(QString::fromStdString(
            vl::test::picturePath(mode == WINDING ? "star-winding.png" : "star-alternate.png")));
        // The outline goes round the centre twice, an even count that alternate filling treats as
        // outside. The point (20, 8) lies in the top tip, which is enclosed once and so is black
        // in both modes.
        EXPECT_EQ(img.pixel(20, 20) & 0xffffff, mode == WINDING ? 0u : 0xffffffu);
        EXPECT_EQ(img.pixel(20, 8) & 0xffffff, 0u);
    }
}

TEST(CDC, MixModesTwiceRestoreThePicture)
{
    // Neighbouring pixels of this picture differ, so a pixel that is not put back exactly shows in
    // the final comparison.
    QImage start(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            start.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) & 0xff));
    const POINT band[] = {{3, 3}, {30, 5}, {12, 25}, {3, 3}};
    // With the pens chosen below, all three modes invert what they touch. Inverting twice cancels
    // out, also where the shapes cross, so the second pass must restore the picture.
    for (int rop : {R2_XORPEN, R2_NOTXORPEN, R2_NOT}) {
        QImage img = start;
        CDC dc;
        dc.attachImage(&img);
        // A white pen leaves the picture alone in NOT-XOR mode: use black there.
        CPen pen(PS_SOLID, 0, rop == R2_NOTXORPEN ? RGB(0, 0, 0) : RGB(255, 255, 255));
        dc.SelectObject(&pen);
        dc.SelectStockObject(NULL_BRUSH);
        dc.SetROP2(rop);
        for (int pass = 0; pass < 2; ++pass) {
            dc.Polyline(band, 4);
            dc.Rectangle(5, 6, 35, 20);
            dc.Ellipse(8, 2, 30, 28);
            dc.MoveTo(0, 29);
            dc.LineTo(39, 0);
            // The image is compared while no DC is attached to it. Pen, brush and mix mode are not
            // set again, so the second pass depends on their surviving the detach and attach.
            if (pass == 0) {
                dc.detachImage();
                EXPECT_NE(img, start) << rop;
                dc.attachImage(&img);
            }
        }
        dc.detachImage();
        EXPECT_EQ(img, start) << "mix mode " << rop;
    }
}

// Under XOR a pixel drawn twice turns white again, so a corner shared by two sides would be
// missing from the inked set if both sides drew it.
TEST(CDC, XorFrameInvertsEachPixelOnce)
{
    Canvas cv(12, 12);
    cv.dc.SetROP2(R2_XORPEN);
    CPen white(PS_SOLID, 0, RGB(255, 255, 255));
    cv.dc.SelectObject(&white);
    cv.dc.SelectStockObject(NULL_BRUSH);
    cv.dc.Rectangle(2, 3, 9, 8);
    // The corner (6, 10) belongs to both segments but must be inverted once. The end point (6, 11)
    // is left out as with LineTo, so the row from 1 to 6 is all that remains.
    const POINT open[] = {{1, 10}, {6, 10}, {6, 11}};
    cv.dc.Polyline(open, 3);
    Pixels expected = frame(2, 3, 9, 8);
    for (auto p : box(1, 10, 7, 11))
        expected.insert(p);
    EXPECT_EQ(inked(cv.done()), expected);
}

TEST(CDC, ClippingLimitsEveryDrawing)
{
    CBrush black(RGB(0, 0, 0));
    {
        Canvas cv(20, 20);
        EXPECT_EQ(cv.dc.IntersectClipRect(5, 5, 15, 15), SIMPLEREGION);
        // Cutting a hole leaves more than one rectangle, hence COMPLEXREGION. The clip box below
        // still reports the outer bounds and ignores the hole.
        EXPECT_EQ(cv.dc.ExcludeClipRect(8, 8, 10, 10), COMPLEXREGION);
        CRect clip;
        EXPECT_EQ(cv.dc.GetClipBox(&clip), COMPLEXREGION);
        EXPECT_EQ(clip, CRect(5, 5, 15, 15));
        CRect all(0, 0, 20, 20);
        cv.dc.FillRect(&all, &black);
        Pixels expected = box(5, 5, 15, 15);
        for (auto p : box(8, 8, 10, 10))
            expected.erase(p);
        EXPECT_EQ(inked(cv.done()), expected);
    }
    {
        // Clip regions are in device units and do not move with the viewport origin.
        Canvas cv(20, 20);
        CRgn rgn;
        rgn.CreateEllipticRgn(0, 0, 20, 20);
        cv.dc.SelectClipRgn(&rgn);
        cv.dc.SetViewportOrg(10, 10);
        CRect clip, rgnBox;
        cv.dc.GetClipBox(&clip);
        rgn.GetRgnBox(&rgnBox);
        // GetClipBox answers in logical units. With the viewport origin at 10, device 0 is logical
        // -10, so the region's device box has to be shifted before the two can match.
        rgnBox.OffsetRect(-10, -10);
        EXPECT_EQ(clip, rgnBox);
        CRect all(-10, -10, 10, 10);
        cv.dc.FillRect(&all, &black);
        // Removing the region leaves the whole 20 by 20 surface as the clip, again reported in
        // logical units.
        cv.dc.SelectClipRgn(nullptr);
        EXPECT_EQ(cv.dc.GetClipBox(&clip), SIMPLEREGION);
        EXPECT_EQ(clip, CRect(-10, -10, 10, 10));
        const QImage img = cv.done();
        // The corner lies outside the ellipse and keeps its white, although the filled rectangle
        // covers it.
        EXPECT_EQ(img.pixel(0, 0) & 0xffffff, 0xffffffu);
        EXPECT_EQ(img.pixel(10, 10) & 0xffffff, 0u);
    }
}

TEST(CDC, ViewportOriginMovesLogicalCoordinates)
{
    Canvas cv(20, 20);
    cv.dc.SetViewportOrg(5, 4);
    cv.dc.SetWindowOrg(1, 1);
    CPoint p(0, 0);
    cv.dc.LPtoDP(&p);
    // Device is logical - window origin + viewport origin: 0 - 1 + 5 = 4 across and 0 - 1 + 4 = 3
    // down.
    EXPECT_EQ(p, CPoint(4, 3));
    cv.dc.DPtoLP(&p);
    EXPECT_EQ(p, CPoint(0, 0));
    CRect r(0, 0, 2, 2);
    CBrush black(RGB(0, 0, 0));
    cv.dc.FillRect(&r, &black);
    EXPECT_EQ(inked(cv.done()), box(4, 3, 6, 5));
}

TEST(CDC, SaveAndRestoreBringBackAttributesAndObjects)
{
    Canvas cv(4, 4);
    CPen red(PS_SOLID, 0, RGB(255, 0, 0));
    const int level = cv.dc.SaveDC();
    CPen* old = cv.dc.SelectObject(&red);
    cv.dc.SetROP2(R2_XORPEN);
    cv.dc.SetTextAlign(TA_BASELINE | TA_CENTER);
    cv.dc.SetViewportOrg(3, 3);
    cv.dc.IntersectClipRect(0, 0, 1, 1);
    // A second save on top of the first: restoring to level has to undo both, not just the latest.
    cv.dc.SaveDC();
    cv.dc.SetBkMode(TRANSPARENT);
    EXPECT_TRUE(cv.dc.RestoreDC(level));
    EXPECT_EQ(cv.dc.GetCurrentPen(), old);
    EXPECT_EQ(cv.dc.GetROP2(), R2_COPYPEN);
    EXPECT_EQ(cv.dc.GetTextAlign(), static_cast<UINT>(TA_TOP | TA_LEFT));
    EXPECT_EQ(cv.dc.GetViewportOrg(), CPoint(0, 0));
    EXPECT_EQ(cv.dc.GetBkMode(), OPAQUE);
    CRect clip;
    cv.dc.GetClipBox(&clip);
    EXPECT_EQ(clip, CRect(0, 0, 4, 4));
    // Restoring to the first level also discarded the save above it, so nothing is left for a
    // relative restore to go back to.
    EXPECT_FALSE(cv.dc.RestoreDC(-1));
}

TEST(CDC, PatBltAndInvertRect)
{
    Canvas cv(10, 10);
    CBrush grey(RGB(0x80, 0x80, 0x80));
    cv.dc.SelectObject(&grey);
    // PatBlt takes a width and a height and covers 2 to 5, while the rectangle below is given by
    // its corners and covers 4 to 7. They overlap in pixels 4 and 5, where 0xff ^ 0x80 = 0x7f is
    // inverted to 0x80.
    cv.dc.PatBlt(2, 2, 4, 4, PATINVERT);
    CRect r(4, 4, 8, 8);
    cv.dc.InvertRect(&r);
    const QImage img = cv.done();
    EXPECT_EQ(img.pixel(2, 2) & 0xffffff, 0x7f7f7fu); // white xor grey
    EXPECT_EQ(img.pixel(5, 5) & 0xffffff, 0x808080u); // then inverted
    EXPECT_EQ(img.pixel(7, 7) & 0xffffff, 0u);        // white inverted
    EXPECT_EQ(img.pixel(6, 6) & 0xffffff, 0u);
    EXPECT_EQ(img.pixel(8, 8) & 0xffffff, 0xffffffu);
}

TEST(CDC, DashedPenLeavesGapsAndThickPenCoversItsWidth)
{
    Canvas cv(60, 20);
    CPen dash(PS_DASH, 0, RGB(0, 0, 0));
    CPen thick(PS_SOLID, 5, RGB(0, 0, 0));
    cv.dc.SelectObject(&dash);
    cv.dc.MoveTo(0, 2);
    cv.dc.LineTo(60, 2);
    cv.dc.SelectObject(&thick);
    cv.dc.MoveTo(10, 12);
    cv.dc.LineTo(50, 12);
    const QImage img = cv.done();
    img.save(QString::fromStdString(vl::test::picturePath("pens.png")));
    // Counts the white pixels in the dashed row. The bounds are loose: they ask for visible gaps
    // that cover less than half of the 60 pixels, not for an exact pattern.
    int gaps = 0;
    for (int x = 0; x < 60; ++x)
        gaps += (img.pixel(x, 2) & 0xffffff) != 0;
    EXPECT_GT(gaps, 5);
    EXPECT_LT(gaps, 30);
    // A width of 5 centred on row 12 covers rows 10 to 14.
    for (int y = 10; y <= 14; ++y)
        EXPECT_EQ(img.pixel(30, y) & 0xffffff, 0u) << y;
    EXPECT_EQ(img.pixel(30, 8) & 0xffffff, 0xffffffu);
}

TEST(CDC, CurvesAndHatchesRender)
{
    Canvas cv(120, 80);
    CPen pen(PS_SOLID, 0, RGB(0, 0, 160));
    CBrush hatch(HS_DIAGCROSS, RGB(200, 0, 0));
    cv.dc.SelectObject(&pen);
    cv.dc.SelectObject(&hatch);
    cv.dc.RoundRect(4, 4, 60, 40, 12, 12);
    const POINT bezier[] = {{64, 70}, {70, 5}, {110, 5}, {116, 70}};
    cv.dc.PolyBezier(bezier, 4);
    // Arcs run counterclockwise by default, here from the right end at (60, 61) over the top to
    // the left end at (10, 61).
    cv.dc.Arc(10, 44, 60, 78, 60, 61, 10, 61); // the upper half
    cv.dc.Draw3dRect(70, 50, 30, 20, RGB(255, 255, 255), RGB(0, 0, 0));
    const QImage img = cv.done();
    img.save(QString::fromStdString(vl::test::picturePath("curves.png")));
    // Samples one pixel above the start (64, 70), since the curve leaves it almost straight up
    // towards its control point (70, 5).
    EXPECT_EQ(img.pixel(64, 69) & 0xffffff, 0x0000a0u) << "bezier starts at its first point";
    EXPECT_EQ(img.pixel(35, 44) & 0xffffff, 0x0000a0u) << "arc passes the top";
    EXPECT_EQ(img.pixel(35, 77) & 0xffffff, 0xffffffu) << "arc leaves out the lower half";
    // The bottom right corner of the 3D rectangle is at 70 + 30 - 1 = 99 and 50 + 20 - 1 = 69 and
    // takes the second colour. The top left corner checked next takes the first.
    EXPECT_EQ(img.pixel(99, 69) & 0xffffff, 0u);
    EXPECT_EQ(img.pixel(70, 50) & 0xffffff, 0xffffffu);
}

TEST(CDC, InvertedFrameInsideAClipRegionTwiceRestores)
{
    // A drag frame: the ring between two rectangles as the clip, its clip box inverted with a brush.
    QImage start(40, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            start.setPixel(x, y, qRgb(x * 5, 255 - y * 5, 90));
    QImage img = start;
    CDC dc;
    dc.attachImage(&img);
    CRgn outer, inner, ring;
    outer.CreateRectRgn(5, 5, 35, 30);
    inner.CreateRectRgn(8, 8, 32, 27);
    // CombineRgn writes into a region that must already exist, so an empty one is created for it.
    ring.CreateRectRgn(0, 0, 0, 0);
    // The inner rectangle lies wholly within the outer one, so XOR leaves the band between them, 3
    // pixels wide on each side.
    EXPECT_EQ(ring.CombineRgn(&outer, &inner, RGN_XOR), COMPLEXREGION);
    CBrush grey(RGB(0x80, 0x80, 0x80));
    dc.SelectObject(&grey);
    dc.SelectClipRgn(&ring);
    CRect box;
    dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(5, 5, 35, 30));
    // The blit covers the whole clip box, but the clip confines it to the ring: (6, 6) changes and
    // the middle does not.
    dc.PatBlt(box.left, box.top, box.Width(), box.Height(), PATINVERT);
    EXPECT_NE(img.pixel(6, 6), start.pixel(6, 6));
    EXPECT_EQ(img.pixel(20, 20), start.pixel(20, 20));
    // XOR with the same brush a second time cancels the first, which is how a drag frame is
    // erased.
    dc.PatBlt(box.left, box.top, box.Width(), box.Height(), PATINVERT);
    dc.detachImage();
    EXPECT_EQ(img, start);
}

TEST(CDC, ExtTextOutPlacesCharactersAtGivenAdvancesAndFillsItsRectangle)
{
    Canvas cv(120, 40);
    CFont font;
    LOGFONT lf{};
    lf.lfHeight = -20;
    std::strcpy(lf.lfFaceName, "Arial");
    font.CreateFontIndirect(&lf);
    cv.dc.SelectObject(&font);
    cv.dc.SetBkMode(TRANSPARENT);
    // ETO_OPAQUE fills the rectangle with this colour even though the background mode is
    // transparent.
    cv.dc.SetBkColor(RGB(0, 200, 0));
    // The advances replace the font's own widths, so the three letters start at x = 5, 35 and 65,
    // far enough apart to be counted singly.
    const int dx[3] = {30, 30, 30};
    CRect r(0, 0, 120, 40);
    cv.dc.ExtTextOut(5, 5, ETO_OPAQUE, &r, "lll", dx);
    const QImage img = cv.done();
    int strokes = 0;
    // Counts changes from not black to black along row 20, one for the left edge of each letter.
    // It starts at 1 because it looks at the pixel before.
    for (int x = 1; x < 120; ++x)
        strokes += (img.pixel(x, 20) & 0xffffff) == 0 && (img.pixel(x - 1, 20) & 0xffffff) != 0;
    EXPECT_EQ(strokes, 3);
    EXPECT_EQ(img.pixel(119, 39) & 0xffffff, 0x00c800u);
}
