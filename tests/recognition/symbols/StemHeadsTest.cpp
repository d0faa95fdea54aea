// Heads at drawn stems: filled and hollow, on lines and in spaces, stems up and down, chords of thirds and
// wider intervals, a second across the stem, and stems that carry none (a bare stroke, a beam leaving the stem's end, a stem
// at the page edge).
#include "recognition/symbols/StemHeads.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/LocStem.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/CorpusStems.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SignCorpus.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A filled oval (half axes a, b) centred at (cx, cy); with a hole of half axes ia, ib when ia > 0.
void oval(vl::test::DrawnPage& page, int cx, int cy, double a, double b, double ia = 0, double ib = 0)
{
    for (int y = int(cy - b) - 1; y <= int(cy + b) + 1; ++y)
        for (int x = int(cx - a) - 1; x <= int(cx + a) + 1; ++x) {
            const double dx = x - cx, dy = y - cy;
            const bool in = dx * dx / (a * a) + dy * dy / (b * b) <= 1.0;
            const bool hole = ia > 0 && dx * dx / (ia * ia) + dy * dy / (ib * ib) <= 1.0;
            if (in && !hole)
                page.ink(x, y);
        }
}

struct StemHeads : ::testing::Test
{
    // Lines at rows 100 .. 180 (positions 136 .. 128), 20 pixels apart.
    static int row(int position) { return 180 - (position - 128) * 10; }

    // A stem up at x with heads at the given positions (a stem 3 spaces above the top head).
    void up(int x, std::vector<int> positions, bool hollow = false)
    {
        for (int p : positions)
            head(x - 12, row(p), hollow);
        page.fill(x, row(positions.back()) - 70, x + 2, row(positions.front()));
    }
    void down(int x, int position, bool hollow = false)
    {
        head(x + 15, row(position), hollow);
        page.fill(x, row(position), x + 2, row(position) + 70);
    }
    void head(int cx, int cy, bool hollow)
    {
        if (hollow)
            oval(page, cx, cy, 12, 9, 7, 4);
        else
            oval(page, cx, cy, 12, 9);
    }
    CLocStem stemAt(int left, int top, int right, int bottom)
    {
        CLocStem stem;
        stem.stem = TRect32{left, top, right, bottom};
        return stem;
    }
    void prepare()
    {
        vl::test::prepare(recognizer, page, 300);
        record = vl::test::staveFromRows(std::vector<int>{100, 120, 140, 160, 180}, 20, 880);
    }

    vl::test::DrawnPage page{900, 300};
    CPageRecognizer recognizer;
    TStaveRecord record;
};

} // namespace

TEST_F(StemHeads, HeadsByKindSideAndPosition)
{
    page.stave(20, 880, 100, 20, 2);
    up(100, {129});           // filled, in the bottom space, stem up
    down(200, 134);           // filled, on the fourth line, stem down
    up(300, {132}, true);     // hollow, on the middle line
    up(400, {129, 131, 133}); // a chord of thirds
    up(500, {126});           // below the stave, on a ledger line's place
    page.line(480, 520, row(126), 2);
    page.fill(600, 110, 602, 180); // a bare stroke
    page.fill(700, 100, 702, 170); // a stem up whose top starts a beam to the right
    page.fill(702, 100, 780, 110);
    head(788, row(129), false); // a second: its upper head right of the stem
    head(815, row(130), false);
    page.fill(800, row(130) - 70, 802, row(129));
    prepare();
    const TStemHeadFinder finder(recognizer.GetRunLengthImage(), record);

    struct Case
    {
        TRect32 stem;
        int direction;
        std::vector<int> positions;
        int kind;
    };
    const Case cases[] = {
        {{100, row(129) - 70, 102, row(129)}, 1, {129}, kHeadFilled},
        {{200, row(134), 202, row(134) + 70}, -1, {134}, kHeadFilled},
        {{300, row(132) - 70, 302, row(132)}, 1, {132}, kHeadHollow},
        {{400, row(133) - 70, 402, row(129)}, 1, {129, 131, 133}, kHeadFilled},
        {{500, row(126) - 70, 502, row(126)}, 1, {126}, kHeadFilled},
        {{600, 110, 602, 180}, 0, {}, 0},
        {{700, 100, 702, 170}, 0, {}, 0},
        {{800, row(130) - 70, 802, row(129)}, 1, {129, 130}, kHeadFilled},
    };
    for (const Case& c : cases) {
        CLocStem stem = stemAt(c.stem.left, c.stem.top, c.stem.right, c.stem.bottom);
        SCOPED_TRACE(c.stem.left);
        EXPECT_EQ(finder.Find(stem), int(c.positions.size()));
        EXPECT_EQ(stem.direction, c.direction);
        ASSERT_EQ(stem.headCount, int(c.positions.size()));
        for (int i = 0; i < stem.headCount; ++i) {
            EXPECT_EQ(stem.heads[i].position, c.positions[std::size_t(i)]);
            EXPECT_EQ(stem.heads[i].kind, c.kind);
        }
    }
}

// A chord's heads may lie a fourth, a fifth or an octave apart on one stem; past an octave the walk along
// the stem stops at the first head.
TEST_F(StemHeads, ChordsOfWiderIntervals)
{
    page.stave(20, 880, 100, 20, 2);
    const struct
    {
        int x;
        std::vector<int> drawn, found;
    } cases[] = {
        {100, {128, 131}, {128, 131}},           // a fourth
        {200, {129, 133}, {129, 133}},           // a fifth
        {300, {128, 135}, {128, 135}},           // an octave
        {400, {129, 131, 135}, {129, 131, 135}}, // a third, then a fifth
        {500, {127, 132, 137}, {127, 132, 137}}, // a sixth and a sixth
        {600, {128, 137}, {128}},                // a tenth
    };
    for (const auto& c : cases)
        up(c.x, c.drawn);
    prepare();
    const TStemHeadFinder finder(recognizer.GetRunLengthImage(), record);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        CLocStem stem = stemAt(c.x, row(c.drawn.back()) - 70, c.x + 2, row(c.drawn.front()));
        ASSERT_EQ(finder.Find(stem), int(c.found.size()));
        EXPECT_EQ(stem.direction, 1);
        for (int i = 0; i < stem.headCount; ++i)
            EXPECT_EQ(stem.heads[i].position, c.found[std::size_t(i)]);
    }
}

// A head in the space beyond a ledger line is not read as one on the line, whose box holds the line and
// the head's near half; a head on the ledger line stays there.
TEST_F(StemHeads, HeadsBeyondALedgerLine)
{
    page.stave(20, 880, 100, 20, 2);
    const struct
    {
        int x, position, ledger;
        bool stemUp;
    } cases[] = {
        {100, 139, 138, true},  // above the first ledger line above the stave
        {200, 138, 138, true},  // on it
        {300, 141, 140, true},  // above the second
        {400, 125, 126, false}, // below the first ledger line below the stave
        {500, 126, 126, false}, // on it
    };
    for (const auto& c : cases) {
        for (int l = c.ledger; c.ledger > 136 ? l >= 138 : l <= 126; l += c.ledger > 136 ? -2 : 2)
            page.line(c.x - 35, c.x + 35, row(l), 2);
        if (c.stemUp)
            up(c.x, {c.position});
        else
            down(c.x, c.position);
    }
    prepare();
    const TStemHeadFinder finder(recognizer.GetRunLengthImage(), record);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        CLocStem stem = c.stemUp ? stemAt(c.x, row(c.position) - 70, c.x + 2, row(c.position))
                                 : stemAt(c.x, row(c.position), c.x + 2, row(c.position) + 70);
        ASSERT_EQ(finder.Find(stem), 1);
        EXPECT_EQ(stem.heads[0].position, c.position);
        EXPECT_EQ(stem.heads[0].kind, kHeadFilled);
    }
}

TEST_F(StemHeads, EdgesAndEmptyBoxesFindNothing)
{
    page.stave(20, 880, 100, 20, 2);
    page.fill(0, 100, 2, 180);
    prepare();
    const TStemHeadFinder finder(recognizer.GetRunLengthImage(), record);
    CLocStem atEdge = stemAt(0, 100, 2, 180);
    EXPECT_EQ(finder.Find(atEdge), 0);
    CLocStem pastEdge = stemAt(890, 100, 905, 180);
    EXPECT_EQ(finder.Find(pastEdge), 0);
    CLocStem flat = stemAt(300, 150, 302, 150);
    EXPECT_EQ(finder.Find(flat), 0);
    EXPECT_EQ(finder.Fill(TRect32{10, 10, 10, 20}), 0.0);
    EXPECT_EQ(finder.Fill(TRect32{-5, 10, 5, 20}), 0.0);

    TStaveRecord none; // no lines: no rows, no heads
    const TStemHeadFinder blind(recognizer.GetRunLengthImage(), none);
    CLocStem stem = stemAt(300, 100, 302, 180);
    EXPECT_EQ(blind.Find(stem), 0);
}

TEST_F(StemHeads, BeamsAtTheFarEndButNotFlags)
{
    page.stave(20, 880, 100, 20, 2);
    // Two stems joined by two beams, 10 rows thick, 6 apart.
    up(100, {129});
    up(160, {129});
    const int top = row(129) - 70;
    page.fill(100, top, 162, top + 9);
    page.fill(100, top + 16, 162, top + 25);
    // One beam that leaves a stem down at its bottom end to the left.
    down(300, 134);
    page.fill(240, row(134) + 61, 302, row(134) + 70);
    // A flag-like stroke of 0.8 spaces right of a stem up, and a bare stem.
    up(400, {129});
    page.fill(402, row(129) - 70, 418, row(129) - 55);
    up(500, {129});
    prepare();
    const TStemHeadFinder finder(recognizer.GetRunLengthImage(), record);

    const struct
    {
        TRect32 stem;
        int beams;
    } cases[] = {
        {{100, top, 102, row(129)}, 2},           {{160, top, 162, row(129)}, 2},
        {{300, row(134), 302, row(134) + 70}, 1}, {{400, top, 402, row(129)}, 0},
        {{500, top, 502, row(129)}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem.left);
        CLocStem stem = stemAt(c.stem.left, c.stem.top, c.stem.right, c.stem.bottom);
        ASSERT_EQ(finder.Find(stem), 1);
        EXPECT_EQ(finder.CountBeams(stem), c.beams);
    }
    CLocStem none = stemAt(100, top, 102, row(129)); // no heads looked for: no direction, no beams
    EXPECT_EQ(finder.CountBeams(none), 0);
}

// The heads of every stem candidate of a level-1 page, filled and hollow (the page's overlay in the build's
// bin folder: filled heads green, hollow blue, beamed stems red), counted against the page's notes. The
// second page's half notes sit mostly in spaces at an interline of 23, where the engraved head's white
// middle is a long slanted slit that leaves little ink in the box around the middle.
TEST(StemHeadsCorpus, HeadsOfLevelOnePages)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    const struct
    {
        const char* image;
        const char* overlay;
        int filledAtLeast;
        int hollowAtLeast;
    } pages[] = {
        // 104 quarter and 10 half notes.
        {"/dev-l1-001/page-1.tif", "/stem-heads-overlay.png", 80, 10},
        // 92 quarter and 20 half notes, one on the ledger line above the stave.
        {"/dev-l1-002/page-1.tif", "/stem-heads-overlay-l1-002.png", 80, 20},
    };
    const auto box16 = [](const TRect32& r) {
        return TRect16{std::int16_t(r.left), std::int16_t(r.top), std::int16_t(r.right),
                       std::int16_t(r.bottom)};
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.image);
        CPageRecognizer recognizer;
        CSymbolWorkBuffers buffers;
        ASSERT_TRUE(vl::test::preparePage(dir + page.image, recognizer, buffers));
        ASSERT_TRUE(recognizer.GetBarlines());
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        const std::vector<std::vector<TRect16>> stems = vl::test::stemsOfStaves(recognizer, buffers);
        vl::test::signs::Overlay overlay(recognizer.GetRunLengthImage());
        int filled = 0, hollow = 0;
        for (int s = 0; s < block.ValidCount() && s < kMaxStaves; ++s) {
            const TStemHeadFinder finder(recognizer.GetRunLengthImage(), block.records[s]);
            for (const TRect16& r : stems[std::size_t(s)]) {
                CLocStem stem;
                stem.stem = TRect32{r.left, r.top, r.right, r.bottom};
                if (finder.Find(stem) <= 0)
                    continue;
                for (int h = 0; h < stem.headCount; ++h) {
                    const bool isFilled = stem.heads[h].kind == kHeadFilled;
                    overlay.box(box16(stem.heads[h].rect), isFilled ? QColor(0, 170, 0) : QColor(40, 80, 220));
                    ++(isFilled ? filled : hollow);
                }
                if (finder.CountBeams(stem) > 0)
                    overlay.box(box16(stem.stem), Qt::red);
            }
        }
        std::printf("overlay: %d filled and %d hollow heads at stems\n", filled, hollow);
        EXPECT_TRUE(overlay.image.save(QString::fromStdString(vl::test::programDir()) + page.overlay));
        EXPECT_GT(filled, page.filledAtLeast);
        EXPECT_GE(hollow, page.hollowAtLeast);
    }
}

// Heads next to a staff line: the line through a hollow head is no ink of its middle, a filled head in a
// space is not a hollow one on the line beside it, the heads of a chord of thirds are not read as one
// head on the line between them, and a ledger line running on beyond a filled head is no beam.
TEST_F(StemHeads, HeadsBesideAndOnThickLines)
{
    page.stave(20, 880, 100, 20, 4);
    up(100, {132}, true);      // hollow, on the middle line (4 pixels thick)
    down(200, 135);            // filled, in the top space, under the top line
    up(300, {129, 131}, true); // hollow chord of thirds in the spaces
    up(400, {129, 131});       // filled chord of thirds
    up(500, {126});            // filled, on a ledger line that runs on well beyond it
    page.fill(470, row(126) - 3, 530, row(126) + 3);
    prepare();
    const TStemHeadFinder finder(recognizer.GetRunLengthImage(), record);
    const struct
    {
        TRect32 stem;
        std::vector<int> positions;
        int kind;
    } cases[] = {
        {{100, row(132) - 70, 102, row(132)}, {132}, kHeadHollow},
        {{200, row(135), 202, row(135) + 70}, {135}, kHeadFilled},
        {{300, row(131) - 70, 302, row(129)}, {129, 131}, kHeadHollow},
        {{400, row(131) - 70, 402, row(129)}, {129, 131}, kHeadFilled},
        {{500, row(126) - 70, 502, row(126)}, {126}, kHeadFilled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem.left);
        CLocStem stem = stemAt(c.stem.left, c.stem.top, c.stem.right, c.stem.bottom);
        ASSERT_EQ(finder.Find(stem), int(c.positions.size()));
        for (int i = 0; i < stem.headCount; ++i) {
            EXPECT_EQ(stem.heads[i].position, c.positions[std::size_t(i)]);
            EXPECT_EQ(stem.heads[i].kind, c.kind);
        }
    }
}

// A ledger line as engraved runs on only a little beyond its head, and thicker than the staff lines: a
// hollow head on it, stem up or down, above or below the stave, is still a head (its line is no beam). A
// beam that slants down into a stem's end across a ledger line's place makes no head there. A half note's
// head is wider than a filled one and reaches further from its stem.
TEST_F(StemHeads, HollowHeadsOnShortLedgerLinesAndWideHollowHeads)
{
    page.stave(20, 880, 100, 20, 2);
    up(100, {126}, true); // below the stave, stem up
    page.line(70, 107, row(126) - 2, 4);
    down(200, 138, true); // above the stave, stem down
    page.line(196, 234, row(138) - 2, 4);
    up(300, {138}, true); // above the stave, stem up: the line runs past the stem
    page.line(270, 307, row(138) - 2, 4);
    down(400, 132);       // a stem down whose bottom end a slanted beam reaches from the left
    page.fill(400, row(132), 402, row(126) + 6);
    page.line(330, 402, row(126) - 14, 10, 14);
    // Half notes' heads 1.4 spaces wide, in a space, stem up and down.
    oval(page, 500 - 14, row(131), 14, 9, 9, 4);
    page.fill(500, row(131) - 70, 502, row(131));
    oval(page, 602 + 14, row(133), 14, 9, 9, 4);
    page.fill(600, row(133), 602, row(133) + 70);
    prepare();
    const TStemHeadFinder finder(recognizer.GetRunLengthImage(), record);
    const struct
    {
        TRect32 stem;
        int direction;
        int position;
        int kind;
    } cases[] = {
        {{100, row(126) - 70, 102, row(126)}, 1, 126, kHeadHollow},
        {{200, row(138), 202, row(138) + 70}, -1, 138, kHeadHollow},
        {{300, row(138) - 70, 302, row(138)}, 1, 138, kHeadHollow},
        {{400, row(132), 402, row(126) + 6}, -1, 132, kHeadFilled},
        {{500, row(131) - 70, 502, row(131)}, 1, 131, kHeadHollow},
        {{600, row(133), 602, row(133) + 70}, -1, 133, kHeadHollow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem.left);
        CLocStem stem = stemAt(c.stem.left, c.stem.top, c.stem.right, c.stem.bottom);
        ASSERT_EQ(finder.Find(stem), 1);
        EXPECT_EQ(stem.direction, c.direction);
        EXPECT_EQ(stem.heads[0].position, c.position);
        EXPECT_EQ(stem.heads[0].kind, c.kind);
    }
}

// A stem up over the stave is engraved short, its tip 2.4 spaces above its head: the head is still found.
// A stem down keeps its heads 2.5 spaces from its far end, where a flag lies on their side.
TEST_F(StemHeads, ShortStemsUpAboveTheStave)
{
    page.stave(20, 880, 100, 20, 2);
    head(100 - 12, row(140), false); // C above two ledger lines
    page.line(70, 107, row(138) - 2, 4);
    page.line(70, 107, row(140) - 2, 4);
    page.fill(100, row(140) - 48, 102, row(140));
    down(200, 134);
    page.fill(202, row(134) + 49, 216, row(134) + 60); // a flag's knob 2.4 spaces down the stem
    prepare();
    const TStemHeadFinder finder(recognizer.GetRunLengthImage(), record);
    CLocStem up = stemAt(100, row(140) - 48, 102, row(140));
    ASSERT_EQ(finder.Find(up), 1);
    EXPECT_EQ(up.direction, 1);
    EXPECT_EQ(up.heads[0].position, 140);
    CLocStem down = stemAt(200, row(134), 202, row(134) + 70);
    ASSERT_EQ(finder.Find(down), 1);
    EXPECT_EQ(down.heads[0].position, 134);
}

// The music font's filled head on every line and in every space, stems up and down, at staff spaces of 17
// and 23. The stem search starts a stem down near the head's middle, so the line box beside a head in a
// space holds the head's near half with the line through it: a ring, which must not refuse the head.
TEST(StemHeadsGlyphs, FilledHeadsOnEveryLineAndInEverySpace)
{
    constexpr BYTE kFilledHead = 0x4D;
    for (const int space : {17, 23}) {
        SCOPED_TRACE(space);
        vl::test::GlyphPage page(40 * space, 14 * space);
        const int top = 5 * space;
        const std::vector<int> rows = page.stave(10, 40 * space - 10, top, space, 5);
        const QRectF head = vl::test::GlyphPage::glyphBox(kFilledHead, space);
        const int half = int(head.width() / 2), thick = std::max(2, space / 9);
        struct Stem
        {
            int position;
            bool up;
            TRect32 rect;
        };
        std::vector<Stem> stems;
        int x = 3 * space;
        for (int position = 128; position <= 136; ++position)
            for (const bool up : {true, false}) {
                const int row = top + (136 - position) * space / 2 + 1;
                page.glyph(kFilledHead, x, row, space);
                // A stem up stands at the head's right edge, a stem down at its left, 3.5 spaces long from
                // a little short of the head's middle.
                const int sx = up ? x + half - thick : x - half;
                const int from = up ? row + space / 5 : row - space / 5;
                const TRect32 rect = up ? TRect32{sx, from - 7 * space / 2, sx + thick, from}
                                        : TRect32{sx, from, sx + thick, from + 7 * space / 2};
                page.fill(rect.left, rect.top, thick, rect.bottom - rect.top);
                stems.push_back({position, up, rect});
                x += 2 * space;
            }
        CPageRecognizer recognizer;
        vl::test::prepare(recognizer, page.drawn(), 300);
        const TStaveRecord record = vl::test::staveFromRows(rows, 10, 40 * space - 10);
        const TStemHeadFinder finder(recognizer.GetRunLengthImage(), record);
        for (const Stem& c : stems) {
            SCOPED_TRACE(testing::Message() << "position " << c.position << (c.up ? " up" : " down"));
            CLocStem stem;
            stem.stem = c.rect;
            ASSERT_EQ(finder.Find(stem), 1);
            EXPECT_EQ(stem.heads[0].position, c.position);
            EXPECT_EQ(stem.heads[0].kind, kHeadFilled);
            EXPECT_EQ(stem.direction, c.up ? 1 : -1);
        }
    }
}
