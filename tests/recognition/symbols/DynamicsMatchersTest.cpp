// The dynamics and pedal matchers on marks drawn with the music font's dynamics letters and pedal signs
// below a stave at the corpus's smallest and largest interlines (17, 23): each mark matches its own
// matcher and the dynamics search gives it to that matcher; the size gates; a p cut from the left half of
// a pair is recorded as the pair; a mark between two staves goes to the stave it belongs to.
#include "recognition/symbols/DynamicsSearch.h"

#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/BlobFeatures.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/run/RecogPageJob.h"
#include "recognition/symbols/SymbolMatchers.h"
#include "tests/recognition/run/RecogTestSupport.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr BYTE kPedGlyph = 0x59, kStarGlyph = 0x4B, kSharp = 0x72, kFlat = 0x74, kFlagUp1 = 0x46,
               kQuarterRest = 0x64;
const char* const kDynamicsMatchersNames[] = {"pppp", "ppp", "pp",   "p",  "mp",  "fp",  "mf", "f",
                                              "ff",   "fff", "ffff", "sf", "sfz", "Ped", "*"};

struct DynamicsMatchersMark
{
    const char* name;
    QString letters; // empty: the glyph
    BYTE glyph;
    EMark mark;
};
const DynamicsMatchersMark kDynamicsMatchersMarks[] = {
    {"p", "p", 0, EMark::P},    {"pp", "pp", 0, EMark::PP},         {"mp", "mp", 0, EMark::MP},
    {"fp", "fp", 0, EMark::FP}, {"Ped", "", kPedGlyph, EMark::Ped}, {"star", "", kStarGlyph, EMark::Star},
};

struct DynamicsMatchersDrawn
{
    CPageRecognizer recognizer;
    std::vector<TRect32> boxes; // by kMarks
};

// A stave from x 60 to 1540 with its top line at 150; the marks in a row three spaces below it.
void draw(DynamicsMatchersDrawn& d, int space)
{
    vl::test::GlyphPage page(1600, 500);
    for (int l = 0; l < 5; ++l)
        page.fill(60, 150 + l * space, 1480, 2);
    const int row = 150 + 4 * space + 3 * space;
    int x = 150;
    for (const DynamicsMatchersMark& m : kDynamicsMatchersMarks) {
        QRectF box;
        if (m.letters.isEmpty()) {
            box = vl::test::GlyphPage::glyphBox(m.glyph, space);
            page.glyph(m.glyph, x, row, space);
            box.moveCenter(QPointF(x, row));
        } else {
            box = page.letters(m.letters, x, row, space);
        }
        d.boxes.push_back(TRect32{int(box.left()) - 3, int(box.top()) - 3, int(box.right()) + 4,
                                  int(box.bottom()) + 4});
        x += 8 * space;
    }
    ASSERT_NE(vl::test::prepare(d.recognizer, page.drawn(), 300), 0);
    ASSERT_GE(d.recognizer.GetStaveBlock()->ValidCount(), 1);
}

} // namespace

// Each mark's own matcher accepts it and the dynamics search records it there. The music font's
// calligraphic "Ped" has no base stroke: its features lie within the pedal-down distance, but the row
// test (the longest row in the lowest quarter) refuses it.
TEST(DynamicsMatchers, DrawnMarksGoToTheirMatcher)
{
    for (int space : {17, 23}) {
        DynamicsMatchersDrawn d;
        draw(d, space);
        const CRunLengthImage& runs = d.recognizer.GetRunLengthImage();
        const TStaveBlock& staves = *d.recognizer.GetStaveBlock();
        const TMatchContext context{runs, staves};
        CPageLocalizer localizer(d.recognizer);
        CDynamicsSearch search(localizer, runs, staves, true);
        for (std::size_t k = 0; k < std::size(kDynamicsMatchersMarks); ++k) {
            SCOPED_TRACE(std::string(kDynamicsMatchersMarks[k].name) + " space " + std::to_string(space));
            TRect32 blob = d.boxes[k];
            TBlobFeatures f;
            ASSERT_TRUE(DescribeBlob(runs, blob, f));
            EXPECT_NEAR(blob.left, d.boxes[k].left + 3, 2);
            const CSymbol& own = localizer.MarkMatcher(kDynamicsMatchersMarks[k].mark);
            const bool pedalDown = kDynamicsMatchersMarks[k].mark == EMark::Ped;
            EXPECT_GE(own.Distance(f), 0);
            EXPECT_EQ(own.Match(blob, f, 0, context) >= 0, !pedalDown);
            const int before = own.Count();
            TRect32 offered = d.boxes[k];
            EXPECT_EQ(search.TryBlob(offered, 0), !pedalDown);
            EXPECT_EQ(own.Count(), before + (pedalDown ? 0 : 1));
            // Described once: the blob again is not tried.
            const int seen = search.SeenAgain();
            offered = blob;
            EXPECT_FALSE(search.TryBlob(offered, 0));
            EXPECT_EQ(search.SeenAgain(), seen + 1);
        }
        // A p, a pp and an mp are three distinct dynamics; the star and fp one each.
        EXPECT_EQ(localizer.MarkMatcher(EMark::P).Count(), 1);
        EXPECT_EQ(localizer.MarkMatcher(EMark::Star).Count(), 1);
        // Without the pedal option the star stays unmatched.
        CPageLocalizer other(d.recognizer);
        CDynamicsSearch noPedals(other, runs, staves, false);
        TRect32 star = d.boxes[5];
        EXPECT_FALSE(noPedals.TryBlob(star, 0));
    }
}

// The size gates: a p is refused from 2.8 interlines wide (blank columns added on its right), a pp
// narrower than 2.4; a star above the first stave's top line is refused.
TEST(DynamicsMatchers, SizeGatesAndPlace)
{
    DynamicsMatchersDrawn d;
    draw(d, 20);
    const CRunLengthImage& runs = d.recognizer.GetRunLengthImage();
    const TStaveBlock& staves = *d.recognizer.GetStaveBlock();
    const int space = staves.records[0].lineDistance;
    const TMatchContext context{runs, staves};
    const CSymbol p(EMark::P), pp(EMark::PP), star(EMark::Star);
    TRect32 blob = d.boxes[0];
    TBlobFeatures f;
    ASSERT_TRUE(DescribeBlob(runs, blob, f));
    ASSERT_GE(p.Match(blob, f, 0, context), 0);
    TRect32 wide = blob;
    wide.right = blob.left + int(2.79 * space);
    EXPECT_GE(p.Match(wide, f, 0, context), 0);
    wide.right = blob.left + int(std::lround(2.8 * space));
    EXPECT_EQ(p.Match(wide, f, 0, context), -1);
    TRect32 pair = d.boxes[1];
    TBlobFeatures pf;
    ASSERT_TRUE(DescribeBlob(runs, pair, pf));
    ASSERT_GE(pp.Match(pair, pf, 0, context), 0);
    TRect32 narrow = pair;
    narrow.left = pair.right - int(2.35 * space);
    EXPECT_EQ(pp.Match(narrow, pf, 0, context), -1);
    // The distance from the reference is the answer when every test passes: features moved by exactly the
    // largest distance are still accepted, one more is not.
    TBlobFeatures moved = f;
    const int own = p.Distance(f);
    moved.f[37] = MarkReference(EMark::P).values[0] + 60;
    for (int k = 1; k < 6; ++k)
        moved.f[std::size_t(37 + k)] = MarkReference(EMark::P).values[k];
    EXPECT_EQ(p.Match(blob, moved, 0, context), 60);
    moved.f[37] += 1;
    EXPECT_EQ(p.Match(blob, moved, 0, context), -1);
    EXPECT_GE(own, 0);
    TRect32 rosette = d.boxes[5];
    TBlobFeatures sf;
    ASSERT_TRUE(DescribeBlob(runs, rosette, sf));
    ASSERT_GE(star.Match(rosette, sf, 0, context), 0);
    const int lift = rosette.bottom - staves.records[0].slices[0].lineY[0] + 1;
    TRect32 high{rosette.left, rosette.top - lift, rosette.right, rosette.bottom - lift};
    EXPECT_EQ(star.Match(high, sf, 0, context), -1);
}

// Two p's overlapping by a tenth of a space, the right one offered alone (as the zone search may cut them
// apart): best matched as p, then recorded as pp over the blob doubled to the left. The font's own pp and
// mp are single blobs, which their matchers take whole.
TEST(DynamicsMatchers, RightHalfOfAPairIsRecordedAsThePair)
{
    for (int space : {17, 23}) {
        vl::test::GlyphPage page(900, 400);
        for (int l = 0; l < 5; ++l)
            page.fill(40, 100 + l * space, 820, 2);
        const int row = 100 + 7 * space;
        const QRectF left = page.letters("p", 300, row, space);
        const QRectF right = page.letters("p", 300 + left.width() - 0.1 * space, row, space);
        CPageRecognizer recognizer;
        ASSERT_NE(vl::test::prepare(recognizer, page.drawn(), 300), 0);
        CPageLocalizer localizer(recognizer);
        CDynamicsSearch search(localizer, recognizer.GetRunLengthImage(), *recognizer.GetStaveBlock(), true);
        TRect32 blob{int(right.left()) + 1, int(right.top()) - 2, int(right.right()) + 3, int(right.bottom()) + 3};
        ASSERT_TRUE(search.TryBlob(blob, 0)) << space;
        EXPECT_EQ(localizer.MarkMatcher(EMark::P).Count(), 0) << space;
        ASSERT_EQ(localizer.MarkMatcher(EMark::PP).Count(), 1) << space;
        EXPECT_NEAR(blob.left, left.left(), 3) << space;
        EXPECT_EQ(localizer.MarkMatcher(EMark::PP).At(0).rect.left, blob.left) << space;

        // A p at the page's left edge: its blob doubled reaches off the page, is clipped to it, and the p
        // stays a p.
        vl::test::GlyphPage edge(900, 400);
        for (int l = 0; l < 5; ++l)
            edge.fill(0, 100 + l * space, 860, 2);
        const QRectF alone = edge.letters("p", space, row, space);
        CPageRecognizer edgeRecognizer;
        ASSERT_NE(vl::test::prepare(edgeRecognizer, edge.drawn(), 300), 0);
        CPageLocalizer edgeLocalizer(edgeRecognizer);
        CDynamicsSearch edgeSearch(edgeLocalizer, edgeRecognizer.GetRunLengthImage(),
                                   *edgeRecognizer.GetStaveBlock(), true);
        TRect32 p{0, int(alone.top()) - 2, int(alone.right()) + 3, int(alone.bottom()) + 3};
        ASSERT_TRUE(edgeSearch.TryBlob(p, 0)) << space;
        EXPECT_EQ(edgeLocalizer.MarkMatcher(EMark::P).Count(), 1) << space;
    }
}

// The localizer's first free-symbol pass on a drawn page, below a stave: the forte marks as the font sets
// them (f, ff, mf), an m and an f set apart (two blobs: the m alone is no p, and the f takes its m in as
// an mf), a p, and the shapes of a stave's neighbourhood that are no dynamics (a sharp, a flat, an eighth
// note's flag on its stem, a quarter rest). Pedal marks only with the pedal option (the font's calligraphic
// "Ped" is refused by its base-row test, as the pedal matcher is written).
TEST(DynamicsMatchers, TheFirstPassFindsTheMarksBetweenTheStaves)
{
    for (int space : {17, 23})
        for (bool pedals : {false, true}) {
            SCOPED_TRACE("space " + std::to_string(space) + (pedals ? " pedals" : ""));
            vl::test::RecognitionSettings settings;
            settings.program().SetSettingBool(kPedalsSetting, pedals);
            vl::test::GlyphPage page(2000, 500);
            for (int l = 0; l < 5; ++l)
                page.fill(40, 100 + l * space, 1920, 2);
            const int row = 100 + 4 * space + 3 * space;
            double x = 100;
            const auto next = [&](const QRectF& box) { x = box.right() + 3 * space; };
            next(page.letters("f", x, row, space));
            next(page.letters("ff", x, row, space));
            next(page.letters("mf", x, row, space));
            const QRectF m = page.letters("m", x, row, space);
            const QRectF apartF = page.letters("f", m.right() + space, row, space);
            x = apartF.right() + 3 * space;
            next(page.letters("p", x, row, space));
            for (BYTE sign : {kSharp, kFlat, kQuarterRest}) {
                page.glyph(sign, x, row, space);
                x += 4 * space;
            }
            page.fill(int(x), int(row - 1.5 * space), std::max(2, space / 8), 3 * space);
            page.glyph(kFlagUp1, x + 0.4 * space, row - 0.8 * space, space);
            page.glyph(kPedGlyph, x + 6 * space, row, space);
            page.glyph(kStarGlyph, x + 10 * space, row, space);

            CPageRecognizer recognizer;
            ASSERT_NE(vl::test::prepare(recognizer, page.drawn(), 300), 0);
            ASSERT_EQ(recognizer.GetStaveBlock()->ValidCount(), 1);
            CPageLocalizer localizer(recognizer);
            TRecogPageJob job;
            localizer.ScanFreeSymbols(job, *recognizer.GetStaveBlock(), nullptr);
            std::string found;
            for (int k = 0; k <= int(EMark::Star); ++k)
                for (int i = 0; i < localizer.MarkMatcher(EMark(k)).Count(); ++i)
                    found += std::string(kDynamicsMatchersNames[k]) + " ";
            EXPECT_EQ(found, pedals ? "p mf mf f ff * " : "p mf mf f ff ");
            // The m set apart is part of its mark.
            const CSymbol& mf = localizer.MarkMatcher(EMark::MF);
            ASSERT_EQ(mf.Count(), 2);
            EXPECT_NEAR(std::max(mf.At(0).rect.left, mf.At(1).rect.left), m.left(), 3);
        }
}

// A mark between two staves goes to the stave whose lines or notes it lies nearer to, the upper one unless
// the mark lies twice as near the lower: the notes of a stave push its marks towards the other stave, those
// of the lower stave by their heads only.
TEST(DynamicsMatchers, AMarkBetweenTwoStavesGoesToTheNotesItLiesNearer)
{
    // A tie or slur of a stave: its ends on one row, its core (the middle of the curve) between them.
    struct Arc
    {
        int stave = -1; // none
        int left = 0, right = 0, endRow = 0;
        TRect32 core;
    };
    struct Case
    {
        const char* what;
        int stave; // as the zone search gave it
        int top;
        int stemX; // a stem of the upper stave with its head down to row 215; 0 for none
        int expected;
        Arc arc;
        int lowerStemX = 0; // a stem up of the lower stave reaching up to row 190, its head on the top line
    };
    const Case cases[] = {
        {"just below the upper stave", 1, 150, 0, 0, {}},
        {"just above the lower stave", 0, 225, 0, 1, {}},
        {"under the upper stave's low head", 1, 225, 300, 0, {}},
        {"the low head stands apart", 0, 225, 500, 1, {}},
        {"above the first stave", 0, 60, 300, 0, {}},
        {"below the last stave", 1, 320, 300, 1, {}},
        {"under the upper stave's slur", 0, 225, 0, 0, {0, 200, 400, 205, TRect32{280, 212, 320, 216}}},
        {"beside a tie's end", 0, 225, 0, 0, {0, 300, 500, 215, TRect32{380, 218, 420, 222}}},
        {"the upper stave's slur stands apart",
         0,
         225,
         0,
         1,
         {0, 400, 560, 205, TRect32{460, 212, 500, 216}}},
        {"a slur of the lower stave above the mark",
         0,
         225,
         0,
         1,
         {1, 200, 400, 205, TRect32{280, 212, 320, 216}}},
        {"over the lower stave's tie", 1, 150, 0, 1, {1, 200, 400, 190, TRect32{280, 172, 320, 176}}},
        {"a little nearer the lower stave: under the upper, as marks are set", 0, 195, 0, 0, {}},
        {"over the lower stave's stem up: its head is far", 0, 180, 0, 0, {}, 300},
        {"over the lower stave's stem up, its head near", 0, 235, 0, 1, {}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPageRecognizer recognizer;
        vl::test::DrawnPage page(600, 400);
        vl::test::prepare(recognizer, page, 300);
        TStaveBlock& block = *recognizer.GetStaveBlock();
        block.count = 2;
        block.records[0] = vl::test::staveFromRows(std::vector<int>{100, 110, 120, 130, 140}, 20, 580);
        block.records[1] = vl::test::staveFromRows(std::vector<int>{260, 270, 280, 290, 300}, 20, 580);
        CPageLocalizer localizer(recognizer);
        localizer.GetStemStore(0);
        localizer.GetStemStore(1);
        if (c.stemX > 0) {
            CLocStem stem(&localizer);
            stem.stem = TRect32{c.stemX, 120, c.stemX + 3, 210};
            stem.AddHead(116, TRect32{c.stemX - 14, 205, c.stemX, 215});
            stem.UpdateHeadBox();
            localizer.GetStemStore(0).InsertAt(0, stem);
        }
        if (c.lowerStemX > 0) {
            CLocStem stem(&localizer);
            stem.stem = TRect32{c.lowerStemX, 190, c.lowerStemX + 3, 265};
            stem.AddHead(136, TRect32{c.lowerStemX - 14, 255, c.lowerStemX, 265});
            stem.UpdateHeadBox();
            localizer.GetStemStore(1).InsertAt(0, stem);
        }
        if (c.arc.stave >= 0) {
            CArcheInfo arc(&recognizer.GetRunLengthImage(), &localizer);
            arc.kind = CArcheInfo::kSlur;
            arc.stave = c.arc.stave;
            arc.leftEnd = TArchePoint{c.arc.left, c.arc.endRow};
            arc.rightEnd = TArchePoint{c.arc.right, c.arc.endRow};
            arc.core = c.arc.core;
            arc.orientation = c.arc.core.top > c.arc.endRow ? 1 : 0;
            ASSERT_TRUE(localizer.spanners.Keep(arc));
        }
        localizer.MarkMatcher(EMark::P).Add(c.stave, TRect32{290, c.top, 310, c.top + 20});
        localizer.AssignMarksToNearerNotes();
        EXPECT_EQ(localizer.MarkMatcher(EMark::P).At(0).stave, c.expected);
    }
}

// Marks the zone search hands over joined to other ink or cut apart: an mp whose m a stem from the stave
// touches, the p of an mp cut off at the m's last leg (the m is wider than the p: the widened blob takes
// the rest of the m in), and a p far above the stave, which is a letter of a title and no mark.
TEST(DynamicsMatchers, MarksJoinedToAStemOrCutApartAreFound)
{
    for (int space : {17, 23}) {
        SCOPED_TRACE("space " + std::to_string(space));
        vl::test::GlyphPage page(1400, 700);
        const int top = 300;
        for (int l = 0; l < 5; ++l)
            page.fill(40, top + l * space, 1320, 2);
        const int row = top + 4 * space + 3 * space;
        const QRectF touched = page.letters("mp", 200, row, space);
        page.fill(int(touched.left() + 0.2 * space), top + 2 * space, std::max(2, space / 8),
                  int(touched.top() - top - 2 * space + 0.3 * space));
        const QRectF cut = page.letters("mp", 600, row, space);
        const QRectF title = page.letters("p", 1000, top - 8 * space, space);

        CPageRecognizer recognizer;
        ASSERT_NE(vl::test::prepare(recognizer, page.drawn(), 300), 0);
        ASSERT_EQ(recognizer.GetStaveBlock()->ValidCount(), 1);
        CPageLocalizer localizer(recognizer);
        TRecogPageJob job;
        localizer.ScanFreeSymbols(job, *recognizer.GetStaveBlock(), nullptr);
        const CSymbol& mp = localizer.MarkMatcher(EMark::MP);
        ASSERT_EQ(mp.Count(), 2);
        EXPECT_NEAR(std::min(mp.At(0).rect.left, mp.At(1).rect.left), touched.left(), 0.3 * space);
        EXPECT_EQ(localizer.MarkMatcher(EMark::P).Count(), 0);

        CPageLocalizer alone(recognizer);
        CDynamicsSearch search(alone, recognizer.GetRunLengthImage(), *recognizer.GetStaveBlock(), true);
        TRect32 p{int(cut.left() + 0.6 * cut.width()), int(cut.top()) - 2, int(cut.right()) + 3,
                  int(cut.bottom()) + 3};
        ASSERT_TRUE(search.TryBlob(p, 0));
        ASSERT_EQ(alone.MarkMatcher(EMark::MP).Count(), 1);
        EXPECT_NEAR(p.left, cut.left(), 3);
        TRect32 letter{int(title.left()) - 2, int(title.top()) - 2, int(title.right()) + 3, int(title.bottom()) + 3};
        EXPECT_FALSE(search.TryBlob(letter, 0));
    }
}
