// Note groups wiped from the working page: groups the localizer located on staves of interline 17 and 23
// drawn with the music font (stems, heads, flags up and down and accidentals go, the staff lines stay), a
// head's erase that stops short of a staff line it passes by less than a quarter space, and the erase of
// the accidentals of the later accidental pass alone.
#include "recognition/symbols/BitmapEraser.h"
#include "recognition/symbols/ChordAccidentals.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/PageLocalizer.h"
#include "render/MusicGlyphMap.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/recognition/symbols/CorpusPageRun.h"
#include "tests/recognition/symbols/DibPage.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/LocalizerStave.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr BYTE kLocStemEraseFilledHead = 0x4D, kLocStemEraseFlagUp1 = 0x46, kLocStemEraseSharp = 0x72;
const BYTE kFlagDown1 = vl::kMusicGlyphMap[19];

// Begins the eraser on the page of one stave, erasing through its lines as the localizer's erase step does.
bool beginThroughLines(CBitmapEraser& eraser, vl::test::DibPage& page, const TStaveRecord& record)
{
    TStaveBlock block;
    block.count = 1;
    block.records[0] = record;
    if (!eraser.Begin(page.slot, block, 3))
        return false;
    eraser.SetMode(1);
    return true;
}

// A stave of five lines two rows thick, with notes of the music font: stems up with their heads left of
// them, stems down with their heads right of them.
struct GroupPage
{
    explicit GroupPage(int d) : space(d), glyphs(1000, 16 * d)
    {
        rows = glyphs.stave(20, 980, top, d, 5);
    }
    int rowOf(int position) const { return top + (136 - position) * space / 2 + 1; }
    int half() const
    {
        return int(vl::test::GlyphPage::glyphBox(kLocStemEraseFilledHead, space).width() / 2);
    }
    int thick() const { return std::max(2, space / 9); }

    // A head centred at x; a stem up at its right edge 3.5 spaces long, with a flag and a sign in front of
    // the head when given. The stem's rectangle; `ink` grows by every glyph's black box.
    TRect32 up(int x, int position, BYTE flag = 0, BYTE sign = 0)
    {
        const int row = rowOf(position);
        glyph(kLocStemEraseFilledHead, x, row);
        const int sx = x + half() - thick(), from = row + space / 5;
        const TRect32 stem{sx, from - 7 * space / 2, sx + thick(), from};
        glyphs.fill(stem.left, stem.top, thick(), stem.bottom - stem.top);
        unite(stem);
        if (flag) {
            const QRectF box = vl::test::GlyphPage::glyphBox(flag, space);
            glyph(flag, stem.right - 1 + box.width() / 2, stem.top + box.height() / 2);
        }
        if (sign) {
            const QRectF box = vl::test::GlyphPage::glyphBox(sign, space);
            glyph(sign, x - half() - space / 4 - box.width() / 2, row);
        }
        return stem;
    }
    // A head centred at x with a stem down at its left edge, and a flag rising from the stem's end when given.
    TRect32 down(int x, int position, BYTE flag = 0)
    {
        const int row = rowOf(position);
        glyph(kLocStemEraseFilledHead, x, row);
        const int sx = x - half(), from = row - space / 5;
        const TRect32 stem{sx, from, sx + thick(), from + 7 * space / 2};
        glyphs.fill(stem.left, stem.top, thick(), stem.bottom - stem.top);
        unite(stem);
        if (flag) {
            const QRectF box = vl::test::GlyphPage::glyphBox(flag, space);
            glyph(flag, stem.right - 1 + box.width() / 2, stem.bottom - box.height() / 2);
        }
        return stem;
    }
    void glyph(BYTE c, double x, double y)
    {
        glyphs.glyph(c, x, y, space);
        const QRectF box = vl::test::GlyphPage::glyphBox(c, space);
        unite(TRect32{int(x - box.width() / 2) - 1, int(y - box.height() / 2) - 1, int(x + box.width() / 2) + 2,
                      int(y + box.height() / 2) + 2});
    }
    void unite(const TRect32& r)
    {
        ink = ink.right > ink.left ? TRect32{std::min(ink.left, r.left), std::min(ink.top, r.top),
                                             std::max(ink.right, r.right), std::max(ink.bottom, r.bottom)}
                                   : r;
    }
    // The rows of a line, and the row above that its redrawn strip adds.
    bool onLine(int y) const
    {
        return std::any_of(rows.begin(), rows.end(), [y](int r) { return y >= r - 1 && y <= r + 1; });
    }

    int space;
    const int top = 6 * space;
    vl::test::GlyphPage glyphs;
    std::vector<int> rows;
    TRect32 ink; // every note's ink
};

} // namespace

TEST(LocStemErase, LocatedNoteGroupsAreWipedAndTheStaffLinesKept)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        GroupPage p(d);
        const std::vector<TRect32> stems{
            p.up(200, 131, kLocStemEraseFlagUp1),  // an eighth in a space
            p.up(400, 130, 0, kLocStemEraseSharp), // a sharp quarter on a line
            p.down(600, 134),                      // a quarter, stem down, on a line
            p.down(700, 133, kFlagDown1), // an eighth, stem down, its flag rising from below the stave
            p.up(800, 135),               // in the top space, its head under the top line
        };
        const vl::test::DrawnPage drawn = p.glyphs.drawn();
        CPageRecognizer recognizer;
        vl::test::DibPage page(recognizer, drawn);
        const TStaveRecord record = vl::test::staveFromRows(p.rows, 20, 980, 10);
        CSymbolWorkBuffers work;
        auto localizer = vl::test::localizerWithStems(recognizer, record, work, d, stems);
        localizer->LocateBeams();
        localizer->RecognizeHeads();
        CLocStemStore& store = localizer->GetStemStore(0);
        ASSERT_EQ(store.Count(), 5);
        for (int i = 0; i < store.Count(); ++i)
            ASSERT_EQ(store.At(i).headCount, 1) << i;
        ASSERT_GT(store.At(0).flagCount, 0);
        ASSERT_GT(store.At(3).flagCount, 0);
        ASSERT_EQ(store.At(1).heads[0].accidental, kAccSharp);

        // Erased through the lines as the localizer's erase step does, the line strips then redrawn.
        CBitmapEraser eraser(recognizer.GetRunLengthImageToRebuild());
        ASSERT_TRUE(beginThroughLines(eraser, page, record));
        for (int i = 0; i < store.Count(); ++i)
            store.At(i).Erase(eraser, false, store.Context());
        eraser.RestoreStrips();

        EXPECT_TRUE(page.image().save(QString::fromStdString(vl::test::programDir()) +
                                      QString("/note-groups-erased-%1.png").arg(d)));
        int left = 0;
        for (int y = p.ink.top; y < p.ink.bottom; ++y)
            for (int x = p.ink.left; x < p.ink.right; ++x)
                left += !p.onLine(y) && page.ink(x, y);
        EXPECT_EQ(left, 0) << "ink of the notes left off the staff lines";
        for (const int r : p.rows)
            EXPECT_EQ(page.inkIn(20, r, 980, r + 2), 2 * 960) << "line at " << r;
    }
}

namespace {

// Hand-filled note slots on a stave of 2-row lines, erased straight through the lines (the strips are not
// redrawn), so what a head's erase does to the line shows.
struct HandStave
{
    explicit HandStave(int d) : space(d), drawn(60 * d / 4 + 200, 12 * d)
    {
        for (int l = 0; l < 5; ++l) {
            rows.push_back(top + l * d);
            drawn.fill(10, top + l * d, drawn.width() - 10, top + l * d + 2);
        }
    }
    int rowOf(int position) const { return rows[4] - (position - 128) * space / 2; }

    int space;
    const int top = 4 * space;
    vl::test::DrawnPage drawn;
    std::vector<int> rows;
};

} // namespace

// A head's rectangle grown by a quarter of its height reaches past the lines of its space; by less than a
// quarter space it stops short of them, by more it cuts them (a head on a line always cuts its line).
TEST(LocStemErase, AHeadStopsShortOfALineItPassesByLessThanAQuarterSpace)
{
    const struct
    {
        int space, position;
        int heightEighths; // the head's rectangle, in eighths of a space
        bool linesKept;
    } cases[] = {
        {17, 131, 7, true}, {23, 131, 7, true}, {17, 133, 7, true},   {23, 129, 7, true},
        {17, 131, 10, false}, {23, 131, 10, false}, {17, 132, 7, false}, {23, 130, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "space " << c.space << " position " << c.position << " height "
                                        << c.heightEighths);
        HandStave s(c.space);
        CPageRecognizer recognizer;
        vl::test::DibPage page(recognizer, s.drawn);
        const TStaveRecord record = vl::test::staveFromRows(s.rows, 10, s.drawn.width() - 10, 10);
        TStaveContext context;
        context.Setup(&record, &recognizer.GetPageInfo(), c.space * 13 / 10, c.space * 13 / 10);
        CBitmapEraser eraser(recognizer.GetRunLengthImageToRebuild());
        ASSERT_TRUE(beginThroughLines(eraser, page, record));

        const int y = s.rowOf(c.position), h = c.heightEighths * c.space / 8, x = 100;
        CLocStem stem;
        stem.headCount = 1;
        stem.heads[0].rect = TRect32{x, y - h / 2, x + c.space * 3 / 2, y - h / 2 + h};
        stem.heads[0].position = c.position;
        // The stem stands clear of the head's columns: only the head's erase meets the lines measured.
        stem.stem = TRect32{x + c.space * 3 / 2 + 3, y - 3 * c.space, x + c.space * 3 / 2 + 5, y};
        stem.Erase(eraser, false, context);

        const int columns = c.space * 3 / 2;
        int lineInk = 0, crossed = 0;
        for (const int r : s.rows)
            if (r > y - c.space && r < y + c.space) {
                lineInk += page.inkIn(x, r, x + columns, r + 2);
                ++crossed;
            }
        ASSERT_GT(crossed, 0);
        if (c.linesKept)
            EXPECT_EQ(lineInk, crossed * 2 * columns);
        else
            EXPECT_LT(lineInk, crossed * 2 * columns);
        // The lines away from the head are untouched.
        EXPECT_EQ(page.inkIn(x + 4 * c.space, s.rows[0], x + 5 * c.space, s.rows[0] + 2), 2 * c.space);
    }
}

// The second round erases the accidentals that the search on the erased page found (pass 1) and nothing
// else of the group.
TEST(LocStemErase, TheAccidentalRoundTakesOnlyTheLaterAccidentals)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        HandStave s(d);
        const TRect32 early{60, s.rowOf(131) - d / 2, 60 + d / 2, s.rowOf(131) + d / 2};
        const TRect32 later{60, s.rowOf(135) - d / 2, 60 + d / 2, s.rowOf(135) + d / 2};
        const TRect32 head{100, s.rowOf(131) - d / 2, 100 + d, s.rowOf(131) + d / 2};
        const TRect32 stemRect{100 + d, s.rowOf(135) - d, 100 + d + 2, s.rowOf(131)};
        for (const TRect32& r : {early, later, head, stemRect})
            s.drawn.fill(r.left, r.top, r.right, r.bottom);
        CPageRecognizer recognizer;
        vl::test::DibPage page(recognizer, s.drawn);
        const TStaveRecord record = vl::test::staveFromRows(s.rows, 10, s.drawn.width() - 10, 10);
        TStaveContext context;
        context.Setup(&record, &recognizer.GetPageInfo(), d * 13 / 10, d * 13 / 10);
        CBitmapEraser eraser(recognizer.GetRunLengthImageToRebuild());
        ASSERT_TRUE(beginThroughLines(eraser, page, record));

        CLocStem stem;
        stem.stem = stemRect;
        stem.headCount = 2;
        stem.heads[0].rect = head;
        stem.heads[0].accidental = kAccSharp;
        stem.heads[0].accidentalRect = early;
        stem.heads[1].rect = TRect32{100, s.rowOf(135) - d / 2, 100 + d, s.rowOf(135) + d / 2};
        stem.heads[1].accidental = kAccFlat;
        stem.heads[1].accidentalRect = later;
        stem.heads[1].accidentalPass = 1;
        const auto area = [](const TRect32& r) { return (r.right - r.left) * (r.bottom - r.top); };
        const int headInk = page.inkIn(head.left, head.top, head.right, head.bottom);
        stem.Erase(eraser, true, context);
        EXPECT_EQ(page.inkIn(later.left, later.top, later.right, later.bottom), 0);
        EXPECT_EQ(page.inkIn(early.left, early.top, early.right, early.bottom), area(early));
        EXPECT_EQ(page.inkIn(head.left, head.top, head.right, head.bottom), headInk);
        EXPECT_EQ(page.inkIn(stemRect.left, stemRect.top, stemRect.right, stemRect.bottom), area(stemRect));
        // A group without heads is no note group: nothing of it goes.
        CLocStem bare;
        bare.stem = stemRect;
        bare.Erase(eraser, false, context);
        EXPECT_EQ(page.inkIn(stemRect.left, stemRect.top, stemRect.right, stemRect.bottom), area(stemRect));
    }
}

namespace {

// The heads that received an accidental from the second search on the erased page.
class LaterAccidentalsLocalizer : public CPageLocalizer
{
public:
    using CPageLocalizer::CPageLocalizer;
    struct Found
    {
        int stave;
        TRect32 head;
        int accidental;
    };
    std::vector<Found> later;
    void EraseRecognizedSymbols(TRecogPageJob& job, TStaveBlock& block) override
    {
        CPageLocalizer::EraseRecognizedSymbols(job, block);
        for (int s = 0; s < StemStoreCount(); ++s) {
            CLocStemStore& store = GetStemStore(s);
            for (int i = 0; i < store.Count(); ++i)
                for (int h = 0; h < std::min(store.At(i).headCount, kMaxStemHeads); ++h)
                    if (store.At(i).heads[h].accidentalPass == 1)
                        later.push_back({s, store.At(i).heads[h].rect, store.At(i).heads[h].accidental});
        }
    }
};

} // namespace

// The page's erase step wipes the note groups, then looks beside the heads again: a natural squeezed
// between two groups, which the first search missed beside its own note, is read on the erased page.
TEST(LocStemEraseCorpus, TheEraseStepFindsTheNaturalsBesideCrowdedHeads)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    std::vector<LaterAccidentalsLocalizer::Found> later;
    ASSERT_TRUE(vl::test::runCorpusPage<LaterAccidentalsLocalizer>(
        dir + "/dev-l3-001/page-1.tif", nullptr,
        [&](LaterAccidentalsLocalizer& localizer) { later = localizer.later; }));
    // Two naturals of the treble staves that cancel an alteration earlier in their measures.
    const struct
    {
        int stave, x;
    } naturals[] = {{0, 1626}, {4, 1605}};
    for (const auto& n : naturals)
        EXPECT_TRUE(std::any_of(later.begin(), later.end(), [&](const LaterAccidentalsLocalizer::Found& f) {
            return f.stave == n.stave && f.head.left < n.x && f.head.right > n.x &&
                   f.accidental == kAccNatural;
        })) << "stave " << n.stave << " x " << n.x;
    EXPECT_EQ(later.size(), std::size(naturals));
}
