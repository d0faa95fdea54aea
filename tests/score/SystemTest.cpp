/*
 * Tests the records of score columns at a lower level than the grid's own save. The first test
 * fills a grid with clefs, keys, anchors and parameters, writes its staves and columns one by one,
 * reloads the bytes and expects the same links, values and bytes again. The second writes records
 * by hand in which two columns claim one measure, and resolves them without a grid.
 */
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "score/ScoreObjectList.h"
#include "score/TypeTag.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

using vl::makeTag;
using vl::test::bytesOf;
using vl::test::Grid;

namespace {

// Writes the staves first and then the columns, always in this order, because the tests compare
// the results byte by byte. EXPECT is used since a function with a return value cannot hold an
// ASSERT.
std::vector<BYTE> saveRecords(const CSystemManager& grid)
{
    CScoreWriteStream out;
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        EXPECT_TRUE(grid.GetStaff(s)->WriteRecord(out, false));
    for (int y = 0; y < grid.GetSystemCount(); ++y)
        EXPECT_TRUE(grid.GetSystem(y)->WriteRecord(out));
    return bytesOf(out);
}

} // namespace

TEST(CSystem, AGridOfThreeStavesAndFiveSystemsSavesAndReloadsIdentically)
{
    Grid grid(3, 5);
    grid.manager.GetSystem(2)->SetWidths(8000, 8000, 0, 0);
    grid.manager.GetSystem(2)->SetParam(0, -40);
    grid.manager.GetSystem(2)->SetParam(4, 7);
    grid.manager.GetSystem(3)->SetParam(5, 0);
    grid.manager.GetSystem(4)->SetMultiRestCount(6);
    for (int s = 0; s < 3; ++s) {
        auto* clef = new CClefChunk(grid.nextId++);
        // Staff 2 alone gets the bass clef, so a clef restored on the wrong staff would show up.
        clef->SetKind(s == 2 ? CClefChunk::kBass : CClefChunk::kTreble);
        grid.at(s, 0)->InsertChunk(clef);
        auto* key = new CKeySignatureChunk(grid.nextId++);
        key->SetKey(3, CKeySignatureChunk::kFlats, 0);
        // The key joins in column 1, so after loading column 0 must have none while column 4 must
        // still have it.
        key->AddMeasure(grid.at(s, 1));
        auto* anchor = new CLongChunkEnd(grid.nextId++, makeTag("slu["));
        anchor->SetPosition(1000u * static_cast<std::uint32_t>(s));
        grid.at(s, 3)->InsertChunk(anchor);
        grid.at(s, 2)->SetParam(0, 3000 + s);
        // Runs after the staff's clef, key and anchor are in place and before anything is saved.
        grid.staff(s)->AfterLoad();
    }
    const std::vector<BYTE> first = saveRecords(grid.manager);

    CSystemManager loaded;
    loaded.SetPartId(900);
    ASSERT_TRUE(vl::test::loadGridRecords(first, loaded));
    ASSERT_EQ(loaded.GetStaffCount(), 3);
    ASSERT_EQ(loaded.GetSystemCount(), 5);
    // Each cell is checked from three sides: the column's slot, the measure's own links and the
    // staff's list must agree.
    for (int y = 0; y < 5; ++y) {
        for (int s = 0; s < 3; ++s) {
            CMeasure* measure = loaded.GetSystem(y)->GetMeasureAt(s);
            ASSERT_NE(measure, nullptr);
            EXPECT_EQ(measure->GetSystem(), loaded.GetSystem(y));
            EXPECT_EQ(measure->GetStaff(), loaded.GetStaff(s));
            EXPECT_EQ(loaded.GetStaff(s)->GetMeasureAt(y), measure);
        }
    }
    EXPECT_EQ(loaded.GetSystem(2)->GetNominalWidth(), 8000);
    EXPECT_EQ(loaded.GetSystem(2)->GetParam(0), -40);
    EXPECT_EQ(loaded.GetSystem(3)->GetParam(5), 0);
    EXPECT_EQ(loaded.GetSystem(4)->GetMultiRestCount(), 6u);
    // The clef was inserted only in column 0; reading it in column 4 shows that it is carried
    // along the staff.
    EXPECT_EQ(loaded.GetSystem(4)->GetMeasureAt(2)->GetStartClef()->GetKind(), CClefChunk::kBass);
    EXPECT_EQ(loaded.GetSystem(4)->GetMeasureAt(1)->GetKeySignature()->GetCount(), 3);
    EXPECT_EQ(loaded.GetSystem(0)->GetMeasureAt(1)->GetKeySignature(), nullptr);

    EXPECT_EQ(saveRecords(loaded), first);
}

TEST(CSystem, ParametersAndDamagedMeasureLists)
{
    CSystem system(1);
    EXPECT_EQ(system.GetParam(5), 1) << "a new column plays its time signature's length";
    // Parameter 5 acts as a flag: 9 reads back as 1, while the 0 set in the test above stays 0.
    system.SetParam(5, 9);
    EXPECT_EQ(system.GetParam(5), 1);
    // Index 6 takes no value, and it answers 0 just as -1 does.
    system.SetParam(6, 3);
    EXPECT_EQ(system.GetParam(6), 0);
    EXPECT_EQ(system.GetParam(-1), 0);

    // Two columns that list the same measure: the first to take it keeps it.
    CScoreWriteStream out;
    for (std::uint32_t id : {10u, 11u}) {
        out.BeginRecord(makeTag("syst"), id);
        for (std::uint32_t word : {0u, 0u, 0u, 0u, 0u})
            out.Write(word);
        // The list has two entries, both naming measure 20, so the measure is repeated within a
        // column as well as across the two.
        out.Write(std::uint16_t(2));
        out.Write(std::uint32_t(20));
        out.Write(std::uint32_t(20));
        out.Write(std::uint32_t(5000));
        out.Write(std::uint16_t(0));
        for (int i = 0; i < 4; ++i)
            out.Write(std::uint32_t(0));
        out.Write(std::uint8_t(1));
        out.EndRecord();
    }
    out.BeginRecord(makeTag("meas"), 20);
    for (std::uint32_t word : {11u, 0u, 0u, 2286u, 2286u})
        out.Write(word);
    out.Write(std::uint16_t(609));
    for (std::uint32_t word : {0x087FF900u, 0x8000u, 5u, 0u})
        out.Write(word);
    out.Write(std::int16_t(-1));
    out.Write(std::uint16_t(0x0100));
    out.Write(std::uint16_t(0));
    out.EndRecord();
    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    CScoreObjectList list;
    ASSERT_TRUE(list.ReadRecords(in));
    vl::ScoreIdMap map;
    // Record 10 comes before record 11 in the list, so the first column takes the measure when the
    // links are resolved.
    list.BuildIdMap(map);
    list.ResolveLinks(map);
    auto* first = dynamic_cast<CSystem*>(map[10]);
    auto* second = dynamic_cast<CSystem*>(map[11]);
    // dynamic_cast gives null for an object of another type, so the test stops here before using
    // either pointer.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetMeasureAt(0), map[20]);
    EXPECT_EQ(first->GetMeasureAt(1), nullptr) << "a measure fills one slot";
    EXPECT_EQ(second->GetMeasureAt(0), nullptr);
    EXPECT_EQ(dynamic_cast<CMeasure*>(map[20])->GetSystem(), first);
    // No grid takes these objects over, so they are deleted through the list.
    list.DeleteAll();
}
