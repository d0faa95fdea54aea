// Ossia spanners on an ossia staff: their stretch of measures, anchors kept at the measure edges, the
// filter, their record and undo.

#include "elements/LongChunkEnd.h"
#include "elements/OssiaChunkData.h"
#include "elements/UndoList.h"
#include "elements/UndoTransaction.h"
#include "score/layout/LayoutArea.h"
#include "tests/elements/SpannerFixture.h"
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <vector>

using vl::makeTag;
using vl::test::SpannerFixture;

namespace {

// An ossia staff above a regular staff over three systems.
struct OssiaFixture : SpannerFixture
{
    OssiaFixture() : SpannerFixture(2, 3) { staff(0)->SetOssiaKind(1); }

    // Both positions count inside a measure of staff 0, in the system given before each. The
    // creation is one transaction, and callers check the result for null before using it.
    COssiaChunkData* add(int fromSystem, std::uint32_t from, int toSystem, std::uint32_t to)
    {
        transaction().Begin(0);
        COssiaChunkData* ossia =
            COssiaChunkData::CreateInStaff(&transaction(), at(0, fromSystem), from, at(0, toSystem), to);
        transaction().End();
        return ossia;
    }
    // The position is signed and wider than the 32 bits an anchor reports, so a drag can be given
    // past the edge, such as 32768, and MoveAnchor has to bring it into range.
    void moveAnchor(CLongChunkEnd* anchor, std::int64_t position)
    {
        transaction().Begin(0);
        anchor->MoveAnchor(nullptr, position, &transaction());
        transaction().End();
    }
};

// Each number counts within its anchor's own measure, so the pair shows an order only when both
// anchors are in the same measure.
std::vector<std::uint32_t> positions(const COssiaChunkData& ossia)
{
    return {ossia.GetBeginAnchor()->GetPosition(), ossia.GetEndAnchor()->GetPosition()};
}

} // namespace

// The ossia runs from system 0 into system 1 and gets one piece in each. With the anchors on the
// measure edges a piece spans the full width, from 0 to GetSystemWidth, and not just the distance
// between anchors.
TEST(Ossia, CoversItsMeasuresWholeWhenAnchoredAtTheEdges)
{
    OssiaFixture f;
    COssiaChunkData* ossia = f.add(0, 0, 1, COssiaChunkData::kLastPosition);
    ASSERT_NE(ossia, nullptr);
    EXPECT_EQ(ossia->GetTag(), makeTag("oss-"));
    EXPECT_EQ(ossia->GetBeginAnchor()->GetTag(), makeTag("oss["));
    EXPECT_EQ(ossia->GetEndAnchor()->GetTag(), makeTag("oss]"));
    f.Arrange();
    ASSERT_EQ(ossia->GetPieces().size(), 2u);
    for (int system = 0; system < 2; ++system) {
        const CLongChunk* piece = ossia->GetPieces()[size_t(system)];
        EXPECT_EQ(piece->GetTag(), makeTag("oss~"));
        EXPECT_EQ(piece->GetMeasure(), f.at(0, system));
        EXPECT_EQ(piece->GetExtentBegin(), 0);
        EXPECT_EQ(piece->GetExtentEnd(), f.at(0, system)->GetSystemWidth());
        EXPECT_EQ(piece->GetVerticalPosition(), COssiaChunkData::kMiddle);
    }
    // Inside the measures the pieces start and end at the anchors.
    f.moveAnchor(ossia->GetBeginAnchor(), 10000);
    f.moveAnchor(ossia->GetEndAnchor(), 20000);
    // The pieces follow the moved anchors only after another Arrange, and they are fetched again
    // rather than kept from before it.
    f.Arrange();
    ASSERT_EQ(ossia->GetPieces().size(), 2u);
    EXPECT_EQ(ossia->GetPieces().front()->GetExtentBegin(), ossia->GetBeginAnchor()->GetX());
    EXPECT_EQ(ossia->GetPieces().back()->GetExtentEnd(), ossia->GetEndAnchor()->GetX());
    EXPECT_TRUE(f.at(0, 0)->HasChunkWithTag(makeTag("oss~")));
    EXPECT_FALSE(f.at(0, 2)->HasChunkWithTag(makeTag("oss~")));
}

// A drag to 1000 snaps to 0 while 5000 stays; 32000 and 32768 both land on 32767. An end dragged
// to 9000, before its begin at 10000, does not swap but stops one position after it, at 10001.
TEST(Ossia, AnchorsSnapToTheEdgesAndKeepTheirOrder)
{
    struct Case
    {
        const char* what;
        bool begin;
        std::int64_t to;
        std::vector<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"begin near the start", true, 1000, {0, 20000}},
        {"begin in the middle", true, 5000, {5000, 20000}},
        {"end near the end", false, 32000, {10000, 32767}},
        {"end at the end", false, 32768, {10000, 32767}},
        {"end dragged before the begin", false, 9000, {10000, 10001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OssiaFixture f;
        COssiaChunkData* ossia = f.add(0, 10000, 0, 20000);
        ASSERT_NE(ossia, nullptr);
        f.moveAnchor(c.begin ? ossia->GetBeginAnchor() : ossia->GetEndAnchor(), c.to);
        EXPECT_EQ(positions(*ossia), c.expected);
    }
    // An end placed before its begin in one measure swaps with it, kept inside the measure.
    struct Swap
    {
        std::uint32_t begin, end;
        std::vector<std::uint32_t> expected;
    };
    // The two ends move apart by one as they swap: begin 10000 and end 9000 become 9000 - 1 = 8999
    // and 10000 + 1 = 10001. At 0 there is no room below, so the begin stays 0 and only the end
    // moves, to 20001.
    for (const Swap& c : {Swap{10000, 9000, {8999, 10001}}, Swap{20000, 0, {0, 20001}}}) {
        OssiaFixture f;
        COssiaChunkData* ossia = f.add(0, c.begin, 0, 25000);
        ASSERT_NE(ossia, nullptr);
        f.transaction().Begin(0);
        // MoveTo leaves the pair out of order, and OnAnchorMoved then puts it right. Both run in
        // one transaction, so they form a single step.
        ossia->GetEndAnchor()->MoveTo(&f.transaction(), c.end);
        ossia->OnAnchorMoved(&f.transaction());
        f.transaction().End();
        EXPECT_EQ(positions(*ossia), c.expected);
    }
}

// Bit 0x100 lets the piece through: 0x140 contains it, while the mask of four other bits does not.
// A last argument of 1 turns the piece away even with that bit set, whereas 0 and 2 do not.
TEST(Ossia, PiecesPassOnlyTheOssiaFilter)
{
    OssiaFixture f;
    COssiaChunkData* ossia = f.add(0, 0, 0, COssiaChunkData::kLastPosition);
    ASSERT_NE(ossia, nullptr);
    f.Arrange();
    ASSERT_EQ(ossia->GetPieces().size(), 1u);
    const CLongChunk* piece = ossia->GetPieces().front();
    EXPECT_TRUE(piece->PassesFilter(nullptr, 0x100, 0, 0));
    EXPECT_TRUE(piece->PassesFilter(nullptr, 0x140, 16400, 2));
    EXPECT_FALSE(piece->PassesFilter(nullptr, 0x100, 0, 1));
    EXPECT_FALSE(piece->PassesFilter(nullptr, 0x40 | 0x400 | 0x10 | 0x10000, 0, 0));
    EXPECT_EQ(piece->GetPaletteId(nullptr), 0u);
}

// The ossia is stored as its data and anchors only; deleting it is one undo step back to the saved bytes,
// and loading rebuilds its pieces.
TEST(Ossia, RecordsReloadAndDeleteUndoesToTheSavedBytes)
{
    OssiaFixture f;
    // The end lies in system 2, so the ossia crosses all three systems, which gives the three
    // pieces counted after loading.
    COssiaChunkData* ossia = f.add(0, 0, 2, 16000);
    ASSERT_NE(ossia, nullptr);
    f.Arrange();
    const std::vector<BYTE> saved = f.save();
    // Creating the ossia has already gone through the undo list, so the deletion is measured
    // against the count taken here.
    const int steps = f.undo().GetUndoCount();
    f.transaction().Begin(0);
    EXPECT_TRUE(ossia->Delete(&f.transaction(), 0));
    f.transaction().End();
    EXPECT_TRUE(f.Staff()->GetSpanners().empty());
    EXPECT_FALSE(f.at(0, 0)->HasChunkWithTag(makeTag("oss[")));
    EXPECT_EQ(f.undo().GetUndoCount(), steps + 1);
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), saved);
    // The second round shows that redo can delete the restored ossia and undo can bring it back
    // again, still to the same bytes.
    ASSERT_TRUE(f.undo().Redo());
    ASSERT_TRUE(f.undo().Undo());
    EXPECT_EQ(f.save(), saved);

    auto loaded = f.Reload();
    ASSERT_TRUE(loaded);
    vl::test::expectGoldenBytes(vl::test::readFile(f.folder.file("spanners.zar")), "score/ossia.zar");
    const CStaff* staff = loaded->GetPart(0)->GetSystemManager().GetStaff(0);
    ASSERT_EQ(staff->GetSpanners().size(), 1u);
    // The cast also checks the type: it gives null if the loaded spanner is not an ossia.
    const auto* reloaded = dynamic_cast<const COssiaChunkData*>(staff->GetSpanners().front());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetPieces().size(), 3u);
    EXPECT_EQ(positions(*reloaded), (std::vector<std::uint32_t>{0, 16000}));
}
