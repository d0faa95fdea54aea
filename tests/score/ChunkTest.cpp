/*
 * Checks chunks that live in measures, and spanners made of data, end anchors and drawn pieces.
 * Small concrete classes fill in the abstract bases, so that reading, writing, attaching and
 * layout run without real symbols. Records go through a write stream and back, and byte equality
 * shows that nothing is lost. For spanners the load has a fixed order: read the records, map their
 * ids, add the staff by hand, resolve the links; only then do data, anchors and staff know one
 * another.
 */
#include "elements/HitAreaPool.h"
#include "elements/LongChunkEnd.h"
#include "score/ChunkFactory.h"
#include "score/LongChunk.h"
#include "score/Measure.h"
#include "score/ScoreObjectList.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/Staff.h"
#include "score/TypeTag.h"
#include "score/layout/LayoutNode.h"
#include "score/layout/LineStaff.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using vl::makeTag;

using vl::test::bytesOf;

namespace {

// The least concrete measure chunk: drawing and hit areas do nothing, which leaves the shared
// reading, writing and attaching code of the base to be tested.
class CMark : public CSimpleMeasureChunk
{
public:
    CMark(std::uint32_t tag, std::uint32_t id) : CSimpleMeasureChunk(tag, id, 0) {}
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    void CreateHitAreas(CHitAreaPool&, LONG, LONG, CLineStaff&) override {}
    void FinishSymbol() override { ++m_finished; }
    int m_finished = 0;
};

// Spanner data with begin and end offsets of a third and a quarter of the line spacing.
class CArcData : public CLongChunkData
{
public:
    using CLongChunkData::CLongChunkData;
    void Rebuild() override {}
    void Arrange() override {}
    bool IsComplete() const override { return GetBeginAnchor() && GetEndAnchor(); }
    bool Delete(CUndoTransaction*, int) override { return false; }
    void CollectLinked(std::vector<CScoreObject*>&) override {}
    CChunk* GetFirstElement() const override { return nullptr; }
    CChunk* GetLastElement() const override { return nullptr; }
    // Integer division: a line spacing of 600 gives 200 at the begin and 150 at the end, the
    // figures the layout test expects.
    int GetBeginOffset(int size) const override { return size / 3; }
    int GetEndOffset(int size) const override { return size / 4; }
    std::uint32_t GetBasePitchEx() const override { return 0x08800800; }
};

// One drawn piece of a spanner. The flags say whether it holds the spanner's real begin or end;
// the data is shared by several pieces and not owned by them.
class CArcPiece : public CLongChunk
{
public:
    CArcPiece(CArcData* data, bool first, bool last)
        : CLongChunk(makeTag("slu~"), 90), m_data(data), m_first(first), m_last(last)
    {
    }
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
    void CreateHitAreas(CHitAreaPool&, LONG, LONG, CLineStaff&) override {}
    CLongChunkData* GetData() const override { return m_data; }
    bool IsBegin() const override { return m_first; }
    bool IsEnd() const override { return m_last; }
    std::uint32_t GetVerticalPosition() const override { return m_data->GetBasePitchEx(); }
    CLongChunkData* GetOffsetsData() const override { return m_data; }

private:
    CArcData* m_data;
    bool m_first, m_last;
};

// A stream over a header of the given version followed by the bytes.
CScoreReadStream versioned(std::uint16_t version, const std::vector<BYTE>& body)
{
    std::vector<BYTE> bytes{'Z', 'A', 'R', ' ', BYTE(version >> 8), BYTE(version)};
    bytes.insert(bytes.end(), body.begin(), body.end());
    CScoreReadStream in(std::move(bytes), nullptr);
    in.ReadHeader();
    return in;
}

TEST(CSimpleMeasureChunk, ReadsItsBodyByFileVersion)
{
    struct Case {
        std::uint16_t version;
        std::vector<BYTE> body;
        std::uint32_t word;
        BOOL hidden;
        std::uint16_t kind;
    };
    // Version 581 has no hidden byte, so its body is 14 bytes long and not 15. A position word
    // whose top byte is 0 is read with 0x08 there, 0x00800400 becoming 0x08800400, while top bytes
    // 0x20 and 0x01 stay as stored.
    const Case cases[] = {
        // measure id, position, position word, [hidden,] kind
        {582, {0, 0, 0, 7, 0, 0, 0x40, 0, 0, 0x80, 0x04, 0x00, 1, 0, 3}, 0x08800400, TRUE, 3},
        {581, {0, 0, 0, 7, 0, 0, 0x40, 0, 0, 0x80, 0x04, 0x00, 0, 3}, 0x08800400, FALSE, 3},
        {582, {0, 0, 0, 7, 0, 0, 0x40, 0, 0x20, 0x80, 0x04, 0x00, 0, 0, 5}, 0x20800400, FALSE, 5},
        {582, {0, 0, 0, 7, 0, 0, 0x40, 0, 0x01, 0x80, 0x04, 0x00, 0, 0, 5}, 0x01800400, FALSE, 5},
    };
    for (const auto& c : cases) {
        auto in = versioned(c.version, c.body);
        CMark mark(makeTag("brth"), 1);
        mark.Read(in);
        EXPECT_FALSE(in.HasFailed());
        EXPECT_TRUE(in.AtEnd()) << "version " << c.version;
        EXPECT_EQ(mark.GetMeasureLinkId(), 7u);
        EXPECT_EQ(mark.GetPosition(), 16384u);
        EXPECT_EQ(mark.GetPositionWord(), c.word);
        EXPECT_EQ(mark.IsHidden(), c.hidden);
        EXPECT_EQ(mark.GetKindCode(), c.kind);
    }
}

TEST(CSimpleMeasureChunk, RecordRoundTripIsByteIdentical)
{
    CMeasure measure(77);
    auto* mark = new CMark(makeTag("dyns"), 12);
    mark->SetPosition(20000);
    mark->SetPositionWord(0x08800600);
    mark->SetKindCode(9);
    mark->SetHidden(TRUE);
    mark->AttachToMeasure(&measure);
    CScoreWriteStream out;
    ASSERT_TRUE(mark->WriteRecord(out, false));
    // The 10 bytes are the record's tag, length and id (4 + 2 + 4); measure id, position, position
    // word, hidden flag and kind add 15. The stored length is 25, so it counts the header as well.
    EXPECT_EQ(out.GetLength(), 10 + 4 + 4 + 4 + 1 + 2);

    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    EXPECT_EQ(in.ReadU32(), makeTag("dyns"));
    EXPECT_EQ(in.ReadU16(), 25);
    EXPECT_EQ(in.ReadU32(), 12u);
    CMark copy(makeTag("dyns"), 12);
    copy.Read(in);
    EXPECT_EQ(copy.GetMeasureLinkId(), 77u);
    CMeasure other(77);
    copy.AttachToMeasure(&other);
    CScoreWriteStream again;
    copy.WriteRecord(again, false);
    EXPECT_EQ(bytesOf(out), bytesOf(again));
    // copy is a local object and other, declared after it, is destroyed first, so copy has to
    // leave the measure before the test ends.
    copy.DetachFromMeasure(&other, false, nullptr);

    CMark loose(makeTag("brth"), 3);
    CScoreWriteStream alone;
    loose.WriteRecord(alone, false);
    EXPECT_EQ(alone.GetBuffer()[10], 0);
    EXPECT_EQ(alone.GetBuffer()[13], 0) << "an element without a measure writes measure id 0";
}

TEST(CMeasureChunk, DamagedPositionsAreBoundedToTheMeasure)
{
    auto in = versioned(582, {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0});
    CMark mark(makeTag("brth"), 1);
    mark.Read(in);
    EXPECT_EQ(mark.GetPosition(), 32768u);
}

TEST(CMeasureChunk, SpannerTags)
{
    // makeTag takes an array of five characters, four letters and the closing zero. The loop
    // variable is only a pointer, so the cast restores the array type; each text must have exactly
    // four letters.
    for (const char* tag : {"slu~", "tri~", "cre~", "gli~", "ped~", "tre~", "acc~", "dyn~", "oss~"})
        EXPECT_TRUE(CMark(makeTag(*reinterpret_cast<const char(*)[5]>(tag)), 1).IsSpannerTag()) << tag;
    for (const char* tag : {"bea~", "tie~", "al8~", "tup~", "slu-", "brth"})
        EXPECT_FALSE(CMark(makeTag(*reinterpret_cast<const char(*)[5]>(tag)), 1).IsSpannerTag()) << tag;
}

TEST(CMeasureChunk, AttachAndDetachCallTheMeasureOnce)
{
    CMeasure measure(1);
    auto* late = new CMark(makeTag("brth"), 2);
    auto* early = new CMark(makeTag("brth"), 3);
    auto* same = new CMark(makeTag("brth"), 4);
    late->SetPosition(30000);
    early->SetPosition(100);
    same->SetPosition(30000);
    EXPECT_TRUE(late->AttachToMeasure(&measure));
    EXPECT_FALSE(late->AttachToMeasure(&measure));
    measure.InsertChunk(early);
    measure.InsertChunk(same);
    // early at 100 goes to the front although it came second; same shares position 30000 with late
    // and lands behind it, so equal positions keep insertion order.
    ASSERT_EQ(measure.GetChunks().size(), 3u);
    EXPECT_EQ(measure.GetChunks()[0], early);
    EXPECT_EQ(measure.GetChunks()[1], late);
    EXPECT_EQ(measure.GetChunks()[2], same);
    EXPECT_EQ(early->GetMeasure(), &measure);

    CScoreObjectList removed;
    CMeasure other(9);
    // Naming a measure the chunk is not in returns false and leaves it where it was. The next call
    // passes false as its second argument, so the detached chunk stays alive and the test deletes
    // early itself.
    EXPECT_FALSE(early->DetachFromMeasure(&other, true, &removed));
    EXPECT_TRUE(early->DetachFromMeasure(&measure, false, &removed));
    EXPECT_EQ(early->GetMeasure(), nullptr);
    EXPECT_EQ(removed.GetCount(), 1);
    measure.RemoveChunk(late, true, nullptr);
    EXPECT_EQ(measure.GetChunks().size(), 1u);
    delete early;
}

TEST(CLongChunkData, LoadsWithItsAnchorsAndStaffAndWritesTheSameRecords)
{
    CChunkFactory factory = CChunkFactory::Standard();
    factory.Register(makeTag("slu-"), [](std::uint32_t tag, std::uint32_t id) -> CScoreObject* {
        return new CArcData(tag, id);
    });
    CScoreWriteStream out;
    const auto record = [&](const char(&tag)[5], std::uint32_t id, std::vector<std::uint32_t> words,
                            std::vector<BYTE> tail) {
        out.BeginRecord(makeTag(tag), id);
        for (auto w : words)
            out.Write(w);
        for (auto b : tail)
            out.Write(b);
        out.EndRecord();
    };
    // Staff 300, begin anchor 501, end anchor 502, and a last byte 1 that marks the spanner
    // hidden. Each anchor record holds measure id, position and data id.
    record("slu-", 500, {300, 501, 502}, {1});
    record("slu[", 501, {400, 100, 500}, {});
    record("slu]", 502, {401, 32000, 500}, {});
    record("slu]", 503, {401, 32000, 999}, {}); // names no data

    CScoreObjectList list;
    auto in = CScoreReadStream::FromWriteStream(out, nullptr);
    ASSERT_TRUE(list.ReadRecords(in, factory));
    ASSERT_EQ(list.GetCount(), 4);
    vl::ScoreIdMap map;
    list.BuildIdMap(map);
    CStaff staff(300);
    // The staff is not among the records, so it joins the map by hand before the links are
    // resolved; otherwise id 300 would name nothing.
    map[300] = &staff;
    list.ResolveLinks(map);

    auto* data = static_cast<CArcData*>(list.GetAt(0));
    auto* begin = static_cast<CLongChunkEnd*>(list.GetAt(1));
    auto* end = static_cast<CLongChunkEnd*>(list.GetAt(2));
    auto* stray = static_cast<CLongChunkEnd*>(list.GetAt(3));
    EXPECT_EQ(data->GetStaff(), &staff);
    EXPECT_EQ(staff.GetSpanners(), std::vector<CLongChunkData*>{data});
    EXPECT_EQ(data->GetBeginAnchor(), begin);
    EXPECT_EQ(data->GetEndAnchor(), end);
    EXPECT_TRUE(begin->IsBegin());
    EXPECT_TRUE(end->IsEnd());
    EXPECT_FALSE(end->IsBegin());
    EXPECT_EQ(stray->GetData(), nullptr);
    EXPECT_TRUE(data->IsHidden());
    EXPECT_EQ(begin->GetPosition(), 100u);

    // The measures are not part of these records: the anchors keep their pending measure ids.
    CMeasure m400(400), m401(401);
    begin->AttachToMeasure(&m400);
    end->AttachToMeasure(&m401);
    stray->AttachToMeasure(&m401);
    CScoreWriteStream again;
    data->WriteRecord(again);
    for (auto* anchor : {begin, end, stray})
        anchor->WriteRecord(again, false);
    auto expected = bytesOf(out);
    // The stray anchor's dangling data id is written as none.
    expected[expected.size() - 1] = 0;
    expected[expected.size() - 2] = 0;
    EXPECT_EQ(bytesOf(again), expected);

    // Selection shows through the anchors' measures.
    EXPECT_FALSE(data->UpdateShownSelected());
    m401.Select();
    // Only the end anchor's measure is selected, yet begin in m400 shows it too, because the state
    // belongs to the whole spanner.
    EXPECT_TRUE(data->UpdateShownSelected());
    EXPECT_TRUE(begin->IsShownSelected());

    // Deleting an anchor leaves the data without it; writing then names no begin anchor.
    m400.RemoveChunk(begin, true, nullptr);
    EXPECT_EQ(data->GetBeginAnchor(), nullptr);
    CScoreWriteStream missing;
    data->WriteRecord(missing);
    // Bytes 10 to 13 hold the staff id and 14 to 17 the begin anchor's id. Id 501 would leave 0xF5
    // in byte 17.
    EXPECT_EQ(missing.GetBuffer()[17], 0);
    // The staff and the anchor hold plain pointers to the data, so its destructor has to clear
    // both.
    delete data;
    EXPECT_TRUE(staff.GetSpanners().empty());
    EXPECT_EQ(end->GetData(), nullptr);
}

TEST(CLongChunk, HandlesOnlyOnTheFirstAndLastPieceAndOffsetsAtInnerEnds)
{
    CHitAreaPool areas;
    CLayoutNodePool nodes;
    CLineStaff row(nullptr, nullptr, &areas, &nodes, nullptr);
    row.SetLineSpacing(600);
    CArcData data(makeTag("slu-"), 1);
    CArcPiece only(&data, true, true), first(&data, true, false), middle(&data, false, false),
        last(&data, false, true);
    const int area = areas.Allocate();
    areas.Get(area)->Set(&only, 100, 0, 900, 256, 0);
    areas.Get(area)->SetRow(&row);

    // The area runs from 100 to 900, which gives the two handles their x; word 0 holds the offset,
    // 600 / 3 and 600 / 4, and y comes from the data's base pitch.
    only.BuildLayout(nodes, row, *areas.Get(area));
    ASSERT_EQ(row.GetHandles().size(), 2u);
    const CLayoutNode* begin = nodes.Get(row.GetHandles()[0]);
    const CLayoutNode* end = nodes.Get(row.GetHandles()[1]);
    EXPECT_EQ(begin->m_handle, CLongChunk::kBeginHandle);
    EXPECT_EQ(begin->m_x, 100);
    EXPECT_EQ(begin->m_words[0], 200u);
    EXPECT_EQ(begin->m_words[2], CLayoutNode::kOwnerMoves);
    EXPECT_EQ(end->m_handle, CLongChunk::kEndHandle);
    EXPECT_EQ(end->m_x, 900);
    EXPECT_EQ(end->m_words[0], 150u);
    EXPECT_EQ(end->m_y, 0x08800800);
    EXPECT_EQ(only.GetReferenceId(), 1u) << "handles refer to the spanner's data";

    middle.BuildLayout(nodes, row, *areas.Get(area));
    EXPECT_EQ(row.GetHandles().size(), 2u);

    for (CArcPiece* piece : {&first, &middle, &last})
        piece->SetExtent(1000, 2000);
    EXPECT_EQ(last.GetEndX(600), 2000);
    // Only inner ends are shifted: first reaches 2000 + 150 and middle starts at 1000 - 200, while
    // the real ends stay at 1000 and 2000. The offsets read on their own work the other way round:
    // 200 at the real begin, 0 at an inner end.
    EXPECT_EQ(first.GetEndX(600), 2150);
    EXPECT_EQ(first.GetBeginX(600), 1000);
    EXPECT_EQ(middle.GetBeginX(600), 800);
    EXPECT_EQ(first.GetBeginOffset(600), 200);
    EXPECT_EQ(middle.GetEndOffset(600), 0);

    middle.SetHidden(TRUE);
    EXPECT_TRUE(data.IsHidden());
    EXPECT_TRUE(first.IsHidden()) << "hiding any piece hides the whole spanner";
}

} // namespace
