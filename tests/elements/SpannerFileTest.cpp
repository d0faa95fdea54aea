#include "tests/elements/SpannerFixture.h"
#include "tests/support/Golden.h"

using vl::makeTag;
using vl::test::findSpanner;
using vl::test::SpannerFixture;

namespace {

std::vector<CMeasure*> pieceMeasures(const std::vector<CLongChunk*>& pieces)
{
    std::vector<CMeasure*> measures;
    for (const CLongChunk* piece : pieces)
        measures.push_back(piece->GetMeasure());
    return measures;
}

} // namespace

// A slur over three measures, a chain of two ties (the first across a barline) and a beam across a barline:
// the file holds only the data and anchors, and loading rebuilds the same pieces.
TEST(SpannerFile, SlurTieChainAndBeamAcrossBarlinesReloadWithTheirPieces)
{
    SpannerFixture f;
    CStemChunk* a = f.AddStem(f.at(0, 0), 0);
    CStemChunk* b = f.AddStem(f.at(0, 0), 16384);
    CStemChunk* c = f.AddStem(f.at(0, 1), 0);
    CStemChunk* d = f.AddStem(f.at(0, 1), 16384);
    CStemChunk* e = f.AddStem(f.at(0, 2), 0);
    f.AddStem(f.at(0, 2), 24576);
    f.AddSlur(f.at(0, 0), 0, f.at(0, 2), 8192);
    f.AddTie(SpannerFixture::Head(b), SpannerFixture::Head(c));
    f.AddTie(SpannerFixture::Head(c), SpannerFixture::Head(d));
    // Given last stem first: the beam keeps score order.
    f.AddBeam({c, b});
    f.Arrange();
    ASSERT_EQ(f.Staff()->GetSpanners().size(), 4u);
    EXPECT_EQ(findSpanner<CSlurChunkData>(f.Staff(), "slu-")->GetStems(), (std::vector<CStemChunk*>{a, b, c, d, e}));

    auto loaded = f.Reload();
    ASSERT_TRUE(loaded);
    vl::test::expectGoldenBytes(vl::test::readFile(f.folder.file("spanners.zar")), "score/spanners.zar");
    CSystemManager& grid = loaded->GetPart(0)->GetSystemManager();
    const CStaff* staff = grid.GetStaff(0);
    const auto measure = [&](int system) { return grid.GetSystem(system)->GetMeasureAt(0); };
    ASSERT_EQ(staff->GetSpanners().size(), 4u);
    // No piece was stored: every measure lists only its events and anchors.
    for (int system = 0; system < 3; ++system) {
        for (const CMeasureChunk* element : measure(system)->GetChunks()) {
            if (element->IsSpannerElement()) {
                EXPECT_EQ(element->GetTag() & 0xFF, std::uint32_t('~'));
            }
        }
    }

    const auto stemAt = [&](int system, std::uint32_t position) -> CStemChunk* {
        for (CMeasureChunk* element : measure(system)->GetChunks())
            if (element->GetTag() == makeTag("vert") && element->GetPosition() == position)
                return dynamic_cast<CStemChunk*>(static_cast<CVerticalEventChunk*>(element)->GetVoiceElement(0));
        return nullptr;
    };

    auto* slur = findSpanner<CSlurChunkData>(staff, "slu-");
    ASSERT_TRUE(slur);
    EXPECT_EQ(pieceMeasures(slur->GetPieces()), (std::vector<CMeasure*>{measure(0), measure(1), measure(2)}));
    EXPECT_EQ(slur->GetPieces().front()->GetTag(), makeTag("slu~"));
    EXPECT_EQ(slur->GetBeginAnchor()->GetMeasure(), measure(0));
    EXPECT_EQ(slur->GetEndAnchor()->GetPosition(), 8192u);
    // The stem at 24576 in the last measure lies after the end anchor.
    EXPECT_EQ(slur->GetStems(), (std::vector<CStemChunk*>{stemAt(0, 0), stemAt(0, 16384), stemAt(1, 0),
                                                          stemAt(1, 16384), stemAt(2, 0)}));
    EXPECT_EQ(stemAt(2, 24576)->GetSlurs().size(), 0u);
    EXPECT_EQ(slur->GetPoint(1), (CArcChunkData::Point{600, 375}));
    EXPECT_EQ(slur->GetHeight(true), CSlurChunkData::kDefaultHeight);

    auto* first = findSpanner<CTieChunkData>(staff, "tie-", 0);
    auto* second = findSpanner<CTieChunkData>(staff, "tie-", 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetNote(0), SpannerFixture::Head(stemAt(0, 16384)));
    EXPECT_EQ(first->GetNote(1), SpannerFixture::Head(stemAt(1, 0)));
    EXPECT_EQ(second->GetNote(0), first->GetNote(1));
    EXPECT_EQ(second->GetNote(1), SpannerFixture::Head(stemAt(1, 16384)));
    EXPECT_EQ(pieceMeasures(first->GetPieces()), (std::vector<CMeasure*>{measure(0), measure(1)}));
    EXPECT_EQ(pieceMeasures(second->GetPieces()), (std::vector<CMeasure*>{measure(1)}));
    EXPECT_TRUE(first->ChainContains(second->GetNote(1), 1));
    EXPECT_TRUE(second->ChainContains(first->GetNote(0), 0));
    EXPECT_FALSE(second->ChainContains(first->GetNote(0), 1));
    EXPECT_EQ(second->GetNote(0)->GetIncomingTieBegin(), first->GetNote(0));
    EXPECT_EQ(second->GetNote(0)->GetOutgoingTieEnd(), second->GetNote(1));

    auto* beam = findSpanner<CBeamChunkData>(staff, "bea-");
    ASSERT_TRUE(beam);
    EXPECT_EQ(beam->GetStems(), (std::vector<CDurationChunk*>{stemAt(0, 16384), stemAt(1, 0)}));
    ASSERT_EQ(pieceMeasures(beam->GetPieces()), (std::vector<CMeasure*>{measure(0), measure(1)}));
    for (int i = 0; i < 2; ++i) {
        const auto* piece = static_cast<const CBeamChunk*>(beam->GetPieces()[static_cast<size_t>(i)]);
        ASSERT_EQ(piece->GetStems().size(), 1u);
        EXPECT_EQ(piece->GetStems().front()->GetBeamPiece(), piece);
        EXPECT_EQ(piece->GetStems().front()->GetBeam(), beam);
    }
    EXPECT_TRUE(beam->CrossesMeasures());
}

// Damaged links: a tie that lost a head is dropped after loading; a beam and a slur without what they
// hang on have no pieces.
TEST(SpannerFile, SpannersMissingTheirEndsLoadWithoutPieces)
{
    SpannerFixture f;
    CStemChunk* a = f.AddStem(f.at(0, 0), 0);
    CStemChunk* b = f.AddStem(f.at(0, 1), 0);
    f.AddTie(SpannerFixture::Head(a), SpannerFixture::Head(b));
    CSlurChunkData* slur = f.AddSlur(f.at(0, 0), 0, f.at(0, 1), 0);
    f.Arrange();
    ASSERT_EQ(slur->GetPieces().size(), 2u);

    // The end anchor's measure destroys it: the slur stays, incomplete, and arranges to nothing.
    CLongChunkEnd* end = slur->GetEndAnchor();
    end->DetachFromMeasure(end->GetMeasure(), true, nullptr);
    EXPECT_FALSE(slur->IsComplete());
    f.Arrange();
    EXPECT_TRUE(slur->GetPieces().empty());
    EXPECT_TRUE(slur->GetStems().empty());
    EXPECT_TRUE(a->GetSlurs().empty());

    // The second head goes: the tie forgets it and is dropped when the file is read.
    CNoteChunk* second = SpannerFixture::Head(b);
    b->RemoveNote(second);
    delete second;
    auto loaded = f.Reload();
    ASSERT_TRUE(loaded);
    const CStaff* staff = loaded->GetPart(0)->GetSystemManager().GetStaff(0);
    EXPECT_FALSE(findSpanner<CTieChunkData>(staff, "tie-"));
    ASSERT_TRUE(findSpanner<CSlurChunkData>(staff, "slu-"));
    EXPECT_TRUE(findSpanner<CSlurChunkData>(staff, "slu-")->GetPieces().empty());
}
