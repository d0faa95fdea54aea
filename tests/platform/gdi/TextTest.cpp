// Fonts from LOGFONT and text output placed by its alignment.

#include "platform/music_font/MusicFont.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using vl::test::Canvas;
using vl::test::inked;

namespace {

// A negative height asks for a character height and a positive one for a cell height. Escapement
// is in tenths of a degree, so 900 turns the text a quarter counter-clockwise; orientation follows
// it.
LOGFONT logFont(LONG height, const char* face, LONG weight = FW_NORMAL, LONG escapement = 0)
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfEscapement = lf.lfOrientation = escapement;
    // At most LF_FACESIZE - 1 characters are copied into the zeroed structure, so a name that is
    // too long is cut and still ends in a NUL.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// Grows a rectangle over the pixels that inked() yields, starting from a null one that united()
// ignores. An image without ink gives a null rectangle. QRect::right() and bottom() name the last
// inked column and row, not the ones after them.
QRect inkBox(const QImage& img)
{
    QRect r;
    for (auto [x, y] : inked(img))
        r = r.united(QRect(x, y, 1, 1));
    return r;
}

} // namespace

// A known face name decides by itself, whatever its letter case. The family and pitch bits count
// only for an unknown name, and with neither to go by the sans face is taken.
TEST(CFont, FacesResolveToMetricCompatibleOnes)
{
    EXPECT_EQ(vl::resolveFontFamily("Times New Roman", 0), CString("Liberation Serif"));
    EXPECT_EQ(vl::resolveFontFamily("arial", 0), CString("Liberation Sans"));
    EXPECT_EQ(vl::resolveFontFamily("Courier New", 0), CString("Liberation Mono"));
    EXPECT_EQ(vl::resolveFontFamily("No Such Face", FF_ROMAN), CString("Liberation Serif"));
    EXPECT_EQ(vl::resolveFontFamily("No Such Face", FF_MODERN | FIXED_PITCH), CString("Liberation Mono"));
    EXPECT_EQ(vl::resolveFontFamily("No Such Face", FF_SWISS), CString("Liberation Sans"));
    EXPECT_EQ(vl::resolveFontFamily("", 0), CString("Liberation Sans"));
}

// With -20 the cell less its internal leading must be exactly 20 pixels. With +20 the whole cell
// must be 20, give or take one pixel for rounding.
TEST(CFont, HeightSignSelectsCharacterOrCellHeight)
{
    Canvas cv(10, 10);
    for (LONG h : {12, 20, 33, 75}) {
        CFont em, cell;
        LOGFONT a = logFont(-h, "Times New Roman"), b = logFont(h, "Times New Roman");
        ASSERT_TRUE(em.CreateFontIndirect(&a));
        ASSERT_TRUE(cell.CreateFontIndirect(&b));
        TEXTMETRIC tm;
        cv.dc.SelectObject(&em);
        cv.dc.GetTextMetrics(&tm);
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, h) << "character height " << h;
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        cv.dc.SelectObject(&cell);
        cv.dc.GetTextMetrics(&tm);
        EXPECT_NEAR(tm.tmHeight, h, 1) << "cell height " << h;
        // GetLogFont returns the structure as it was asked for: h comes back unchanged even where
        // the measured cell is a pixel off.
        LOGFONT back;
        EXPECT_EQ(cell.GetLogFont(&back), static_cast<int>(sizeof(LOGFONT)));
        EXPECT_EQ(back.lfHeight, h);
    }
    cv.done();
}

// Draws the same string under each alignment, with the reference point shifted by the font's
// metrics to make up for it. When metrics and alignment agree, the images are equal pixel for
// pixel.
TEST(CDC, TextAlignsOnTheBaseline)
{
    CFont font;
    LOGFONT lf = logFont(-24, "Arial");
    font.CreateFontIndirect(&lf);
    // A fresh canvas for each call keeps earlier text out of the picture, so whole images can be
    // compared.
    auto draw = [&](UINT align, int x, int y) {
        Canvas cv(120, 60);
        cv.dc.SelectObject(&font);
        cv.dc.SetBkMode(TRANSPARENT);
        cv.dc.SetTextAlign(align);
        cv.dc.TextOut(x, y, "Hxg");
        return cv.done();
    };
    // Only metrics and extents are read from this canvas, so one pixel is enough.
    Canvas probe(1, 1);
    probe.dc.SelectObject(&font);
    TEXTMETRIC tm;
    probe.dc.GetTextMetrics(&tm);
    const CSize size = probe.dc.GetTextExtent("Hxg");

    const QImage baseline = draw(TA_BASELINE | TA_LEFT, 10, 40);
    const QRect ink = inkBox(baseline);
    // "H" stands on the baseline: its bottom row is the one above it; "g" goes below.
    baseline.save(QString::fromStdString(vl::test::picturePath("baseline.png")));
    // Walks down the column just inside the left edge of the ink, where the stem of the "H"
    // stands, and keeps the last fully black row. With the baseline at 40 that is row 39.
    int hBottom = -1;
    for (int y = 0; y < 60; ++y)
        if ((baseline.pixel(ink.left() + 1, y) & 0xffffff) == 0)
            hBottom = y;
    EXPECT_EQ(hBottom, 39);
    EXPECT_GT(ink.bottom(), 40);
    // TA_TOP takes the point as the top of the cell, one ascent above the baseline, and TA_BOTTOM
    // as its lower edge, one descent below it.
    EXPECT_EQ(draw(TA_TOP | TA_LEFT, 10, 40 - tm.tmAscent), baseline);
    EXPECT_EQ(draw(TA_BOTTOM | TA_LEFT, 10, 40 + tm.tmDescent), baseline);
    EXPECT_EQ(draw(TA_BASELINE | TA_RIGHT, 10 + size.cx, 40), baseline);
    // Half the width is an integer division. Were the width 45, the reference point would be 10 +
    // 22 = 32 and the text would start at 32 - 22 = 10, so an odd width loses nothing.
    EXPECT_EQ(draw(TA_BASELINE | TA_CENTER, 10 + size.cx / 2, 40),
              draw(TA_BASELINE | TA_LEFT, 10 + size.cx / 2 - size.cx / 2, 40));
    EXPECT_LE(ink.right(), 10 + size.cx);
    probe.done();
}

// In a fixed font the narrow "i" and the wide "M" advance alike, so an extent is the number of
// characters times one advance.
TEST(CDC, FixedFontExtentsAndCurrentPosition)
{
    CFont mono;
    LOGFONT lf = logFont(-20, "Courier New");
    mono.CreateFontIndirect(&lf);
    Canvas cv(200, 40);
    cv.dc.SelectObject(&mono);
    const CSize one = cv.dc.GetTextExtent("a");
    EXPECT_GT(one.cx, 0);
    EXPECT_EQ(cv.dc.GetTextExtent("abcdefgh").cx, 8 * one.cx);
    EXPECT_EQ(cv.dc.GetTextExtent("iiiiMMMM").cx, 8 * one.cx);
    EXPECT_EQ(cv.dc.GetTextExtent("", 0).cx, 0);
    TEXTMETRIC tm;
    cv.dc.GetTextMetrics(&tm);
    EXPECT_EQ(one.cy, tm.tmHeight);
    EXPECT_EQ(tm.tmAveCharWidth, one.cx);

    // With TA_UPDATECP the coordinates passed to TextOut are ignored: text starts at the current
    // position and moves it on by its advance. Were the advance 12, "abc" would go from 5 to 41
    // and "de" on to 65, with y staying at 30.
    cv.dc.SetTextAlign(TA_UPDATECP | TA_BASELINE);
    cv.dc.MoveTo(5, 30);
    cv.dc.TextOut(0, 0, "abc");
    cv.dc.TextOut(0, 0, "de");
    EXPECT_EQ(cv.dc.GetCurrentPosition(), CPoint(5 + 5 * one.cx, 30));
    cv.done();
}

// The background mode is left at its default, opaque, and the alignment at top left, so (5, 5) is
// the corner of the cell. The blue background counts as ink, which makes the ink box the text
// extent.
TEST(CDC, OpaqueTextFillsItsCell)
{
    CFont font;
    LOGFONT lf = logFont(-16, "Arial");
    font.CreateFontIndirect(&lf);
    Canvas cv(100, 40);
    cv.dc.SelectObject(&font);
    cv.dc.SetBkColor(RGB(0, 0, 255));
    cv.dc.TextOut(5, 5, "Ab");
    const CSize size = cv.dc.GetTextExtent("Ab");
    const QImage img = cv.done();
    EXPECT_EQ(inkBox(img), QRect(5, 5, size.cx, size.cy));
    // A COLORREF keeps blue in its third byte and a QRgb in its lowest, so RGB(0, 0, 255) reads
    // back as 0x0000ff.
    EXPECT_EQ(img.pixel(5, 5) & 0xffffff, 0x0000ffu);
}

TEST(CDC, DrawTextWrapsCentresAndMeasures)
{
    CFont font;
    LOGFONT lf = logFont(-14, "Arial");
    font.CreateFontIndirect(&lf);
    Canvas cv(160, 120);
    cv.dc.SelectObject(&font);
    TEXTMETRIC tm;
    cv.dc.GetTextMetrics(&tm);
    // DT_CALCRECT draws nothing. It keeps the 90 pixels as the wrapping width and writes the
    // height it needs into the rectangle, the same value it returns.
    CRect calc(0, 0, 90, 0);
    const int height = cv.dc.DrawText("one two three four five six", &calc, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(height, 2 * tm.tmHeight);
    EXPECT_EQ(calc.Height(), height);
    EXPECT_LE(calc.Width(), 90);

    // A mnemonic prefix draws nothing of its own.
    CRect a(0, 0, 160, 30), b(0, 30, 160, 60);
    // The two bands have the same size, so their pixels can be compared directly. They match only
    // if the ampersand neither widens the centred text nor underlines the "F".
    cv.dc.SetBkMode(TRANSPARENT);
    cv.dc.DrawText("&File", &a, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    cv.dc.DrawText("File", &b, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    // This box lies below both bands and no expectation reads it; it is there for the saved
    // picture. Shrinking the rectangle by one pixel keeps the wrapped text off the border.
    CRect c(10, 70, 150, 110);
    cv.dc.Rectangle(&c);
    c.DeflateRect(1, 1);
    cv.dc.DrawText("one two three four five six seven eight", &c, DT_WORDBREAK);
    const QImage img = cv.done();
    img.save(QString::fromStdString(vl::test::picturePath("drawtext.png")));
    EXPECT_EQ(img.copy(0, 0, 160, 30), img.copy(0, 30, 160, 30));
    const QRect ink = inkBox(img.copy(0, 0, 160, 30));
    EXPECT_NEAR(ink.center().x(), 80, 2);
    // The vertical tolerance is wider because the cell is centred, not the ink: "File" has no
    // descender, so its ink sits off the middle of the cell.
    EXPECT_NEAR(ink.center().y(), 15, 4);
}

// A quarter turn makes the baseline the vertical line x = 60, with the text running upwards.
// TA_CENTER then centres it along y, and the letters of "Ruler", which have no descenders, stand
// to the left of that line.
TEST(CDC, EscapementTurnsText)
{
    CFont upright, turned;
    LOGFONT a = logFont(-20, "Arial"), b = logFont(-20, "Arial", FW_NORMAL, 900);
    upright.CreateFontIndirect(&a);
    turned.CreateFontIndirect(&b);
    Canvas cv(120, 120);
    cv.dc.SetBkMode(TRANSPARENT);
    cv.dc.SetTextAlign(TA_BASELINE | TA_CENTER);
    cv.dc.SelectObject(&turned);
    cv.dc.TextOut(60, 60, "Ruler");
    const QRect ink = inkBox(cv.done());
    EXPECT_GT(ink.height(), 2 * ink.width());
    EXPECT_NEAR(ink.center().y(), 60, 3);
    EXPECT_LE(ink.right(), 60);
}

TEST(CDC, GlyphMetricsOfTextFaces)
{
    CFont font;
    LOGFONT lf = logFont(-40, "Arial");
    font.CreateFontIndirect(&lf);
    Canvas cv(80, 80);
    cv.dc.SelectObject(&font);
    GLYPHMETRICS gm{};
    // Each FIXED is written fraction first, so {0, 1} is 1.0 and {0, 0} is zero.
    MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    // GGO_METRICS needs no buffer: the call fills gm alone, and the null pointer with size 0 is
    // allowed.
    ASSERT_NE(cv.dc.GetGlyphOutline('H', GGO_METRICS, &gm, 0, nullptr, &identity), GDI_ERROR);
    EXPECT_EQ(gm.gmCellIncX, cv.dc.GetTextExtent("H").cx);
    EXPECT_GT(gm.gmptGlyphOrigin.y, 20); // cap height of a 40-pixel Arial
    EXPECT_LT(gm.gmptGlyphOrigin.y, 32);
    // Drawn at the baseline, its ink is the black box.
    cv.dc.SetBkMode(TRANSPARENT);
    cv.dc.SetTextAlign(TA_BASELINE);
    cv.dc.TextOut(10, 60, "H");
    const QRect ink = inkBox(cv.done());
    EXPECT_NEAR(ink.left(), 10 + gm.gmptGlyphOrigin.x, 1);
    // The glyph origin's y counts upwards from the baseline while the canvas counts downwards,
    // hence the subtraction: an origin of 29 would put the top row at 60 - 29 = 31.
    EXPECT_NEAR(ink.top(), 60 - gm.gmptGlyphOrigin.y, 1);
    EXPECT_NEAR(ink.width(), static_cast<int>(gm.gmBlackBoxX), 1);
    EXPECT_NEAR(ink.height(), static_cast<int>(gm.gmBlackBoxY), 1);
    EXPECT_EQ(cv.dc.GetGlyphOutline('H', 1 /* a bitmap */, &gm, 0, nullptr, &identity), GDI_ERROR);
}

// Writes a picture to look at. The only check is that more than 2000 pixels are inked, which
// catches an empty or nearly empty page but not a wrong face.
TEST(CDC, TextSpecimen)
{
    Canvas cv(420, 200);
    int y = 30;
    struct Face
    {
        const char* name;
        LONG weight;
        BYTE italic, underline;
    };
    // The baselines fall at 30, 66, 102, 138 and 174, all inside the 200 rows. The last face is
    // unknown and gives no weight, so it shows the fallback.
    for (Face f : {Face{"Times New Roman", FW_NORMAL, 0, 0}, Face{"Times New Roman", FW_BOLD, 1, 0},
                   Face{"Arial", FW_NORMAL, 0, 1}, Face{"Courier New", FW_BOLD, 0, 0},
                   Face{"Unknown Face", 0, 0, 0}}) {
        CFont font;
        LOGFONT lf = logFont(-22, f.name, f.weight);
        lf.lfItalic = f.italic;
        lf.lfUnderline = f.underline;
        font.CreateFontIndirect(&lf);
        CFont* old = cv.dc.SelectObject(&font);
        cv.dc.SetTextAlign(TA_BASELINE);
        cv.dc.TextOut(10, y, CString(f.name) + " Hamburgefonstiv 0123");
        // The former font goes back before this one is destroyed at the end of the pass, so the DC
        // is not left with a font that is gone.
        cv.dc.SelectObject(old);
        y += 36;
    }
    const QImage img = cv.done();
    img.save(QString::fromStdString(vl::test::picturePath("text-specimen.png")));
    EXPECT_GT(inked(img).size(), 2000u);
}

TEST(CDC, CharABCWidthsAddUpToTheAdvanceAndFrameTheInk)
{
    Canvas cv(200, 80);
    CFont font;
    LOGFONT lf = logFont(-40, "Times New Roman");
    lf.lfItalic = 1;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    cv.dc.SelectObject(&font);
    ABC abc[256];
    ASSERT_TRUE(cv.dc.GetCharABCWidths(0, 255, abc));
    int sum = 0;
    for (char c : std::string("Wolf jig")) {
        // A plain char may be signed, and a byte above 0x7F would then index before the array.
        const ABC& w = abc[static_cast<unsigned char>(c)];
        // abcA and abcC may be negative while abcB is unsigned, so it is cast to keep the sum in
        // int: -2 + 20 - 3 gives 15.
        const int advance = w.abcA + static_cast<int>(w.abcB) + w.abcC;
        EXPECT_EQ(advance, cv.dc.GetTextExtent(&c, 1).cx) << c;
        sum += advance;
    }
    EXPECT_EQ(sum, cv.dc.GetTextExtent("Wolf jig").cx); // no kerning between them
    // A blank has no black box; an italic f leans past its advance on the right.
    EXPECT_EQ(abc[' '].abcB, 0u);
    // The advance of a blank has to come from its bearings, since its box is empty.
    EXPECT_GT(abc[' '].abcC, 0);
    EXPECT_LT(abc['f'].abcC, 0);

    // The black box is where the ink is, the left bearing from the pen position.
    cv.dc.SetTextAlign(TA_BASELINE | TA_LEFT);
    // With the pen at x = 50, the ink must begin abcA to the right of it, or to the left when abcA
    // is negative, and be abcB wide.
    cv.dc.TextOut(50, 60, "W", 1);
    const QRect ink = inkBox(cv.done());
    EXPECT_NEAR(ink.left(), 50 + abc['W'].abcA, 1);
    EXPECT_NEAR(ink.width(), static_cast<int>(abc['W'].abcB), 1);
}

// For a text font the range holds Unicode code points, while the strings that are measured are
// UTF-8: 0x20AC and the bytes E2 82 AC are the same euro sign. For the music font the codes are
// the bytes themselves.
TEST(CDC, CharABCWidthsTakeCodePointsAndMusicBytes)
{
    Canvas cv(10, 10);
    CFont text, music;
    LOGFONT lf = logFont(-20, "Arial");
    ASSERT_TRUE(text.CreateFontIndirect(&lf));
    cv.dc.SelectObject(&text);
    ABC euro{}, e{};
    ASSERT_TRUE(cv.dc.GetCharABCWidths(0x20AC, 0x20AC, &euro));
    ASSERT_TRUE(cv.dc.GetCharABCWidths(0xE9, 0xE9, &e));
    EXPECT_EQ(euro.abcA + static_cast<int>(euro.abcB) + euro.abcC, cv.dc.GetTextExtent("\xE2\x82\xAC").cx);
    EXPECT_EQ(e.abcA + static_cast<int>(e.abcB) + e.abcC, cv.dc.GetTextExtent("\xC3\xA9").cx);
    // A stray byte is measured as its Windows-1252 character, as the editor's columns count it.
    EXPECT_EQ(cv.dc.GetTextExtent("a\x80").cx, cv.dc.GetTextExtent("a\xE2\x82\xAC").cx);
    // E9 opens a three-byte UTF-8 sequence that never comes, so it falls back to the Windows-1252
    // letter, which UTF-8 writes as C3 A9.
    EXPECT_EQ(cv.dc.GetTextExtent("\xE9").cx, cv.dc.GetTextExtent("\xC3\xA9").cx);
    // A range that ends before it starts and a missing result array are both refused.
    EXPECT_FALSE(cv.dc.GetCharABCWidths(5, 4, &e));
    EXPECT_FALSE(cv.dc.GetCharABCWidths(5, 5, nullptr));

    LOGFONT mf = logFont(-48, vl::MusicFont::kFaceName);
    ASSERT_TRUE(music.CreateFontIndirect(&mf));
    cv.dc.SelectObject(&music);
    ABC abc[256];
    ASSERT_TRUE(cv.dc.GetCharABCWidths(0, 255, abc));
    int drawn = 0;
    for (int code = 0x21; code < 0x100; ++code) {
        const char c = static_cast<char>(code);
        // A zero box width means the code has no ink, so it is passed over. The count below keeps
        // the loop from passing because every code was skipped.
        if (!abc[code].abcB)
            continue;
        ++drawn;
        EXPECT_EQ(abc[code].abcA + static_cast<int>(abc[code].abcB) + abc[code].abcC,
                  cv.dc.GetTextExtent(&c, 1).cx)
            << code;
    }
    EXPECT_GT(drawn, 50);
}

// Each kind of text output changes drawing state of its own, such as pen, clip or rotation. A line
// drawn straight afterwards shows whether that state was put back.
TEST(CDC, TextLeavesTheNextShapeItsPenWithoutClipOrTurn)
{
    CFont plain, turned, music;
    LOGFONT a = logFont(-20, "Arial"), b = logFont(-20, "Arial", FW_NORMAL, 900),
            m = logFont(-48, vl::MusicFont::kFaceName);
    plain.CreateFontIndirect(&a);
    turned.CreateFontIndirect(&b);
    ASSERT_TRUE(music.CreateFontIndirect(&m));
    // The clip is far from the text at x = 30 and from the line at y = 90, so a clip left in force
    // would make the line vanish.
    const CRect corner(0, 0, 6, 6);
    const struct
    {
        const char* what;
        CFont* font;
        const char* text;
        UINT options;
        const CRect* rect;
        int baseline;
    } kCases[] = {{"plain text", &plain, "Ab", 0, nullptr, 30},
                  {"clipped text", &plain, "Ab", ETO_CLIPPED, &corner, 30},
                  {"turned text", &turned, "Ab", 0, nullptr, 60},
                  {"music", &music, "\x71", 0, nullptr, -30}}; // the clef hangs from its baseline
    for (const auto& c : kCases) {
        Canvas cv(120, 100);
        // Three pixels wide, the line covers rows 89 to 91 around y = 90. Row 94 must therefore
        // stay white, and a tilted or thicker line would show there.
        CPen wide(PS_SOLID, 3, RGB(255, 0, 0));
        cv.dc.SelectObject(&wide);
        cv.dc.SetBkMode(TRANSPARENT);
        cv.dc.SetTextColor(RGB(0, 0, 255));
        cv.dc.SelectObject(c.font);
        cv.dc.ExtTextOut(30, c.baseline, c.options, c.rect, c.text, static_cast<UINT>(std::strlen(c.text)),
                         nullptr);
        cv.dc.MoveTo(4, 90);
        cv.dc.LineTo(116, 90);
        const QImage img = cv.done();
        // The line keeps the selected pen, its full length, and stays level.
        for (int x = 6; x <= 114; x += 4) {
            EXPECT_EQ(img.pixel(x, 90) & 0xffffff, 0xff0000u) << c.what << " x " << x;
            EXPECT_EQ(img.pixel(x, 89) & 0xffffff, 0xff0000u) << c.what << " x " << x;
            EXPECT_EQ(img.pixel(x, 94) & 0xffffff, 0xffffffu) << c.what << " x " << x;
        }
    }

    // Text after a shape drawn without a pen still shows, in the text colour.
    Canvas cv(120, 60);
    cv.dc.SelectStockObject(NULL_PEN);
    cv.dc.Rectangle(2, 2, 20, 20);
    cv.dc.SetTextColor(RGB(0, 0, 255));
    cv.dc.SelectObject(&plain);
    cv.dc.TextOut(30, 10, "Ab");
    const QImage img = cv.done();
    int blue = 0;
    // Starting at x = 25 leaves out the rectangle, which ends at 20. Each comparison adds 0 or 1
    // to the count.
    for (auto [x, y] : inked(img))
        blue += x >= 25 && (img.pixel(x, y) & 0xffffff) == 0x0000ffu;
    EXPECT_GT(blue, 20);
}
