// Stems that disagree: a stem of two voices split in two, twin stems over one chord, an accidental's or a
// flag's stroke taken for a stem, and note groups that cannot be, on stem records built in code (a staff space
// of 20 pixels, the stave 80 high, position 128 the bottom line at row 400).
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "recognition/run/RecogPageResult.h"
#include "recognition/symbols/ChordAccidentals.h"
#include "recognition/symbols/LocExc.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/StemHeads.h"
#include "tests/recognition/symbols/SymbolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int kLocStemConflictsSpace = 20, kLocStemConflictsHeight = 4 * kLocStemConflictsSpace,
              kHeadWidth = 26;

int rowOf(int position)
{
    return 400 - (position - 128) * kLocStemConflictsSpace / 2;
}

struct Head
{
    int position;
    bool left;
    int kind = kHeadFilled;
};

// A stem 3 pixels wide at x from top to bottom with its heads beside it.
CLocStem makeStem(int x, int top, int bottom, const std::vector<Head>& heads, int direction)
{
    CLocStem stem;
    stem.stem = TRect32{x, top, x + 3, bottom};
    for (const Head& h : heads) {
        const int y = rowOf(h.position), left = h.left ? x - kHeadWidth : x + 3;
        stem.AddHead(h.position, TRect32{left, y - 8, left + kHeadWidth, y + 9});
        stem.heads[stem.headCount - 1].kind = h.kind;
    }
    stem.SortHeads();
    stem.UpdateHeadBox();
    stem.direction = direction;
    return stem;
}

} // namespace

TEST(LocStemConflicts, TwoVoicesOnOneStemAreSplit)
{
    // Heads in the stem's middle on both sides: the upper voice left, the lower right.
    CLocStem stem = makeStem(300, 200, 600, {{134, true}, {133, false}}, 1);
    stem.ends[1].left = 1;
    stem.beamLines[1].found = 1;
    ASSERT_TRUE(stem.NeedsSplit(kLocStemConflictsHeight));
    CLocStem lower;
    stem.SplitVoices(lower);
    ASSERT_EQ(stem.headCount, 1);
    ASSERT_EQ(lower.headCount, 1);
    EXPECT_EQ(stem.heads[0].position, 134);
    EXPECT_EQ(lower.heads[0].position, 133);
    EXPECT_EQ(stem.direction, 1);
    EXPECT_EQ(lower.direction, -1);
    // The cut lies between the two heads' centres; the lower stem takes the bottom end's beams.
    EXPECT_EQ(stem.stem.top, 200);
    EXPECT_EQ(lower.stem.bottom, 600);
    EXPECT_EQ(lower.stem.top, stem.stem.bottom + 1);
    EXPECT_GT(stem.stem.bottom, rowOf(134));
    EXPECT_LT(stem.stem.bottom, rowOf(133));
    EXPECT_EQ(lower.ends[1].left, 1);
    EXPECT_EQ(lower.beamLines[1].found, 1);
    EXPECT_FALSE(stem.ends[1].HasBeams());
    EXPECT_EQ(stem.beamLines[1].found, 0);
    EXPECT_EQ(lower.headBox.top, lower.heads[0].rect.top);
}

TEST(LocStemConflicts, WhichStemsCarryTwoVoices)
{
    const struct
    {
        const char* what;
        CLocStem stem;
        bool split;
    } cases[] = {
        {"a chord at the bottom end", makeStem(300, 200, rowOf(130) + 8, {{130, true}, {132, true}}, 1), false},
        {"heads on both sides at the bottom end (a second)",
         makeStem(300, 200, rowOf(130) + 8, {{130, true}, {131, false}}, 1), false},
        {"heads on both sides in the middle", makeStem(300, 200, 600, {{134, true}, {133, false}}, 1), true},
        {"heads on both sides, too near the top", makeStem(300, rowOf(134) - 20, 600, {{134, true}, {133, false}}, 1),
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.stem.NeedsSplit(kLocStemConflictsHeight), c.split) << c.what;
    // Beams at both ends and two heads: two voices wherever the heads are.
    CLocStem beamed = makeStem(300, 200, rowOf(130) + 8, {{130, true}, {132, true}}, 1);
    beamed.ends[0].right = 1;
    beamed.ends[1].left = 2;
    EXPECT_TRUE(beamed.NeedsSplit(kLocStemConflictsHeight));
}

TEST(LocStemConflicts, SplitsByKindAndAtAUnison)
{
    // A half note above, a quarter below: the filled head (right of the stem) moves to the lower stem.
    CLocStem mixed = makeStem(300, 200, 600, {{134, true, kHeadHollow}, {132, false, kHeadFilled}}, 1);
    CLocStem lower;
    mixed.SplitVoices(lower);
    ASSERT_EQ(lower.headCount, 1);
    EXPECT_EQ(lower.heads[0].kind, kHeadFilled);
    EXPECT_EQ(mixed.heads[0].kind, kHeadHollow);
    EXPECT_LE(mixed.stem.bottom, lower.stem.top);

    // Two heads on one position: the one right of the stem goes down.
    CLocStem unison = makeStem(300, 200, 600, {{133, true}, {133, false}}, 1);
    CLocStem low;
    unison.SplitVoices(low);
    ASSERT_EQ(low.headCount, 1);
    ASSERT_EQ(unison.headCount, 1);
    EXPECT_FALSE(low.IsHeadLeft(0));
    EXPECT_TRUE(unison.IsHeadLeft(0));
}

TEST(LocStemConflicts, ASplitThatWouldMoveSixteenHeadsChangesNothing)
{
    // Two heads on the top position, both right of the stem, and fourteen below them: all would move.
    std::vector<Head> heads{{150, false}, {150, false}};
    for (int p = 148; heads.size() < 16; p -= 2)
        heads.push_back({p, heads.size() % 2 == 0});
    CLocStem stem = makeStem(300, 0, 800, heads, 1);
    ASSERT_EQ(stem.headCount, 16);
    const CLocStem before = stem;
    CLocStem lower;
    lower.headCount = 3;
    EXPECT_THROW(stem.SplitVoices(lower), CLocExc_NoEmptyNote);
    EXPECT_EQ(stem.headCount, 16);
    EXPECT_EQ(stem.stem.bottom, before.stem.bottom);
    EXPECT_EQ(lower.headCount, 3);
}

TEST(LocStemConflicts, TwinStemsOverOneChordKeepOne)
{
    // Two stems up 4 pixels apart found over the same heads: the right one stays; of two stems down, the
    // left one.
    for (const int direction : {1, -1}) {
        SCOPED_TRACE(direction);
        const bool left = direction > 0;
        const int top = direction > 0 ? 250 : rowOf(131) - 8, bottom = direction > 0 ? rowOf(131) + 8 : 520;
        CLocStem a = makeStem(300, top, bottom, {{131, left}, {133, left}}, direction);
        CLocStem b = makeStem(304, top, bottom, {{131, left}, {133, left}}, direction);
        // The heads are the same page boxes: b's lie where a's do.
        for (int i = 0; i < 2; ++i)
            b.heads[i].rect = a.heads[i].rect;
        b.UpdateHeadBox();
        int dropFirst = -1;
        ASSERT_TRUE(CLocStem::ResolveOverlap(a, b, dropFirst, kLocStemConflictsHeight));
        EXPECT_EQ(dropFirst, direction > 0 ? 1 : 0);
    }
}

TEST(LocStemConflicts, OneHeadEachOfTwoStems)
{
    // A stem up and a stem down of the same weight, one head each, overlapping a step apart: the shorter
    // stem goes. One head that both share is left to both.
    const int y = rowOf(131);
    const CLocStem up = makeStem(300, y - 40, y + 8, {{131, true}}, 1);
    const CLocStem down = makeStem(300 - kHeadWidth - 3, y - 8, y + 70, {{131, false}}, -1);
    for (const int position : {132, 131}) {
        SCOPED_TRACE(position);
        CLocStem a = up, b = down;
        b.heads[0].rect = a.heads[0].rect;
        b.heads[0].position = position;
        b.UpdateHeadBox();
        int dropFirst = -1;
        EXPECT_EQ(CLocStem::ResolveOverlap(a, b, dropFirst, kLocStemConflictsHeight), position != 131);
        EXPECT_EQ(dropFirst, position != 131 ? 1 : 0);
    }
    // Heads apart: nothing to settle.
    CLocStem a = up, other = makeStem(500, y - 70, y + 8, {{131, true}}, 1);
    int dropFirst = -1;
    EXPECT_FALSE(CLocStem::ResolveOverlap(a, other, dropFirst, kLocStemConflictsHeight));
}

TEST(LocStemConflicts, VoicesMeetingAtASecondKeepBothStems)
{
    // A stem down left of a stem up, one head each a second apart, each head on its stem's side and set off
    // from the other: two voices, whether the stem down holds the upper head (crossed) or the lower. The
    // same heads one over the other are one head read twice, and the shorter stem goes.
    const int y = rowOf(131);
    const struct
    {
        const char* what;
        int downPosition, upPosition, upLeft;
        bool kept;
    } cases[] = {
        {"crossed", 132, 131, 300, true},
        {"not crossed", 131, 132, 300, true},
        {"heads one over the other", 132, 131, 300 - kHeadWidth + 3, false},
    };
    for (const auto& c : cases) {
        CLocStem down = makeStem(300 - kHeadWidth - 3, y - 8, y + 70, {{c.downPosition, false}}, -1);
        CLocStem up = makeStem(c.upLeft + kHeadWidth - 3, y - 71, y + 8, {{c.upPosition, true}}, 1);
        int dropFirst = -1;
        EXPECT_EQ(CLocStem::ResolveOverlap(down, up, dropFirst, kLocStemConflictsHeight), !c.kept) << c.what;
        EXPECT_EQ(down.headCount + up.headCount, 2) << c.what;
    }
}

// The same on LilyPond's page (voices-crossing-at-a-second.ly, in the bass clef): the first columns of the
// first two measures hold the upper voice's lower head on a stem up and the other voice's head a second
// above it on a stem down, left of it; the last measure's voices meet at a second uncrossed. Every one of
// the sixteen heads is read, the first column as two quarters, D over C.
TEST(LocStemConflicts, VoicesCrossingAtASecondOnAnEngravedPage)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("voices-crossing-at-a-second.tif", result));
    std::vector<std::pair<int, int>> heads; // duration code, pitch
    for (const CStemChunk* chord : vl::test::staffChords(result, 0))
        for (const CNoteChunk* note : chord->GetNotes())
            heads.emplace_back(chord->GetDurationCode(), note->GetMidiPitch(false));
    ASSERT_EQ(heads.size(), 16u);
    std::sort(heads.begin(), heads.begin() + 2);
    EXPECT_EQ(std::vector(heads.begin(), heads.begin() + 2),
              (std::vector<std::pair<int, int>>{{4, 48}, {4, 50}}));
}

TEST(LocStemConflicts, VoicesAThirdApartKeepTheirOwnHeads)
{
    // Two voices a third apart in one column, the stem up right of the heads and the stem down left of them:
    // the heads touch, so each stem runs on through both. The stem up keeps the upper head, the stem down
    // the lower, whichever of the two comes first.
    const CLocStem up = makeStem(300, rowOf(135) - 100, rowOf(133) + 9, {{135, true}, {133, true}}, 1);
    const CLocStem down =
        makeStem(300 - kHeadWidth - 3, rowOf(135) - 8, rowOf(133) + 70, {{135, false}, {133, false}}, -1);
    for (const bool upFirst : {true, false}) {
        SCOPED_TRACE(upFirst);
        CLocStem a = upFirst ? up : down, b = upFirst ? down : up;
        for (int i = 0; i < 2; ++i)
            b.heads[i].rect = a.heads[i].rect;
        b.UpdateHeadBox();
        int dropFirst = -1;
        EXPECT_FALSE(CLocStem::ResolveOverlap(a, b, dropFirst, kLocStemConflictsHeight));
        const CLocStem& u = upFirst ? a : b;
        const CLocStem& d = upFirst ? b : a;
        ASSERT_EQ(u.headCount, 1);
        ASSERT_EQ(d.headCount, 1);
        EXPECT_EQ(u.heads[0].position, 135);
        EXPECT_EQ(d.heads[0].position, 133);
    }
}

// A stem up and a stem down left of it meet at one head, the note end of both. With each stem's other heads
// more than a third away the head is a unison, a note of each stem; a stem whose own next head is a third
// or less away runs on through the other voice's head and gives it up.
TEST(LocStemConflicts, AHeadAtTheNoteEndsOfTwoStemsTable)
{
    const auto holds = [](const CLocStem& stem) {
        for (int i = 0; i < stem.headCount; ++i)
            if (stem.heads[i].position == 133)
                return true;
        return false;
    };
    const struct
    {
        std::vector<Head> up, down;
        bool upHolds, downHolds;
    } cases[] = {
        {{{139, true}, {133, true}}, {{133, false}}, true, true},
        {{{137, true}, {133, true}}, {{133, false}}, true, true},
        {{{135, true}, {133, true}}, {{133, false}}, false, true},
        {{{139, true}, {133, true}}, {{133, false}, {131, false}}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.up.front().position * 1000 + c.down.back().position);
        CLocStem up = makeStem(300, rowOf(c.up.front().position) - 70, rowOf(133) + 9, c.up, 1);
        CLocStem down =
            makeStem(300 - kHeadWidth - 3, rowOf(133) - 8, rowOf(c.down.back().position) + 70, c.down, -1);
        int dropFirst = -1;
        EXPECT_FALSE(CLocStem::ResolveOverlap(up, down, dropFirst, kLocStemConflictsHeight));
        EXPECT_EQ(holds(up), c.upHolds);
        EXPECT_EQ(holds(down), c.downHolds);
        EXPECT_EQ(up.headCount + down.headCount,
                  int(c.up.size() + c.down.size()) - 1 + (c.upHolds && c.downHolds));
    }
}

// The same on MuseScore's page: the second measure opens with the upper voice's chord of C and A sharp on
// a stem up and the lower voice's C on a stem down, one head between them. Both voices hold the C, so the
// treble reads three quarter C's (the third in the last measure's lower voice), not two.
TEST(LocStemConflicts, AUnisonUnderAChordOnAnEngravedPage)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("unison-under-a-chord-musescore.tif", result));
    int quarterCs = 0;
    for (const CStemChunk* chord : vl::test::staffChords(result, 0))
        for (const CNoteChunk* note : chord->GetNotes())
            quarterCs += note->GetMidiPitch(false) == 72 && chord->GetDurationCode() == 4;
    EXPECT_EQ(quarterCs, 3);
}

// The same on LilyPond's page (voices-at-a-third.ly, in the bass clef): of the first column's two stems the
// eighth up holds the G and the quarter down the E flat.
TEST(LocStemConflicts, VoicesAThirdApartOnAnEngravedPage)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("voices-at-a-third.tif", result));
    std::vector<std::pair<int, int>> first; // duration code, pitch
    for (const CStemChunk* chord : vl::test::staffChords(result, 0))
        if (first.size() < 2 && chord->GetNotes().size() == 1)
            first.emplace_back(chord->GetDurationCode(), chord->GetNotes().front()->GetMidiPitch(false));
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::pair<int, int>>{{4, 51}, {5, 55}}));
}

// MuseScore's page: the first measure ends with two eighths a second apart on one stroke, C on a stem up
// left and B on a stem down right, each with its own flag. The voices are split apart off the one stem
// found, and each counts the flags at its own free end: both are eighths, as are the second measure's
// unison C's and its last G.
TEST(LocStemConflicts, FlaggedVoicesAtASecondOnAnEngravedPage)
{
    CRecogPageResult result{nullptr, 0};
    ASSERT_TRUE(vl::test::recognizeEngravedPage("flagged-voices-at-a-second-musescore.tif", result));
    std::vector<int> eighths; // pitches
    for (const CStemChunk* chord : vl::test::staffChords(result, 0))
        if (chord->GetDurationCode() == 5)
            for (const CNoteChunk* note : chord->GetNotes())
                eighths.push_back(note->GetMidiPitch(false));
    std::sort(eighths.begin(), eighths.end());
    EXPECT_EQ(eighths, (std::vector<int>{67, 71, 72, 72, 72}));
}

TEST(LocStemConflicts, AStrokeOfANaturalIsNoStem)
{
    // A natural in front of a head right of it: its left stroke was found as a short stem with a "head".
    CLocStem note = makeStem(400, 200, rowOf(131) + 8, {{131, true}}, 1);
    note.heads[0].accidental = kAccNatural;
    note.heads[0].accidentalRect = TRect32{340, rowOf(131) - 30, 360, rowOf(131) + 30};
    const CLocStem stroke = makeStem(342, rowOf(131) - 30, rowOf(131) + 30, {{131, false}}, -1);
    int dropFirst = -1;
    CLocStem first = stroke;
    ASSERT_TRUE(CLocStem::CutAtAccidental(first, note, dropFirst, kLocStemConflictsHeight));
    EXPECT_EQ(dropFirst, 1);
    CLocStem second = stroke;
    ASSERT_TRUE(CLocStem::CutAtAccidental(note, second, dropFirst, kLocStemConflictsHeight));
    EXPECT_EQ(dropFirst, 0);
    // A long stem that the accidental only touches at its end is cut, not dropped; the head by the
    // accidental goes with the cut.
    CLocStem lng = makeStem(342, rowOf(131) - 200, rowOf(131) - 20, {{136, false}}, -1);
    EXPECT_FALSE(CLocStem::CutAtAccidental(lng, note, dropFirst, kLocStemConflictsHeight));
    EXPECT_EQ(lng.stem.bottom, note.heads[0].accidentalRect.top);
    EXPECT_EQ(lng.headCount, 1);
}

TEST(LocStemConflicts, ChordRuleAndValidation)
{
    // A repeated position goes; a second on the other side stays; a third on the wrong side goes.
    CLocStem chord = makeStem(300, 200, rowOf(130) + 8, {{130, true}, {131, false}, {132, true}, {134, false}}, 1);
    EXPECT_TRUE(chord.ApplyChordRule());
    ASSERT_EQ(chord.headCount, 3);
    EXPECT_EQ(chord.heads[0].position, 130);
    EXPECT_EQ(chord.heads[1].position, 131);
    EXPECT_EQ(chord.heads[2].position, 132);
    EXPECT_FALSE(chord.ApplyChordRule());

    const struct
    {
        const char* what;
        CLocStem stem;
        bool removed;
        int heads;
    } cases[] = {
        {"a quarter", makeStem(300, rowOf(131) - 70, rowOf(131) + 8, {{131, true}}, 1), false, 1},
        {"a short stem with its head at the wrong end",
         makeStem(300, rowOf(131) - 8, rowOf(131) + 45, {{131, true}}, 1), true, 0},
        {"a head near the far end of its stem", makeStem(300, rowOf(131) - 10, rowOf(131) + 70, {{131, true}}, 1),
         true, 0},
        {"a stem of a quarter of the stave", makeStem(300, rowOf(131) - 12, rowOf(131) + 8, {{131, true}}, 1), true,
         0},
        // A letter's bowl on its stroke: the stroke runs on less than a space past the "head" (its centre
        // lies farther than that from the stroke's end); a space past it is a note's stem.
        {"a bowl on a stroke up", makeStem(300, rowOf(131) - 24, rowOf(131) + 10, {{131, true}}, 1), true, 0},
        {"a bowl on a stroke down", makeStem(300, rowOf(131) - 10, rowOf(131) + 25, {{131, false}}, -1), true, 0},
        {"a stem a space past its head", makeStem(300, rowOf(131) - 28, rowOf(131) + 10, {{131, true}}, 1), false,
         1},
        {"a chord of both kinds keeps its filled heads",
         makeStem(300, rowOf(131) - 70, rowOf(131) + 8, {{131, true, kHeadFilled}, {133, true, kHeadHollow}}, 1),
         false, 1},
        {"a head on the wrong side alone", makeStem(300, rowOf(131) - 70, rowOf(131) + 8, {{131, false}}, 1), true,
         0},
    };
    for (auto c : cases) {
        EXPECT_EQ(c.stem.Validate(kLocStemConflictsHeight), c.removed) << c.what;
        if (!c.removed) {
            EXPECT_EQ(c.stem.headCount, c.heads) << c.what;
        }
    }
}

TEST(LocStemConflicts, NoteSlotsAndClippingTheStem)
{
    CLocStem stem = makeStem(300, 200, 600, {{130, true}}, 1);
    EXPECT_EQ(&stem.Head(15), &stem.heads[15]);
    try {
        stem.Head(16);
        ADD_FAILURE() << "slot 16 answered";
    } catch (const CLocExc_BadNumNote& e) {
        EXPECT_EQ(e.Value(), 16);
    }
    EXPECT_THROW(stem.Head(-1), CLocExc_BadNumNote);

    // A head 17 rows high (a sixth of it: 3 rows) from row 391 to 408: it stays while its top lies more
    // than 3 rows above the stem's bottom.
    const int headTop = stem.heads[0].rect.top;
    const struct
    {
        int bottom;
        bool removed;
    } cases[] = {{headTop + 4, false}, {headTop + 3, true}, {600, false}};
    for (const auto& c : cases) {
        CLocStem clipped = stem;
        EXPECT_EQ(clipped.ClipStem(200, c.bottom), c.removed) << c.bottom;
        EXPECT_EQ(clipped.headCount, c.removed ? 0 : 1) << c.bottom;
        EXPECT_EQ(clipped.stem.bottom, c.bottom) << c.bottom;
    }
    // The stem never grows.
    CLocStem longer = stem;
    EXPECT_FALSE(longer.ClipStem(100, 700));
    EXPECT_EQ(longer.stem.top, 200);
    EXPECT_EQ(longer.stem.bottom, 600);
}

// The flag of a stem down curls back up toward its head: its upright part read as a stem up, with the
// flag's curve and the real stem as a head at its foot, is no note group; real neighbours are kept.
TEST(LocStemConflicts, AFlagsStrokeIsNoStem)
{
    CLocStem flagged = makeStem(300, 380, 460, {{132, false}}, -1);
    flagged.flagCount = 1;
    flagged.flagBox = TRect32{303, 412, 322, 448};
    const struct
    {
        const char* what;
        int x, position;
        bool headLeft, flag, stroke;
    } cases[] = {
        {"the flag's stroke", 318, 125, true, true, true},
        {"no flag counted", 318, 125, true, false, false},
        {"a head above the flag", 318, 131, true, true, false},
        {"a stem beyond the flag", 330, 125, true, true, false},
        {"a head away from the stem", 318, 125, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        flagged.flagCount = c.flag ? 1 : 0;
        const CLocStem other = makeStem(c.x, 375, rowOf(c.position), {{c.position, c.headLeft}}, 1);
        EXPECT_EQ(other.IsFlagStrokeOf(flagged), c.stroke);
        EXPECT_FALSE(flagged.IsFlagStrokeOf(other));
    }
    flagged.flagCount = 1;
    EXPECT_FALSE(flagged.IsFlagStrokeOf(flagged));
}
