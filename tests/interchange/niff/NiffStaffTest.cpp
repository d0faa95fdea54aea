// NIFF import of a staff's content: clefs, keys and time signatures; rests, stems and heads with their
// beams, accidentals, dots, marks, ties, slurs and tuplets; from files of the test writer through the real
// reader and importer.

#include "interchange/niff/NiffChordName.h"
#include "interchange/niff/NiffImport.h"

#include "elements/All8ChunkData.h"
#include "elements/ArticulationSet.h"
#include "elements/BarlineChunk.h"
#include "elements/BreathChunk.h"
#include "elements/ClefChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/DynamicsChunkData.h"
#include "elements/GuitarChordChunk.h"
#include "elements/JumpChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/NoteChunk.h"
#include "elements/PedalChunk.h"
#include "elements/RestChunk.h"
#include "elements/SlurChunkData.h"
#include "elements/StemChunk.h"
#include "elements/TempoChunkData.h"
#include "elements/TempoMarkChunk.h"
#include "elements/TempoSymbolChunk.h"
#include "elements/TextChunk.h"
#include "elements/TimeSignatureChunk.h"
#include "elements/TrillChunkData.h"
#include "elements/TupletChunkData.h"
#include "elements/UndoTransaction.h"
#include "elements/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/support/NiffWriter.h"

#include <gtest/gtest.h>

using namespace vl::test;

namespace {

// Builds a staff with number -1 at a height the caller chooses, so that several can be stacked
// into one or more systems. It shares x 150 and width 200 with oneStaff; the measure positions
// expected in the tests are worked out from that width, so changing it moves them.
NiffStaffDesc staffOf(std::vector<NiffNode> chunks, int y = 300)
{
    NiffStaffDesc staff;
    staff.x = 150;
    staff.y = y;
    staff.width = 200;
    staff.number = -1;
    staff.chunks = std::move(chunks);
    return staff;
}

// Wraps the chunks in a file of one page, one system and one staff with number 0. A test that
// needs more staves can pass no chunks and replace the systems of page 0 afterwards.
NiffFileDesc oneStaff(std::vector<NiffNode> chunks)
{
    NiffStaffDesc staff;
    staff.x = 150;
    staff.y = 300;
    staff.width = 200;
    staff.number = 0;
    staff.chunks = std::move(chunks);
    NiffPageDesc page;
    page.systems = {NiffSystemDesc{{staff}}};
    NiffFileDesc d;
    d.pages = {page};
    return d;
}

// Runs the whole import in its constructor and keeps the resulting score, so a test only describes
// the file and then reads the result. The accessors go through part 0 without checking that it
// exists, which is why tests assert ok before they call them.
struct NiffStaffImported
{
    explicit NiffStaffImported(std::vector<NiffNode> chunks) : NiffStaffImported(oneStaff(std::move(chunks)))
    {
    }
    // The file bytes are made in the initializer list, and the counter, score and flag have their
    // defaults before the body runs. The transaction draws new ids from the counter, which starts
    // at 100. Transaction and importer are locals, so both are gone by the time a test looks at
    // the score.
    explicit NiffStaffImported(const NiffFileDesc& file) : bytes(writeNiff(file))
    {
        CUndoTransaction transaction(nullptr, nullptr, &ids);
        CNiffImport importer(score, nullptr);
        ok = importer.ImportBytes(transaction, bytes, "notes.nif");
    }
    // A column is one measure across the staves: the grid is indexed by column first, then by
    // staff from the top. Neither index is checked here.
    const CMeasure* measure(int column = 0, int staff = 0) const
    {
        return score.GetPart(0)->GetSystemManager().GetSystem(column)->GetMeasureAt(staff);
    }
    std::vector<const CClefChunk*> clefs(int column = 0) const
    {
        std::vector<const CClefChunk*> out;
        for (const CMeasureChunk* chunk : measure(column)->GetChunks())
            if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
                out.push_back(clef);
        return out;
    }
    // Gives the vertical events of one column on the first staff; elements() strings these
    // together over the columns.
    std::vector<CVerticalEventChunk*> events(int column = 0) const
    {
        return measure(column)->GetVerticalEvents();
    }
    // The voice elements in column order, then slot order.
    std::vector<CDurationChunk*> elements() const
    {
        std::vector<CDurationChunk*> out;
        const CSystemManager& grid = score.GetPart(0)->GetSystemManager();
        for (int c = 0; c < grid.GetSystemCount(); ++c)
            for (CVerticalEventChunk* event : events(c))
                for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                    if (CDurationChunk* element = event->GetVoiceElement(slot))
                        out.push_back(element);
        return out;
    }
    // The index counts voice elements, rests included, not stems alone. The result is null both
    // when the index is past the end and when the element there is a rest, so tests check it
    // before relying on it.
    CStemChunk* stemAt(std::size_t i) const
    {
        const auto all = elements();
        return i < all.size() ? dynamic_cast<CStemChunk*>(all[i]) : nullptr;
    }
    Bytes bytes;
    std::uint32_t ids = 100;
    CScore score;
    bool ok = false;
};

// A tag that carries no data: its presence alone is the message. On a stem, tag 14 makes a grace
// note; on a text, tag 41 makes the text the staff's name.
NiffTag tagOnly(std::uint8_t id)
{
    return NiffTag{id, {}};
}

// The two bytes count the beam parts to the left and to the right of the stem. A group therefore
// opens with (0, 1), goes on with (1, 1) and closes with (1, 0).
NiffNode beam(int left, int right)
{
    return chunk("beam", {static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(right)});
}
// Without tags the accidental goes to the head before it. A tag 3 ties it to another kind of chunk
// instead, and then that head must stay without it.
NiffNode accidental(int kind, std::vector<NiffTag> tags = {})
{
    return chunk("acdl", {static_cast<std::uint8_t>(kind), 0}, std::move(tags));
}
NiffNode articulation(int kind, std::vector<NiffTag> tags = {})
{
    return chunk("artc", be16(kind), std::move(tags));
}
// The chunk has no data of its own; what it says is in its tags: 18 for the id its nodes share, 28
// for the number of nodes and 45 for the ratio.
NiffNode tuplet(std::vector<NiffTag> tags)
{
    return chunk("tupl", {}, std::move(tags));
}
// Each count is written as a zero byte followed by its low byte, so a triplet of 3 against 2
// becomes 0, 3, 0, 1, 0, 2. Counts above 255 would be cut by the cast.
NiffTag tupletDescription(int actual, int normal)
{
    return tagBytes(45, {0, static_cast<std::uint8_t>(actual), 0, 1, 0, static_cast<std::uint8_t>(normal)});
}

NiffNode clef(int shape, int step, int octave, std::vector<NiffTag> tags = {})
{
    return chunk("clef",
                 {static_cast<std::uint8_t>(shape), static_cast<std::uint8_t>(step),
                  static_cast<std::uint8_t>(octave)},
                 std::move(tags));
}
// The cast wraps negative codes: -1 is written as 255, which the test uses as a code that stands
// for no signature.
NiffNode keys(int code)
{
    return chunk("keys", {static_cast<std::uint8_t>(code)});
}
NiffNode time(int top, int bottom)
{
    return chunk("time", {static_cast<std::uint8_t>(top), static_cast<std::uint8_t>(bottom)});
}

} // namespace

// Steps count lines and spaces from the bottom line as 0, so a C clef on step 4 sits on the middle
// line (alto), on step 6 on the fourth (tenor) and on step 2 on the second, which is
// mezzo-soprano. The octave byte is 1 for up and 2 for down, and an unknown shape falls back to
// treble.
TEST(NiffSignatures, ClefKindsAndPlaces)
{
    struct Case
    {
        const char* name;
        NiffNode clef;
        int slice;
        std::int32_t kind;
        bool atStart;
    } cases[] = {
        // At slice 0 without a placement the clef stands half a staff height in: the first fifth, so 0.
        {"treble 8vb", clef(1, 2, 2), 0, CClefChunk::kTrebleOctaveDown, true},
        {"treble 8va", clef(1, 2, 1), 0, CClefChunk::kTrebleOctaveUp, true},
        {"bass", clef(2, 6, 0), 0, CClefChunk::kBass, true},
        {"alto", clef(3, 4, 0), 0, CClefChunk::kAlto, true},
        {"soprano step", clef(3, 2, 0), 0, CClefChunk::kMezzoSoprano, true},
        {"tenor", clef(3, 6, 0), 0, CClefChunk::kTenor, true},
        {"percussion", clef(4, 4, 0), 0, CClefChunk::kPercussion, true},
        {"unknown shape", clef(9, 0, 0), 0, CClefChunk::kTreble, true},
        // Later in the measure it keeps its place, half a staff height before the slice.
        {"change", clef(2, 6, 0), 120, CClefChunk::kBass, false},
    };
    // Each case gets an import of its own, so a clef from one case cannot count in the next, and
    // the check for exactly one clef also catches a default clef added beside the one in the file.
    for (const Case& c : cases) {
        NiffStaffImported in({measureStart(0), eventSlice(c.slice), c.clef});
        ASSERT_TRUE(in.ok) << c.name;
        const auto found = in.clefs();
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0]->GetKind(), c.kind) << c.name;
        // The later clef is worked out as 101 * 32768 / 199 = 16630.99, cut down to 16630; a
        // measure is 32768 positions wide whatever its width in the file.
        if (c.atStart)
            EXPECT_EQ(found[0]->GetPosition(), 0u) << c.name;
        else // (120 - 19) * 32768 / 199
            EXPECT_EQ(found[0]->GetPosition(), 16630u) << c.name;
    }
}

TEST(NiffSignatures, AStartClefMakesRoomBeforeTheFirstNote)
{
    NiffStaffImported with(
        {measureStart(0), eventSlice(0), clef(1, 2, 0), eventSlice(40), stem(), note(4, 0)});
    // The control import has the same note at the same slice and differs only by the missing clef,
    // so a difference in position can come from nothing else.
    NiffStaffImported without({measureStart(0), eventSlice(40), stem(), note(4, 0)});
    ASSERT_TRUE(with.ok);
    ASSERT_TRUE(without.ok);
    // Three staff spaces of the measure's start go to the clef, so the note's position moves back.
    EXPECT_LT(with.stemAt(0)->GetPosition(), without.stemAt(0)->GetPosition());
}

// Sharps are coded by their number, and flats go on after 7, so code 10 is 10 - 7 = 3 flats. Code
// 0 is still a real signature with a count of 0, which is not the same as having none.
TEST(NiffSignatures, KeysAndTimes)
{
    struct Case
    {
        NiffNode chunk;
        // A count of -1 marks the case where no signature may appear; its kind is then not looked
        // at.
        int count, kind;
    } keyCases[] = {{keys(10), 3, CKeySignatureChunk::kFlats},
                    {keys(0), 0, CKeySignatureChunk::kSharps},
                    {keys(7), 7, CKeySignatureChunk::kSharps},
                    {keys(-1), -1, 0}};
    for (const Case& c : keyCases) {
        NiffStaffImported in({measureStart(0), eventSlice(0), c.chunk});
        ASSERT_TRUE(in.ok);
        const CKeySignatureChunk* key = in.measure()->GetKeySignature();
        if (c.count < 0) {
            EXPECT_EQ(key, nullptr);
            continue;
        }
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->GetCount(), c.count);
        EXPECT_EQ(key->GetKind(), c.kind);
    }
    // Top values 255 and 254 stand for the common and cut time symbols. They come out with 4 or 2
    // beats and a unit of 0, while an ordinary 6/8 keeps both numbers.
    struct TimeCase
    {
        NiffNode chunk;
        std::uint32_t beats, unit;
    } timeCases[] = {{time(255, 4), 4, 0}, {time(254, 2), 2, 0}, {time(6, 8), 6, 8}};
    for (const TimeCase& c : timeCases) {
        NiffStaffImported in({measureStart(0), eventSlice(0), c.chunk});
        ASSERT_TRUE(in.ok);
        // The time signature is read from the column, not from the measure as the key is: it holds
        // for the staves together.
        const CTimeSignatureChunk* t = in.measure()->GetSystem()->GetTimeSignature();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetNumerator(), c.beats);
        EXPECT_EQ(t->GetDenominator(), c.unit);
    }
}

// Two lines of two staves, each with the same key and time, must become one part of two columns
// rather than two parts or four separate staves.
TEST(NiffSignatures, StavesShareATimeSignatureAndRepeatedKeysGo)
{
    // Only the shell of this file is used: its single system is replaced below by two systems
    // whose staves lie at heights 300 and 400, then 700 and 800.
    NiffFileDesc d = oneStaff({});
    const std::vector<NiffNode> head = {measureStart(0), eventSlice(0), keys(2), time(3, 4)};
    NiffSystemDesc second = {{staffOf(head, 700), staffOf(head, 800)}};
    d.pages[0].systems = {{{staffOf(head, 300), staffOf(head, 400)}}, second};
    NiffStaffImported in(d);
    ASSERT_TRUE(in.ok);
    const CSystemManager& grid = in.score.GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetSystemCount(), 2);
    const CTimeSignatureChunk* t = grid.GetSystem(0)->GetTimeSignature();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetNumerator(), 3u);
    // The second line's signature is the first's again: one stays, the repeat joins it.
    for (int staff = 0; staff < 2; ++staff) {
        // Pointers are compared in the end, not counts: a second signature with two sharps would
        // pass a comparison of values but would still be a repeat. The second column has to answer
        // with the very chunk of the first.
        const CKeySignatureChunk* first = in.measure(0, staff)->GetKeySignature();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetCount(), 2);
        EXPECT_EQ(in.measure(1, staff)->GetKeySignature(), first) << staff;
    }
}

// The codes run from 3 for a half and 4 for a quarter up to 9 for a 128th. Beams or flags add to
// 4: parts 1 and 2 take the larger side, giving 4 + 2 = 6, and one flag gives 5. Nine flags would
// give 13 and stop at 9.
TEST(NiffNotes, DurationCodesFromShapesBeamsAndFlags)
{
    struct Case
    {
        const char* name;
        std::vector<NiffNode> chunks;
        int code;
    } cases[] = {
        {"beam parts 1 and 2", {stem(), beam(1, 2), note(4, 0)}, 6},
        {"one flag", {stem({tagU8(27, 1)}), note(4, 0)}, 5},
        {"shape 6, no beam or flag", {stem(), note(6, 0)}, 4},
        {"half note", {stem(), note(3, 0)}, 3},
        {"flags beyond a 128th", {stem({tagU8(27, 9)}), note(4, 0)}, 9},
    };
    for (const Case& c : cases) {
        // The shared start puts each case into a measure and a time slice; the case's own chunks
        // must follow it, because a stem takes its place from the slice before it.
        std::vector<NiffNode> chunks = {measureStart(0), eventSlice(10)};
        chunks.insert(chunks.end(), c.chunks.begin(), c.chunks.end());
        NiffStaffImported in(chunks);
        ASSERT_TRUE(in.ok) << c.name;
        CStemChunk* s = in.stemAt(0);
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->GetDurationCode(), c.code) << c.name;
    }
}

// Shape 10 is followed by a dot on purpose. If that dot fell back to the earlier rest, the rest
// would have two dots, so the expected single dot proves the second one was dropped.
TEST(NiffNotes, RestsAndMultiMeasureRests)
{
    NiffStaffImported in({measureStart(0), eventSlice(10), rest(5, {tagI16(47, {5})}), chunk("augd"),
                          eventSlice(40), rest(10), chunk("augd"), eventSlice(70),
                          rest(12, {tagI16(35, {3})})});
    ASSERT_TRUE(in.ok);
    const auto all = in.elements();
    // The rest of shape 10 is not made and the dot after it finds nothing.
    ASSERT_EQ(all.size(), 1u);
    auto* r = dynamic_cast<CRestChunk*>(all[0]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetDurationCode(), 5);
    EXPECT_EQ(r->GetDots(), 1);
    EXPECT_EQ(r->GetVoiceSlot(), 1); // voice 5 is voice 1
    // Shape 12 does not become a voice element either: its tag 35 sets the number of measures on
    // the column, so the list above holds one rest although the file has three.
    EXPECT_EQ(in.measure()->GetSystem()->GetMultiRestCount(), 3u);
}

// Chunks act on what came just before them, so their order is part of the test. The first dot, the
// flat and the parentheses follow the low head, and the second head then joins the same stem
// before the second dot arrives.
TEST(NiffNotes, ChordsDotsAccidentalsAndPitches)
{
    NiffStaffImported in({measureStart(0), eventSlice(10), stem(), note(3, -2), chunk("augd"), accidental(2),
                          chunk("pren", {7}), note(3, 2), chunk("augd"), accidental(4, {tagI16(3, {1})}),
                          eventSlice(50), stem(), note(4, 0), accidental(5)});
    ASSERT_TRUE(in.ok);
    CStemChunk* chord = in.stemAt(0);
    ASSERT_NE(chord, nullptr);
    ASSERT_EQ(chord->GetNotes().size(), 2u);
    // The second dot met a stem of two heads.
    EXPECT_EQ(chord->GetDots(), 1);
    // A head's position is 0x88000 plus its step in the file, so steps -2 and 2 are looked up at
    // 0x87FFE and 0x88002. Looking them up this way keeps the test free of the order in which the
    // stem holds its heads.
    CNoteChunk* low = chord->FindNoteByPosition(0x88000 - 2);
    CNoteChunk* high = chord->FindNoteByPosition(0x88000 + 2);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(low->GetAccidental(), 36); // flat, parenthesized
    EXPECT_EQ(high->GetAccidental(), 0); // the accidental belongs to another chunk
    ASSERT_NE(in.stemAt(1), nullptr);
    EXPECT_EQ(in.stemAt(1)->GetNotes()[0]->GetAccidental(), 192);
}

// The marks stand both before and after the head, and one follows a rest: each must find the stem
// or rest it belongs to, which is the latest one in the file, not the next.
TEST(NiffNotes, ArticulationsFermatasAndTremolo)
{
    NiffStaffImported in({measureStart(0), eventSlice(10), stem({tagU8(22, 0)}), articulation(4),
                          chunk("tmlo", {3}), note(4, 0), articulation(3, {tagBytes(22, {0, 1})}),
                          eventSlice(40), rest(4), articulation(8, {tagBytes(22, {0, 2})})});
    ASSERT_TRUE(in.ok);
    CStemChunk* s = in.stemAt(0);
    ASSERT_NE(s, nullptr);
    const CArticulationSet& marks = s->GetArticulations();
    // Staccato on a stem without a direction tag goes to the side away from the stem.
    EXPECT_EQ(static_cast<std::int8_t>(marks.Get(0)), s->IsStemDown() ? -1 : 1);
    EXPECT_EQ(static_cast<std::int8_t>(marks.Get(4)), -1); // tenuto asked above
    // Slot 7 holds the tremolo, and its value is the number of strokes from the file, not a side.
    EXPECT_EQ(marks.Get(7), 3);
    const auto all = in.elements();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->GetFermata(), 1);
}

// Three stems share slice 10. The two ordinary ones must fill voice slots 0 and 1 of one column,
// and the grace note goes into a second column, so two events are expected rather than one or
// three.
TEST(NiffNotes, StemsOfOneSliceShareAColumnAndGraceNotesGetTheirOwn)
{
    NiffStaffImported in({measureStart(0), eventSlice(10), stem(), note(4, 0), stem(), note(4, 0),
                          stem({tagOnly(14)}), note(5, 4)});
    ASSERT_TRUE(in.ok);
    const auto events = in.events();
    ASSERT_EQ(events.size(), 2u);
    int grace = 0;
    for (const CVerticalEventChunk* e : events)
        grace += e->GetGrace() ? 1 : 0;
    EXPECT_EQ(grace, 1);
    // The ordinary column is found by its grace flag, so the test does not depend on whether the
    // grace column comes before or after it.
    CStemChunk *first = nullptr, *second = nullptr;
    for (const CVerticalEventChunk* e : events)
        if (!e->GetGrace()) {
            first = dynamic_cast<CStemChunk*>(e->GetVoiceElement(0));
            second = dynamic_cast<CStemChunk*>(e->GetVoiceElement(1));
        }
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The second stem of the slice turns; the first keeps its direction.
    EXPECT_NE(first->IsStemDown(), second->IsStemDown());
}

// The three stems describe one group only through their left and right beam parts; nothing in the
// file names the beam.
TEST(NiffNotes, BeamedStemsJoinOneBeam)
{
    NiffStaffImported in({measureStart(0), eventSlice(10), stem(), beam(0, 1), note(4, 0), eventSlice(30),
                          stem(), beam(1, 1), note(4, 1), eventSlice(50), stem(), beam(1, 0), note(4, 2)});
    ASSERT_TRUE(in.ok);
    ASSERT_NE(in.stemAt(2), nullptr);
    // This must come before the comparisons: if no beam were made, three null pointers would be
    // equal to each other and the test would pass.
    ASSERT_NE(in.stemAt(0)->GetBeam(), nullptr);
    EXPECT_EQ(in.stemAt(0)->GetBeam(), in.stemAt(1)->GetBeam());
    EXPECT_EQ(in.stemAt(1)->GetBeam(), in.stemAt(2)->GetBeam());
}

// The nodes are matched by id and count, not by position. The seven slices cover a full triplet, a
// node past its count, a description standing alone and a pair without any description.
TEST(NiffNotes, TupletNodesMatchTheirStems)
{
    // Puts the tuplet nodes between the slice and its stem, so a node is read before the stem it
    // belongs to exists and has to wait for it.
    const auto slice = [](int x, std::vector<NiffNode> before) {
        std::vector<NiffNode> out = {eventSlice(x)};
        out.insert(out.end(), before.begin(), before.end());
        out.push_back(stem({tagU8(27, 1)}));
        out.push_back(note(4, 0));
        return out;
    };
    std::vector<NiffNode> chunks = {measureStart(0)};
    // The first node announces id 5, three nodes and the ratio 3:2; later ones repeat only the id.
    // With nodes at 10, 20 and 30 the count is used up, so the one at 40 is left over.
    const NiffNode first = tuplet({tagI16(18, {5}), tagI16(28, {3}), tupletDescription(3, 2)});
    const NiffNode later = tuplet({tagI16(18, {5})});
    for (auto part :
         {slice(10, {first}), slice(20, {later}), slice(30, {later}), slice(40, {later}),
          slice(60, {tuplet({tupletDescription(5, 4)})}),
          slice(80, {tuplet({tagI16(18, {7}), tagI16(28, {2})})}), slice(90, {tuplet({tagI16(18, {7})})})})
        chunks.insert(chunks.end(), part.begin(), part.end());
    NiffStaffImported in(chunks);
    ASSERT_TRUE(in.ok);
    const auto all = in.elements();
    ASSERT_EQ(all.size(), 7u);
    ASSERT_EQ(all[0]->GetTuplets().size(), 1u);
    // The stems must share this one object; an equal tuplet on each stem would be wrong, so the
    // later checks compare pointers.
    const CTupletChunkData* three = all[0]->GetTuplets()[0];
    EXPECT_EQ(three->GetActual(), 3);
    EXPECT_EQ(three->GetNormal(), 2);
    // The tuplet and both its anchors take their ids from the import's counter (which began at 100): ids
    // from a second counter would repeat the part's.
    for (const std::uint32_t id :
         {three->GetId(), three->GetBeginAnchor()->GetId(), three->GetEndAnchor()->GetId()})
        EXPECT_GT(id, 100u);
    // The size is tested first so that a stem without tuplets yields null instead of an index into
    // an empty list. A stem in two tuplets fails as well.
    for (int i : {1, 2})
        EXPECT_EQ(all[i]->GetTuplets().size() == 1 ? all[i]->GetTuplets()[0] : nullptr, three) << i;
    EXPECT_TRUE(all[3]->GetTuplets().empty());  // the fourth node ends nothing but its record
    ASSERT_EQ(all[4]->GetTuplets().size(), 1u); // a description alone: a tuplet on one stem
    EXPECT_EQ(all[4]->GetTuplets()[0]->GetActual(), 5);
    EXPECT_TRUE(all[5]->GetTuplets().empty()); // no description, no tuplet, and nothing to continue
    EXPECT_TRUE(all[6]->GetTuplets().empty());
}

// Three nodes share id 3, on the first, third and fifth stem. The middle one must neither end the
// slur nor start another, so a single slur covers all five stems.
TEST(NiffNotes, SlursJoinTheirFirstAndLastNodes)
{
    const NiffTag id = tagI16(18, {3});
    NiffStaffImported in({measureStart(0), eventSlice(10), stem(), chunk("slur", {}, {id, tagI16(28, {3})}),
                          note(4, 0), eventSlice(25), stem(), note(4, 0), eventSlice(40), stem(),
                          chunk("slur", {}, {id}), note(4, 0), eventSlice(55), stem(), note(4, 0),
                          eventSlice(70), stem(), note(4, 0), chunk("slur", {}, {id})});
    ASSERT_TRUE(in.ok);
    // Slurs belong to the staff, not to the measure's chunks, so they are picked out of its
    // spanners.
    std::vector<CSlurChunkData*> slurs;
    for (CLongChunkData* spanner : in.measure()->GetStaff()->GetSpanners())
        if (auto* slur = dynamic_cast<CSlurChunkData*>(spanner))
            slurs.push_back(slur);
    ASSERT_EQ(slurs.size(), 1u);
    ASSERT_NE(slurs[0]->GetBeginAnchor(), nullptr);
    // The anchors lie outside the stems they join: the first strictly before stem 0, the last
    // strictly after stem 4.
    EXPECT_LT(slurs[0]->GetBeginAnchor()->GetPosition(), in.stemAt(0)->GetPosition());
    EXPECT_GT(slurs[0]->GetEndAnchor()->GetPosition(), in.stemAt(4)->GetPosition());
}

// Only the starting heads carry a tie chunk; the stems at 30 and 70 have none, although the chunk
// speaks of two nodes. The end has to be found from the pitch: 0 meets 0, but 2 meets 4 and stays
// untied.
TEST(NiffNotes, TiesReachTheNextStemOfTheSamePitch)
{
    const NiffNode tie = chunk("tie ", {}, {tagI16(18, {1}), tagI16(28, {2})});
    NiffStaffImported in({measureStart(0), eventSlice(10), stem(), note(4, 0), tie, eventSlice(30), stem(),
                          note(4, 0), eventSlice(50), stem(), note(4, 2), tie, eventSlice(70), stem(),
                          note(4, 4)});
    ASSERT_TRUE(in.ok);
    CNoteChunk* tied = in.stemAt(0)->GetNotes()[0];
    EXPECT_NE(tied->GetOutgoingTieEnd(), nullptr);
    EXPECT_EQ(tied->GetOutgoingTieEnd(), in.stemAt(1)->GetNotes()[0]);
    // The next stem has no head of that pitch: no tie.
    EXPECT_EQ(in.stemAt(2)->GetNotes()[0]->GetOutgoingTieEnd(), nullptr);
}

namespace {

// Picks the chunks of one type from a measure, in the measure's own order, which the tests rely on
// when they index the result.
template <typename T> std::vector<T*> elementsOf(const CMeasure* measure)
{
    std::vector<T*> out;
    for (CMeasureChunk* chunk : measure->GetChunks())
        if (auto* element = dynamic_cast<T*>(chunk))
            out.push_back(element);
    return out;
}

// Searches the spanners of the whole staff, so the result is not limited to the measure passed in.
// With the files of one measure used here that makes no difference.
template <typename T> std::vector<T*> spannersOf(const CMeasure* measure)
{
    std::vector<T*> out;
    for (CLongChunkData* spanner : measure->GetStaff()->GetSpanners())
        if (auto* line = dynamic_cast<T*>(spanner))
            out.push_back(line);
    return out;
}

// Texts are named in chunks by their offset in the string table, not by their number. The list
// passed here must be the one assigned to the file's strings, or the offset points at other text.
Bytes offsetOf(const std::vector<std::string>& strings, std::size_t i)
{
    return be16(static_cast<std::int32_t>(stringOffset(strings, i)));
}

} // namespace

TEST(NiffMarks, DynamicsRepeatsPedalsAndBreaths)
{
    // The measure is 200 file units wide: x 20 is position 3276, x 150 position 24576.
    NiffStaffImported in({measureStart(0), eventSlice(20), chunk("dynm", {5}), chunk("dynm", {11}),
                          chunk("rept", be16(20)), chunk("pdlp", {1}), eventSlice(150), chunk("dynm", {16}),
                          chunk("rept", be16(20)), chunk("pdlp", {2}), rest(14, {tagI16(1, {0, 0})}),
                          rest(14)});
    ASSERT_TRUE(in.ok);
    const CMeasure* m = in.measure();
    const auto marks = elementsOf<CDynaSymbolChunk>(m);
    ASSERT_EQ(marks.size(), 1u); // code 11 makes nothing
    EXPECT_EQ(marks[0]->GetKind(), 6);
    // Dynamic code 16 is a line rather than a symbol. The file gives it no length, so it runs to
    // the end of the measure at 32768.
    const auto lines = spannersOf<CCrescendoChunkData>(m);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->GetEndAnchor()->GetPosition(), 32768u);
    // Repeat type 20 is jump kind 1: on the start barline early in the measure, on the end barline late.
    const CSystem* column = m->GetSystem();
    // The same repeat type stands at x 20 and x 150. Each barline must get exactly one jump, so a
    // jump put on both or on the wrong one fails.
    ASSERT_EQ(column->GetStartBarline()->GetJumps().size(), 1u);
    ASSERT_EQ(column->GetEndBarline()->GetJumps().size(), 1u);
    EXPECT_EQ(dynamic_cast<const CJumpChunk*>(column->GetStartBarline()->GetJumps()[0])->GetKind(), 1);
    const auto pedals = elementsOf<CPedalChunk>(m);
    ASSERT_EQ(pedals.size(), 2u);
    EXPECT_EQ(pedals[0]->GetKindCode(), 1);
    EXPECT_EQ(pedals[1]->GetKindCode(), 0);
    // A breath mark needs its placement.
    EXPECT_EQ(elementsOf<CBreathChunk>(m).size(), 1u);

    // Type 7 sets a property of the measure, and is imported alone so that the jumps above have no
    // part in the result.
    NiffStaffImported repeat({measureStart(0), eventSlice(20), chunk("rept", be16(7))});
    ASSERT_TRUE(repeat.ok);
    EXPECT_TRUE(repeat.measure()->IsRepeatLast());
}

TEST(NiffMarks, TempoMarksWordsAndLines)
{
    const std::vector<std::string> strings = {" allegro ", "Accelerando", "Moderato"};
    // A tempo is four 16-bit numbers: the offset of its text, the beat as a fraction and the beats
    // per minute. Offset -1 means no text, and zeros for the rest leave only the word to go by.
    const auto tempo = [](Bytes text, int num, int den, int bpm) {
        return chunk("tmpo", cat({std::move(text), be16(num), be16(den), be16(bpm)}));
    };
    NiffFileDesc d =
        oneStaff({measureStart(0), eventSlice(20), tempo(be16(-1), 1, 4, 120), eventSlice(40),
                  tempo(be16(-1), 1, 4, 25), eventSlice(60), tempo(be16(-1), 3, 8, 60), eventSlice(80),
                  tempo(offsetOf(strings, 0), 0, 0, 0), eventSlice(100), tempo(offsetOf(strings, 1), 0, 0, 0),
                  eventSlice(120), tempo(offsetOf(strings, 2), 0, 0, 0)});
    d.strings = strings;
    NiffStaffImported in(d);
    ASSERT_TRUE(in.ok);
    const auto marks = elementsOf<CTempoMarkChunk>(in.measure());
    ASSERT_EQ(marks.size(), 2u); // 25 beats per minute makes nothing
    std::int32_t beat = 0, dots = 0, bpm = 0;
    marks[0]->GetData(beat, dots, bpm);
    EXPECT_EQ(beat, 4);
    EXPECT_EQ(dots, 0);
    EXPECT_EQ(bpm, 120);
    // A beat of 3/8 is a quarter and half of it again, so it reads as beat 4 with one dot.
    marks[1]->GetData(beat, dots, bpm);
    EXPECT_EQ(beat, 4);
    EXPECT_EQ(dots, 1);
    // The word is recognized in spite of its spaces and small letters, while "Accelerando" turns
    // into a line on the staff instead of a symbol.
    const auto words = elementsOf<CTempoSymbolChunk>(in.measure());
    ASSERT_EQ(words.size(), 1u); // "Moderato" makes nothing
    EXPECT_EQ(words[0]->GetKind(), 5);
    const auto lines = spannersOf<CAccelerandoChunkData>(in.measure());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->GetVariant(), 3);
}

TEST(NiffMarks, TextsStaffNamesAndChordSymbols)
{
    const std::vector<std::string> strings = {"Violin", "dolce", "Bbmaj7/D", "x32010"};
    // Where a string goes depends on the tags: the text with tag 41 names the staff, the placed
    // one becomes a text, and the chord names say in tag 3 whether they belong to a time slice or
    // to the guitar grid before them.
    NiffFileDesc d =
        oneStaff({measureStart(0), eventSlice(20), chunk("text", offsetOf(strings, 0), {tagOnly(41)}),
                  chunk("text", offsetOf(strings, 1), {tagI16(1, {10, 0})}),
                  chunk("chrd", offsetOf(strings, 2), {tagBytes(3, {'t', 'm', 's', 'l'})}), eventSlice(100),
                  chunk("gtgr", cat({Bytes{5, 6}, offsetOf(strings, 3)})),
                  chunk("chrd", offsetOf(strings, 2), {tagBytes(3, {'g', 't', 'g', 'r'})})});
    d.strings = strings;
    NiffStaffImported in(d);
    ASSERT_TRUE(in.ok);
    EXPECT_EQ(in.measure()->GetStaff()->GetName(), CString("Violin"));
    const auto texts = elementsOf<CTextChunk>(in.measure());
    // One text is expected, not two, because the staff's name must not appear in the measure as
    // well.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetText().GetLine(0), CString("dolce"));
    const auto chords = elementsOf<CGuitarChordChunk>(in.measure());
    ASSERT_EQ(chords.size(), 2u);
    for (const CGuitarChordChunk* chord : chords) {
        EXPECT_EQ(chord->GetChord().root, 7 + 128);
        EXPECT_EQ(chord->GetChord().bass, 2);
    }
    // The size packs 6 strings and 5 frets into one number, 6 * 16 + 5 = 101. A fretted string is
    // stored as 16 plus its fret, so '3' gives 19, '2' gives 18 and '1' gives 17, while an open
    // string stays 0.
    const CGuitarChunkData& grid = chords[1]->GetChord();
    EXPECT_EQ(grid.diagramSize, 6 * 16 + 5);
    EXPECT_EQ(grid.strings[0], CGuitarChunkData::kMarkMuted); // 'x': a string not played
    EXPECT_EQ(grid.strings[1], 19);
    EXPECT_EQ(grid.strings[2], 18);
    EXPECT_EQ(grid.strings[3], 0);
    EXPECT_EQ(grid.strings[4], 17);
}

// Letters are numbered from C as 1 to B as 7, with 64 added for a sharp and 128 for a flat, so
// "Bb" is 7 + 128. An '@' counts as a flat too. In "Gsus4" the extension takes "sus" and leaves
// "4" as the alteration, and an empty name gives zeros and empty parts.
TEST(NiffMarks, ChordNamesSplitIntoTheirParts)
{
    struct Case
    {
        const char* text;
        int root, bass;
        const char *quality, *extension, *alteration;
    } cases[] = {
        {"Bbmaj7/D", 7 + 128, 2, "maj", "7", ""}, {" C@9sus ", 1 + 128, 0, "", "9", "sus"},
        {"F#m7b5", 4 + 64, 0, "m", "7", "b5"},    {"Ebdim", 3 + 128, 0, "dim", "", ""},
        {"Gsus4/A", 5, 6, "", "sus", "4"},        {"", 0, 0, "", "", ""},
    };
    for (const Case& c : cases) {
        const CNiffChordName name(c.text);
        EXPECT_EQ(name.root, c.root) << c.text;
        EXPECT_EQ(name.bass, c.bass) << c.text;
        EXPECT_EQ(name.quality, c.quality) << c.text;
        EXPECT_EQ(name.extension, c.extension) << c.text;
        EXPECT_EQ(name.alteration, c.alteration) << c.text;
    }
}

TEST(NiffMarks, HairpinsOctaveLinesOrnamentsAndTrills)
{
    const NiffTag place = tagI16(1, {0, 0});
    // Its tag 3 names the ornament chunk, so the sharp has to go to the mordent written before it
    // and not to a head.
    const NiffNode ornamentAccidental = accidental(4, {tagBytes(3, {'o', 'r', 'n', 'm'})});
    NiffStaffImported in({measureStart(0),
                          eventSlice(20),
                          chunk("hrpn", {1}, {place, tagI16(48, {60}), tagI16(17, {10})}),
                          chunk("octv", {1, 1}, {place, tagI16(48, {60})}),
                          chunk("octv", {0, 1}, {place, tagI16(48, {60})}),
                          stem(),
                          chunk("ornm", be16(2), {tagBytes(22, {0, 1})}),
                          ornamentAccidental,
                          note(4, 0),
                          chunk("ornm", be16(7), {tagI16(28, {1}), tagI16(48, {100})}),
                          eventSlice(60),
                          stem(),
                          chunk("ornm", be16(10), {tagI16(18, {2}), tagI16(28, {2})}),
                          note(4, 0),
                          eventSlice(100),
                          stem(),
                          note(4, 0),
                          eventSlice(140),
                          stem(),
                          chunk("ornm", be16(10), {tagI16(18, {2})}),
                          note(4, 0)});
    ASSERT_TRUE(in.ok);
    const auto hairpins = spannersOf<CHairpinChunkData>(in.measure());
    ASSERT_EQ(hairpins.size(), 1u);
    EXPECT_EQ(hairpins[0]->GetVariant(), 2);
    // Two octave chunks differ only in their first byte, and the one with 0 must be left out.
    const auto octaves = spannersOf<CAll8ChunkData>(in.measure());
    ASSERT_EQ(octaves.size(), 1u); // type 0 makes no line
    EXPECT_EQ(octaves[0]->GetVariant(), 5);
    const CArticulationSet& marks = in.stemAt(0)->GetArticulations();
    EXPECT_EQ(static_cast<std::int8_t>(marks.Get(5)), -1); // mordent above
    EXPECT_EQ(marks.Get(13), 128);                         // with a sharp
    // The two trills are described differently: one has a single node and a width, the other two
    // nodes with a shared id, as slurs have.
    const auto trills = spannersOf<CTrillChunkData>(in.measure());
    ASSERT_EQ(trills.size(), 2u);
    // The first runs 100 file units from its stem at 20, past the third stem (100) and short of the fourth
    // (140); the second from the second stem to the fourth.
    EXPECT_LE(trills[0]->GetBeginAnchor()->GetPosition(), in.stemAt(0)->GetPosition() + 1);
    EXPECT_GT(trills[0]->GetEndAnchor()->GetPosition(), in.stemAt(2)->GetPosition());
    EXPECT_LT(trills[0]->GetEndAnchor()->GetPosition(), in.stemAt(3)->GetPosition());
    // One position of slack is allowed at each end, as the anchor may differ from the stem by
    // rounding.
    EXPECT_LE(trills[1]->GetBeginAnchor()->GetPosition(), in.stemAt(1)->GetPosition() + 1);
    EXPECT_GE(trills[1]->GetEndAnchor()->GetPosition(), in.stemAt(3)->GetPosition() - 1);
}
