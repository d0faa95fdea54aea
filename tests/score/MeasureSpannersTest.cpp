/*
 * Builds short voices of stems in the spanner fixture, has a measure beam them or follow their
 * ties, and checks the result from outside. Beams are read back through the staff's spanner list,
 * so a beam counts here once the staff knows it. Tests that go through a transaction save the
 * fixture first, undo, and compare the two saves, which also catches leftovers that the beam list
 * would not show. Ties are tested on the range of measures a chain of them spans.
 */
#include "tests/elements/SpannerFixture.h"

#include "elements/TimeSignatureChunk.h"
#include "elements/UndoList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vl::test::SpannerFixture;

// Stem counts of the staff's beams in creation order.
std::vector<int> beamSizes(const CStaff* staff)
{
    std::vector<int> sizes;
    // The staff keeps its spanners of several kinds in one list, so the tag has to be checked
    // before the cast to beam data.
    for (const CLongChunkData* data : staff->GetSpanners())
        if (data->GetTag() == vl::makeTag("bea-"))
            sizes.push_back(static_cast<const CBeamChunkData*>(data)->GetStemCount());
    return sizes;
}

void setTimeSignature(SpannerFixture& fixture, std::uint32_t numerator, std::uint32_t denominator)
{
    auto* signature = new CTimeSignatureChunk(fixture.nextId++);
    signature->SetValue(numerator, denominator, 0);
    signature->AddSystem(fixture.system(0), false);
}

// Stems of the codes one after the other from the start of the first measure.
std::vector<CStemChunk*> addVoice(SpannerFixture& fixture, const std::vector<int>& codes)
{
    std::vector<CStemChunk*> stems;
    // Places are evenly spaced and say nothing about duration: what decides the grouping is the
    // sum of the codes before a stem.
    std::uint32_t position = 100;
    for (int code : codes) {
        stems.push_back(fixture.AddStem(fixture.at(0, 0), position, SpannerFixture::kMiddleLine, 0, code));
        position += 100;
    }
    return stems;
}

// One voice and the beams it must give. The codes are durations, 4 a quarter, 5 an eighth and 6 a
// sixteenth; the beams are stem counts from left to right.
struct BeamCase
{
    const char* name;
    std::uint32_t numerator; // 0: no time signature
    std::uint32_t denominator;
    std::vector<int> codes;
    std::vector<int> beams;
};

TEST(CMeasureBeams, AutoBeamGroupsByTheBeatTable)
{
    const std::vector<int> eightEighths(8, 5);
    // In the 2/2 case with a quarter, two eighths and the quarter fill the first half, so the
    // beams are 2 and then 4. In the sixteenths case four of them fill the first quarter and two
    // eighths the second, giving 4 and 2.
    const BeamCase cases[] = {
        {"4/4 by quarters", 4, 4, eightEighths, {2, 2, 2, 2}},
        {"no signature as 4/4", 0, 0, eightEighths, {2, 2, 2, 2}},
        {"2/2 by halves", 2, 2, eightEighths, {4, 4}},
        {"6/8 by dotted quarters", 6, 8, std::vector<int>(6, 5), {3, 3}},
        {"a quarter ends a run", 2, 2, {5, 5, 4, 5, 5, 5, 5}, {2, 4}},
        {"sixteenths", 4, 4, {6, 6, 6, 6, 5, 5}, {4, 2}},
    };
    for (const BeamCase& c : cases) {
        SpannerFixture fixture;
        if (c.numerator)
            setTimeSignature(fixture, c.numerator, c.denominator);
        addVoice(fixture, c.codes);
        // Saved after the voice is complete and before the transaction begins, so that undoing the
        // one transaction must lead back to exactly this state.
        const auto before = fixture.save();

        CUndoTransaction& transaction = fixture.transaction();
        transaction.Begin(0);
        fixture.at(0, 0)->RebuildBeams(&transaction);
        transaction.End();
        EXPECT_EQ(beamSizes(fixture.Staff()), c.beams) << c.name;

        ASSERT_TRUE(fixture.undo().Undo()) << c.name;
        EXPECT_TRUE(beamSizes(fixture.Staff()).empty()) << c.name;
        EXPECT_EQ(fixture.save(), before) << c.name;
    }
}

TEST(CMeasureBeams, StemInABeamNeitherJoinsNorEndsARun)
{
    SpannerFixture fixture;
    setTimeSignature(fixture, 2, 2);
    const std::vector<CStemChunk*> stems = addVoice(fixture, {5, 5, 5, 5});
    // The four eighths fill one half of the 2/2 measure. With the inner two taken, the outer two
    // still belong to the same run and share a new beam across the kept one.
    CBeamChunkData* kept = fixture.AddBeam({stems[1], stems[2]});

    fixture.at(0, 0)->AutoBeam(&fixture.direct);
    EXPECT_EQ(stems[1]->GetBeam(), kept);
    EXPECT_EQ(stems[2]->GetBeam(), kept);
    ASSERT_TRUE(stems[0]->IsBeamed());
    EXPECT_EQ(stems[0]->GetBeam(), stems[3]->GetBeam());
    EXPECT_EQ(stems[0]->GetBeam()->GetStemCount(), 2);
}

TEST(CMeasureBeams, BeamLeftWithOneStemIsDeletedAndComesBackOnUndo)
{
    SpannerFixture fixture;
    const std::vector<CStemChunk*> stems = addVoice(fixture, {5, 4});
    // The quarter after it cannot be beamed, so a rebuild finds no partner for the eighth and the
    // beam of one stem has to go.
    fixture.AddBeam({stems[0]});
    const auto before = fixture.save();

    CUndoTransaction& transaction = fixture.transaction();
    transaction.Begin(0);
    fixture.at(0, 0)->RebuildBeams(&transaction);
    transaction.End();
    EXPECT_TRUE(beamSizes(fixture.Staff()).empty());
    EXPECT_FALSE(stems[0]->IsBeamed());

    ASSERT_TRUE(fixture.undo().Undo());
    EXPECT_EQ(beamSizes(fixture.Staff()), (std::vector<int>{1}));
    EXPECT_EQ(fixture.save(), before);
}

TEST(CMeasureBeams, CopiesTheBeamsOfAnotherMeasureByTime)
{
    SpannerFixture fixture;
    const std::vector<CStemChunk*> model = addVoice(fixture, {5, 5, 5, 5});
    fixture.AddBeam({model[0], model[1], model[2]});
    std::vector<CStemChunk*> copy;
    // The same four places as in the model, so the first three stems match the beamed ones and the
    // fourth matches a stem without a beam.
    for (std::uint32_t position = 100; position <= 400; position += 100)
        copy.push_back(fixture.AddStem(fixture.at(0, 1), position));

    fixture.at(0, 1)->CopyBeamsFrom(&fixture.direct, *fixture.at(0, 0));
    ASSERT_TRUE(copy[0]->IsBeamed());
    EXPECT_EQ(copy[0]->GetBeam()->GetStemCount(), 3);
    EXPECT_EQ(copy[2]->GetBeam(), copy[0]->GetBeam());
    EXPECT_FALSE(copy[3]->IsBeamed());
}

TEST(CMeasureTies, ChainRangeFollowsTiesAcrossMeasures)
{
    SpannerFixture fixture;
    CStemChunk* first = fixture.AddStem(fixture.at(0, 0), 100);
    CStemChunk* second = fixture.AddStem(fixture.at(0, 1), 100);
    CStemChunk* third = fixture.AddStem(fixture.at(0, 2), 100);
    fixture.AddTie(SpannerFixture::Head(first), SpannerFixture::Head(second));
    fixture.AddTie(SpannerFixture::Head(second), SpannerFixture::Head(third));
    fixture.Arrange();

    EXPECT_EQ(fixture.at(0, 1)->GetFirstTiedMeasure(), fixture.at(0, 0));
    EXPECT_EQ(fixture.at(0, 1)->GetLastTiedMeasure(), fixture.at(0, 2));
    // No tie comes into the first measure of the chain, so the answer is null and not the measure
    // itself.
    EXPECT_EQ(fixture.at(0, 0)->GetFirstTiedMeasure(), nullptr);
    CMeasure* from = nullptr;
    CMeasure* to = nullptr;
    // Asked from the end of the chain: the start is found two ties back, and the end is the asked
    // measure itself.
    fixture.at(0, 2)->GetTieChainRange(from, to);
    EXPECT_EQ(from, fixture.at(0, 0));
    EXPECT_EQ(to, fixture.at(0, 2));
}

} // namespace
