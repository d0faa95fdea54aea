/*
 * Checks a measure as a stored record, as a cell of the grid of staves and systems, and as the
 * owner of a list of elements ordered by place. Records are written byte by byte or by the measure
 * itself, read into an object list, linked through an id map and finished by AfterLoad, in that
 * order, because elements read from a file are sorted only at the last step. Other tests insert,
 * move and remove elements directly and compare the ids that remain. Objects taken out of a list
 * or the grid are deleted by the test where nothing else holds them.
 */
#include "elements/ClefChunk.h"
#include "elements/KeySignatureChunk.h"
#include "elements/LongChunkEnd.h"
#include "score/ChunkFactory.h"
#include "score/ScoreObjectList.h"
#include "score/TypeTag.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>
#include <memory>

using vl::makeTag;
using vl::test::bytesOf;
using vl::test::Grid;
using vl::test::versionedStream;

namespace {

// A measure body as a file of the version stores it.
std::vector<BYTE> measureBody(std::uint16_t version, const std::vector<std::uint32_t>& elementIds,
                              std::int16_t page = -1)
{
    // The order of the writes is the file format. Fields that came with a later version are left
    // out for earlier ones, so the same call gives bodies of different length.
    CScoreWriteStream out;
    out.Write(std::uint32_t(11)); // system
    out.Write(std::uint32_t(12)); // staff
    out.Write(std::uint32_t(0));  // key signature
    out.Write(std::uint32_t(3000));
    out.Write(std::uint32_t(1500));
    out.Write(std::uint16_t(700));
    if (version >= 518)
        out.Write(std::uint32_t(0x08800000));
    if (version >= 576) {
        out.Write(std::uint32_t(0x8001)); // bottom-line step, then the line count
        out.Write(std::uint32_t(4));
    }
    if (version >= 580)
        out.Write(std::uint32_t(0x5));
    // The page decides whether a rectangle follows: with -1 the four edges are absent from the
    // record, otherwise they come as left, right, top and bottom.
    out.Write(page);
    if (page != -1)
        for (std::uint32_t edge : {10u, 90u, 20u, 80u})
            out.Write(edge);
    out.Write(std::uint8_t(0)); // hidden
    out.Write(std::uint8_t(7)); // repeat last, any non-zero
    out.Write(std::uint16_t(elementIds.size()));
    for (auto id : elementIds)
        out.Write(id);
    return bytesOf(out);
}

} // namespace

TEST(CMeasure, ReadsEachVersionAndKeepsDefaultsOfMissingFields)
{
    struct Case
    {
        std::uint16_t version;
        std::int32_t position, bottom, lines, mask;
    };
    // The versions sit on both sides of each threshold. A field the version lacks must keep its
    // default: 517 has no position and stays at 0x087FF900, 575 has no line fields and stays at
    // 0x8000 with 5 lines, and 576 has no mask and stays at 0.
    const Case cases[] = {
        {517, 0x087FF900, 0x8000, 5, 0}, {518, 0x08800000, 0x8000, 5, 0}, {575, 0x08800000, 0x8000, 5, 0},
        {576, 0x08800000, 0x8001, 4, 0}, {580, 0x08800000, 0x8001, 4, 5}, {582, 0x08800000, 0x8001, 4, 5},
    };
    for (const auto& c : cases) {
        auto in = versionedStream(c.version, measureBody(c.version, {5, 6}, 2));
        CMeasure measure(1);
        measure.Read(in);
        EXPECT_FALSE(in.HasFailed()) << c.version;
        // Reaching the end exactly shows that the fields read were those the version has; one
        // field too many or too few would fail here or shift the values below.
        EXPECT_TRUE(in.AtEnd()) << c.version;
        EXPECT_EQ(measure.GetParam(0), 3000);
        EXPECT_EQ(measure.GetParam(1), 1500);
        EXPECT_EQ(measure.GetParam(2), 700);
        EXPECT_EQ(measure.GetParam(3), c.position) << c.version;
        EXPECT_EQ(measure.GetParam(4), c.lines) << c.version;
        EXPECT_EQ(measure.GetParam(5), c.bottom) << c.version;
        EXPECT_EQ(measure.GetParam(6), c.mask) << c.version;
        EXPECT_FALSE(measure.IsShown());
        EXPECT_TRUE(measure.IsRepeatLast());
        EXPECT_EQ(measure.GetRecogRect().m_page, 2);
        EXPECT_EQ(measure.GetRecogRect().m_right, 90u);
        EXPECT_EQ(measure.GetRecogRect().m_top, 20u);
        // The links are still bare ids at this point: list 0 names the system, 1 the staff, 2 the
        // elements and 3 the key signature.
        ASSERT_EQ(measure.GetLinkListCount(), 4);
        EXPECT_EQ(measure.GetLinkList(0)[0], 11u);
        EXPECT_EQ(measure.GetLinkList(1)[0], 12u);
        EXPECT_EQ(std::vector<std::uint32_t>(measure.GetLinkList(2).begin(), measure.GetLinkList(2).end()),
                  (std::vector<std::uint32_t>{5, 6}));
    }
}

TEST(CMeasure, DamagedRecordsFailOrAreBounded)
{
    // Cut short inside the element ids.
    auto body = measureBody(582, {5, 6});
    // An id takes four bytes, so two bytes less cut the last one in half while the count still
    // promises two ids.
    body.resize(body.size() - 2);
    auto cut = versionedStream(582, body);
    CMeasure measure(1);
    measure.Read(cut);
    EXPECT_TRUE(cut.HasFailed());

    // A line count no staff has.
    auto lines = measureBody(582, {});
    // Offset 30 follows five words (20), the 16-bit field (22), the position (26) and the
    // bottom-line step (30). The count becomes 0x7F000004.
    lines[30] = 0x7F; // high byte of the line count
    auto in = versionedStream(582, lines);
    CMeasure wide(2);
    wide.Read(in);
    // An impossible count is not a read error: reading goes on, and both the line count and the
    // bottom-line step fall back to their defaults.
    EXPECT_FALSE(in.HasFailed());
    EXPECT_EQ(wide.GetParam(4), 5);
    EXPECT_EQ(wide.GetParam(5), 0x8000);
}

TEST(CMeasure, ParametersLinesAndTablaturePitches)
{
    CMeasure measure(1);
    EXPECT_EQ(measure.GetParam(3), 0x087FF900);
    EXPECT_EQ(measure.GetParam(7), 0);
    // Indexes run from 0 to 6. Setting outside of them does nothing, and reading there gives 0.
    measure.SetParam(-1, 5);
    measure.SetParam(7, 5);
    EXPECT_EQ(measure.GetParam(-1), 0);

    struct Case
    {
        int count, lines, mask, bottom, visible;
    };
    // Two lines are kept as three with the middle one hidden: mask 2 sets bit 1, so 3 are stored
    // and 2 are visible. The other counts are stored as they are, with an empty mask, and just the
    // bottom-line step moves.
    for (const Case& c : {Case{2, 3, 2, 0x8002, 2}, Case{1, 1, 0, 0x8004, 1}, Case{6, 6, 0, 0x7FFF, 6},
                          Case{5, 5, 0, 0x8000, 5}}) {
        measure.SetStaffLines(c.count);
        EXPECT_EQ(measure.GetParam(4), c.lines) << c.count;
        EXPECT_EQ(measure.GetParam(6), c.mask) << c.count;
        EXPECT_EQ(measure.GetParam(5), c.bottom) << c.count;
        EXPECT_EQ(measure.GetVisibleStaffLineCount(), c.visible) << c.count;
    }
    measure.SetParam(6, 0xFFFFFFFF - 1); // every line but the first hidden, bits beyond the count ignored
    EXPECT_EQ(measure.GetVisibleStaffLineCount(), 1);

    // The number of lines chooses the tuning: the same arguments 0 and 0 give 52 with six lines
    // and 40 with four.
    measure.SetStaffLines(6);
    EXPECT_EQ(measure.GetTabPitch(0, 0), 52);
    EXPECT_EQ(measure.GetTabPitch(5, 3), 79);
    measure.SetStaffLines(4);
    EXPECT_EQ(measure.GetTabPitch(0, 0), 40);
    EXPECT_EQ(measure.GetTabPitch(6, 0), -1) << "a string beyond the tuning table";
    EXPECT_EQ(measure.GetTabPitch(-1, 0), -1);
}

TEST(CMeasure, NavigatesTheGrid)
{
    // Rows are staves and columns are systems: next and previous move along a staff, above and
    // below stay in the system and change the staff.
    Grid grid(3, 3);
    CMeasure* middle = grid.at(1, 1);
    EXPECT_EQ(middle->GetIndex(), 1);
    EXPECT_EQ(middle->GetNextMeasure(), grid.at(1, 2));
    EXPECT_EQ(middle->GetPrevMeasure(), grid.at(1, 0));
    EXPECT_EQ(grid.at(1, 2)->GetNextMeasure(), nullptr);
    EXPECT_EQ(grid.at(1, 0)->GetPrevMeasure(), nullptr);
    EXPECT_EQ(middle->GetMeasureBelow(false), grid.at(2, 1));
    EXPECT_EQ(middle->GetMeasureAbove(false), grid.at(0, 1));
    EXPECT_EQ(grid.at(2, 1)->GetMeasureBelow(false), nullptr);
    EXPECT_EQ(grid.at(2, 1)->GetMeasureBelow(true), nullptr);

    // With true the search passes over a measure that is not laid out, so from staff 0 it lands on
    // staff 2. With false the direct neighbour is returned whatever its state.
    grid.at(1, 0)->SetLaidOut(false);
    EXPECT_EQ(grid.at(0, 0)->GetMeasureBelow(true), grid.at(2, 0));
    EXPECT_EQ(grid.at(0, 0)->GetMeasureBelow(false), grid.at(1, 0));
    EXPECT_EQ(grid.at(2, 0)->GetMeasureAbove(true), grid.at(0, 0));

    // A measure that no system holds has no neighbours.
    CMeasure loose(5);
    EXPECT_EQ(loose.GetIndex(), -1);
    EXPECT_EQ(loose.GetNextMeasure(), nullptr);
    EXPECT_EQ(loose.GetMeasureBelow(true), nullptr);
}

TEST(CMeasure, KeepsEqualPositionsInEntryOrderAcrossSaveAndLoad)
{
    Grid grid(1, 1);
    CMeasure* measure = grid.at(0, 0);
    const struct
    {
        const char* tag;
        std::uint32_t id, position;
    } elements[] = {{"slu]", 50, 20000}, {"slu[", 51, 100},   {"tup[", 52, 20000},
                    {"slu[", 53, 100},   {"al8]", 54, 20000}, {"cre[", 55, 0}};
    for (const auto& e : elements) {
        // makeTag takes an array of five characters, and the pointer in the table has lost that
        // size. The cast gives it back, so a tag in the table has to be four letters long.
        auto* anchor = new CLongChunkEnd(e.id, makeTag(*reinterpret_cast<const char(*)[5]>(e.tag)));
        anchor->SetPosition(e.position);
        measure->InsertChunk(anchor);
    }
    const auto ids = [](const CMeasure& m) {
        std::vector<std::uint32_t> result;
        for (const auto* e : m.GetChunks())
            result.push_back(e->GetId());
        return result;
    };
    // Position 0 comes first (55), then the two at 100 as they were entered (51, 53), then the
    // three at 20000 (50, 52, 54).
    ASSERT_EQ(ids(*measure), (std::vector<std::uint32_t>{55, 51, 53, 50, 52, 54}));
    // Sorting a list already in order must leave equal positions alone; an unstable sort could
    // swap 51 and 53 here.
    measure->SortChunks();
    EXPECT_EQ(ids(*measure), (std::vector<std::uint32_t>{55, 51, 53, 50, 52, 54}));

    CScoreWriteStream out;
    ASSERT_TRUE(measure->WriteRecord(out, false));
    CScoreObjectList list;
    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    ASSERT_TRUE(list.ReadRecords(in));
    // The measure and its six elements.
    ASSERT_EQ(list.GetCount(), 7);
    vl::ScoreIdMap map;
    list.BuildIdMap(map);
    // A second system and staff under the ids of the grid's own, so the links in the record find
    // them. They list the measure as pending from their side as well, because the link is resolved
    // from both ends.
    CSystem otherSystem(grid.at(0, 0)->GetSystem()->GetId());
    CStaff otherStaff(grid.staff(0)->GetId());
    otherStaff.AddPendingMeasureId(measure->GetId());
    otherSystem.AddPendingMeasureId(measure->GetId());
    map[otherSystem.GetId()] = &otherSystem;
    map[otherStaff.GetId()] = &otherStaff;
    // Links first, for the whole list, and AfterLoad afterwards: it sorts elements that the
    // measure must already have been given.
    list.ResolveLinks(map);
    for (CScoreObject* object : list)
        object->AfterLoad();
    auto* loaded = dynamic_cast<CMeasure*>(list.GetAt(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ids(*loaded), ids(*measure));
    EXPECT_EQ(loaded->GetSystem(), &otherSystem);
    EXPECT_EQ(loaded->GetStaff(), &otherStaff);

    // The same bytes again: the grid ids are the same.
    CScoreWriteStream again;
    ASSERT_TRUE(loaded->WriteRecord(again, false));
    EXPECT_EQ(bytesOf(again), bytesOf(out));
    // Clear empties the list without deleting its objects. The measure is then deleted by hand,
    // while the system and staff it points to still exist.
    list.Clear();
    delete loaded;
}

TEST(CMeasure, AnInsertPutsTheWholeListInOrderWhenAPlaceChangedBehindIt)
{
    Grid grid(1, 1);
    CMeasure* measure = grid.at(0, 0);
    const auto insert = [&](std::uint32_t id, std::uint32_t position) {
        auto* anchor = new CLongChunkEnd(id, makeTag("slu["));
        anchor->SetPosition(position);
        measure->InsertChunk(anchor);
        return anchor;
    };
    const auto ids = [&] {
        std::vector<std::uint32_t> result;
        for (const auto* e : measure->GetChunks())
            result.push_back(e->GetId());
        return result;
    };
    insert(60, 5000);
    CLongChunkEnd* moved = insert(61, 9000);
    insert(62, 9000);
    insert(63, 100);
    ASSERT_EQ(ids(), (std::vector<std::uint32_t>{63, 60, 61, 62}));
    // A place set without the measure knowing leaves the list out of order until the next insert.
    moved->SetPosition(0);
    // Before this call the list reads 63, 60, 61, 62 at places 100, 5000, 0 and 9000. A search for
    // the slot of 64 alone would leave 61 where it was. The whole list is ordered instead: 61
    // moves to the front, and 64 lands after 60, which had the same place earlier.
    insert(64, 5000);
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{61, 63, 60, 64, 62}));
}

TEST(CMeasure, ALoadedElementJoinsAtTheEndUntilTheLoadFinishesAndAnInsertedOneInPlace)
{
    Grid grid(1, 1);
    CMeasure* measure = grid.at(0, 0);
    const auto anchor = [](std::uint32_t id, std::uint32_t position) {
        auto* made = new CLongChunkEnd(id, makeTag("slu["));
        made->SetPosition(position);
        return made;
    };
    const auto ids = [&] {
        std::vector<std::uint32_t> result;
        for (const auto* e : measure->GetChunks())
            result.push_back(e->GetId());
        return result;
    };
    // A clef's own attach hands the way it joins on as well.
    auto* clef = new CClefChunk(72);
    // Attached as loaded, they stay in the order they came, although 9000 stands before 100. This
    // keeps the order of the file until AfterLoad sorts once.
    for (CMeasureChunk* element :
         {static_cast<CMeasureChunk*>(anchor(70, 9000)), static_cast<CMeasureChunk*>(anchor(71, 100)),
          static_cast<CMeasureChunk*>(clef)})
        ASSERT_TRUE(element->AttachToMeasure(measure, CMeasureChunk::Join::kLoaded));
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{70, 71, 72}));
    measure->AfterLoad();
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{72, 71, 70}));
    // Without the second argument the element is put in its place at once, here between 100 and
    // 9000.
    EXPECT_TRUE(anchor(73, 5000)->AttachToMeasure(measure));
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{72, 71, 73, 70}));
    // An element that does not name the measure as its owner is not listed by a load-time insert.
    const std::unique_ptr<CLongChunkEnd> stray(anchor(74, 0));
    measure->InsertLoadedChunk(stray.get());
    EXPECT_EQ(ids(), (std::vector<std::uint32_t>{72, 71, 73, 70}));
}

TEST(CMeasure, LinkResolutionTakesEachElementOnceAndTheKeyAsKey)
{
    CScoreWriteStream out;
    // The record names the owning measure first, then the place. Link resolution compares this
    // owner with the measure that lists the element.
    const auto anchor = [&](std::uint32_t id, std::uint32_t measure, std::uint32_t position) {
        out.BeginRecord(makeTag("slu["), id);
        out.Write(measure);
        out.Write(position);
        out.Write(std::uint32_t(0));
        out.EndRecord();
    };
    const auto measure = [&](std::uint32_t id, std::uint32_t key, std::vector<std::uint32_t> elements) {
        out.BeginRecord(makeTag("meas"), id);
        // System and staff are 0, so these measures are linked to no grid. The fields follow the
        // newest layout, with line fields and mask, and the page of -1 means that no rectangle
        // follows.
        for (std::uint32_t word : {0u, 0u, key, 2286u, 2286u})
            out.Write(word);
        out.Write(std::uint16_t(609));
        for (std::uint32_t word : {0x087FF900u, 0x8000u, 5u, 0u})
            out.Write(word);
        out.Write(std::int16_t(-1));
        out.Write(std::uint8_t(1));
        out.Write(std::uint8_t(0));
        out.Write(std::uint16_t(elements.size()));
        for (auto e : elements)
            out.Write(e);
        out.EndRecord();
    };
    // Measure 1 names element 10 twice, its key signature 30 among its elements, and an id (99) without a
    // record; measure 2 also claims element 10.
    measure(1, 30, {10, 10, 30, 99, 11});
    measure(2, 0, {10, 12});
    anchor(10, 1, 500);
    anchor(11, 1, 100);
    anchor(12, 2, 0);
    out.BeginRecord(makeTag("kysg"), 30);
    for (std::uint8_t b : {128, 2, 1, 0})
        out.Write(b);
    out.EndRecord();

    CScoreObjectList list;
    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    ASSERT_TRUE(list.ReadRecords(in));
    vl::ScoreIdMap map;
    list.BuildIdMap(map);
    list.ResolveLinks(map);
    for (CScoreObject* object : list)
        object->AfterLoad();
    auto* first = dynamic_cast<CMeasure*>(map[1]);
    auto* second = dynamic_cast<CMeasure*>(map[2]);
    auto* key = dynamic_cast<CKeySignatureChunk*>(map[30]);
    ASSERT_TRUE(first && second && key);
    // Five ids shrink to two elements: the second 10 is a repeat, 30 becomes the key signature and
    // 99 finds no object.
    ASSERT_EQ(first->GetChunks().size(), 2u);
    EXPECT_EQ(first->GetChunks()[0]->GetId(), 11u) << "sorted by position";
    EXPECT_EQ(first->GetChunks()[1]->GetId(), 10u);
    ASSERT_EQ(second->GetChunks().size(), 1u) << "the element stays with the measure that took it first";
    EXPECT_EQ(second->GetChunks()[0]->GetId(), 12u);
    EXPECT_EQ(first->GetKeySignature(), key);
    EXPECT_TRUE(first->HasOwnKeySignature());
    EXPECT_EQ(key->GetCount(), 2);
    EXPECT_EQ(first->FindChunkById(30), key);

    // Writing names the key signature and puts its record after the elements.
    CScoreWriteStream again;
    ASSERT_TRUE(first->WriteRecord(again, false));
    auto reread = CScoreReadStream::FromWriteStream(again, nullptr);
    CScoreObjectList copy;
    ASSERT_TRUE(copy.ReadRecords(reread));
    // The measure, its two elements and the key signature, which comes last and is named in link
    // list 3 instead of list 2.
    ASSERT_EQ(copy.GetCount(), 4);
    EXPECT_EQ(copy.GetAt(3)->GetTag(), makeTag("kysg"));
    EXPECT_EQ(copy.GetAt(0)->GetLinkList(3)[0], 30u);
    copy.DeleteAll();

    // The list must let go before the measures are deleted, since they take their elements with
    // them and the list would be left with dead pointers.
    list.Clear();
    delete first; // drops the key signature it alone was governed by
    delete second;
}

TEST(CMeasure, OldFileSettersFillThePendingLists)
{
    CMeasure measure(1);
    measure.AddPendingChunkId(7);
    // The staff comes first and the system second, the reverse of the link lists, where 0 is the
    // system. Setting the grid between the two element ids must not drop the one already pending.
    measure.SetPendingGrid(3, 4);
    measure.AddPendingChunkId(8);
    measure.SetPendingKeySignatureId(9);
    ASSERT_EQ(measure.GetLinkListCount(), 4);
    EXPECT_EQ(measure.GetLinkList(0)[0], 4u);
    EXPECT_EQ(measure.GetLinkList(1)[0], 3u);
    EXPECT_EQ(measure.GetLinkList(2).size(), 2u);
    EXPECT_EQ(measure.GetLinkList(3)[0], 9u);
}

TEST(CMeasure, CopyMarkedWritingPutsTheOwnStartClefFirst)
{
    Grid grid(1, 1);
    CMeasure* measure = grid.at(0, 0);
    auto* clef = new CClefChunk(60);
    measure->InsertChunk(clef);
    auto* marked = new CLongChunkEnd(61, makeTag("slu["));
    marked->SetPosition(4000);
    measure->InsertChunk(marked);
    auto* unmarked = new CLongChunkEnd(62, makeTag("slu]"));
    unmarked->SetPosition(8000);
    measure->InsertChunk(unmarked);
    // Just this element is marked. The clef goes along without a mark because it stands at the
    // start of the measure, while 62 is left out of both the id list and the records.
    marked->SetShownSelected(TRUE);

    CScoreWriteStream out;
    ASSERT_TRUE(measure->WriteRecord(out, true));
    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    CScoreObjectList list;
    ASSERT_TRUE(list.ReadRecords(in));
    ASSERT_EQ(list.GetCount(), 3);
    const auto ids = list.GetAt(0)->GetLinkList(2);
    EXPECT_EQ(std::vector<std::uint32_t>(ids.begin(), ids.end()), (std::vector<std::uint32_t>{60, 61}));
    EXPECT_EQ(list.GetAt(1)->GetId(), 60u);
    EXPECT_EQ(list.GetAt(2)->GetId(), 61u);
    // The copies read from the stream have no other owner, so here the list deletes them, unlike a
    // list that was cleared.
    list.DeleteAll();
}

TEST(CMeasure, ElementsOfAnotherMeasureAreNeverRemovedHere)
{
    CMeasure one(1), two(2);
    auto* anchor = new CLongChunkEnd(5, makeTag("slu["));
    one.InsertChunk(anchor);
    // The owner is checked first: a measure that does not hold the element refuses, returns false
    // and changes nothing on either side.
    EXPECT_FALSE(two.RemoveChunk(anchor, true, nullptr));
    EXPECT_EQ(anchor->GetMeasure(), &one);
    // A slur anchor is listed in the measure but does not count as music.
    EXPECT_TRUE(one.HoldsNoMusic());
    // The element changes owner as well as list; without the new owner the removal from the second
    // measure below would be refused.
    one.MoveAllChunksTo(&two);
    EXPECT_TRUE(one.GetChunks().empty());
    EXPECT_EQ(anchor->GetMeasure(), &two);
    EXPECT_TRUE(two.RemoveChunk(anchor, true, nullptr));
    EXPECT_TRUE(two.GetChunks().empty());
}

TEST(CMeasure, LeavesTheGridOnlyFromSlotsThatHoldIt)
{
    Grid grid(2, 2);
    CMeasure* measure = grid.at(1, 1);
    auto* key = new CKeySignatureChunk(80);
    // The key signature governs this measure and no other, so it is left without a purpose when
    // the measure goes and must leave along with it.
    key->AddMeasure(measure);
    CScoreObjectList removed;
    // With a list given, what is taken out is handed over instead of deleted, so the caller owns
    // it from here on.
    measure->DetachFromGrid(&removed);
    // The slot is emptied but not closed up, so the measures after it would keep their index.
    EXPECT_EQ(grid.manager.GetSystem(1)->GetMeasureAt(1), nullptr);
    EXPECT_EQ(grid.staff(1)->GetMeasureAt(1), nullptr);
    EXPECT_EQ(grid.at(0, 1)->GetMeasureBelow(false), nullptr);
    ASSERT_EQ(removed.GetCount(), 2) << "the key signature it alone kept, then the measure";
    EXPECT_EQ(removed.GetAt(0), key);
    EXPECT_EQ(removed.GetAt(1), measure);
    removed.DeleteAll();

    // A measure that names a system without being held by it leaves every slot of the system alone.
    auto* stray = new CMeasure(81);
    // The measure knows the system but stands in none of its slots, so its index is -1. Destroying
    // it must not use that index or empty slot 0 by mistake.
    stray->SetSystem(grid.manager.GetSystem(0), true);
    stray->Destroy(nullptr);
    EXPECT_EQ(grid.at(0, 0)->GetSystem(), grid.manager.GetSystem(0));
    EXPECT_EQ(grid.manager.GetSystem(0)->GetMeasureAt(0), grid.at(0, 0));
    EXPECT_EQ(grid.manager.GetSystem(0)->GetMeasureCount(), 2);
}

TEST(CMeasureChunk, PlacesItselfInItsSystem)
{
    Grid grid(1, 3);
    grid.manager.GetSystem(1)->SetWidths(10668, 12000, 1000, 1000);
    auto* anchor = new CLongChunkEnd(5, makeTag("slu["));
    anchor->SetPosition(16384);
    grid.at(0, 1)->InsertChunk(anchor);
    // The width of 12000 less the two margins of 1000 leaves 10000. Position 16384 is half of the
    // 32768 steps of a measure, giving 5000, and the left margin is added.
    EXPECT_EQ(anchor->GetX(), 1000 + 5000);
    EXPECT_EQ(anchor->GetStaff(), grid.staff(0));
    // The system index fills the high half and the place the low half, so comparing two keys
    // orders elements by system first and by place within it.
    EXPECT_EQ(anchor->GetOrderKey(), (std::uint64_t(1) << 32) | 16384u);
    CLongChunkEnd loose(6, makeTag("slu]"));
    // Without a measure there is no system to measure from: the answers are 0 and null.
    EXPECT_EQ(loose.GetX(), 0);
    EXPECT_EQ(loose.GetStaff(), nullptr);
}
