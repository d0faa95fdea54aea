// Stems between two staves: which stems are copied into the neighbouring stave, which copy survives, how
// the survivor's heads in the other stave are placed there, and the conflicts between the stems of two
// staves; on two staves drawn at interlines 17 and 23.
#include "recognition/symbols/StemCopies.h"
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StemLedgers.h"
#include "recognition/symbols/StemStore.h"
#include "recognition/symbols/WorkBuffers.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Two staves of five lines, the lower one `gap` spaces below the upper one.
struct StemCopiesTwoStaves
{
    StemCopiesTwoStaves(int d, int gapSpaces = 6)
        : space(d), glyphs(1000, 200 + (14 + gapSpaces) * d), gap(gapSpaces)
    {
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 5; ++k)
                glyphs.fill(20, row(s, k), 960, 2);
    }
    int row(int stave, int line) const { return top + stave * (4 + gap) * space + line * space; }
    int upperBottom() const { return row(0, 4); }
    int lowerTop() const { return row(1, 0); }

    void prepare()
    {
        vl::test::prepare(recognizer, glyphs.drawn(), 300);
        const TPageBitmapInfo& info = recognizer.GetPageInfo();
        ASSERT_TRUE(work.Allocate(info.width, info.height));
        localizer = std::make_unique<CPageLocalizer>(recognizer);
        for (int s = 0; s < 2; ++s) {
            records[s] = vl::test::staveFromRows(
                std::vector<int>{row(s, 0), row(s, 1), row(s, 2), row(s, 3), row(s, 4)}, 20, 980);
            CLocStemStore& store = localizer->GetStemStore(s);
            store.Context().Setup(&records[s], &info, space * 13 / 10, space * 13 / 10);
            store.Context().workBuffers = work.Data();
        }
    }
    CLocStemStore& store(int s) { return localizer->GetStemStore(s); }
    // A filled head centred on (x, y), as the note pages draw it.
    void head(int x, int y) { glyphs.ellipse(x, y, space * 0.62, space * 0.45); }
    // `count` ledger lines under the upper stave, a space apart, across a head left of a stem at x.
    void ledgersBelowUpper(int x, int count)
    {
        for (int k = 1; k <= count; ++k)
            glyphs.fill(x - space * 17 / 10, upperBottom() + k * space, space * 22 / 10, 2);
    }
    // A stem of stave s, placed by its left edge.
    void add(int s, const TRect32& rect)
    {
        CLocStem stem(localizer.get());
        stem.stem = rect;
        store(s).InsertByLeft(stem);
        for (int i = 0; i < store(s).Count(); ++i)
            store(s).At(i).transferMark = 0;
    }

    const int top = 100;
    int space;
    vl::test::GlyphPage glyphs;
    int gap;
    CPageRecognizer recognizer;
    TStaveRecord records[2];
    CSymbolWorkBuffers work;
    std::unique_ptr<CPageLocalizer> localizer;
};

TRect32 stemBox(int left, int top, int right, int bottom)
{
    return TRect32{left, top, right, bottom};
}

} // namespace

TEST(StemCopies, WhichCopySurvives)
{
    // Upper stave's bottom line at 100, lower stave's top line at 200 (a gap of 100), stave height 80.
    struct Case
    {
        const char* what;
        TRect32 notes;
        int lowerLedgers;
        TRect32 lowerLedgerBox;
        int upperLedgers;
        TRect32 upperLedgerBox;
        bool upper;
    };
    const TRect32 none{};
    const Case cases[] = {
        {"heads in the upper quarter of the gap", stemBox(0, 110, 20, 120), 0, none, 0, none, true},
        {"heads in the lower quarter", stemBox(0, 176, 20, 190), 0, none, 0, none, false},
        {"below the middle, no ledger lines", stemBox(0, 150, 20, 162), 0, none, 0, none, false},
        {"above the middle, no ledger lines", stemBox(0, 140, 20, 150), 0, none, 0, none, true},
        {"only the upper copy has ledger lines", stemBox(0, 150, 20, 162), 0, none, 2,
         stemBox(0, 110, 20, 130), true},
        {"only the lower copy has ledger lines", stemBox(0, 140, 20, 150), 2, stemBox(0, 170, 20, 190), 0,
         none, false},
        {"both, lying high in the gap", stemBox(0, 140, 20, 150), 1, stemBox(0, 120, 20, 150), 1,
         stemBox(0, 110, 20, 145), true},
        {"both, lying low in the gap", stemBox(0, 140, 20, 150), 1, stemBox(0, 145, 20, 180), 1,
         stemBox(0, 150, 20, 190), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStemCopyPair pair;
        pair.lowerNotes = c.notes;
        pair.lowerGroup = stemBox(0, 105, 20, 195);
        pair.lowerStem = stemBox(18, 105, 20, 195);
        pair.lowerLedgerCount = c.lowerLedgers;
        pair.lowerLedgers = c.lowerLedgerBox;
        pair.upperLedgerCount = c.upperLedgers;
        pair.upperLedgers = c.upperLedgerBox;
        pair.upperBottom = pair.upperBottomMiddle = 100;
        pair.lowerTop = pair.lowerTopMiddle = 200;
        pair.lowerHeight = 80;
        EXPECT_EQ(UpperCopySurvives(pair), c.upper);
    }
    // A group reaching into a stave goes to the stave it reaches furthest into.
    TStemCopyPair into;
    into.upperBottom = into.upperBottomMiddle = 100;
    into.lowerTop = into.lowerTopMiddle = 200;
    into.lowerHeight = 80;
    into.lowerGroup = stemBox(0, 60, 20, 190);
    into.lowerNotes = stemBox(0, 60, 20, 70);
    EXPECT_TRUE(UpperCopySurvives(into));
    into.lowerGroup = stemBox(0, 150, 20, 260);
    EXPECT_FALSE(UpperCopySurvives(into));
}

TEST(StemCopies, StemsReachingIntoTheGapAreCopied)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        StemCopiesTwoStaves p(d);
        p.prepare();
        const int middle = (p.upperBottom() + p.lowerTop() + 1) / 2;
        // Lower stave: a stem whose top lies above the gap's middle (and less than half a stave height
        // below the upper stave), one whose top lies below the middle.
        p.add(1, stemBox(300, p.upperBottom() + d, 303, p.row(1, 3)));
        p.add(1, stemBox(200, middle + d, 203, p.row(1, 3)));
        // Upper stave: a stem reaching down to within half a stave height of the lower stave, and a short
        // one.
        p.add(0, stemBox(500, p.row(0, 1), 503, p.upperBottom() + 5 * d));
        p.add(0, stemBox(600, p.row(0, 1), 603, p.upperBottom() + d));
        p.localizer->MoveStemsToNeighbourStaves();

        ASSERT_EQ(p.store(0).Count(), 3);
        ASSERT_EQ(p.store(1).Count(), 3);
        // Right to left in each store; the copies and their originals are marked.
        EXPECT_EQ(p.store(0).At(0).stem.left, 600);
        EXPECT_EQ(p.store(0).At(0).transferMark, 0);
        EXPECT_EQ(p.store(0).At(1).stem.left, 500);
        EXPECT_EQ(p.store(0).At(1).transferMark, 1);
        EXPECT_EQ(p.store(0).At(2).stem.left, 300);
        EXPECT_EQ(p.store(0).At(2).transferMark, 1);
        EXPECT_EQ(p.store(1).At(0).stem.left, 500);
        EXPECT_EQ(p.store(1).At(1).stem.left, 300);
        EXPECT_EQ(p.store(1).At(2).stem.left, 200);
        EXPECT_EQ(p.store(1).At(2).transferMark, 0);
    }
}

TEST(StemCopies, AStaveThatRefusesCopiesFromAboveGetsNone)
{
    StemCopiesTwoStaves p(17);
    p.prepare();
    p.records[1].rightEndFlags = 32;
    p.add(0, stemBox(500, p.row(0, 1), 503, p.upperBottom() + 5 * 17));
    p.localizer->MoveStemsToNeighbourStaves();
    EXPECT_EQ(p.store(1).Count(), 0);
    EXPECT_EQ(p.store(0).At(0).transferMark, 0);
}

TEST(StemCopies, AFullStoreTakesNoCopy)
{
    StemCopiesTwoStaves p(17);
    p.prepare();
    for (int i = 0; i < kStemStoreFull; ++i)
        p.store(0).InsertAt(i, CLocStem(p.localizer.get()));
    p.add(1, stemBox(300, p.upperBottom() + 17, 303, p.row(1, 3)));
    p.localizer->MoveStemsToNeighbourStaves();
    EXPECT_EQ(p.store(0).Count(), kStemStoreFull);
    EXPECT_EQ(p.store(1).At(0).transferMark, 0);
}

// On a bowed page a stave's top line is read between its slices: the tilt from its first slice to its
// last put the lines of a stave bowed up by half a space half a space low at its middle, so that a note
// standing over the stave below was compared with the gap there and went to the stave above.
TEST(StemCopies, TheTopLineOfABowedStaveFollowsItsSlices)
{
    TStaveRecord record = vl::test::staveFromRows(std::vector<int>{110, 130, 150, 170, 190}, 20, 980);
    record.sliceCount = 3;
    record.slices[2] = record.slices[1];
    record.slices[1].x = 500;
    for (int l = 0; l < 5; ++l)
        record.slices[1].lineY[l] -= 10;
    TPageBitmapInfo page;
    page.width = 1000;
    page.height = 400;
    TStaveContext context;
    context.Setup(&record, &page, 26, 26);
    struct Case
    {
        int x, top;
    };
    for (const Case c : {Case{20, 110}, Case{260, 105}, Case{500, 100}, Case{740, 105}, Case{980, 110}})
        EXPECT_EQ(StaveTopAt(context, c.x), c.top) << "x " << c.x;
}

// A chord whose upper head lies in the upper stave keeps the copy of the stave its group reaches into
// most; its heads in the other stave take that stave's positions from the removed copy.
TEST(StemCopies, TheSurvivorsHeadsInTheOtherStaveArePlacedThere)
{
    StemCopiesTwoStaves p(20);
    p.prepare();
    const int d = 20;
    auto head = [&](int stave, int line) {
        const int y = p.row(stave, line);
        return stemBox(280, y - d / 2, 300, y + d / 2);
    };
    // The lower copy: heads on the lower stave's top line and on the upper stave's bottom line.
    CLocStem lower(p.localizer.get());
    lower.stem = stemBox(300, p.row(0, 4), 303, p.row(1, 2));
    lower.AddHead(136, head(1, 0));
    lower.AddHead(160, head(0, 4));
    lower.UpdateHeadBox();
    // The upper copy read them in its own stave (a third head above them, as its last, is left out of
    // the comparison); the twin of the upper head gives its position.
    CLocStem upper = lower;
    upper.heads[0].position = 108;
    upper.heads[1].position = 129;
    upper.AddHead(129, head(0, 4));
    CLocStem placed = lower;
    PlaceHeadsInNeighbourStave(placed, upper, p.store(0).Context(), true);
    EXPECT_EQ(placed.heads[0].staveOffset, 0);
    EXPECT_EQ(placed.heads[0].position, 136);
    EXPECT_EQ(placed.heads[1].staveOffset, -1);
    EXPECT_EQ(placed.heads[1].position, 129);
    // Without an overlapping head of the reference the position is counted from that stave's bottom line.
    upper.headCount = 2;
    placed = lower;
    PlaceHeadsInNeighbourStave(placed, upper, p.store(0).Context(), true);
    EXPECT_EQ(placed.heads[1].staveOffset, -1);
    EXPECT_EQ(placed.heads[1].position, 128);
    // One head: nothing is placed.
    CLocStem one(p.localizer.get());
    one.stem = lower.stem;
    one.AddHead(160, head(0, 4));
    one.transferMark = 1;
    PlaceHeadsInNeighbourStave(one, upper, p.store(0).Context(), true);
    EXPECT_EQ(one.heads[0].staveOffset, 0);
    EXPECT_EQ(one.transferMark, 0);
}

TEST(StemCopies, OneCopySurvivesAndConflictsWithTheStaveAboveGo)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        StemCopiesTwoStaves p(d);
        p.prepare();
        const int bu = p.upperBottom();
        // A short stem of the lower stave with its head high in the gap, and a long one whose head
        // meets the head of a stem of the upper stave.
        p.add(1, stemBox(400, bu + d / 2, 403, bu + 4 * d));
        p.add(1, stemBox(700, bu + d, 703, p.row(1, 2)));
        p.add(0, stemBox(690, p.row(0, 1), 693, bu + d));
        p.localizer->MoveStemsToNeighbourStaves();
        ASSERT_EQ(p.store(0).Count(), 3);
        ASSERT_EQ(p.store(1).Count(), 2);
        // Heads as the head search would give them: at the top of the two lower stems (and of their
        // copies), at the bottom of the upper stave's stem.
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i < p.store(s).Count(); ++i) {
                CLocStem& stem = p.store(s).At(i);
                const int y = stem.stem.left == 690 ? bu + d : stem.stem.top + d / 2;
                stem.AddHead(s == 0 ? 124 : 150,
                             stemBox(stem.stem.left - d, y - d / 2, stem.stem.left, y + d / 2));
                stem.direction = stem.stem.left == 690 ? -1 : 1;
                stem.UpdateHeadBox();
            }
        CStemCopies(*p.localizer).Resolve();
        // The short stem lives on in the upper stave; the long one kept its lower copy, which then gave
        // way to the upper stave's stem whose head it meets.
        ASSERT_EQ(p.store(0).Count(), 2);
        EXPECT_EQ(p.store(0).At(0).stem.left, 690);
        EXPECT_EQ(p.store(0).At(1).stem.left, 400);
        EXPECT_EQ(p.store(1).Count(), 0);
    }
}

TEST(StemCopies, LedgerLinesBesideAStemAreCounted)
{
    // Stems up with their head left of them, three and a half spaces under the upper stave; the ledger
    // lines are read from the stave the stem is measured in.
    struct Case
    {
        const char* what;
        int ledgers;     // drawn under the upper stave
        int stave;       // measured in
        int count;       // found
        int first, last; // the box's rows: the first and last drawn line (0: no box)
    };
    const Case cases[] = {
        {"three lines, from the upper stave", 3, 0, 3, 1, 3},
        {"one line", 1, 0, 1, 1, 1},
        {"none", 0, 0, 0, 0, 0},
        // From the lower stave the walk up meets the same three lines (spaces 3 to 5 above its top line).
        {"three lines, from the lower stave", 3, 1, 3, 1, 3},
    };
    for (const int d : {17, 23}) {
        int x = 150;
        StemCopiesTwoStaves p(d);
        std::vector<TRect32> stems;
        for (const Case& c : cases) {
            p.ledgersBelowUpper(x, c.ledgers);
            const int y = p.upperBottom() + 3 * d + d / 2;
            p.head(x - int(d * 0.62), y);
            p.glyphs.fill(x, p.upperBottom() + d, 3, y - p.upperBottom() - d);
            stems.push_back(stemBox(x, p.upperBottom() + d, x + 3, y));
            x += 200;
        }
        p.prepare();
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            const Case& c = cases[k];
            SCOPED_TRACE(testing::Message() << d << ": " << c.what);
            CLocStem stem(p.localizer.get());
            stem.stem = stems[k];
            MeasureStemLedgers(p.recognizer.GetRunLengthImage(), stem, p.store(c.stave).Context());
            EXPECT_EQ(stem.ledgerCount, c.count);
            if (c.count == 0) {
                EXPECT_GE(stem.ledgerBox.top, stem.ledgerBox.bottom);
                continue;
            }
            EXPECT_NEAR(stem.ledgerBox.top, p.upperBottom() + c.first * d, 2);
            EXPECT_NEAR(stem.ledgerBox.bottom, p.upperBottom() + c.last * d + 1, 2);
            EXPECT_LE(stem.ledgerBox.left, stem.stem.left - d);
            EXPECT_GE(stem.ledgerBox.right, stem.stem.right);
        }
    }
}

TEST(StemCopies, ATenutoOnALedgerLineIsTheLine)
{
    const TRect32 ledgers = stemBox(100, 200, 140, 202); // grown by (80 + 5) / 10 = 8 rows each way
    const struct
    {
        const char* what;
        std::uint32_t marks;
        TRect32 above, below;
        std::uint32_t left;
    } cases[] = {
        {"a stroke on the line", kMarkTenutoAbove, stemBox(104, 199, 136, 201), {}, 0},
        {"a stroke just within the grown box", kMarkTenutoBelow, {}, stemBox(104, 209, 136, 211), 0},
        {"a stroke beyond it", kMarkTenutoBelow, {}, stemBox(104, 210, 136, 212), kMarkTenutoBelow},
        {"beside it", kMarkTenutoAbove, stemBox(150, 199, 170, 201), {}, kMarkTenutoAbove},
        {"other marks stay",
         kMarkTenutoAbove | kMarkStaccatoAbove,
         stemBox(104, 199, 136, 201),
         {},
         kMarkStaccatoAbove},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLocStem stem;
        stem.markFlags = c.marks;
        stem.markZones[8] = c.above;
        stem.markZones[9] = c.below;
        stem.markZones[10] = c.above;
        EXPECT_EQ(DropTenutoOnLedgers(stem, ledgers, 80), c.left != c.marks);
        EXPECT_EQ(stem.markFlags, c.left);
    }
}

// A note in the gap a little below its middle: without ledger lines the copy of the lower stave survives;
// hanging from the upper stave's ledger lines, the upper copy does. Through the head search and the
// stave's clean-up, as the page goes.
TEST(StemCopies, LedgerLinesDecideWhichCopyOfADrawnNoteSurvives)
{
    for (const int d : {17, 23})
        for (const bool ledgers : {false, true}) {
            SCOPED_TRACE(testing::Message() << d << (ledgers ? " with ledger lines" : " without"));
            StemCopiesTwoStaves p(d);
            const int x = 400, y = p.upperBottom() + 3 * d + d / 2;
            if (ledgers)
                p.ledgersBelowUpper(x, 3);
            // The stem overlaps the head's edge, as engraved.
            p.head(x + 2 - int(d * 0.62), y);
            const TRect32 stem = stemBox(x, p.upperBottom() + d, x + 3, y);
            p.glyphs.fill(stem.left, stem.top, 3, stem.bottom - stem.top);
            p.prepare();
            p.add(1, stem);
            p.localizer->MoveStemsToNeighbourStaves();
            ASSERT_EQ(p.store(0).Count(), 1);
            p.localizer->LocateBeams();
            p.localizer->RecognizeHeads();
            const int kept = ledgers ? 0 : 1;
            ASSERT_EQ(p.store(kept).Count(), 1);
            EXPECT_EQ(p.store(1 - kept).Count(), 0);
            const CLocStem& survivor = p.store(kept).At(0);
            ASSERT_GE(survivor.headCount, 1);
            EXPECT_EQ(survivor.ledgerCount > 0, ledgers);
        }
}
