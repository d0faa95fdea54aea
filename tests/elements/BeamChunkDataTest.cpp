/*
 * Checks how a beam shapes and tracks its stems: tips along a slanted line, beam counts on both
 * sides of a stem, a placement clear of the notes, and membership as stems come and go. The layout
 * tests add stems to the fixture's score, join them with AddBeam, call Arrange or PlaceBeamEnds,
 * and only then read lengths, levels and positions. The last test runs no layout call and follows
 * AddStem, RemoveStem and the deletion of a stem instead.
 */
#include "tests/elements/SpannerFixture.h"

using vl::makeTag;
using vl::test::SpannerFixture;

namespace {

std::vector<std::pair<std::int32_t, std::int32_t>> sides(const CBeamChunk& piece)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const CBeamChunk::Levels& level : piece.GetLevels())
        out.emplace_back(level.left, level.right);
    return out;
}

} // namespace

TEST(CBeamChunkData, StemTipsLieOnTheBeamLine)
{
    SpannerFixture f;
    CStemChunk* a = f.AddStem(f.at(0, 0), 0);
    CStemChunk* b = f.AddStem(f.at(0, 0), 8192);
    CStemChunk* c = f.AddStem(f.at(0, 0), 16384);
    CBeamChunkData* beam = f.AddBeam({a, b, c});
    // Positions carry eight fraction bits, so the line climbs 4 steps, or 4 << 8 = 1024 units. A
    // stem halfway along, with x / total at 0.5, must end 512 units above the begin position.
    beam->SetBeginPosition(0x08000000 | (0x8010 << 8));
    beam->SetEndPosition(0x08000000 | (0x8014 << 8));
    beam->Arrange();
    const double total = beam->GetTotalLength();
    ASSERT_GT(total, 1);
    for (CStemChunk* stem : {a, b, c}) {
        const double x = stem->GetX() - a->GetX();
        const auto want = static_cast<std::int32_t>(beam->GetBeginPosition()) +
                          static_cast<std::int32_t>(x / total * (4 << 8));
        EXPECT_EQ(static_cast<std::int32_t>(SpannerFixture::kMiddleLine << 8) + stem->GetEffectiveLength(), want);
    }
    // The tips the stems would have on their own.
    EXPECT_EQ(beam->GetFirstStemTip(), a->GetStemTip());
    EXPECT_EQ(beam->GetTipSpan(), c->GetStemTip() - a->GetStemTip());

    // The ends keep one staff selector.
    beam->SetEndPosition(0x20000000 | (0x8014 << 8));
    // Only the end was set, yet the begin must take over its selector bits.
    EXPECT_EQ(beam->GetBeginPosition() & CBeamChunkData::kStaffSelectorBits, 0x20000000u);
}

TEST(CBeamChunkData, HooksPointAwayFromTheGroupEndsAndTowardTheHalfBeamDirection)
{
    const struct
    {
        const char* name;
        std::vector<int> codes;
        int halfBeam;
        // A pair counts the beams left and right of a stem. In the first case the middle stem's
        // {1, 2} is a hook toward the next stem, and direction 0 turns it into {2, 1}. The end
        // stem's {2, 0} and the start stem's {0, 2} go against the direction set, because a hook
        // has to point into the group.
        std::vector<std::pair<std::int32_t, std::int32_t>> levels; // with the outside records
    } cases[] = {
        {"sixteenth between eighths, toward next", {5, 6, 5}, 1, {{0, 0}, {0, 1}, {1, 2}, {1, 0}, {0, 0}}},
        {"sixteenth between eighths, toward previous", {5, 6, 5}, 0, {{0, 0}, {0, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {"sixteenth at the end", {5, 5, 6}, 1, {{0, 0}, {0, 1}, {1, 1}, {2, 0}, {0, 0}}},
        {"sixteenth at the start", {6, 5, 5}, 0, {{0, 0}, {0, 2}, {1, 1}, {1, 0}, {0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpannerFixture f;
        std::vector<CStemChunk*> stems;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            stems.push_back(f.AddStem(f.at(0, 0), static_cast<std::uint32_t>(i * 8192), SpannerFixture::kMiddleLine,
                                      0, c.codes[i]));
            stems.back()->SetHalfBeamDirection(c.halfBeam);
        }
        CBeamChunkData* beam = f.AddBeam({stems[0], stems[1], stems[2]});
        beam->Arrange();
        ASSERT_EQ(beam->GetPieces().size(), 1u);
        EXPECT_EQ(sides(*static_cast<CBeamChunk*>(beam->GetPieces()[0])), c.levels);
    }
}

TEST(CBeamChunkData, PlaceBeamEndsFlipsTheLastStemAndClearsEveryNote)
{
    SpannerFixture f;
    CStemChunk* a = f.AddStem(f.at(0, 0), 0);
    // This head is 6 steps above the other two, so it decides how high the beam must go.
    CStemChunk* b = f.AddStem(f.at(0, 0), 8192, SpannerFixture::kMiddleLine + 6);
    CStemChunk* c = f.AddStem(f.at(0, 0), 16384);
    // Starts c pointing the other way, so that a positive length afterwards proves the flip.
    c->SetStemLength(-c->GetStemLength());
    CBeamChunkData* beam = f.AddBeam({a, b, c});
    ASSERT_TRUE(beam->PlaceBeamEnds(&f.direct));
    EXPECT_GT(c->GetStemLength(), 0);
    // Five steps above the high middle note, at both ends.
    const std::uint32_t clear = (SpannerFixture::kMiddleLine + 6 + 5) << 8;
    EXPECT_EQ(beam->GetBeginPosition(), clear);
    EXPECT_EQ(beam->GetEndPosition(), clear);
    // The head of a stays on the middle line, so its stem must stretch 6 + 5 = 11 steps, 2816
    // units, to meet the beam.
    EXPECT_EQ(static_cast<std::int32_t>(SpannerFixture::kMiddleLine << 8) + a->GetEffectiveLength(),
              static_cast<std::int32_t>(clear));
}

TEST(CBeamChunkData, HiddenAndCompleteFollowItsStemsAndPieces)
{
    SpannerFixture f;
    CBeamChunkData* beam = f.AddBeam({});
    EXPECT_TRUE(beam->IsHidden());
    EXPECT_FALSE(beam->IsComplete());
    EXPECT_FALSE(beam->IsValid());
    CStemChunk* a = f.AddStem(f.at(0, 0), 0);
    CStemChunk* b = f.AddStem(f.at(0, 1), 0);
    // Added in reverse: the beam must order stems by their place in the score, not by insertion.
    beam->AddStem(b);
    beam->AddStem(a);
    EXPECT_TRUE(beam->IsComplete());
    EXPECT_TRUE(beam->IsValid());
    EXPECT_TRUE(beam->IsFirstStem(a));
    EXPECT_EQ(beam->GetNextStem(a), b);
    EXPECT_EQ(beam->GetPrevStem(a), nullptr);
    EXPECT_EQ(beam->GetPieces().size(), 2u);
    // A beamed stem that goes leaves its beam and piece.
    delete a->GetVerticalEvent()->GetVoiceElement(0);
    EXPECT_EQ(beam->GetStems(), std::vector<CDurationChunk*>{b});
    // Removing only unlinks b, which stays alive and can still be read; the beam, now without
    // stems, is incomplete again.
    beam->RemoveStem(b);
    EXPECT_FALSE(b->IsBeamed());
    EXPECT_FALSE(beam->IsComplete());
}
