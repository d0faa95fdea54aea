// The note-head search of a stem on staves of interline 17 and 23: the staff positions beside the stem,
// the candidate boxes on them, the choice among heads found twice or stacked, and the group's dots.
#include "recognition/driver/PageRecognizer.h"
#include "recognition/symbols/ChordAccidentals.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/PageLocalizer.h"
#include "recognition/symbols/StaffPositions.h"
#include "recognition/symbols/StemHeads.h"
#include "recognition/symbols/SymbolStage.h"
#include "recognition/symbols/WorkBuffers.h"
#include "tests/images/ImageTestSupport.h"
#include "tests/recognition/symbols/CorpusStems.h"
#include "tests/recognition/symbols/GlyphPage.h"
#include "tests/recognition/symbols/LocalizerStave.h"
#include "tests/recognition/symbols/SignCorpus.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// A five-line stave with ledger lines and stems drawn on it, and a localizer holding the stems.
struct SearchPage
{
    explicit SearchPage(int d, int spaces = 60) : space(d), width(spaces * d), glyphs(width, 24 * d)
    {
        rows = glyphs.stave(10, width - 10, top(), d, 5);
    }
    int top() const { return 9 * space; }
    // The row of staff position `position` (128 the bottom line), the top row of a line.
    int rowOf(int position) const { return top() + (136 - position) * space / 2; }
    // A ledger line on `position` from x, `width` long.
    void ledger(int x, int width, int position) { glyphs.fill(x, rowOf(position), width, 2); }
    TRect32 stem(int x, int top, int bottom)
    {
        glyphs.fill(x, top, 3, bottom - top);
        return TRect32{x, top, x + 3, bottom};
    }
    void locate(const std::vector<TRect32>& stems)
    {
        vl::test::prepare(recognizer, glyphs.drawn(), 300);
        record = vl::test::staveFromRows(rows, 10, width - 10);
        localizer = vl::test::localizerWithStems(recognizer, record, work, space, stems);
    }
    CLocStem& at(int i) { return localizer->GetStemStore(0).At(i); }
    TStaveContext& context() { return localizer->GetStemStore(0).Context(); }

    int space;
    int width;
    vl::test::GlyphPage glyphs;
    std::vector<int> rows;
    CPageRecognizer recognizer;
    TStaveRecord record;
    CSymbolWorkBuffers work;
    std::unique_ptr<CPageLocalizer> localizer;
};

TLocNote note(int position, int kind, bool left, double score, const TRect32& rect)
{
    TLocNote n;
    n.position = position;
    n.kind = kind;
    n.leftOfStem = left ? 1 : 0;
    n.score = score;
    n.rect = rect;
    return n;
}

} // namespace

// Beside a stem the positions run from the ledger lines above the stave over its lines to those below,
// top first, two codes apart; rows inside a beam are positions but no ledger lines, and a heavier mark a
// quarter space off a ledger (a dynamic set over a head) leaves the ledger its position.
TEST(LocStemNoteSearch, StaffPositionsAndLedgerLinesBesideAStem)
{
    const struct
    {
        const char* what;
        int above, below; // ledger lines drawn
        bool beamOnFirstBelow;
        int ledgers;
        bool markUnderSecondBelow = false;
    } cases[] = {
        {"none", 0, 0, false, 0},
        {"two below", 0, 2, false, 2},
        {"two above", 2, 0, false, 2},
        {"one above, one below", 1, 1, false, 2},
        {"a beam's row below", 0, 2, true, 1},
        {"a mark under the second below", 0, 2, false, 2, true},
    };
    for (const int d : {17, 23})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << d << ": " << c.what);
            SearchPage p(d);
            const int x = 20 * d;
            for (int k = 1; k <= c.above; ++k)
                p.ledger(x, 2 * d, 136 + 2 * k);
            // The mark spans the columns searched, the ledger over it a little less.
            for (int k = 1; k <= c.below; ++k)
                p.ledger(x, c.markUnderSecondBelow && k == 2 ? 7 * d / 4 : 2 * d, 128 - 2 * k);
            if (c.markUnderSecondBelow)
                p.glyphs.fill(x, p.rowOf(124) + d / 4, 2 * d, 4);
            p.locate({});
            TStaveSlice slice;
            slice.x = x;
            GetStaveSliceAtX(slice, p.record);
            // From three spaces above the stave to three below it.
            const TRect32 region{x, p.rowOf(142), x + 2 * d, p.rowOf(122)};
            const TRect32 beam =
                c.beamOnFirstBelow ? TRect32{0, p.rowOf(126) - 1, 0, p.rowOf(126) + 3} : TRect32{};
            std::int32_t positions[kStaffPositionCapacity];
            int count = 0, topCode = 0;
            TRect32 box;
            const int found =
                FindStaffPositions(p.recognizer.GetRunLengthImage(), region, slice, positions, count, topCode,
                                   box, kStaffPositionCapacity, beam, p.context());
            EXPECT_EQ(found, c.ledgers);
            // Lines and ledger positions 142 down to 124 lie in the region (122, its last row, is no line).
            ASSERT_EQ(count, 10);
            EXPECT_EQ(topCode, 142);
            for (int k = 0; k < count; ++k)
                EXPECT_NEAR(positions[k], p.rowOf(142 - 2 * k), 1) << k;
            if (c.ledgers > 0) {
                EXPECT_EQ(box.left, region.left);
                EXPECT_EQ(box.right, region.right);
            } else {
                EXPECT_GE(box.top, box.bottom);
            }
            // A region too narrow or too low gives nothing.
            EXPECT_EQ(FindStaffPositions(p.recognizer.GetRunLengthImage(),
                                         TRect32{x, region.top, x + 3, region.bottom}, slice, positions,
                                         count, topCode, box, kStaffPositionCapacity, beam, p.context()),
                      0);
            EXPECT_EQ(count, 0);
        }
}

// Candidates lie beside the stem on every line and space from a little above its top to a little below
// its bottom, left side first, each position's code with it; the beams at an end keep them off.
TEST(LocStemNoteSearch, CandidatesOnTheLinesAndSpacesAlongTheStem)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        SearchPage p(d);
        // A stem from the middle line to two spaces below the stave, over two ledger lines on its left.
        const int x = 20 * d;
        p.ledger(x - 2 * d, 2 * d + 3, 126);
        p.ledger(x - 2 * d, 2 * d + 3, 124);
        const TRect32 s = p.stem(x, p.rowOf(132), p.rowOf(124) + 1);
        // A beamed stem: the beam over its top end.
        const TRect32 beamed = p.stem(40 * d, p.rowOf(140), p.rowOf(130));
        p.locate({s, beamed});
        CLocStem& stem = p.at(0);
        const int n = stem.FindNoteTries(p.context());
        EXPECT_EQ(stem.ledgerCount, 2);
        ASSERT_GT(n, 0);
        ASSERT_EQ(n % 2, 0);
        // The stave height's eighth beyond the ends adds no position: the middle line down to the lower
        // ledger line.
        const int m = (p.context().height + 4) / 8;
        for (int k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            const TLocNoteTry& t = stem.tries[k];
            const int side = k < n / 2 ? 0 : 1;
            EXPECT_EQ(t.side, side);
            const int centre = (t.rect.top + t.rect.bottom) / 2;
            EXPECT_NEAR(centre, p.rowOf(t.position) + 1, 2);
            EXPECT_GE(centre, stem.stem.top - m);
            EXPECT_LT(centre, stem.stem.bottom + m);
            EXPECT_EQ(t.rect.left,
                      side == 0 ? stem.stem.left - 9 * p.context().first.mean / 8 : stem.stem.right);
            EXPECT_EQ(t.rect.right,
                      side == 0 ? stem.stem.left : stem.stem.right + 9 * p.context().first.mean / 8);
            // One position after another, downward.
            if (k % (n / 2) > 0) {
                EXPECT_EQ(t.position, stem.tries[k - 1].position - 1);
            }
        }
        EXPECT_EQ(stem.tries[0].position, 132);
        EXPECT_EQ(stem.tries[n / 2 - 1].position, 124);

        CLocStem& withBeam = p.at(1);
        withBeam.ends[0].right = 1;
        withBeam.ends[0].firstY = p.rowOf(140);
        withBeam.ends[0].lastLeftY = withBeam.ends[0].lastRightY = p.rowOf(140) + d;
        withBeam.ends[0].pitch = d;
        ASSERT_GT(withBeam.FindNoteTries(p.context()), 0);
        for (int k = 0; k < withBeam.tryCount; ++k)
            EXPECT_GT((withBeam.tries[k].rect.top + withBeam.tries[k].rect.bottom) / 2,
                      p.rowOf(140) + d + d / 2 - 2);

        // Heads narrower than two pixels: nothing.
        p.context().first.mean = 2;
        EXPECT_EQ(stem.FindNoteTries(p.context()), 0);
        EXPECT_EQ(stem.tryCount, 0);
    }
}

// A beam at the bottom end, right of the stem, that rises away from it comes nearer the heads across a
// head's width: the right side's candidates stop higher than the left side's. A flat beam, or one falling
// away, leaves both sides the same limit.
TEST(LocStemNoteSearch, ABeamRisingAwayFromTheStemStopsItsSideHigher)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        SearchPage p(d);
        const TRect32 s = p.stem(20 * d, p.rowOf(138), p.rowOf(122));
        p.locate({s});
        CLocStem& stem = p.at(0);
        const int pitch = 2 * (d / 4);
        const auto lowest = [&](int side) {
            int position = 1000;
            for (int k = 0; k < stem.tryCount; ++k)
                if (stem.tries[k].side == side)
                    position = std::min(position, stem.tries[k].position);
            return position;
        };
        const struct
        {
            double slope;
            bool higher;
        } cases[] = {{0.0, false}, {0.5, false}, {-0.5, true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.slope);
            stem.ends[1] = TLocStemEnd();
            stem.ends[1].right = 1;
            stem.ends[1].firstY = stem.ends[1].lastRightY = p.rowOf(126);
            stem.ends[1].pitch = -pitch;
            stem.ends[1].slope = c.slope;
            ASSERT_GT(stem.FindNoteTries(p.context()), 0);
            if (c.higher)
                EXPECT_GT(lowest(1), lowest(0));
            else
                EXPECT_EQ(lowest(1), lowest(0));
        }
    }
}

// A stem fifteen spaces long holds more than 56 candidates: the 57th throws and the table stays full.
// A beam at the top end sets the highest candidate row: a line that lies within half a space below it
// (that half included) takes no candidate, for a head there would cross the beam (a sixteenth's short beam
// on the line passes for one); the walk starts in the space below the line. A line farther down has its own.
TEST(LocStemNoteSearch, ALineJustBelowABeamTakesNoCandidate)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        SearchPage p(d);
        const TRect32 s = p.stem(20 * d, p.rowOf(140), p.rowOf(128));
        p.locate({s});
        CLocStem& stem = p.at(0);
        ASSERT_GT(stem.FindNoteTries(p.context()), 0);
        // The top line's row as the search finds it: the centre of its candidate.
        int line = -1;
        for (int k = 0; k < stem.tryCount; ++k)
            if (stem.tries[k].side == 0 && stem.tries[k].position == 136)
                line = (stem.tries[k].rect.top + stem.tries[k].rect.bottom) / 2;
        ASSERT_GE(line, 0);
        const int pitch = 2 * (d / 4);
        const struct
        {
            int gap; // from the highest candidate row down to the top line
            int first;
        } cases[] = {{d / 4, 135}, {d / 2 - 1, 135}, {d / 2, 135}, {d / 2 + 1, 136}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.gap);
            stem.ends[0].left = 1;
            stem.ends[0].firstY = stem.ends[0].lastLeftY = line - c.gap - pitch / 2;
            stem.ends[0].pitch = pitch;
            ASSERT_GT(stem.FindNoteTries(p.context()), 0);
            EXPECT_EQ(stem.tries[0].side, 0);
            EXPECT_EQ(stem.tries[0].position, c.first);
        }
    }
}

TEST(LocStemNoteSearch, A57thCandidateThrows)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        SearchPage p(d);
        const TRect32 s = p.stem(20 * d, p.rowOf(150), p.rowOf(120));
        p.locate({s});
        EXPECT_THROW(p.at(0).FindNoteTries(p.context()), CLocExc_NoEmptyNoteTry);
        EXPECT_EQ(p.at(0).tryCount, kMaxNoteTries);
    }
}

// The choice among the heads the shape tests accepted, on slots filled by hand (stave height 4 * 20):
// which survive, lowest first.
TEST(LocStemNoteSearch, DuplicatesAndStackedHeadsByScore)
{
    constexpr int H = 80;
    const auto box = [](int x, int y) { return TRect32{x, y - 8, x + 24, y + 9}; };
    // Left heads end at the stem (x 100), right ones start after it (x 103).
    const int L = 76, R = 103;
    const struct
    {
        const char* what;
        int top, bottom; // the stem
        std::vector<TLocNote> notes;
        std::vector<int> kept; // positions, lowest first
    } cases[] = {
        {"a second across a long stem: both",
         100,
         100 + (7 * H + 2) / 4,
         {note(131, kHeadFilled, true, 0.95, box(L, 200)), note(131, kHeadFilled, false, 0.96, box(R, 200))},
         {131, 131}},
        {"the same on a shorter stem: the better",
         100,
         100 + (7 * H + 2) / 4 - 1,
         {note(131, kHeadFilled, true, 0.95, box(L, 200)), note(131, kHeadFilled, false, 0.96, box(R, 200))},
         {131}},
        {"a pair inside the top end: the left goes",
         100,
         300,
         {note(135, kHeadFilled, true, 0.99, box(L, 110)), note(135, kHeadFilled, false, 0.9, box(R, 110))},
         {135}},
        {"exactly one height inside the top end: both stay",
         100,
         300,
         {note(135, kHeadFilled, true, 0.99, box(L, 117)), note(135, kHeadFilled, false, 0.9, box(R, 117))},
         {135, 135}},
        {"hollow, filled, hollow stacked: the filled goes",
         100,
         300,
         {note(131, kHeadHollow, true, 0.95, box(L, 200)), note(130, kHeadFilled, true, 0.99, box(L, 208)),
          note(129, kHeadHollow, true, 0.95, box(L, 216)), note(127, kHeadHollow, true, 0.95, box(L, 232))},
         {127, 129, 131}},
        {"neighbours on one side: the better score",
         100,
         300,
         {note(131, kHeadFilled, true, 0.9, box(L, 200)), note(130, kHeadFilled, true, 0.95, box(L, 208))},
         {130}},
        {"equal filled neighbours on a stem up: the higher",
         100,
         300,
         {note(130, kHeadFilled, true, 0.9, box(L, 208)), note(131, kHeadFilled, true, 0.9, box(L, 200))},
         {131}},
        {"equal neighbours of two kinds: the majority's",
         100,
         300,
         {note(131, kHeadHollow, true, 0.9, box(L, 200)), note(130, kHeadFilled, true, 0.9, box(L, 208)),
          note(128, kHeadFilled, true, 0.9, box(L, 224))},
         {128, 130}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLocStem stem;
        stem.stem = TRect32{100, c.top, 103, c.bottom};
        for (const TLocNote& n : c.notes) {
            ASSERT_TRUE(stem.AddHead(n.position, n.rect));
            stem.heads[stem.headCount - 1] = n;
        }
        stem.AcceptNotesByScore(H);
        stem.SortHeads();
        std::vector<int> kept;
        for (int i = 0; i < stem.headCount; ++i) {
            kept.push_back(stem.heads[i].position);
            EXPECT_EQ(stem.heads[i].valid, 1);
        }
        EXPECT_EQ(kept, c.kept);
    }
}

// The group's dot count is the count most heads carry, the smaller on a tie; its right edge the farthest
// dot of those heads.
TEST(LocStemNoteSearch, GroupDots)
{
    const struct
    {
        std::vector<int> dots;
        int count;
    } cases[] = {{{0}, 0}, {{1}, 1}, {{1, 1, 0}, 1}, {{2, 1}, 1}, {{3, 3, 2, 2}, 2}, {{0, 2, 2}, 2}, {{}, 0}};
    for (const auto& c : cases) {
        CLocStem stem;
        stem.headBox = TRect32{50, 100, 80, 200};
        for (std::size_t i = 0; i < c.dots.size(); ++i) {
            stem.AddHead(130, TRect32{50, 100, 80, 110});
            stem.heads[i].dotCount = c.dots[i];
            stem.heads[i].dotBox = TRect32{85, 100, 90 + 10 * int(i), 105};
        }
        stem.CountGroupDots();
        EXPECT_EQ(stem.dotCount, c.count);
        if (c.count == 0)
            continue;
        int right = 80;
        for (std::size_t i = 0; i < c.dots.size(); ++i)
            if (c.dots[i] == c.count)
                right = std::max(right, 90 + 10 * int(i));
        EXPECT_EQ(stem.dotRight, right);
        EXPECT_EQ(stem.GroupBox().right, right);
    }
}

namespace {

constexpr BYTE kLocStemNoteSearchFilledHead = 0x4D, kLocStemNoteSearchHollowHead = 0x4F, kSharpSign = 0x72;

// Notes drawn with the music font's heads: a stem up stands at its head's right edge, a stem down at its
// left, 3.5 spaces long from a little short of the head's middle; ledger lines under heads off the stave.
struct NoteRow : SearchPage
{
    explicit NoteRow(int d, int spaces = 60) : SearchPage(d, spaces) {}
    int half(BYTE glyph) const { return int(vl::test::GlyphPage::glyphBox(glyph, space).width() / 2); }
    void head(BYTE glyph, int x, int position)
    {
        glyphs.glyph(glyph, x, rowOf(position) + 1, space);
        const int w = 2 * half(glyph) + space / 2;
        for (int p = position - position % 2; p > 136; p -= 2)
            ledger(x - w / 2, w, p);
        for (int p = position + position % 2; p < 128; p += 2)
            ledger(x - w / 2, w, p);
    }
    // A note or chord; `positions` the heads on the stem's own side, `across` those on the other side.
    TRect32 note(int x, bool up, BYTE glyph, const std::vector<int>& positions,
                 const std::vector<int>& across = {})
    {
        const int h = half(glyph), thick = std::max(2, space / 9);
        const int sx = up ? x + h - thick : x - h;
        for (const int p : positions)
            head(glyph, x, p);
        // A head across the stem covers it, as engraved.
        for (const int p : across)
            head(glyph, up ? sx + h : sx + thick - h, p);
        const int lowest = *std::min_element(positions.begin(), positions.end());
        const int highest = *std::max_element(positions.begin(), positions.end());
        const TRect32 r = up ? TRect32{sx, rowOf(highest) + space / 5 - 7 * space / 2, sx + thick,
                                       rowOf(lowest) + space / 5}
                             : TRect32{sx, rowOf(highest) - space / 5, sx + thick,
                                       rowOf(lowest) - space / 5 + 7 * space / 2};
        glyphs.fill(r.left, r.top, thick, r.bottom - r.top);
        return r;
    }
    // Augmentation dots right of a head whose right edge is `right`, on its row (a head on a line: the
    // space above).
    void dots(int right, int position, int count)
    {
        const int row = rowOf(position + (position % 2 == 0 ? 1 : 0)) + 1;
        for (int k = 0; k < count; ++k)
            glyphs.ellipse(right + space / 2 + k * space * 6 / 10, row, space * 0.2, space * 0.2);
    }
};

} // namespace

// One head per stem from two ledger lines below the stave to two above, filled and hollow, stems up and
// down: its position, kind and side, and the stem's direction.
TEST(LocStemNoteSearch, SingleNotesFromTwoLedgerLinesBelowToTwoAbove)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        NoteRow p(d, 210);
        struct Drawn
        {
            int position;
            bool up;
            BYTE glyph;
        };
        std::vector<Drawn> drawn;
        std::vector<TRect32> stems;
        int x = 3 * d;
        for (int position = 124; position <= 140; ++position)
            for (const bool up : {true, false})
                for (const BYTE glyph : {kLocStemNoteSearchFilledHead, kLocStemNoteSearchHollowHead}) {
                    drawn.push_back({position, up, glyph});
                    stems.push_back(p.note(x, up, glyph, {position}));
                    x += 3 * d;
                }
        p.locate(stems);
        for (std::size_t k = 0; k < drawn.size(); ++k) {
            const Drawn& c = drawn[k];
            SCOPED_TRACE(testing::Message()
                         << "position " << c.position << (c.up ? " up " : " down ")
                         << (c.glyph == kLocStemNoteSearchFilledHead ? "filled" : "hollow"));
            CLocStem& stem = p.at(int(k));
            EXPECT_TRUE(stem.LocateNotes(p.context()));
            ASSERT_EQ(stem.headCount, 1);
            EXPECT_EQ(stem.heads[0].position, c.position);
            EXPECT_EQ(stem.heads[0].kind,
                      c.glyph == kLocStemNoteSearchFilledHead ? kHeadFilled : kHeadHollow);
            EXPECT_EQ(stem.heads[0].leftOfStem, c.up ? 1 : 0);
            EXPECT_EQ(stem.direction, c.up ? 1 : -1);
        }
    }
}

// Chords: thirds on one side, a second's upper head across the stem of a stem up and the lower across a
// stem down; an accidental in front of a head; one to three dots.
TEST(LocStemNoteSearch, ChordsWithSecondsAccidentalsAndDots)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        NoteRow p(d);
        const struct
        {
            bool up;
            std::vector<int> own, across;
            int dots;
        } cases[] = {
            {true, {129, 131, 133}, {}, 0}, {true, {129}, {130}, 0}, {false, {134}, {133}, 0},
            {true, {131}, {}, 1},           {false, {133}, {}, 2},   {true, {130}, {}, 3},
        };
        std::vector<TRect32> stems;
        int x = 4 * d;
        for (const auto& c : cases) {
            const TRect32 r = p.note(x, c.up, kLocStemNoteSearchFilledHead, c.own, c.across);
            stems.push_back(r);
            const int right = c.up ? r.right : x + p.half(kLocStemNoteSearchFilledHead);
            if (c.dots)
                p.dots(right, c.own.front(), c.dots);
            x += 6 * d;
        }
        // A sharp before a last head.
        const TRect32 sharp = p.note(x, true, kLocStemNoteSearchFilledHead, {131});
        const QRectF box = vl::test::GlyphPage::glyphBox(kSharpSign, d);
        p.glyphs.glyph(kSharpSign, x - p.half(kLocStemNoteSearchFilledHead) - d / 4 - box.width() / 2,
                       p.rowOf(131) + 1, d);
        stems.push_back(sharp);
        p.locate(stems);
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            const auto& c = cases[k];
            SCOPED_TRACE(k);
            CLocStem& stem = p.at(int(k));
            ASSERT_TRUE(stem.LocateNotes(p.context()));
            std::vector<int> all = c.own;
            all.insert(all.end(), c.across.begin(), c.across.end());
            std::sort(all.begin(), all.end());
            ASSERT_EQ(stem.headCount, int(all.size()));
            for (int i = 0; i < stem.headCount; ++i) {
                EXPECT_EQ(stem.heads[i].position, all[std::size_t(i)]);
                const bool across = std::count(c.across.begin(), c.across.end(), stem.heads[i].position) > 0;
                EXPECT_EQ(stem.heads[i].leftOfStem, c.up != across ? 1 : 0);
                EXPECT_EQ(stem.heads[i].dotCount, c.dots);
            }
            EXPECT_EQ(stem.direction, c.up ? 1 : -1);
            EXPECT_EQ(stem.dotCount, c.dots);
            if (c.dots) {
                EXPECT_GT(stem.GroupBox().right, stem.headBox.right + d / 2);
            }
        }
        CLocStem& last = p.at(int(std::size(cases)));
        ASSERT_TRUE(last.LocateNotes(p.context()));
        ASSERT_EQ(last.headCount, 1);
        EXPECT_EQ(last.heads[0].accidental, kAccSharp);
        EXPECT_LT(last.GroupBox().left, last.headBox.left);
    }
}

// The direction from the heads' sides and the beams, on slots filled by hand; a stem up whose head sits
// at its top and that runs on below is no note; an empty stem throws with its rectangle.
TEST(LocStemNoteSearch, DirectionWrongEndAndEmptyStems)
{
    const TRect32 upper{76, 100, 100, 117}, lower{76, 283, 100, 300};
    const auto at = [](TRect32 r, bool left) {
        if (!left)
            r.left += 27, r.right += 27;
        return r;
    };
    const struct
    {
        const char* what;
        std::vector<std::pair<TRect32, bool>> notes; // rectangle, left of the stem
        bool topBeams, bottomBeams;
        int direction;
    } cases[] = {
        {"left heads", {{lower, true}}, false, false, 1},
        {"right heads", {{upper, false}}, false, false, -1},
        {"beams at the top win", {{upper, false}}, true, false, 1},
        {"beams at the bottom", {{lower, true}}, false, true, -1},
        {"both sides near the top", {{upper, true}, {at(upper, false), false}}, false, false, -1},
        {"both sides near the bottom", {{lower, true}, {at(lower, false), false}}, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLocStem stem;
        stem.stem = TRect32{100, 100, 103, 300};
        for (const auto& [rect, left] : c.notes) {
            stem.AddHead(130, rect);
            stem.heads[stem.headCount - 1].leftOfStem = left ? 1 : 0;
        }
        stem.ends[0].left = c.topBeams ? 1 : 0;
        stem.ends[1].right = c.bottomBeams ? 1 : 0;
        stem.UpdateHeadBox();
        EXPECT_EQ(stem.NoteDirection(), c.direction);
    }

    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        NoteRow p(d);
        // A filled head left of a stem's top: the stem runs down from it.
        const int x = 10 * d, h = p.half(kLocStemNoteSearchFilledHead);
        p.head(kLocStemNoteSearchFilledHead, x, 133);
        const TRect32 wrong = p.stem(x + h - 2, p.rowOf(133) - d / 5, p.rowOf(133) + 3 * d);
        p.locate({wrong, TRect32{300, 200, 300, 260}});
        EXPECT_FALSE(p.at(0).LocateNotes(p.context()));
        EXPECT_EQ(p.at(0).headCount, 0);
        EXPECT_EQ(p.at(0).direction, 0);
        try {
            p.at(1).LocateNotes(p.context());
            ADD_FAILURE() << "no exception";
        } catch (const CLocExc_BadRect& e) {
            EXPECT_EQ(e.Describe(), CString("CLocExc_BadRect(300,200,300,260)"));
        }
    }
}

namespace {

// The staff positions (128 the bottom line) of the truth's stemmed notes, stave by stave in page order;
// staves of an octave clef are left empty.
std::vector<std::map<int, int>> truthPositions(const std::string& file)
{
    QFile in(QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject page = QJsonDocument::fromJson(in.readAll()).object();
    const auto diatonic = [](const QString& step, int octave) {
        return octave * 7 + int(QString("CDEFGAB").indexOf(step));
    };
    std::vector<std::map<int, int>> staves;
    for (const QJsonValue& system : page["systems"].toArray())
        for (const QJsonValue& staff : system.toObject()["staves"].toArray()) {
            std::map<int, int> positions;
            for (const QJsonValue& measure : staff.toObject()["measures"].toArray()) {
                const QJsonObject clef = measure.toObject()["clef"].toObject();
                const QString sign = clef["sign"].toString();
                if (clef["octave_change"].toInt() != 0)
                    continue;
                // The clef's own pitch sits on its line.
                const int reference = sign == "G"   ? diatonic("G", 4)
                                      : sign == "F" ? diatonic("F", 3)
                                                    : diatonic("C", 4);
                const int line = clef["line"].toInt();
                for (const QJsonValue& event : measure.toObject()["events"].toArray()) {
                    const QJsonObject e = event.toObject();
                    if (e["rest"].toBool() || e["type"].toString() == "whole" || !e["pitch"].isObject())
                        continue;
                    const QJsonObject pitch = e["pitch"].toObject();
                    const int code = 128 + 2 * (line - 1) +
                                     diatonic(pitch["step"].toString(), pitch["octave"].toInt()) - reference;
                    ++positions[code];
                }
            }
            staves.push_back(positions);
        }
    return staves;
}

} // namespace

// The notes located at the stem candidates of a level-1 and a level-2 page against the truth's pitches,
// stave by stave (heads counted per staff position): nearly all found, few extra. The overlay in the
// build's bin folder: filled heads green, hollow blue, dots orange, accidentals magenta.
TEST(StemHeadsCorpus, LocatedNotesAgainstTheTruthsPitches)
{
    const std::string dir = vl::test::omrDir();
    if (dir.empty())
        GTEST_SKIP() << "no corpus";
    const struct
    {
        const char* name;
        double recallAtLeast, extraAtMost;
    } cases[] = {
        // 114 heads; the extra ones are the strokes of three clefs, which the localizer drops with the clefs'
        // boxes.
        {"dev-l1-001", 0.99, 0.08},
        // 101 heads on alto staves.
        {"dev-l2-001", 0.99, 0.03},
    };
    const auto box16 = [](const TRect32& r) {
        return TRect16{std::int16_t(r.left), std::int16_t(r.top), std::int16_t(r.right),
                       std::int16_t(r.bottom)};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::map<int, int>> truth = truthPositions(dir + "/" + c.name + "/page-1.json");
        CPageRecognizer recognizer;
        CSymbolWorkBuffers buffers;
        ASSERT_TRUE(vl::test::preparePage(dir + "/" + c.name + "/page-1.tif", recognizer, buffers));
        ASSERT_TRUE(recognizer.GetBarlines());
        const TStaveBlock& block = *recognizer.GetStaveBlock();
        ASSERT_EQ(int(truth.size()), block.ValidCount());
        const std::vector<std::vector<TRect16>> stems = vl::test::stemsOfStaves(recognizer, buffers);
        CPageLocalizer localizer(recognizer);
        vl::test::signs::Overlay overlay(recognizer.GetRunLengthImage());
        int truthCount = 0, found = 0, located = 0;
        for (int s = 0; s < block.ValidCount() && s < kMaxStaves; ++s) {
            const int head = HeadSizeWord(block, s);
            localizer.SetupStaveContext(s, block.records[s], (head >> 8) & 0xff, head & 0xff);
            CLocStemStore& store = localizer.GetStemStore(s);
            store.Context().workBuffers = buffers.Data();
            std::map<int, int> heads;
            for (const TRect16& r : stems[std::size_t(s)]) {
                CLocStem stem(&localizer);
                stem.stem = TRect32{r.left, r.top, r.right, r.bottom};
                try {
                    if (!stem.LocateNotes(store.Context()))
                        continue;
                } catch (const CLocExc&) {
                    continue;
                }
                for (int h = 0; h < stem.headCount; ++h) {
                    const TLocNote& n = stem.heads[h];
                    ++heads[n.position];
                    overlay.box(box16(n.rect),
                                n.kind == kHeadFilled ? QColor(0, 170, 0) : QColor(40, 80, 220));
                    if (n.dotCount > 0)
                        overlay.box(box16(n.dotBox), QColor(240, 140, 0));
                    if (n.accidental != 0)
                        overlay.box(box16(n.accidentalRect), Qt::magenta);
                }
            }
            for (const auto& [position, count] : truth[std::size_t(s)]) {
                truthCount += count;
                const auto it = heads.find(position);
                found += it == heads.end() ? 0 : std::min(count, it->second);
            }
            for (const auto& [position, count] : heads)
                located += count;
        }
        const double recall = double(found) / std::max(truthCount, 1);
        const double extra = double(located - found) / std::max(located, 1);
        std::printf("%s: %d of %d truth heads located (%.3f), %d located, extra %.3f\n", c.name, found,
                    truthCount, recall, located, extra);
        EXPECT_TRUE(overlay.image.save(QString::fromStdString(vl::test::programDir()) + "/located-notes-" +
                                       c.name + ".png"));
        EXPECT_GE(recall, c.recallAtLeast);
        EXPECT_LE(extra, c.extraAtMost);
    }
}

// Stems at the page's edges, and a stave whose lines lie two pixels apart: no read outside the page, no
// candidate past it, no head on a stave too small for one.
TEST(LocStemNoteSearch, StemsAtThePageEdgesAndTinyStaves)
{
    for (const int d : {17, 23}) {
        SCOPED_TRACE(d);
        NoteRow p(d);
        const int right = p.width;
        const int bottom = int(p.glyphs.image.height());
        // A note at the left edge, one at the right edge, and a stem running off the page's bottom.
        const TRect32 left =
            p.note(p.half(kLocStemNoteSearchFilledHead) - 1, false, kLocStemNoteSearchFilledHead, {131});
        const TRect32 atRight = p.note(right - p.half(kLocStemNoteSearchFilledHead) - 1, true,
                                       kLocStemNoteSearchFilledHead, {131});
        const TRect32 low = p.stem(20 * d, p.rowOf(128), bottom);
        const TRect32 top = p.stem(30 * d, 0, p.rowOf(134));
        p.locate({left, atRight, low, top});
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            CLocStem& stem = p.at(i);
            stem.LocateNotes(p.context());
            for (int k = 0; k < stem.tryCount; ++k) {
                const TRect32& t = stem.tries[k].rect;
                EXPECT_GE(t.left, 0);
                EXPECT_GE(t.top, 0);
                EXPECT_LE(t.right, right);
                EXPECT_LE(t.bottom, bottom);
            }
        }
        EXPECT_EQ(p.at(0).headCount, 1);
        EXPECT_EQ(p.at(1).headCount, 1);

        // Lines two pixels apart: a default head height of 0, no candidates.
        SearchPage tiny(d);
        tiny.locate({tiny.stem(10 * d, tiny.rowOf(136), tiny.rowOf(128))});
        tiny.record = vl::test::staveFromRows(std::vector<int>{100, 102, 104, 106, 108}, 10, tiny.width - 10);
        EXPECT_EQ(tiny.at(0).FindNoteTries(tiny.context()), 0);
        EXPECT_FALSE(tiny.at(0).LocateNotes(tiny.context()));
    }
}
