// Repairs of note groups under symbols found after them, on note slots filled by hand: accidentals two
// groups both hold, dots that a rest covers (fewer, or none; a box of no height holds none), the group's
// dot count, tenuto marks read on ledger lines, and accidentals under a key signature.
#include "recognition/symbols/Articulations.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/PageLocalizer.h"
#include "tests/recognition/driver/StaffPageSupport.h"
#include "tests/recognition/symbols/LocalizerStave.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using vl::test::groupOf;

TEST(LocStemRepairs, AccidentalsBothGroupsHoldGoFromTheFirst)
{
    const TRect32 mine{100, 200, 110, 230};
    const struct
    {
        int height; // the stave's, four spaces
        TRect32 other;
        int otherCode;
        bool removed;
    } cases[] = {
        {68, mine, 3, true},
        {68, {102, 213, 112, 243}, 3, true},  // an eighth of the height across, a quarter down
        {68, {103, 213, 113, 243}, 3, false}, // one column short
        {68, {102, 214, 112, 244}, 3, false}, // one row short
        {68, mine, 0, false},                 // the other head holds no accidental
        {80, {100, 210, 110, 240}, 3, true},  // 10 across, 20 down of a stave of 80
        {80, {101, 210, 111, 240}, 3, false}, // 9 across
        {68, {110, 200, 120, 230}, 3, false}, // side by side
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << ": " << c.other.left << "," << c.other.top);
        CLocStem a = groupOf({130, 150, 132, 230}, {{112, 205, 128, 220}, {112, 180, 128, 195}});
        a.heads[0].accidental = 3;
        a.heads[0].accidentalRect = mine;
        a.heads[1].accidental = 1;
        a.heads[1].accidentalRect = TRect32{100, 170, 110, 190};
        CLocStem b = groupOf({160, 150, 162, 230}, {{142, 205, 158, 220}});
        b.heads[0].accidental = c.otherCode;
        b.heads[0].accidentalRect = c.other;
        EXPECT_EQ(a.RemoveDuplicateAccidentals(b, c.height), c.removed);
        EXPECT_EQ(a.heads[0].accidental, c.removed ? 0 : 3);
        EXPECT_EQ(a.heads[1].accidental, 1);
        EXPECT_EQ(b.heads[0].accidental, c.otherCode);
    }
}

// Dots 6 pixels across and 6 apart from x 200, on rows 100..106; the symbol covers rows 95..110 from its
// left edge on.
TEST(LocStemRepairs, DotsUnderASymbolAreFewerOrNone)
{
    const struct
    {
        int dots;
        TRect32 box;
        int symbolLeft, symbolRight;
        bool changed;
        int dotsAfter;
        int boxRight;
    } cases[] = {
        {2, {200, 100, 218, 106}, 206, 240, true, 1, 206},  // the second dot covered: one left
        {3, {200, 100, 230, 106}, 212, 240, true, 2, 212},  // the third covered: two left
        {2, {200, 100, 218, 106}, 212, 240, true, 2, 212},  // the gap and the last dot: no fewer counted
        {1, {200, 100, 206, 106}, 203, 240, true, 0, 203},  // a single dot under the symbol is its
        {2, {200, 100, 218, 106}, 201, 240, true, 0, 201},  // more than three quarters covered
        {2, {200, 100, 218, 100}, 212, 240, true, 0, 212},  // a box of no height
        {2, {200, 100, 218, 106}, 220, 240, false, 2, 218}, // the symbol beside the dots
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dots << " dots, symbol from " << c.symbolLeft);
        CLocStem stem = groupOf({150, 40, 152, 106}, {{132, 96, 150, 110}});
        stem.heads[0].dotCount = c.dots;
        stem.heads[0].dotBox = c.box;
        stem.CountGroupDots();
        ASSERT_EQ(stem.dotCount, c.dots);
        EXPECT_EQ(stem.RemoveDotsUnder(TRect32{c.symbolLeft, 95, c.symbolRight, 110}), c.changed);
        EXPECT_EQ(stem.heads[0].dotCount, c.dotsAfter);
        EXPECT_EQ(stem.heads[0].dotBox.right, c.boxRight);
        EXPECT_EQ(stem.dotCount, c.dotsAfter) << "the group's count follows";
    }
    // A group without dots is left alone, whatever its heads hold.
    CLocStem stem = groupOf({150, 40, 152, 106}, {{132, 96, 150, 110}});
    stem.heads[0].dotCount = 2;
    stem.heads[0].dotBox = TRect32{200, 100, 218, 106};
    EXPECT_FALSE(stem.RemoveDotsUnder(TRect32{206, 95, 240, 110}));
    EXPECT_EQ(stem.heads[0].dotCount, 2);
}

TEST(LocStemRepairs, TheGroupsDotsAreItsHeadsMostFrequentCount)
{
    const struct
    {
        std::vector<int> dots;
        int group;
        int right; // the dots' right edge, 0 without dots
    } cases[] = {
        {{0, 1, 1}, 1, 222}, {{1, 2}, 1, 220}, {{2, 2, 0}, 2, 221}, {{0, 0, 1}, 0, 0}, {{3}, 3, 220},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dots.size());
        std::vector<TRect32> heads;
        for (std::size_t i = 0; i < c.dots.size(); ++i)
            heads.push_back(TRect32{132, 96 - 20 * int(i), 150, 110 - 20 * int(i)});
        CLocStem stem = groupOf({150, 0, 152, 110}, heads);
        for (std::size_t i = 0; i < c.dots.size(); ++i) {
            stem.heads[i].dotCount = c.dots[i];
            stem.heads[i].dotBox = TRect32{200, 100 - 20 * int(i), 220 + int(i), 106 - 20 * int(i)};
        }
        stem.CountGroupDots();
        EXPECT_EQ(stem.dotCount, c.group);
        EXPECT_EQ(stem.dotCount > 0 ? stem.dotRight : 0, c.right);
        EXPECT_EQ(stem.GroupBox().right, c.group > 0 ? c.right : 152);
    }
}

namespace {

// A localizer whose stave 0 (interline 17, height 68) holds the given groups, on a blank page.
struct BlankStave
{
    explicit BlankStave(const std::vector<CLocStem>& groups)
    {
        vl::test::prepare(recognizer, page, 300);
        record = vl::test::staveFromRows(std::vector<int>{100, 117, 134, 151, 168}, 20, 880, 10);
        std::vector<TRect32> stems;
        for (const CLocStem& g : groups)
            stems.push_back(g.stem);
        localizer = vl::test::localizerWithStems(recognizer, record, work, 17, stems);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            CLocStem& held = store().At(int(i));
            CPageLocalizer* owner = held.Owner();
            held = groups[i];
            held.SetOwner(owner);
        }
    }
    CLocStemStore& store() { return localizer->GetStemStore(0); }

    vl::test::DrawnPage page{900, 300};
    CPageRecognizer recognizer;
    TStaveRecord record;
    CSymbolWorkBuffers work;
    std::unique_ptr<CPageLocalizer> localizer;
};

// A group at x with a head left of it and two dots right of it.
CLocStem dotted(int x)
{
    CLocStem stem = groupOf({x, 60, x + 2, 130}, {{x - 20, 124, x, 136}});
    stem.heads[0].dotCount = 2;
    stem.heads[0].dotBox = TRect32{x + 6, 128, x + 24, 134};
    stem.CountGroupDots();
    return stem;
}

} // namespace

// Eighth and sixteenth rests take the dots they cover of the groups left of them (within half the stave's
// height); a quarter rest takes none. The stems and the rests both run right to left.
TEST(LocStemRepairs, EighthAndSixteenthRestsTakeTheDotsTheyCover)
{
    BlankStave s({dotted(600), dotted(400), dotted(200)});
    s.localizer->rests.Add(0, TRect32{612, 110, 640, 150}, 4); // a quarter rest over the first group's dots
    s.localizer->rests.Add(0, TRect32{212, 110, 240, 150}, 6); // a sixteenth over the third group's last dot
    s.localizer->rests.Add(0, TRect32{412, 110, 440, 150}, 5); // an eighth over the second group's last dot
    s.localizer->DropDotsUnderRests();
    EXPECT_EQ(s.store().At(0).heads[0].dotCount, 2);
    EXPECT_EQ(s.store().At(1).heads[0].dotCount, 1);
    EXPECT_EQ(s.store().At(1).dotCount, 1);
    EXPECT_EQ(s.store().At(2).heads[0].dotCount, 1);

    // Three dots reaching 40 pixels right of their group: a rest whose left edge lies more than half the
    // stave's height (34) right of the group's heads takes none of them.
    for (const auto& [left, right] : {std::pair{436, 440}, std::pair{433, 433}}) {
        SCOPED_TRACE(left);
        CLocStem wide = dotted(400);
        wide.heads[0].dotCount = 3;
        wide.heads[0].dotBox.right = 440;
        wide.CountGroupDots();
        BlankStave far({wide});
        far.localizer->rests.Add(0, TRect32{left, 110, 470, 150}, 5);
        far.localizer->DropDotsUnderRests();
        EXPECT_EQ(far.store().At(0).heads[0].dotCount, 3);
        EXPECT_EQ(far.store().At(0).heads[0].dotBox.right, right);
    }
}

// A tenuto mark found where a ledger line lies (the group's own or a neighbouring group's, grown up and
// down by a tenth of the stave's height) is the line; one clear of every ledger line stays.
TEST(LocStemRepairs, ATenutoOnLedgerLinesIsTheLine)
{
    const auto tenuto = [](CLocStem stem, std::uint32_t bit, const TRect32& zone) {
        stem.markFlags |= bit;
        stem.markZones[bit == kMarkTenutoAbove ? 8 : 9] = zone;
        return stem;
    };
    const auto ledgers = [](CLocStem stem, const TRect32& box) {
        stem.ledgerCount = 1;
        stem.ledgerBox = box;
        return stem;
    };
    BlankStave s({
        tenuto(groupOf({700, 60, 702, 130}, {{680, 124, 700, 136}}), kMarkTenutoBelow, {680, 190, 700, 193}),
        ledgers(groupOf({660, 100, 662, 190}, {{662, 180, 682, 192}}), {656, 185, 690, 187}),
        tenuto(ledgers(groupOf({500, 60, 502, 200}, {{480, 194, 500, 206}}), {476, 199, 506, 201}),
               kMarkTenutoBelow, {480, 206, 500, 209}), // on its own ledger line's grown box
        tenuto(groupOf({300, 60, 302, 130}, {{280, 124, 300, 136}}), kMarkTenutoAbove, {280, 40, 300, 43}),
    });
    s.localizer->DropTenutosOnLedgers(s.store());
    EXPECT_EQ(s.store().At(0).markFlags & kMarkTenutoBelow, 0u) << "the neighbour's ledger line";
    EXPECT_EQ(s.store().At(2).markFlags & kMarkTenutoBelow, 0u) << "its own ledger line";
    EXPECT_EQ(s.store().At(3).markFlags & kMarkTenutoAbove, kMarkTenutoAbove) << "clear of every line";
}

// A head 20 pixels wide at x 120..140; its accidental under a symbol found later.
TEST(LocStemRepairs, AnAccidentalUnderASymbolIsItOrGoes)
{
    const struct
    {
        int code;
        TRect32 accidental, symbol;
        bool result, belongs;
        int codeAfter;
    } cases[] = {
        {3, {105, 195, 115, 215}, {80, 180, 118, 230}, true, true, 3},   // 5 from its head: the symbol is it
        {3, {90, 195, 100, 215}, {80, 180, 118, 230}, true, false, 0},   // a head's width away: a sign of the symbol
        {3, {105, 195, 115, 215}, {30, 180, 60, 230}, false, false, 3},  // the symbol elsewhere
        {0, {105, 195, 115, 215}, {80, 180, 118, 230}, false, false, 0}, // no accidental
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.accidental.left << " under " << c.symbol.left);
        CLocStem stem = groupOf({140, 120, 142, 206}, {{120, 200, 140, 212}});
        stem.heads[0].accidental = c.code;
        stem.heads[0].accidentalRect = c.accidental;
        bool belongs = !c.belongs;
        EXPECT_EQ(stem.AccidentalUnder(c.symbol, belongs), c.result);
        EXPECT_EQ(belongs, c.belongs);
        EXPECT_EQ(stem.heads[0].accidental, c.codeAfter);
    }
}

// Two keys read on a stave: the right one is the accidental of the note beside it and goes; the left one
// holds an accidental read away from its head, which goes while the key stays.
TEST(LocStemRepairs, AKeySignatureThatIsANotesAccidentalGoes)
{
    const auto withAccidental = [](CLocStem stem, const TRect32& box) {
        stem.heads[0].accidental = 3;
        stem.heads[0].accidentalRect = box;
        return stem;
    };
    BlankStave s({withAccidental(groupOf({400, 60, 402, 206}, {{380, 194, 400, 206}}), {362, 190, 372, 220}),
                  withAccidental(groupOf({200, 60, 202, 206}, {{180, 194, 200, 206}}), {100, 190, 110, 220})});
    TRect16 signs[2];
    SetRect16(signs[0], 355, 190, 375, 220);
    s.localizer->keys.AddKey(0, false, 1, &signs[0]);
    SetRect16(signs[1], 95, 190, 130, 220);
    s.localizer->keys.AddKey(0, false, 1, &signs[1]);
    s.localizer->DropAccidentalsUnderKeys();
    ASSERT_EQ(s.localizer->keys.Count(), 1);
    EXPECT_EQ(s.localizer->keys.At(0).rect.left, 95);
    EXPECT_EQ(s.store().At(0).heads[0].accidental, 3);
    EXPECT_EQ(s.store().At(1).heads[0].accidental, 0);
}
