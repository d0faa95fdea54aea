/*
 * Checks how a staff row is read from and written to records, how its measure slots behave, how
 * clefs, key signatures and dynamics carry from measure to measure, and how its contents are
 * deleted or moved. staffBody writes a record field by field for a chosen version, so older
 * layouts are tested without the current writer; most other tests build a Grid and change its
 * rows. A full load runs in one order: read the records, map ids to objects, resolve the links,
 * then call AfterLoad. Objects are compared by pointer and saves by their bytes.
 */
#include "elements/BeamChunkData.h"
#include "elements/ClefChunk.h"
#include "elements/DynaSymbolChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "elements/SlurChunkData.h"
#include "midi/MidiInstrument.h"
#include "score/ScoreObjectList.h"
#include "score/TypeTag.h"
#include "tests/score/GridFixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using vl::makeTag;
using vl::test::bytesOf;
using vl::test::Grid;
using vl::test::versionedStream;

namespace {

// A staff body as a file of the version stores it; voice v has port 10 + v, channel v, program 20 + v,
// transposition 100 (the template's) but for voice 1 (-2); from 527 voice 2 has a volume and voice 3 a pan.
std::vector<BYTE> staffBody(std::uint16_t version, std::uint8_t drumByte,
                            const std::vector<std::uint32_t>& measures = {40, 41, 42},
                            const std::vector<std::uint32_t>& spanners = {50})
{
    // The fields follow one another with no tags between them, so order and width must match what
    // CStaff::Read takes for the same version. One byte too many or too few shifts everything
    // after it.
    CScoreWriteStream out;
    out.Write(std::uint32_t(900));
    out.Write(std::uint32_t(1));
    out.WriteString("Flute");
    out.WriteString("Fl.");
    out.Write(std::uint32_t(0x372));
    out.Write(std::uint32_t(4));
    out.Write(std::uint8_t(0));
    // Version 520 has no voice settings at all: its record goes from the byte above straight to
    // the measure ids.
    if (version >= 521) {
        for (int v = 0; v < 4; ++v) {
            out.Write(std::uint32_t(10 + v));
            out.Write(std::uint8_t(v));
            out.Write(std::uint8_t(v == 3));
            out.Write(std::uint32_t(v == 1 ? -2 : 100));
            // Voice 0 stores 255 instead of 20, the value for which HasTemplateProgram holds in
            // the test below.
            out.Write(std::uint8_t(v == 0 ? 255 : 20 + v));
            // Versions 521 to 526 end a voice here, after 4 + 1 + 1 + 4 + 1 = 11 bytes.
            if (version < 527)
                continue;
            // From 530 a byte tells which optional values follow: 1 for the volume, 2 for the pan.
            // Voice 2 then stores 1 and 90, voice 3 stores 2 and 30, and voices 0 and 1 store 0
            // and neither value. Versions 527 to 529 lack this byte and store both values for each
            // voice.
            if (version >= 530)
                out.Write(std::uint8_t(v == 2 ? 1 : v == 3 ? 2 : 0));
            if (version < 530 || v == 2)
                out.Write(std::uint8_t(90)); // volume
            if (version < 530 || v == 3)
                out.Write(std::uint8_t(30)); // pan
            out.Write(std::uint8_t(v == 1));
            out.Write(std::uint8_t(v == 2));
        }
    }
    // Of the 125 bytes only the last is set, so a reader that starts one byte off or stops early
    // does not find drumByte at kLastPosition.
    if (version >= 576)
        for (int i = 0; i < 125; ++i)
            out.Write(std::uint8_t(i == 124 ? drumByte : 0));
    // Both id lists are a two-byte count followed by four-byte ids.
    out.Write(std::uint16_t(measures.size()));
    for (std::uint32_t id : measures)
        out.Write(id);
    out.Write(std::uint16_t(spanners.size()));
    for (std::uint32_t id : spanners)
        out.Write(id);
    return bytesOf(out);
}

} // namespace

TEST(CStaff, ReadsEachVersionOfItsRecord)
{
    // The versions lie on both sides of each change of layout: 520 has no voices, 526 has voices
    // without volume and pan, 529 stores both for each voice, 575 stores only the flagged ones,
    // and 582 adds the drum map.
    for (std::uint16_t version : {520, 526, 529, 575, 582}) {
        auto in = versionedStream(version, staffBody(version, 81));
        // 77 goes into the stream's own map and 81 into the record, so the value found later tells
        // which of the two maps the staff took.
        in.GetDrumSetMap().SetDrumNote(5, CDrumSetMap::kLastPosition, 77);
        CStaff staff(5);
        staff.Read(in);
        ASSERT_FALSE(in.HasFailed()) << version;
        // Reading without failure is not enough: bytes left over would mean that a field of this
        // version was skipped or read too narrow.
        EXPECT_TRUE(in.AtEnd()) << version;
        EXPECT_EQ(staff.GetOwnName(), "Flute");
        EXPECT_EQ(staff.GetAbbreviation(), "Fl.");
        EXPECT_EQ(staff.GetGroupingFlags(), 0x372u);
        EXPECT_EQ(staff.GetTemplateIndex(), 4);
        EXPECT_EQ(staff.GetMeasureCount(), 3);
        // Until the links are resolved the staff holds plain ids: list 0 has the part, list 1 the
        // measures and list 2 the spanner data.
        EXPECT_EQ(staff.GetLinkList(0)[0], 900u);
        EXPECT_EQ(staff.GetLinkList(1).size(), 3u);
        EXPECT_EQ(staff.GetLinkList(2)[0], 50u);
        // Older files take the read stream's map; newer ones their own (here all zero but the last byte).
        const std::uint8_t last = staff.GetDrumSetMap().GetDrumNote(5, CDrumSetMap::kLastPosition);
        EXPECT_EQ(last, version >= 576 ? 81 : 77) << version;

        CMidiInstrument* voice1 = staff.GetVoiceInstrument(1);
        CMidiInstrument* voice0 = staff.GetVoiceInstrument(0);
        CMidiInstrument* voice2 = staff.GetVoiceInstrument(2);
        CMidiInstrument* voice3 = staff.GetVoiceInstrument(3);
        // With no voice settings in the record, the instruments keep their defaults: port 0 and
        // program 255.
        if (version < 521) {
            EXPECT_EQ(voice1->GetPort(), 0u);
            EXPECT_EQ(voice1->GetOwnProgram(), 255);
            continue;
        }
        EXPECT_EQ(voice1->GetPort(), 11u);
        EXPECT_EQ(voice1->GetChannel(), 1);
        EXPECT_EQ(voice1->GetOwnTransposition(), -2);
        EXPECT_EQ(voice1->GetOwnProgram(), 21);
        EXPECT_TRUE(staff.HasTemplateProgram(0));
        EXPECT_EQ(voice0->GetOwnTransposition(), 100);
        EXPECT_TRUE(voice3->IsChannelFixed());
        EXPECT_EQ(voice2->HasVolume(), version >= 527) << version;
        EXPECT_EQ(voice3->HasPan(), version >= 527) << version;
        // Voice 0 has a volume only where the layout stores one for each voice, in 527 to 529.
        // From 530 its flag byte is 0, so it must come out without one.
        EXPECT_EQ(voice0->HasVolume(), version >= 527 && version < 530) << version;
        EXPECT_EQ(voice1->GetOwnMute(), version >= 527);
        EXPECT_EQ(voice2->IsSoloed(), version >= 527);
        if (version >= 527) {
            EXPECT_EQ(voice2->GetVolume(), 90);
        }
    }
}

// A damaged row may list one measure twice: the measure takes its first place only, and a measure that
// names another row stays there. The row's spanner data come to it in the order it lists them.
TEST(CStaff, LoadedRowTakesEachMeasureAtItsFirstPlaceAndItsSpannerDataInOrder)
{
    CStaff elsewhere(6);
    CMeasure m40(40), m41(41), m43(43);
    // The measure only points at the other row and sits in none of its slots; that pointer alone
    // must keep the loading row from taking it.
    m43.SetStaff(&elsewhere);
    auto* slur = new CSlurChunkData(51);
    auto* beam = new CBeamChunkData(50);
    // The ids give four slots: 40 and 41 are taken, the second 40 leaves slot 2 empty, and 43
    // leaves slot 3 empty. The row keeps its length, so later slots do not move up. The spanner
    // ids are listed as 51, 50 to show that the order of the list counts, not that of the ids.
    auto in = versionedStream(582, staffBody(582, 0, {40, 41, 40, 43}, {51, 50}));
    CStaff staff(5);
    staff.Read(in);
    ASSERT_FALSE(in.HasFailed());
    const vl::ScoreIdMap ids{{40, &m40}, {41, &m41}, {43, &m43}, {50, beam}, {51, slur}};
    staff.ResolvePendingLinks(ids);
    const std::vector<CMeasure*> slots{staff.GetMeasureAt(0), staff.GetMeasureAt(1), staff.GetMeasureAt(2),
                                       staff.GetMeasureAt(3)};
    EXPECT_EQ(slots, (std::vector<CMeasure*>{&m40, &m41, nullptr, nullptr}));
    EXPECT_EQ(staff.GetSpanners(), (std::vector<CLongChunkData*>{slur, beam}));
    EXPECT_EQ(beam->GetStaff(), &staff);
    // Clears the pointer set by hand above before the measure and the other row go out of scope.
    m43.SetStaff(nullptr);
}

TEST(CStaff, RecordRoundTripIsByteIdenticalAndWritesItsSpannerData)
{
    Grid grid(2, 3);
    CStaff* staff = grid.staff(1);
    staff->SetName("Violin");
    staff->SetAbbreviation("Vl.");
    staff->SetGroupingFlags(CStaff::kBrace | CStaff::kBraceEnd);
    staff->SetTemplateIndex(7);
    staff->SetVoiceProgram(2, 41);
    staff->GetVoiceInstrument(3)->SetPan(10);
    CDrumSetMap map;
    map.SetDrumNote(3, 0x88000, 99);
    staff->SetDrumSetMap(map);

    CScoreWriteStream out;
    ASSERT_TRUE(staff->WriteRecord(out, false));
    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    CScoreObjectList list;
    ASSERT_TRUE(list.ReadRecords(in));
    ASSERT_EQ(list.GetCount(), 1);
    auto* copy = dynamic_cast<CStaff*>(list.GetAt(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetLinkList(0)[0], 900u) << "the part of the grid";
    EXPECT_EQ(copy->GetDrumSetMap(), map);
    EXPECT_EQ(copy->GetVoiceProgram(2), 41);
    // Linked to the same measures, it writes the same bytes.
    vl::ScoreIdMap ids;
    // These measures still belong to the row of the grid, so resolving the ids must leave the
    // copy's slots without them.
    for (int y = 0; y < 3; ++y)
        ids[grid.at(1, y)->GetId()] = grid.at(1, y);
    copy->ResolvePendingLinks(ids);
    EXPECT_EQ(copy->GetMeasureAt(2), nullptr) << "a measure of another row is not taken";
    copy->SetMeasureAt(0, nullptr);
    copy->SetMeasureAt(1, nullptr);

    CSystemManager other;
    other.SetPartId(900);
    // The extra staff fills row 0, so that the copy stands in row 1 like the original in its grid.
    other.InsertStaff(0, new CStaff(1));
    other.InsertStaff(1, copy);
    // Clear only drops the list's pointers; the copy stays alive and is used below.
    list.Clear();
    for (int y = 0; y < 3; ++y)
        copy->SetMeasureAt(y, nullptr);
    // A row stores its measures by id, so fresh measures with the same ids are enough to make the
    // second save match the first.
    CMeasure m0(grid.at(1, 0)->GetId()), m1(grid.at(1, 1)->GetId()), m2(grid.at(1, 2)->GetId());
    copy->SetMeasureAt(0, &m0);
    copy->SetMeasureAt(1, &m1);
    copy->SetMeasureAt(2, &m2);
    CScoreWriteStream again;
    ASSERT_TRUE(copy->WriteRecord(again, false));
    EXPECT_EQ(bytesOf(again), bytesOf(out));
    // The three measures are locals declared after the manager and so are destroyed before it.
    // Taking the copy out and deleting it here ends its use of them while they still exist.
    delete other.TakeStaff(copy);
}

TEST(CStaff, OssiaNamesAndTemplateNames)
{
    CStaff staff(1);
    staff.SetName("Oboe");
    staff.SetAbbreviation("Ob.");
    EXPECT_EQ(staff.GetName(), "Oboe");
    // An ossia kind overrides the stored name and blanks the abbreviation, though both were set
    // above.
    staff.SetOssiaKind(1);
    EXPECT_EQ(staff.GetName(), "Ossia (top)");
    EXPECT_EQ(staff.GetAbbreviation(), "");
    staff.SetOssiaKind(2);
    EXPECT_EQ(staff.GetName(), "Ossia (bottom)");
}

TEST(CStaff, MeasureSlotsAndLookups)
{
    Grid grid(1, 4);
    CStaff* staff = grid.staff(0);
    EXPECT_EQ(staff->GetNextMeasure(nullptr), grid.at(0, 0));
    EXPECT_EQ(staff->GetNextMeasure(grid.at(0, 3)), nullptr);
    // A measure that is not in the row is treated like null: the search starts at the first
    // measure instead of giving null.
    CMeasure stranger(1);
    EXPECT_EQ(staff->GetNextMeasure(&stranger), grid.at(0, 0));
    EXPECT_EQ(staff->FindMeasureById(grid.at(0, 2)->GetId()), grid.at(0, 2));

    // Removing without keeping the slot drops every empty slot.
    CMeasure* second = grid.at(0, 1);
    CMeasure* last = grid.at(0, 3);
    // Leaves an empty slot between the second and the last measure. Of the four slots, one then
    // goes with the removed measure and one because it is empty, so two remain and the last
    // measure moves from index 3 to 1.
    staff->SetMeasureAt(2, nullptr);
    EXPECT_EQ(staff->RemoveMeasure(1, false), second);
    EXPECT_EQ(staff->GetMeasureCount(), 2);
    EXPECT_EQ(staff->IndexOfMeasure(last), 1);
}

TEST(CStaff, MeasureSlotsViewTheRowFromFirstToLastWithEmptySlots)
{
    Grid grid(1, 4);
    CStaff* staff = grid.staff(0);
    staff->SetMeasureAt(2, nullptr);
    // Both ends are inclusive, and an empty slot inside the range comes back as null. A reversed
    // range, or one with an end outside slots 0 to 3, gives an empty view; it is not cut down to
    // the part that exists.
    const struct
    {
        int first, last;
        std::vector<CMeasure*> expected;
    } cases[] = {
        {0, 0, {grid.at(0, 0)}},
        {1, 3, {grid.at(0, 1), nullptr, grid.at(0, 3)}},
        {3, 1, {}},
        {-1, 2, {}},
        {2, 4, {}},
    };
    for (const auto& c : cases) {
        const auto slots = staff->GetMeasureSlots(c.first, c.last);
        EXPECT_EQ(std::vector<CMeasure*>(slots.begin(), slots.end()), c.expected)
            << c.first << ".." << c.last;
    }
}

TEST(CStaff, FindsAMeasureWhereverItsSlotMoves)
{
    Grid grid(2, 4);
    CStaff* staff = grid.staff(0);
    CMeasure* third = grid.at(0, 2);
    // The steps build on each other and must run in this order: 2, then 2 + 2 = 4, 3 and 2 again,
    // then -1 and 2. Asking after each step shows an index kept from an earlier answer that a
    // change of slots failed to update.
    const struct
    {
        const char* change;
        std::function<void()> apply;
        int expected;
    } steps[] = {
        {"first asked", [] {}, 2},
        {"two slots put in before it",
         [&] { staff->InsertMeasure(0, nullptr), staff->InsertMeasure(0, nullptr); }, 4},
        {"one slot taken out before it", [&] { staff->RemoveMeasureSlot(1); }, 3},
        {"the other taken out", [&] { staff->RemoveMeasureSlot(0); }, 2},
        {"forgotten by the row", [&] { staff->ForgetMeasure(third); }, -1},
        {"put back in its slot", [&] { staff->SetMeasureAt(2, third); }, 2},
    };
    for (const auto& step : steps) {
        step.apply();
        EXPECT_EQ(staff->IndexOfMeasure(third), step.expected) << step.change;
    }
    // The place a measure has in its own row means nothing in another row.
    EXPECT_EQ(grid.staff(1)->IndexOfMeasure(third), -1);
    // Slot 2 exists in both rows, so an index alone does not tell whose measure it is; the row
    // must also check that its own slot holds that very measure.
    EXPECT_EQ(grid.staff(1)->IndexOfMeasure(grid.at(1, 2)), 2);
    EXPECT_EQ(staff->IndexOfMeasure(grid.at(1, 2)), -1);
}

TEST(CStaff, DerivesClefKeyAndDynamicsLinksAcrossThreeMeasures)
{
    Grid grid(1, 3);
    CStaff* staff = grid.staff(0);
    CMeasure* m0 = grid.at(0, 0);
    CMeasure* m1 = grid.at(0, 1);
    CMeasure* m2 = grid.at(0, 2);
    auto* treble = new CClefChunk(70);
    m0->InsertChunk(treble);
    auto* bass = new CClefChunk(71);
    bass->SetKind(CClefChunk::kBass);
    // The position puts the clef change inside the measure, not at its start, so the start clef
    // and the end clef of the measure differ.
    bass->SetPosition(16000);
    m1->InsertChunk(bass);
    auto* key = new CKeySignatureChunk(72);
    key->SetKey(2, CKeySignatureChunk::kSharps, 0);
    key->AddMeasure(m0);
    auto* forte = new CDynaSymbolChunk(73);
    forte->SetPosition(8000);
    m1->InsertChunk(forte);

    // Each of the three calls derives one kind of link for the whole row. Only the measures that
    // hold a sign know of it until then.
    staff->UpdateClefLinks();
    staff->RelinkKeySignatures();
    staff->RelinkDynamics();
    EXPECT_EQ(m0->GetStartClef(), treble);
    EXPECT_EQ(m0->GetEndClef(), treble);
    EXPECT_EQ(m1->GetStartClef(), treble);
    EXPECT_EQ(m1->GetEndClef(), bass);
    EXPECT_EQ(m2->GetStartClef(), bass);
    EXPECT_EQ(m2->GetEndClef(), bass);
    // A clef counts from its own position on: 8000 still gives the treble clef, and exactly 16000
    // already gives the bass clef.
    EXPECT_EQ(m1->GetClefAt(8000), treble);
    EXPECT_EQ(m1->GetClefAt(16000), bass);
    EXPECT_EQ(m1->GetOwnStartClef(), nullptr);
    EXPECT_EQ(m0->GetOwnStartClef(), treble);
    // The middle measure belongs to both clefs: the treble clef is in force at its start and the
    // bass clef at its end.
    EXPECT_EQ(treble->GetMeasures(false).measures(), (std::vector<CMeasure*>{m0, m1}));
    EXPECT_EQ(bass->GetMeasures(true).measures(), (std::vector<CMeasure*>{m1, m2}));
    // The key was added to the first measure only; relinking carried it on to the end of the row.
    EXPECT_EQ(key->GetMeasures().measures(), (std::vector<CMeasure*>{m0, m1, m2}));
    EXPECT_TRUE(m0->HasOwnKeySignature());
    EXPECT_FALSE(m2->HasOwnKeySignature());
    // Dynamics have no value before the first sign. The sign lies at 8000, so the middle measure
    // starts with null and ends with it.
    EXPECT_EQ(m0->GetEndDynamics(), nullptr);
    EXPECT_EQ(m1->GetStartDynamics(), nullptr);
    EXPECT_EQ(m1->GetEndDynamics(), forte);
    EXPECT_EQ(m2->GetStartDynamics(), forte);
    EXPECT_EQ(m2->GetEndDynamics(), forte);

    // A key change in the last measure: it leaves the first key and the chain links both.
    auto* change = new CKeySignatureChunk(74);
    // The last measure is linked to the first key at this point. Relinking must take it out of
    // that key's list, leaving the first two measures there.
    change->SetKey(3, CKeySignatureChunk::kFlats, 1);
    change->AddMeasure(m2);
    staff->RelinkKeySignatures();
    EXPECT_EQ(key->GetMeasures().measures(), (std::vector<CMeasure*>{m0, m1}));
    EXPECT_EQ(key->GetNext(), change);
    EXPECT_EQ(change->GetPrevious(), key);
    EXPECT_TRUE(m2->HasOwnKeySignature());

    // Deleting the clef change re-derives the row: the treble clef runs on to the end.
    m1->RemoveChunk(bass, true, nullptr);
    // No relink call stands between the removal and these checks: RemoveChunk itself has to bring
    // the row's clef links up to date.
    EXPECT_EQ(m1->GetEndClef(), treble);
    EXPECT_EQ(m2->GetStartClef(), treble);
    EXPECT_EQ(treble->GetMeasures(true).measures(), (std::vector<CMeasure*>{m0, m1, m2}));
    EXPECT_TRUE(staff->IsPercussionStaff() == false && staff->IsTablatureStaff() == false);
    // Changing the kind of the existing clef is enough to turn the row into a percussion staff.
    // GetVoiceInstrument then returns null, so its callers must be ready for that.
    treble->SetKind(CClefChunk::kPercussion);
    EXPECT_TRUE(staff->IsPercussionStaff());
    EXPECT_EQ(staff->GetVoiceInstrument(0), nullptr) << "percussion voices play the document's instrument";
}

TEST(CStaff, ClefAndKeyLinksSurviveSaveAndLoad)
{
    Grid grid(1, 3);
    CStaff* staff = grid.staff(0);
    auto* treble = new CClefChunk(70);
    grid.at(0, 0)->InsertChunk(treble);
    auto* alto = new CClefChunk(71);
    alto->SetKind(4);
    alto->SetPosition(16000);
    alto->SetHidden(TRUE);
    grid.at(0, 1)->InsertChunk(alto);
    auto* key = new CKeySignatureChunk(72);
    key->SetKey(5, CKeySignatureChunk::kFlats, 1);
    key->AddMeasure(grid.at(0, 1));
    // Derives the links before the first save, as the loaded copy does before the second, so that
    // both saves start from the same state.
    staff->AfterLoad();

    CScoreWriteStream out;
    ASSERT_TRUE(staff->WriteRecord(out, false));
    // The measures go into the same stream after their staff, one record each; the systems are not
    // written.
    for (int y = 0; y < 3; ++y)
        ASSERT_TRUE(grid.at(0, y)->WriteRecord(out, false));
    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    CScoreObjectList list;
    ASSERT_TRUE(list.ReadRecords(in));
    vl::ScoreIdMap map;
    list.BuildIdMap(map);
    // The loaded row in a grid of its own.
    CSystemManager loaded;
    loaded.SetPartId(900);
    auto* copy = dynamic_cast<CStaff*>(map[staff->GetId()]);
    ASSERT_NE(copy, nullptr);
    loaded.InsertStaff(0, copy);
    for (int y = 0; y < 3; ++y) {
        // The measures refer to their systems by id. As no system was saved, new ones get the old
        // ids and are added to the map before the links are resolved.
        auto* system = new CSystem(grid.at(0, y)->GetSystem()->GetId());
        loaded.InsertSystem(y, system);
        map[system->GetId()] = system;
        system->SetMeasureAt(0, dynamic_cast<CMeasure*>(map[grid.at(0, y)->GetId()]));
    }
    // All links must be resolved before the first AfterLoad, because deriving clefs and keys needs
    // the row's measures in their slots.
    list.ResolveLinks(map);
    for (CScoreObject* object : list)
        object->AfterLoad();
    // Lets go of the objects without deleting them; the rows and systems built above go on using
    // them.
    list.Clear();

    CMeasure* m0 = copy->GetMeasureAt(0);
    CMeasure* m1 = copy->GetMeasureAt(1);
    CMeasure* m2 = copy->GetMeasureAt(2);
    ASSERT_TRUE(m0 && m1 && m2);
    EXPECT_EQ(m0->GetStartClef()->GetId(), 70u);
    EXPECT_EQ(m1->GetStartClef()->GetId(), 70u);
    EXPECT_EQ(m1->GetEndClef()->GetId(), 71u);
    EXPECT_EQ(m2->GetStartClef()->GetKind(), 4);
    EXPECT_TRUE(m2->GetStartClef()->IsHidden());
    // The key starts in the second measure, and nothing carries back to the measure before it.
    EXPECT_EQ(m0->GetKeySignature(), nullptr);
    ASSERT_NE(m1->GetKeySignature(), nullptr);
    // Both measures must share one key object after loading, not hold two equal ones.
    EXPECT_EQ(m1->GetKeySignature(), m2->GetKeySignature());
    EXPECT_TRUE(m1->HasOwnKeySignature());
    EXPECT_EQ(m2->GetKeySignature()->GetCount(), 5);
    EXPECT_EQ(m2->GetKeySignature()->GetCourtesy(), 1);

    // A second save writes the same bytes.
    CScoreWriteStream again;
    // The staff comes first and then its measures, as in the first save, since the two streams are
    // compared as a whole.
    ASSERT_TRUE(copy->WriteRecord(again, false));
    for (int y = 0; y < 3; ++y)
        ASSERT_TRUE(copy->GetMeasureAt(y)->WriteRecord(again, false));
    EXPECT_EQ(bytesOf(again), bytesOf(out));
}

TEST(CStaff, GrandStaffMembership)
{
    Grid grid(4, 1);
    // Row 0 has only a bracket, rows 1 and 2 begin and end one grand staff, and row 3 begins and
    // ends one of its own.
    const std::uint32_t flags[] = {7, CStaff::kGrand | CStaff::kGrandBegin,
                                   CStaff::kGrand | CStaff::kGrandEnd,
                                   CStaff::kGrand | CStaff::kGrandBegin | CStaff::kGrandEnd};
    for (int i = 0; i < 4; ++i)
        grid.staff(i)->SetGroupingFlags(flags[i]);
    EXPECT_FALSE(grid.staff(0)->IsInSameGrandStaff(grid.staff(0))) << "a bracket alone is no grand staff";
    EXPECT_TRUE(grid.staff(1)->IsInSameGrandStaff(grid.staff(1)));
    EXPECT_TRUE(grid.staff(1)->IsInSameGrandStaff(grid.staff(2)));
    EXPECT_TRUE(grid.staff(2)->IsInSameGrandStaff(grid.staff(1)));
    // Carrying the grand staff flag is not enough: the end flag of row 2 separates rows 1 and 3.
    EXPECT_FALSE(grid.staff(1)->IsInSameGrandStaff(grid.staff(3)));
    EXPECT_FALSE(grid.staff(3)->IsInSameGrandStaff(grid.staff(2)));
    EXPECT_FALSE(grid.staff(2)->IsInSameGrandStaff(grid.staff(0)));
}

TEST(CStaff, DamagedRowsLoadAndFreeWithoutFaults)
{
    Grid grid(1, 3);
    CStaff* staff = grid.staff(0);
    auto* treble = new CClefChunk(70);
    grid.at(0, 0)->InsertChunk(treble);
    auto* bass = new CClefChunk(71);
    bass->SetPosition(9000);
    grid.at(0, 1)->InsertChunk(bass);
    auto* key = new CKeySignatureChunk(72);
    key->AddMeasure(grid.at(0, 0));
    staff->AfterLoad();
    CScoreWriteStream out;
    ASSERT_TRUE(staff->WriteRecord(out, false));
    for (int y = 0; y < 3; ++y)
        ASSERT_TRUE(grid.at(0, y)->WriteRecord(out, false));
    const std::vector<BYTE> file = bytesOf(out);

    // Runs a whole load on the given bytes and frees the result. It asserts nothing, since damaged
    // data may fail to read; the test passes if no call crashes. No manager or system takes the
    // objects here, so the list itself deletes them at the end.
    const auto load = [](std::vector<BYTE> bytes) {
        std::vector<BYTE> framed{'Z', 'A', 'R', ' ', 0x02, 0x46};
        framed.insert(framed.end(), bytes.begin(), bytes.end());
        CScoreReadStream in(std::move(framed), nullptr);
        in.ReadHeader();
        CScoreObjectList list;
        // The result is ignored on purpose: whatever was read before a failure still goes through
        // linking, AfterLoad and deletion.
        list.ReadRecords(in);
        vl::ScoreIdMap map;
        list.BuildIdMap(map);
        list.ResolveLinks(map);
        for (CScoreObject* object : list)
            object->AfterLoad();
        list.DeleteAll();
    };
    load(file);
    // Shortens the file to each third length, starting with no bytes at all, so that the data end
    // inside many different fields.
    for (size_t cut = 0; cut < file.size(); cut += 3)
        load(std::vector<BYTE>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)));
    // Every byte changed in turn: ids that name the wrong objects, counts that run past the record.
    for (size_t i = 0; i < file.size(); ++i) {
        // 0 and 0xFF give the extremes, and flipping the lowest bit gives a near miss, such as id
        // 70 turning into 71, which names another object of the file.
        for (BYTE value : {BYTE(0), BYTE(0xFF), BYTE(file[i] ^ 1)}) {
            std::vector<BYTE> damaged = file;
            damaged[i] = value;
            load(damaged);
        }
    }
}

TEST(CStaff, DeletingItsContentsClosesTheRowInEveryColumn)
{
    for (bool collect : {false, true}) {
        // The grid is held by pointer so that it can be destroyed before the removed objects are.
        auto owned = std::make_unique<Grid>(3, 2);
        Grid& grid = *owned;
        CStaff* middle = grid.staff(1);
        // Kept by pointer, because this measure moves from row 2 to row 1 when the middle row
        // goes.
        CMeasure* below = grid.at(2, 1);
        auto* clef = new CClefChunk(70);
        grid.at(1, 0)->InsertChunk(clef);
        auto* key = new CKeySignatureChunk(71);
        key->AddMeasure(grid.at(1, 0));
        key->AddMeasure(grid.at(1, 1));
        EXPECT_TRUE(middle->IsEmpty());
        auto* anchor = new CLongChunkEnd(72, makeTag("slu["));
        grid.at(1, 1)->InsertChunk(anchor);
        EXPECT_TRUE(middle->IsEmpty()) << "clefs and anchors are no music";
        // The space above is set on the staff but read back from a measure, so the staff must pass
        // it on to its measures.
        middle->SetSpaceAbove(1234);
        EXPECT_EQ(grid.at(1, 1)->GetParam(0), 1234);

        CScoreObjectList removed;
        // With a list the removed objects are handed over and the caller must delete them; with
        // null the list stays empty.
        middle->DeleteContents(collect ? &removed : nullptr);
        ASSERT_EQ(grid.manager.GetStaffCount(), 2);
        EXPECT_EQ(grid.staff(1)->GetMeasureAt(1), below);
        // Taking the row out of the staff list is not enough: each system must drop its measure of
        // that row too, or rows and columns would no longer agree.
        EXPECT_EQ(grid.manager.GetSystem(1)->GetMeasureCount(), 2);
        EXPECT_EQ(grid.manager.GetSystem(1)->GetMeasureAt(1), below);
        EXPECT_EQ(grid.at(0, 1)->GetMeasureBelow(false), below);
        EXPECT_EQ(below->GetIndex(), 1);
        // Clef, anchor, key signature, two measures and the staff.
        EXPECT_EQ(removed.GetCount(), collect ? 6 : 0);
        // The removed objects outlive the grid they came from.
        owned.reset();
        // The six objects include the key signature once, though two measures were linked to it. A
        // second entry would make this call delete it twice.
        removed.DeleteAll();
    }
}

TEST(CStaff, MovesItsSpannersAndElementsToAnotherRow)
{
    Grid grid(2, 2);
    // The anchor lies in the second column, and moving it changes the row only: it must arrive in
    // the second measure of the other row.
    auto* anchor = new CLongChunkEnd(72, makeTag("slu["));
    grid.at(0, 1)->InsertChunk(anchor);
    grid.staff(0)->MoveSpannersTo(grid.staff(1));
    EXPECT_TRUE(grid.at(0, 1)->GetChunks().empty());
    EXPECT_EQ(anchor->GetMeasure(), grid.at(1, 1));
}
