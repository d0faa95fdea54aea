/*
 * Exercises transposition at two levels. The first tests drive a pair of transpose contexts
 * directly and check intervals, note spelling and chord roots as plain numbers; the later ones run
 * whole jobs over measures and read back notes, clefs, keys, ties, chord symbols and rests. A job
 * is armed with SetMode inside an open undo transaction, then run, and the transaction is closed,
 * so that one undo takes back the whole transposition. Many tests compare the saved bytes of the
 * score before the job and after the undo. Pitches and accidental states are derived data, so a
 * measure's pitch pass has to run before they are read or written wherever a test has edited notes
 * by hand.
 */
#include "score/TransposeJob.h"

#include "elements/ClefChunk.h"
#include "elements/GuitarChordChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TieChunkData.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/ScoreReadStream.h"
#include "score/records/GuchLibrary.h"
#include "tests/score/PrivateChordLibrary.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "elements/TabulatureStemChunk.h"
#include "score/ScoreWriteStream.h"
#include "tests/score/GridFixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Position words on the own staff of a treble clef: the bottom line is E4.
constexpr std::uint32_t kOwn = 0x80000;
// The low 16 bits count staff steps, with 0x8000 on the bottom line, and one step is one line or
// space. C4 lies two steps under E4, hence 0x7FFE, and C5 five steps over it, hence 0x8005.
// Semitones play no part here; sharps and flats travel separately as an accidental.
constexpr std::uint32_t kC4 = kOwn | 0x7FFE;
constexpr std::uint32_t kE4 = kOwn | 0x8000;
constexpr std::uint32_t kF4 = kOwn | 0x8001;
constexpr std::uint32_t kG4 = kOwn | 0x8002;
constexpr std::uint32_t kB4 = kOwn | 0x8004;
constexpr std::uint32_t kC5 = kOwn | 0x8005;

// The mask drops the kOwn bit, which lies above the low 16 bits, and the subtraction makes the
// step relative to the base that the context counts from. The result is signed because steps far
// below the staff come out negative.
std::int32_t byteOf(std::uint32_t word)
{
    return static_cast<std::int32_t>(word & 0xFFFF) - CTransposeContext::kPositionBase;
}

// A target context set up as a measure of the run sets it up.
struct Pair
{
    // The parameter means something different in each mode: in key mode the new key minus the old
    // one in signed sharps, in pitch mode a number of semitones, in clef mode a number of octaves.
    // Callers have to keep it in agreement with the two keys, for example 6 to -6 goes with -12.
    Pair(int mode, int oldKey, int newKey, int direction, int parameter, int sourceClef = 1, int targetClef = 1)
    {
        // Both contexts get the same mode and keys; what tells them apart is the clef, and later
        // the key each is set to.
        for (CTransposeContext* c : {&source, &target}) {
            c->Reset();
            c->mode = mode;
            c->oldKey = oldKey;
            c->targetKey = newKey;
        }
        source.clef = sourceClef;
        target.clef = targetClef;
        // The interval is worked out before the keys are set because the target key can end up
        // different from the one asked for: nine sharps become -3. That is why the last line of
        // the constructor reads the key back from the target and does not use newKey.
        target.ComputeInterval(source, direction, parameter);
        source.SetKey(oldKey);
        target.SetKey(target.targetKey);
    }
    // Spelling changes the target context: an accidental written for one note still holds for the
    // next note on that step. The order of calls on one Pair therefore matters, just as the order
    // of notes in a measure does, and a fresh measure needs a fresh Pair.
    CTransposeContext::Spelling spell(std::uint32_t word, std::uint8_t accidental = 0,
                                      int strategy = CTransposeContext::kKeepLineSpace)
    {
        return target.SpellNote(accidental, byteOf(word), source, strategy);
    }
    CTransposeContext source;
    CTransposeContext target;
};

// A table of expected shifts. The semitone shift and the step shift are checked separately because
// neither follows from the other: C to C sharp is 1 semitone and 0 steps, while F sharp to G flat
// is 0 semitones and 1 step.
TEST(TransposeContext, IntervalsOfEveryModeAndDirection)
{
    struct Case
    {
        const char* what;
        int mode, oldKey, newKey, direction, parameter, sourceClef, targetClef;
        int semitones, steps;
    };
    // Closest takes the smaller move, so C to G goes down 5 semitones instead of up 7. Up from C
    // to C sharp gives 13 semitones and 7 steps, not 1 and 0, as a key on the same step is treated
    // like the same key, which moves an octave. For the clefs, C4 lies 2 steps under the bottom
    // line in treble and 10 above it in bass, which makes 12; in alto it lies 4 above, so bass to
    // alto is 4 - 10 = -6.
    const Case cases[] = {
        {"C to G, keep pitch", CTransposeContext::kKeyMode, 0, 1, CTransposeContext::kKeepPitch, 1, 1, 1, 0,
         0},
        {"C to G, closest: down a fourth", CTransposeContext::kKeyMode, 0, 1, CTransposeContext::kClosest, 1,
         1, 1, -5, -3},
        {"C to G, up a fifth", CTransposeContext::kKeyMode, 0, 1, CTransposeContext::kUp, 1, 1, 1, 7, 4},
        {"C to G, down a fourth", CTransposeContext::kKeyMode, 0, 1, CTransposeContext::kDown, 1, 1, 1, -5,
         -3},
        {"C to C sharp, closest: same steps", CTransposeContext::kKeyMode, 0, 7, CTransposeContext::kClosest,
         7, 1, 1, 1, 0},
        {"C to C sharp, up an octave and a half step", CTransposeContext::kKeyMode, 0, 7,
         CTransposeContext::kUp, 7, 1, 1, 13, 7},
        {"F sharp to G flat, closest", CTransposeContext::kKeyMode, 6, -6, CTransposeContext::kClosest, -12,
         1, 1, 0, 1},
        {"same key, up an octave", CTransposeContext::kKeyMode, 2, 2, CTransposeContext::kUp, 0, 1, 1, 12, 7},
        {"same key, down an octave", CTransposeContext::kKeyMode, 2, 2, CTransposeContext::kDown, 0, 1, 1,
         -12, -7},
        {"pitch +1", CTransposeContext::kPitchMode, 0, 0, 0, 1, 1, 1, 1, 0},
        {"pitch +6", CTransposeContext::kPitchMode, 0, 0, 0, 6, 1, 1, 6, 3},
        {"pitch -7", CTransposeContext::kPitchMode, 0, 0, 0, -7, 1, 1, -7, -4},
        {"pitch +12", CTransposeContext::kPitchMode, 0, 0, 0, 12, 1, 1, 12, 7},
        {"treble to bass", CTransposeContext::kClefMode, 0, 0, 0, 0, 1, 2, 0, 12},
        {"treble to bass, an octave up", CTransposeContext::kClefMode, 0, 0, 0, 1, 1, 2, 12, 19},
        {"bass to alto", CTransposeContext::kClefMode, 0, 0, 0, 0, 2, 4, 0, -6},
    };
    for (const Case& c : cases) {
        Pair p(c.mode, c.oldKey, c.newKey, c.direction, c.parameter, c.sourceClef, c.targetClef);
        EXPECT_EQ(p.target.semitoneShift, c.semitones) << c.what;
        EXPECT_EQ(p.target.stepShift, c.steps) << c.what;
    }
    // Four sharps plus five would be nine, more than a signature can show, so the key is replaced
    // by the one that sounds the same: 9 - 12 = -3.
    Pair nine(CTransposeContext::kKeyMode, 4, 9, CTransposeContext::kKeepPitch, 5);
    EXPECT_EQ(nine.target.targetKey, -3) << "nine sharps are written as three flats";
}

// Each block builds its own Pair so that accidentals left by an earlier block cannot affect it.
// Within a block the calls stand for successive notes of one measure.
TEST(TransposeContext, SpellingFollowsTheKeyAndTheAccidentalsOfTheMeasure)
{
    // C major to G major keeping the pitch: F natural needs a natural sign, F sharp loses its sharp.
    Pair toG(CTransposeContext::kKeyMode, 0, 1, CTransposeContext::kKeepPitch, 1);
    // G major has F sharp in its signature, so an unsigned F that must keep its pitch has to be
    // given a natural sign on the same step.
    auto f = toG.spell(kF4);
    EXPECT_EQ(f.position, byteOf(kF4));
    EXPECT_EQ(f.accidental, vl::kNatural);
    // After that natural the measure's F needs its sharp again; in a fresh measure the key gives it.
    EXPECT_EQ(toG.spell(kF4, vl::kSharp).accidental, vl::kSharp);
    Pair nextMeasure(CTransposeContext::kKeyMode, 0, 1, CTransposeContext::kKeepPitch, 1);
    const auto fSharp = nextMeasure.spell(kF4, vl::kSharp);
    EXPECT_EQ(fSharp.position, byteOf(kF4));
    EXPECT_EQ(fSharp.accidental, vl::kNoAccidental);

    // Pitch +1 in C: C becomes C sharp on its step; the second C sharp of the measure needs no sign.
    Pair up1(CTransposeContext::kPitchMode, 0, 0, 0, 1);
    // The target now remembers a sharp on this step, which is why the identical call below comes
    // back without a sign although the source note has not changed.
    EXPECT_EQ(up1.spell(kC5).accidental, vl::kSharp);
    const auto again = up1.spell(kC5);
    EXPECT_EQ(again.position, byteOf(kC5));
    EXPECT_EQ(again.accidental, vl::kNoAccidental);
    // With the key's flats linked, C + 1 in a flat key is D flat.
    Pair flatKey(CTransposeContext::kPitchMode, -2, -2, 0, 1);
    const auto dFlat = flatKey.spell(kC5, 0, CTransposeContext::kLinkAccidentalsToKey);
    EXPECT_EQ(dFlat.position, byteOf(kC5) + 1);
    EXPECT_EQ(dFlat.accidental, vl::kFlat);

    // Pitch +6: F to B; B to E sharp keeping the steps, to F with the key linked.
    Pair tritone(CTransposeContext::kPitchMode, 0, 0, 0, 6);
    const auto b = tritone.spell(kF4);
    EXPECT_EQ(b.position, byteOf(kF4) + 3);
    EXPECT_EQ(b.accidental, vl::kNoAccidental);
    const auto eSharp = tritone.spell(kB4);
    EXPECT_EQ(eSharp.position, byteOf(kB4) + 3);
    EXPECT_EQ(eSharp.accidental, vl::kSharp);
    Pair linked(CTransposeContext::kPitchMode, 0, 0, 0, 6);
    const auto fNatural = linked.spell(kB4, 0, CTransposeContext::kLinkAccidentalsToKey);
    EXPECT_EQ(fNatural.position, byteOf(kB4) + 4);
    EXPECT_EQ(fNatural.accidental, vl::kNoAccidental);

    // F sharp major to G flat major: F sharp (in the key) becomes G flat (in the key), a step up.
    Pair enharmonic(CTransposeContext::kKeyMode, 6, -6, CTransposeContext::kClosest, -12);
    const auto gFlat = enharmonic.spell(kF4);
    EXPECT_EQ(gFlat.position, byteOf(kF4) + 1);
    EXPECT_EQ(gFlat.accidental, vl::kNoAccidental);

    // Treble to bass: the note keeps its name and octave twelve steps higher on the staff.
    Pair clef(CTransposeContext::kClefMode, 0, 0, 0, 0, 1, 2);
    // The pitch read on the next line depends on this call: the sharp it leaves in the target
    // context turns C4, 60, into 61. The bass clef position is twelve steps higher but the sound
    // is unchanged.
    EXPECT_EQ(clef.spell(kC4, vl::kSharp).position, byteOf(kC4) + 12);
    EXPECT_EQ(clef.target.GetPitch(byteOf(kC4) + 12), 61);
}

// Leaving the table is reported through a flag, not by refusing the note: the position still moves
// by the full interval, here 7 steps for 12 semitones.
TEST(TransposeContext, NotesBeyondTheTableAreMovedAndReported)
{
    Pair p(CTransposeContext::kPitchMode, 0, 0, 0, 12);
    const auto high = p.spell(kOwn | 0x8030); // many ledger lines up
    EXPECT_TRUE(high.outsideTable);
    EXPECT_EQ(high.position, 0x8030 + 7 - CTransposeContext::kPositionBase);
    // This position is 256 steps below the bottom line. The octave must be found by rounding down,
    // since C++ integer division rounds toward zero and would put negative steps in the wrong
    // octave. The check compares the two contexts' pitches, which must differ by exactly 12.
    const auto low = p.spell(kOwn | 0x7F00); // far below: negative step numbers divide with floor
    EXPECT_TRUE(low.outsideTable);
    EXPECT_EQ(p.target.GetPitch(low.position), p.source.GetPitch(byteOf(kOwn | 0x7F00)) + 12);
    EXPECT_FALSE(p.spell(kC4).outsideTable);
}

// The arguments are the chord note, the shift in semitones and the key whose spelling is wanted.
// The low bits number the letters from C = 1 to B = 7, and one of two high bits adds a sharp or a
// flat.
TEST(TransposeContext, ChordSymbolRootsTakeTheSpellingOfTheKey)
{
    constexpr std::uint8_t C = 1, D = 2, E = 3, F = 4, G = 5, A = 6, B = 7, sharp = 64, flat = 128;
    EXPECT_EQ(CTransposeContext::TransposeChordNote(C, 7, 1), G);
    // The same sound, A plus one semitone, is spelled by the key given: A sharp with two sharps, B
    // flat with four flats.
    EXPECT_EQ(CTransposeContext::TransposeChordNote(A, 1, 2), A | sharp);
    EXPECT_EQ(CTransposeContext::TransposeChordNote(A, 1, -4), B | flat);
    EXPECT_EQ(CTransposeContext::TransposeChordNote(B | flat, 2, 0), C);
    // E is 4 semitones above C, and 4 - 5 = -1 has to wrap round to 11, which is B.
    EXPECT_EQ(CTransposeContext::TransposeChordNote(E, -5, -1), B);
    EXPECT_EQ(CTransposeContext::TransposeChordNote(F | sharp, 0, -6), G | flat);
    EXPECT_EQ(CTransposeContext::TransposeChordNote(D, 0, 0), D);
    EXPECT_EQ(CTransposeContext::TransposeChordNote(0, 5, 0), 0) << "no bass stays none";
}

// One part with one staff of three measures, treble clef, the key given.
struct ScoreFixture
{
    // A key of 0 creates no signature at all, so tests in C major also cover measures that have
    // none. Clef and signature are put in the first measure alone and the relink at the end makes
    // the later measures follow them, so it has to come after both.
    explicit ScoreFixture(int key = 0)
    {
        score.AddPart(part);
        CSystemManager& grid = part->GetSystemManager();
        vl::test::fillGrid(grid, 1, 3, nextId);
        // The grid is addressed by system first and staff second: each system here holds one
        // measure, that of staff 0.
        for (int i = 0; i < 3; ++i)
            measures.push_back(grid.GetSystem(i)->GetMeasureAt(0));
        const CClefChunk treble(0);
        measures[0]->CreateStartClef(treble, nextId++);
        if (key != 0) {
            auto* signature = new CKeySignatureChunk(nextId++);
            // The signature stores a count and a kind, so the signed key is split: -3 becomes 3
            // with kFlats. The key reader further down turns it back into a signed number.
            signature->SetKey(static_cast<std::uint8_t>(std::abs(key)),
                              key > 0 ? CKeySignatureChunk::kSharps : CKeySignatureChunk::kFlats, 0);
            signature->AddMeasure(measures[0]);
        }
        grid.RelinkStaffSignatures();
    }
    // Each call makes a new event with its own stem and a single head, outside any transaction, so
    // notes placed this way add nothing to the undo list. To get a chord, add further heads to the
    // stem of the returned note. Pitches are not computed here; run the measure's pitch pass
    // before reading them.
    CNoteChunk* note(int measure, std::uint32_t time, std::uint32_t position, std::uint8_t accidental = 0)
    {
        auto* event = new CVerticalEventChunk(nextId++);
        event->SetPosition(time);
        measures[static_cast<std::size_t>(measure)]->InsertChunk(event);
        auto* stem = new CStemChunk(nextId++, 4, 0);
        stem->SetVerticalEvent(event);
        auto* head = new CNoteChunk(nextId++, position, accidental);
        stem->AddNote(head);
        return head;
    }
    // Runs the pitch pass first, so two results can be compared even if one of them was taken
    // right after an undo, when derived values may be out of date. Some tests call it just for
    // that effect.
    std::vector<BYTE> saved()
    {
        for (CMeasure* m : measures)
            m->RecomputePitches();
        CScoreWriteStream out;
        EXPECT_TRUE(score.Write(out));
        return vl::test::bytesOf(out);
    }
    int key(int measure) const
    {
        const CKeySignatureChunk* k = measures[static_cast<std::size_t>(measure)]->GetKeySignature();
        return k ? k->GetSignedCount() : 0;
    }
    // Runs a job over all three measures as one undo step.
    CTransposeJob run(CTransposeChoice choice, int x, int y)
    {
        CTransposeJob job(measures, choice);
        // The transaction has to be open before SetMode takes it and stay open until Run has
        // returned, otherwise the changes would not land in one undo step.
        transaction.Begin(kTransposeText);
        job.SetMode(&transaction, x, y, false);
        EXPECT_TRUE(job.Run(nullptr));
        transaction.End();
        for (CMeasure* m : measures)
            m->RecomputePitches();
        // The job is handed back so that a caller can still ask whether some note fell outside the
        // table.
        return job;
    }

    static constexpr UINT kTransposeText = 44184; // "Transpose"
    // Members are initialized in the order they are declared. nextId must precede part, which
    // draws its id from it, and undo and counter must precede transaction, which keeps their
    // addresses.
    std::uint32_t nextId = 1000;
    CScore score;
    CPart* part = new CPart(nextId++);
    std::vector<CMeasure*> measures;
    CUndoList undo;
    std::uint32_t counter = 50000;
    CUndoTransaction transaction{nullptr, &undo, &counter};
};

// Takes whole stored scores through transpose, undo and redo. The byte comparisons catch changes
// that a check of single notes would miss.
TEST(TransposeJob, StoredScoresMoveUpAWholeToneNoteForNoteAndUndoToTheirBytes)
{
    for (const char* name : {"rich.zar", "tablature.zar", "spanners.zar"}) {
        const std::string path = vl::test::sourceDir() + "/tests/data/score/" + name;
        std::ifstream file(path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << name;
        CScoreReadStream in(bytes, nullptr);
        CScore score;
        CString message;
        ASSERT_TRUE(score.LoadFromStream(nullptr, in, message)) << name << ": " << message.c_str();
        CSystemManager& grid = score.GetPart(0)->GetSystemManager();
        std::vector<CMeasure*> measures;
        std::vector<std::pair<CNoteChunk*, int>> pitched;
        int tabEvents = 0;
        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            const CStaff* staff = grid.GetStaff(s);
            for (int m = 0; m < staff->GetMeasureCount(); ++m) {
                CMeasure* measure = staff->GetMeasureAt(m);
                // The pitch pass has to come first, since the pitches collected below are the
                // reference for the comparison after the job.
                measure->RecomputePitches();
                measures.push_back(measure);
                // An event has four voice slots, and a slot may be empty or hold something other
                // than a note stem; the casts skip those. Heads on percussion and tablature staves
                // are left out of the pitch comparison, while tablature stems are merely counted.
                for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
                    for (int slot = 0; slot < 4; ++slot) {
                        if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(slot)))
                            for (CNoteChunk* head : stem->GetNotes())
                                if (!staff->IsPercussionStaff() && !staff->IsTablatureStaff())
                                    pitched.emplace_back(head, head->GetMidiPitch(true));
                        if (dynamic_cast<CTabulatureStemChunk*>(event->GetVoiceElement(slot)))
                            ++tabEvents;
                    }
            }
        }
        CScoreWriteStream before;
        ASSERT_TRUE(score.Write(before));

        CUndoList undo;
        std::uint32_t counter = 900000;
        CUndoTransaction transaction(nullptr, &undo, &counter);
        CTransposeChoice choice;
        choice.newKey = 2;
        CTransposeJob job(measures, choice);
        transaction.Begin(44184);
        job.SetMode(&transaction, 2, CTransposeContext::kUp, false);
        ASSERT_TRUE(job.Run(nullptr)) << name;
        transaction.End();
        EXPECT_FALSE(job.HasFailed()) << name;
        // No pitch pass runs between the job and this loop, so the job itself must leave the
        // sounding pitches up to date. Going up from C to D adds 2 to each.
        for (auto& [head, pitch] : pitched)
            EXPECT_EQ(head->GetMidiPitch(true), pitch + 2) << name << " head " << head->GetId();
        CScoreWriteStream transposed;
        ASSERT_TRUE(score.Write(transposed));

        ASSERT_TRUE(undo.Undo()) << name;
        // The first snapshot was written after a pitch pass, so the pass is repeated here before
        // the bytes are compared. The redo below does the same.
        for (CMeasure* measure : measures)
            measure->RecomputePitches();
        CScoreWriteStream after;
        ASSERT_TRUE(score.Write(after));
        EXPECT_EQ(vl::test::bytesOf(after), vl::test::bytesOf(before)) << name;
        ASSERT_TRUE(undo.Redo()) << name;
        for (CMeasure* measure : measures)
            measure->RecomputePitches();
        CScoreWriteStream again;
        ASSERT_TRUE(score.Write(again));
        EXPECT_EQ(vl::test::bytesOf(again), vl::test::bytesOf(transposed)) << name << ": redo";
        // The two counts make sure that these files really contain what they are here for; with no
        // heads collected, the pitch loop would pass without testing anything.
        if (std::string(name) == "tablature.zar") {
            EXPECT_GT(tabEvents, 0);
        }
        if (std::string(name) == "spanners.zar") {
            EXPECT_GT(pitched.size(), 0u);
        }
    }
}

// With the pitch kept, the notes stay on their steps and just the signs change: the plain F gains
// a natural and the F sharp loses its sharp, since G major now supplies it. They stand in
// different measures so that neither affects the other.
TEST(TransposeJob, KeepingThePitchIntoGMajorRespellsAgainstTheNewKey)
{
    ScoreFixture f;
    CNoteChunk* fNatural = f.note(0, 1000, kF4);
    CNoteChunk* fSharp = f.note(1, 5000, kF4, vl::kSharp);
    CNoteChunk* c = f.note(1, 1000, kC5);
    const std::vector<BYTE> before = f.saved();
    const int pitches[] = {fNatural->GetMidiPitch(false), fSharp->GetMidiPitch(false), c->GetMidiPitch(false)};

    CTransposeChoice choice;
    choice.newKey = 1;
    const CTransposeJob job = f.run(choice, 1, CTransposeContext::kKeepPitch);
    EXPECT_FALSE(job.HasFailed());
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(f.key(m), 1) << "measure " << m;
    EXPECT_EQ(fNatural->GetAccidental(), vl::kNatural);
    EXPECT_EQ(fSharp->GetAccidental(), vl::kNoAccidental);
    EXPECT_EQ(c->GetAccidental(), vl::kNoAccidental);
    EXPECT_EQ(fNatural->GetMidiPitch(false), pitches[0]);
    EXPECT_EQ(fSharp->GetMidiPitch(false), pitches[1]);
    EXPECT_EQ(c->GetMidiPitch(false), pitches[2]);

    // The notes were placed without a transaction, so the job's step is the single one in the
    // list.
    EXPECT_EQ(f.undo.GetUndoCount(), 1);
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.saved(), before);
}

TEST(TransposeJob, ATransposedScoreSavedAndLoadedKeepsItsSpellingAndPitches)
{
    ScoreFixture f(-1);
    // The parentheses flag is combined with the natural, so the spelling must cope with a sign
    // that carries extra bits. B natural is 71 and 71 - 3 = 68, a G sharp, which D major does not
    // have in its signature.
    CNoteChunk* bNatural = f.note(0, 1000, kB4, vl::kNatural | vl::kParenthesized);
    CNoteChunk* b = f.note(0, 5000, kB4);
    f.note(1, 1000, kE4);
    CTransposeChoice choice;
    choice.oldKey = -1;
    choice.newKey = 2;
    choice.strategy = CTransposeContext::kLinkAccidentalsToKey;
    f.run(choice, 3, CTransposeContext::kClosest); // F major to D major: down a minor third
    EXPECT_EQ(bNatural->GetMidiPitch(false), 68);
    EXPECT_EQ(b->GetMidiPitch(false), 68) << "the natural still holds for the second B";
    EXPECT_EQ(b->GetAccidental(), vl::kNoAccidental);
    const std::vector<BYTE> saved = f.saved();

    CScoreReadStream in(saved, nullptr);
    CScore loaded;
    CString message;
    ASSERT_TRUE(loaded.LoadFromStream(nullptr, in, message)) << message.c_str();
    // Loading numbers the objects afresh, so the heads are compared rather than the bytes.
    const auto heads = [](const CMeasure& measure) {
        std::vector<std::pair<std::uint32_t, int>> result;
        for (const CVerticalEventChunk* event : measure.GetVerticalEvents())
            if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceElement(0)))
                for (const CNoteChunk* head : stem->GetNotes())
                    result.emplace_back(head->GetPosition(), head->GetAccidental());
        return result;
    };
    const CSystemManager& grid = loaded.GetPart(0)->GetSystemManager();
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(heads(*grid.GetSystem(m)->GetMeasureAt(0)), heads(*f.measures[static_cast<std::size_t>(m)]));
    const CMeasure* first = grid.GetSystem(0)->GetMeasureAt(0);
    ASSERT_NE(first->GetKeySignature(), nullptr);
    EXPECT_EQ(first->GetKeySignature()->GetSignedCount(), 2);
}

// Compares each note with its own pitch before the job. The expected key is listed apart from x
// because they can disagree: 4 + 5 = 9 ends as -3.
TEST(TransposeJob, MovingIntoAKeyShiftsEverySoundingPitchByTheInterval)
{
    struct Case
    {
        const char* what;
        int oldKey, x, direction, semitones, newKey;
    };
    const Case cases[] = {
        {"C up to G", 0, 1, CTransposeContext::kUp, 7, 1},
        {"C closest to G", 0, 1, CTransposeContext::kClosest, -5, 1},
        {"C down to B flat", 0, -2, CTransposeContext::kDown, -2, -2},
        {"E flat closest to E", -3, 7, CTransposeContext::kClosest, 1, 4},
        {"E up to nine sharps, written as E flat", 4, 5, CTransposeContext::kUp, 11, -3},
        {"F sharp to G flat", 6, -12, CTransposeContext::kClosest, 0, -6},
    };
    for (const Case& c : cases) {
        ScoreFixture f(c.oldKey);
        // Some notes have no sign of their own but are altered by an earlier one in the measure:
        // the F after the natural and the B after the flat. They must move by the same interval
        // although their pitch is not visible in the note itself.
        std::vector<CNoteChunk*> notes{f.note(0, 1000, kE4), f.note(0, 3000, kF4, vl::kNatural),
                                       f.note(0, 5000, kF4), f.note(1, 1000, kG4, vl::kSharp),
                                       f.note(2, 1000, kB4, vl::kFlat), f.note(2, 3000, kB4)};
        for (CMeasure* m : f.measures)
            m->RecomputePitches();
        std::vector<int> before;
        for (CNoteChunk* n : notes)
            before.push_back(n->GetMidiPitch(false));
        CTransposeChoice choice;
        choice.oldKey = c.oldKey;
        choice.newKey = c.oldKey + c.x;
        f.run(choice, c.x, c.direction);
        EXPECT_EQ(f.key(0), c.newKey) << c.what;
        EXPECT_EQ(f.key(2), c.newKey) << c.what;
        for (std::size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ(notes[i]->GetMidiPitch(false), before[i] + c.semitones) << c.what << ", note " << i;
    }
}

// What a measure's pitch pass and its columns' arrangement leave: the saved bytes (pitch words, steps and
// accidental states) and, per head, its side of the stem, accidental column and its stem's shift.
std::vector<std::int64_t> transposeDerivedState(ScoreFixture& f)
{
    CScoreWriteStream out;
    EXPECT_TRUE(f.score.Write(out));
    const std::vector<BYTE> bytes = vl::test::bytesOf(out);
    std::vector<std::int64_t> state(bytes.begin(), bytes.end());
    for (CMeasure* measure : f.measures)
        for (const CVerticalEventChunk* event : measure->GetVerticalEvents())
            for (int slot = 0; slot < 4; ++slot)
                if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceElement(slot)))
                    for (const CNoteChunk* head : stem->GetNotes())
                        state.insert(state.end(), {head->GetHeadSide(), head->GetAccidentalOffset(),
                                                   stem->GetHorizontalShift()});
    return state;
}

// Records the derived state right after the job, then recomputes it from scratch and expects no
// difference. A job that leaves a stale accidental state, head side or stem shift fails here.
TEST(TransposeJob, EveryModeLeavesTheMeasuresAsAFreshPassOverTheNewSignaturesWould)
{
    struct Case
    {
        const char* what;
        int mode, x, y;
    };
    const Case cases[] = {
        {"key, C up to G", CTransposeContext::kKeyMode, 1, CTransposeContext::kUp},
        {"key, C down to B flat", CTransposeContext::kKeyMode, -2, CTransposeContext::kDown},
        {"key, C to G keeping the pitch", CTransposeContext::kKeyMode, 1, CTransposeContext::kKeepPitch},
        {"clef, treble to bass", CTransposeContext::kClefMode, CClefChunk::kBass, 0},
        {"pitch, a semitone up", CTransposeContext::kPitchMode, 1, 0},
    };
    for (const Case& c : cases) {
        ScoreFixture f;
        // A cluster whose accidentals stack, and notes whose spelling depends on the key in force.
        CStemChunk* cluster = f.note(0, 1000, kE4)->GetStem();
        cluster->AddNote(new CNoteChunk(f.nextId++, kF4, vl::kSharp));
        cluster->AddNote(new CNoteChunk(f.nextId++, kG4, vl::kFlat));
        f.note(0, 3000, kF4);
        f.note(1, 1000, kF4, vl::kNatural);
        f.note(1, 3000, kB4);
        f.note(2, 1000, kC5, vl::kSharp);
        for (CMeasure* m : f.measures)
            m->RecomputePitches();
        CTransposeChoice choice;
        choice.mode = c.mode;
        choice.newKey = c.mode == CTransposeContext::kKeyMode ? c.x : 0;
        CTransposeJob job(f.measures, choice);
        f.transaction.Begin(ScoreFixture::kTransposeText);
        job.SetMode(&f.transaction, c.x, c.y, false);
        ASSERT_TRUE(job.Run(nullptr)) << c.what;
        f.transaction.End();
        // This must be taken before the loop below, which would otherwise repair the very
        // differences being looked for.
        const std::vector<std::int64_t> transposed = transposeDerivedState(f);
        for (CMeasure* m : f.measures) {
            m->RecomputePitches();
            m->RefreshStemGeometry();
        }
        EXPECT_EQ(transposed, transposeDerivedState(f)) << c.what;
    }
}

// C5 is 72 and becomes 73 on the same step. The second note in the measure goes without a sign
// because the first one's sharp still applies, yet its pitch must be 73 too.
TEST(TransposeJob, PitchModeSpellsRepeatedSharpsOncePerMeasureAndKeepsTheKey)
{
    ScoreFixture f;
    CNoteChunk* first = f.note(0, 1000, kC5);
    CNoteChunk* second = f.note(0, 3000, kC5);
    CNoteChunk* next = f.note(1, 1000, kC5);
    CTransposeChoice choice;
    choice.mode = CTransposeContext::kPitchMode;
    f.run(choice, 1, 0);
    EXPECT_EQ(first->GetAccidental(), vl::kSharp);
    EXPECT_EQ(second->GetAccidental(), vl::kNoAccidental);
    EXPECT_EQ(next->GetAccidental(), vl::kSharp) << "accidentals do not carry over the barline";
    for (CNoteChunk* n : {first, second, next}) {
        EXPECT_EQ(n->GetPosition(), kC5);
        EXPECT_EQ(n->GetMidiPitch(false), 73);
    }
    EXPECT_EQ(f.key(0), 0);
}

// A tie survives if both of its notes land on the same step. C and C move together, while F goes
// to F sharp and F sharp goes to G, so the second tie is removed.
TEST(TransposeJob, TiesStayBetweenEqualNotesAndGoWhereTheNotesPartAndUndoBringsThemBack)
{
    ScoreFixture f;
    // C tied to C, and C tied to C sharp: the second pair ends on different steps only when the sharp
    // note is spelled on its own step, which link-to-key spelling in a flat key does (D flat).
    CNoteChunk* a = f.note(0, 1000, kC5);
    CNoteChunk* b = f.note(0, 5000, kC5);
    CNoteChunk* c = f.note(1, 1000, kF4);
    CNoteChunk* d = f.note(1, 5000, kF4, vl::kSharp);
    f.transaction.Begin(44158);
    CTieChunkData* kept = a->CreateTie(&f.transaction, b, false, 0);
    CTieChunkData* broken = c->CreateTie(&f.transaction, d, false, 0);
    f.transaction.End();
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(broken, nullptr);
    // The ids are noted now because a tie removed by the job should not be reached through its old
    // pointer; the checks look it up in the staff by id instead.
    const std::uint32_t keptId = kept->GetId();
    const std::uint32_t brokenId = broken->GetId();
    const std::vector<BYTE> before = f.saved();

    CTransposeChoice choice;
    choice.mode = CTransposeContext::kPitchMode;
    choice.strategy = CTransposeContext::kLinkAccidentalsToKey;
    f.run(choice, 1, 0);
    CStaff* staff = f.measures[0]->GetStaff();
    EXPECT_NE(staff->FindSpannerById(keptId), nullptr);
    EXPECT_EQ(staff->FindSpannerById(brokenId), nullptr) << "F sharp + 1 = G on another step than F + 1";
    EXPECT_EQ(a->GetTie(1), staff->FindSpannerById(keptId));

    // The ties were made in a transaction of their own, so this undo takes back the transposition
    // and leaves them in place, as they were when the bytes were saved.
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_NE(staff->FindSpannerById(brokenId), nullptr);
    EXPECT_EQ(f.saved(), before);
}

// Asks for the bass clef and one octave up: 12 steps for the clef plus 7 for the octave give the
// 19 checked below, while the sound rises by 12 semitones. The sharp stays as written, and
// measures 1 and 2 must report the bass clef as well.
TEST(TransposeJob, ClefModeMovesTheNotesAndSetsTheClefOfEveryMeasure)
{
    ScoreFixture f;
    CNoteChunk* c = f.note(0, 1000, kC4, vl::kSharp);
    CNoteChunk* g = f.note(2, 1000, kG4);
    // Called for its pitch pass; without it the two pitches read next would not be computed yet.
    f.saved();
    const int pitches[] = {c->GetMidiPitch(false), g->GetMidiPitch(false)};
    const std::vector<BYTE> before = f.saved();
    CTransposeChoice choice;
    choice.mode = CTransposeContext::kClefMode;
    f.run(choice, CClefChunk::kBass, 1);
    for (CMeasure* m : f.measures) {
        ASSERT_NE(m->GetStartClef(), nullptr);
        EXPECT_EQ(m->GetStartClef()->GetKind(), CClefChunk::kBass);
    }
    EXPECT_EQ(c->GetStep(), (kC4 & 0xFFFF) + 19);
    EXPECT_EQ(c->GetAccidental(), vl::kSharp);
    EXPECT_EQ(c->GetMidiPitch(false), pitches[0] + 12);
    EXPECT_EQ(g->GetMidiPitch(false), pitches[1] + 12);
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.saved(), before);
}

// In key mode the root, the bass and the height of the symbol change; in pitch mode just the
// height does.
TEST(TransposeJob, ChordSymbolsFollowTheKeyInKeyModeAndOnlyMoveOtherwise)
{
    ScoreFixture f(4);
    f.transaction.Begin(44158);
    CGuitarChordChunk* chord = CGuitarChordChunk::CreateInMeasure(&f.transaction, f.measures[1], 1000);
    f.transaction.End();
    ASSERT_NE(chord, nullptr);
    CGuitarChunkData data = chord->GetChord();
    data.root = 6;       // A
    data.bass = 1 | 64;  // C sharp
    chord->SetChord(data);
    const std::uint32_t word = chord->GetPositionWord();

    CTransposeChoice choice;
    choice.oldKey = 4;
    choice.newKey = 8;
    choice.transposeSymbols = true;
    f.run(choice, 4,
          CTransposeContext::kUp); // E major up a major third: eight sharps are written as four flats
    EXPECT_EQ(f.key(1), -4);
    // E to A flat is 4 semitones and 3 steps. A plus 4 gives D flat, spelled with a flat because
    // the key now has flats, and C sharp plus 4 gives F.
    EXPECT_EQ(chord->GetChord().root, 2 | 128) << "D flat";
    EXPECT_EQ(chord->GetChord().bass, 4) << "F";
    EXPECT_EQ(chord->GetPositionWord(), word + (3u << 8)) << "a third higher";

    choice.mode = CTransposeContext::kPitchMode;
    f.run(choice, 2, 0);
    EXPECT_EQ(chord->GetChord().root, 2 | 128) << "pitch mode leaves the names";
    // The height is counted in units of 1 << 8. The two semitones add one step to the three from
    // the first run, so the total is measured from the original word.
    EXPECT_EQ(chord->GetPositionWord(), word + (4u << 8));
}

// Runs the job on a second thread to show that the question about the missing chord comes from the
// job's own thread. Going up from C to G turns C13 into G13, which the library lacks; the answer
// is its plain G, so the extension ends up empty.
TEST(TransposeJob, AChordMissingFromTheLibraryIsAskedForFromTheJobAndLandsInTheSameUndoStep)
{
    // A private library with a G major chord only.
    vl::test::PrivateChordLibrary chords;
    ASSERT_TRUE(chords.IsWritten());

    ScoreFixture f;
    f.transaction.Begin(44158);
    CGuitarChordChunk* chord = CGuitarChordChunk::CreateInMeasure(&f.transaction, f.measures[0], 1000);
    f.transaction.End();
    ASSERT_NE(chord, nullptr);
    CGuitarChunkData c = chord->GetChord();
    c.root = 1; // C13: no such chord in the library
    std::strcpy(c.extension.data(), "13");
    chord->SetChord(c);
    const std::vector<BYTE> before = f.saved();

    // The editor is stood in for: it is asked from the job's thread and answers the library's G.
    chords.StandInForTheEditor();
    CTransposeChoice choice;
    choice.newKey = 1;
    choice.transposeSymbols = true;
    CTransposeJob job(f.measures, choice);
    f.transaction.Begin(44184);
    job.SetMode(&f.transaction, 1, CTransposeContext::kUp, true);
    std::thread worker([&job] { job.Run(nullptr); });
    // The id has to be read before the join, since a joined thread no longer has one.
    const std::thread::id workerId = worker.get_id();
    worker.join();
    f.transaction.End();

    EXPECT_EQ(chords.askedFrom, workerId);
    EXPECT_EQ(chords.askedRoot, 5) << "the transposed chord, G13, is the one asked about";
    EXPECT_EQ(chord->GetChord().root, 5);
    EXPECT_STREQ(chord->GetChord().extension.data(), "") << "the chosen library chord";
    // One step is the creation of the symbol and the other is the transposition together with the
    // chosen chord. A single undo must therefore bring back C13 and not stop at G13.
    EXPECT_EQ(f.undo.GetUndoCount(), 2);
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(f.saved(), before);
}

// The old clef is given in the choice as percussion, and the notes are then spelled as in treble:
// C5 plus 2 semitones is D5, one step higher and without a sign.
TEST(TransposeJob, APercussionStaffMovesLikeATrebleStaff)
{
    ScoreFixture f;
    f.transaction.Begin(44158);
    f.measures[0]->GetOwnStartClef()->ChangeKind(&f.transaction, CClefChunk::kPercussion);
    f.transaction.End();
    CNoteChunk* snare = f.note(0, 1000, kC5);
    CTransposeChoice choice;
    choice.mode = CTransposeContext::kPitchMode;
    choice.oldClef = CClefChunk::kPercussion;
    f.run(choice, 2, 0);
    EXPECT_EQ(snare->GetPosition(), kC5 + 1);
    EXPECT_EQ(snare->GetAccidental(), vl::kNoAccidental);
}

// Rests have no pitch, so the interval's step count moves them: 5 semitones are 3 steps. The first
// run leaves the option at its default and the rest must stay where it was.
TEST(TransposeJob, RestsMoveOnlyWhenAskedAndAnUnarmedJobDoesNothing)
{
    ScoreFixture f;
    auto* event = new CVerticalEventChunk(f.nextId++);
    event->SetPosition(1000);
    f.measures[0]->InsertChunk(event);
    auto* rest = new CRestChunk(f.nextId++, 4, 0);
    rest->SetVerticalEvent(event);
    const std::uint32_t middle = rest->GetBasePitch();

    CTransposeChoice choice;
    choice.mode = CTransposeContext::kPitchMode;
    f.run(choice, 5, 0);
    EXPECT_EQ(rest->GetBasePitch(), middle);
    choice.moveRests = true;
    f.run(choice, 5, 0);
    EXPECT_EQ(rest->GetBasePitch(), middle + 3);

    // SetMode has not been called on this job, so it has neither a transaction nor an interval,
    // and Run answers false.
    CTransposeJob idle(f.measures, choice);
    EXPECT_FALSE(idle.Run(nullptr));
}

// The failed flag is a report and does not stop the job: 12 semitones are 7 steps, so 0x8030 still
// becomes 0x8037.
TEST(TransposeJob, ANoteFarAboveTheStaffSetsFailedAndStillMoves)
{
    ScoreFixture f;
    CNoteChunk* high = f.note(0, 1000, kOwn | 0x8030);
    CTransposeChoice choice;
    choice.mode = CTransposeContext::kPitchMode;
    const CTransposeJob job = f.run(choice, 12, 0);
    EXPECT_TRUE(job.HasFailed());
    EXPECT_EQ(high->GetPosition(), kOwn | 0x8037);
}

} // namespace
