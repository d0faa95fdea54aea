/*
 * Checks how the MIDI notes of a measure become notes, rests and ties in the matching score
 * measure. The transcription cases put CMidiNotes into the track of a Transcription, run the
 * writer, then compare the describe() text of the score measure or look heads up by the ids the
 * MIDI note keeps. The usual order is voices for the whole track, then the measures, then the ties
 * across barlines, because such a tie needs the heads on both sides. Times go in as ticks and come
 * out in 512ths: a quarter is 120 ticks but 128 units, so 300 ticks read as 320.
 */
#include "midi/MeasureTranscription.h"

#include "elements/KeySignatureChunk.h"
#include "elements/NoteChunk.h"
#include "elements/RestChunk.h"
#include "elements/StemChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/VerticalEventChunk.h"
#include "midi/DurationEvent.h"
#include "midi/MetaEvent.h"
#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTwinBuilder.h"
#include "midi/VoiceAllocator.h"
#include "score/ScoreFile.h"
#include "score/TypeTag.h"
#include "tests/elements/ScoreGrid.h"
#include "tests/midi/MeasureDescription.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vl::test::describe;
using vl::test::ScoreGrid;

// Restores the process-wide voice limit after a case.
struct MaxVoices
{
    explicit MaxVoices(int index) { SetMaxVoiceIndex(index); }
    // Restoring in the destructor keeps a lowered limit from reaching the next case, however the
    // scope is left.
    ~MaxVoices() { SetMaxVoiceIndex(3); }
};

// One staff over a few systems with its MIDI twin (120 ticks a quarter); notes go into the staff's
// track and are written back into the score measures.
struct Transcription : ScoreGrid
{
    explicit Transcription(int systems = 2, int numerator = 4, int denominator = 4) : ScoreGrid(1, systems)
    {
        // The grid is used as it comes for 4/4; another meter is set in the first system, before
        // the MIDI side is linked.
        if (numerator != 4 || denominator != 4) {
            CUndoTransaction& t = transaction();
            t.Begin(0);
            CTimeSignatureChunk::CreateInSystem(&t, system(0), nextId++)
                ->Change(&t, numerator, denominator, 0);
            t.End();
        }
        // Measures start hidden, so a later IsShown() check proves that the transcription itself
        // showed the measure.
        for (int y = 0; y < systems; ++y)
            at(0, y)->SetShown(false);
        // The song gets its document before the score is linked to it, and the track is fetched
        // only after the link.
        song()->SetDocument(&document);
        document.GetScore()->LinkMidi(song());
        track = song()->GetPart(0)->GetTrack(1);
    }

    CMidi* song() { return document.GetMidi(); }
    CMidiMeasure* midi(int system) { return track->GetMeasureByIndex(system); }
    CMidiNote* note(int system, int time, int duration, int key)
    {
        auto* n = new CMidiNote(song()->AllocateObjectId(), key, 100, time, duration);
        midi(system)->AddEvent(n);
        return n;
    }
    // Each call is a transaction of its own, so one Undo() takes back one written measure. Voices
    // must be set beforehand, by AssignVoicesInTrack or by hand. Without a pair list, ties over
    // the barline are left to the caller.
    void transcribe(int system, int transposition = 0, MidiTiePairList* pairs = nullptr, bool refresh = false)
    {
        const BYTE flags[4] = {0, BYTE(refresh), BYTE(refresh), BYTE(refresh)};
        CUndoTransaction& t = transaction();
        t.Begin(1);
        TranscribeMeasure(midi(system), at(0, system), &t, flags, transposition, pairs);
        t.End();
    }
    // Voices, then every measure, then the ties over the barlines.
    void transcribeAll(int transposition = 0)
    {
        // Voices come first because the writer places each note by the voice it already has.
        AssignVoicesInTrack(track);
        MidiTiePairList pairs;
        for (int y = 0; y < grid().GetSystemCount(); ++y)
            transcribe(y, transposition, &pairs);
        CUndoTransaction& t = transaction();
        t.Begin(1);
        // The ties wait until the loop is done: the later head of a pair stands in a measure that
        // is written after the earlier one.
        TieConvertedNotes(&t, pairs, part);
        t.End();
    }

    vl::test::TempDir folder;
    CMidiTrack* track = nullptr;
};

} // namespace

// In the expected text code 2 is a whole note of 512 units, and each higher code halves it: 3 is
// 256, 4 is 128, 5 is 64, 9 is 4. Five eighths are 300 ticks or 320 units, so they become 256 tied
// to 64, and the dotted quarter rest of 192 fills the bar to 512. The 3-tick note is shorter than
// a 128th and still gets one, 4 units; a half rest with six dots, 508 units, takes the remainder.
TEST(TranscribeMeasure, NotesRestsAndTiesOfOneMeasure)
{
    struct Note
    {
        int time, duration, key;
    };
    struct Case
    {
        const char* what;
        int numerator, denominator;
        std::vector<Note> notes;
        const char* expected;
    } const cases[] = {
        // Five eighths from beat 1: split at the grid line after the half, the gap filled up.
        {"five eighths", 4, 4, {{0, 300, 60}}, "0:0:N3[60~] 256:0:N5[60] 320:0:R4."},
        {"dotted half, then a rest", 4, 4, {{0, 360, 62}}, "0:0:N3.[62] 384:0:R4"},
        {"rests before and between",
         4,
         4,
         {{120, 60, 64}, {300, 180, 65}},
         "0:0:R4 128:0:N5[64] 192:0:R4 320:0:N4.[65]"},
        {"chord", 4, 4, {{0, 480, 60}, {0, 480, 64}, {0, 480, 67}}, "0:0:N2[60,64,67]"},
        {"chord of five eighths",
         4,
         4,
         {{0, 300, 60}, {0, 300, 64}},
         "0:0:N3[60~,64~] 256:0:N5[60,64] 320:0:R4."},
        // A whole bar that is no single value: tied values, longest first.
        {"5/4 whole bar", 5, 4, {{0, 600, 60}}, "0:0:N2[60~] 512:0:N4[60]"},
        {"5/8 whole bar", 5, 8, {{0, 300, 60}}, "0:0:N3[60~] 256:0:N5[60]"},
        {"9/8 whole bar", 9, 8, {{0, 540, 60}}, "0:0:N2[60~] 512:0:N5[60]"},
        // 6/8: eighth beats, 60 ticks each.
        {"6/8 units",
         6,
         8,
         {{0, 180, 60}, {180, 60, 62}, {240, 60, 64}},
         "0:0:N4.[60] 192:0:N5[62] 256:0:N5[64] 320:0:R5"},
        {"3-tick note", 4, 4, {{0, 3, 60}}, "0:0:N9[60] 4:0:R3......"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transcription f(1, c.numerator, c.denominator);
        for (const Note& n : c.notes)
            f.note(0, n.time, n.duration, n.key);
        // A fresh score for each row keeps the notes of one case out of the next.
        f.transcribeAll();
        EXPECT_EQ(describe(f.at(0, 0)), c.expected);
        EXPECT_TRUE(f.at(0, 0)->IsShown());
    }
}

// Notes that start together share a chord only when they also end together. With 240 and 120 ticks
// the shorter note needs a second voice, whose dotted half rest fills 128 to 512; at limit 0 there
// is no such voice and the note is lost. Two equal notes on one key take separate voices if the
// limit allows, otherwise both heads stand in one chord.
TEST(TranscribeMeasure, VoicesOfChordsAndUnisonDoublings)
{
    struct Case
    {
        const char* what;
        int maxVoice;
        int firstDuration, secondDuration, secondKey;
        const char* expected;
    } const cases[] = {
        {"different ends against two voices", 3, 240, 120, 64, "0:0:N3[60] 0:1:N4[64] 128:1:R3. 256:0:R3"},
        {"second voice not allowed: dropped", 0, 240, 120, 64, "0:0:N3[60] 256:0:R3"},
        {"unison doubling, one voice", 0, 480, 480, 60, "0:0:N2[60,60]"},
        {"unison doubling, two voices", 1, 480, 480, 60, "0:0:N2[60] 0:1:N2[60]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit is set before transcribeAll(), since that call assigns the voices.
        MaxVoices limit(c.maxVoice);
        Transcription f(1);
        f.note(0, 0, c.firstDuration, 60);
        f.note(0, 0, c.secondDuration, c.secondKey);
        f.transcribeAll();
        EXPECT_EQ(describe(f.at(0, 0)), c.expected);
    }
}

TEST(TranscribeMeasure, AnEmptyMeasureGetsAWholeRestAndIsHidden)
{
    Transcription f(1);
    // The fixture hides its measures, so this one is shown first; otherwise the final check would
    // hold without any work done.
    f.at(0, 0)->SetShown(true);
    f.transcribeAll();
    // The rest stands in the middle of the measure; it is the measure's only column, timed at 0.
    EXPECT_EQ(describe(f.at(0, 0)), "0:0:R2");
    ASSERT_EQ(f.at(0, 0)->GetVerticalEvents().size(), 1u);
    EXPECT_EQ(f.at(0, 0)->GetVerticalEvents()[0]->GetPosition(), 16384u);
    EXPECT_FALSE(f.at(0, 0)->IsShown());
}

TEST(TranscribeMeasure, ANoteTiedOverTheBarlineComesOutAsTwoTiedNotesInOneVoice)
{
    Transcription f(2);
    // A two-bar note is a chain of two tied notes, one per system; the first has no note-off of its own.
    CMidiNote* first = f.note(0, 240, 240, 67);
    CMidiNote* second = f.note(1, 0, 240, 67);
    ASSERT_TRUE(first->SetTiedTo(second));
    ASSERT_EQ(first->GetEndEvent(), nullptr);
    // The barline tie joins the last head of the earlier note to the first head of the later one,
    // as a note can be written as several heads. Both notes must share a voice, which is compared
    // as well.
    f.transcribeAll();
    EXPECT_EQ(describe(f.at(0, 0)), "0:0:R3 256:0:N3[67~]");
    EXPECT_EQ(second->GetVoice(), first->GetVoice());
    const CNoteBaseChunk* later = FindNoteHead(f.at(0, 1), second->GetFirstHeadId());
    ASSERT_NE(later, nullptr);
    const auto* earlier = dynamic_cast<const CNoteChunk*>(FindNoteHead(f.at(0, 0), first->GetLastHeadId()));
    ASSERT_NE(earlier, nullptr);
    EXPECT_EQ(earlier->GetOutgoingTieEnd(), later);
}

TEST(TranscribeMeasure, TheKeySignatureMovesWithTheNotesOfATransposingStaff)
{
    EXPECT_EQ(TransposedKeySignature(0, -2), 2);  // B-flat instrument in C: D major
    EXPECT_EQ(TransposedKeySignature(-1, -2), 1); // in F: G major
    EXPECT_EQ(TransposedKeySignature(0, -9), 3);  // E-flat instrument: A major
    EXPECT_EQ(TransposedKeySignature(0, -3), -3); // A instrument: E-flat major
    EXPECT_EQ(TransposedKeySignature(0, -7), 1);  // F instrument: G major
    EXPECT_EQ(TransposedKeySignature(5, 0), 5);
    EXPECT_EQ(TransposedKeySignature(99, 0), 7); // a damaged count is clamped
    // The step 997 leaves remainder 1 when divided by 12, so the loop passes through all twelve
    // pitch classes while covering large values of both signs.
    for (int t = -40000; t <= 40000; t += 997) {
        const int key = TransposedKeySignature(3, t);
        // Seven sharps or flats is the limit, and within it the result must match 3 - 7t modulo
        // 12, as a semitone up takes five sharps or adds seven flats' worth of fifths. By the same
        // rule, key 0 with -2 gives 14, which is 2, and key 0 with -3 gives 21, or 9, written as
        // -3.
        EXPECT_TRUE(key >= -7 && key <= 7) << t;
        EXPECT_EQ(((key - 3 + 7 * t) % 12 + 12) % 12, 0) << t;
    }

    // Concert C, B-flat instrument: two sharps over the notes written a tone higher, D and F sharp.
    Transcription f(1);
    f.midi(0)->SetKeySignature(0, 0);
    f.note(0, 0, 240, 60);
    f.note(0, 240, 240, 64);
    // The written pitch is the sounding pitch minus the transposition: 60 becomes 62 and 64
    // becomes 66.
    f.transcribeAll(-2);
    const CKeySignatureChunk* key = f.at(0, 0)->GetKeySignature();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetSignedCount(), 2);
    EXPECT_EQ(describe(f.at(0, 0)), "0:0:N3[62] 256:0:N3[66]");
    // Column 1 is the second half note, at 256; column 0 holds the D.
    const auto* fSharp =
        dynamic_cast<const CStemChunk*>(f.at(0, 0)->GetVerticalEvents()[1]->GetVoiceElement(0));
    ASSERT_NE(fSharp, nullptr);
    // In D major the written F sharp needs no accidental of its own.
    EXPECT_EQ(dynamic_cast<const CNoteChunk*>(fSharp->GetFirstNote())->GetAccidental() & 0x7f, 0);
}

TEST(TranscribeMeasure, AKeySetInAnEarlierSystemIsNotRepeated)
{
    Transcription f(2);
    f.midi(0)->SetKeySignature(-3, 0);
    f.note(0, 0, 480, 63);
    f.note(1, 0, 480, 63);
    f.transcribeAll();
    // HasOwnKeySignature() asks about the measure alone, while GetKeySignature() also finds a key
    // still in force from an earlier system. The second measure must therefore answer no to the
    // first and -3 to the second.
    EXPECT_TRUE(f.at(0, 0)->HasOwnKeySignature());
    EXPECT_FALSE(f.at(0, 1)->HasOwnKeySignature());
    ASSERT_NE(f.at(0, 1)->GetKeySignature(), nullptr);
    EXPECT_EQ(f.at(0, 1)->GetKeySignature()->GetSignedCount(), -3);
}

TEST(TranscribeMeasure, UndoRestoresTheMeasureAndTheKeptHeadsNeverDangle)
{
    Transcription f(1);
    // 300 ticks are written as a half tied to an eighth, so the first and last head ids differ and
    // both can be followed through undo and redo.
    CMidiNote* note = f.note(0, 0, 300, 60);
    AssignVoicesInTrack(f.track);
    const std::vector<BYTE> before = f.save();
    f.transcribe(0);
    const std::vector<BYTE> after = f.save();
    ASSERT_NE(before, after);
    // The MIDI note keeps ids and not pointers. After an undo the ids find nothing, and after a
    // redo the same ids find the restored heads.
    const std::uint32_t firstId = note->GetFirstHeadId();
    const std::uint32_t lastId = note->GetLastHeadId();
    ASSERT_NE(firstId, 0u);
    ASSERT_NE(firstId, lastId);
    ASSERT_NE(FindNoteHead(f.at(0, 0), firstId), nullptr);

    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), before);
    EXPECT_EQ(FindNoteHead(f.at(0, 0), firstId), nullptr);
    EXPECT_EQ(FindNoteHead(f.at(0, 0), lastId), nullptr);

    ASSERT_TRUE(f.undo().Redo());
    EXPECT_EQ(f.save(), after);
    const auto* head = dynamic_cast<const CNoteChunk*>(FindNoteHead(f.at(0, 0), firstId));
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->GetOutgoingTieEnd(), FindNoteHead(f.at(0, 0), lastId));
}

TEST(TranscribeMeasure, AWrittenScoreSavesAndReadsBack)
{
    Transcription f(2);
    CMidiNote* first = f.note(0, 360, 120, 72);
    CMidiNote* second = f.note(1, 0, 120, 72);
    ASSERT_TRUE(first->SetTiedTo(second));
    f.note(1, 120, 360, 74);
    // In the first bar 360 ticks of silence are 384 units, a dotted half rest, and the last
    // quarter is tied on; the "~" in the text shows whether that tie survives the file.
    f.transcribeAll();
    const std::string m0 = describe(f.at(0, 0));
    const std::string m1 = describe(f.at(0, 1));
    EXPECT_EQ(m0, "0:0:R3. 384:0:N4[72~]");
    EXPECT_EQ(m1, "0:0:N4[72] 128:0:N3.[74]");

    const std::string path = f.folder.file("transcribed.zar");
    CString message;
    ASSERT_TRUE(vl::writeScoreFile(*f.document.GetScore(), path.c_str(), message)) << message.c_str();
    // Declared before the loaded score, so it is destroyed after it.
    CVelmora4Doc other;
    std::unique_ptr<CScore> loaded = vl::readScoreFile(path.c_str(), &other, message);
    ASSERT_TRUE(loaded) << message.c_str();
    CSystemManager& grid = loaded->GetPart(0)->GetSystemManager();
    EXPECT_EQ(describe(grid.GetSystem(0)->GetMeasureAt(0)), m0);
    EXPECT_EQ(describe(grid.GetSystem(1)->GetMeasureAt(0)), m1);
}

// A note of no length still gets a 128th. One that runs too far is cut at the barline, and one
// that starts beyond it is left out, which makes the measure an empty one. A start between grid
// points moves down to a whole 128th: tick 7 is about 7.5 units and is written at 4, leaving 508
// units up to the barline.
TEST(TranscribeMeasure, DamagedTimesAndLengthsWriteWhatFitsAndEnd)
{
    struct Case
    {
        const char* what;
        int time, duration;
        const char* expected;
    } const cases[] = {
        {"zero length", 0, 0, "0:0:N9[60] 4:0:R3......"},
        {"past the measure's end", 240, 100000, "0:0:R3 256:0:N3[60]"},
        {"starts after the end", 100000, 10, "0:0:R2"},
        {"odd times: whole 128ths", 7, 473, "0:0:R9 4:0:N3......[60]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Transcription f(1);
        f.note(0, c.time, c.duration, 60);
        f.transcribeAll();
        EXPECT_EQ(describe(f.at(0, 0)), c.expected);
    }
}

// A writable value is a plain value plus up to six dots, built from parts no smaller than a 128th,
// 4 units. 384 is 256 + 128, a dotted half. 640 is 512 + 128, which skips 256 and so needs two
// notes; 6 would need a part of 2. Where nothing fits, as for 3 or a negative length, the longest
// value is 0.
TEST(NoteSpanWriter, WritableValuesAndTheLongestThatFits)
{
    EXPECT_TRUE(IsWritableNoteValue(4));
    EXPECT_TRUE(IsWritableNoteValue(384));
    EXPECT_TRUE(IsWritableNoteValue(2032));  // a breve with six dots
    EXPECT_FALSE(IsWritableNoteValue(2044)); // eight dots
    EXPECT_FALSE(IsWritableNoteValue(2048));
    EXPECT_FALSE(IsWritableNoteValue(3));
    EXPECT_FALSE(IsWritableNoteValue(640));
    EXPECT_FALSE(IsWritableNoteValue(6));
    EXPECT_EQ(LongestWritableNoteValue(640), 512);
    EXPECT_EQ(LongestWritableNoteValue(576), 512);
    EXPECT_EQ(LongestWritableNoteValue(100000), 2032);
    EXPECT_EQ(LongestWritableNoteValue(3), 0);
    EXPECT_EQ(LongestWritableNoteValue(-5), 0);
}

TEST(TranscribeMeasure, ANoteIsCutWhereAnotherOfItsVoiceStartsOrEnds)
{
    Transcription f(1);
    CMidiNote* held = f.note(0, 0, 480, 60);
    CMidiNote* inner = f.note(0, 240, 240, 64);
    // The voices are set by hand and transcribe() is called directly, because transcribeAll()
    // would assign them anew. In one voice the held note has to break at 256 where the inner note
    // enters, so it gets two heads and the inner note one.
    held->SetVoice(0);
    inner->SetVoice(0);
    f.transcribe(0, 0, nullptr, true);
    EXPECT_EQ(describe(f.at(0, 0)), "0:0:N3[60~] 256:0:N3[60,64]");
    EXPECT_NE(held->GetFirstHeadId(), held->GetLastHeadId());
    EXPECT_EQ(inner->GetFirstHeadId(), inner->GetLastHeadId());
}

TEST(TranscribeMeasure, RebuiltMeasuresTieTheirNotesOnceBothSidesAreWritten)
{
    Transcription f(2);
    CMidiNote* first = f.note(0, 240, 240, 67);
    CMidiNote* second = f.note(1, 0, 240, 67);
    ASSERT_TRUE(first->SetTiedTo(second));
    AssignVoicesInTrack(f.track);
    CUndoTransaction& t = f.transaction();

    // The first measure alone: the later head does not exist yet, so the pair waits.
    f.transcribe(0);
    MidiTiePairList pairs;
    t.Begin(1);
    CollectTiePairs(f.midi(0), &t, pairs);
    t.End();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].earlier, first);
    EXPECT_EQ(pairs[0].later, second);

    // The second measure: its note looks back to a head that exists and records nothing.
    f.transcribe(1);
    MidiTiePairList none;
    t.Begin(1);
    CollectTiePairs(f.midi(1), &t, none);
    t.End();
    EXPECT_TRUE(none.empty());

    t.Begin(1);
    TieConvertedNotes(&t, pairs, f.part);
    t.End();
    // Heads are looked up by id on each call, so no pointer is carried across an undo.
    auto heads = [&] {
        return std::make_pair(dynamic_cast<CNoteChunk*>(FindNoteHead(f.at(0, 0), first->GetLastHeadId())),
                              FindNoteHead(f.at(0, 1), second->GetFirstHeadId()));
    };
    ASSERT_NE(heads().first, nullptr);
    EXPECT_EQ(heads().first->GetOutgoingTieEnd(), heads().second);

    // With both sides written the tie is made at once; tying again adds nothing.
    ASSERT_TRUE(f.undo().Undo());
    ASSERT_EQ(heads().first->GetOutgoingTieEnd(), nullptr);
    MidiTiePairList kept;
    t.Begin(1);
    CollectTiePairs(f.midi(0), &t, kept);
    // The repeated call must find the existing tie, which the spanner count of one confirms.
    CollectTiePairs(f.midi(0), &t, kept);
    t.End();
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(heads().first->GetOutgoingTieEnd(), heads().second);
    EXPECT_EQ(f.part->GetSystemManager().GetStaff(0)->GetSpanners().size(), 1u);
}

TEST(TranscribeMeasure, ANoteRebuiltFromAScoreNoteKeepsItsHeadShape)
{
    Transcription f(2);
    CUndoTransaction& t = f.transaction();
    t.Begin(1);
    // The model stands in the second system, which transcribeAll() reaches only after the first
    // measure has been written from it.
    CNoteChunk* model = f.at(0, 1)->InsertNoteAt(&t, 60, 0.0, 0x200, 0);
    ASSERT_NE(model, nullptr);
    model->ChangeHeadType(&t, 2);
    t.End();
    // The link is the test's own, to a head elsewhere: with twins on a render would make the note that
    // head's twin again, so they stay off until the note is written.
    struct TwinsOff
    {
        // The flag is shared by the whole process, so the destructor turns it back on even when an
        // ASSERT ends the test early.
        TwinsOff() { MidiTwinsEnabled = false; }
        ~TwinsOff() { MidiTwinsEnabled = true; }
    } off;
    CMidiNote* note = f.note(0, 0, 300, 60);
    note->LinkPeer(model);
    f.transcribeAll();
    // 300 ticks again give two tied heads, and the shape has to reach both of them.
    ASSERT_NE(note->GetFirstHeadId(), note->GetLastHeadId());
    for (std::uint32_t id : {note->GetFirstHeadId(), note->GetLastHeadId()}) {
        const auto* head = dynamic_cast<const CNoteChunk*>(FindNoteHead(f.at(0, 0), id));
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->GetHeadType(), 2);
    }
}
