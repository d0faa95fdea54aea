// Clefs drawn with the program's music font on a stave: treble and bass, and what the corpus lacks: C
// clefs on every line they stand on, clef changes inside a measure, and a clef change on a tilted stave.
// (The font's percussion clef is not among them: its bars stand 0.4 line distances apart, too close to
// be taken as a pair.)
#include "recognition/symbols/ClefLocator.h"
#include "recognition/symbols/PageLocalizer.h"
#include "render/MusicGlyphMap.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kLeft = 100, kRight = 1100, kTop = 100, kSpace = 20;
// Glyphs of the music font, by the score renderer's indices.
constexpr BYTE kTrebleGlyph = vl::kMusicGlyphMap[24], kBassGlyph = vl::kMusicGlyphMap[25],
               kCGlyph = vl::kMusicGlyphMap[26], kSmallTreble = vl::kMusicGlyphMap[27],
               kSmallBass = vl::kMusicGlyphMap[28];

struct ClefPage
{
    vl::test::GlyphPage page{1200, 400};
    // A stave falling `drop` rows from its left end to its right end.
    explicit ClefPage(int drop = 0)
    {
        QPainter painter(&page.image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 2));
        for (int l = 0; l < 5; ++l)
            painter.drawLine(kLeft, kTop + l * kSpace, kRight, kTop + l * kSpace + drop);
        m_drop = drop;
    }
    // Row of stave line `line` (1 the bottom line, 5 the top) at the stave's left end.
    static int lineRow(int line) { return kTop + (5 - line) * kSpace; }
    TStaveRecord record() const
    {
        TStaveRecord r = vl::test::staveFromRows(std::vector<int>{kTop, kTop + kSpace, kTop + 2 * kSpace,
                                                                   kTop + 3 * kSpace, kTop + 4 * kSpace},
                                                  kLeft, kRight);
        for (int l = 0; l < 5; ++l)
            r.slices[1].lineY[l] += m_drop;
        return r;
    }
    int m_drop = 0;
};

// The glyph's black box centred at x, its vertical centre `offset` spaces below line `line`'s row.
void drawClef(ClefPage& p, BYTE glyph, int x, int line, double offset, int drop = 0)
{
    p.page.glyph(glyph, x, ClefPage::lineRow(line) + offset * kSpace + drop, kSpace);
}

} // namespace

TEST(ClefDrawn, StartClefs)
{
    struct Case
    {
        const char* name;
        BYTE glyph;
        int line;
        double offset;
        int kind;
    };
    const Case cases[] = {
        {"treble", kTrebleGlyph, 2, -1.1, kClefG2},
        {"bass", kBassGlyph, 4, 0.5, kClefF4},
        {"C on line 3 (alto)", kCGlyph, 3, 0.0, kClefC3},
        {"C on line 4 (tenor)", kCGlyph, 4, 0.0, kClefC4},
        {"C on line 2", kCGlyph, 2, 0.0, kClefC2},
    };
    for (const Case& c : cases) {
        ClefPage p;
        drawClef(p, c.glyph, kLeft + 40, c.line, c.offset);
        CPageRecognizer recognizer;
        vl::test::prepare(recognizer, p.page.drawn(), 300);
        TRect16 rect;
        EXPECT_EQ(LocateStaveStartClef(recognizer, p.record(), rect), c.kind) << c.name;
        EXPECT_GE(rect.left, kLeft) << c.name;
        EXPECT_LE(rect.left, kLeft + 40) << c.name;
        EXPECT_GE(rect.right, kLeft + 40) << c.name;
    }
}

TEST(ClefDrawn, ClefChangesInsideAMeasure)
{
    struct Case
    {
        const char* name;
        BYTE glyph;
        int line;
        double offset;
        int drop;
        int value;
    };
    const Case cases[] = {
        {"small bass", kSmallBass, 4, 0.45, 0, kClefInMeasure + kClefF4},
        {"small treble", kSmallTreble, 2, -0.9, 0, kClefInMeasure + kClefG2},
        {"C clef", kCGlyph, 3, 0.0, 0, kClefInMeasure + kClefC3},
        {"small treble on a tilted stave", kSmallTreble, 2, -0.9, 24, kClefInMeasure + kClefG2},
    };
    for (const Case& c : cases) {
        ClefPage p(c.drop);
        // The change stands before the measure's closing barline, at x 900 (where the stave has fallen
        // 0.8 of its drop).
        drawClef(p, c.glyph, 900, c.line, c.offset, c.drop * 8 / 10);
        CPageRecognizer recognizer;
        vl::test::prepare(recognizer, p.page.drawn(), 300);
        CLocMgrClef manager;
        std::vector<std::int16_t> list(kClefChangeWords);
        ResetClefChanges(list.data());
        LocateMeasureStartClef(recognizer, p.record(), 0, TRect16{300, 0, 960, 0}, list.data(), manager);
        ASSERT_EQ(manager.Count(), 1) << c.name;
        EXPECT_EQ(manager.At(0).value, c.value) << c.name;
        EXPECT_LE(manager.At(0).rect.left, 900) << c.name;
        EXPECT_GE(manager.At(0).rect.right, 900) << c.name;
        EXPECT_EQ(list[0], 8) << c.name << ": one entry in the stave's change list";
    }
}
