/*
 * Checks how a note head turns a staff step into a MIDI pitch and back. Going forward, the clef
 * fixes the natural pitch of a step, the key signature alters it, and an accidental on the head or
 * earlier in the measure overrides the key. Going back, SetMidiPitch picks a step and the
 * accidental needed there. Tests with a key, a second clef or several heads call RecomputePitches
 * on the measure before they read pitches, since a head depends on what stands before it. The last
 * two tests cover the palette ids of a head and the space its accidental takes.
 */
#include "ChordFixture.h"

#include "elements/KeySignatureChunk.h"
#include "elements/UndoTransaction.h"
#include "midi/PitchSpellingTable.h"
#include "score/layout/LayoutArea.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using vl::test::ChordFixture;

// Staff steps of a five-line staff: the bottom line is 0x8000, the middle line 0x8004.
constexpr std::uint32_t own(std::uint32_t step)
{
    // The flag is joined to the step with OR, so it must lie outside the 16 bits the steps use.
    // GetPosition returns the step with this flag, so expected positions are built with own() as
    // well.
    return vl::kNoteOwnStaff | step;
}

// One step is one diatonic note: under the treble clef 0x8004 is four notes above E4, which is B4
// or 71, and 0x7FFE is two below it, which is 60. The accidental then shifts by semitones, so a
// double flat on F5 gives 77 - 2 = 75. The parenthesis bit must not change the pitch.
TEST(CNoteChunk, PitchFollowsClefAndAccidental)
{
    struct Case
    {
        std::int32_t clef;
        std::uint32_t step;
        std::uint8_t accidental;
        int pitch;
    } const cases[] = {
        {CClefChunk::kTreble, 0x8004, vl::kNoAccidental, 71}, // B4 on the middle line
        {CClefChunk::kTreble, 0x8004, vl::kFlat, 70},
        {CClefChunk::kTreble, 0x8004, vl::kFlat | vl::kParenthesized, 70},
        {CClefChunk::kTreble, 0x8004, vl::kDoubleSharp, 73},
        {CClefChunk::kTreble, 0x8004, vl::kNatural, 71},
        {CClefChunk::kTreble, 0x7FFE, vl::kNoAccidental, 60}, // middle C on the first ledger line below
        {CClefChunk::kTreble, 0x8008, vl::kDoubleFlat, 75},   // F5 on the top line
        {CClefChunk::kBass, 0x8004, vl::kNoAccidental, 50},   // D3
        {CClefChunk::kBass, 0x800A, vl::kSharp, 61},          // middle C above the bass staff, sharpened
        {4, 0x8004, vl::kNoAccidental, 60},                   // alto clef: middle C on the middle line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "clef " << c.clef << " step " << c.step << " accidental " << int(c.accidental));
        // A new fixture for each case keeps the accidentals of earlier cases out of the measure.
        // The clef is set before the head goes in, as this test calls no RecomputePitches.
        ChordFixture f;
        f.measure->GetStartClef()->SetKind(c.clef);
        CStemChunk* stem = f.addStem(f.addEvent(1000));
        CNoteChunk* head = f.addHead(stem, own(c.step), c.accidental);
        EXPECT_EQ(head->GetMidiPitch(false), c.pitch);
    }
}

TEST(CNoteChunk, AccidentalsCarryThroughTheMeasureOnTheirStepOnly)
{
    ChordFixture f;
    CStemChunk* first = f.addStem(f.addEvent(1000));
    CStemChunk* second = f.addStem(f.addEvent(9000));
    CStemChunk* third = f.addStem(f.addEvent(17000));
    f.addHead(first, own(0x8008), vl::kSharp);                // F#5
    CNoteChunk* sameStep = f.addHead(second, own(0x8008));    // F5, sharpened by the first
    CNoteChunk* otherOctave = f.addHead(second, own(0x8001)); // F4 stays natural
    CNoteChunk* cancelled = f.addHead(third, own(0x8008), vl::kNatural);
    f.measure->RecomputePitches();
    EXPECT_EQ(sameStep->GetMidiPitch(false), 78);
    EXPECT_EQ(sameStep->GetAccidentalState(), 1);
    EXPECT_EQ(otherOctave->GetMidiPitch(false), 65);
    EXPECT_EQ(cancelled->GetMidiPitch(false), 77);
    // The diatonic step counts seven to an octave and ignores the sharp: 77 / 12 puts F5 in octave
    // 6, and F is 3 steps above C, so 6 * 7 + 3 = 45.
    EXPECT_EQ(sameStep->GetDiatonicStep(), 45);
}

// The key reaches B3 as well as B4, but an accidental holds on its own step only. The natural on
// B4 therefore leaves B3 in the same column at 59 - 1 = 58.
TEST(CNoteChunk, KeyAltersItsStepsUntilAnAccidentalCancelsThem)
{
    ChordFixture f;
    CKeySignatureChunk* key = f.setKey(2, CKeySignatureChunk::kFlats);
    CStemChunk* first = f.addStem(f.addEvent(1000));
    CStemChunk* second = f.addStem(f.addEvent(9000));
    CNoteChunk* b = f.addHead(first, own(0x8004));
    CNoteChunk* e = f.addHead(first, own(0x8007));
    CNoteChunk* c = f.addHead(first, own(0x8005));
    CNoteChunk* natural = f.addHead(second, own(0x8004), vl::kNatural);
    CNoteChunk* bAgain = f.addHead(second, own(0x7FFD)); // B3, below the staff
    f.measure->RecomputePitches();
    EXPECT_EQ(b->GetMidiPitch(false), 70);
    EXPECT_EQ(e->GetMidiPitch(false), 75);
    EXPECT_EQ(c->GetMidiPitch(false), 72);
    EXPECT_EQ(natural->GetMidiPitch(false), 71);
    EXPECT_EQ(bAgain->GetMidiPitch(false), 58) << "a natural cancels its own octave only";

    // A key change to one sharp: B and E are natural again, F is sharp.
    CNoteChunk* f5 = f.addHead(second, own(0x8008));
    // Only the key chunk changes and the heads are left alone, so the recomputation must drop the
    // old flats: b goes from 70 to 71 without any accidental of its own.
    key->SetKey(1, CKeySignatureChunk::kSharps, 0);
    f.measure->RecomputePitches();
    EXPECT_EQ(b->GetMidiPitch(false), 71);
    EXPECT_EQ(e->GetMidiPitch(false), 76);
    EXPECT_EQ(f5->GetMidiPitch(false), 78);
}

// The bass clef at 5000 stands between the columns at 1000 and 9000, so the clef in force has to
// be found by position and not once for the whole measure. The same step is B4 before it and D3
// after it.
TEST(CNoteChunk, ClefChangeInsideTheMeasureReadsLaterColumnsAnew)
{
    ChordFixture f;
    CNoteChunk* before = f.addHead(f.addStem(f.addEvent(1000)), own(0x8004));
    auto* bass = new CClefChunk(f.nextId++);
    bass->SetKind(CClefChunk::kBass);
    bass->SetPosition(5000);
    f.measure->InsertChunk(bass);
    CNoteChunk* after = f.addHead(f.addStem(f.addEvent(9000)), own(0x8004));
    f.measure->RecomputePitches();
    EXPECT_EQ(before->GetMidiPitch(false), 71);
    EXPECT_EQ(after->GetMidiPitch(false), 50);
}

// One head is moved from key to key, so its accidental is weighed against F major alone. The sign
// of the round before must not linger: after 66 with its flat, 60 has to come out with none.
TEST(CNoteChunk, SetMidiPitchSpellsInTheKeyWithTheAccidentalTheMeasureNeeds)
{
    ChordFixture f;
    f.setKey(1, CKeySignatureChunk::kFlats);
    CStemChunk* stem = f.addStem(f.addEvent(1000));
    CNoteChunk* head = f.addHead(stem, own(0x8000));
    f.measure->RecomputePitches();
    CUndoTransaction direct(nullptr, nullptr, nullptr);

    struct Case
    {
        int key;
        std::uint32_t step;
        std::uint8_t accidental;
    } const cases[] = {
        {70, 0x8004, vl::kNoAccidental}, // B flat is in the key
        {71, 0x8004, vl::kNatural},      // B natural needs its sign
        {61, 0x7FFE, vl::kSharp},        // C sharp in F major
        {66, 0x8002, vl::kFlat},         // G flat
        {60, 0x7FFE, vl::kNoAccidental},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        head->SetMidiPitch(&direct, c.key);
        EXPECT_EQ(head->GetPosition(), own(c.step));
        EXPECT_EQ(head->GetAccidental(), c.accidental);
        EXPECT_EQ(head->GetMidiPitch(false), c.key);
    }
}

TEST(CNoteChunk, SetMidiPitchUnderAPercussionOrTablatureClefLeavesTheHeadOnItsStep)
{
    // A clef change inside a measure of an ordinary staff: the staff itself keeps its pitches.
    for (std::int32_t kind : {CClefChunk::kPercussion, CClefChunk::kTablature}) {
        SCOPED_TRACE(kind);
        ChordFixture f;
        auto* clef = new CClefChunk(f.nextId++);
        clef->SetKind(kind);
        clef->SetPosition(500);
        f.measure->InsertChunk(clef);
        CNoteChunk* head = f.addHead(f.addStem(f.addEvent(1000)), own(0x8004));
        f.measure->RecomputePitches();
        CUndoTransaction direct(nullptr, nullptr, nullptr);
        // None of these keys is the 71 or 50 that step 0x8004 stands for under the treble or bass
        // clef, so a head that followed its pitch would visibly move.
        for (int key : {21, 57, 108}) {
            head->SetMidiPitch(&direct, key);
            EXPECT_EQ(head->GetPosition(), own(0x8004)) << key;
        }
    }
}

// Round trip over 15 signatures, from seven flats (-7) to seven sharps (7), and 128 MIDI keys. The
// pitch is worked out again from the head's new position and accidental rather than read with
// GetMidiPitch, so step and sign must agree by themselves.
TEST(SpellMidiKey, AHeadPlacedFromTheSpellingSoundsItsKeyInEverySignature)
{
    for (int signature = -7; signature <= 7; ++signature) {
        SCOPED_TRACE(signature);
        ChordFixture f;
        if (signature != 0)
            f.setKey(static_cast<std::uint8_t>(std::abs(signature)),
                     signature < 0 ? CKeySignatureChunk::kFlats : CKeySignatureChunk::kSharps);
        CNoteChunk* head = f.addHead(f.addStem(f.addEvent(1000)), own(0x8000));
        f.measure->RecomputePitches();
        CUndoTransaction direct(nullptr, nullptr, nullptr);
        for (int key = 0; key < 128; ++key) {
            head->SetMidiPitch(&direct, key);
            EXPECT_EQ(head->ComputeMidiPitch(head->GetPosition(), head->GetAccidental()), key)
                << "key " << key;
        }
    }
}

// The area decides what the head answers for: flag 256 marks the accidental's area, while a null
// area leads to the head type.
TEST(CNoteChunk, PaletteShowsTheAccidentalOnItsAreaAndTheHeadTypeElsewhere)
{
    ChordFixture f;
    CNoteChunk* head =
        f.addHead(f.addStem(f.addEvent(1000)), own(0x8004), vl::kDoubleFlat | vl::kParenthesized);
    head->SetParam(CNoteChunk::kParamHeadType, 4);
    CLayoutArea accidental{};
    accidental.m_flags = 256;
    EXPECT_EQ(head->GetPaletteId(&accidental), 16419u);
    EXPECT_EQ(head->GetAttributePaletteId1(&accidental), 16421u);
    EXPECT_EQ(head->GetAttributePaletteId4(&accidental), 0u);
    EXPECT_EQ(head->GetAttributePaletteId4(nullptr), 16572u);
    // The filter takes 16420 for this area but not 16421, although 16421 is its attribute id
    // above, so the two kinds of id cannot stand in for each other.
    EXPECT_TRUE(head->PassesFilter(&accidental, 0, 16420, 0));
    EXPECT_FALSE(head->PassesFilter(&accidental, 0, 16421, 0));
}

TEST(CNoteChunk, AccidentalExtentsFollowTheCode)
{
    EXPECT_EQ(vl::accidentalExtentsOf(vl::kFlat).above, 4);
    EXPECT_EQ(vl::accidentalExtentsOf(vl::kDoubleFlat | vl::kParenthesized).width, 8);
    EXPECT_EQ(vl::accidentalExtentsOf(vl::kDoubleSharp).above, 1);
    EXPECT_EQ(vl::accidentalExtentsOf(7).width, 0);
}

} // namespace
