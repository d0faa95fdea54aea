// The note-head shape tests: heads of the music font beside drawn stems on staves of interline 17 and 23,
// the scores at the tests' thresholds, a solid block, a ring whose white middle begins too far in, a head on
// a line traced in two halves, and candidates the tests cannot measure.
#include "recognition/symbols/LocNote.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/HeadPatch.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/StemHeads.h"
#include "recognition/symbols/StemStore.h"
#include "recognition/symbols/SymbolStage.h"
#include "tests/recognition/symbols/CorpusStems.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SignCorpus.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr BYTE kLocNoteFilledHead = 0x4D, kHollowHead = 0x4F;

// A stave of five lines, `space` apart, with heads placed beside stems; the candidate of each head as the
// head search makes it: 9/8 of the filled width wide beside the stem, 7/8 of a space high around the
// head's staff position.
struct HeadPage
{
    // `spaces` wide; with `lines` a stave across it. The head widths are the glyphs' own, or with
    // `stageSeeds` those the symbol stage starts a stave with.
    explicit HeadPage(int d, int spaces = 100, bool lines = true, bool stageSeeds = false)
        : space(d), glyphs(spaces * d, 14 * d)
    {
        if (lines)
            rows = glyphs.stave(10, spaces * d - 10, top(), d, 5);
        Wf = int(std::lround(vl::test::GlyphPage::glyphBox(kLocNoteFilledHead, d).width()));
        Wh = int(std::lround(vl::test::GlyphPage::glyphBox(kHollowHead, d).width()));
        if (stageSeeds) {
            auto block = std::make_unique<TStaveBlock>();
            block->count = 1;
            block->records[0] = vl::test::staveFromRows(rows, 10, spaces * d - 10);
            const int seeds = HeadSizeWord(*block, 0);
            Wf = (seeds >> 8) & 0xff;
            Wh = seeds & 0xff;
        }
    }
    int top() const { return 5 * space; }
    int rowOf(int position) const { return top() + (136 - position) * space / 2 + 1; }

    struct Placed
    {
        TRect32 candidate, stem;
    };
    // A head at `position` centred on x, its stem on its right (head left of the stem) or on its left.
    Placed head(BYTE glyph, int x, int position, bool leftOfStem)
    {
        const int y = rowOf(position);
        glyphs.glyph(glyph, x, y, space);
        const QRectF box = vl::test::GlyphPage::glyphBox(glyph, space);
        const int half = int(box.width() / 2), thick = std::max(2, space / 9);
        const int sx = leftOfStem ? x + half - thick : x - half;
        const int from = leftOfStem ? y + space / 5 : y - space / 5;
        const TRect32 stem = leftOfStem ? TRect32{sx, from - 7 * space / 2, sx + thick, from}
                                        : TRect32{sx, from, sx + thick, from + 7 * space / 2};
        glyphs.fill(stem.left, stem.top, thick, stem.bottom - stem.top);
        return {candidateAt(position, stem, leftOfStem), stem};
    }
    TRect32 candidateAt(int position, const TRect32& stem, bool leftOfStem) const
    {
        const int w = 9 * Wf / 8, h = (7 * space + 4) / 8;
        const int y = rowOf(position) - h / 2;
        return leftOfStem ? TRect32{stem.left - w, y, stem.left, y + h}
                          : TRect32{stem.right, y, stem.right + w, y + h};
    }
    // The page through the recognizer's run-length image; the stave's metrics.
    void prepare()
    {
        vl::test::prepare(recognizer, glyphs.drawn(), 300);
        record = vl::test::staveFromRows(rows, 10, glyphs.image.width() - 10);
        metrics.stave = &record;
        metrics.height = 4 * space;
        metrics.first = {Wf, 1, Wf};
        metrics.second = {Wh, 1, Wh};
    }
    const CRunLengthImage& runs() const { return recognizer.GetRunLengthImage(); }

    int space;
    vl::test::GlyphPage glyphs;
    std::vector<int> rows;
    int Wf = 0, Wh = 0;
    CPageRecognizer recognizer;
    TStaveRecord record;
    TStaveContext metrics;
};

TRect16 box16(const TRect32& r)
{
    return TRect16{std::int16_t(r.left), std::int16_t(r.top), std::int16_t(r.right), std::int16_t(r.bottom)};
}

// The rectangle that TLocNote::Build gives the music font's hollow head in the third space, left of its
// stem, on a clean page; empty when it is not built.
TRect32 builtHollowHead(int space)
{
    HeadPage clean(space, 12);
    const HeadPage::Placed plain = clean.head(kHollowHead, 3 * space, 131, true);
    clean.prepare();
    TLocNote found;
    return found.Build(clean.runs(), true, 131, plain.candidate, plain.stem, clean.metrics) ? found.rect
                                                                                            : TRect32{};
}

// TestHollowHead on that rectangle moved dx to the right, where the page holds another such head.
bool hollowHeadPasses(const HeadPage& page, const TRect32& head, int dx)
{
    TLocNote slot;
    slot.rect = head;
    slot.rect.left += dx;
    slot.rect.right += dx;
    slot.leftOfStem = 1;
    slot.position = 131;
    return TestHollowHead(slot, page.runs(), page.metrics);
}

} // namespace

// Every filled and hollow head of the music font, on each line and in each space of the stave, left of a
// stem up and right of a stem down, is accepted with its kind (the page with candidates in yellow and the
// heads, filled green and hollow blue, in the build's bin folder).
TEST(LocNote, MusicFontHeadsOnLinesAndInSpacesBothSidesOfTheStem)
{
    for (const auto& [space, seeds] : {std::pair{17, false}, {23, false}, {17, true}, {23, true}}) {
        SCOPED_TRACE(seeds ? "widths of the symbol stage" : "widths of the glyphs");
        HeadPage page(space, 100, true, seeds);
        struct Case
        {
            BYTE glyph;
            int position;
            bool left;
            HeadPage::Placed placed;
        };
        std::vector<Case> cases;
        int x = 3 * space;
        for (const BYTE glyph : {kLocNoteFilledHead, kHollowHead})
            for (int position = 128; position <= 136; ++position)
                for (const bool left : {true, false}) {
                    cases.push_back({glyph, position, left, page.head(glyph, x, position, left)});
                    x += 5 * space / 2;
                }
        page.prepare();
        vl::test::signs::Overlay overlay(page.runs());
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "space " << space << (c.glyph == kLocNoteFilledHead ? " filled" : " hollow")
                         << " position " << c.position << (c.left ? " left" : " right"));
            TLocNote slot;
            EXPECT_TRUE(
                slot.Build(page.runs(), c.left, c.position, c.placed.candidate, c.placed.stem, page.metrics));
            EXPECT_EQ(slot.valid, 1);
            EXPECT_EQ(slot.kind, c.glyph == kLocNoteFilledHead ? kHeadFilled : kHeadHollow);
            EXPECT_GT(slot.score, c.glyph == kLocNoteFilledHead ? 0.85 : 0.9);
            EXPECT_EQ(slot.position, c.position);
            EXPECT_EQ(slot.leftOfStem, c.left ? 1 : 0);
            // The head reaches from the stem (which covers the glyph's near edge) to its far side, give or
            // take two columns.
            const QRectF glyph = vl::test::GlyphPage::glyphBox(c.glyph, space);
            EXPECT_NEAR(slot.rect.right - slot.rect.left, glyph.width() - std::max(2, space / 9), 2.5);
            EXPECT_EQ(c.left ? slot.rect.right : slot.rect.left,
                      c.left ? c.placed.stem.left : c.placed.stem.right);
            EXPECT_EQ(slot.rect.top, c.placed.candidate.top);
            overlay.box(box16(c.placed.candidate), QColor(200, 160, 0));
            if (slot.valid)
                overlay.box(box16(slot.rect),
                            slot.kind == kHeadFilled ? QColor(0, 170, 0) : QColor(40, 80, 220));
        }
        EXPECT_TRUE(
            overlay.image.save(QString::fromStdString(vl::test::programDir()) +
                               QString("/loc-note-heads-%1%2.png").arg(space).arg(seeds ? "-seeds" : "")));
    }
}

// What the thresholds decide on feature values made to score exactly at them: the hollow outline passes
// at 0.75, the hollow interior and the filled head refuse at 0.9 and 0.85, and pass just above.
TEST(LocNote, ScoresAtTheThresholds)
{
    const struct
    {
        double f[4];
        double score;
        bool passes;
    } outline[] = {
        {{1.0, 0.5, 1.0, 0.5}, 0.75, true}, // f4 outside its support
        {{1.0, 0.5, 0.65, 0.5}, 0.73864, false},
        {{1.0, 0.5, 1.0, 0.2}, 1.0, true},
    };
    for (const auto& c : outline) {
        double score = 0.0;
        EXPECT_EQ(HollowOutlinePasses(c.f, score), c.passes) << c.score;
        EXPECT_NEAR(score, c.score, 1e-5);
    }
    const struct
    {
        double f[7];
        bool filled;
        double score;
        bool passes;
    } full[] = {
        {{1.0, 0.5, 1.0, 0.1, 0.7, 0.5, 0.145}, false, 0.9, false}, // f7 scores 0.3
        {{1.0, 0.5, 1.0, 0.1, 0.7, 0.5, 0.16}, false, 0.91429, true},
        {{0.705, 0.5, 0.5, 0.9, 0.9375, 1.0, 0.2}, true, 0.85, false}, // f1 0.7, f5 0.55
        {{0.705, 0.5, 0.5, 0.9, 0.94, 1.0, 0.2}, true, 0.86159, true},
        {{1.0, 0.5, 0.5, 0.9, 1.0, 2.0, 0.2}, true, 0.86755, true}, // two strokes: f6 past its support
    };
    for (const auto& c : full) {
        double score = 0.0;
        EXPECT_EQ(c.filled ? FilledShapePasses(c.f, score) : HollowInteriorPasses(c.f, score), c.passes)
            << c.score;
        EXPECT_NEAR(score, c.score, 1e-5);
    }
    double score = 0.0;
    HollowInteriorPasses({1.0, 0.5, 1.0, 0.1, 0.7, 0.5, 0.145}, score);
    EXPECT_EQ(score, 0.9);
    FilledShapePasses({0.705, 0.5, 0.5, 0.9, 0.9375, 1.0, 0.2}, score);
    EXPECT_EQ(score, 0.85);
}

// A hollow head is measured in two halves when a line runs through it: the upper half is traced on its
// own and the line earns closure. The same head taken for one in a space reads the line as the top of a
// shallow interior and scores lower (at interline 17 too low); a head in a space taken for one on a line
// still passes.
TEST(LocNote, HollowHeadOnALineIsTracedInTwoHalves)
{
    const struct
    {
        int space;
        bool passesAsSpace;
    } cases[] = {{17, false}, {23, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.space);
        HeadPage page(c.space, 12);
        const HeadPage::Placed onLine = page.head(kHollowHead, 3 * c.space, 130, true);
        const HeadPage::Placed inSpace = page.head(kHollowHead, 8 * c.space, 131, true);
        page.prepare();
        TLocNote line, gap;
        ASSERT_TRUE(line.Build(page.runs(), true, 130, onLine.candidate, onLine.stem, page.metrics));
        ASSERT_TRUE(gap.Build(page.runs(), true, 131, inSpace.candidate, inSpace.stem, page.metrics));
        const double asLine = line.score;
        line.position = 129;
        line.score = 0.0;
        EXPECT_EQ(TestHollowHead(line, page.runs(), page.metrics), c.passesAsSpace);
        EXPECT_LT(line.score, asLine);
        gap.position = 132;
        EXPECT_TRUE(TestHollowHead(gap, page.runs(), page.metrics));
    }
}

// The lower trace follows the white middle of a ring from its left side; a ring whose white is first met
// at or past its middle column is no hollow head, though its outline passes. Here a bar fills the lower
// half of the middle from the left edge, the last one up to the middle column.
TEST(LocNote, HollowHeadWhoseInteriorBeginsAtItsMiddleIsRefused)
{
    const int space = 17;
    const TRect32 head = builtHollowHead(space);
    const int w = head.right - head.left, h = head.bottom - head.top;
    ASSERT_GT(w, 0);

    const struct
    {
        int barColumns; // from the head's left edge
        bool accepted;
    } cases[] = {{w / 2 - 3, true}, {w / 2 - 1, true}, {w / 2, false}, {w / 2 + 1, false}};
    HeadPage barred(space, 40);
    const int step = 4 * space;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const int dx = int(k) * step;
        barred.head(kHollowHead, 3 * space + dx, 131, true);
        barred.glyphs.fill(head.left + dx, head.bottom - h / 4 - 2, cases[k].barColumns, 4);
    }
    barred.prepare();
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(hollowHeadPasses(barred, head, int(k) * step), cases[k].accepted) << cases[k].barColumns;
}

// Another stem through the half of a ring away from its own stem, running on past it both ways, makes
// it no head (a sixteenth's stem down closes a ring with its flags); a stroke that ends at the ring on one
// side, or one through the half at the stem, leaves the head.
TEST(LocNote, HollowHeadCrossedByAnotherStemIsRefused)
{
    const int space = 17;
    const TRect32 head = builtHollowHead(space);
    const int w = head.right - head.left, h = head.bottom - head.top;
    ASSERT_GT(w, 0);

    const struct
    {
        int column;       // of the stroke, from the head's left edge
        int above, below; // rows it runs on past the head
        bool accepted;
    } cases[] = {{3, 0, 0, true},          {3, 2 * h, 2 * h, false}, {w / 2 - 2, 2 * h, 2 * h, false},
                 {3, 2 * h, -h / 2, true}, {3, -h / 2, 2 * h, true}, {w - 4, 2 * h, 2 * h, true}};
    HeadPage crossed(space, 60);
    const int step = 4 * space;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const int dx = int(k) * step;
        crossed.head(kHollowHead, 3 * space + dx, 131, true);
        if (cases[k].above > 0 || cases[k].below > 0)
            crossed.glyphs.fill(head.left + dx + cases[k].column, head.top - cases[k].above, 3,
                                h + cases[k].above + cases[k].below);
    }
    crossed.prepare();
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(hollowHeadPasses(crossed, head, int(k) * step), cases[k].accepted) << "case " << k;
}

// A LilyPond choir system (tests/data/recognition/heads): the bass's first sixteenth has its stem down
// with two flags beside it, which close a ring against the stem with the flags' edge for a stem up. The
// bass measure keeps its sixteenth, eighths and quarters, and no half note is read there; the beamed
// eighth and two sixteenths that the crop's edge cuts after them are read whole, as the stave runs on
// to that edge.
TEST(LocNote, SixteenthFlagsBesideTheirStemAreNoHalfNote)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeDataPage("heads/lilypond-sixteenth-flags-beside-stem.tif", result));
    std::vector<int> codes;
    for (const CStemChunk* chord : vl::test::staffChords(result, 1))
        codes.push_back(chord->GetDurationCode());
    EXPECT_EQ(codes, (std::vector<int>{6, 5, 4, 4, 5, 6, 6}));
}

// Hollow heads on a ledger line, LilyPond's, on crops of piano systems (tests/data/recognition/heads): a
// half note on the ledger line above the bass stave, stem down, and a half-note chord whose top head
// stands on the ledger line above the treble stave. The ledger line's ends beside the head do not widen
// its ring: every half note of the stave is read with all its heads.
TEST(LocNote, HollowHeadsOnLedgerLinesAreRead)
{
    const struct
    {
        const char* image;
        int staff;
        std::vector<std::vector<int>> halves; // positions of each half-note chord, lowest first
    } cases[] = {
        {"heads/lilypond-half-note-on-ledger-above-bass.tif", 1, {{138}}},
        {"heads/lilypond-half-chord-up-to-ledger.tif", 0, {{134, 136, 138}}},
    };
    for (const auto& c : cases) {
        CRecogPageResult result{nullptr, 0};
        ASSERT_TRUE(vl::test::recognizeDataPage(c.image, result)) << c.image;
        std::vector<std::vector<int>> halves;
        for (const CStemChunk* chord : vl::test::staffChords(result, c.staff)) {
            if (chord->GetDurationCode() != 3)
                continue;
            std::vector<int> positions;
            for (const CNoteChunk* note : chord->GetNotes())
                positions.push_back(int(note->GetPosition() & 0xFFFF) - 32640);
            std::sort(positions.begin(), positions.end());
            halves.push_back(positions);
        }
        EXPECT_EQ(halves, c.halves) << c.image;
    }
}

// A candidate nearly all ink inside is a filled head with score 1.0 whatever its outline: a block twice
// a head's width, which the features alone refuse for its width. A stroke of two columns has no inside and is
// no head.
TEST(LocNote, SolidBlockIsAFilledHeadWithoutFeatures)
{
    const int space = 17;
    HeadPage page(space, 30);
    page.glyphs.fill(4 * space, 7 * space, 2 * page.Wf, 15);
    page.glyphs.fill(12 * space, 7 * space, 2, 15);
    page.glyphs.fill(16 * space, 7 * space, page.Wf, 15); // beside a stem
    page.glyphs.fill(16 * space + page.Wf, 4 * space, 2, 3 * space + 15);
    page.prepare();
    const struct
    {
        TRect32 rect;
        bool accepted;
    } cases[] = {
        {{4 * space, 7 * space, 4 * space + 2 * page.Wf, 7 * space + 15}, true},
        {{12 * space, 7 * space, 12 * space + 2, 7 * space + 15}, false},
    };
    for (const auto& c : cases) {
        TLocNote slot;
        slot.rect = c.rect;
        slot.leftOfStem = 1;
        EXPECT_EQ(TestFilledHead(slot, page.runs(), page.metrics), c.accepted) << c.rect.left;
        EXPECT_EQ(slot.score, c.accepted ? 1.0 : 0.0);
        EXPECT_EQ(slot.kind, c.accepted ? kHeadFilled : 0);
    }
    const double wide[7] = {2.0, 1.0, 1.0, 1.0, 1.0, 0.0, 0.0};
    double score = 0.0;
    EXPECT_FALSE(FilledShapePasses(wide, score));

    const TRect32 stem{16 * space + page.Wf, 4 * space, 16 * space + page.Wf + 2, 7 * space + 15};
    const int cw = 9 * page.Wf / 8;
    TLocNote slot;
    ASSERT_TRUE(slot.Build(page.runs(), true, 131, {stem.left - cw, 7 * space, stem.left, 7 * space + 15},
                           stem, page.metrics));
    EXPECT_EQ(slot.kind, kHeadFilled);
    EXPECT_EQ(slot.score, 1.0);
}

// Scan noise punches one-pixel holes into filled heads. Such a hole splits no row of the head (the split
// rows count a row crossing two strokes): a head with holes in rows near its top and bottom scores as
// without them, both sides of the stem, on a line and in a space. Gaps two pixels wide still split.
TEST(LocNote, PinholesDoNotSplitAFilledHead)
{
    for (const int space : {17, 23})
        for (const auto& [position, left] : {std::pair{131, true}, {132, false}})
            for (const int gap : {1, 2}) {
                SCOPED_TRACE(testing::Message()
                             << "space " << space << " position " << position << " gap " << gap);
                HeadPage clean(space, 20), holed(space, 20);
                const HeadPage::Placed placed = clean.head(kLocNoteFilledHead, 8 * space, position, left);
                holed.head(kLocNoteFilledHead, 8 * space, position, left);
                clean.prepare();
                TLocNote plain;
                ASSERT_TRUE(
                    plain.Build(clean.runs(), left, position, placed.candidate, placed.stem, clean.metrics));
                const TRect32 r = plain.rect;
                const QRgb black = qRgb(0, 0, 0);
                int holes = 0;
                for (const int y : {r.top + 1, r.top + 2, r.bottom - 3, r.bottom - 2}) {
                    int from = r.left;
                    while (from < r.right && holed.glyphs.image.pixel(from, y) != black)
                        ++from;
                    int to = from;
                    while (to < r.right && holed.glyphs.image.pixel(to, y) == black)
                        ++to;
                    if (from > r.left && to < r.right && to - from >= gap + 2) {
                        for (int x = (from + to - gap) / 2; x < (from + to - gap) / 2 + gap; ++x)
                            holed.glyphs.image.setPixel(x, y, qRgb(255, 255, 255));
                        ++holes;
                    }
                }
                ASSERT_GE(holes, 2);
                holed.prepare();
                TLocNote slot;
                slot.Build(holed.runs(), left, position, placed.candidate, placed.stem, holed.metrics);
                if (gap == 1) {
                    EXPECT_EQ(slot.kind, kHeadFilled);
                    EXPECT_NEAR(slot.score, plain.score, 0.05);
                } else {
                    EXPECT_LT(slot.score, plain.score - 0.1);
                }
            }
}

// A white speck of a scan pierces a filled head with a round hole, in its middle or toward its stem,
// where the head alone would no longer pass as filled: the head is still read filled, both sides of the
// stem, on a line and in a space.
TEST(LocNote, WhiteSpeckHoleInAFilledHeadKeepsItFilled)
{
    for (const auto& [space, radius] : {std::pair{17, 3}, {23, 4}})
        for (const auto& [position, left] : {std::pair{131, true}, {132, false}})
            for (const int toStem : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "space " << space << " position " << position
                                                << (toStem ? " toward the stem" : " in the middle"));
                HeadPage page(space, 20);
                const HeadPage::Placed placed = page.head(kLocNoteFilledHead, 8 * space, position, left);
                const TRect32& c = placed.candidate;
                const int stemSide = left ? placed.stem.left - radius - 3 : placed.stem.right + radius + 2;
                const int cx =
                    toStem ? stemSide
                           : (left ? placed.stem.left - page.Wf / 2 : placed.stem.right + page.Wf / 2);
                const int cy = (c.top + c.bottom) / 2;
                for (int dy = -radius; dy <= radius; ++dy)
                    for (int dx = -radius; dx <= radius; ++dx)
                        if (dx * dx + dy * dy <= radius * radius)
                            page.glyphs.image.setPixel(cx + dx, cy + dy, qRgb(255, 255, 255));
                page.prepare();
                TLocNote slot;
                EXPECT_TRUE(slot.Build(page.runs(), left, position, c, placed.stem, page.metrics));
                EXPECT_EQ(slot.kind, kHeadFilled);
            }
}

// Only white holes inside the head's own box are filled: the bowl of a dynamic's letter set against a
// head reaches out of it and stays white, as does a hole wider than the largest asked.
TEST(LocNote, HeadPatchFillsOnlyHolesInsideTheHead)
{
    HeadPage page(20, 20, false);
    page.glyphs.fill(200, 200, 60, 40);
    const auto hole = [&](int left, int top, int size) {
        for (int y = top; y < top + size; ++y)
            for (int x = left; x < left + size; ++x)
                page.glyphs.image.setPixel(x, y, qRgb(255, 255, 255));
    };
    hole(210, 210, 6);  // inside the head's box
    hole(232, 210, 6);  // across its right edge
    hole(215, 225, 12); // inside but too wide
    page.prepare();
    const TRect32 head{205, 205, 235, 238};
    const CHeadPatch patch(page.runs(), {195, 195, 270, 245}, head, 10);
    ASSERT_EQ(patch.Filled(), 1);
    const auto inked = [&](int x, int y) {
        int start = 0, end = 0;
        return patch.Runs().FindRunInRow(x - patch.Left(), y - patch.Top(), start, end) == 0;
    };
    EXPECT_TRUE(inked(212, 212));
    EXPECT_FALSE(inked(234, 212));
    EXPECT_FALSE(inked(220, 230));
}

// Candidates the tests cannot measure are refused without reading outside the page: an empty one, one
// crossing the page's edge, and any when the stave's head widths are not known (under 2). A head
// reaching the page's left edge is measured up to it. A head wider than the trace's table is refused; one
// just within it is measured.
TEST(LocNote, RefusesWhatItCannotMeasure)
{
    const int space = 17;
    HeadPage page(space, 30);
    const HeadPage::Placed inside = page.head(kLocNoteFilledHead, 5 * space, 131, true);
    const HeadPage::Placed hollow = page.head(kHollowHead, 9 * space, 131, true);
    const int cw = 9 * page.Wf / 8;
    const int half = int(vl::test::GlyphPage::glyphBox(kLocNoteFilledHead, space).width() / 2);
    const HeadPage::Placed atLeft = page.head(kLocNoteFilledHead, cw - half + 2, 129, true);
    const HeadPage::Placed atRight = page.head(kLocNoteFilledHead, 30 * space - half, 133, false);
    page.prepare();
    const int width = page.glyphs.image.width(), height = page.glyphs.image.height();
    TLocNote slot;
    EXPECT_TRUE(slot.Build(page.runs(), true, 129, atLeft.candidate, atLeft.stem, page.metrics));
    EXPECT_EQ(atLeft.candidate.left, 0);

    struct Case
    {
        const char* what;
        TRect32 candidate, stem;
        int Wf, Wh;
    };
    const TRect32 c = inside.candidate;
    const Case cases[] = {
        {"empty", {c.left, c.top, c.left, c.bottom}, inside.stem, page.Wf, page.Wh},
        {"no rows", {c.left, c.top, c.right, c.top}, inside.stem, page.Wf, page.Wh},
        {"left edge",
         {atLeft.candidate.left - 3, c.top, atLeft.candidate.right, c.bottom},
         atLeft.stem,
         page.Wf,
         page.Wh},
        {"right edge", {atRight.candidate.left, c.top, width + 2, c.bottom}, atRight.stem, page.Wf, page.Wh},
        {"bottom edge", {c.left, height - 6, c.right, height + 6}, inside.stem, page.Wf, page.Wh},
        {"top edge", {c.left, -4, c.right, 8}, inside.stem, page.Wf, page.Wh},
        {"no widths", c, inside.stem, 0, 0},
        {"widths of 1", c, inside.stem, 1, 1},
        {"hollow, no widths", hollow.candidate, hollow.stem, 0, 0},
        {"hollow, widths of 1", hollow.candidate, hollow.stem, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TStaveContext metrics = page.metrics;
        metrics.first = {k.Wf, 1, k.Wf};
        metrics.second = {k.Wh, 1, k.Wh};
        EXPECT_FALSE(slot.Build(page.runs(), true, 131, k.candidate, k.stem, metrics));
        EXPECT_EQ(slot.valid, 0);
        EXPECT_EQ(slot.score, 0.0);
    }
}

TEST(LocNote, HeadWiderThanTheTraceTableIsRefused)
{
    const struct
    {
        int space;
        BYTE glyph;
        bool accepted;
    } cases[] = {
        {80, kHollowHead, true},
        {110, kHollowHead, false},
        {80, kLocNoteFilledHead, true},
        {110, kLocNoteFilledHead, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.space << (c.glyph == kLocNoteFilledHead ? " filled" : " hollow"));
        HeadPage page(c.space, 4, false);
        const HeadPage::Placed placed = page.head(c.glyph, 2 * c.space, 131, true);
        page.prepare();
        const int thick = std::max(2, c.space / 9);
        const int w = int(vl::test::GlyphPage::glyphBox(c.glyph, c.space).width()) - thick;
        TLocNote slot;
        slot.rect = {placed.stem.left - w, placed.candidate.top, placed.stem.left, placed.candidate.bottom};
        slot.leftOfStem = 1;
        slot.position = 131;
        EXPECT_EQ(w > kMaxHeadColumns, !c.accepted);
        EXPECT_EQ(c.glyph == kLocNoteFilledHead ? TestFilledHead(slot, page.runs(), page.metrics)
                                                : TestHollowHead(slot, page.runs(), page.metrics),
                  c.accepted);
    }
}

// The black share of a box; nothing for an empty box or one off the page.
TEST(LocNote, InkShareOfABox)
{
    HeadPage page(17, 10, false);
    page.glyphs.fill(20, 20, 10, 20);
    page.prepare();
    const struct
    {
        TRect32 box;
        double share;
    } cases[] = {
        {{20, 20, 30, 40}, 1.0}, {{15, 20, 35, 40}, 0.5}, {{20, 20, 20, 40}, 0.0},
        {{20, 30, 30, 30}, 0.0}, {{-5, 20, 30, 40}, 0.0}, {{20, 20, 30, 400}, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(BoxInkShare(page.runs(), c.box), c.share) << c.box.left << " " << c.box.right;
}
