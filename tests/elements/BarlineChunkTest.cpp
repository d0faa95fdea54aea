/*
 * Tests barlines as shared objects: the one between two neighbouring systems is the end of the
 * first and the start of the second, and it carries the ending marks, repeat count and jump
 * symbols found there. Column builds a row of systems, so the tests can follow endings from
 * barline to barline and watch what happens as systems let go of one; other tests use loose
 * barlines. The last test writes a record and reads its body back as a newer and as an older file
 * version.
 */
#include "elements/BarlineChunk.h"
#include "score/ScoreObjectList.h"
#include "score/TypeTag.h"
#include "tests/score/GridFixture.h"

#include <gtest/gtest.h>

using vl::makeTag;
using vl::test::bytesOf;

namespace {

// A jump symbol as far as its barline sees it.
class CJumpStub : public CChunk
{
public:
    explicit CJumpStub(std::uint32_t id) : CChunk(makeTag("repe"), id) {}
    void Draw(CScoreDrawContext&, const CLayoutArea*, DWORD) override {}
};

struct Column
{
    // Declared before grid, which gets its address: members are initialised in this order, and a
    // counter set up later would wipe any value the grid's constructor had stored in it.
    std::uint32_t counter = 0;
    CSystemManager grid{&counter};
    Column(int systems)
    {
        grid.InitEmpty();
        for (int y = 1; y < systems; ++y)
            grid.InsertColumn(y, CSystem::kDefaultWidth, CBarlineChunk::kSingle);
    }
    CBarlineChunk* start(int system) const { return grid.GetSystem(system)->GetStartBarline(); }
    CBarlineChunk* end(int system) const { return grid.GetSystem(system)->GetEndBarline(); }
};

} // namespace

TEST(CBarlineChunk, KindFollowsTheEndingData)
{
    struct Case
    {
        bool end;
        std::uint32_t mask;
        std::int32_t kind;
        std::int32_t expected;
    };
    // A mask with the end flag gives a right repeat. A mask alone turns a final barline into a
    // single one. The end flag alone turns single and double into final but leaves a left repeat
    // as it is; with neither, the kind stands.
    const Case cases[] = {
        {true, 2, CBarlineChunk::kSingle, CBarlineChunk::kRightRepeat}, // between two endings
        {false, 1, CBarlineChunk::kFinal, CBarlineChunk::kSingle},
        {true, 0, CBarlineChunk::kSingle, CBarlineChunk::kFinal},
        {true, 0, CBarlineChunk::kDouble, CBarlineChunk::kFinal},
        {true, 0, CBarlineChunk::kFinal, CBarlineChunk::kFinal}, // a final barline that lost its mask
        {true, 0, CBarlineChunk::kLeftRepeat, CBarlineChunk::kLeftRepeat},
        {false, 0, CBarlineChunk::kDouble, CBarlineChunk::kDouble},
    };
    for (const Case& c : cases) {
        CBarlineChunk barline(1, c.kind);
        barline.SetEndingEnd(c.end);
        barline.SetEndingMask(c.mask);
        EXPECT_EQ(barline.KindFromEnding(), c.expected) << c.end << " " << c.mask << " " << c.kind;
    }
}

TEST(CBarlineChunk, ParametersPaletteAndFilter)
{
    CBarlineChunk barline(1, CBarlineChunk::kDouble);
    EXPECT_EQ(barline.GetParam(CBarlineChunk::kParamRepeatCount), 2);
    barline.SetParamDirect(CBarlineChunk::kParamHidden, 7);
    EXPECT_TRUE(barline.IsHidden());
    EXPECT_EQ(barline.GetParam(CBarlineChunk::kParamHidden), 1);
    // 4 is no known parameter: the write is dropped and the read gives 0.
    barline.SetParamDirect(4, 9);
    EXPECT_EQ(barline.GetParam(4), 0);

    // Kinds 0 and 1 share a tool, 7 and 8 share the one of 4, and an unknown kind such as 42 falls
    // back to 16456.
    const std::pair<std::int32_t, UINT> tools[] = {{0, 16456}, {1, 16456}, {2, 16457}, {3, 16458}, {4, 16459},
                                                   {5, 16460}, {6, 16461}, {7, 16459}, {8, 16459}, {42, 16456}};
    for (auto [kind, tool] : tools) {
        barline.SetParamDirect(CBarlineChunk::kParamKind, kind);
        EXPECT_EQ(barline.GetPaletteId(nullptr), tool) << kind;
    }
    EXPECT_TRUE(barline.PassesFilter(nullptr, 0, 0, 1));
    EXPECT_FALSE(barline.PassesFilter(nullptr, 0x40, 16456, 0)) << "a barline without both systems";
    EXPECT_FALSE(barline.PassesFilter(nullptr, 0x40, CBarlineChunk::kEndingStartTool, 0));
    // The query for the ending start tool failed just before; the mask alone makes it pass.
    barline.SetEndingMask(1);
    EXPECT_TRUE(barline.PassesFilter(nullptr, 0x40, CBarlineChunk::kEndingStartTool, 0));
    EXPECT_TRUE(barline.PassesFilter(nullptr, 0x10, 16470, 0));
    EXPECT_FALSE(barline.PassesFilter(nullptr, 0x10, 16500, 0));
    EXPECT_TRUE(barline.PassesFilter(nullptr, 0x10010, 0, 0));
    EXPECT_TRUE(barline.PassesFilter(nullptr, 0x2000, 16500, 0));

    Column column(2);
    // The end of system 0 has a system on either side and passes, while its start has none to the
    // left and fails.
    EXPECT_TRUE(column.end(0)->PassesFilter(nullptr, 0x40, 16456, 0));
    EXPECT_FALSE(column.start(0)->PassesFilter(nullptr, 0x40, 0, 0));
}

TEST(CBarlineChunk, MergingJoinsEndingsCountsAndJumps)
{
    CBarlineChunk kept(1, CBarlineChunk::kSingle);
    CBarlineChunk other(2, CBarlineChunk::kSingle);
    other.SetParamDirect(CBarlineChunk::kParamRepeatCount, 5);
    kept.SetEndingMask(1);
    other.SetEndingMask(2);
    other.SetEndingEnd(true);
    kept.AddJump(new CJumpStub(10));
    other.AddJump(new CJumpStub(11));
    other.AddJump(new CJumpStub(12));
    // The mask becomes 1 | 2 = 3, the count of 5 wins over the default 2, and jumps 11 and 12 go
    // behind 10. They are moved, not copied: left in both lists, they would have two owners.
    kept.MergeFrom(other);
    EXPECT_EQ(kept.GetRepeatCount(), 5);
    EXPECT_EQ(kept.GetEndingMask(), 3u);
    EXPECT_TRUE(kept.IsEndingEnd());
    ASSERT_EQ(kept.GetJumps().size(), 3u);
    EXPECT_EQ(kept.GetJumps()[2]->GetId(), 12u);
    EXPECT_TRUE(other.GetJumps().empty());
    EXPECT_EQ(kept.FindJumpById(11), kept.GetJumps()[1]);
}

TEST(CBarlineChunk, ReleasingItsLastSystemHandsOverItselfAndItsJumps)
{
    Column column(2);
    CBarlineChunk* shared = column.end(0);
    shared->AddJump(new CJumpStub(10));
    shared->AddJump(new CJumpStub(11));
    CSystem* first = column.grid.GetSystem(0);
    CSystem* second = column.grid.GetSystem(1);
    CScoreObjectList released;
    // The barline is handed over once no system holds it any more; until then the list stays
    // empty.
    shared->ReleaseSystem(first, &released);
    EXPECT_EQ(first->GetEndBarline(), nullptr);
    EXPECT_EQ(released.GetCount(), 0) << "the second system still holds it";
    shared->ReleaseSystem(second, &released);
    EXPECT_EQ(second->GetStartBarline(), nullptr);
    ASSERT_EQ(released.GetCount(), 3);
    EXPECT_EQ(released.GetAt(0), shared);
    EXPECT_EQ(released.GetAt(2)->GetId(), 11u);
    EXPECT_TRUE(shared->GetJumps().empty()) << "the list owns the jumps now";
    released.DeleteAll();
}

TEST(CBarlineChunk, EndingsAreFoundAcrossTheColumns)
{
    Column column(4);
    CBarlineChunk* firstEnding = column.start(1);
    CBarlineChunk* closing = column.end(1);
    firstEnding->SetEndingMask(1);
    closing->SetEndingEnd(true);
    CBarlineChunk* found = nullptr;
    // Looks back from the closing barline to the one that opened the ending and returns its mask,
    // with that barline through the pointer.
    EXPECT_EQ(closing->GetClosedEndingMask(&found), 1u);
    EXPECT_EQ(found, firstEnding);
    EXPECT_EQ(firstEnding->GetClosedEndingMask(&found), 0u) << "no end flag";
    EXPECT_EQ(firstEnding->FindEndingEnd(), closing);
    // An ending that the next one cuts off has no end of its own.
    closing->SetEndingEnd(false);
    // Now this barline opens an ending itself, so the search from firstEnding stops here instead
    // of running on to a later end.
    closing->SetEndingMask(2);
    EXPECT_EQ(firstEnding->FindEndingEnd(), nullptr);
    column.end(2)->SetEndingEnd(true);
    EXPECT_EQ(closing->FindEndingEnd(), column.end(2));
    // The search back stops at the nearest mask, 2, and does not reach the 1 before it.
    EXPECT_EQ(column.end(2)->GetClosedEndingMask(&found), 2u);
}

TEST(CBarlineChunk, RecordRoundTripAndOldFilesKeepTheDefaultRepeatCount)
{
    Column column(2);
    CBarlineChunk* barline = column.end(0);
    barline->SetParamDirect(CBarlineChunk::kParamKind, CBarlineChunk::kDoubleRepeat);
    barline->SetParamDirect(CBarlineChunk::kParamRepeatCount, 4);
    barline->SetParamDirect(CBarlineChunk::kParamPageLayout, 1);
    barline->SetParamDirect(CBarlineChunk::kParamHidden, 1);
    barline->SetEndingMask(5);
    barline->SetEndingEnd(true);
    barline->AddJump(new CJumpStub(77));
    CScoreWriteStream out;
    ASSERT_TRUE(barline->WriteRecord(out, false));
    const std::vector<BYTE> bytes = bytesOf(out);
    // The jump's record follows the barline's.
    ASSERT_EQ(bytes.size(), 10u + 30u + 10u);
    // Byte 40, after a header of 10 and a body of 30, is where the jump's record begins, with the
    // first letter of its tag.
    EXPECT_EQ(bytes[40], 'r');

    for (std::uint16_t version : {std::uint16_t(582), std::uint16_t(517)}) {
        std::vector<BYTE> body(bytes.begin() + 10, bytes.begin() + 40);
        if (version < CBarlineChunk::kRepeatCountVersion)
            body.erase(body.begin() + 27); // older writers had no repeat count byte
        auto in = vl::test::versionedStream(version, body);
        CBarlineChunk copy(barline->GetId());
        copy.Read(in);
        EXPECT_FALSE(in.HasFailed());
        EXPECT_EQ(copy.GetKind(), CBarlineChunk::kDoubleRepeat);
        // With the byte gone, version 517 keeps the 2 a new barline starts with, not the 4 that
        // was written.
        EXPECT_EQ(copy.GetRepeatCount(), version == 582 ? 4 : 2);
        EXPECT_EQ(copy.GetPageLayoutMode(), 1);
        EXPECT_TRUE(copy.IsHidden());
        EXPECT_EQ(copy.GetEndingMask(), 5u);
        EXPECT_TRUE(copy.IsEndingEnd());
        // Read leaves ids here, not pointers: list 0 holds the two systems in order, list 2 the
        // jump.
        EXPECT_EQ(copy.GetLinkList(0)[0], column.grid.GetSystem(0)->GetId());
        EXPECT_EQ(copy.GetLinkList(0)[1], column.grid.GetSystem(1)->GetId());
        ASSERT_EQ(copy.GetLinkList(2).size(), 1u);
        EXPECT_EQ(copy.GetLinkList(2)[0], 77u);
    }
}
