// The articulation detectors beside a stem on drawn glyphs of the music font (staff space 20 or 14
// pixels, clean and with ragged edges), the dot core and the extent searches.
#include "recognition/symbols/Articulations.h"
#include "elements/StemChunk.h"
#include "platform/music_font/MusicFont.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/WorkBuffers.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kHeadX = 300, kHeadY = 250;

struct MarkPage : vl::test::GlyphPage
{
    int space;
    explicit MarkPage(int staffSpace = 20) : GlyphPage(700, 500), space(staffSpace)
    {
        // The note head, 1.2 spaces wide and 0.9 high, centred on (kHeadX, kHeadY).
        ellipse(kHeadX, kHeadY, 0.6 * space, 0.45 * space);
    }
    TRect16 group() const
    {
        TRect16 g;
        SetRect16(g, kHeadX - int(0.6 * space), kHeadY - int(0.45 * space), kHeadX + int(0.6 * space) + 1,
                  kHeadY + int(0.45 * space) + 1);
        return g;
    }
    void glyph(BYTE c, double x, double y) { GlyphPage::glyph(c, x, y, space); }
    void dot(double x, double y, double diameter) { ellipse(x, y, diameter / 2, diameter / 2); }
};

struct Detection
{
    std::uint32_t bits = 0;
    TRect32 zones[16] = {};
};

Detection detect(const MarkPage& page, int thickness, bool bowings = true)
{
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, page.drawn(), 300);
    CSymbolWorkBuffers buffers;
    EXPECT_TRUE(buffers.Allocate(page.image.width(), page.image.height()));
    TArticulationInput in;
    in.group = page.group();
    in.thickness = thickness;
    in.average = page.space;
    in.yTop = in.group.top;
    in.yBottom = in.group.bottom;
    in.buffers = buffers.Data();
    in.bufferWords = buffers.ProfileWords();
    Detection d;
    d.bits = DetectStemArticulations(recognizer, in, bowings, d.zones);
    return d;
}

} // namespace

TEST(Articulations, DrawnMarksAboveAndBelowTheNote)
{
    struct Case
    {
        const char* name;
        BYTE code; // 0: a round dot
        bool above;
        std::uint32_t bits;
        int tenths = 3; // T in tenths of a staff space
    };
    // The staccato's dot sizes and the tenuto's thickness limit follow T: these two need a larger T than
    // the line thickness (about 0.1 space) to accept marks of the usual size.
    const Case cases[] = {
        {"staccato", 0, true, kMarkStaccatoAbove, 6},
        {"staccato", 0, false, kMarkStaccatoBelow, 6},
        {"tenuto", 0x50, true, kMarkTenutoAbove, 4},
        {"tenuto", 0x50, false, kMarkTenutoBelow, 4},
        {"accent", 0x53, true, kMarkAccentAbove},
        {"accent", 0x53, false, kMarkAccentBelow},
        {"strong accent", 0x51, true, kMarkStrongAccentAbove},
        {"strong accent", 0x52, false, kMarkStrongAccentBelow},
        {"fermata", 0x7C, true, kMarkFermataAbove},
        {"fermata", 0x7A, false, kMarkFermataBelow},
        {"down-bow", 0xB1, true, kMarkDownBow},
        {"up-bow", 0xB2, true, kMarkUpBow},
    };
    int degradedCases = 0, degradedFound = 0;
    for (const int space : {20, 14})
        for (const bool degraded : {false, true})
            for (const Case& c : cases) {
                MarkPage page(space);
                const TRect16 g = page.group();
                const double gap = 0.3 * space;
                QRectF box(0, 0, 0.4 * space, 0.4 * space);
                if (c.code)
                    vl::MusicFont::instance().glyphMetrics(c.code, 4.0 * space, &box, nullptr);
                const double y = c.above ? g.top - gap - box.height() / 2 : g.bottom + gap + box.height() / 2;
                if (c.code)
                    page.glyph(c.code, kHeadX, y);
                else
                    page.dot(kHeadX, y, 0.4 * space);
                if (degraded)
                    page.degrade();
                const int thickness = space * c.tenths / 10;
                const Detection d = detect(page, thickness);
                SCOPED_TRACE(std::string(c.name) + (c.above ? " above" : " below") + " space " +
                             std::to_string(space) + (degraded ? " degraded" : ""));
                if (degraded) {
                    ++degradedCases;
                    degradedFound += d.bits == c.bits ? 1 : 0;
                    EXPECT_EQ(d.bits & ~c.bits, 0u) << "a mark found that is not there";
                    continue;
                }
                EXPECT_EQ(d.bits, c.bits);
                if (d.bits == c.bits) {
                    int k = 0;
                    while (!(c.bits & (1u << k)))
                        ++k;
                    const TRect32& z = d.zones[k];
                    EXPECT_LT(z.left, kHeadX);
                    EXPECT_GT(z.right, kHeadX);
                    EXPECT_TRUE(c.above ? z.bottom <= g.top + 1 : z.top >= g.bottom - 1)
                        << z.left << "," << z.top << "," << z.right << "," << z.bottom;
                }
            }
    std::printf("degraded marks found: %d of %d\n", degradedFound, degradedCases);
    EXPECT_GE(2 * degradedFound, degradedCases);
}

// Marks by the stave on engraved pages, one by LilyPond and one by MuseScore, on stemmed and whole notes: an
// accent whose arm ends just off a staff line, a fermata two spaces and more above the stave (over a tenuto
// too), and a clean engraving's exactly mirrored accent and fermata.
TEST(Articulations, EngravedMarksByTheStaveGoOnTheirChords)
{
    struct Marks
    {
        int accent = 0, tenuto = 0, staccato = 0; // 255 above the chord, 1 below
        int fermata = 0;                          // -1 above
        bool operator==(const Marks&) const = default;
    };
    struct Page
    {
        const char* name;
        std::vector<Marks> chords;
    };
    const Marks accentAbove{255}, accentBelow{1}, fermataAbove{0, 0, 0, -1};
    const Page pages[] = {
        {"marks-by-the-stave.tif",
         {accentAbove, accentBelow, fermataAbove, accentBelow, accentAbove, accentBelow, accentBelow,
          accentBelow}},
        {"marks-by-the-stave-musescore.tif",
         {accentAbove,
          fermataAbove,
          accentBelow,
          {0, 0, 1},
          accentAbove,
          fermataAbove,
          fermataAbove,
          {0, 1},
          {0, 255, 0, -1}}},
    };
    for (const Page& page : pages) {
        CRecogPageResult result{nullptr, 0};
        ASSERT_TRUE(vl::test::recognizeEngravedPage(page.name, result)) << page.name;
        std::vector<Marks> found;
        for (const CStemChunk* chord : vl::test::staffChords(result, 0)) {
            const CArticulationSet& set = chord->GetArticulations();
            found.push_back(Marks{set.Get(CArticulationSet::kAccent), set.Get(CArticulationSet::kTenuto),
                                  set.Get(CArticulationSet::kStaccato), chord->GetFermata()});
        }
        EXPECT_EQ(found, page.chords) << page.name;
    }
}

namespace {

struct DotFixture
{
    CPageRecognizer recognizer;
    CSymbolWorkBuffers buffers;
    explicit DotFixture(const vl::test::DrawnPage& page)
    {
        vl::test::prepare(recognizer, page, 300);
        EXPECT_TRUE(buffers.Allocate(page.width(), page.height()));
    }
    int find(int left, int top, int right, int bottom, int minimum, int maximum, int margin, TRect16& dot)
    {
        TRect16 zone;
        SetRect16(zone, left, top, right, bottom);
        return FindDot(recognizer, zone, minimum, maximum, margin, dot, buffers.Buffer(4), buffers.Buffer(5),
                       buffers.ProfileWords());
    }
};

} // namespace

TEST(FindDot, SquareBlocksRoundDotsAndRefusals)
{
    MarkPage round(20);
    round.dot(200, 100, 9);
    vl::test::DrawnPage page = round.drawn();
    page.fill(400, 96, 408, 104); // a filled 8 x 8 square
    page.fill(500, 96, 540, 104); // a bar, too wide for a dot
    DotFixture f(page);
    TRect16 dot;
    EXPECT_GT(f.find(380, 90, 420, 110, 4, 10, 0, dot), 0) << "straight sides: no error at all";
    EXPECT_EQ(dot.left, 400);
    EXPECT_EQ(dot.top, 96);
    EXPECT_EQ(dot.bottom, 104);
    const int right = f.find(180, 90, 220, 110, 4, 12, 0, dot);
    EXPECT_GE(right, 203);
    EXPECT_LE(right, 205);
    EXPECT_NEAR((dot.left + dot.right) / 2, 200, 1);
    EXPECT_EQ(f.find(490, 90, 550, 110, 4, 12, 0, dot), 0) << "the bar";
    EXPECT_EQ(f.find(180, 90, 220, 110, 4, 6, 0, dot), 0) << "larger than the maximum";
    EXPECT_EQ(f.find(180, 90, 206, 110, 4, 12, 4, dot), 0) << "inside the right margin";
    EXPECT_EQ(f.find(180, 90, 220, 110, 11, 12, 0, dot), 0) << "smaller than the minimum";
    // A minimum below 1 steps like 1 and ends.
    EXPECT_GT(f.find(180, 90, 220, 110, 0, 12, 0, dot), 0);
    EXPECT_GT(f.find(180, 90, 220, 110, -3, 12, 0, dot), 0);
    // Zones off the page or empty find nothing.
    EXPECT_EQ(f.find(-100, -100, -10, -10, 4, 12, 0, dot), 0);
    EXPECT_EQ(f.find(5000, 90, 5100, 110, 4, 12, 0, dot), 0);
    EXPECT_EQ(f.find(180, 110, 220, 110, 4, 12, 0, dot), 0);
}

// Dots cut from MuseScore's pages (lines 21 pixels apart, searched as a note's dots are, 4 to 15 pixels)
// where a tie or slur touches them: across the dot's top, through its middle, down its side; and free dots
// beside hollow heads. Each is found within two pixels of where it is printed, at its size; the tie alone and
// a hollow head give none.
TEST(FindDot, DotsThatATieOrSlurTouches)
{
    struct Case
    {
        const char* file;
        int left, top, right, bottom; // the zone
        int x, y;                     // the dot's middle, or -1 for none
    };
    const Case cases[] = {
        {"musescore-dot-under-tie.tif", 83, 43, 103, 66, 85, 52},
        {"musescore-dot-under-tie.tif", 83, 62, 103, 90, 85, 74},
        {"musescore-dot-under-tie.tif", 110, 30, 150, 50, -1, -1},
        {"musescore-dot-in-tie.tif", 45, 48, 65, 82, 49, 57},
        {"musescore-dot-on-slur.tif", 143, 76, 163, 110, 147, 85},
        {"musescore-half-note-dots.tif", 103, 18, 125, 45, 111, 32},
        {"musescore-half-note-dots.tif", 103, 60, 125, 90, 111, 74},
        {"musescore-half-note-dots.tif", 38, 20, 66, 46, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.left) + "," + std::to_string(c.top));
        RasterImage* image =
            vl::test::loadPage(vl::test::sourceDir() + "/tests/data/recognition/dots/" + c.file);
        ASSERT_NE(image, nullptr);
        CPageRecognizer recognizer;
        const int prepared = vl::test::prepare(recognizer, image);
        DeleteImage(image);
        ASSERT_NE(prepared, 0);
        CSymbolWorkBuffers buffers;
        ASSERT_TRUE(buffers.Allocate(400, 160));
        TRect16 zone, dot;
        SetRect16(zone, c.left, c.top, c.right, c.bottom);
        const int right = FindDot(recognizer, zone, 4, 15, 0, dot, buffers.Buffer(4), buffers.Buffer(5),
                                  buffers.ProfileWords());
        if (c.x < 0) {
            EXPECT_EQ(right, 0);
            continue;
        }
        EXPECT_GT(right, 0);
        if (right == 0)
            continue;
        EXPECT_NEAR((dot.left + dot.right) / 2, c.x, 2);
        EXPECT_NEAR((dot.top + dot.bottom) / 2, c.y, 2);
        EXPECT_GE(dot.right - dot.left, 6);
        EXPECT_LE(dot.right - dot.left, 11);
        EXPECT_GE(dot.bottom - dot.top, 6);
        EXPECT_LE(dot.bottom - dot.top, 11);
    }
}

TEST(Articulations, OrderSettingsAndDegenerateStaves)
{
    MarkPage page(20);
    const TRect16 g = page.group();
    QRectF box;
    vl::MusicFont::instance().glyphMetrics(0x7C, 80.0, &box, nullptr);
    page.glyph(0x7C, kHeadX, g.top - 6 - box.height() / 2); // fermata above
    // And a dot below, 4 pixels square: the largest T = 6 lets the staccato test take.
    QPainter(&page.image).fillRect(kHeadX - 2, g.bottom + 2, 4, 4, Qt::black);
    page.glyph(0xB1, kHeadX + 200, g.top - 12); // a down-bow over nothing
    MarkPage dotOnly(20);
    QPainter(&dotOnly.image).fillRect(kHeadX - 2, g.bottom + 2, 4, 4, Qt::black);
    EXPECT_EQ(detect(dotOnly, 6).bits, kMarkStaccatoBelow);
    const Detection both = detect(page, 6);
    EXPECT_EQ(both.bits & (kMarkFermataAbove | kMarkStaccatoBelow), kMarkFermataAbove)
        << "a fermata suppresses the staccato test";

    MarkPage bow(20);
    bow.glyph(0xB1, kHeadX, bow.group().top - 12);
    EXPECT_EQ(detect(bow, 6).bits, kMarkDownBow);
    EXPECT_EQ(detect(bow, 6, false).bits, 0u) << "bowings off";
    EXPECT_EQ(detect(bow, 0).bits, 0u) << "T = 0: no zone beyond the note";
    EXPECT_EQ(detect(bow, -5).bits, 0u);

    // Without buffers nothing is read.
    CPageRecognizer recognizer;
    vl::test::prepare(recognizer, bow.drawn(), 300);
    TArticulationInput in;
    in.group = bow.group();
    in.thickness = 6;
    in.average = 20;
    TRect32 zones[16];
    EXPECT_EQ(DetectStemArticulations(recognizer, in, true, zones), 0u);
    // A group off the page.
    CSymbolWorkBuffers buffers;
    ASSERT_TRUE(buffers.Allocate(700, 500));
    in.buffers = buffers.Data();
    in.bufferWords = buffers.ProfileWords();
    SetRect16(in.group, 3000, 3000, 3020, 3020);
    in.yTop = 3000;
    in.yBottom = 3020;
    EXPECT_EQ(DetectStemArticulations(recognizer, in, true, zones), 0u);
}
