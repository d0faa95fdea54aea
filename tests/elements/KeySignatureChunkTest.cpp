/*
 * Checks key signatures: where their accidentals stand, which pitches they alter, how wide they
 * are and how they spread along a staff. A key holds from the measure it begins in until the next
 * key on that staff, and neighbouring keys are chained through previous and next. The naturals and
 * the width depend on that chain, so tests without a staff link the keys by hand. The staff tests
 * insert and delete keys in transactions and compare saved bytes after undo and redo.
 */
#include "elements/KeySignatureChunk.h"
#include "tests/elements/ScoreGrid.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using vl::test::ScoreGrid;

namespace {

// Previous and current key chained as the staff chains them.
struct KeyPair
{
    // The two keys point at each other inside this object, so a copy would still point into the
    // original. Build a pair in place, as the case table below does: C++17 constructs those
    // temporaries directly in the table.
    KeyPair(std::uint8_t previousCount, std::uint8_t previousKind, std::uint8_t count, std::uint8_t kind)
    {
        previous.SetKey(previousCount, previousKind, 0);
        current.SetKey(count, kind, 0);
        current.SetPrevious(&previous);
        previous.SetNext(&current);
    }
    CKeySignatureChunk previous{1};
    CKeySignatureChunk current{2};
};

TEST(CKeySignatureChunk, AccidentalPlacesFollowTheClef)
{
    using Row = std::array<std::int32_t, 7>;
    // Turns the returned span into an array, so that a whole row can be compared and printed at
    // once. The entries stand in the order in which accidentals are added to a key.
    auto row = [](std::int32_t clef, bool flats) {
        const auto span = CKeySignatureChunk::GetPositionsRow(clef, flats);
        Row result{};
        EXPECT_EQ(span.size(), 7u) << "clef " << clef;
        std::copy(span.begin(), span.end(), result.begin());
        return result;
    };
    // Treble sharps: F on the top line, C in the third space, G above the staff ...
    EXPECT_EQ(row(1, false), (Row{32776, 32773, 32777, 32774, 32771, 32775, 32772}));
    // One unit is one staff step and 32772 is the middle line. The first flat, B, stands there; E
    // follows three steps up at 32775, then A four steps down at 32771.
    EXPECT_EQ(row(1, true), (Row{32772, 32775, 32771, 32774, 32770, 32773, 32769}));
    // Bass places lie two steps below the treble ones.
    EXPECT_EQ(row(2, false), (Row{32774, 32771, 32775, 32772, 32769, 32773, 32770}));
    EXPECT_EQ(row(2, true), (Row{32770, 32773, 32769, 32772, 32768, 32771, 32767}));
    EXPECT_EQ(row(4, false), (Row{32775, 32772, 32776, 32773, 32777, 32774, 32771}));
    EXPECT_EQ(row(5, true), (Row{32773, 32776, 32772, 32775, 32771, 32774, 32770}));
    // This row begins on the top line, 32776, so it goes four steps down first and three up after
    // that, the reverse of the other flat rows.
    EXPECT_EQ(row(3, true), (Row{32776, 32772, 32775, 32771, 32774, 32770, 32773}));
    // Octave clefs use the plain clef's places; unknown kinds the treble ones.
    EXPECT_EQ(row(6, false), row(1, false));
    EXPECT_EQ(row(7, true), row(1, true));
    EXPECT_EQ(row(8, false), row(2, false));
    EXPECT_EQ(row(9, true), row(2, true));
    EXPECT_EQ(row(0, true), row(1, true));
    // No key is drawn on percussion and tablature staves.
    EXPECT_TRUE(CKeySignatureChunk::GetPositionsRow(10, false).empty());
    // Callers get an empty row here, so they must not index it without looking at its size.
    EXPECT_TRUE(CKeySignatureChunk::GetPositionsRow(11, true).empty());
}

TEST(CKeySignatureChunk, SeedsTheAccidentalsOfEveryOctave)
{
    // The 77 entries are eleven octaves of seven steps, counted from C. B is therefore step 6 of
    // each octave, and the single flat lands on entries 6, 13, 20 and so on.
    std::array<std::int8_t, 77> state{};
    CKeySignatureChunk oneFlat(1);
    oneFlat.SetKey(1, CKeySignatureChunk::kFlats, 0);
    oneFlat.ApplyToAccidentalState(state);
    for (size_t i = 0; i < state.size(); ++i)
        EXPECT_EQ(state[i], i % 7 == 6 ? -1 : 0) << "entry " << i;

    // Three sharps: F, C and G.
    state.fill(0);
    CKeySignatureChunk threeSharps(2);
    threeSharps.SetKey(3, CKeySignatureChunk::kSharps, 0);
    threeSharps.ApplyToAccidentalState(state);
    // Counted from C, the sharps on C, F and G are steps 0, 3 and 4.
    const std::array<std::int8_t, 7> octave = {1, 0, 0, 1, 1, 0, 0};
    for (size_t i = 0; i < state.size(); ++i)
        EXPECT_EQ(state[i], octave[i % 7]) << "entry " << i;

    // Seven flats in a short state stay inside it.
    std::array<std::int8_t, 10> shortState{};
    CKeySignatureChunk sevenFlats(3);
    sevenFlats.SetKey(7, CKeySignatureChunk::kFlats, 0);
    sevenFlats.ApplyToAccidentalState(shortState);
    // With seven flats each step is lowered, so the ten entries, one octave and three steps, are
    // all -1.
    EXPECT_EQ(shortState, (std::array<std::int8_t, 10>{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
}

TEST(CKeySignatureChunk, NaturalsAndWidthsAfterThePreviousKey)
{
    using K = CKeySignatureChunk;
    // The width in a line is 5 plus 10 for each sign, naturals included. Three flats after two
    // sharps need two naturals and three flats, 55 in all; two sharps after four need two naturals
    // and two sharps, 45. A repeated key draws nothing and takes no width.
    struct Case
    {
        const char* what;
        KeyPair keys;
        int naturals;
        LONG widthInLine; // accidental width 10
    };
    Case cases[] = {
        {"three flats after two sharps", KeyPair(2, K::kSharps, 3, K::kFlats), 2, 5 + 50},
        {"two sharps after four sharps", KeyPair(4, K::kSharps, 2, K::kSharps), 2, 5 + 40},
        {"four sharps after two sharps", KeyPair(2, K::kSharps, 4, K::kSharps), 0, 5 + 40},
        {"C major after three flats", KeyPair(3, K::kFlats, 0, 0), 3, 5 + 30},
        {"a repeated key", KeyPair(3, K::kFlats, 3, K::kFlats), 0, 0},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.keys.current.GetNaturalsCount(), c.naturals) << c.what;
        EXPECT_EQ(c.keys.current.GetWidth(10, true), c.widthInLine) << c.what;
        // At the start of a line the key is always laid out, without naturals.
        EXPECT_EQ(c.keys.current.GetWidth(10, false), 5 + 10 * c.keys.current.GetCount()) << c.what;
    }
    CKeySignatureChunk first(9);
    first.SetKey(2, K::kSharps, 0);
    // Without a previous key there is nothing to cancel.
    EXPECT_EQ(first.GetNaturalsCount(), 0);
}

TEST(CKeySignatureChunk, MajorAndMinorPaletteTools)
{
    struct Case
    {
        std::uint8_t count, kind;
        UINT tool;
    };
    // Sharps count up from 16482, so three would give 16485; flats count up from 16489, so three
    // give 16492. A count of zero gives 16482 whatever the kind says.
    const Case cases[] = {
        {0, 0, 16482},
        {1, CKeySignatureChunk::kSharps, 16483}, // G major / E minor
        {7, CKeySignatureChunk::kSharps, 16489}, // C# major / A# minor
        {1, CKeySignatureChunk::kFlats, 16490},  // F major / D minor
        {3, CKeySignatureChunk::kFlats, 16492},  // Eb major / C minor
        {7, CKeySignatureChunk::kFlats, 16496},  // Cb major / Ab minor
        {0, CKeySignatureChunk::kFlats, 16482},
    };
    for (const Case& c : cases) {
        CKeySignatureChunk key(1);
        key.SetKey(c.count, c.kind, 0);
        EXPECT_EQ(key.GetPaletteId(nullptr), c.tool) << int(c.count) << " of kind " << int(c.kind);
        EXPECT_TRUE(key.PassesFilter(nullptr, 1u << 4, c.tool, 0));
    }
    CKeySignatureChunk key(1);
    // Under bit 4 the tool must match the key's own, here 16482. Under bit 20 the same foreign
    // tool passes.
    EXPECT_FALSE(key.PassesFilter(nullptr, 1u << 4, 16474, 0));
    EXPECT_TRUE(key.PassesFilter(nullptr, 1u << 20, 16474, 0));
}

// Lists the id of the key in force in each measure of the first staff, with 0 where there is none.
std::vector<std::uint32_t> keyIds(ScoreGrid& score, int measures)
{
    std::vector<std::uint32_t> ids;
    for (int y = 0; y < measures; ++y) {
        const CKeySignatureChunk* key = score.at(0, y)->GetKeySignature();
        ids.push_back(key ? key->GetId() : 0);
    }
    return ids;
}

TEST(CKeySignatureChunk, KeyChangesAlongAStaffAreUndoneToTheSavedBytes)
{
    ScoreGrid score(2, 5);
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    CKeySignatureChunk* d = CKeySignatureChunk::CreateInMeasure(&t, 700, score.at(0, 0));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->ChangeKey(&t, 2, CKeySignatureChunk::kSharps, 0));
    t.End();
    EXPECT_EQ(keyIds(score, 5), (std::vector<std::uint32_t>{700, 700, 700, 700, 700}));
    // The other staff keeps no key.
    EXPECT_EQ(score.at(1, 3)->GetKeySignature(), nullptr);
    const std::vector<BYTE> inD = score.save();

    // E flat major from the third measure.
    t.Begin(0);
    CKeySignatureChunk* eFlat = CKeySignatureChunk::CreateInMeasure(&t, 701, score.at(0, 2));
    eFlat->ChangeKey(&t, 3, CKeySignatureChunk::kFlats, 1);
    t.End();
    EXPECT_EQ(keyIds(score, 5), (std::vector<std::uint32_t>{700, 700, 701, 701, 701}));
    EXPECT_EQ(eFlat->GetPrevious(), d);
    EXPECT_EQ(d->GetNext(), eFlat);
    EXPECT_EQ(eFlat->GetNaturalsCount(), 2);
    EXPECT_EQ(d->GetMeasures().measures().size(), 2u);
    const std::vector<BYTE> withChange = score.save();

    // A key cannot begin twice in one measure.
    t.Begin(0);
    // The call returns the key that already begins there, and id 702 is not used.
    EXPECT_EQ(CKeySignatureChunk::CreateInMeasure(&t, 702, score.at(0, 2)), eFlat);
    t.End();

    // The transaction just closed changed nothing and left no step, so this undo takes back the E
    // flat key.
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(keyIds(score, 5), (std::vector<std::uint32_t>{700, 700, 700, 700, 700}));
    EXPECT_EQ(d->GetNext(), nullptr);
    EXPECT_EQ(score.save(), inD);
    ASSERT_TRUE(score.undo().Redo());
    EXPECT_EQ(score.save(), withChange);
}

TEST(CKeySignatureChunk, DeletingAHiddenKeyIsUndoneWithItsKeyAndVisibility)
{
    ScoreGrid score(1, 4);
    CUndoTransaction& t = score.transaction();
    t.Begin(0);
    CKeySignatureChunk::CreateInMeasure(&t, 700, score.at(0, 0))->ChangeKey(&t, 1, CKeySignatureChunk::kSharps, 0);
    CKeySignatureChunk* hidden = CKeySignatureChunk::CreateInMeasure(&t, 701, score.at(0, 2));
    hidden->ChangeKey(&t, 5, CKeySignatureChunk::kFlats, 1);
    hidden->ChangeHidden(&t, true);
    t.End();
    const std::vector<BYTE> before = score.save();

    t.Begin(0);
    ASSERT_TRUE(hidden->Delete(&t, 0));
    t.End();
    EXPECT_EQ(keyIds(score, 4), (std::vector<std::uint32_t>{700, 700, 700, 700}));
    EXPECT_EQ(score.at(0, 0)->GetKeySignature()->GetNext(), nullptr);

    ASSERT_TRUE(score.undo().Undo());
    // The key is fetched again through a measure it covers, because the pointer from before the
    // deletion must not be used.
    CKeySignatureChunk* back = score.at(0, 3)->GetKeySignature();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetId(), 701u);
    EXPECT_EQ(back->GetCount(), 5);
    EXPECT_EQ(back->GetKind(), CKeySignatureChunk::kFlats);
    EXPECT_TRUE(back->IsHidden());
    EXPECT_EQ(score.save(), before);

    // Deleting the first key leaves its measures without one.
    t.Begin(0);
    ASSERT_TRUE(score.at(0, 0)->GetKeySignature()->Delete(&t, 0));
    t.End();
    // The later key does not spread backwards: it keeps its own two measures, and the first two
    // have no key.
    EXPECT_EQ(keyIds(score, 4), (std::vector<std::uint32_t>{0, 0, 701, 701}));
    ASSERT_TRUE(score.undo().Undo());
    EXPECT_EQ(score.save(), before);
}

TEST(CKeySignatureChunk, WithoutUndoTheKeyIsInsertedDirectly)
{
    ScoreGrid score(1, 2);
    // With no undo list the transaction applies changes at once, without Begin and End, and leaves
    // nothing to undo.
    CUndoTransaction direct(&score.document, nullptr, score.document.GetIdCounter());
    CKeySignatureChunk* key = CKeySignatureChunk::CreateInMeasure(&direct, 700, score.at(0, 0));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(score.at(0, 1)->GetKeySignature(), key);
    EXPECT_FALSE(score.undo().CanUndo());
}

} // namespace
