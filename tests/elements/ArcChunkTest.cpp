/*
 * Checks the shape, coverage and stored form of ties and slurs. An arc has four points: 0 and 3
 * are its ends, 1 and 2 its controls, and a slur's control holds a distance inward from its own
 * end and a rise, positive upward. Arcs added to a SpannerFixture are arranged, which cuts them
 * into a piece per measure and gathers the stems a slur covers, and the tests then read points,
 * pieces and stems back. The stream tests write and read loose arcs in memory, without a staff.
 */
#include "tests/elements/SpannerFixture.h"

#include "score/ScoreReadStream.h"
#include "score/layout/LayoutNode.h"
#include "score/ScoreWriteStream.h"
#include "tests/score/GridFixture.h"

using vl::makeTag;
using vl::test::SpannerFixture;

// Lengths are measured against a staff space of 609, and the rise goes up in bands: 48 under one
// space, 128 from one, 256 from four, 512 past eight, 768 past sixteen. The bounds differ in kind:
// exactly 4 * 609 is already in the higher band, exactly 8 * 609 still in the lower.
TEST(CTieChunkData, HeightGrowsWithLengthInStaffSpaces)
{
    const struct
    {
        std::int32_t length;
        std::int32_t height;
    } cases[] = {
        {608, 48}, {609, 128}, {4 * 609 - 1, 128}, {4 * 609, 256}, {8 * 609, 256},
        {8 * 609 + 1, 512}, {16 * 609, 512}, {16 * 609 + 1, 768},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTieChunkData::TieHeight(609, c.length), c.height) << c.length;
}

TEST(CTieChunkData, ShapeFollowsHeadsAndBelowFlag)
{
    SpannerFixture f;
    CStemChunk* a = f.AddStem(f.at(0, 0), 0);
    CStemChunk* b = f.AddStem(f.at(0, 0), 16384);
    CTieChunkData* tie = f.AddTie(SpannerFixture::Head(a), SpannerFixture::Head(b));
    f.Arrange();
    ASSERT_EQ(tie->GetPieces().size(), 1u);
    const std::int32_t length = tie->GetPoint(3).x;
    EXPECT_EQ(length, std::max<LONG>(b->GetX() - a->GetX(), 1));
    const std::int32_t rise = CTieChunkData::TieHeight(609, length);
    // This tie hangs below its heads, so its rise and its offset of 288 from the head are
    // negative; the first control sits a third of the way along.
    EXPECT_EQ(tie->GetPoint(1), (CArcChunkData::Point{length / 3, -rise}));
    EXPECT_EQ(tie->GetPoint(0).y, static_cast<std::int32_t>(SpannerFixture::kMiddleLine << 8) - 288);
    EXPECT_TRUE(tie->IsSamePitch());

    tie->SetProperty(CTieChunkData::kPropertyBelow, 7);
    EXPECT_EQ(tie->GetProperty(CTieChunkData::kPropertyBelow), 1);
    tie->SetProperty(CTieChunkData::kPropertyBelow, 0);
    tie->Arrange();
    // With the flag cleared the tie turns over its heads: the same rise and the same 288, now
    // positive.
    EXPECT_EQ(tie->GetPoint(2).y, rise);
    EXPECT_EQ(tie->GetPoint(3).y, static_cast<std::int32_t>(SpannerFixture::kMiddleLine << 8) + 288);
}

TEST(CSlurChunkData, NewSlurAndHeightsReadWithoutStaffBits)
{
    CSlurChunkData slur(7);
    EXPECT_EQ(slur.GetPoint(1), (CArcChunkData::Point{600, 375}));
    EXPECT_EQ(slur.GetPoint(2), (CArcChunkData::Point{600, 375}));
    EXPECT_EQ(slur.GetHeight(true), 0x08800A00u);
    EXPECT_EQ(slur.GetHeight(false), 0x08800A00u);
    EXPECT_EQ(slur.GetVoice(), -1);
    EXPECT_EQ(slur.GetExtendPercent(), 25);
    EXPECT_FALSE(slur.IsExtendOff());

    // Heights without any staff selector belong to the own staff; a height with one keeps it.
    slur.SetPoint(0, {0, 0x00800A00});
    slur.SetPoint(3, {0, 0x20800A00});
    slur.SetVoice(2);
    slur.SetExtendDuration(40, false);
    CScoreWriteStream out;
    slur.WriteBody(out, false);
    auto in = vl::test::versionedStream(CScoreReadStream::kCurrentVersion, vl::test::bytesOf(out));
    CSlurChunkData read(8);
    read.Read(in);
    EXPECT_FALSE(in.HasFailed());
    // Written as 0x00800A00 and read as 0x08800A00: the missing selector is filled in as
    // 0x08000000.
    EXPECT_EQ(read.GetHeight(true), 0x08800A00u);
    EXPECT_EQ(read.GetHeight(false), 0x20800A00u);
    EXPECT_EQ(read.GetVoice(), 2);
    EXPECT_EQ(read.GetExtendPercent(), 40);
    EXPECT_TRUE(read.IsExtendOff());
}

TEST(CSlurChunkData, AdjustCurvatureKeepsSignsAndFollowsTheSlope)
{
    // Ends 700 apart count as nearly level: both rises grow to 768, and a rise of -20 becomes
    // -768, so the sign survives. At 1000 apart one rise becomes 750, twice the other: above, the
    // control at the lower end; below, the one at the higher end. The x distances 600 and 500 stay
    // as they are.
    const struct
    {
        const char* name;
        std::int32_t begin, end, rise1, rise2;
        std::int32_t want1, want2;
    } cases[] = {
        {"700 apart, above", 0x08001000 + 700, 0x08001000, 375, 375, 768, 768},
        {"700 apart, below", 0x08001000, 0x08001000 + 700, -375, -20, -768, -768},
        {"begin higher, above", 0x08001000 + 1000, 0x08001000, 375, 375, 375, 750},
        {"begin higher, below", 0x08001000 + 1000, 0x08001000, -375, -375, -750, -375},
        {"end higher, above", 0x08001000, 0x08001000 + 1000, 375, 375, 750, 375},
        {"end higher, below", 0x08001000, 0x08001000 + 1000, -375, -375, -375, -750},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpannerFixture f;
        CSlurChunkData slur(1);
        slur.SetPoint(0, {0, c.begin});
        slur.SetPoint(3, {0, c.end});
        slur.SetPoint(1, {600, c.rise1});
        slur.SetPoint(2, {500, c.rise2});
        slur.AdjustCurvature(&f.direct);
        EXPECT_EQ(slur.GetPoint(1), (CArcChunkData::Point{600, c.want1}));
        EXPECT_EQ(slur.GetPoint(2), (CArcChunkData::Point{500, c.want2}));
    }
}

TEST(CSlurChunkData, CoversTheStemsOfItsVoiceBetweenItsAnchors)
{
    SpannerFixture f;
    std::vector<CStemChunk*> slot0, slot2;
    for (int system = 0; system < 2; ++system) {
        for (std::uint32_t position : {0u, 16384u}) {
            slot0.push_back(f.AddStem(f.at(0, system), position, SpannerFixture::kMiddleLine, 0));
            slot2.push_back(f.AddStem(f.at(0, system), position, SpannerFixture::kMiddleLine - 4, 2));
        }
    }
    // Runs from index 1 to index 2 of the stem lists: the last position of the first measure to
    // the first of the second, both included.
    CSlurChunkData* slur = f.AddSlur(f.at(0, 0), 16384, f.at(0, 1), 0);
    slur->SetVoice(2);
    f.Arrange();
    EXPECT_EQ(slur->GetStems(), (std::vector<CStemChunk*>{slot2[1], slot2[2]}));
    EXPECT_EQ(slur->CountPositions(), 2);
    EXPECT_TRUE(slur->StartsAt(slot2[1]->GetVerticalEvent()));
    // Stems of both voices at one position share an event, so the voice 0 stem can answer for the
    // voice 2 slur.
    EXPECT_TRUE(slur->EndsAt(slot0[2]->GetVerticalEvent()));

    // Voice -1 stands for every voice. The stems are collected again before they are read, since
    // the covered set depends on the voice.
    slur->SetVoice(-1);
    slur->CollectStems();
    // In score order, and by voice within a position, so four stems make two positions.
    EXPECT_EQ(slur->GetStems(), (std::vector<CStemChunk*>{slot0[1], slot2[1], slot0[2], slot2[2]}));
    EXPECT_EQ(slur->CountPositions(), 2);
    EXPECT_EQ(slot0[1]->GetSlurs(), std::vector<CSlurChunkData*>{slur});

    // A covered stem that goes leaves the slur; the slur's pieces follow their measures.
    delete slot0[1]->GetVerticalEvent()->GetVoiceElement(0);
    EXPECT_EQ(slur->GetStems().size(), 3u);
    ASSERT_EQ(slur->GetPieces().size(), 2u);
    EXPECT_TRUE(static_cast<CSlurChunk*>(slur->GetPieces().front())->IsBegin());
    EXPECT_TRUE(static_cast<CSlurChunk*>(slur->GetPieces().back())->IsEnd());
    // The curve is one shape cut at the measure ends: its length is the sum of the pieces' widths,
    // and the second piece starts at the width of the first.
    EXPECT_EQ(slur->GetPoint(3).x, slur->GetPieces()[0]->GetExtentEnd() - slur->GetPieces()[0]->GetExtentBegin() +
                                       slur->GetPieces()[1]->GetExtentEnd() - slur->GetPieces()[1]->GetExtentBegin());
    EXPECT_EQ(slur->GetPieces()[1]->GetLengthBefore(),
              slur->GetPieces()[0]->GetExtentEnd() - slur->GetPieces()[0]->GetExtentBegin());
}

TEST(CSlurChunkData, PlaceAroundNotesClearsTheFirstAndLastEvent)
{
    SpannerFixture f;
    CStemChunk* a = f.AddStem(f.at(0, 0), 0, SpannerFixture::kMiddleLine - 3);
    f.AddStem(f.at(0, 0), 8192, SpannerFixture::kMiddleLine + 6);
    CStemChunk* c = f.AddStem(f.at(0, 0), 16384, SpannerFixture::kMiddleLine);
    CSlurChunkData* slur = f.AddSlur(f.at(0, 0), 0, f.at(0, 0), 16384);
    // True places the slur below. The ends keep 512 (two steps) clear of the first and last event;
    // the higher stem in the middle does not move them.
    slur->PlaceAroundNotes(&f.direct, true);
    EXPECT_TRUE(slur->IsBelow());
    EXPECT_EQ(slur->GetHeight(true), static_cast<std::uint32_t>(a->GetVerticalEvent()->GetLowerExtent() - 512));
    EXPECT_EQ(slur->GetHeight(false), static_cast<std::uint32_t>(c->GetVerticalEvent()->GetLowerExtent() - 512));
    slur->PlaceAroundNotes(&f.direct, false);
    EXPECT_FALSE(slur->IsBelow());
    EXPECT_EQ(slur->GetHeight(true), static_cast<std::uint32_t>(a->GetVerticalEvent()->GetUpperExtent() + 512));
    EXPECT_GE(std::abs(slur->GetPoint(1).y), 375);
}

TEST(CSlurChunk, HandleDragsKeepAStepOfRiseAndNoNegativeDistance)
{
    SpannerFixture f;
    CSlurChunkData* slur = f.AddSlur(f.at(0, 0), 0, f.at(0, 1), 8192);
    f.Arrange();
    ASSERT_EQ(slur->GetPieces().size(), 2u);
    auto* first = static_cast<CSlurChunk*>(slur->GetPieces().front());
    auto* last = static_cast<CSlurChunk*>(slur->GetPieces().back());
    const auto begin = static_cast<LONG>(slur->GetHeight(true));
    const auto end = static_cast<LONG>(slur->GetHeight(false));

    // The drag starts at x 1000 with a distance of 600. At the begin, -500 leaves 100; at the end
    // the direction is mirrored, so -300 gives 900. Distances that would go negative, such as 600
    // - 2000, stop at 0. The rise is taken from the end's height and kept at least one step (256)
    // from it: 100 becomes 256, -10 becomes -256, and 0 counts as below.
    const struct
    {
        const char* name;
        CSlurChunk* piece;
        int handle;
        LONG dx, rise;
        CArcChunkData::Point want;
    } cases[] = {
        {"first control in, shallow", first, CSlurChunk::kFirstControl, -500, 100, {100, 256}},
        {"first control past the begin, flat", first, CSlurChunk::kFirstControl, -2000, 0, {0, -256}},
        {"second control out, deep", last, CSlurChunk::kSecondControl, -300, -900, {900, -900}},
        {"second control past the end, shallow below", last, CSlurChunk::kSecondControl, 5000, -10, {0, -256}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drags build on the current distance, so each case starts again from 600.
        slur->SetPoint(1, {600, 375});
        slur->SetPoint(2, {600, 375});
        CLayoutNode node{};
        node.m_handle = c.handle;
        node.m_words[0] = 1000;
        const LONG base = c.handle == CSlurChunk::kFirstControl ? begin : end;
        c.piece->Move(node, 1000 + c.dx, base + c.rise, &f.direct);
        EXPECT_EQ(slur->GetPoint(c.handle), c.want);
    }

    CLayoutNode node{};
    node.m_handle = CSlurChunk::kEndHeight;
    // The end height handle takes the y as it comes, staff selector included.
    last->Move(node, 0, 0x08801200, &f.direct);
    EXPECT_EQ(slur->GetHeight(false), 0x08801200u);
}

TEST(CArcChunkData, LineStyleFollowsTheBodyOnlyWhenTheCurveIsNotSolid)
{
    for (const bool tie : {false, true}) {
        std::size_t solidSize = 0;
        // Solid has to run first: its pass sets solidSize, which the other styles are measured
        // against.
        for (const CArcChunkData::LineStyle style :
             {CArcChunkData::kSolid, CArcChunkData::kDashed, CArcChunkData::kDotted}) {
            SCOPED_TRACE(std::string(tie ? "tie " : "slur ") + std::to_string(style));
            std::unique_ptr<CArcChunkData> arc;
            std::unique_ptr<CArcChunkData> read;
            if (tie) {
                arc = std::make_unique<CTieChunkData>(1);
                read = std::make_unique<CTieChunkData>(2);
            } else {
                arc = std::make_unique<CSlurChunkData>(1);
                read = std::make_unique<CSlurChunkData>(2);
            }
            arc->SetLineStyle(style);
            CScoreWriteStream out;
            arc->WriteBody(out, false);
            std::vector<BYTE> bytes = vl::test::bytesOf(out);
            // Solid curves write the body they always wrote: files without broken curves stay as they were.
            if (style == CArcChunkData::kSolid)
                solidSize = bytes.size();
            EXPECT_EQ(bytes.size(), solidSize + (style == CArcChunkData::kSolid ? 0 : 1));
            auto in = vl::test::versionedStream(CScoreReadStream::kCurrentVersion, bytes);
            read->Read(in);
            EXPECT_FALSE(in.HasFailed());
            EXPECT_TRUE(in.AtEnd());
            EXPECT_EQ(read->GetLineStyle(), style);
            // A style this program does not know reads solid.
            if (style != CArcChunkData::kSolid) {
                // The last byte is the style, and 9 is none of the three. The object still holds
                // the dashed or dotted style from the read above, so reading has to set it back to
                // solid, not just leave it alone.
                bytes.back() = 9;
                auto unknown = vl::test::versionedStream(CScoreReadStream::kCurrentVersion, bytes);
                read->Read(unknown);
                EXPECT_EQ(read->GetLineStyle(), CArcChunkData::kSolid);
            }
        }
    }
}
