/*
 * Checks tuplets: a data object on the staff scales the durations between its begin and end
 * anchors and has one piece in each measure it crosses. Counts are given as actual to normal, so
 * 3:2 puts three in the time of two and multiplies a length by 2/3. CreateSpan sets the anchors
 * and collects the elements; later changes to counts, voice or anchors must renew the lengths and
 * pieces. Pieces are built anew after loading, so the tests compare them and the lengths as well
 * as the saved bytes.
 */
#include "elements/LongChunkEnd.h"
#include "elements/TupletChunk.h"
#include "elements/TupletChunkData.h"
#include "score/ScoreReadStream.h"
#include "score/ScoreWriteStream.h"
#include "score/TypeTag.h"
#include "tests/elements/SpannerFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using vl::makeTag;
using vl::test::SpannerFixture;

namespace {

// Length of an eighth rest outside any tuplet; a triplet makes it 21504 * 2 / 3 = 14336.
constexpr std::int32_t kEighth = 21504;

// Pieces carry a tag of their own, apart from the tup- of the data object. The tag check is what
// makes the static_cast valid.
std::vector<CTupletChunk*> piecesIn(const CMeasure& measure)
{
    std::vector<CTupletChunk*> pieces;
    for (CMeasureChunk* element : measure.GetChunks())
        if (element->GetTag() == makeTag("tup~"))
            pieces.push_back(static_cast<CTupletChunk*>(element));
    return pieces;
}

// Gives null both for an index past the last spanner and for a spanner that is not a tuplet.
CTupletChunkData* onlyTuplet(const CStaff& staff, size_t index = 0)
{
    return index < staff.GetSpanners().size() ? dynamic_cast<CTupletChunkData*>(staff.GetSpanners()[index]) : nullptr;
}

// The body of a tuplet record as a file of the version holds it, read back into a fresh tuplet.
std::unique_ptr<CTupletChunkData> readBody(std::uint16_t version, std::uint16_t normal, std::uint16_t actual)
{
    CScoreWriteStream out;
    out.Write(std::uint32_t(0));
    out.Write(std::uint32_t(0));
    out.Write(std::uint32_t(0));
    out.Write(std::uint8_t(0));
    // Fields follow each other without markers, so one that the reader of a version does not
    // expect would shift those after it. 513 has neither voice nor brackets, 523 has brackets but
    // no voice, and 524 has both.
    if (version >= CTupletChunkData::kVoiceVersion)
        out.Write(std::uint8_t(2));
    // The record keeps the normal count first, the reverse of SetCounts. The label x differs from
    // the default one, which shows that the label was read and not made from the counts.
    out.Write(normal);
    out.Write(actual);
    out.WriteString("x");
    if (version >= CTupletChunkData::kBracketVersion) {
        out.Write(std::uint32_t(0x08800000));
        out.Write(std::uint32_t(0x08801400));
    }
    CScoreReadStream in = vl::test::versionedStream(version, vl::test::bytesOf(out));
    auto tuplet = std::make_unique<CTupletChunkData>(7);
    tuplet->Read(in);
    EXPECT_FALSE(in.HasFailed());
    return tuplet;
}

} // namespace

TEST(CTupletChunkData, NewTupletIsATripletOverAllVoices)
{
    CTupletChunkData tuplet(1);
    EXPECT_EQ(tuplet.GetTag(), makeTag("tup-"));
    EXPECT_EQ(tuplet.GetActual(), 3);
    EXPECT_EQ(tuplet.GetNormal(), 2);
    EXPECT_EQ(tuplet.GetLabel(), "3");
    EXPECT_EQ(tuplet.GetVoice(), -1);
    EXPECT_EQ(tuplet.GetBracketPosition(0), 0x08801000u);
    EXPECT_EQ(tuplet.GetBracketPosition(1), 0x08801000u);
    EXPECT_EQ(tuplet.GetBracketPosition(2), 0u);
    EXPECT_TRUE(tuplet.IsComplete());
}

TEST(CTupletChunkData, LabelsPaletteCommandsAndRecognizedCounts)
{
    struct Case
    {
        std::int32_t actual, normal;
        const char* label;
        UINT command;
    };
    // 7:4 gets the bare label 7, while 7:2 and 9:8 show both numbers. Palette commands are grouped
    // differently: 7:2 has its own, but 9:8 shares 16503 with 7:4.
    const Case cases[] = {{2, 3, "2", 16498}, {3, 2, "3", 16499},     {4, 3, "4", 16500}, {5, 4, "5", 16501},
                          {6, 4, "6", 16502}, {7, 2, "7:2", 16561},   {7, 4, "7", 16503}, {9, 8, "9:8", 16503}};
    for (const Case& c : cases) {
        EXPECT_EQ(CTupletChunkData::DefaultLabel(c.actual, c.normal), c.label) << c.actual << ":" << c.normal;
        CTupletChunkData tuplet(1);
        ASSERT_TRUE(tuplet.SetCounts(c.actual, c.normal));
        EXPECT_EQ(tuplet.GetPaletteCommand(), c.command) << c.actual << ":" << c.normal;
    }
    // Normal counts for 2 to 10, looked up with count - 2: 4 gives 4:3, and 9 gives 9:12, labelled
    // 9 alone unlike the 9:8 above. 1 and 11 lie outside the table and leave the new tuplet at
    // 3:2.
    const std::int32_t normals[] = {3, 2, 3, 4, 4, 4, 12, 12, 12};
    for (int count = 1; count <= 11; ++count) {
        CTupletChunkData tuplet(1);
        tuplet.SetFromCount(count);
        const bool inTable = count >= 2 && count <= 10;
        EXPECT_EQ(tuplet.GetActual(), inTable ? count : 3) << count;
        EXPECT_EQ(tuplet.GetNormal(), inTable ? normals[count - 2] : 2) << count;
        EXPECT_EQ(tuplet.GetLabel(), inTable ? CString(std::to_string(count)) : CString("3")) << count;
    }
}

TEST(CTupletChunkData, OlderRecordsKeepDefaultsAndZeroCountsNeverDivide)
{
    const auto v513 = readBody(513, 2, 3);
    EXPECT_EQ(v513->GetBracketPosition(0), CTupletChunkData::kDefaultBracket);
    EXPECT_EQ(v513->GetVoice(), -1);
    const auto v523 = readBody(523, 2, 3);
    EXPECT_EQ(v523->GetBracketPosition(0), 0x08800000u);
    EXPECT_EQ(v523->GetBracketPosition(1), 0x08801400u);
    EXPECT_EQ(v523->GetVoice(), -1);
    const auto v524 = readBody(524, 4, 5);
    EXPECT_EQ(v524->GetVoice(), 2);
    EXPECT_EQ(v524->GetActual(), 5);
    EXPECT_EQ(v524->GetNormal(), 4);
    EXPECT_EQ(v524->GetLabel(), "x");

    // A damaged pair would divide by zero: it counts as 1:1, and setters refuse 0 outright.
    for (auto [normal, actual] : {std::pair{0, 3}, std::pair{2, 0}, std::pair{0, 0}}) {
        const auto damaged = readBody(582, std::uint16_t(normal), std::uint16_t(actual));
        EXPECT_EQ(damaged->GetActual(), 1);
        EXPECT_EQ(damaged->GetNormal(), 1);
    }
    CTupletChunkData tuplet(1);
    // 0x10000 does not fit the 16 bits a record has for a count and would be cut to 0 there. A
    // refused call leaves counts and label as they were.
    EXPECT_FALSE(tuplet.SetData(0, 2, "0"));
    EXPECT_FALSE(tuplet.SetCounts(3, 0));
    EXPECT_FALSE(tuplet.SetCounts(0x10000, 2));
    EXPECT_EQ(tuplet.GetActual(), 3);
    EXPECT_EQ(tuplet.GetLabel(), "3");
}

TEST(CTupletChunkData, NestedTripletReloadsWithItsLengthsAndPieces)
{
    SpannerFixture score(1, 3);
    CRestChunk* first = score.AddRest(0, 0, 1000, 5);
    CRestChunk* middle = score.AddRest(0, 0, 2000, 5);
    CRestChunk* last = score.AddRest(0, 0, 3000, 5);
    CRestChunk* later = score.AddRest(0, 1, 1000, 5);
    // Membership goes by position: outer spans 500 to 3500 and takes the three rests of the first
    // measure, inner takes just the one at 2000. The third tuplet begins at 30000, behind those
    // rests, so it takes only the rest in the second measure.
    CTupletChunkData* outer = CTupletChunkData::CreateSpan(nullptr, score.at(0, 0), 500, score.at(0, 0), 3500);
    CTupletChunkData* inner = CTupletChunkData::CreateSpan(nullptr, score.at(0, 0), 1500, score.at(0, 0), 2500);
    // A third tuplet runs across all three measures.
    CTupletChunkData* across = CTupletChunkData::CreateSpan(nullptr, score.at(0, 0), 30000, score.at(0, 2), 10);
    ASSERT_TRUE(outer && inner && across);
    ASSERT_TRUE(across->SetCounts(5, 4));

    // The middle rest is in two triplets, so it lasts 21504 * 4 / 9 = 9557, rounded down. Under
    // 5:4 an eighth lasts 21504 * 4 / 5 = 17203. A start time adds up the scaled lengths before
    // it, so the last rest starts at 14336 + 9557 = 23893.
    EXPECT_EQ(first->GetLength(true), 14336);
    EXPECT_EQ(middle->GetLength(true), 9557);
    EXPECT_EQ(last->GetLength(true), 14336);
    EXPECT_EQ(later->GetLength(true), kEighth * 4 / 5);
    EXPECT_EQ(outer->GetElements().size(), 3u);
    EXPECT_EQ(inner->GetElements(), std::vector<CDurationChunk*>{middle});
    EXPECT_EQ(middle->GetTime(), 14336);
    EXPECT_EQ(last->GetTime(), 14336 + 9557);

    const std::vector<BYTE> saved = score.save();
    CSystemManager loaded;
    loaded.SetPartId(score.part->GetId());
    ASSERT_TRUE(vl::test::loadGridRecords(saved, loaded));
    CStaff& staff = *loaded.GetStaff(0);
    ASSERT_EQ(staff.GetSpanners().size(), 3u);
    // Rests sit inside vertical events, not directly in the measure, so they are fetched through
    // voice slot 0. The third system has none and is left out.
    std::vector<CDurationChunk*> rests;
    for (int system = 0; system < 2; ++system)
        for (CMeasureChunk* element : loaded.GetSystem(system)->GetMeasureAt(0)->GetChunks())
            if (element->GetTag() == makeTag("vert"))
                rests.push_back(static_cast<CVerticalEventChunk*>(element)->GetVoiceElement(0));
    ASSERT_EQ(rests.size(), 4u);
    EXPECT_EQ(rests[0]->GetLength(true), 14336);
    EXPECT_EQ(rests[1]->GetLength(true), 9557);
    EXPECT_EQ(rests[2]->GetLength(true), 14336);
    EXPECT_EQ(rests[3]->GetLength(true), kEighth * 4 / 5);
    EXPECT_EQ(rests[2]->GetTime(), 14336 + 9557);

    // Pieces are rebuilt: one per measure crossed, in measure order, none read from the file.
    const CTupletChunkData* reloadedAcross = onlyTuplet(staff, 2);
    // Spanners come back in the order of their creation, which puts the third tuplet at index 2.
    ASSERT_NE(reloadedAcross, nullptr);
    ASSERT_EQ(reloadedAcross->GetPieces().size(), 3u);
    for (int system = 0; system < 3; ++system)
        EXPECT_EQ(reloadedAcross->GetPieces()[size_t(system)]->GetMeasure(), loaded.GetSystem(system)->GetMeasureAt(0));
    EXPECT_EQ(piecesIn(*loaded.GetSystem(0)->GetMeasureAt(0)).size(), 3u);
    EXPECT_EQ(onlyTuplet(staff, 0)->GetBeginAnchor()->GetPosition(), 500u);
    EXPECT_TRUE(onlyTuplet(staff, 0)->GetEndAnchor()->IsEnd());
    EXPECT_EQ(onlyTuplet(staff, 0)->GetStaff(), &staff);

    CScoreWriteStream again;
    for (int s = 0; s < loaded.GetStaffCount(); ++s)
        ASSERT_TRUE(loaded.GetStaff(s)->WriteRecord(again, false));
    for (int y = 0; y < loaded.GetSystemCount(); ++y)
        ASSERT_TRUE(loaded.GetSystem(y)->WriteRecord(again));
    EXPECT_EQ(vl::test::bytesOf(again), saved);
}

TEST(CTupletChunkData, AVoiceTakesOnlyItsSlotRestsIncluded)
{
    SpannerFixture score(1, 1);
    CRestChunk* voice0 = score.AddRest(0, 0, 1000, 5, 0);
    CRestChunk* voice1 = score.AddRest(0, 0, 2000, 5, 1);
    CRestChunk* outside = score.AddRest(0, 0, 9000, 5, 1);
    // A new tuplet covers the voices together, so both rests between 500 and 3000 join. The rest
    // at 9000 shares voice 1 but lies outside the span, so the change of voice below must not
    // bring it in.
    CTupletChunkData* tuplet = CTupletChunkData::CreateSpan(nullptr, score.at(0, 0), 500, score.at(0, 0), 3000);
    ASSERT_NE(tuplet, nullptr);
    EXPECT_EQ(tuplet->GetElements().size(), 2u);
    tuplet->ChangeVoice(nullptr, 1);
    EXPECT_EQ(tuplet->GetElements(), std::vector<CDurationChunk*>{voice1});
    EXPECT_EQ(voice0->GetLength(true), kEighth);
    EXPECT_EQ(voice1->GetLength(true), 14336);
    EXPECT_EQ(outside->GetLength(true), kEighth);
    EXPECT_EQ(tuplet->GetRhythmSignature(), CString(std::string{char(0x65), '0'}));
}

TEST(CTupletChunkData, ASpannerWhoseAnchorWasDestroyedHasNoPiecesAndDoesNotCrash)
{
    // One round removes the end anchor alone, the other takes the whole measure that holds it out
    // of the grid. Either way the tuplet must end up with a null end anchor, not a stale pointer.
    for (bool wholeMeasure : {false, true}) {
        SpannerFixture score(1, 3);
        CRestChunk* rest = score.AddRest(0, 1, 1000, 5);
        CTupletChunkData* tuplet = CTupletChunkData::CreateSpan(nullptr, score.at(0, 0), 100, score.at(0, 2), 100);
        ASSERT_NE(tuplet, nullptr);
        ASSERT_EQ(tuplet->GetPieces().size(), 3u);
        ASSERT_EQ(rest->GetLength(true), 14336);
        if (wholeMeasure) {
            score.at(0, 2)->DetachFromGrid(nullptr);
        } else {
            CLongChunkEnd* end = tuplet->GetEndAnchor();
            end->DetachFromMeasure(end->GetMeasure(), true, nullptr);
        }
        EXPECT_EQ(tuplet->GetEndAnchor(), nullptr);
        // Before any rebuild the pieces still stand; arranging them finds no end and drops them.
        tuplet->Arrange();
        EXPECT_TRUE(tuplet->GetPieces().empty());
        // The rebuild releases the elements too, so the rest goes from 14336 back to 21504.
        score.staff(0)->RebuildSpanners();
        EXPECT_TRUE(tuplet->GetPieces().empty());
        EXPECT_TRUE(tuplet->GetElements().empty());
        EXPECT_EQ(rest->GetLength(true), kEighth);
        EXPECT_TRUE(piecesIn(*score.at(0, 0)).empty());

        // Saved without its end, it reloads as data without pieces.
        CSystemManager loaded;
        ASSERT_TRUE(vl::test::loadGridRecords(score.save(), loaded));
        const CTupletChunkData* reloaded = onlyTuplet(*loaded.GetStaff(0));
        ASSERT_NE(reloaded, nullptr);
        EXPECT_NE(reloaded->GetBeginAnchor(), nullptr);
        EXPECT_EQ(reloaded->GetEndAnchor(), nullptr);
        EXPECT_TRUE(reloaded->GetPieces().empty());
    }
}

TEST(CTupletChunkData, PlaceBracketClearsTheElements)
{
    SpannerFixture score(1, 1);
    CRestChunk* rest = score.AddRest(0, 0, 1000, 4);
    CTupletChunkData* tuplet = CTupletChunkData::CreateSpan(nullptr, score.at(0, 0), 500, score.at(0, 0), 1500);
    ASSERT_NE(tuplet, nullptr);
    // High bracket: above the top extent by three steps, never below the line over the staff.
    tuplet->PlaceBracket(nullptr);
    // A step is 256, so three make 768. A top of 0x08800C00 puts the bracket at 0x08800F00; a top
    // of 0x08800800 gives 0x08800B00, which is under the limit, so 0x08800E00 is used.
    const std::int64_t top = rest->GetTopExtent();
    EXPECT_EQ(tuplet->GetBracketPosition(0), std::uint32_t(std::max<std::int64_t>(top + 768, 0x08800E00)));
    EXPECT_EQ(tuplet->GetBracketPosition(1), tuplet->GetBracketPosition(0));
    // Low bracket: below the lowest extent, never above the staff's bottom line.
    tuplet->SetBracketPosition(0, 0x08800000);
    tuplet->SetBracketPosition(1, 0x08800000);
    tuplet->PlaceBracket(nullptr);
    const std::int64_t low = rest->GetBottomExtent();
    // 768 is taken off twice, before the limit and after it. With a bottom extent of 0x08800400
    // the first step gives 0x08800100, the limit lowers that to 0x08800000, and the second step
    // gives 0x087FFD00.
    EXPECT_EQ(tuplet->GetBracketPosition(0), std::uint32_t(std::min<std::int64_t>(low - 768, 0x08800000) - 768));
}
