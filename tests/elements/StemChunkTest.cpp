#include "ChordFixture.h"

#include "elements/BeamChunkData.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>

using vl::makeTag;

namespace {

using vl::test::ChordFixture;

struct PlacementCase
{
    const char* name;
    std::vector<std::uint32_t> positions; // in insertion order
    bool stemDown;
    std::vector<std::uint8_t> sides; // lowest head first: 1 left of the stem, 0 right
    bool displaced;
};

TEST(CStemChunk, PlacesHeadsOnBothSidesOfTheStem)
{
    const PlacementCase cases[] = {
        {"seconds, stem up", {0x87FFF, 0x88000, 0x87FFE}, false, {1, 0, 1}, true},
        {"seconds, stem down", {0x87FFE, 0x87FFF, 0x88000}, true, {0, 1, 0}, true},
        {"unison", {0x88004, 0x88004}, false, {1, 0}, true},
        {"third", {0x88000, 0x88002}, false, {1, 1}, false},
        {"third, stem down", {0x88000, 0x88002}, true, {0, 0}, false},
        {"cluster of four, stem up", {0x88000, 0x88001, 0x88002, 0x88003}, false, {1, 0, 1, 0}, true},
        {"second and a third above", {0x88000, 0x88001, 0x88003}, false, {1, 0, 1}, true},
        {"neighbouring steps on two staves", {0x88000, 0x17FFF}, false, {1, 1}, false},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChordFixture f;
        CStemChunk* stem = f.addStem(f.addEvent(1000));
        if (c.stemDown)
            stem->SetStemLength(-CStemChunk::kDefaultLength);
        for (std::uint32_t position : c.positions)
            f.addHead(stem, position);
        ASSERT_EQ(stem->GetNotes().size(), c.sides.size());
        std::vector<std::uint8_t> sides;
        for (const CNoteChunk* head : stem->GetNotes())
            sides.push_back(head->GetHeadSide());
        EXPECT_EQ(sides, c.sides);
        EXPECT_EQ(stem->IsDisplaced(), c.displaced);
        EXPECT_EQ(stem->IsStemDown(), c.stemDown);
    }
}

TEST(CStemChunk, KeepsTheChordSortedAndPlacesItAgainWhenAHeadMovesOrTheStemFlips)
{
    ChordFixture f;
    CStemChunk* stem = f.addStem(f.addEvent(1000));
    CNoteChunk* high = f.addHead(stem, 0x88006);
    CNoteChunk* low = f.addHead(stem, 0x88002);
    ASSERT_EQ(stem->GetNotes().front(), low);
    EXPECT_EQ(stem->GetBottomPosition(), 0x88002);
    EXPECT_EQ(stem->GetTopPosition(), 0x88006);
    EXPECT_EQ(stem->GetMiddlePosition(), 0x88004);

    // Moved a second above the other head, the head goes right of the upward stem.
    low->SetPosition(0x88007, true);
    EXPECT_EQ(stem->GetNotes().front(), high);
    EXPECT_EQ(stem->GetTopPosition(), 0x88007);
    EXPECT_EQ(high->GetHeadSide(), CNoteChunk::kLeftOfStem);
    EXPECT_EQ(low->GetHeadSide(), CNoteChunk::kRightOfStem);
    EXPECT_EQ(stem->GetHeadWidth(), 8);

    // Pointing down, the placement starts from the top head.
    stem->SetStemLength(-CStemChunk::kDefaultLength);
    EXPECT_EQ(low->GetHeadSide(), CNoteChunk::kRightOfStem);
    EXPECT_EQ(high->GetHeadSide(), CNoteChunk::kLeftOfStem);
    EXPECT_EQ(stem->GetHeadExtent(0, CNoteChunk::kLeftOfStem), std::make_pair(0x8006, 0x8006));
    EXPECT_EQ(stem->GetStemTip(), (0x88006 << 8) - CStemChunk::kDefaultLength);
}

TEST(CStemChunk, WholeNotesHaveNoStemLengthAndCountAsPointingDown)
{
    ChordFixture f;
    CStemChunk* whole = f.addStem(f.addEvent(1000), 2);
    f.addHead(whole, 0x88004);
    EXPECT_EQ(whole->GetStemLength(), 0);
    EXPECT_TRUE(whole->IsStemDown());
    EXPECT_EQ(whole->GetStemTip(), 0x88004 << 8);
    EXPECT_EQ(whole->GetTopExtent(), 0x88004 << 8);
    EXPECT_EQ(whole->GetBottomExtent(), 0x88004 << 8);
}

TEST(CStemChunk, AnEmptiedChordStaysWithTheLastHeadsPositions)
{
    ChordFixture f;
    CStemChunk* stem = f.addStem(f.addEvent(1000));
    CNoteChunk* head = f.addHead(stem, 0x88003);
    head->DeleteDirect();
    EXPECT_FALSE(stem->HasHeads());
    EXPECT_EQ(stem->GetTopPosition(), 0x88003);
    EXPECT_EQ(stem->GetBottomPosition(), 0x88003);
    EXPECT_EQ(stem->GetVerticalEvent()->GetVoiceElement(stem->GetVoiceSlot()), stem);
}

TEST(CStemChunk, FindsTheRecognisedHeadNearestToAPoint)
{
    ChordFixture f;
    CStemChunk* stem = f.addStem(f.addEvent(1000));
    // Two recognised heads, 20 wide and 16 high, one above the other on the page; one head without a page.
    const auto place = [&](std::uint32_t position, std::uint32_t top) {
        CNoteChunk* head = f.addHead(stem, position);
        CRecogRect area;
        area.m_page = 0;
        area.m_left = 100;
        area.m_right = 120;
        area.m_top = top;
        area.m_bottom = top + 16;
        head->SetRecogRect(area);
        return head;
    };
    CNoteChunk* low = place(0x88002, 216);
    CNoteChunk* high = place(0x88006, 184);
    f.addHead(stem, 0x88009);
    EXPECT_EQ(stem->GetImageTop(), 184u);
    EXPECT_EQ(stem->GetImageBottom(), 232u);
    std::int64_t sum = 0;
    int count = 0;
    stem->SumHeadWidths(sum, count);
    EXPECT_EQ(sum, 40);
    EXPECT_EQ(count, 2);

    std::int64_t distance = 0;
    // Below the centre of the low head, reaching downward: the vertical distance counts double.
    EXPECT_EQ(stem->FindNoteNearPoint(CPoint(90, 228), true, true, distance), low);
    EXPECT_EQ(distance, 20 * 20 + 8 * 8);
    EXPECT_EQ(stem->FindNoteNearPoint(CPoint(90, 190), true, false, distance), high);
    // Beyond three head widths to the left, or below the reach, nothing qualifies.
    EXPECT_EQ(stem->FindNoteNearPoint(CPoint(30, 222), true, true, distance), nullptr);
    EXPECT_EQ(distance, 0x7FFFFFFF);
    EXPECT_EQ(stem->FindNoteNearPoint(CPoint(110, 300), false, true, distance), nullptr);
    // Halfway between the two heads the side the point reaches from decides.
    EXPECT_EQ(stem->FindNoteNearPoint(CPoint(110, 208), false, false, distance), high);
    EXPECT_EQ(stem->FindNoteNearPoint(CPoint(110, 208), false, true, distance), low);
}

// Reads the records of a measure back into a fresh list linked to the fixture's grid.
struct Reloaded
{
    explicit Reloaded(const CScoreWriteStream& out)
    {
        auto in = CScoreReadStream::FromWriteStream(out, nullptr);
        ok = list.ReadRecords(in);
        list.BuildIdMap(map);
        list.ResolveLinks(map);
        for (CScoreObject* object : list)
            object->AfterLoad();
        for (CScoreObject* object : list)
            if (auto* stem = dynamic_cast<CStemChunk*>(object))
                stem->FinishLoading();
        measure = dynamic_cast<CMeasure*>(list.GetAt(0));
    }
    ~Reloaded() { list.DeleteAll(); }

    CScoreObjectList list;
    vl::ScoreIdMap map;
    CMeasure* measure = nullptr;
    bool ok = false;
};

TEST(CStemChunk, ChordRoundTripsThroughItsRecords)
{
    ChordFixture f;
    CVerticalEventChunk* event = f.addEvent(4000);
    CStemChunk* stem = f.addStem(event, 5);
    stem->SetStemLength(-1500);
    CArticulationSet marks;
    marks.Set(0, 0xFF); // staccato above
    marks.Set(CArticulationSet::kAccentPercent, 40);
    marks.Set(14, 3);
    stem->SetArticulations(marks);
    f.addHead(stem, 0x88005, vl::kSharp);
    f.addHead(stem, 0x88004, vl::kFlat | vl::kParenthesized);
    CNoteChunk* top = f.addHead(stem, 0x88009);
    top->SetParam(CNoteChunk::kParamHeadType, 3);
    top->SetVelocity(100);
    f.measure->RecomputePitches();

    CScoreWriteStream out;
    ASSERT_TRUE(f.measure->WriteRecord(out, false));
    Reloaded loaded(out);
    ASSERT_TRUE(loaded.ok);
    auto* copy = dynamic_cast<CStemChunk*>(loaded.map[stem->GetId()]);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetNotes().size(), 3u);
    EXPECT_EQ(copy->GetNotes()[0]->GetAccidental(), vl::kFlat | vl::kParenthesized);
    EXPECT_EQ(copy->GetNotes()[1]->GetHeadSide(), stem->GetNotes()[1]->GetHeadSide());
    EXPECT_EQ(copy->GetNotes()[2]->GetHeadType(), 3);
    EXPECT_EQ(copy->GetNotes()[2]->GetVelocity(), 100);
    EXPECT_EQ(copy->GetNotes()[2]->GetCachedMidiPitch(), 79);
    EXPECT_EQ(copy->GetArticulations(), marks);
    EXPECT_EQ(copy->GetStemLength(), -1500);
    EXPECT_EQ(copy->GetParam(CStemChunk::kParamAccentPercent), 40);

    // The column, its stem and the heads write the same bytes again (the measure's grid links differ).
    CScoreWriteStream column;
    ASSERT_TRUE(event->WriteRecord(column, false));
    CScoreWriteStream again;
    ASSERT_TRUE(dynamic_cast<CChunk*>(loaded.map[event->GetId()])->WriteRecord(again, false));
    EXPECT_EQ(vl::test::bytesOf(again), vl::test::bytesOf(column));
}

TEST(CStemChunk, DamagedChordRecordsLeaveOutWhatTheyCannotName)
{
    // Stem 10 lists head 12, which has no record; head 11 names stem 10 and a head type out of range.
    CScoreWriteStream out;
    {
        CStemChunk stem(10, 4, 0);
        stem.AddNote(new CNoteChunk(12, 0x88004, vl::kNoAccidental));
        out.BeginRecord(makeTag("stem"), 10);
        stem.WriteBody(out, false);
        out.EndRecord();
    }
    out.BeginRecord(makeTag("note"), 11);
    out.Write(std::uint32_t(10));
    out.Write(std::uint32_t(0x88006));
    for (std::uint8_t b : {0, 43, 0, 74})
        out.Write(b);
    out.Write(std::uint16_t(4));
    for (int i = 0; i < 4; ++i)
        out.Write(std::uint32_t(0));
    out.Write(std::uint8_t(85));
    out.Write(std::uint8_t(200));
    out.Write(std::int16_t(-1));
    out.EndRecord();

    CScoreObjectList list;
    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    ASSERT_TRUE(list.ReadRecords(in));
    vl::ScoreIdMap map;
    list.BuildIdMap(map);
    list.ResolveLinks(map);
    auto* stem = dynamic_cast<CStemChunk*>(map[10]);
    auto* head = dynamic_cast<CNoteChunk*>(map[11]);
    ASSERT_TRUE(stem && head);
    EXPECT_EQ(head->GetStem(), stem);
    ASSERT_EQ(stem->GetNotes().size(), 1u);
    EXPECT_EQ(head->GetHeadType(), 0);
    list.Clear();
    delete stem;

    // Two stems that both list one head: the first to take it keeps it.
    CScoreWriteStream twice;
    for (std::uint32_t id : {20u, 21u}) {
        CStemChunk lister(id, 4, 0);
        lister.AddNote(new CNoteChunk(22, 0x88004, vl::kNoAccidental));
        twice.BeginRecord(makeTag("stem"), id);
        lister.WriteBody(twice, false);
        twice.EndRecord();
    }
    {
        CStemChunk owner(20, 4, 0);
        CNoteChunk* shared = new CNoteChunk(22, 0x88004, vl::kNoAccidental);
        owner.AddNote(shared);
        shared->WriteRecord(twice, false);
    }
    CScoreObjectList both;
    auto bothIn = CScoreReadStream::FromWriteStream(twice, nullptr);
    ASSERT_TRUE(both.ReadRecords(bothIn));
    vl::ScoreIdMap bothMap;
    both.BuildIdMap(bothMap);
    both.ResolveLinks(bothMap);
    auto* first = dynamic_cast<CStemChunk*>(bothMap[20]);
    auto* second = dynamic_cast<CStemChunk*>(bothMap[21]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetNotes().size() + second->GetNotes().size(), 1u);
    both.DeleteAll();

    // A head record too short for its body fails the load instead of reading past it.
    std::vector<BYTE> cut = vl::test::bytesOf(out);
    const size_t headRecord = cut.size() - 44;
    cut[headRecord + 5] = 30;
    cut.resize(headRecord + 30);
    auto shortStream = vl::test::versionedStream(CScoreReadStream::kCurrentVersion, cut);
    CScoreObjectList broken;
    EXPECT_FALSE(broken.ReadRecords(shortStream));
    broken.DeleteAll();
}

// A stem record names its column, then its heads, then its beam: a damaged record that names a head or the
// beam in another of these lists as well loads as the clean record does, the heads in their list's order.
TEST(CStemChunk, ALinkNamedInTwoListsOfADamagedRecordIsTakenOnce)
{
    struct Case
    {
        const char* name;
        std::uint32_t column;
        std::vector<std::uint32_t> heads;
        std::vector<std::uint32_t> links;
    };
    // Stem 20, unison heads 21 and 22, beam 30.
    const Case cases[] = {
        {"clean", 0, {21, 22}, {30}},
        {"the column names the second head", 22, {21, 22}, {30}},
        {"the column names the beam", 30, {21, 22}, {30}},
        {"the beam list names a head too", 0, {21, 22}, {22, 30}},
        {"the head list names the beam too", 0, {21, 30, 22}, {30}},
    };
    // The body of a stem without heads or links: its column id first, its two empty lists last.
    CScoreWriteStream plain;
    CStemChunk(20, 5, 0).WriteBody(plain, false);
    const std::vector<BYTE> body = vl::test::bytesOf(plain);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScoreWriteStream out;
        out.BeginRecord(makeTag("stem"), 20);
        out.Write(c.column);
        for (size_t i = 4; i + 4 < body.size(); ++i)
            out.Write(body[i]);
        for (const auto* ids : {&c.heads, &c.links}) {
            out.Write(static_cast<std::uint16_t>(ids->size()));
            for (std::uint32_t id : *ids)
                out.Write(id);
        }
        out.EndRecord();
        for (std::uint32_t id : {21u, 22u})
            CNoteChunk(id, 0x88004, vl::kNoAccidental).WriteRecord(out, false);
        CBeamChunkData(30).WriteRecord(out);

        Reloaded loaded(out);
        ASSERT_TRUE(loaded.ok);
        auto* stem = dynamic_cast<CStemChunk*>(loaded.map[20]);
        auto* beam = dynamic_cast<CBeamChunkData*>(loaded.map[30]);
        ASSERT_TRUE(stem && beam);
        std::vector<std::uint32_t> chord;
        for (const CNoteChunk* head : stem->GetNotes())
            chord.push_back(head->GetId());
        EXPECT_EQ(chord, (std::vector<std::uint32_t>{21, 22}));
        EXPECT_EQ(stem->GetBeam(), beam);
        EXPECT_EQ(beam->GetStems(), (std::vector<CDurationChunk*>{stem}));
    }
}

// The selection commands run with or without a transaction; without one the marks change unrecorded.
TEST(CStemChunk, ArticulationsChangeWithoutATransaction)
{
    CArticulationSet marks;
    marks.Set(0, 0xFF); // staccato above
    marks.Set(CArticulationSet::kAccentPercent, 40);
    const std::function<void(CVerticalEventChunk&, CStemChunk&)> changes[] = {
        [&](CVerticalEventChunk&, CStemChunk& stem) { stem.ChangeArticulations(nullptr, marks); },
        [&](CVerticalEventChunk& event, CStemChunk&) { event.ChangeSelectedArticulations(nullptr, marks); },
    };
    for (const auto& change : changes) {
        ChordFixture f;
        CVerticalEventChunk* event = f.addEvent(4000);
        CStemChunk* stem = f.addStem(event);
        f.addHead(stem, 0x88005);
        stem->Select();
        change(*event, *stem);
        EXPECT_EQ(stem->GetArticulations(), marks);
    }
}

} // namespace
