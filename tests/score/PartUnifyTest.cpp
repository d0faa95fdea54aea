// The signature and spacing tidying of a part, as a recognized page needs it: two staves, four systems,
// signatures restated the way a printed page repeats them at each line. Each operation runs in one undo
// step whose undo gives the built score's bytes back.

#include "score/PartUnify.h"
#include "elements/NoteChunk.h"
#include "elements/StemChunk.h"
#include "elements/UndoList.h"
#include "elements/VerticalEventChunk.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "tests/render/EngravedScore.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using vl::test::EngravedScore;

using vl::test::bytesOf;

namespace {

// In the expected strings below sharps print as 128 and flats as 32, so "3 32" is three flats.
constexpr std::uint8_t kSharps = CKeySignatureChunk::kSharps, kFlats = CKeySignatureChunk::kFlats;

// "count kind" of the key signature that begins in each measure of the staff, "-" where none begins.
std::vector<std::string> keysOf(EngravedScore& s, int staff)
{
    std::vector<std::string> keys;
    for (int y = 0; y < s.grid().GetSystemCount(); ++y) {
        const CMeasure* m = s.measure(staff, y);
        // GetKeySignature gives the key in force, which may have begun in an earlier system, so
        // HasOwnKeySignature has to be asked first to list only the keys that start here.
        keys.push_back(m->HasOwnKeySignature() ? std::to_string(m->GetKeySignature()->GetCount()) + " " +
                                                     std::to_string(m->GetKeySignature()->GetKind())
                                               : "-");
    }
    return keys;
}

// The kinds of the clefs in each measure of the staff, "" for none.
std::vector<std::string> clefsOf(EngravedScore& s, int staff)
{
    std::vector<std::string> clefs;
    for (int y = 0; y < s.grid().GetSystemCount(); ++y) {
        std::string kinds;
        for (const CMeasureChunk* chunk : s.measure(staff, y)->GetChunks())
            if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
                kinds += std::to_string(clef->GetKind());
        clefs.push_back(kinds);
    }
    return clefs;
}

// "beats/unit" of the time signature in force in each system, "-" for none; "*" marks one beginning there.
std::vector<std::string> timesOf(EngravedScore& s)
{
    std::vector<std::string> times;
    for (int y = 0; y < s.grid().GetSystemCount(); ++y) {
        const CSystem* system = s.grid().GetSystem(y);
        std::uint32_t beats = 0, unit = 0;
        // With no time signature in force the pointer is null; beats and unit then stay 0 and are
        // not shown, because the entry becomes "-".
        if (const CTimeSignatureChunk* time = system->GetTimeSignature())
            time->GetFraction(beats, unit);
        times.push_back(system->GetTimeSignature() ? std::to_string(beats) + "/" + std::to_string(unit) +
                                                         (system->HasOwnTimeSignature() ? "*" : "")
                                                   : "-");
    }
    return times;
}

// The MIDI pitches of the heads in the measure, in column order.
std::vector<int> pitchesOf(EngravedScore& s, int staff, int system)
{
    std::vector<int> pitches;
    // Walks from the measure's columns through their voice slots to the stems and their heads. The
    // casts yield null for other chunks, for empty slots and for voices that are not stems, so
    // those add nothing.
    for (const CMeasureChunk* chunk : s.measure(staff, system)->GetChunks())
        if (const auto* column = dynamic_cast<const CVerticalEventChunk*>(chunk))
            for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                if (const auto* stem = dynamic_cast<const CStemChunk*>(column->GetVoiceElement(slot)))
                    for (const CNoteChunk* head : stem->GetNotes())
                        pitches.push_back(head->GetMidiPitch(false));
    return pitches;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(PartUnify, EachOperationTidiesThePartInOneUndoStep)
{
    // One row of the table: build fills a fresh score, unify runs the operation on its part, and
    // expect looks at the result before it is undone. The text in what names the row in a failure
    // message.
    struct Case
    {
        const char* what;
        std::function<void(EngravedScore&)> build;
        std::function<void(CPart&, CUndoTransaction&)> unify;
        std::function<void(EngravedScore&)> expect;
    };
    const Case cases[] = {
        {"restated key signatures go, a change of key stays",
         [](EngravedScore& s) {
             s.key(0, 0, 2, kSharps);
             s.key(0, 1, 2, kSharps);
             s.key(0, 2, 3, kFlats);
             s.key(0, 3, 3, kFlats);
         },
         [](CPart& p, CUndoTransaction& t) { vl::unify::RemoveRedundantKeySignatures(p, t); },
         [](EngravedScore& s) {
             // System 1 repeats the two sharps in force and system 3 the three flats, so both go;
             // system 2 changes the key and keeps its own.
             EXPECT_EQ(keysOf(s, 0), (Strings{"2 128", "-", "3 32", "-"}));
         }},
        {"restated clefs go, a change of clef stays",
         [](EngravedScore& s) {
             s.clef(0, 0, CClefChunk::kTreble);
             s.clef(0, 1, CClefChunk::kTreble);
             s.clef(0, 2, CClefChunk::kBass);
             s.clef(0, 3, CClefChunk::kBass);
         },
         [](CPart& p, CUndoTransaction& t) { vl::unify::RemoveRedundantClefs(p, t); },
         [](EngravedScore& s) {
             EXPECT_EQ(clefsOf(s, 0), (Strings{"1", "", "2", ""}));
         }},
        {"a restated bass clef goes and a flat later in its measure stays on its own step",
         [](EngravedScore& s) {
             s.clef(0, 0, CClefChunk::kBass);
             s.clef(0, 1, CClefChunk::kBass);
             s.note(0, 1, 39, 0.0, vl::test::kQuarterMask);
             s.note(0, 1, 60, 0.5, vl::test::kQuarterMask);
         },
         [](CPart& p, CUndoTransaction& t) { vl::unify::RemoveRedundantClefs(p, t); },
         [](EngravedScore& s) {
             EXPECT_EQ(clefsOf(s, 0), (Strings{"2", "", "", ""}));
             // With its own clef gone, system 1 reads its heads under the bass clef that began in
             // system 0. Comparing pitches as well as clefs catches a head or accidental that ends
             // up on a wrong step.
             EXPECT_EQ(pitchesOf(s, 0, 1), (std::vector<int>{39, 60})) << "E flat 2 then C4";
         }},
        {"keys by the first measure: one key a staff, none shown gives no accidentals",
         [](EngravedScore& s) {
             s.key(0, 0, 2, kSharps);
             s.key(0, 2, 3, kFlats);
         },
         [](CPart& p, CUndoTransaction& t) { vl::unify::KeySignaturesByFirstMeasure(p, t); },
         [](EngravedScore& s) {
             EXPECT_EQ(keysOf(s, 0), (Strings{"2 128", "-", "-", "-"}));
             // The lower staff was built without a key and still gets a signature of its own, with
             // count 0 and the kind of sharps, rather than none.
             EXPECT_EQ(keysOf(s, 1), (Strings{"0 128", "-", "-", "-"}));
         }},
        {"keys by the top staff: the lower staff follows system by system",
         [](EngravedScore& s) {
             s.key(0, 0, 2, kSharps);
             s.key(0, 2, 3, kFlats);
             // This key starts where the top staff has none starting, so it must go; the lower
             // staff then gets its keys at systems 0 and 2, as the top staff has them.
             s.key(1, 1, 1, kSharps);
         },
         [](CPart& p, CUndoTransaction& t) { vl::unify::KeySignaturesByTopStaff(p, t); },
         [](EngravedScore& s) {
             EXPECT_EQ(keysOf(s, 0), (Strings{"2 128", "-", "3 32", "-"}));
             EXPECT_EQ(keysOf(s, 1), (Strings{"2 128", "-", "3 32", "-"}));
         }},
        {"time signatures after the first system go",
         [](EngravedScore& s) {
             s.time(0, 3, 4);
             s.time(2, 6, 8);
         },
         [](CPart& p, CUndoTransaction& t) { vl::unify::TimeSignatures(p, t); },
         [](EngravedScore& s) {
             EXPECT_EQ(timesOf(s), (Strings{"3/4*", "3/4", "3/4", "3/4"}));
         }},
        {"a part whose first system has no time signature gets 4/4 there",
         [](EngravedScore& s) { s.time(2, 6, 8); },
         [](CPart& p, CUndoTransaction& t) { vl::unify::TimeSignatures(p, t); },
         [](EngravedScore& s) {
             // The 6/8 of system 2 is neither moved to the start nor kept: all four systems end up
             // under the new 4/4.
             EXPECT_EQ(timesOf(s), (Strings{"4/4*", "4/4", "4/4", "4/4"}));
         }},
        {"clefs: one a staff, at its start, of the first shown measure's kind",
         [](EngravedScore& s) {
             s.clef(0, 0, CClefChunk::kBass);
             s.clef(0, 1, CClefChunk::kTreble, 16384);
             // Both treble clefs go although the first of them changes the clef, unlike in
             // RemoveRedundantClefs: a single clef is left for the whole staff.
             s.clef(0, 2, CClefChunk::kTreble);
         },
         [](CPart& p, CUndoTransaction& t) { vl::unify::Clefs(p, t, true); },
         [](EngravedScore& s) {
             EXPECT_EQ(clefsOf(s, 0), (Strings{"2", "", "", ""}));
             EXPECT_EQ(clefsOf(s, 1), (Strings{"1", "", "", ""})) << "no clef: treble";
         }},
        {"spacing: every system and laid-out staff takes the reference's",
         [](EngravedScore& s) {
             s.grid().GetSystem(1)->ChangeParam(&s.transaction(), 0, 1234);
             // System 1 is the reference. Its values for staff 0 are 700 to 703, each different,
             // so one copied to the wrong index would show.
             for (int i = 0; i < 4; ++i)
                 s.measure(0, 1)->ChangeParam(&s.transaction(), i, 700 + i);
             s.measure(1, 1)->ChangeParam(&s.transaction(), 0, 999);
             s.measure(0, 1)->SetLaidOut(true);
             s.measure(1, 1)->SetLaidOut(false);
             // Gives system 3 a value that differs from the reference, so the operation has to
             // replace this 5 with 701.
             s.measure(0, 3)->ChangeParam(&s.transaction(), 1, 5);
         },
         [](CPart& p, CUndoTransaction& t) { vl::unify::Spacing(p, t, *p.GetSystemManager().GetSystem(1)); },
         [](EngravedScore& s) {
             for (int y = 0; y < 4; ++y) {
                 EXPECT_EQ(s.grid().GetSystem(y)->GetParam(0), 1234) << "system " << y;
                 for (int i = 0; i < 4; ++i)
                     EXPECT_EQ(s.measure(0, y)->GetParam(i), 700 + i) << "system " << y << " param " << i;
             }
             // The 999 was set on staff 1 in the reference system, but that staff is marked as not
             // laid out there, so its value must not spread to system 0.
             EXPECT_NE(s.measure(1, 0)->GetParam(0), 999) << "a staff not laid out in the reference";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngravedScore s(2, 4);
        s.begin();
        c.build(s);
        s.end();
        // The bytes and the undo count are taken after the build is closed and before the
        // operation begins, so the later checks measure the operation alone.
        const std::string built = bytesOf(*s.document.GetScore());
        const int steps = s.document.GetUndoList().GetUndoCount();
        s.transaction().Begin(44157);
        c.unify(*s.part, s.transaction());
        s.transaction().End();
        c.expect(s);
        EXPECT_EQ(s.document.GetUndoList().GetUndoCount(), steps + 1);
        // Undo comes after expect because it takes the result away. The whole saved score is then
        // compared, so a change that undo misses is caught even in saved values that expect does
        // not look at.
        ASSERT_TRUE(s.document.GetUndoList().Undo());
        EXPECT_EQ(bytesOf(*s.document.GetScore()), built);
    }
}
