// The virtual music font: codes to Emmentaler glyphs, sizes in staff spaces, drawing through a DC.

#include "platform/music_font/MusicFont.h"
#include "platform/music_font/MusicSpecimen.h"
#include "tests/platform/gdi/GdiTestImage.h"

#include <QRectF>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using vl::test::Canvas;
using vl::test::inked;

namespace {

constexpr BYTE kBlackHead = 0x4D;
constexpr BYTE kGClef = 0x6F;
constexpr BYTE kUnused = 0xFE;

// The score's music font slot at a staff space: a positive (cell) height of 6.4 staff spaces.
void selectMusic(CFont& font, CDC& dc, int staffSpace)
{
    LOGFONT lf{};
    lf.lfHeight = staffSpace * 480 / 75;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strcpy(lf.lfFaceName, "Kadeno11");
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    dc.SelectObject(&font);
}

QRect inkBox(const QImage& img)
{
    QRect r;
    for (auto [x, y] : inked(img))
        r = r.united(QRect(x, y, 1, 1));
    return r;
}

const MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

} // namespace

TEST(MusicFont, FindsEmmentalerAndResolvesGlyphNames)
{
    const vl::MusicFont& font = vl::MusicFont::instance();
    ASSERT_TRUE(font.isLoaded()) << "lilypond-fonts must be installed";
    EXPECT_NE(font.fontPath().find("emmentaler-20.otf"), std::string::npos);
    EXPECT_NE(font.glyphIndex(kGClef), 0u);
    EXPECT_STREQ(font.glyphName(kGClef), "clefs.G");
    EXPECT_EQ(font.glyphIndex(kUnused), 0u);
    EXPECT_EQ(font.glyphName(kUnused), nullptr);
    EXPECT_TRUE(vl::MusicFont::isMusicFace("KADENO11"));
    EXPECT_FALSE(vl::MusicFont::isMusicFace("Kadeno10"));
}

TEST(MusicFont, GlyphsHaveTheirSizeInStaffSpaces)
{
    for (int space : {10, 20, 33}) {
        SCOPED_TRACE(space);
        Canvas cv(12 * space, 12 * space);
        CFont font;
        selectMusic(font, cv.dc, space);
        TEXTMETRIC tm;
        cv.dc.GetTextMetrics(&tm);
        EXPECT_EQ(tm.tmHeight, space * 480 / 75);

        // Emmentaler's black note head (units of a quarter em, a staff space, = 250): 326 wide,
        // 272 high, centred half a space above the baseline, where the score's note painter wants
        // it. Pixel boxes may round outwards by a pixel at each edge.
        GLYPHMETRICS gm{};
        ASSERT_NE(cv.dc.GetGlyphOutline(kBlackHead, GGO_METRICS, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
        EXPECT_NEAR(static_cast<double>(gm.gmBlackBoxX), 326.0 * space / 250, 2.0);
        EXPECT_NEAR(static_cast<double>(gm.gmBlackBoxY), 272.0 * space / 250, 2.0);
        EXPECT_NEAR(static_cast<double>(gm.gmptGlyphOrigin.y), (136.0 + 125) * space / 250, 1.0);
        EXPECT_NEAR(gm.gmptGlyphOrigin.x, 0, 1);
        EXPECT_NEAR(static_cast<double>(gm.gmCellIncX), 326.0 * space / 250, 1.0);

        // Drawn on the baseline, the ink is that box.
        cv.dc.SetBkMode(TRANSPARENT);
        cv.dc.SetTextAlign(TA_BASELINE | TA_LEFT);
        const char head = static_cast<char>(kBlackHead);
        const int x = 2 * space, y = 6 * space;
        cv.dc.TextOut(x, y, &head, 1);
        const QRect ink = inkBox(cv.done());
        EXPECT_NEAR(ink.left(), x + gm.gmptGlyphOrigin.x, 1);
        EXPECT_NEAR(ink.top(), y - gm.gmptGlyphOrigin.y, 1);
        EXPECT_NEAR(ink.width(), static_cast<int>(gm.gmBlackBoxX), 1);
        EXPECT_NEAR(ink.height(), static_cast<int>(gm.gmBlackBoxY), 2);
        EXPECT_EQ(cv.dc.GetTextExtent(&head, 1).cx, gm.gmCellIncX);
    }
}

TEST(MusicFont, GClefSpansItsStaff)
{
    const int space = 24;
    Canvas cv(10 * space, 14 * space);
    CFont font;
    selectMusic(font, cv.dc, space);
    cv.dc.SetBkMode(TRANSPARENT);
    cv.dc.SetTextAlign(TA_BASELINE | TA_LEFT);
    const char clef = static_cast<char>(kGClef);
    const int baseline = 8 * space; // the G line
    cv.dc.TextOut(space, baseline, &clef, 1);
    const QImage img = cv.done();
    img.save(QString::fromStdString(vl::test::picturePath("g-clef.png")));
    const QRect ink = inkBox(img);
    // Emmentaler's G clef reaches 1196 units (4.8 staff spaces) above the G line and 635 below.
    EXPECT_NEAR(baseline - ink.top(), 1196.0 * space / 250, 2.0);
    EXPECT_NEAR(ink.bottom() + 1 - baseline, 635.0 * space / 250, 2.0);
}

TEST(MusicFont, MissingCodesAreReportedAndDrawNothing)
{
    Canvas cv(100, 100);
    CFont font;
    selectMusic(font, cv.dc, 16);
    GLYPHMETRICS gm{};
    EXPECT_EQ(cv.dc.GetGlyphOutline(kUnused, GGO_METRICS, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
    EXPECT_EQ(cv.dc.GetGlyphOutline(0x1234, GGO_METRICS, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
    cv.dc.SetBkMode(TRANSPARENT);
    const char codes[2] = {static_cast<char>(kUnused), static_cast<char>(0xFD)};
    cv.dc.TextOut(50, 50, codes, 2);
    EXPECT_EQ(cv.dc.GetTextExtent(codes, 2).cx, 0);
    EXPECT_TRUE(inked(cv.done()).empty());
}

TEST(MusicFont, RunsOfCodesAdvanceAndAlign)
{
    Canvas cv(300, 100);
    CFont font;
    selectMusic(font, cv.dc, 16);
    const char digits[] = "34";
    const CSize size = cv.dc.GetTextExtent(digits, 2);
    GLYPHMETRICS three{}, four{};
    cv.dc.GetGlyphOutline('3', GGO_METRICS, &three, 0, nullptr, &kIdentity);
    cv.dc.GetGlyphOutline('4', GGO_METRICS, &four, 0, nullptr, &kIdentity);
    EXPECT_NEAR(size.cx, three.gmCellIncX + four.gmCellIncX, 1);
    cv.dc.SetBkMode(TRANSPARENT);
    cv.dc.SetTextAlign(TA_BASELINE | TA_CENTER);
    cv.dc.TextOut(150, 60, digits, 2);
    const QRect ink = inkBox(cv.done());
    EXPECT_NEAR(ink.center().x(), 150, 3);
}

TEST(MusicFont, SpecimenShowsEveryCode)
{
    const QImage sheet = vl::renderMusicSpecimen(12);
    ASSERT_FALSE(sheet.isNull());
    EXPECT_TRUE(sheet.save(QString::fromStdString(vl::test::picturePath("music-font-specimen.png"))));
    EXPECT_EQ(sheet.width(), 16 * 6 * 12 + 1);
}

TEST(MusicFont, ATrillsAccidentalStandsJustOverTheSign)
{
    // The small sharp, flat or natural over a trill sign belongs to it: a clear band of a quarter to half
    // a space between the two, not a mark of its own far above.
    const int space = 30;
    for (const BYTE code : {BYTE(0x9C), BYTE(0x9D), BYTE(0x9E)}) {
        SCOPED_TRACE(int(code));
        Canvas cv(8 * space, 10 * space);
        CFont font;
        selectMusic(font, cv.dc, space);
        cv.dc.SetBkMode(TRANSPARENT);
        cv.dc.SetTextAlign(TA_BASELINE | TA_LEFT);
        const char sign = static_cast<char>(code);
        cv.dc.TextOut(space, 8 * space, &sign, 1);
        const QImage img = cv.done();
        std::vector<bool> rows(static_cast<size_t>(img.height()), false);
        for (auto [x, y] : inked(img))
            rows[static_cast<size_t>(y)] = true;
        // The accidental's ink from the top, then the clear band, then the sign's.
        const auto top = std::find(rows.begin(), rows.end(), true);
        const auto band = std::find(top, rows.end(), false);
        const auto below = std::find(band, rows.end(), true);
        ASSERT_NE(below, rows.end());
        const double gap = double(below - band) / space;
        img.save(
            QString::fromStdString(vl::test::picturePath("trill-" + std::to_string(int(code)) + ".png")));
        EXPECT_GE(gap, 0.25) << gap;
        EXPECT_LE(gap, 0.5) << gap;
    }
}
